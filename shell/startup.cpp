#include "startup.h"

#include "icon.h"
#include "shell.h"

#include <QApplication>

void startKestrith(Shell &shell)
{
    QApplication::setApplicationName(QStringLiteral("Kestrith"));
    QApplication::setWindowIcon(kestrithIcon());
    // Windows are hidden, never closed; the program ends only through
    // "&Quit", "X" or the main menu's close box.
    QApplication::setQuitOnLastWindowClosed(false);
    shell.showWindow(Window::frmChoice);
}
