// Which name stands at a place of a script, which definition of it the
// server keeps, and who uses it: on a small shard whose load order decides,
// and on the stock pack through `kestrith where`.

#include "cli/where.h"
#include "shard/namelookup.h"
#include "shard/scripthelp.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace NameLookup;

namespace {

// Lines are counted from 1 and columns from 0. The numbers at the right are the lines that the
// rows of nameAtAPlace_data() give, so a line put in or taken out here moves every row below it;
// the blank line counts as 8. The text ends without a line break, which makes 15 the last line and
// 16 a place past the end.
const QString script = u"[ITEMDEF 01be9]\r\n"            // 1
                       u"DEFNAME=i_ingot_gold // gold\r\n" // 2
                       u"NAME=Gold Ingot\r\n"             // 3
                       u"ID=01bf2\r\n"                    // 4
                       u"TYPE=t_ingot\r\n"                // 5
                       u"RESOURCES=10 i_ore_gold,2 Shaft\r\n" // 6
                       u"SKILLMAKE=mining 85.0 // i_not_a_use\r\n" // 7
                       u"\r\n"
                       u"[REGIONTYPE r_rock t_rock]\r\n"  // 9
                       u"[DEFNAME colors]\r\n"            // 10
                       u"color_o_gold 02e\r\n"            // 11
                       u"[COMMENT notes]\r\n"             // 12
                       u"i_ingot_gold is here\r\n"        // 13
                       u"[ITEMDEF i_ingot_ID]\r\n"        // 14
                       u"ID=i_ingot_gold"_qs;             // 15

// A shard that loads a.scp, then b.scp; c.scp is left out.
struct Shard
{
    // The files last as long as the Shard does: QTemporaryDir removes the folder when it is
    // destroyed. The tests keep the Shard in a local variable, since they also build paths from
    // this folder for a text that stands in for one of its files.
    QTemporaryDir dir;
    std::shared_ptr<const ShardIndex> index;
    Shard()
    {
        // The list under [RESOURCES] sets the load order. c.scp is written below but not listed,
        // so its definitions are expected as unloaded.
        writeFile(dir.filePath(u"spheretables.scp"_qs), "[RESOURCES]\r\na.scp\r\nb.scp\r\n");
        writeFile(dir.filePath(u"a.scp"_qs), "[ITEMDEF i_x]\r\nNAME=first x\r\nRESOURCES=2 i_y\r\n");
        writeFile(dir.filePath(u"b.scp"_qs), "[ITEMDEF i_y]\r\n// i_x in a comment\r\nDEFNAME2=i_x\r\n"
                                             "ON=@Create\r\nSRC.NEWITEM i_x,i_x\r\n[COMMENT]\r\ni_x\r\n");
        writeFile(dir.filePath(u"c.scp"_qs), "[ITEMDEF i_x]\r\n[DEFNAME d]\r\ni_z i_x\r\nTYPE=t_x\r\n");
        // Read last, once all four files are written, so that the index holds them.
        index = ShardIndex::read(dir.path());
    }
};

// Puts definitions into one line that a QCOMPARE can show, in the order they were returned, such
// as "a.scp:1, b.scp:3 kept". An entry without a suffix is loaded but overridden by the kept one,
// and an empty file name, which stands for the text being edited, is shown as "text".
QString placesOf(const Definitions &d)
{
    QStringList shown;
    for (qsizetype i = 0; i < d.all.size(); ++i)
        shown.append((d.all[i].file.isEmpty() ? u"text"_qs : d.all[i].file) + u':' + QString::number(d.all[i].line)
                     + (i == d.kept ? u" kept"_qs : d.all[i].loaded ? QString() : u" unloaded"_qs));
    return shown.join(u", ");
}

QString placesOf(const QList<Use> &uses)
{
    QStringList shown;
    for (const Use &u : uses)
        shown.append((u.file.isEmpty() ? u"text"_qs : u.file) + u':' + QString::number(u.line) + u':'
                     + QString::number(u.column));
    return shown.join(u", ");
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot ending in _data first, to
// fill the rows its namesake fetches. The first tests call the lookup directly, on the short
// script or on a fresh Shard; the two on `where` go through the command's run and parse functions,
// and the last pair asks for the help at a place. No test leaves anything behind that another one
// needs.
class TestNames : public QObject
{
    Q_OBJECT
private slots:
    void nameAtAPlace_data();
    void nameAtAPlace();
    void definitionKeptByLoadOrder();
    void usesInShardAndText();
    void whereOnTheStockPack();
    void whereRefusals();
    void helpOnKindsAndKeys_data();
    void helpOnKindsAndKeys();
};

void TestNames::nameAtAPlace_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("key"); // empty: no name there
    QTest::addColumn<bool>("defining");

    // The key is the form names are compared in: a number gets its section's kind before it and
    // loses its leading zero, so 01be9 becomes "itemdef 1be9". The ID=01bf2 row below expects the
    // same form, which lets a use by number meet its header.
    QTest::newRow("header's number") << 1 << 10 << u"itemdef 1be9"_qs << true;
    QTest::newRow("header's kind") << 1 << 3 << QString() << false;
    QTest::newRow("DEFNAME=") << 2 << 8 << u"i_ingot_gold"_qs << true;
    // "DEFNAME=" fills columns 0 to 7 and the name 8 to 19, so column 20 is where the cursor
    // stands after the last letter. It still counts as on the name.
    QTest::newRow("just past DEFNAME='s value") << 2 << 20 << u"i_ingot_gold"_qs << true;
    QTest::newRow("in a comment") << 2 << 25 << QString() << false;
    QTest::newRow("a word of NAME=") << 3 << 7 << QString() << false;
    QTest::newRow("ID= by number") << 4 << 5 << u"itemdef 1bf2"_qs << false;
    QTest::newRow("TYPE=") << 5 << 7 << u"t_ingot"_qs << false;
    // In this line the amount 10 is at columns 10 and 11, i_ore_gold at 13 to 22 and Shaft at 26
    // to 30. The three rows on it tell a name from its amount, and show that in RESOURCES= a word
    // needs no underscore to be a name.
    QTest::newRow("a resource") << 6 << 16 << u"i_ore_gold"_qs << false;
    QTest::newRow("a resource's amount") << 6 << 10 << QString() << false;
    QTest::newRow("a resource without '_'") << 6 << 27 << u"shaft"_qs << false;
    QTest::newRow("a skill's name") << 7 << 11 << QString() << false;
    // A region type's header holds two names, and only the first is defined by it. Column 20 falls
    // in the second, t_rock, which is a use.
    QTest::newRow("a region type's terrain") << 9 << 20 << u"t_rock"_qs << false;
    QTest::newRow("a [DEFNAME] line") << 11 << 3 << u"color_o_gold"_qs << true;
    QTest::newRow("a [COMMENT]'s text") << 13 << 3 << QString() << false;
    QTest::newRow("ID= by name") << 15 << 5 << u"i_ingot_gold"_qs << false;
    QTest::newRow("past the last line") << 16 << 0 << QString() << false;
}

void TestNames::nameAtAPlace()
{
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, key);
    QFETCH(bool, defining);
    const std::optional<NameAt> at = nameAt(script, line, column);
    // No name is turned into an empty key, so a row with an empty key demands that nothing was
    // found.
    QCOMPARE(at ? at->key : QString(), key);
    if (!at)
        return;
    QCOMPARE(at->defining, defining);
    QCOMPARE(at->line, line);
    // The name as written, where it is.
    const QString lineText = script.split(u"\r\n"_qs).at(line - 1);
    // The key is in lower case but the name stays as typed: for the key "shaft" the script's own
    // "Shaft" is compared.
    QCOMPARE(lineText.mid(at->column, at->length), at->name);
    // Both ends are included, as the row just past the DEFNAME= value needs: 20 is 8 + 12.
    QVERIFY(column >= at->column && column <= at->column + at->length);
}

void TestNames::definitionKeptByLoadOrder()
{
    Shard shard;
    const ShardIndex *index = shard.index.get();
    // b.scp loads after a.scp; c.scp not at all. A header and a DEFNAME2=
    // of one file are one definition.
    QCOMPARE(placesOf(definitions(index, {}, {}, u"i_x"_qs)), u"a.scp:1, b.scp:3 kept, c.scp:1 unloaded"_qs);
    // The place is the DEFNAME2= line, but the kind is that of the section around it.
    QCOMPARE(definitions(index, {}, {}, u"i_x"_qs).all.at(1).kind, u"ITEMDEF"_qs);
    QCOMPARE(definitions(index, {}, {}, u"i_z"_qs).all.at(0).kind, u"DEFNAME"_qs);

    const QString text = u"[ITEMDEF i_x]\r\nNAME=my x\r\n"_qs;
    // A text with no file yet comes last, and is kept; with its NAME=.
    const Definitions last = definitions(index, text, {}, u"i_x"_qs);
    QCOMPARE(placesOf(last), u"a.scp:1, b.scp:3, text:1 kept, c.scp:1 unloaded"_qs);
    // kept is an index into all, usable here because the line above has shown that an entry is
    // kept.
    QCOMPARE(last.all.at(last.kept).name, u"my x"_qs);
    // Written as a.scp it replaces a.scp's, and loads before b.scp.
    QCOMPARE(placesOf(definitions(index, text, shard.dir.filePath(u"a.scp"_qs), u"i_x"_qs)),
             u"text:1, b.scp:3 kept, c.scp:1 unloaded"_qs);
    // Written where the server does not load it.
    QCOMPARE(placesOf(definitions(index, text, shard.dir.filePath(u"c.scp"_qs), u"i_x"_qs)),
             u"a.scp:1, b.scp:3 kept, text:1 unloaded"_qs);
    // Only an unloaded file: none kept.
    QCOMPARE(placesOf(definitions(index, {}, {}, u"i_z"_qs)), u"c.scp:3 unloaded"_qs);
    // A name that nothing defines gives an empty list, not an entry without a place.
    QVERIFY(definitions(index, {}, {}, u"i_none"_qs).all.isEmpty());
    // Without a shard, the text alone.
    QCOMPARE(placesOf(definitions(nullptr, text, {}, u"i_x"_qs)), u"text:1 kept"_qs);
}

void TestNames::usesInShardAndText()
{
    Shard shard;
    const ShardIndex *index = shard.index.get();
    // Values of section lines (a function's line too, each word), not a
    // DEFNAME2=, a comment, a [COMMENT] or a [DEFNAME] line.
    QCOMPARE(placesOf(uses(index, {}, {}, u"i_x"_qs)), u"b.scp:5:12, b.scp:5:16"_qs);
    QCOMPARE(placesOf(uses(index, {}, {}, u"t_x"_qs)), QString()); // a line of [DEFNAME]: no use
    // The name is in capitals to show that case does not matter, and the second one, in the
    // comment, must not be counted. "RESOURCES=1 " is 12 characters long, hence text:2:12.
    const QString text = u"[ITEMDEF i_w]\r\nRESOURCES=1 I_X // i_x\r\n"_qs;
    QCOMPARE(placesOf(uses(index, text, {}, u"i_x"_qs)), u"b.scp:5:12, b.scp:5:16, text:2:12"_qs);
    // The file the text replaces has its uses in the text.
    QCOMPARE(placesOf(uses(index, text, shard.dir.filePath(u"b.scp"_qs), u"i_x"_qs)), u"text:2:12"_qs);
    // Only the RESOURCES= line of a.scp counts; the header of b.scp defines i_y and is no use of
    // it.
    QCOMPARE(placesOf(uses(index, {}, {}, u"i_y"_qs)), u"a.scp:3:12"_qs);
}

void TestNames::whereOnTheStockPack()
{
    const QString stock = QStringLiteral(KESTRITH_STOCK_SHARD);
    // The path is fixed when the test is built, so the pack may be absent where it runs; the test
    // is then skipped, not failed.
    if (!QFileInfo::exists(stock + u"/spheretables.scp"_qs))
        QSKIP("the stock Source-X pack is not there");
    const auto where = [&](const QString &name) { return runWhere({name, stock}); };
    // The separators are made native after joining, because the expected lines are compared with
    // the command's printed paths.
    const auto shown = [&stock](const QString &rest) { return QDir::toNativeSeparators(stock + u'/' + rest); };

    const CommandOutcome gold = where(u"i_ingot_gold"_qs);
    QCOMPARE(gold.exitCode, 0);
    QCOMPARE(gold.error, QString());
    const QStringList lines = QString::fromLocal8Bit(gold.out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.first(), shown(u"items/i_provisions_ore.scp:289: ITEMDEF i_ingot_gold, the definition the server keeps"_qs));
    QVERIFY(lines.contains(shown(u"templates/tm_vend.scp:1257:5: uses i_ingot_gold"_qs)));
    QVERIFY(lines.contains(shown(u"items/i_provisions_jewelry.scp:28:13: uses i_ingot_gold"_qs)));
    // Its own DEFNAME= is no use of it.
    QVERIFY(!gold.out.contains("i_provisions_ore.scp:289:9:"));

    const CommandOutcome menu = where(u"SM_GOLDEN_ARMOR"_qs);
    QCOMPARE(menu.exitCode, 0);
    // The line break at the end keeps a longer name with the same beginning from matching.
    QVERIFY(menu.out.contains("sm_legacy_blacksmithing.scp:266:11: uses SM_GOLDEN_ARMOR\n"));

    // A name not found exits with 1 and a folder that cannot be read with 2, so a calling script
    // can tell them apart. The message goes to the error text and leaves the output empty.
    const CommandOutcome none = where(u"i_ingot_nothing"_qs);
    QCOMPARE(none.exitCode, 1);
    QCOMPARE(none.out, QByteArray());
    QCOMPARE(none.error, u"kestrith where: nothing in the shard defines i_ingot_nothing.\n"_qs);

    const CommandOutcome noShard = runWhere({u"i_x"_qs, u"/nonexistent/folder"_qs});
    QCOMPARE(noShard.exitCode, 2);
    QVERIFY(noShard.error.startsWith(u"kestrith where: --scripts: "_qs));
}

void TestNames::whereRefusals()
{
    // Puts the program and command names in front, as the parser expects the whole command line.
    const auto parsed = [](const QStringList &args) { return parseWhereCommand(QStringList{u"kestrith"_qs, u"where"_qs} + args); };
    QCOMPARE(parsed({}).action, WhereCommand::Action::Refuse);
    QCOMPARE(parsed({}).text, u"kestrith where: say which name to look for (kestrith where NAME).\n"_qs);
    QCOMPARE(parsed({u"a"_qs, u"b"_qs}).text, u"kestrith where: one name at a time; \"b\" is one too many.\n"_qs);
    QCOMPARE(parsed({u"--help"_qs}).action, WhereCommand::Action::Print);
    const WhereCommand ok = parsed({u"i_x"_qs, u"--scripts"_qs, u"/s"_qs});
    QCOMPARE(ok.action, WhereCommand::Action::Run);
    QCOMPARE(ok.request.name, u"i_x"_qs);
    // The expected value is wrapped because the request holds an optional, which tells a folder
    // that was given from none.
    QCOMPARE(ok.request.scripts, std::optional<QString>(u"/s"_qs));
}

void TestNames::helpOnKindsAndKeys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("says"); // a part of the help; empty: none
    // These texts use bare line feeds, which the split in helpOnKindsAndKeys() relies on. The
    // ingot and the ore both have a TDATA1 because its help depends on the TYPE of the item;
    // likewise RESOURCES is explained by the section it is in.
    const QString ingot = u"[ITEMDEF i_ingot_x]\nTYPE=t_ingot\nTDATA1=75.0\nRESOURCES=i_ore_x\nFOO=1"_qs;
    const QString ore = u"[ITEMDEF i_ore_x]\nTYPE=t_ore\nTDATA1=i_ingot_x"_qs;
    const QString rock = u"[ REGIONTYPE r_rock t_rock]\nRESOURCES=2.0 mr_x"_qs;
    const QString vein = u"[REGIONRESOURCE mr_x]\nSKILL_LO=60.0\nSKILL=60.0,100.0"_qs;
    QTest::newRow("an item's kind") << ingot << 1 << 3 << u"base item's id"_qs;
    QTest::newRow("an item's name") << ingot << 1 << 12 << QString();
    QTest::newRow("an ingot's TDATA1") << ingot << 3 << 2 << u"least mining skill"_qs;
    QTest::newRow("its value") << ingot << 3 << 9 << QString();
    QTest::newRow("an item's RESOURCES") << ingot << 4 << 0 << u"What making the item uses up"_qs;
    QTest::newRow("a key of no note") << ingot << 5 << 1 << QString();
    // Column 6 is the equals sign, just past the key, and still counts as on it.
    QTest::newRow("an ore's TDATA1") << ore << 3 << 6 << u"smelts into"_qs;
    QTest::newRow("a kind after blanks") << rock << 1 << 4 << u"kind of terrain"_qs;
    QTest::newRow("a region type's RESOURCES") << rock << 2 << 3 << u"one decimal (2.0)"_qs;
    QTest::newRow("a key no server reads") << vein << 2 << 3 << u"write SKILL=low,high"_qs;
    QTest::newRow("a vein's SKILL") << vein << 3 << 3 << u"mining skill a region resource needs"_qs;
}

void TestNames::helpOnKindsAndKeys()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, says);
    const std::optional<ScriptHelp::Help> help = ScriptHelp::at(text, line, column);
    // Help must be there exactly when the row names a part of it, so an empty text also checks
    // that values and unknown keys stay silent.
    QCOMPARE(help.has_value(), !says.isEmpty());
    if (!help)
        return;
    QVERIFY2(help->text.contains(says), qPrintable(help->text));
    // About the word the column is on.
    const QString lineText = text.split(u'\n').at(line - 1);
    QVERIFY(column >= help->column && column <= help->column + help->length);
    // The word found starts at its first letter, not at the bracket or blank before it: in "[
    // REGIONTYPE" that is column 2.
    QVERIFY(lineText.mid(help->column, help->length).front().isLetter());
}

// The guiless main makes a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestNames)
#include "tst_names.moc"
