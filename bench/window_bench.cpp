// The script window's own costs against the least Qt does for the same:
//   bench_window press PAIRS         a Generate Script press for the full armor
//                                    set until the script window has painted the
//                                    new text, against a bare QPlainTextEdit
//                                    given the same text until it has painted
//   bench_window save PAIRS FOLDER   saving a 5 MB script from the window (as
//                                    Save does once the name is settled), against
//                                    writing the same bytes with a bare QSaveFile,
//                                    and against a bare QPlainTextEdit holding the
//                                    same text: toPlainText(), encoded, QSaveFile
// Prints one line "A_NS B_NS [C_NS]" per pair, A being Kestrith.

#include "firstpaint.h"
#include "shell/editorwindow.h"
#include "shell/scriptwindow.h"
#include "shell/shell.h"

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class PaintSeen : public QObject
{
public:
    explicit PaintSeen(QWidget *widget) { widget->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Nanoseconds from f() until widget's next paint is done.
template<typename F>
long long untilPainted(QWidget *widget, F &&f)
{
    PaintSeen seen(widget);
    const long long started = monotonicNs();
    f();
    while (!seen.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The paint reached the screen within the same round of events.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return monotonicNs() - started;
}

int press(int pairs)
{
    Shell shell;
    shell.showWindow(Window::frmArmors);
    auto *editor = static_cast<EditorWindow *>(shell.window(Window::frmArmors));
    auto *list = editor->control<QListWidget>(u"List1"_qs);
    list->findItems(u"Full Armor"_qs, Qt::MatchExactly).first()->setSelected(true);
    auto *generate = editor->control<QPushButton>(u"cmdGenerate"_qs);
    generate->click();
    settle();
    auto *box = shell.scriptWindow()->control<QPlainTextEdit>(u"txtScript"_qs);
    const QString text = shell.scriptWindow()->scriptText();

    QPlainTextEdit bare;
    bare.setFont(box->font());
    bare.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    bare.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    bare.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bare.setFixedSize(box->size());
    bare.move(0, 0);
    bare.show();
    settle();

    constexpr int batch = 10;
    for (int i = 0; i < pairs + 1; ++i) { // the first pair warms both
        long long a = 0, b = 0;
        for (int j = 0; j < batch; ++j) {
            a += untilPainted(box->viewport(), [&] { generate->click(); });
            settle();
            b += untilPainted(bare.viewport(), [&] { bare.setPlainText(text); });
            settle();
        }
        if (i > 0)
            std::printf("%lld %lld\n", a / batch, b / batch);
    }
    return 0;
}

int save(int pairs, const QString &folder)
{
    Shell shell;
    shell.showWindow(Window::frmCode);
    ScriptWindow *window = shell.scriptWindow();
    // Script-like lines, as many as make 5 MB.
    const QString block = u"[ITEMDEF i_fire_plate_chest]\r\nNAME=fire Platemail Chest\r\nID=i_platemail_chest\r\n"
                          u"TYPE=t_armor\r\nARMOR=30\r\nSTR=60\r\nCOLOR=0481\r\nRESOURCES=25 i_ingot_fire\r\n\r\n"_qs;
    constexpr qsizetype size = 5 * 1024 * 1024;
    const QString text = block.repeated(size / block.size() + 1).left(size);
    window->setScriptText(text);
    settle();
    const QByteArray bytes = text.toLocal8Bit();
    const QString mine = folder + u"/kestrith.scp"_qs;
    const QString theirs = folder + u"/bare.scp"_qs;
    const QString editors = folder + u"/editor.scp"_qs;

    // What any editor built on Qt's text widget does at least.
    QPlainTextEdit bare;
    bare.setPlainText(text);
    bare.show();
    settle();
    const auto write = [](const QString &name, const QByteArray &data) {
        QSaveFile file(name);
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
    };

    for (int i = 0; i < pairs + 1; ++i) {
        long long started = monotonicNs();
        if (!window->save(mine).saved)
            return 1;
        const long long a = monotonicNs() - started;
        started = monotonicNs();
        if (!write(theirs, bytes))
            return 1;
        const long long b = monotonicNs() - started;
        started = monotonicNs();
        if (!write(editors, bare.toPlainText().toLocal8Bit()))
            return 1;
        const long long c = monotonicNs() - started;
        if (i > 0)
            std::printf("%lld %lld %lld\n", a, b, c);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "press") == 0)
        return press(std::atoi(argv[2]));
    if (argc >= 4 && std::strcmp(argv[1], "save") == 0)
        return save(std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]));
    std::fprintf(stderr, "usage: bench_window press PAIRS | save PAIRS FOLDER\n");
    return 2;
}
