// The script window's own costs against the least Qt does for the same:
//   bench_window press PAIRS         a Generate Script press for the full armor
//                                    set until the script window has painted the
//                                    new text, against a bare QPlainTextEdit
//                                    given the same text until it has painted
//   bench_window pressother PAIRS    the same, the press choosing the full set
//                                    and the helmet in turn (a text of another
//                                    length each time), the bare box given the
//                                    same two texts in turn
//   bench_window save PAIRS FOLDER   saving a 5 MB script from the window (as
//                                    Save does once the name is settled), against
//                                    writing the same bytes with a bare QSaveFile,
//                                    and against a bare QPlainTextEdit holding the
//                                    same text: toPlainText(), encoded, QSaveFile
//   bench_window keystroke PAIRS     one character typed in the middle of a whole
//                                    metal's text until painted, colouring and
//                                    marks on, against the same window with
//                                    colouring off, and against a bare
//                                    QPlainTextEdit holding the same text; a
//                                    fourth figure: colouring on, completion
//                                    not looking at the keys
//   bench_window longline PAIRS      the same in a line of 20 000 characters that
//                                    wraps, against a bare QPlainTextEdit
//   bench_window scroll WHO SHAPE    5 MB (SHAPE: "short", 100 000 lines, or
//                                    "long", 5 000 lines of 1 000 characters)
//                                    scrolled through from top to bottom, page by
//                                    page, painted each time, in the script window
//                                    (WHO: "kestrith") or a bare QPlainTextEdit
//                                    ("bare"); prints "rss_kb=N", what the process
//                                    holds then
//   bench_window colourkey PAIRS CLIENT
//                                    a digit typed at the end of the armor
//                                    window's Color field until painted, its
//                                    swatch following it from CLIENT's hues
//                                    file, against the same field with no hues
//                                    file (and so no swatch), as it was before
//   bench_window paste PAIRS         a 5 MB paste into the emptied window until
//                                    painted, colouring and marks on against
//                                    off, and a third figure: the longest the
//                                    event loop then waited in the second after
//                                    the coloured paste
// Prints one line "A_NS B_NS [C_NS]" per pair, A being Kestrith.

#include "cli/generate.h"
#include "firstpaint.h"
#include "shell/editorwindow.h"
#include "shell/findingmarks.h"
#include "shell/huepicker.h"
#include "shell/huesource.h"
#include "shell/scriptcompletion.h"
#include "shell/scripthighlighter.h"
#include "shell/scriptwindow.h"
#include "shell/shell.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextBlock>
#include <QListView>
#include <QListWidget>
#include <QStandardItemModel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>

#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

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

int press(int pairs, bool otherSets)
{
    Shell shell;
    shell.showWindow(Window::frmArmors);
    auto *editor = static_cast<EditorWindow *>(shell.window(Window::frmArmors));
    auto *list = editor->control<QListWidget>(u"List1"_qs);
    auto *generate = editor->control<QPushButton>(u"cmdGenerate"_qs);
    // The sets pressed in turn, and their texts.
    QList<QListWidgetItem *> sets{list->findItems(u"Full Armor"_qs, Qt::MatchExactly).first()};
    if (otherSets)
        sets.append(list->findItems(u"Helmet"_qs, Qt::MatchExactly).first());
    QStringList texts;
    for (QListWidgetItem *set : sets) {
        list->clearSelection();
        set->setSelected(true);
        generate->click();
        settle();
        texts.append(shell.scriptWindow()->scriptText());
    }
    auto *box = shell.scriptWindow()->control<QPlainTextEdit>(u"txtScript"_qs);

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
    qsizetype turn = 0;
    for (int i = 0; i < pairs + 1; ++i) { // the first pair warms both
        long long a = 0, b = 0;
        for (int j = 0; j < batch; ++j, turn = (turn + 1) % sets.size()) {
            if (sets.size() > 1) { // chosen before the press, as from the list
                list->clearSelection();
                sets[turn]->setSelected(true);
                settle();
            }
            a += untilPainted(box->viewport(), [&] { generate->click(); });
            settle();
            b += untilPainted(bare.viewport(), [&] { bare.setPlainText(texts[turn]); });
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

// Colouring and marks on the script window's text, or neither.
struct Colouring
{
    QPlainTextEdit *box;
    ScriptHighlighter *highlighter;
    FindingMarks *marks;
    FindingMarks::Checker checker;

    explicit Colouring(ScriptWindow *window, FindingMarks::Checker withMarks = {})
        : box(window->control<QPlainTextEdit>(u"txtScript"_qs)),
          highlighter(box->document()->findChild<ScriptHighlighter *>()), marks(&window->findingMarks()),
          checker(std::move(withMarks))
    {
    }
    void set(bool on)
    {
        highlighter->setColouring(on);
        marks->setChecker(on ? checker : FindingMarks::Checker());
        // The rehighlight Qt schedules on a new document, and the marks.
        QElapsedTimer waited;
        waited.start();
        while (((on && checker && marks->marks().isEmpty()) || highlighter->hasLinesWaiting())
               && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        settle();
    }
};

void type(QWidget *w, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Every block of the default metal, for 55i.
QString wholeMetal()
{
    GenerateRequest metal;
    metal.family = u"metal"_qs;
    QString error;
    return *generateScript(metal, Server::Sphere55i, &error);
}

// A bare QPlainTextEdit as the script box is: its font, size and wrapping.
void likeTheBox(QPlainTextEdit &bare, const QPlainTextEdit *box)
{
    bare.setFont(box->font());
    bare.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    bare.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    bare.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bare.setFixedSize(box->size());
    bare.move(0, 0);
}

// The cursor at the end of the middle line of box, shown.
void intoTheMiddle(QPlainTextEdit *box)
{
    box->setFocus();
    QTextCursor middle(box->document()->findBlockByNumber(box->document()->blockCount() / 2));
    middle.movePosition(QTextCursor::EndOfBlock);
    if (box->document()->blockCount() == 1)
        middle.setPosition(middle.position() / 2);
    box->setTextCursor(middle);
    box->ensureCursorVisible();
}

// The time from a key typed in box until it is painted, over a batch.
long long typedNs(QPlainTextEdit *box)
{
    constexpr int batch = 10;
    // Turning colouring and marks on waits for the first check, and the
    // keys typed just after a wait run on cold caches: a few keys first,
    // unmeasured, in every box alike.
    for (int j = 0; j < 5; ++j) {
        type(box, Qt::Key_X, u"x"_qs);
        type(box, Qt::Key_Backspace, {});
        settle();
    }
    long long sum = 0;
    for (int j = 0; j < batch; ++j) {
        sum += untilPainted(box->viewport(), [&] { type(box, Qt::Key_X, u"x"_qs); });
        type(box, Qt::Key_Backspace, {});
        settle();
    }
    return sum / batch;
}

int keystroke(int pairs)
{
    Shell shell;
    shell.showWindow(Window::frmCode);
    ScriptWindow *window = shell.scriptWindow();
    window->setScriptText(wholeMetal());
    // Marks on three lines about the middle, as a shard check would give.
    Colouring colouring(window, [](const QString &) {
        return QList<Finding>{{Finding::Kind::Clash, 200, 8, 10, u"clash"_qs},
                              {Finding::Kind::Unknown, 205, 12, 9, u"unknown"_qs},
                              {Finding::Kind::Misread, 210, 0, 0, u"misread"_qs}};
    });
    QPlainTextEdit *box = colouring.box;
    intoTheMiddle(box);
    QPlainTextEdit bare;
    likeTheBox(bare, box);
    bare.setPlainText(window->scriptText());
    bare.show();
    settle();
    intoTheMiddle(&bare);
    settle();

    for (int i = 0; i < pairs + 1; ++i) {
        colouring.set(true);
        box->activateWindow();
        box->setFocus();
        const long long a = typedNs(box);
        // The same without completion looking at each key, for information,
        // measured as the first is: right after the window has the focus.
        window->completion().setAutomatic(false);
        box->activateWindow();
        box->setFocus();
        const long long d = typedNs(box);
        window->completion().setAutomatic(true);
        colouring.set(false);
        const long long b = typedNs(box);
        bare.activateWindow();
        bare.setFocus();
        const long long c = typedNs(&bare);
        if (i > 0)
            std::printf("%lld %lld %lld %lld\n", a, b, c, d);
    }
    return 0;
}

int colourKey(int pairs, const QString &client)
{
    Shell shell;
    shell.showWindow(Window::frmArmors);
    auto *editor = static_cast<EditorWindow *>(shell.window(Window::frmArmors));
    auto *field = editor->control<QLineEdit>(u"txtColor"_qs);
    QTemporaryDir none; // a client folder with no hues file
    const auto typed = [&](const QString &folder) {
        shell.hues().setClientFolderForRun(folder);
        field->setText(u"045"_qs);
        field->setFocus();
        field->end(false);
        settle();
        long long sum = 0;
        constexpr int batch = 20;
        for (int j = 0; j < batch; ++j) {
            sum += untilPainted(field, [&] { type(field, Qt::Key_5, u"5"_qs); });
            type(field, Qt::Key_Backspace, {});
            settle();
        }
        return sum / batch;
    };
    for (int i = 0; i < pairs + 1; ++i) { // the first pair warms both
        const long long a = typed(client);
        const long long b = typed(none.path());
        if (i > 0)
            std::printf("%lld %lld\n", a, b);
    }
    return 0;
}

int longLine(int pairs)
{
    Shell shell;
    shell.showWindow(Window::frmCode);
    ScriptWindow *window = shell.scriptWindow();
    const QString line = u"RESOURCES="_qs + u"10 i_ingot_fire, <eval 2> {1 2} "_qs.repeated(20000 / 32);
    window->setScriptText(line.left(20000));
    QPlainTextEdit *box = window->control<QPlainTextEdit>(u"txtScript"_qs);
    QPlainTextEdit bare;
    likeTheBox(bare, box);
    bare.setPlainText(line.left(20000));
    bare.show();
    settle();
    intoTheMiddle(box);
    intoTheMiddle(&bare);
    settle();
    for (int i = 0; i < pairs + 1; ++i) {
        box->activateWindow();
        box->setFocus();
        const long long a = typedNs(box);
        bare.activateWindow();
        bare.setFocus();
        const long long b = typedNs(&bare);
        if (i > 0)
            std::printf("%lld %lld\n", a, b);
    }
    return 0;
}

long residentKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

int scroll(const char *who, const char *shape)
{
    const bool longLines = std::strcmp(shape, "long") == 0;
    constexpr qsizetype size = 5 * 1024 * 1024;
    const QString line = longLines ? (u"RESOURCES="_qs + u"10 i_ingot_fire, "_qs.repeated(59)).left(999)
                                   : u"RESOURCES=10 i_ingot_fire, 2 i_log // wood"_qs.left(51);
    const QString text = (line + u'\n').repeated(size / (line.size() + 1));
    std::unique_ptr<Shell> shell;
    std::unique_ptr<QPlainTextEdit> bare;
    QPlainTextEdit *box = nullptr;
    if (std::strcmp(who, "bare") == 0) {
        bare = std::make_unique<QPlainTextEdit>();
        shell = std::make_unique<Shell>();
        shell->showWindow(Window::frmCode);
        likeTheBox(*bare, shell->scriptWindow()->control<QPlainTextEdit>(u"txtScript"_qs));
        shell.reset();
        bare->setPlainText(text);
        bare->show();
        box = bare.get();
    } else {
        shell = std::make_unique<Shell>();
        shell->showWindow(Window::frmCode);
        shell->scriptWindow()->setScriptText(text);
        box = shell->scriptWindow()->control<QPlainTextEdit>(u"txtScript"_qs);
    }
    settle();
    QScrollBar *bar = box->verticalScrollBar();
    for (int value = bar->minimum(); value < bar->maximum(); value += bar->pageStep()) {
        bar->setValue(value);
        box->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    bar->setValue(bar->maximum());
    box->viewport()->repaint();
    settle();
    std::printf("rss_kb=%ld\n", residentKb());
    return 0;
}

// The hue picker on the client's 3 000 hues, or the floor: a bare list of
// as many rows, each its number and name and a small icon. Each is shown,
// painted, and scrolled through to its last row a page at a time.
struct HueLists
{
    std::unique_ptr<Shell> shell;
    std::unique_ptr<QWidget> shown;
    QListView *list = nullptr;
};

HueLists openHueList(bool bare, const QString &client)
{
    HueLists h;
    h.shell = std::make_unique<Shell>();
    h.shell->hues().setClientFolderForRun(client);
    if (!h.shell->hues().file()) {
        std::fprintf(stderr, "no hues in %s\n", qPrintable(client));
        std::exit(1);
    }
    if (bare) {
        auto *model = new QStandardItemModel;
        QPixmap swatch(16, 16);
        swatch.fill(Qt::darkCyan);
        const QIcon icon(swatch);
        const HuesFile &file = *h.shell->hues().file();
        for (int hue = 1; hue <= file.count(); ++hue)
            model->appendRow(new QStandardItem(icon, Hues::written(hue) + u"  "_qs + file.name(hue)));
        auto *list = new QListView;
        model->setParent(list);
        list->setModel(model);
        list->setUniformItemSizes(true);
        list->resize(420, 400);
        h.list = list;
        h.shown.reset(list);
    } else {
        auto *picker = new HuePicker(h.shell->hues(), 0);
        h.list = picker->list();
        h.shown.reset(picker);
    }
    h.shown->show();
    return h;
}

long long scrolledThrough(QListView *list)
{
    QScrollBar *bar = list->verticalScrollBar();
    const long long started = monotonicNs();
    for (int value = bar->minimum(); value < bar->maximum(); value += bar->pageStep()) {
        bar->setValue(value);
        list->viewport()->repaint();
    }
    bar->setValue(bar->maximum());
    list->viewport()->repaint();
    return monotonicNs() - started;
}

int huePicker(int pairs, const QString &client)
{
    for (int i = 0; i < pairs + 1; ++i) { // the first pair warms both
        long long times[2] = {};
        for (const bool bare : {false, true}) {
            const long long started = monotonicNs();
            long long opened = 0;
            {
                HueLists h = openHueList(bare, client);
                PaintSeen seen(h.list->viewport());
                while (!seen.painted)
                    QCoreApplication::processEvents(QEventLoop::AllEvents);
                opened = monotonicNs() - started;
                opened += scrolledThrough(h.list);
            }
            times[bare ? 1 : 0] = opened;
            settle();
        }
        if (i > 0)
            std::printf("%lld %lld\n", times[0], times[1]);
    }
    return 0;
}

int huePickerResident(const char *who, const QString &client)
{
    HueLists h = openHueList(std::strcmp(who, "bare") == 0, client);
    settle();
    scrolledThrough(h.list);
    settle();
    std::printf("rss_kb=%ld\n", residentKb());
    return 0;
}

int paste(int pairs)
{
    Shell shell;
    shell.showWindow(Window::frmCode);
    ScriptWindow *window = shell.scriptWindow();
    const QString block = wholeMetal() + u"\r\n\r\n"_qs;
    constexpr qsizetype size = 5 * 1024 * 1024;
    QApplication::clipboard()->setText(block.repeated(size / block.size() + 1).left(size));
    // A finding every hundred lines, as a shard check might give.
    Colouring colouring(window, [](const QString &text) {
        QList<Finding> findings;
        for (int line = 1; line < text.count(u'\n'); line += 100)
            findings.append({Finding::Kind::Unknown, line, 0, 5, u"unknown"_qs});
        return findings;
    });
    QPlainTextEdit *box = colouring.box;
    box->setFocus();

    const auto pasted = [&] {
        window->setScriptText({});
        settle();
        return untilPainted(box->viewport(), [&] { box->paste(); });
    };
    for (int i = 0; i < pairs + 1; ++i) {
        colouring.set(true);
        const long long a = pasted();
        long long stall = 0;
        // Whatever the window still does after the paste shows as the
        // longest wait between two rounds of the event loop.
        for (const long long until = monotonicNs() + 1'000'000'000LL; monotonicNs() < until;) {
            const long long before = monotonicNs();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            stall = std::max(stall, monotonicNs() - before);
        }
        colouring.set(false);
        const long long b = pasted();
        if (i > 0)
            std::printf("%lld %lld %lld\n", a, b, stall);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "press") == 0)
        return press(std::atoi(argv[2]), false);
    if (argc >= 3 && std::strcmp(argv[1], "pressother") == 0)
        return press(std::atoi(argv[2]), true);
    if (argc >= 4 && std::strcmp(argv[1], "save") == 0)
        return save(std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc >= 3 && std::strcmp(argv[1], "keystroke") == 0)
        return keystroke(std::atoi(argv[2]));
    if (argc >= 3 && std::strcmp(argv[1], "paste") == 0)
        return paste(std::atoi(argv[2]));
    if (argc >= 3 && std::strcmp(argv[1], "longline") == 0)
        return longLine(std::atoi(argv[2]));
    if (argc >= 4 && std::strcmp(argv[1], "scroll") == 0)
        return scroll(argv[2], argv[3]);
    if (argc >= 4 && std::strcmp(argv[1], "huepicker") == 0)
        return huePicker(std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc >= 4 && std::strcmp(argv[1], "colourkey") == 0)
        return colourKey(std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc >= 4 && std::strcmp(argv[1], "huepickerrss") == 0)
        return huePickerResident(argv[2], QString::fromLocal8Bit(argv[3]));
    std::fprintf(stderr, "usage: bench_window press PAIRS | pressother PAIRS | save PAIRS FOLDER | keystroke PAIRS | colourkey PAIRS CLIENT | longline PAIRS | "
                         "paste PAIRS | scroll kestrith|bare short|long\n");
    return 2;
}
