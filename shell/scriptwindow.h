#pragma once

#include "formwindow.h"
#include "shell.h"

// Where generated text ends up: shown, edited by hand if the user likes, and
// saved to the file named in txtName.
class ScriptWindow : public FormWindow
{
    Q_OBJECT
public:
    explicit ScriptWindow(Shell &shell);

    // The text as the user sees it, lines separated by CR LF.
    QString scriptText() const;
    // Replaces the whole text.
    void setScriptText(const QString &text);

    void cmdSave_Click();
    void cmdClose_Click();

protected:
    void closeBox() override { cmdClose_Click(); }

private:
    Shell &m_shell;
};
