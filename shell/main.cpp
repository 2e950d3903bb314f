#include "icon.h"
#include "shell.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrith"));
    QApplication::setWindowIcon(kestrithIcon());
    // Windows are hidden, never closed; the program ends only through
    // "&Quit", "X" or the main menu's close box.
    QApplication::setQuitOnLastWindowClosed(false);

    Shell shell;
    shell.showWindow(Window::frmChoice);
    return QApplication::exec();
}
