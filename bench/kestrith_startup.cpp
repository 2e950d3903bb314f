// Kestrith's real start-up, timed to the main menu's first paint:
//   bench_kestrith menu   reports after the menu's first paint
//   bench_kestrith all    then opens every window once, generates a script,
//                         lets everything paint and reports the peak memory
//   bench_kestrith MODE CLIENT   the same with the game client's folder set

#include "firstpaint.h"
#include "shell/editorwindow.h"
#include "shell/mainmenu.h"
#include "shell/shell.h"
#include "shell/startup.h"

#include <QApplication>
#include <QTimer>

#include <cstring>

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool all = argc > 1 && std::strcmp(argv[1], "all") == 0;
    Shell shell;
    startKestrith(shell, {}, {}, argc > 2 ? std::optional<QString>(QString::fromLocal8Bit(argv[2])) : std::nullopt);
    FirstPaint firstPaint(shell.window(Window::frmChoice), [&shell, all](long long at) {
        if (!all)
            reportAndExit(at);
        QTimer::singleShot(0, [&shell, at] {
            auto *menu = static_cast<MainMenu *>(shell.window(Window::frmChoice));
            using Open = void (MainMenu::*)();
            const std::pair<Open, Window> editors[] = {
                {&MainMenu::cmdOres_Click, Window::frmOres},     {&MainMenu::cmdArmor_Click, Window::frmArmors},
                {&MainMenu::cmdSwords_Click, Window::frmSwords}, {&MainMenu::cmdAxe_Click, Window::frmAxes},
                {&MainMenu::cmdBow_Click, Window::frmBow},
            };
            for (const auto &[open, editor] : editors) {
                (menu->*open)();
                settle();
                auto *window = static_cast<EditorWindow *>(shell.window(editor));
                if (editor == Window::frmOres)
                    window->cmdGenerate_Click();
                settle();
                window->cmdFinish_Click();
                settle();
            }
            reportAndExit(at);
        });
    });
    return QApplication::exec();
}
