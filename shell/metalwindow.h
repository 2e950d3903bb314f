#pragma once

#include "generators/metal.h"
#include "formwindow.h"
#include "shell.h"

#include <optional>

// A whole metal in one press: its name and colours, what it is made like
// (Kestrith's five families, or one of the shard's blacksmithing materials),
// the server and the shard, the two shared with the script window's menu.
// The families' other fields come from their windows as they stand.
class MetalWindow : public FormWindow
{
    Q_OBJECT
public:
    explicit MetalWindow(Shell &shell);

    // The entry that writes Kestrith's own five families; the shard's
    // materials follow it in the "Like" list.
    static QString fiveFamilies();

    // What the window and the family windows hold right now, for server.
    MetalRequest request(Server server) const;
    // The metal's text for server, or why there is none.
    MetalOutcome script(Server server) const;

    // The shell's server or shard folder changed, here or elsewhere.
    void showServer();
    void showShard();

    void cmdGenerate_Click();
    void cmdFolder_Click();
    void cmdFinish_Click();
    void cmdExit_Click();

protected:
    void closeBox() override { cmdFinish_Click(); }
    // Return in a field generates, as a form's default button does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void colourTyped(const QString &colour);
    void fillLike();
    void takeServerFromShard();
    void showNote();

    Shell &m_shell;
    // The colour as last typed: the ore and ingot colours follow it for as
    // long as they are the same.
    QString m_colour;
    bool m_serverTaken = false; // said once
    std::optional<Server> m_takenServer; // while what was said holds
    QString m_serverNote;
    QString m_leftOut; // of the last metal made like a material
    QString m_tooLong; // of the last metal: a script name the server would refuse as too long
    // The material last chosen in "Like", kept through a change of shard
    // folder (whose list is empty until it is read): chosen again once a
    // shard that has it is read.
    QString m_likeChosen;
};
