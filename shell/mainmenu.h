/*
 * A window whose buttons open editors through the shell it refers to; its frame's close box takes
 * the quit button's path.
 */
#pragma once

#include "formwindow.h"
#include "shell.h"

class MainMenu : public FormWindow
{
    Q_OBJECT
public:
    explicit MainMenu(Shell &shell);

    void cmdArmor_Click();
    void cmdBow_Click();
    void cmdSwords_Click();
    void cmdAxe_Click();
    void cmdOres_Click();
    void cmdOther_Click();
    void cmdQuit_Click();

protected:
    void closeBox() override { cmdQuit_Click(); }

private:
    void openEditor(Window editor);

    Shell &m_shell;
};
