#pragma once

#include "core/scriptfile.h"
#include "formwindow.h"
#include "shell.h"

#include <QSet>

class FindingMarks;

// Where generated text ends up: shown, edited by hand if the user likes, and
// saved to the file named in txtName.
class ScriptWindow : public FormWindow
{
    Q_OBJECT
public:
    explicit ScriptWindow(Shell &shell);

    // The text as the user sees it, lines separated by CR LF.
    QString scriptText() const;
    // Replaces the whole text as one step the user can undo. Every change of
    // the text that does not come from the user goes through here.
    void setScriptText(const QString &text);

    // What Save does once the name is settled: writes the text and remembers
    // the file, without asking or reporting.
    SaveOutcome save(const QString &fileName);

    // Save and Ctrl+S: a wildcard or empty name opens the save dialog, a file
    // this window has not written in this run is only replaced once the user
    // agrees, and a box reports the outcome.
    void cmdSave_Click();
    void cmdClose_Click();

    // The findings marked on the text; the checker is set from outside.
    FindingMarks &findingMarks() const { return *m_marks; }

protected:
    void closeBox() override { cmdClose_Click(); }

private:
    void showScriptMenu(const QPoint &at);
    std::optional<QString> chooseFile();
    bool mayReplace(const QString &fileName);

    Shell &m_shell;
    QSet<QString> m_known; // files written, or agreed to be replaced, in this run
    QString m_lastFolder;
    FindingMarks *m_marks;
};
