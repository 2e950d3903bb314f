/*
 * Takes the program from a bare application to a main menu on screen. The identity and quit rule
 * are set first, then the server, scripts folder and client folder are handed to the shell, and
 * only then is a window shown. Values passed in win over remembered ones and are used without
 * being stored.
 */
#include "startup.h"

#include "core/appinfo.h"
#include "core/forms.h"
#include "core/settings.h"
#include "generators/editors.h"
#include "huesource.h"
#include "icon.h"
#include "scriptwindow.h"
#include "shell.h"

#include <QApplication>
#include <QFontInfo>

#include <cstdio>

namespace {

// A system with fontconfig but no font file shows every text as empty boxes,
// and Qt says nothing: the fonts the windows ask for are named instead.
void sayMissingFonts()
{
    QStringList families;
    const auto collect = [&families](const Design::Form &form) {
        for (const Design::Control &c : form.controls)
            if (!c.font.isDefault() && !families.contains(c.font.family))
                families.append(c.font.family);
    };
    collect(Design::mainMenuForm());
    collect(Design::scriptWindowForm());
    for (const Editor &(*editor)() : {oresEditor, armorsEditor, swordsEditor, axesEditor, bowEditor})
        collect(editor().form);
    // collect passes over controls with the default font, so the application's own family is added
    // for them.
    families.append(QApplication::font().family());
    QStringList missing;
    // QFontInfo describes the font actually matched, so a family replaced by another is not
    // missing; only an empty name counts.
    for (const QString &family : std::as_const(families))
        if (QFontInfo(QFont(family)).family().isEmpty())
            missing.append(family);
    if (missing.isEmpty())
        return;
    std::fprintf(stderr, "%s: %s\n", qPrintable(AppInfo::executable()),
                 qPrintable(QApplication::translate("Startup", "no font found for %1: every text will be empty boxes. "
                                                               "Install a font (on Debian: fonts-dejavu-core).")
                                .arg(missing.join(u", "_qs))));
    std::fflush(stderr);
}

} // namespace

void startKestrith(Shell &shell, std::optional<Server> server, std::optional<QString> scripts,
                   std::optional<QString> client, std::optional<QString> file)
{
    QApplication::setApplicationName(AppInfo::name());
    QApplication::setApplicationVersion(AppInfo::version());
    QGuiApplication::setDesktopFileName(AppInfo::id());
    QApplication::setWindowIcon(kestrithIcon());
    // Windows are hidden, never closed; the program ends only through
    // "&Quit", "X" or the main menu's close box.
    QApplication::setQuitOnLastWindowClosed(false);
    sayMissingFonts();
    // Only a server passed in is marked as chosen. The remembered one goes through setServer(),
    // leaving serverChosen() to consult the settings.
    if (server)
        shell.chooseServerForRun(*server);
    else
        shell.setServer(rememberedServer());
    shell.setScriptsFolder(scripts.value_or(rememberedScriptsFolder()));
    if (client)
        shell.hues().setClientFolderForRun(*client);
    shell.showWindow(Window::frmChoice);
    // The menu must already be visible, since showWindowBeside() keeps clear only of a visible
    // window. When openFile() fails, the script window exists but is not shown here.
    if (file && shell.scriptWindow()->openFile(*file))
        shell.showWindowBeside(Window::frmCode, Window::frmChoice);
}
