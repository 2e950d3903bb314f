#pragma once

#include "boundedundo.h"
#include "shard/findings.h"
#include "core/scriptfile.h"
#include "formwindow.h"
#include "shell.h"

#include <QHash>
#include <QTimer>

#include <memory>
#include <optional>

class FindingMarks;
class ScriptNavigation;
class ScriptCompletion;
class ScriptHighlighter;

// Where generated text ends up: shown, edited by hand if the user likes, and
// saved to the file named in txtName.
class ScriptWindow : public FormWindow
{
    Q_OBJECT
public:
    explicit ScriptWindow(Shell &shell);

    // The text as the user sees it, lines separated by CR LF.
    QString scriptText() const;
    // The same, encoded as a save writes it.
    QByteArray scriptBytes() const;
    // Replaces the whole text as one step the user can undo. Every change of
    // the text that does not come from the user goes through here. The undo
    // history keeps the last keptTexts of these texts (and each text edited by
    // hand before one); older steps are let go. form is how a save spells
    // the text (the encoding and line ends of a file it came from), and
    // fileName, when given, the file it goes to, as if typed; Ctrl+Z brings
    // back the form and the file name of the text before, Ctrl+Shift+Z
    // those of the text again.
    void setScriptText(const QString &text, ScriptForm form = {}, const std::optional<QString> &fileName = {});
    static constexpr int keptTexts = 100;

    // What Save does once the name is settled: writes the text and remembers
    // the file, without asking or reporting.
    SaveOutcome save(const QString &fileName);

    // Save and Ctrl+S: a wildcard or empty name opens the save dialog, a file
    // other than the one this window last opened or saved, or that one
    // changed since, is only replaced once the user agrees, and a box reports
    // the outcome.
    void cmdSave_Click();

    // What the shard check finds in the text, were it saved as fileName;
    // nothing without a shard folder.
    QList<Finding> findings(const QString &fileName);

    // Names the file the next Save writes, as if typed.
    void setFileName(const QString &fileName);

    // "Open…" (Ctrl+O): a script file into the window, as one step Ctrl+Z
    // takes back, named for the next Save, which writes it in its own
    // encoding and line ends. openFile() does it without the dialog; a file
    // that cannot be opened is said in a box and changes nothing.
    void openScript();
    bool openFile(const QString &fileName);
    // How a save spells the text: as the file opened spelt it, else UTF-8
    // with CR LF.
    ScriptForm scriptForm() const;

    // The shard entries of the text's menu.
    void chooseShardFolder();
    void clearShardFolder();
    // The game client's folder, for the colour fields' hues (huesource.h).
    void chooseClientFolder();
    // Enabled once the text is saved into the shard and unchanged since.
    bool canHook();
    // Works the changes out off the window's thread, the window busy
    // meanwhile, then opens the dialog that shows them.
    void hookIntoShard();
    bool isHooking() const { return m_hooking; }

    // Points the marks at the shard's latest index and the file named.
    void updateMarks();
    void cmdClose_Click();

    // Whether the text holds edits that no file keeps: it is neither the
    // text last opened or saved nor exactly what an editor last generated
    // (which the editor writes again at a press).
    bool hasUnsavedEdits();
    // Before Close, or the end of the program: with edits not saved, shows
    // the window and asks whether to save them. True when the caller may go
    // on (saved, discarded, or nothing to ask); false when the user cancelled
    // or the save failed.
    bool mayLeaveText();

    // The findings marked on the text; the checker is set from outside.
    FindingMarks &findingMarks() const { return *m_marks; }
    // Go to definition, back, and the uses of a name.
    ScriptNavigation &navigation() const { return *m_navigation; }
    ScriptCompletion &completion() const { return *m_completion; }

protected:
    void closeBox() override { cmdClose_Click(); }

private:
    void showScriptMenu(const QPoint &at);
    // Why the hook is off, or empty when the text can be hooked.
    QString whyNoHook();
    void hooked(); // after the hook wrote the saved file
    std::optional<QString> chooseFile();
    // Save's whole course: the name, the questions, the save and its box.
    // True once the file is saved.
    bool saveAndReport(bool offerHook);
    bool mayReplace(const QString &fileName);
    // A file holding another metal hooked into the shard is only replaced
    // on purpose.
    bool mayReplaceHooked(const QString &fileName);

    // The document's text as it stands, its line breaks as Qt keeps them.
    QString rawText() const;

    Shell &m_shell;
    std::unique_ptr<BoundedUndo> m_history; // the texts set that the undo stack holds
    // The file last opened, written or agreed to be replaced, as it was
    // then: the one Save writes without a question.
    struct KnownFile
    {
        QString path; // canonical
        FileStamp stamp;
    };
    std::optional<KnownFile> m_known;
    void know(const QString &fileName, std::optional<FileStamp> stamp);
    QString m_lastFolder;
    // The last save: where, and the text as written.
    QString m_savedPath;
    QByteArray m_savedText;
    // A text whose changes the user chose to discard, kept in the window
    // but not asked about again.
    QByteArray m_discardedText;
    bool m_hooking = false;
    ScriptHighlighter *m_highlighter;
    FindingMarks *m_marks;
    ScriptNavigation *m_navigation;
    ScriptCompletion *m_completion;
    QTimer m_nameTyped; // the file's name, once typing it pauses
    // The document's raw text as the program last set it, until an edit.
    std::optional<QString> m_setText;
    std::shared_ptr<const ShardIndex> m_marksIndex; // what the marks check against
    CheckTarget m_marksTarget;
};
