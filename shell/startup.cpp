#include "startup.h"

#include "core/appinfo.h"
#include "core/settings.h"
#include "icon.h"
#include "shell.h"

#include <QApplication>

void startKestrith(Shell &shell, std::optional<Server> server)
{
    QApplication::setApplicationName(AppInfo::name());
    QApplication::setApplicationVersion(AppInfo::version());
    QGuiApplication::setDesktopFileName(AppInfo::id());
    QApplication::setWindowIcon(kestrithIcon());
    // Windows are hidden, never closed; the program ends only through
    // "&Quit", "X" or the main menu's close box.
    QApplication::setQuitOnLastWindowClosed(false);
    shell.setServer(server.value_or(rememberedServer()));
    shell.showWindow(Window::frmChoice);
}
