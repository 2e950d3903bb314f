#pragma once

#include "formwindow.h"
#include "generators/editors.h"
#include "shell.h"

// One editor window: its design table's controls, its list filled from its
// family, and the three buttons every editor has.
class EditorWindow : public FormWindow
{
    Q_OBJECT
public:
    EditorWindow(Shell &shell, Window self, const Editor &editor);

    // What the window holds right now, as the script builder reads it.
    Inputs inputs() const;
    // The script of what the window holds right now, for server; nothing
    // when the selected entry is none of the family's.
    std::optional<QString> script(Server server) const;

    void cmdGenerate_Click();
    void cmdFinish_Click();
    void cmdExit_Click();

protected:
    void closeBox() override { cmdFinish_Click(); }

private:
    Shell &m_shell;
    const Window m_self;
    const Editor &m_editor;
};
