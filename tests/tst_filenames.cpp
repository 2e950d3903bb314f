// File names as Windows and Linux take them: the names Windows cannot give a
// file (refused there, saved with a warning here), and a shard's paths and
// [RESOURCES] entries matched with case or without, as the server on each
// system reads them.

#include "cli/commandline.h"
#include "cli/generate.h"
#include "core/filenames.h"
#include "core/scriptfile.h"
#include "shard/loadorder.h"
#include "shard/shardindex.h"
#include "shardcopy.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

// Checks the file name rules at three depths: the sentence FileNames::windowsProblem gives for a
// name, what saveScript and runGenerate do with that sentence, and how LoadOrder::places and
// ShardIndex match paths. The saving tests take their expected text from windowsProblem itself, so
// its own table is what pins the wording. They also branch on systemRefusesWindowsProblems, so one
// run sees one side of them. Case sensitivity is passed as an argument instead, so both ways of
// matching run on every system.
class TestFileNames : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds a table by its slot's name plus _data and runs the slot once for each row, so
    // the two must be renamed together.
    void windowsProblem_data();
    void windowsProblem();
    void savingAName_data();
    void savingAName();
    void generateOutputName();
    void loadOrderCase_data();
    void loadOrderCase();
    void shardFoldersInAnotherCase();
};

void TestFileNames::windowsProblem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem"); // a part of the sentence; empty for none
    const QString device = u"name of a device"_qs;
    QTest::newRow("con") << u"con"_qs << device;
    QTest::newRow("CON.scp") << u"CON.scp"_qs << device;
    // What counts is the part before the first dot, "nul", not the part before the last one,
    // "nul.tar".
    QTest::newRow("two extensions") << u"nul.tar.gz"_qs << device;
    // The part before the dot is "aux " with its space, which must not hide the device.
    QTest::newRow("space before the extension") << u"aux .scp"_qs << device;
    QTest::newRow("com1") << u"Com1.scp"_qs << device;
    QTest::newRow("lpt9") << u"lpt9"_qs << device;
    QTest::newRow("superscript port") << u"com\u00b2.scp"_qs << device;
    QTest::newRow("after a backslash") << u"custom\\prn.scp"_qs << device;
    QTest::newRow("after a slash") << u"C:/shard/custom/nul.scp"_qs << device;
    QTest::newRow("com0 is no port") << u"com0.scp"_qs << QString();
    QTest::newRow("com10 is no port") << u"com10.scp"_qs << QString();
    QTest::newRow("longer than a device") << u"console.scp"_qs << QString();
    QTest::newRow("device as the extension") << u"starfire.con"_qs << QString();
    // Here aux is a folder; the last part, starfire.scp, is the one judged.
    QTest::newRow("only the last part") << u"custom/aux/starfire.scp"_qs << QString();
    QTest::newRow("plain") << u"Starfire.scp"_qs << QString();
    QTest::newRow("a dot at the end") << u"starfire."_qs << u"would be \"starfire\""_qs;
    // Both dots go, not just the last, so the sentence must name "starfire.scp".
    QTest::newRow("dots at the end") << u"starfire.scp.."_qs << u"would be \"starfire.scp\""_qs;
    QTest::newRow("colon") << u"a:b.scp"_qs << u"allow : in"_qs;
    QTest::newRow("bar") << u"a|b.scp"_qs << u"allow | in"_qs;
    QTest::newRow("angle") << u"a<b.scp"_qs << u"allow < in"_qs;
    QTest::newRow("quote") << u"a\"b.scp"_qs << u"allow \" in"_qs;
    QTest::newRow("control") << u"a\tb.scp"_qs << u"control character"_qs;
}

void TestFileNames::windowsProblem()
{
    QFETCH(QString, name);
    QFETCH(QString, problem);
    const QString said = FileNames::windowsProblem(name);
    // An empty expectation needs the exact comparison: contains() finds an empty string in any
    // sentence, so a false alarm would pass.
    if (problem.isEmpty())
        QCOMPARE(said, QString());
    else
        QVERIFY2(said.contains(problem), qPrintable(said));
}

void TestFileNames::savingAName_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("device") << u"con.scp"_qs;
    QTest::newRow("bare device") << u"NUL"_qs;
    QTest::newRow("dot at the end") << u"starfire."_qs;
}

// Windows refuses before anything is written; elsewhere the file is saved
// as named and the outcome warns that Windows could not keep it.
void TestFileNames::savingAName()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    const SaveOutcome outcome = saveScript(path, u"[ITEMDEF i_x]\r\nTYPE=t_normal"_qs);
    // Asked for the bare name while saveScript was given the whole path; the sentence must come
    // out the same for both.
    const QString problem = FileNames::windowsProblem(name);
    // Without this, an empty problem would make the contains() checks below true for any message.
    QVERIFY(!problem.isEmpty());
    if (FileNames::systemRefusesWindowsProblems()) {
        QVERIFY(!outcome.saved);
        QVERIFY2(outcome.message.contains(problem), qPrintable(outcome.message));
        // Hidden entries are listed too, so a leftover temporary file would also fail the test.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    } else {
        QVERIFY2(outcome.saved, qPrintable(outcome.message));
        // Compared byte for byte: the CR LF stays and no line end is added after the last line.
        QCOMPARE(readFile(path), QByteArray("[ITEMDEF i_x]\r\nTYPE=t_normal"));
        QVERIFY2(outcome.warning.contains(u"Windows"_qs) && outcome.warning.contains(problem),
                 qPrintable(outcome.warning));
    }
    // A name Windows takes gives no warning.
    const SaveOutcome plain = saveScript(dir.filePath(u"starfire.scp"_qs), u"x"_qs);
    QVERIFY(plain.saved);
    QCOMPARE(plain.warning, QString());
}

void TestFileNames::generateOutputName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"aux.scp"_qs);
    const CommandLine c = parseCommandLine({u"kestrith"_qs, u"generate"_qs, u"ores"_qs, u"--name"_qs, u"Starfire"_qs,
                                            u"-o"_qs, path});
    QCOMPARE(c.action, CommandLine::Action::Generate);
    const CommandOutcome outcome = runGenerate(c.generate);
    const QString problem = FileNames::windowsProblem(path);
    // The error text carries the refusal and the warning alike, so it is checked before the
    // branch; the exit code tells the two apart.
    QVERIFY2(outcome.error.contains(problem), qPrintable(outcome.error));
    if (FileNames::systemRefusesWindowsProblems()) {
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY(!QFileInfo::exists(path));
    } else {
        QCOMPARE(outcome.exitCode, 0);
        QVERIFY2(outcome.error.startsWith(u"kestrith generate: warning: \""_qs), qPrintable(outcome.error));
        QVERIFY(readFile(path).contains("[ITEMDEF i_ore_starfire]"));
    }
}

using Places = QList<LoadOrder::Place>;

void TestFileNames::loadOrderCase_data()
{
    QTest::addColumn<QList<QByteArray>>("files");
    QTest::addColumn<QStringList>("entries");
    // In both order columns -1 is a file that does not load, 0 the tables file, and the rest count
    // up from 1 as they load.
    QTest::addColumn<QList<int>>("sensitive"); // each file's order
    QTest::addColumn<QList<int>>("insensitive");

    QTest::newRow("folder in another case")
        << QList<QByteArray>{"spheretables.scp", "Items/c.scp", "Items/B.scp", "Items/a.scp"}
        << QStringList{u"items/"_qs}
        // The disk's bytes still order the folder: 'B' before 'a'.
        << QList<int>{0, -1, -1, -1} << QList<int>{0, 3, 1, 2};
    // Without case, the backslash matches a slash and "core/defs" finds defs.SCP though it names
    // no extension, giving 1 and 2.
    QTest::newRow("file in another case, with a backslash")
        << QList<QByteArray>{"spheretables.scp", "custom/starfire.scp", "core/defs.SCP"}
        << QStringList{u"Custom\\Starfire.scp"_qs, u"core/defs"_qs}
        << QList<int>{0, -1, -1} << QList<int>{0, 1, 2};
    QTest::newRow("tables in another case")
        << QList<QByteArray>{"SphereTables.scp", "a.scp"} << QStringList{u"A.scp"_qs}
        << QList<int>{-1, -1} << QList<int>{0, 1};
    // The numbers follow the entries, not the files: custom/ is listed first, so y.scp gets 1 and
    // x.scp, earlier among the files, gets 2.
    QTest::newRow("exact names load either way")
        << QList<QByteArray>{"spheretables.scp", "core/x.scp", "custom/y.scp"}
        << QStringList{u"custom/"_qs, u"core/x"_qs}
        << QList<int>{0, 2, 1} << QList<int>{0, 2, 1};
    // Matching these takes Unicode case rules on the decoded name; folding ASCII letters alone
    // would leave the two first letters different.
    QTest::newRow("non-ASCII folder")
        << QList<QByteArray>{"spheretables.scp", QString(u"\u00c9p\u00e9es/a.scp"_qs).toUtf8()}
        << QStringList{u"\u00e9p\u00e9es/"_qs}
        << QList<int>{0, -1} << QList<int>{0, 1};
}

void TestFileNames::loadOrderCase()
{
    QFETCH(QList<QByteArray>, files);
    QFETCH(QStringList, entries);
    QFETCH(QList<int>, sensitive);
    QFETCH(QList<int>, insensitive);
    QList<LoadOrder::Entry> listed;
    // size() is read before the append, so the entries are numbered 1, 2 and so on.
    for (const QString &e : std::as_const(entries))
        listed.append({e, int(listed.size()) + 1});
    // Collects the orders in the sequence places() returns them, which must be that of files for
    // the expected lists to line up.
    const auto orders = [&](Qt::CaseSensitivity cs) {
        QList<int> out;
        for (const LoadOrder::Place &p : LoadOrder::places(files, listed, cs))
            out.append(p.order);
        return out;
    };
    QCOMPARE(orders(Qt::CaseSensitive), sensitive);
    QCOMPARE(orders(Qt::CaseInsensitive), insensitive);
}

// The stock pack with its items/ folder spelled Items/: Windows loads it as
// before, Linux loads none of it; a file yet to be written is placed alike.
void TestFileNames::shardFoldersInAnotherCase()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString shard = dir.filePath(u"scripts"_qs);
    const QString stock = QStringLiteral(KESTRITH_STOCK_SHARD);
    if (!QFileInfo(stock).isDir())
        QSKIP("the stock Source-X pack is not there");
    const std::shared_ptr<const ShardIndex> before = ShardIndex::read(stock, Qt::CaseInsensitive);
    // A pack that loaded little or nothing would make the comparisons below agree without proving
    // much.
    QVERIFY(before->hasTables() && before->loadedFiles().size() > 100);
    QDirIterator it(stock, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QString rel = QDir(stock).relativeFilePath(file);
        // Replaces the five letters and keeps the slash: "items/a.scp" is copied to "Items/a.scp".
        if (rel.startsWith(u"items/"))
            rel.replace(0, 5, u"Items"_qs);
        writeFile(shard + u'/' + rel, readFile(file));
    }

    const std::shared_ptr<const ShardIndex> windows = ShardIndex::read(shard, Qt::CaseInsensitive);
    QStringList expected = before->loadedFiles();
    for (QString &f : expected)
        if (f.startsWith(u"items/"))
            f.replace(0, 5, u"Items"_qs);
    // Compares the sequence as well as the names, so a changed load order fails too.
    QCOMPARE(windows->loadedFiles(), expected);
    // A third spelling, matching neither the folder on disk nor the stock one, for a file that
    // does not exist: the answer has to come from the path.
    const QString newFile = shard + u"/ITEMS/i_starfire.scp"_qs;
    QVERIFY(windows->loads(newFile));
    QCOMPARE(windows->resourceLineLoading(newFile), before->resourceLineLoading(stock + u"/items/i_starfire.scp"_qs));

    const std::shared_ptr<const ShardIndex> onLinux = ShardIndex::read(shard, Qt::CaseSensitive);
    const QStringList loaded = onLinux->loadedFiles();
    // none_of() is true for an empty list, so the next check needs some files loaded.
    QVERIFY(!loaded.isEmpty());
    QVERIFY(std::none_of(loaded.cbegin(), loaded.cend(), [](const QString &f) { return f.startsWith(u"Items/"); }));
    // Spelling the folder as the disk does is not enough, since the pack's own entry still says
    // items/.
    QVERIFY(!onLinux->loads(shard + u"/Items/i_starfire.scp"_qs));
}

// Runs on a QCoreApplication, so no display is needed, and a test added here cannot use widgets.
QTEST_GUILESS_MAIN(TestFileNames)
#include "tst_filenames.moc"
