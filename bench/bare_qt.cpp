// The floor for start-up time and memory: the least a Qt Widgets program does
// to show a window of the main menu's size with one button.

#include "firstpaint.h"
#include "core/forms.h"

#include <QApplication>
#include <QPushButton>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    using Design::pixels;
    const Design::Form &menu = Design::mainMenuForm();
    const Design::Control &ores = *menu.control(u"cmdOres");
    QWidget window;
    window.setFixedSize(pixels(menu.width), pixels(menu.height));
    auto *button = new QPushButton(ores.text, &window);
    button->setGeometry(pixels(ores.left), pixels(ores.top), pixels(ores.width), pixels(ores.height));
    FirstPaint firstPaint(&window, [](long long at) { reportAndExit(at); });
    window.show();
    return QApplication::exec();
}
