#pragma once

// Helpers shared by the widget tests.

#include "shell/editorwindow.h"
#include "shell/scriptwindow.h"
#include "shell/shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <functional>

// What a modal message box showed, read while it was open.
struct SeenBox
{
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
};

// Clicks button, which is expected to open a modal message box; reads the box,
// runs whileOpen (to look at the world while the box is up), then presses OK.
inline SeenBox clickExpectingBox(QAbstractButton *button, const std::function<void()> &whileOpen = {})
{
    SeenBox seen;
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [&seen, poll, whileOpen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll->stop();
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton *b : box->buttons())
            seen.buttons.append(box->standardButton(b));
        if (whileOpen)
            whileOpen();
        box->button(QMessageBox::Ok)->click();
    });
    poll->start();
    QTimer::singleShot(5000, poll, [poll] { poll->stop(); }); // never hang on a missing box
    QTest::mouseClick(button, Qt::LeftButton);
    delete poll;
    return seen;
}

// A shell whose "end the program" is counted instead of carried out.
struct TestShell
{
    int ends = 0;
    Shell shell{[this] { ++ends; }};

    template<typename T = QWidget>
    T *control(Window w, const char *name)
    {
        T *c = shell.window(w)->control<T>(QString::fromLatin1(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    void click(Window w, const char *name) { QTest::mouseClick(control<QAbstractButton>(w, name), Qt::LeftButton); }
    bool isShown(Window w) { return shell.isCreated(w) && shell.window(w)->isVisible(); }
    QString script() { return shell.scriptWindow()->scriptText(); }
    QPlainTextEdit *scriptBox() { return control<QPlainTextEdit>(Window::frmCode, "txtScript"); }
};
