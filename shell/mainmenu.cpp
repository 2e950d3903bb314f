/*
 * Connects the menu's buttons to the program's windows. Each editor button goes through
 * openEditor(), which hides the menu and shows the chosen window in its place; the quit button
 * ends the program through the shell.
 */
#include "mainmenu.h"

#include "core/forms.h"

#include <QPushButton>

MainMenu::MainMenu(Shell &shell) : FormWindow(Design::mainMenuForm()), m_shell(shell)
{
    // The name is a string looked up in the form at run time, so a renamed button is not caught by
    // the compiler, while a wrong handler is.
    const auto onClick = [this](const char *name, void (MainMenu::*handler)()) {
        connect(control<QPushButton>(QString::fromLatin1(name)), &QPushButton::clicked, this, handler);
    };
    onClick("cmdArmor", &MainMenu::cmdArmor_Click);
    onClick("cmdBow", &MainMenu::cmdBow_Click);
    onClick("cmdSwords", &MainMenu::cmdSwords_Click);
    onClick("cmdAxe", &MainMenu::cmdAxe_Click);
    onClick("cmdOres", &MainMenu::cmdOres_Click);
    onClick("cmdOther", &MainMenu::cmdOther_Click);
    onClick("cmdQuit", &MainMenu::cmdQuit_Click);
}

void MainMenu::openEditor(Window editor)
{
    m_shell.hideWindow(Window::frmChoice);
    m_shell.showWindow(editor);
}

void MainMenu::cmdArmor_Click() { openEditor(Window::frmArmors); }
void MainMenu::cmdBow_Click() { openEditor(Window::frmBow); }
void MainMenu::cmdSwords_Click() { openEditor(Window::frmSwords); }
void MainMenu::cmdAxe_Click() { openEditor(Window::frmAxes); }
void MainMenu::cmdOres_Click() { openEditor(Window::frmOres); }

// The one button the menu kept for more: a whole metal at once.
void MainMenu::cmdOther_Click() { openEditor(Window::frmMetal); }

void MainMenu::cmdQuit_Click()
{
    m_shell.endProgram();
}
