// What the script window's knowledge of names costs:
//   bench_names lookup PAIRS FOLDER   on the shard FOLDER (the stock pack), a go
//                                    to definition of i_ingot_gold in a Golden
//                                    text (the name at the caret, its
//                                    definitions, the file opened into the
//                                    window at its line, until painted) and the
//                                    pointer's tooltip over it (every answer
//                                    asked); prints "GOTO_NS TOOLTIP_NS" a pair
//   bench_names uses PAIRS FOLDER     every use of i_ingot_gold in a shard of ten
//                                    copies of FOLDER, from its index; prints
//                                    "USES_NS COUNT" a pair
//   bench_names popup PAIRS FOLDER    Ctrl+Space after "RESOURCES=10 i_ingot_" in
//                                    the script window until the list is painted,
//                                    against a bare QCompleter over the same
//                                    names on a bare QPlainTextEdit; prints
//                                    "A_NS B_NS" a pair, A being Kestrith

#include "firstpaint.h"
#include "shard/namelookup.h"
#include "shard/shardwatcher.h"
#include "shell/pointeranswers.h"
#include "shell/scriptcompletion.h"
#include "shell/scriptnavigation.h"
#include "shell/scriptwindow.h"
#include "shell/shell.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTextBlock>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const QString golden = u"[ITEMDEF i_golden_ring]\r\nDEFNAME=i_golden_ring\r\nRESOURCES=10 i_ingot_gold\r\n"_qs;

// Runs the event loop until the widget has painted once more.
void untilPainted(QWidget *w)
{
    struct Watch : QObject
    {
        bool painted = false;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                painted = true;
            return false;
        }
    } watch;
    w->installEventFilter(&watch);
    QElapsedTimer limit;
    limit.start();
    while (!watch.painted && limit.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    w->removeEventFilter(&watch);
}

ScriptWindow *openWindow(Shell &shell, const QString &folder)
{
    shell.setScriptsFolder(folder); // for this run, not remembered
    shell.showWindow(Window::frmCode);
    while (!shell.shard().index())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return shell.scriptWindow();
}

int lookup(int pairs, const QString &folder)
{
    Shell shell([] {});
    ScriptWindow *window = openWindow(shell, folder);
    auto *box = window->control<QPlainTextEdit>(u"txtScript"_qs);
    // The text opened from a file: leaving it asks nothing.
    QTemporaryDir texts;
    const QString text = texts.filePath(u"golden.scp"_qs);
    QFile out(text);
    if (!out.open(QIODevice::WriteOnly) || out.write(golden.toUtf8()) < 0)
        return 1;
    out.close();
    for (int i = 0; i < pairs; ++i) {
        window->openFile(text);
        untilPainted(box->viewport());
        const int at = int(box->document()->toPlainText().indexOf(u"i_ingot_gold"_qs)) + 3;
        QElapsedTimer t;
        t.start();
        PointerAnswers::of(box).answerAt(at);
        const qint64 tooltip = t.nsecsElapsed();
        t.start();
        window->navigation().goToDefinition(at);
        untilPainted(box->viewport());
        const qint64 go = t.nsecsElapsed();
        std::printf("%lld %lld\n", static_cast<long long>(go), static_cast<long long>(tooltip));
    }
    return 0;
}

int uses(int pairs, const QString &folder)
{
    QTemporaryDir dir;
    // Ten packs in one scripts folder: their files in ten folders, the first
    // one's spheretables.scp at the top.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = QDir(folder).relativeFilePath(file);
        for (int copy = 0; copy < 10; ++copy) {
            const QString to = relative == u"spheretables.scp" && copy == 0
                ? dir.filePath(relative)
                : dir.filePath(u"pack%1/"_qs.arg(copy) + relative);
            QDir().mkpath(QFileInfo(to).path());
            QFile::copy(file, to);
        }
    }
    const auto index = ShardIndex::read(dir.path());
    for (int i = 0; i < pairs; ++i) {
        QElapsedTimer t;
        t.start();
        const QList<NameLookup::Use> found = NameLookup::uses(index.get(), golden, {}, u"i_ingot_gold"_qs);
        std::printf("%lld %lld\n", static_cast<long long>(t.nsecsElapsed()), static_cast<long long>(found.size()));
    }
    return 0;
}

int popup(int pairs, const QString &folder)
{
    Shell shell([] {});
    ScriptWindow *window = openWindow(shell, folder);
    auto *box = window->control<QPlainTextEdit>(u"txtScript"_qs);
    // The bare floor: the same names, a bare box, a bare completer.
    QStringList names;
    shell.shard().index()->forEachName([&](QLatin1StringView name, const QString &) {
        if (!name.contains(u' '))
            names.append(QString(name));
    });
    names.sort();
    QPlainTextEdit bare;
    bare.setPlainText(golden + u"RESOURCES=10 i_ingot_"_qs);
    bare.resize(box->size());
    bare.show();
    QCompleter bareCompleter;
    auto *model = new QStringListModel(names, &bareCompleter);
    bareCompleter.setModel(model);
    bareCompleter.setWidget(&bare);
    bareCompleter.setCaseSensitivity(Qt::CaseInsensitive);
    bareCompleter.setModelSorting(QCompleter::CaseInsensitivelySortedModel);
    for (int i = 0; i < pairs; ++i) {
        window->setScriptText(golden + u"RESOURCES=10 i_ingot_"_qs);
        box->moveCursor(QTextCursor::End);
        untilPainted(box->viewport());
        QElapsedTimer t;
        t.start();
        window->completion().ask();
        untilPainted(window->completion().completer()->popup()->viewport());
        const qint64 ours = t.nsecsElapsed();
        window->completion().completer()->popup()->hide();

        bare.moveCursor(QTextCursor::End);
        t.start();
        bareCompleter.setCompletionPrefix(u"i_ingot_"_qs);
        // As Qt's Custom Completer example sizes it.
        QRect at = bare.cursorRect();
        at.setWidth(bareCompleter.popup()->sizeHintForColumn(0)
                    + bareCompleter.popup()->verticalScrollBar()->sizeHint().width());
        bareCompleter.complete(at);
        untilPainted(bareCompleter.popup()->viewport());
        const qint64 floor = t.nsecsElapsed();
        bareCompleter.popup()->hide();
        std::printf("%lld %lld\n", static_cast<long long>(ours), static_cast<long long>(floor));
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "lookup") == 0)
        return lookup(std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc >= 4 && std::strcmp(argv[1], "uses") == 0)
        return uses(std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc >= 4 && std::strcmp(argv[1], "popup") == 0)
        return popup(std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]));
    std::fprintf(stderr, "usage: bench_names lookup|uses|popup PAIRS FOLDER\n");
    return 2;
}
