#pragma once

// Helpers shared by the widget tests.

#include "shell/editorwindow.h"
#include "shell/scriptwindow.h"
#include "shell/shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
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
    QString informativeText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
    QStringList buttonTexts;   // as shown, access keys removed
    QString defaultButtonText; // the one Return presses
};

inline QString withoutAccessKey(QString text)
{
    return text.remove(u'&');
}

inline SeenBox readBox(const QMessageBox *box)
{
    SeenBox seen;
    seen.shown = true;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.informativeText = box->informativeText();
    seen.icon = box->icon();
    for (QAbstractButton *b : box->buttons()) {
        seen.buttons.append(box->standardButton(b));
        seen.buttonTexts.append(withoutAccessKey(b->text()));
    }
    if (box->defaultButton())
        seen.defaultButtonText = withoutAccessKey(box->defaultButton()->text());
    return seen;
}

// One way of dealing with a modal window: it is called with the window and
// must close it.
using Answer = std::function<void(QWidget *)>;

// Runs action, which is expected to open modal windows one after another, and
// closes each with the next answer. A modal window beyond the answers is
// rejected rather than left to hang the test. Returns how many opened.
inline int answeringModals(const std::function<void()> &action, const QList<Answer> &answers)
{
    int opened = 0;
    // A window answered once may be the active one again for a moment (a
    // dialog whose own question just closed); it is not answered twice.
    QList<QPointer<QWidget>> seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || seen.contains(modal))
            return;
        seen.append(modal);
        // Answered from the event loop rather than inside this timer's
        // call, so that a window the answer opens is seen in turn.
        const int index = opened++;
        QTimer::singleShot(0, modal, [modal, index, &answers] {
            if (index < answers.size())
                answers.at(index)(modal);
            else
                modal->close();
        });
    });
    poll.start();
    QTimer::singleShot(10000, &poll, [&poll] { poll.stop(); }); // never hang on a missing window
    action();
    return opened;
}

// Reads the message box into seen, runs whileOpen, then presses the button
// with this text (OK by default).
inline Answer pressOnBox(SeenBox &seen, const QString &buttonText = u"OK"_qs,
                         const std::function<void()> &whileOpen = {})
{
    return [&seen, buttonText, whileOpen](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box) {
            modal->close();
            return;
        }
        seen = readBox(box);
        if (whileOpen)
            whileOpen();
        for (QAbstractButton *b : box->buttons())
            if (withoutAccessKey(b->text()) == buttonText) {
                b->click();
                return;
            }
        box->close();
    };
}

// Clicks button, which is expected to open a modal message box; reads the box,
// runs whileOpen (to look at the world while the box is up), then presses OK.
inline SeenBox clickExpectingBox(QAbstractButton *button, const std::function<void()> &whileOpen = {})
{
    SeenBox seen;
    answeringModals([button] { QTest::mouseClick(button, Qt::LeftButton); },
                    {pressOnBox(seen, u"OK"_qs, whileOpen)});
    return seen;
}

// The user's settings kept in a folder of the test's own, for as long as it
// lives; clear() empties it, as before a first run.
class PrivateSettings
{
public:
    PrivateSettings()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        // The registry, Windows' own store, cannot be moved: there Kestrith's
        // settings become a file in the folder too.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        if (!QSettings(QSettings::NativeFormat, QSettings::UserScope, u"Kestrith"_qs).fileName().startsWith(m_dir.path()))
            QSettings::setDefaultFormat(QSettings::IniFormat);
    }
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    void clear() const
    {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

private:
    QTemporaryDir m_dir;
};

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

// How the user opens the script text's menu. The menu key is the system's
// to turn into a context-menu request, as it does for the right button; the
// end-to-end test presses it for real.
enum class Opening { RightButton, ShiftF10 };

// Opens the script text's menu as the system delivers the user's press to
// the active window, hands the menu to look, and closes it.
inline void withScriptMenu(TestShell &t, const std::function<void(QMenu *)> &look,
                           Opening opening = Opening::RightButton)
{
    FormWindow *window = t.shell.window(Window::frmCode);
    t.shell.showWindow(Window::frmCode);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    t.scriptBox()->setFocus();
    QTRY_VERIFY(t.scriptBox()->hasFocus());

    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll.stop();
        seen = true;
        look(menu);
        menu->close();
    });
    poll.start();
    if (opening == Opening::ShiftF10) {
        QTest::keyClick(window->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
    } else {
        const QPoint at = t.scriptBox()->mapTo(window, t.scriptBox()->rect().center());
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
    }
    QTRY_VERIFY(seen);
}
