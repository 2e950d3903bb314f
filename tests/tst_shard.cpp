// The shard's scripts folder without a window: reading a script's sections,
// the index of a folder (the stock Source-X pack, and small folders that show
// one fault each), the watcher, and the findings on a text.
// One file, long: the index, the load rules and the findings are tested on the
// same stock pack and small fixtures, each case beside the rule it shows.

#include "cli/check.h"
#include "cli/generate.h"
#include "shard/findings.h"
#include "shard/scriptparse.h"
#include "shard/servernumber.h"
#include "shard/shardindex.h"
#include "shard/shardwatcher.h"
#include "shardcopy.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Tests the way from a script's text or bytes to the findings a user sees. ScriptParse splits a
// text into sections, ShardIndex::read takes in a folder, and checkScript joins a text, an index
// and a target path into Findings, which are compared by message, line and marked text.
// Table-driven tests take their rows from the matching _data slot. The stock pack's index is read
// once and shared, so tests that change files do so in a QTemporaryDir or a ShardCopy. An index is
// a snapshot: after a change on disk the folder has to be read again to show it.
const QString stock = QStringLiteral(KESTRITH_STOCK_SHARD);

// The stock pack, read once for the whole run.
std::shared_ptr<const ShardIndex> stockIndex()
{
    // The static is filled on the first call and keeps one reference until the program ends. That
    // is why callers may pass stockIndex().get() straight to checkScript: the raw pointer outlives
    // the temporary shared_ptr it came from.
    static const std::shared_ptr<const ShardIndex> index = ShardIndex::read(stock);
    return index;
}

// Keeps the order of the findings, which matters to callers that look at the first or second one
// by position. No match gives an empty list, so a test can ask for the absence of a kind as well.
QList<Finding> ofKind(const QList<Finding> &findings, Finding::Kind kind)
{
    QList<Finding> found;
    for (const Finding &f : findings)
        if (f.kind == kind)
            found.append(f);
    return found;
}

// Reduces findings to their texts, so that a test which expects nothing can compare with an empty
// QStringList and a failure shows what was said instead of a bare count.
QStringList messages(const QList<Finding> &findings)
{
    QStringList m;
    for (const Finding &f : findings)
        m.append(f.message);
    return m;
}

// The part of the text's line a finding underlines.
QString marked(const QString &text, const Finding &f)
{
    // Splits at CR LF alone, so a text whose marks are tested has to use CR LF; with bare LF it
    // would count as a single line and the line numbers would point past it.
    const QStringList lines = text.split(u"\r\n"_qs);
    return lines.value(f.line - 1).mid(f.column, f.length);
}

using Places = QStringList; // "file:line"

// A place or path as the program shows it: with \ on Windows.
QString native(const QString &path)
{
    // Expected places are written with / in the tables and pass through here before they are
    // compared. On Unix the path comes back as it was.
    return QDir::toNativeSeparators(path);
}

// Gives the places in the order the index holds them, loaded by the server or not. A name without
// a definition gives an empty list, not an error, and callers that want one place take value(0).
Places placesOf(const ShardIndex &index, const QString &name)
{
    Places places;
    for (const ShardIndex::Place &p : index.definitions(name))
        places.append(p.toString());
    return places;
}

} // namespace

// Qt Test runs the private slots in the order declared here, not in the order of the definitions
// below. A slot ending in _data is not a test of its own: it is called first to fill the table for
// the slot of the same name, which then runs once for each row. A new test has to be declared
// here, under private slots, or it is not run.
class TestShard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void parseSections_data();
    void parseSections();

    void stockNames_data();
    void stockNames();
    void stockResources();
    void scannerAgreesWithScriptParse();
    void sectionsFromBytesAgreeWithParse();
    void bytesAreCheckedAsTheirText();
    void folderCases_data();
    void folderCases();
    void unreadableFileIsAProblem();
    void badFolders_data();
    void badFolders();
    void staleAfterAChange();

    void stockMetalsClash_data();
    void stockMetalsClash();
    void replacingAFileIsNoClash();
    void unknownNames();
    void misreadValues_data();
    void misreadValues();
    void huesAsTheServerReadsThem_data();
    void huesAsTheServerReadsThem();
    void readAsTheServerReads_data();
    void readAsTheServerReads();
    void keysTheServerTakes_data();
    void keysTheServerTakes();
    void notLoaded_data();
    void notLoaded();
    void shardNotes();
    void stockPackChecksAsTheServerLoadsIt();
    void loadOrderOfAFolder();
    void clashesAsTheServerSeesThem_data();
    void clashesAsTheServerSeesThem();
    void usedBeforeItLoads();
    void linkNamedShardIsTheShard();
    void folderReachedTwiceAndLatinNames();
    void devicesAndFifosAreRefused();
    void hookSaysWhatLoadsTooEarly();
    void hookEditsTheMenuTheServerKeeps();

    void watcherReadsOffThreadAndFollowsChanges();
    void watcherDropsAnEarlierFolder();
    void watcherIsToldOfChanges();
};

// Runs once before the other slots. A QSKIP at this point skips the whole class, so a checkout
// without the stock pack reports a skip with the path it looked at, not a row of failures.
void TestShard::initTestCase()
{
    if (!QFileInfo::exists(stock + u"/spheretables.scp"_qs))
        QSKIP(qPrintable(u"The stock script pack is not at "_qs + stock + u" (../shared/shards/scripts-x beside the repository)."_qs));
}

// Rows for the text parser. The sections column flattens a section to one string, with lines
// counted from 1 and columns from 0, so a row pins the kind, name, arguments, key and value
// positions and the last line at once.
void TestShard::parseSections_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("sections"); // "line KIND name args | key=value@line:keyColumn:valueColumn ..."
    QTest::addColumn<QStringList>("names");    // "name@line:column"
    QTest::newRow("CR LF, comments, any case")
        << u"// before any section\r\n[ITEMDEF i_a] // one\r\nDEFNAME=i_b\r\n  id = i_c // base\r\n\r\n"
           "// only a comment\r\n[itemdef 019B7]\r\nDefName2=i_d\r\n"_qs
        << QStringList{"2 ITEMDEF i_a | DEFNAME=i_b@3:0:8 id=i_c@4:2:7 | last 4",
                       "7 itemdef 019B7 | DefName2=i_d@8:0:9 | last 8"}
        << QStringList{"i_a@2:9", "i_b@3:8", "019B7@7:9", "i_d@8:9"};
    // In [TYPEDEFS] and [DEFNAME] the lines themselves define names, so "colors" in the header is
    // not among the names while color_o_gold is. The name ends at the blank or tab: the value of
    // "t_ore", tab, "42" starts at column 6. The last line has no line end and still counts.
    QTest::newRow("LF only, per-line sections, header words")
        << u"[TYPEDEFS]\nt_normal 0\nt_ore\t42 // smelt\n[DEFNAME colors]\ncolor_o_gold 045e\n"
           "[REGIONTYPE r_default_rock t_rock]\nRESOURCES=50.0 mr_iron"_qs
        << QStringList{"1 TYPEDEFS  | t_normal=0@2:0:9 t_ore=42@3:0:6 | last 3",
                       "4 DEFNAME colors | color_o_gold=045e@5:0:13 | last 5",
                       "6 REGIONTYPE r_default_rock t_rock | RESOURCES=50.0 mr_iron@7:0:10 | last 7"}
        << QStringList{"t_normal@2:0", "t_ore@3:0", "color_o_gold@5:0", "r_default_rock@6:12"};
    // The word after the space becomes an argument, so the item is named i_dull and not "i_dull
    // copper_axe". For a dialog the header with TEXT gives no second name, as it is a part of d_a,
    // and [EOF] itself makes no section.
    QTest::newRow("a space ends a name; a comment section defines nothing; EOF ends the file")
        << u"[ITEMDEF i_dull copper_axe]\n[COMMENT notes]\nDEFNAME=i_x\n[DIALOG d_a]\n[DIALOG d_a TEXT]\n"
           "[EOF]\n[ITEMDEF i_after]"_qs
        << QStringList{"1 ITEMDEF i_dull copper_axe |  | last 1", "2 COMMENT notes | DEFNAME=i_x@3:0:8 | last 3",
                       "4 DIALOG d_a |  | last 4", "5 DIALOG d_a TEXT |  | last 5"}
        << QStringList{"i_dull@1:9", "d_a@4:8"};
    // The mark at the front takes up a column, which moves i_a from column 9 to 10. The unclosed
    // header is still read to the end of its line. A key without an equals sign gets an empty
    // value whose column is the end of the key, here 5.
    QTest::newRow("a UTF-8 mark, a header with no ']', a key with no value")
        << u"\uFEFF[ITEMDEF i_a\nON=@Create\nEMPTY\n"_qs
        << QStringList{"1 ITEMDEF i_a | ON=@Create@2:0:3 EMPTY=@3:0:5 | last 3"} << QStringList{"i_a@1:10"};
}

void TestShard::parseSections()
{
    QFETCH(QString, text);
    QFETCH(QStringList, sections);
    QFETCH(QStringList, names);
    QStringList seen;
    QStringList seenNames;
    // Both results come from the same sections: the sections as strings, and the names
    // definedNames finds in them, collected across the text in reading order. Comparing whole
    // lists also catches a section or name too many.
    for (const ScriptParse::Section &s : ScriptParse::parse(text)) {
        QStringList lines;
        for (const ScriptParse::Line &l : s.lines)
            lines.append(QStringLiteral("%1=%2@%3:%4:%5").arg(l.key, l.value).arg(l.line).arg(l.keyColumn).arg(l.valueColumn));
        // Joining the name with the arguments leaves two blanks after a kind with no name, as in
        // "1 TYPEDEFS  | ...", so the rows have to be written with that extra blank.
        seen.append(QStringLiteral("%1 %2 %3 | %4 | last %5")
                        .arg(s.line)
                        .arg(s.kind, (QStringList{s.name} + s.args).join(u' '), lines.join(u' '))
                        .arg(s.lastLine));
        for (const ScriptParse::Name &n : ScriptParse::definedNames(s))
            seenNames.append(QStringLiteral("%1@%2:%3").arg(n.name).arg(n.line).arg(n.column));
    }
    QCOMPARE(seen, sections);
    QCOMPARE(seenNames, names);
}

// Looks up names in the stock pack and gives the first place that defines each, as file and line.
// The line numbers belong to this pack: if its files change, these rows have to follow.
void TestShard::stockNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("firstPlace");
    QTest::newRow("header name") << "i_ore_gold" << "items/i_provisions_ore.scp:85";
    QTest::newRow("any case") << "I_Ore_GOLD" << "items/i_provisions_ore.scp:85";
    QTest::newRow("DEFNAME= in a numbered item") << "i_ingot_iron" << "items/i_provisions_ore.scp:221";
    QTest::newRow("the hex id itself") << ScriptParse::nameKey(u"ITEMDEF", u"019b7") << "items/i_provisions_ore.scp:40";
    QTest::newRow("the same id written otherwise") << ScriptParse::nameKey(u"itemdef", u"0x19B7") << "items/i_provisions_ore.scp:40";
    QTest::newRow("DEFNAME2=, written in capitals") << "i_virtuestone_black" << "items/i_deco_virtues.scp:541";
    QTest::newRow("[TYPEDEFS] line with a comment") << "t_ore" << "core/defs_types_hardcoded.scp:93";
    QTest::newRow("[DEFNAME] line") << "color_o_gold" << "items/i_provisions_ore.scp:20";
    // The server does not load this file, as its entry in the tables is commented out, but the
    // index still holds its names. That lets the findings say where a name is defined though the
    // server has not read it.
    QTest::newRow("[RESDEFNAME] line") << "i_axe_war_vanquisihng" << "core/backwards_compatibility_56b.scp:10";
    QTest::newRow("a folder name with a space") << "sm_colored_armor"
                                                << "crafting/interface/legacy skillmenu/sm_legacy_blacksmithing.scp:244";
    QTest::newRow("region resource") << "mr_dull_copper" << "core/regionresources.scp:159";
    // tdata1 stands to the left of an equals sign in item sections without naming anything. An
    // empty place in this row and the next means that the lookup has to come back empty.
    QTest::newRow("not a name: a key") << "tdata1" << "";
    QTest::newRow("not defined") << "i_ingot_fyre" << "";
}

void TestShard::stockNames()
{
    QFETCH(QString, name);
    QFETCH(QString, firstPlace);
    const auto index = stockIndex();
    QCOMPARE(index->error(), QString());
    QVERIFY(index->hasTables());
    // Pins the size of the pack, so that a scan which leaves out a folder shows here even if the
    // names in the rows are still found.
    QCOMPARE(index->fileCount(), 772);
    QCOMPARE(index->problems().size(), 0);
    // For a name without a definition the list is empty and value(0) is an empty string, which
    // equals the empty place of the row. The same line therefore tests both outcomes.
    QCOMPARE(placesOf(*index, name).value(0), native(firstPlace));
}

// Checks the entries of [RESOURCES] as the index keeps them, then the lookup of section headers by
// kind. Both are needed to judge what the server loads and which sections it merges.
void TestShard::stockResources()
{
    const auto index = stockIndex();
    QStringList entries;
    for (const ShardIndex::Resource &r : index->resources())
        entries.append(r.entry);
    QCOMPARE(entries.first(), u"crafting/"_qs);
    QCOMPARE(index->resources().first().line, 25);
    // The blank inside the path belongs to the entry: an entry ends at a comment or the end of the
    // line, not at the first space.
    QVERIFY(entries.contains(u"crafting/interface/legacy skillmenu/"_qs));
    // A tab and a comment after the entry are no part of it.
    QVERIFY(entries.contains(u"core/regionresources.scp"_qs));
    QVERIFY(entries.contains(u"core/regiontypes.scp"_qs));
    for (const QString &e : entries) {
        // An entry has to be clean of comments, of blanks at its ends and of emptiness, since it
        // is matched against paths. The failing entry itself is printed, as the loop gives no
        // other hint which one it was.
        QVERIFY2(!e.contains(u"//") && e == e.trimmed() && !e.isEmpty(), qPrintable(e));
        QVERIFY2(e != u"custom/", "a commented entry counts");
    }
    // Headers by kind, in any case.
    QStringList rock;
    // Asked for in lower case, the kind still finds the header, while h.kind comes back in the
    // capitals of the file. The expected string below therefore starts with REGIONTYPE, followed
    // by the one argument t_rock.
    for (const ShardIndex::Header &h : index->sections(u"regiontype"))
        if (h.name == u"r_default_rock")
            rock.append(h.kind + u' ' + h.args.join(u' ') + u' ' + h.place.toString());
    QCOMPARE(rock, QStringList{u"REGIONTYPE t_rock "_qs + native(u"core/regiontypes.scp:7"_qs)});
    QCOMPARE(index->sections(u"SKILLMENU").size(), 90);
}

// The index reads bytes, ScriptParse reads text: on the same files they must
// find the same names at the same places.
void TestShard::scannerAgreesWithScriptParse()
{
    // Copies a few stock files of different make to a folder of their own, so the index holds
    // nothing but what the text parser reads here too. Both sides are brought to entries of the
    // form key|file:line, and then compared as sorted lists.
    QTemporaryDir dir;
    const QStringList files{
        u"items/i_provisions_ore.scp"_qs, u"core/defs_types_hardcoded.scp"_qs, u"core/backwards_compatibility_56b.scp"_qs,
        u"items/i_deco_virtues.scp"_qs, u"templates_special/sp_tm_newbie.scp"_qs, u"core/regiontypes.scp"_qs,
        u"crafting/interface/legacy skillmenu/sm_legacy_blacksmithing.scp"_qs,
    };
    QStringList parsed;
    for (const QString &file : files) {
        QByteArray bytes = readFile(stock + u'/' + file);
        if (file.startsWith(u"core/defs"))
            bytes.replace("\n", "\r\n"); // one file with CR LF
        writeFile(dir.filePath(file), bytes);
        // Latin-1 turns each byte into one character, so no byte can be lost or replaced in
        // decoding. Files and lines are the same as those of the index, which works on the bytes.
        for (const ScriptParse::Section &s : ScriptParse::parse(QString::fromLatin1(bytes)))
            for (const ScriptParse::Name &n : ScriptParse::definedNames(s))
                parsed.append(n.key + u'|' + native(file) + u':' + QString::number(n.line));
    }
    const auto index = ShardIndex::read(dir.path());
    QStringList indexed;
    for (const QString &entry : std::as_const(parsed)) {
        const QString name = entry.section(u'|', 0, 0);
        // A lookup gives all places of a name, also those in other files of the set. A name
        // defined twice is looked up twice and would bring its places along both times, hence the
        // test before appending.
        for (const QString &place : placesOf(*index, name))
            if (!indexed.contains(name + u'|' + place))
                indexed.append(name + u'|' + place);
    }
    parsed.removeDuplicates();
    std::sort(parsed.begin(), parsed.end());
    std::sort(indexed.begin(), indexed.end());
    QCOMPARE(indexed, parsed);
    // The loop above looks up just the names the text parser found, so it would not notice a name
    // that the index alone finds. Comparing the counts closes that gap.
    QCOMPARE(index->nameCount(), int(parsed.size()));
    // Two empty lists would be equal as well. This makes sure that the comparison had something to
    // compare.
    QVERIFY(parsed.size() > 500);
}

// Rows of one file, its raw bytes, a name and the one place that has to define it; an empty place
// means the name must not be found. The bytes are a QByteArray because several rows are not valid
// UTF-8 and could not be carried as text.
void TestShard::folderCases_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("place");
    QTest::newRow("Latin-1 bytes around names")
        << "items/latin.scp" << QByteArray("// \xe9t\xe9 \xff\xfe\n[ITEMDEF i_caf\xe9]\nNAME=Caf\xe9\nDEFNAME=i_latin\n")
        << "i_latin" << "items/latin.scp:4";
    QTest::newRow("broken UTF-8") << "a.scp" << QByteArray("\xc3\n\xe2\x82[ITEMDEF x]\n[ITEMDEF i_after]\n")
                                  << "i_after" << "a.scp:3";
    QTest::newRow("LF only") << "lf.scp" << QByteArray("[ITEMDEF i_one]\n[ITEMDEF i_two]\nDEFNAME=i_three")
                             << "i_three" << "lf.scp:3";
    QTest::newRow("CR LF") << "crlf.scp" << QByteArray("\r\n[ITEMDEF i_one]\r\nDEFNAME=i_two\r\n") << "i_two"
                           << "crlf.scp:3";
    QTest::newRow("a folder name with spaces, a capital suffix")
        << "my scripts/new metals/FIRE.SCP" << QByteArray("[itemdef i_fire]\n") << "i_fire"
        << "my scripts/new metals/FIRE.SCP:1";
    QTest::newRow("a UTF-8 mark") << "bom.scp" << QByteArray("\xef\xbb\xbf[TYPEDEF t_mine]\n") << "t_mine" << "bom.scp:1";
    QTest::newRow("indented header, blanks in DEFNAME") << "in.scp"
                                                        << QByteArray("\t[ITEMDEF i_a]\n  DEFNAME \t=  i_b //x\n")
                                                        << "i_b" << "in.scp:2";
    // 3d_y and 3d_z start with what could be hex digits. A DEFNAME= value names a thing and is
    // kept as a name, so 3d_z has to be found under its own spelling.
    QTest::newRow("names that start with a digit are no numbers outside a header")
        << "d.scp" << QByteArray("[DEFNAME x]\n3d_x 1\n[ITEMDEF 3d_y]\nDEFNAME=3d_z\n") << "3d_z" << "d.scp:4";
    QTest::newRow("commented out") << "c.scp" << QByteArray("//[ITEMDEF i_gone]\n[ITEMDEF i_a] //[ITEMDEF i_gone]\n")
                                   << "i_gone" << "";
    QTest::newRow("after [EOF]") << "e.scp" << QByteArray("[ITEMDEF i_a]\n[EOF]\n[ITEMDEF i_gone]\n") << "i_gone" << "";
    // The content is a proper section, and only the suffix keeps the index from it. Its
    // counterpart is the row with the suffix in capitals, which is read.
    QTest::newRow("not a script") << "notes.txt" << QByteArray("[ITEMDEF i_gone]\n") << "i_gone" << "";
}

void TestShard::folderCases()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, place);
    QTemporaryDir dir;
    writeFile(dir.filePath(file), bytes);
    const auto index = ShardIndex::read(dir.path());
    QCOMPARE(index->error(), QString());
    QCOMPARE(index->problems().size(), 0);
    // Compares the whole list of places, so a name found twice fails too, for example one picked
    // up again from a comment.
    QCOMPARE(placesOf(*index, name), place.isEmpty() ? Places{} : Places{native(place)});
    // The same as ScriptParse reads it.
    QStringList parsed;
    for (const ScriptParse::Section &s : ScriptParse::parse(QString::fromUtf8(bytes)))
        for (const ScriptParse::Name &n : ScriptParse::definedNames(s))
            parsed.append(file + u':' + QString::number(n.line));
    // ScriptParse reads whatever text it is given and would find i_gone in notes.txt, as leaving
    // out other suffixes is the work of the index. For the remaining rows the place is in the
    // parsed list exactly when the row names one; the empty place never matches, since entries
    // have the form file:line.
    if (file.endsWith(u".scp", Qt::CaseInsensitive))
        QCOMPARE(parsed.contains(place), !place.isEmpty());
}

// A file and a folder without read permission have to turn into problems of the index while the
// rest is read as usual: the index has no error, the good file is there, and the findings pass
// both problems on.
void TestShard::unreadableFileIsAProblem()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(u"spheretables.scp"_qs), "[RESOURCES]\nitems/\n");
    writeFile(dir.filePath(u"items/good.scp"_qs), "[ITEMDEF i_good]\n");
    writeFile(dir.filePath(u"items/closed.scp"_qs), "[ITEMDEF i_closed]\n");
    QFile::setPermissions(dir.filePath(u"items/closed.scp"_qs), {});
    QDir().mkpath(dir.filePath(u"items/shut"_qs));
    writeFile(dir.filePath(u"items/shut/inner.scp"_qs), "[ITEMDEF i_inner]\n");
    QFile::setPermissions(dir.filePath(u"items/shut"_qs), {});
    const auto index = ShardIndex::read(dir.path());
    // Permissions go back before the first check that could leave the function. Otherwise a
    // failure would leave a folder behind that QTemporaryDir cannot empty.
    QFile::setPermissions(dir.filePath(u"items/shut"_qs), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Tries the closed file itself instead of asking for the user or the system, so the test skips
    // exactly where taking the permission away has no effect.
    if (QFile(dir.filePath(u"items/closed.scp"_qs)).open(QIODevice::ReadOnly))
        QSKIP("A file without read permission is still read here: running as root, or on Windows, whose access "
              "lists QFile leaves alone.");
    QCOMPARE(index->error(), QString());
    QCOMPARE(placesOf(*index, u"i_good"_qs), Places{u"items/good.scp:1"_qs});
    QVERIFY(!index->defines(u"i_closed"));
    QCOMPARE(index->problems().size(), 2);
    QCOMPARE(index->problems().at(0).file, u"items/closed.scp"_qs);
    // The first letter is left out so that the reason matches whether the system's wording starts
    // with a capital or not.
    QVERIFY(index->problems().at(0).reason.contains(u"ermission"));
    // A folder that cannot be opened is reported once, with a slash at its end, and not by the
    // files inside it, whose names cannot be known.
    QCOMPARE(index->problems().at(1).file, u"items/shut/"_qs);
    // An empty text with an empty target can have no findings of its own, so the two notes can
    // come from nothing but the problems of the index.
    const QList<Finding> notes = ofKind(checkScript({}, index.get(), {}), Finding::Kind::Note);
    QCOMPARE(notes.size(), 2);
    QVERIFY(notes.at(0).message.contains(u"items/closed.scp"));
}

void TestShard::badFolders_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error"); // a part of it; empty: no error
    QTest::newRow("missing") << "missing" << "does not exist";
    QTest::newRow("a file") << "file" << "is a file, not a folder";
    QTest::newRow("unreadable") << "unreadable" << "cannot be read";
    QTest::newRow("10 000 empty files") << "empty files" << "";
    QTest::newRow("empty name") << "none" << "No scripts folder";
}

// Makes the folder that the row names, reads it and looks at the error. In the row "missing" no
// branch applies: the path stays one that was not created. The row with 10 000 empty files is the
// counterpart without an error, which shows that many files without a name are still a proper
// folder.
void TestShard::badFolders()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QString folder = dir.filePath(u"scripts"_qs);
    if (kind == u"file") {
        writeFile(folder, "[ITEMDEF i_a]\n");
    } else if (kind == u"unreadable") {
        QDir().mkpath(folder);
        writeFile(folder + u"/a.scp"_qs, "[ITEMDEF i_a]\n");
        QFile::setPermissions(folder, {});
        // Without an effect on the permissions there is nothing to test. They are restored before
        // the skip too, since QSKIP leaves the function and the line after the read would not be
        // reached.
        if (QFileInfo(folder).isReadable()) {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("Every folder can be read here: running as root, or on Windows, whose access lists QFile leaves alone.");
        }
    } else if (kind == u"empty files") {
        QDir().mkpath(folder);
        for (int i = 0; i < 10000; ++i)
            writeFile(folder + QStringLiteral("/e%1.scp").arg(i), {});
    } else if (kind == u"none") {
        folder.clear();
    }
    const auto index = ShardIndex::read(folder);
    // Has to come after the read, which needs the closed folder, and before the checks, which may
    // leave the function and let QTemporaryDir clean up.
    if (kind == u"unreadable")
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (error.isEmpty()) {
        QCOMPARE(index->error(), QString());
        QCOMPARE(index->fileCount(), 10000);
        QCOMPARE(index->nameCount(), 0);
    } else {
        QVERIFY2(index->error().contains(error), qPrintable(index->error()));
        QCOMPARE(index->fileCount(), 0);
        if (!folder.isEmpty())
            QVERIFY(index->error().contains(QDir::toNativeSeparators(folder)));
        // The findings say it, and nothing else is claimed about the text.
        const QList<Finding> findings = checkScript(u"[ITEMDEF i_a]\r\nID=i_nowhere"_qs, index.get(), {});
        // i_nowhere is not reported as unknown: without a readable folder nobody can say what it
        // defines. The single note with the error stands in place of such guesses.
        QCOMPARE(findings.size(), 1);
        QCOMPARE(findings.first().kind, Finding::Kind::Note);
        QCOMPARE(findings.first().message, index->error());
    }
    QVERIFY(!index->hasTables());
}

// isStale compares a snapshot with the disk as it is now. The test walks through the three changes
// that matter, a file rewritten, a file added in a new folder and a file removed, with a fresh
// index after each of the first two, since an index stays stale once its files have moved on.
void TestShard::staleAfterAChange()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(u"a.scp"_qs), "[ITEMDEF i_a]\n");
    auto index = ShardIndex::read(dir.path());
    QVERIFY(!index->isStale());
    // The first text has 14 bytes and this one 28. The different size makes the change visible
    // even where both writes fall within one tick of the file time.
    writeFile(dir.filePath(u"a.scp"_qs), "[ITEMDEF i_b]\n[ITEMDEF i_c]\n"); // another size
    QVERIFY(index->isStale());
    index = ShardIndex::read(dir.path());
    QVERIFY(!index->isStale());
    writeFile(dir.filePath(u"sub/new.scp"_qs), "");
    QVERIFY(index->isStale());
    index = ShardIndex::read(dir.path());
    QFile::remove(dir.filePath(u"sub/new.scp"_qs));
    QVERIFY(index->isStale());
}

// Three metals that the stock pack has already and one, Fire, that it lacks. The places are where
// the pack defines the names that the generated text would define again.
void TestShard::stockMetalsClash_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("clashes"); // "name place", some of them
    QTest::newRow("Gold") << "Gold"
                          << QStringList{"i_ore_gold items/i_provisions_ore.scp:85",
                                         "i_ingot_gold items/i_provisions_ore.scp:289",
                                         "mr_gold core/regionresources.scp:180"};
    QTest::newRow("Iron") << "Iron"
                          << QStringList{"i_ore_iron items/i_provisions_ore.scp:41",
                                         "i_ingot_iron items/i_provisions_ore.scp:221",
                                         "mr_iron core/regionresources.scp:131"};
    QTest::newRow("Dull Copper") << "Dull Copper"
                                 << QStringList{"i_ore_dull_copper items/i_provisions_ore.scp:205",
                                                "i_ingot_dull_copper items/i_provisions_ore.scp:499",
                                                "mr_dull_copper core/regionresources.scp:159"};
    QTest::newRow("Fire") << "Fire" << QStringList{};
}

void TestShard::stockMetalsClash()
{
    QFETCH(QString, name);
    QFETCH(QStringList, clashes);
    const QString text = QString::fromUtf8(metalText(name));
    // The target file does not exist and is not written. The path serves to decide where in the
    // load order the text would stand, and so which of two definitions the server keeps.
    const QList<Finding> findings = checkScript(text, stockIndex().get(), {stock + u"/items/metal.scp"_qs, name});
    const QList<Finding> clashFindings = ofKind(findings, Finding::Kind::Clash);
    for (const QString &clash : clashes) {
        const QString n = clash.section(u' ', 0, 0), place = native(clash.section(u' ', 1));
        // Finds the clash by what it underlines and not by its message, so the mark and the
        // wording are tested apart: a message about the right name under the wrong word would not
        // be found.
        const auto found = std::find_if(clashFindings.begin(), clashFindings.end(),
                                        [&](const Finding &f) { return marked(text, f) == n; });
        QVERIFY2(found != clashFindings.end(), qPrintable(clash));
        // items/ loads before the region resources, so theirs is kept.
        QVERIFY2(found->message.startsWith(u'`' + n + u"` is already defined in "_qs + place + u": the server keeps this"_qs)
                     || found->message.startsWith(u'`' + n + u"` is defined again in "_qs + place
                                                  + u", which loads later: the server keeps that one."_qs),
                 qPrintable(found->message));
    }
    QCOMPARE(clashFindings.isEmpty(), clashes.isEmpty());
    // Each name once, though a block's header and its DEFNAME= both name it.
    QStringList clashing;
    for (const Finding &f : clashFindings)
        clashing.append(marked(text, f).toLower());
    // A set drops repeats, so equal sizes mean that no name was reported twice. The names are in
    // lower case by then, because the server does not tell i_Gold from i_gold.
    QCOMPARE(QSet<QString>(clashing.cbegin(), clashing.cend()).size(), clashing.size());
    // Every name the stock metal uses is defined somewhere: no unknown
    // names, nothing misread, and items/ is loaded.
    QCOMPARE(messages(ofKind(findings, Finding::Kind::Unknown)), QStringList());
    // Leaves no room for findings of another kind, such as a note or a misread value, in the text
    // made from the stock metal.
    QCOMPARE(findings.size(), clashFindings.size());
}

void TestShard::replacingAFileIsNoClash()
{
    const QString text = u"[ITEMDEF i_ore_gold]\r\nID=i_ore_iron"_qs;
    // Here the target is the very file that defines i_ore_gold. Saving replaces it, so its old
    // definitions no longer count; the next check puts the same text in a file beside it and has
    // to find one clash.
    QCOMPARE(ofKind(checkScript(text, stockIndex().get(), {stock + u"/items/i_provisions_ore.scp"_qs, {}}),
                    Finding::Kind::Clash).size(), 0);
    QCOMPARE(ofKind(checkScript(text, stockIndex().get(), {stock + u"/items/other.scp"_qs, {}}),
                    Finding::Kind::Clash).size(), 1);
    // A region type named again adds to the stock one: that is how an ore is
    // made minable, not a clash. A name defined inside it still is one.
    const QString rock = u"[REGIONTYPE r_default_rock t_rock]\r\nDEFNAME=mr_gold\r\nRESOURCES=2.0 mr_gold"_qs;
    const QList<Finding> clashes =
        ofKind(checkScript(rock, stockIndex().get(), {stock + u"/custom/x.scp"_qs, {}}), Finding::Kind::Clash);
    QCOMPARE(clashes.size(), 1);
    QCOMPARE(clashes.first().line, 2);
}

// One text that mixes names defined in the stock pack, names it defines itself and misspelt ones.
// i_arrow, i_own_ore and mr_x have to pass, the second because of a section that comes after its
// use, and only the misspelt ones may be reported.
void TestShard::unknownNames()
{
    const QString text = u"[ITEMDEF i_fire_cutlass]\r\n"
                         "ID=i_cutlas\r\n"
                         "TYPE=t_weapon_swrd\r\n"
                         "RESOURCES=10  i_ingot_fyre, 2 i_ingot_iron,i_gem_x\r\n"
                         "TDATA1=i_arrow\r\n"
                         "TDATA2=0\r\n"
                         "TDATA3=i_own_ore\r\n"
                         "\r\n"
                         "[ITEMDEF i_own_ore]\r\n"
                         "COLOR=color_o_fyre\r\n"
                         "[REGIONRESOURCE mr_x]\r\n"
                         "REAP=i_own_ore2\r\n"
                         "[REGIONTYPE r_x t_rock]\r\n"
                         "RESOURCES=50.0 mr_x, 2.0 mr_fyre\r\n"
                         "[CHARDEF c_x_vendor]\r\n"
                         "COLOR=match_hair\r\n" // the server's own words for a hue
                         "COLOR=MATCH_SHIRT\r\n"
                         "[SKILLMENU sm_x]\r\n" // links to menus: the stock one, one nothing defines
                         "ON=i_decorative_armor Colored Armor\r\n"
                         "SKILLMENU=sm_colored_armor\r\n"
                         "ON=i_decorative_armor Fyre Armor\r\n"
                         "SKILLMENU=sm_fyre_armor"_qs;
    const QList<Finding> findings = checkScript(text, stockIndex().get(), {stock + u"/items/x.scp"_qs, {}});
    QStringList unknown;
    for (const Finding &f : ofKind(findings, Finding::Kind::Unknown)) {
        unknown.append(QStringLiteral("%1:%2 %3").arg(f.line).arg(f.column).arg(marked(text, f)));
        QCOMPARE(f.message, u'`' + marked(text, f) + u"` is defined neither in the shard nor in this text."_qs);
    }
    QCOMPARE(unknown, (QStringList{"2:3 i_cutlas", "3:5 t_weapon_swrd", "4:14 i_ingot_fyre", "4:43 i_gem_x",
                                   "10:6 color_o_fyre", "12:5 i_own_ore2", "14:25 mr_fyre", "22:10 sm_fyre_armor"}));
    QCOMPARE(findings.size(), unknown.size());
}

// Values that the server takes without complaint but reads otherwise than a writer may mean. The
// first column is put below an [ITEMDEF] header, the second names the part to underline, and an
// empty second column asks for silence.
void TestShard::misreadValues_data()
{
    QTest::addColumn<QString>("line"); // in an [ITEMDEF] of its own
    QTest::addColumn<QString>("marked"); // empty: no finding
    QTest::addColumn<QString>("says");
    QTest::newRow("hex colour") << "COLOR=0077a" << "" << "";
    // The leading 0 already makes the number hex, and the x ends it, so the server is left with 0.
    QTest::newRow("hex colour, 0x") << "COLOR=0x77A" << "0x77A" << "is read as 00: a leading 0 makes it hex";
    QTest::newRow("colour in decimal") << "COLOR=946" << "" << "";
    QTest::newRow("colour expressions") << "COLOR=<ColorElementalType>\r\nCOLOR=08000|RAND(COLOR_DYE_HIGH)" << "" << "";
    // Without a leading 0 the digits are decimal and end at the letter: 77a is 77, which is 4D in
    // hex.
    QTest::newRow("colour without its 0") << "COLOR=77a" << "77a" << "is read as 04D";
    QTest::newRow("colour with a #") << "COLOR= #ff00 " << "#ff00" << "is read as 00";
    // A hue is kept in 16 bits, so -5 becomes 65536 - 5 = 65531, in hex FFFB. The line is indented
    // to see that the mark still begins at the minus sign.
    QTest::newRow("negative colour") << "ON=@Create\r\n COLOR=-5" << "-5" << "is read as 0FFFB";
    QTest::newRow("colour of a name is looked up") << "COLOR=color_o_gold" << "" << "";
    // The server registers names of up to 128 characters.
    QTest::newRow("name of 128 characters") << u"DEFNAME=i_"_qs + QString(126, u'a') << "" << "";
    QTest::newRow("name of 129 characters") << u"DEFNAME=i_"_qs + QString(127, u'a') << u"i_"_qs + QString(127, u'a')
                                            << u"The name i_"_qs + QString(38, u'a') + u"… is 129 characters long: the "
                                               "server refuses a name of more than 128"_qs;
    // Skills are kept in tenths. 90.0 gives 900 once the point is dropped, while a bare 76 counts
    // as 76 tenths, that is 7.6. The rows below follow from this, among them 26.3.2, whose digits
    // 2632 are 263.2, and 0, which is the same either way.
    QTest::newRow("skill") << "SKILLMAKE=blacksmithing 90.0" << "" << "";
    QTest::newRow("skill 100.0 and a tool") << "SKILLMAKE=mining 100.0, t_forge" << "" << "";
    QTest::newRow("skills above 100") << "SKILLMAKE=mining 101.5, tailoring 110.0" << "" << "";
    QTest::newRow("skill two points") << "SKILLMAKE=tinkering 26.3.2" << "26.3.2" << "is read as 263.2";
    QTest::newRow("skill without its decimal") << "SKILLMAKE=blacksmithing 76" << "76" << "is read as 7.6";
    QTest::newRow("skill 0 without a decimal") << "SKILLMAKE=alchemy 0, t_mortar" << "" << "";
    // The 1 after the comma belongs to i_pen_and_ink as its count. Read as a skill it would be
    // reported for having no decimal.
    QTest::newRow("a tool's count is no skill") << "SKILLMAKE=Inscription 65.0,1 i_pen_and_ink" << "" << "";
    // In tenths this is 65536, one more than 16 bits hold. 6553.5, which is 65535, is the highest
    // skill that fits.
    QTest::newRow("skill above the server's most") << "SKILLMAKE=mining 6553.6" << "6553.6" << "from 0 to 6553.5";
    QTest::newRow("skill with two decimals") << "SKILLMAKE=blacksmithing 90.05" << "90.05" << "at most one decimal";
    QTest::newRow("skill not a number") << "SKILLMAKE=blacksmithing x" << "x" << "not a number";
    QTest::newRow("skill only a point") << "SKILLMAKE=blacksmithing ." << "." << "not a number";
    QTest::newRow("second skill of a list") << "SKILLMAKE=tinkering 50.0,blacksmithing -1" << "-1" << "from 0";
    QTest::newRow("an ingot's skills") << "TYPE=t_ingot\r\nTDATA1=75.0\r\nTDATA2=7.5.0" << "7.5.0" << "at most one decimal";
    // Ranges in expressions are read in either order, and may hold anything.
    QTest::newRow("range") << "HITPOINTS={100 120}" << "" << "";
    QTest::newRow("karma range high first") << "KARMA={-4000 -4499}" << "" << "";
    QTest::newRow("an amount range in a list") << "ON=@Create\r\nITEMNEWBIE=i_gold,{700 100}" << "" << "";
    QTest::newRow("a weighted choice") << "ON=@Create\r\nITEM={i_bottle_wine 1}" << "" << "";
    QTest::newRow("range of hex numbers") << "COLOR={0480 049f}" << "" << "";
    // A lo,hi pair the server keeps as written.
    QTest::newRow("lo,hi") << "DAM=25,30" << "" << "";
    // A pair joined by a comma is kept in the order written, unlike a range in braces, which the
    // rows above give in both orders. So 30,25 is reported and {700 100} is not.
    QTest::newRow("lo,hi upside down") << "DAM=30,25" << "30,25" << "starts above its end";
    // The row opens a section of its own, so the [ITEMDEF] that misreadValues puts in front stays
    // empty. The key SKILL means a range here, while the last row shows the same line in an item,
    // where it is left alone.
    QTest::newRow("region resource skill upside down") << "[REGIONRESOURCE mr_x]\r\nSKILL=90.0,50.0" << "90.0,50.0"
                                                       << "starts above its end";
    QTest::newRow("region resource amount upside down") << "[REGIONRESOURCE mr_x]\r\nAMOUNT=9,2" << "9,2"
                                                        << "does not swap";
    QTest::newRow("an item's SKILL is no range") << "SKILL=90.0,50.0" << "" << "";
}

// Puts the row's line below an item header and checks it without an index and without a server.
// Names are then not looked up and keys not judged, which leaves just the values.
void TestShard::misreadValues()
{
    QFETCH(QString, line);
    QFETCH(QString, marked);
    QFETCH(QString, says);
    const QString text = u"[ITEMDEF i_x]\r\n"_qs + line;
    // No shard folder: only what the server would misread.
    const QList<Finding> findings = checkScript(text, nullptr, {});
    if (marked.isEmpty()) {
        QCOMPARE(messages(findings), QStringList());
        return;
    }
    QCOMPARE(findings.size(), 1);
    QCOMPARE(findings.first().kind, Finding::Kind::Misread);
    // The fetched variable hides the helper function of the same name, so the function is called
    // with its scope in front.
    QCOMPARE(::marked(text, findings.first()), marked);
    QVERIFY2(findings.first().message.contains(says), qPrintable(findings.first().message));
}

// A COLOR= value as the server's expression reader takes it, then kept in
// 16 bits: what it reads, and advice the server itself reads as written.
void TestShard::huesAsTheServerReadsThem_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("readAs"); // empty: read as written
    QTest::addColumn<QString>("advice");
    // The advice for values that no hue corresponds to. It ends with a sample value on purpose:
    // the test takes the last word of any advice and puts it back through the same check.
    const QString range = u"a hue from 0 to 0FFFF in hex with its leading 0, such as 0455"_qs;
    // These are read as written, so the value doubles as the row's name. The two null strings tell
    // the test to expect no message.
    for (const char *asWritten : {"0455", "0", "00", "946", "0FFFF", "65535", "0000000455", "<ColorElementalType>",
                                  "{0480 049f}", "08000|RAND(COLOR_DYE_HIGH)"})
        QTest::newRow(asWritten) << QString::fromLatin1(asWritten) << QString() << QString();
    QTest::newRow("empty") << QString() << u"00"_qs << range;
    QTest::newRow("0x") << u"0x455"_qs << u"00"_qs << u"0455"_qs;
    QTest::newRow("0x beyond a hue") << u"0x10000"_qs << u"00"_qs << range;
    // 010000 is hex for 65536, and of that the lower 16 bits are 0. In the same way 0123456789
    // keeps 6789, and 99999, which is 1869F in hex, keeps 869F in the rows below.
    QTest::newRow("over 0FFFF") << u"010000"_qs << u"00"_qs << range;
    QTest::newRow("nine hex digits") << u"0123456789"_qs << u"06789"_qs << range;
    QTest::newRow("negative") << u"-5"_qs << u"0FFFB"_qs << range;
    QTest::newRow("decimal over 65535") << u"99999"_qs << u"0869F"_qs << range;
    QTest::newRow("a #") << u"#ff00"_qs << u"00"_qs << u"0ff00"_qs;
    QTest::newRow("a # beyond a hue") << u"#ff0000"_qs << u"00"_qs << range;
    QTest::newRow("20 decimal digits") << u"12345678901234567890"_qs << u"0FFFF"_qs << range;
    QTest::newRow("17 hex digits") << u"012345678901234567"_qs << u"0FFFF"_qs << range;
    // The digits 77 are read as decimal and become 4D, yet the advice is 077a, since the letter
    // shows that hex was meant. The advice follows what was written, not what was read.
    QTest::newRow("hex letters without the 0") << u"77a"_qs << u"04D"_qs << u"077a"_qs;
    // The point is passed over rather than ending the number: 94.6 is read as 946, which is 3B2 in
    // hex.
    QTest::newRow("a point") << u"94.6"_qs << u"03B2"_qs << range;
}

void TestShard::huesAsTheServerReadsThem()
{
    QFETCH(QString, value);
    QFETCH(QString, readAs);
    QFETCH(QString, advice);
    const QString message = ServerNumber::hueMisread(value);
    if (readAs.isEmpty()) {
        QCOMPARE(message, QString());
        return;
    }
    QVERIFY2(message.contains(u" is read as "_qs + readAs + u": "_qs), qPrintable(message));
    QVERIFY2(message.endsWith(u"; write "_qs + advice + u'.'), qPrintable(message));
    // Advice must not lead to another message. The last word is either the advised value itself or
    // the 0455 at the end of the general advice, and it has to be read as written.
    QCOMPARE(ServerNumber::hueMisread(advice.section(u' ', -1)), QString());
    // The same through the findings, where an empty value has its own finding.
    const QList<Finding> findings = checkScript(u"[ITEMDEF i_x]\r\nON=@Create\r\nCOLOR="_qs + value, nullptr, {});
    // Compares the whole list, so the finding carries the very message of hueMisread and nothing
    // is added to it. The colour stands below ON=@Create, where it belongs to the item made.
    QCOMPARE(messages(findings), QStringList{message});
}

void TestShard::readAsTheServerReads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("marked"); // "line: the part marked"
    QTest::addColumn<QString>("says"); // in every finding
    const QString header = u"This header is inside the text of [COMMENT notes] (line 1)"_qs;
    // An indented header in a comment's prose is a section to the server.
    QTest::newRow("headers in a comment's text")
        << "[COMMENT notes]\r\nFor example:\r\n  [NEWBIE Alchemy]\r\n\t[NEWBIE Alchemy Elf]\r\nmore prose\r\n"
           "[ITEMDEF i_x]\r\n  [ITEMDEF i_y]"
        << QStringList{"3: [NEWBIE Alchemy", "4: [NEWBIE Alchemy Elf"} << header;
    // Here the comment header is indented itself and the indented header after it is left alone,
    // so the warning depends on more than a header having blanks in front of it.
    QTest::newRow("a comment's header indented after an item") << "[ITEMDEF i_x]\r\n  [COMMENT notes]\r\n  [ITEMDEF i_y]"
                                                                << QStringList{} << header;
    QTest::newRow("a byte order mark is no indent") << "[COMMENT notes]\r\n\uFEFF[ITEMDEF i_x]" << QStringList{} << header;
    // The doubled '>' closes the EVAL: the server reads <EVAL (7> and text.
    const QString early = u"The server ends this expression at `<EVAL (<LOCAL.A>>`: the rest, ` - 2) * 2>`"_qs;
    QTest::newRow("a nested expression's >> ends the outer one")
        << "[FUNCTION f]\r\nLOCAL.R = <EVAL (<LOCAL.A>> - 2) * 2>\r\nSERV.LOG <EVAL (<LOCAL.A>> - 2) * 2>"
        << QStringList{"2: <EVAL (<LOCAL.A>> - 2) * 2>", "3: <EVAL (<LOCAL.A>> - 2) * 2>"} << early;
    // A nested value's > then a shift: the shift's first > closes the EVAL.
    QTest::newRow("a shift after a nested expression") << "[FUNCTION f]\r\nLOCAL.T=<EVAL <A> >> 1>"
                                                       << QStringList{"2: <EVAL <A> >> 1>"}
                                                       << "The server ends this expression at `<EVAL <A> >`: the rest, `> 1>`";
    // What the server reads whole (stock lines among them).
    QTest::newRow("expressions read whole")
        << "[DIALOG d_x]\r\ngumppic 0 0 <QVAL (<DISPIDDEC> >= 41894)? 09d36 : 02c96>\r\n"
           "[FUNCTION f]\r\nLOCAL.S=<EVAL 3002010+<MOREX>>\r\nSRC.DAMAGE=<eval <MORE1> - <MORE2>> <DEF.dam_fire>\r\n"
           "IF (<SRC.Imbuing> >= <serv.itemdef.<args>.skillmake.1.val>)\r\nLOCAL.Q=<QVAL <A> > 2 ? <B> : <QVAL <C>?1:2>>\r\n"
           "SRC.SYSMESSAGE <<ARGS>>\r\nLOCAL.X=<EVAL <A> << 2>\r\nIF <A> < 2"
        << QStringList{} << early;
    // The same expression as in the rows above, this time as prose in a comment section. In rows
    // that expect no findings the last column is not looked at.
    QTest::newRow("a comment's text is not read") << "[COMMENT notes]\r\n<EVAL (<LOCAL.A>> - 2) * 2>" << QStringList{} << early;
}

// Every finding has to be of the kind Misread and start with the row's words, and the marked parts
// are then compared in order. Without an index or a server in the call, nothing else about the
// text is judged.
void TestShard::readAsTheServerReads()
{
    QFETCH(QString, text);
    QFETCH(QStringList, marked);
    QFETCH(QString, says);
    const QList<Finding> findings = checkScript(text, nullptr, {});
    QStringList found;
    for (const Finding &f : findings) {
        QCOMPARE(f.kind, Finding::Kind::Misread);
        QVERIFY2(f.message.startsWith(says), qPrintable(f.message));
        found.append(QString::number(f.line) + u": "_qs + ::marked(text, f));
    }
    QCOMPARE(found, marked);
}

// Rows for the keys of a section, with the server as a column because the two servers know
// different keys. The last column holds the line, the key as marked and the key offered instead,
// with "-" where none is offered.
void TestShard::keysTheServerTakes_data()
{
    QTest::addColumn<Server>("server");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("said"); // "line: key, the key the server knows" ("-" for none)
    QTest::newRow("misspelt item keys")
        << Server::SourceX << "[ITEMDEF i_x]\r\nARMOUR=5\r\nRESSOURCES=2 i_ingot_iron\r\nWEIGTH=3\r\nReqStr=10"
        << QStringList{"2: ARMOUR, ARMOR", "3: RESSOURCES, RESOURCES", "4: WEIGTH, WEIGHT"};
    // Every table the server reads an item's keys from, in any case, and
    // nothing after the first trigger.
    QTest::newRow("keys an item takes")
        << Server::SourceX
        << "[ITEMDEF i_x]\r\nTAG.Foo=1\r\nTAG0.Bar=2\r\nVAR.X=3\r\nDEF.y=4\r\nhitleechlife=5\r\nCOMPONENT=1\r\n"
           "CATEGORY=a\r\nRANGE=1,2\r\nTEVENTS=e_x\r\nON=@Create\r\nARMOUR=5"
        << QStringList{};
    QTest::newRow("a word no key is near") << Server::SourceX << "[CHARDEF c_x]\r\nICON=i_pet_x\r\ni_pet_x\r\nRESFIRE=5"
                                           << QStringList{"3: i_pet_x, -"};
    // ONAME, a key of each character made, is no trigger.
    QTest::newRow("a trigger's name starts with ON, ONAME does not")
        << Server::SourceX << "[CHARDEF c_x]\r\nONAME=x\r\nONX\r\nARMOUR=1" << QStringList{"2: ONAME, -"};
    QTest::newRow("an item copied with DUPEITEM reads no key") << Server::SourceX
                                                               << "[ITEMDEF 01]\r\nDUPEITEM=02\r\nARMOUR=5" << QStringList{};
    QTest::newRow("other sections are not judged") << Server::SourceX << "[REGIONRESOURCE mr_x]\r\nSKILL_LO=1"
                                                   << QStringList{};
    // This server knows RESOURCES as well, so the misspelling is still put right, but
    // HITLEECHLIFE, which passes in the Source-X row above, is unknown to it. TAG.X and RESMAKE
    // pass.
    QTest::newRow("55i: no RESSOURCES, no item props")
        << Server::Sphere55i << "[ITEMDEF i_x]\r\nRESSOURCES=2 i_ingot_iron\r\nHITLEECHLIFE=5\r\nTAG.X=1\r\nRESMAKE=x"
        << QStringList{"2: RESSOURCES, RESOURCES", "3: HITLEECHLIFE, -"};
    // The keys of each item made belong below ON=@Create, and are said to.
    for (const Server server : {Server::SourceX, Server::Sphere55i})
        QTest::addRow("keys of the item made, %s", qPrintable(nameOf(server).option.toString()))
            << server << "[ITEMDEF i_x]\r\nCOLOR=0455\r\nCOLOUR=0455\r\nON=@Create\r\nCOLOR=0455"
            << QStringList{"2: COLOR, -", "3: COLOUR, COLOR"};
}

void TestShard::keysTheServerTakes()
{
    QFETCH(Server, server);
    QFETCH(QString, text);
    QFETCH(QStringList, said);
    CheckTarget target;
    // The same text is first checked without a server. That has to give nothing, which shows that
    // the findings further down come from the choice of server alone.
    QVERIFY(checkScript(text, nullptr, target).isEmpty()); // no server, no keys judged
    target.server = server;
    QStringList found;
    for (const Finding &f : checkScript(text, nullptr, target)) {
        QCOMPARE(f.kind, Finding::Kind::Misread);
        const QString key = ::marked(text, f);
        QVERIFY2(f.message.contains(u"Undefined keyword '"_qs + key + u'\''), qPrintable(f.message));
        QVERIFY2(f.message.contains(nameOf(server).title), qPrintable(f.message));
        // Picks the offered key out of the message. When the message offers none there is no match
        // and the entry ends in "-". The expression is static so that it is compiled once and not
        // for each finding.
        static const QRegularExpression knows(u"the server knows `([A-Z0-9_]+)`"_qs);
        const QRegularExpressionMatch m = knows.match(f.message);
        found.append(QString::number(f.line) + u": "_qs + key + u", "_qs + (m.hasMatch() ? m.captured(1) : u"-"_qs));
        // Takes in both COLOR and COLOUR. For these the message also has to say that the key
        // belongs to each item made and goes below ON=@Create, because a plain "undefined" would
        // puzzle someone who sees COLOR work there.
        if (key.startsWith(u"COLO"))
            QVERIFY2(f.message.contains(u"of each item made"_qs) && f.message.contains(u"ON=@Create"_qs),
                     qPrintable(f.message));
    }
    QCOMPARE(found, said);
}

// An empty tables column keeps the stock table as it is; otherwise its text takes the place of the
// commented custom/ line. An empty advice means that the server loads the target, and a filled one
// is a part of the message that says how to get it loaded.
void TestShard::notLoaded_data()
{
    QTest::addColumn<QByteArray>("tables");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("advice"); // empty: loaded
    // A commented line that would load the file is the one to enable.
    QTest::newRow("stock: custom/ is commented out")
        << QByteArray() << "custom/fire.scp" << "in [RESOURCES] of spheretables.scp, remove the // from line 154 (//custom/).";
    QTest::newRow("stock: a commented file entry")
        << QByteArray() << "core/backwards_compatibility_56b.scp"
        << "remove the // from line 29 (//core/backwards_compatibility_56b.scp).";
    QTest::newRow("stock: a commented folder, its file below")
        << QByteArray() << "core/dialogs/legacy/menu_gmpage.scp" << "remove the // from line 53 (//core/dialogs/legacy/).";
    QTest::newRow("stock: items/ is loaded") << QByteArray() << "items/fire.scp" << "";
    QTest::newRow("stock: a file entry") << QByteArray() << "core/regiontypes.scp" << "";
    QTest::newRow("stock: a folder with a space") << QByteArray() << "crafting/interface/legacy skillmenu/x.scp" << "";
    // Else the narrowest line: the file's own folder, not a folder above it.
    QTest::newRow("stock: a folder below a loaded one")
        << QByteArray() << "items/fire/fire.scp" << "add the line items/fire/ to [RESOURCES] in spheretables.scp.";
    // A file at the top has no folder of its own to list, so the advice is to add the file itself.
    QTest::newRow("stock: the top folder") << QByteArray() << "fire.scp" << "add the line fire.scp to [RESOURCES]";
    // Listing core/ would also load the files there that the pack leaves out by commenting their
    // entries, so the advice names the one file.
    QTest::newRow("stock: core/, some of whose files are left out")
        << QByteArray() << "core/fire.scp" << "add the line core/fire.scp to [RESOURCES]";
    QTest::newRow("custom/ enabled") << QByteArray("custom/") << "custom/fire.scp" << "";
    QTest::newRow("custom/ enabled with a comment") << QByteArray("custom/\t// mine") << "custom/fire.scp" << "";
    QTest::newRow("only another file in custom/")
        << QByteArray("custom/other.scp") << "custom/fire.scp" << "add the line custom/ to [RESOURCES]";
    QTest::newRow("a file of the same name loads first")
        << QByteArray("items/\r\ncustom/") << "custom/i_misc.scp"
        << native(u"items/i_misc.scp"_qs) + u" has the same file name"_qs;
}

void TestShard::notLoaded()
{
    QFETCH(QByteArray, tables);
    QFETCH(QString, target);
    QFETCH(QString, advice);
    // A copy of the stock pack, with //custom/ replaced when asked.
    ShardCopy copy;
    copy.with({});
    // The copy comes with a file at this path, and the rows ask about a file that has not been
    // saved yet. Whether it would load has to be told from the tables alone.
    QFile::remove(copy.shard + u"/custom/fire.scp"_qs);
    QByteArray stockTables = readFile(stock + u"/spheretables.scp"_qs);
    // QByteArray::replace does nothing when it finds nothing. Without this check a changed stock
    // table would leave the rows testing the wrong setup without a word.
    QVERIFY(stockTables.contains("\n//custom/"));
    if (!tables.isEmpty())
        stockTables.replace("\n//custom/", "\n" + tables);
    writeFile(copy.shard + u"/spheretables.scp"_qs, stockTables);
    const auto index = ShardIndex::read(copy.shard);
    const QString path = copy.shard + u'/' + target;
    // The yes or no of the index and the finding made from it have to agree: loads() is true
    // exactly for the rows without advice.
    QCOMPARE(index->loads(path), advice.isEmpty());
    const QList<Finding> findings = checkScript(u"[ITEMDEF i_x]"_qs, index.get(), {path, {}});
    const QList<Finding> notLoaded = ofKind(findings, Finding::Kind::NotLoaded);
    if (advice.isEmpty()) {
        QCOMPARE(messages(notLoaded), QStringList());
    } else {
        QCOMPARE(notLoaded.size(), 1);
        QVERIFY2(notLoaded.first().message.startsWith(u"The server does not load "_qs + native(target) + u": "_qs),
                 qPrintable(notLoaded.first().message));
        QVERIFY2(notLoaded.first().message.contains(advice), qPrintable(notLoaded.first().message));
        QCOMPARE(notLoaded.first().line, 0);
    }
}

// Findings that concern the folder, the target or the typed name instead of a value: no tables at
// all, a target outside the folder, a name with nothing to make a script name of, and a name that
// holds a comment.
void TestShard::shardNotes()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(u"items/a.scp"_qs), "[ITEMDEF i_a]\n");
    const auto index = ShardIndex::read(dir.path());
    QVERIFY(!index->hasTables());
    // Without tables no file counts as loaded, not even one that lies in items/. The check below
    // still gives a single finding: one note about the tables in place of a claim that this target
    // is left out.
    QVERIFY(!index->loads(dir.filePath(u"items/a.scp"_qs)));
    const QList<Finding> findings = checkScript(u"[ITEMDEF i_b]\r\nID=i_a"_qs, index.get(), {dir.filePath(u"items/b.scp"_qs), {}});
    QCOMPARE(messages(findings),
             QStringList{u"The scripts folder has no spheretables.scp: Kestrith cannot tell what the server loads."_qs});
    // A target outside the folder, with a name that gave no script name.
    writeFile(dir.filePath(u"spheretables.scp"_qs), "[RESOURCES]\nitems/\n");
    const auto withTables = ShardIndex::read(dir.path());
    const QString text = u"[ITEMDEF i__arms]\r\nID=i_a"_qs;
    // The target is in the temporary folder itself, one level above the test's own, so it is a
    // real path outside the shard. The second member is the name as typed, here two dashes, which
    // leaves i__arms with nothing between its underscores.
    const QList<Finding> outside = checkScript(text, withTables.get(), {QDir::tempPath() + u"/elsewhere.scp"_qs, u"--"_qs});
    QCOMPARE(outside.size(), 2);
    QCOMPARE(outside.at(0).kind, Finding::Kind::NotLoaded);
    QVERIFY(outside.at(0).message.contains(u"outside the shard's scripts folder"));
    QCOMPARE(outside.at(1).kind, Finding::Kind::Misread);
    QCOMPARE(marked(text, outside.at(1)), u"i__arms"_qs);
    QVERIFY(outside.at(1).message.contains(u"\"--\" has no Latin letter or digit"));
    // A typed name holding a comment, the header marked.
    const QList<Finding> comment = checkScript(u"[ITEMDEF i_star_fire_arms]\r\nNAME=Star//Fire Arms"_qs, nullptr,
                                               {{}, u"Star//Fire"_qs});
    QCOMPARE(messages(comment), QStringList{u"The name \"Star//Fire\" holds //, which starts a comment: the server "
                                            "reads the name as \"Star\". Type it without //."_qs});
    QCOMPARE(comment.first().line, 1);
}

// Follows one folder through the watcher's life: set, read on another thread, left unchanged,
// changed and taken away. The count of indexChanged is checked at each step, so a signal too many
// fails as well as one too few.
void TestShard::watcherReadsOffThreadAndFollowsChanges()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(u"spheretables.scp"_qs), "[RESOURCES]\nitems/\n");
    writeFile(dir.filePath(u"items/a.scp"_qs), "[ITEMDEF i_a]\n");
    ShardWatcher watcher;
    // A short interval lets the test see several checks in a fraction of a second. The wait of 200
    // ms below leaves room for about four of them.
    watcher.setCheckInterval(50);
    QSignalSpy changed(&watcher, &ShardWatcher::indexChanged);
    watcher.setFolder(dir.path());
    // setFolder returns before anything is read: the index comes later.
    QVERIFY(!watcher.index());
    // No event loop has run since setFolder, so a result could not have been delivered yet. These
    // two checks have to stay ahead of QTRY_VERIFY, which runs the loop while it waits.
    QVERIFY(watcher.isReading());
    QTRY_VERIFY(watcher.index());
    QCOMPARE(changed.size(), 1);
    QVERIFY(watcher.index()->defines(u"i_a"));
    const auto first = watcher.index();
    // Unchanged files: the checks keep the same index.
    QTest::qWait(200);
    // Compares the pointers, not the contents. Holding the first index in a shared_ptr keeps its
    // address from being used again, so equal pointers do mean that no new index took its place.
    QCOMPARE(watcher.index(), first);
    writeFile(dir.filePath(u"items/a.scp"_qs), "[ITEMDEF i_a]\n[ITEMDEF i_new]\n");
    QTRY_VERIFY(watcher.index()->defines(u"i_new"));
    QCOMPARE(changed.size(), 2);
    watcher.setFolder({});
    // Taking the folder away acts at once: the index is gone and the third signal has been sent
    // without a wait in between.
    QVERIFY(!watcher.index());
    QCOMPARE(changed.size(), 3);
}

void TestShard::watcherDropsAnEarlierFolder()
{
    QTemporaryDir a, b;
    writeFile(a.filePath(u"a.scp"_qs), "[ITEMDEF i_a]\n");
    writeFile(b.filePath(u"b.scp"_qs), "[ITEMDEF i_b]\n");
    ShardWatcher watcher;
    QList<QString> delivered;
    connect(&watcher, &ShardWatcher::indexChanged, this, [&] {
        // Signals that come while there is no index are passed over, so the list holds just the
        // folders for which an index was delivered.
        if (watcher.index())
            delivered.append(watcher.index()->folder());
    });
    // The three calls follow each other without the event loop running in between. Reads of the
    // first two folders may finish at a later time, and their results must not replace or precede
    // that of the last.
    watcher.setFolder(stock); // a read that takes a while
    watcher.setFolder(a.path());
    watcher.setFolder(b.path());
    QTRY_VERIFY(watcher.index());
    QTRY_VERIFY(!watcher.isReading());
    // One entry means that neither the stock pack nor folder a was delivered, not even for a
    // moment. The path is cleaned before comparing because the index gives its folder in that
    // form.
    QCOMPARE(delivered, QList<QString>{QDir::cleanPath(b.path())});
    QVERIFY(watcher.index()->defines(u"i_b"));
    // The watcher may go while a read runs; its result is dropped.
    auto *gone = new ShardWatcher;
    gone->setFolder(stock);
    delete gone;
    // Gives the abandoned read time to finish and try to hand over its result while the loop runs.
    // If it still reached for the deleted watcher, this is where it would show.
    QTest::qWait(100);
}

// Starts the tests with a QCoreApplication, which gives the watcher its event loop without needing
// a display. It may stand ahead of the remaining definitions, as the class is fully declared
// above.
QTEST_GUILESS_MAIN(TestShard)
void TestShard::stockPackChecksAsTheServerLoadsIt()
{
    // The whole stock pack, as `kestrith check DIR --scripts DIR` reads it:
    // the server loads it with no Redefinition warning, and warns only of
    // the names spawner_defs.scp gives twice.
    CheckRequest request;
    // The pack is both what is checked and the shard it is checked against, so its files are
    // judged at their own places in the load order and do not clash with themselves.
    request.files = {stock};
    request.scripts = stock;
    const CommandOutcome outcome = runCheck(request);
    const QStringList lines = QString::fromLocal8Bit(outcome.out).split(u'\n', Qt::SkipEmptyParts);
    QStringList spawners, left, rest;
    // What is wrong in the pack though the server says nothing (see docs/manual.md).
    const QStringList trueFaults{u"26.3.2"_qs, u"The skill 76 is read as 7.6"_qs, u"The skill 82 is read as 8.2"_qs,
                                 u"The skill 18 is read as 1.8"_qs, u"`044`"_qs, u"`05f`"_qs, u"`f_File_Check`"_qs,
                                 u"`f_convertToMultiCoordinate`"_qs, u"`deco_magincia_trammel`"_qs};
    // Measured on the server: the example headers of a comment make sections, and
    // the doubled > ends the EVAL early.
    const QStringList readOtherwise{u"templates_special/sp_tm_newbie.scp:18:3: This header is inside the text"_qs,
                                    u"templates_special/sp_tm_newbie.scp:19:3: This header is inside the text"_qs,
                                    u"templates_special/sp_tm_newbie.scp:20:3: This header is inside the text"_qs,
                                    u"crafting/crafting_functions.scp:102:14: The server ends this expression at "
                                    "`<EVAL (<SRC.Imbuing>>`"_qs,
                                    // a stray line in a character's keys, meant as its ICON=
                                    u"npcs/c_monster_ml.scp:521:1: `i_pet_mantra_effervescent`: Sphere Source-X knows "
                                    "no such key in a [CHARDEF]"_qs};
    QStringList readAs;
    for (QString line : lines) {
        // Cuts the folder and the separator after it, so that the lines start with a path relative
        // to the pack. Without this the first colon of a Windows path would be the one after the
        // drive letter, and section() below would cut there.
        line.remove(0, stock.size() + 1);
        // The order of the branches matters: a line goes to the first group that fits. What fits
        // none ends up in rest, which has to stay empty, so a new finding on the stock pack fails
        // the test until it is sorted into a group.
        if (line.contains(u": The server does not load "_qs))
            left.append(line.section(u':', 0, 0));
        else if (line.startsWith(native(u"functions/worldgen/spawns/spawner_defs.scp:"_qs)))
            spawners.append(line.section(u':', 1, 1));
        else if (std::any_of(readOtherwise.begin(), readOtherwise.end(), [&](const QString &f) { return line.startsWith(native(f)); }))
            readAs.append(line);
        else if (!std::any_of(trueFaults.begin(), trueFaults.end(), [&](const QString &f) { return line.contains(f); }))
            rest.append(line);
    }
    QCOMPARE(rest, QStringList());
    // The matching lines are counted, so an expected finding that no longer appears is noticed as
    // well, not just one that is new.
    QCOMPARE(readAs.size(), readOtherwise.size());
    // The lines the server warns of, measured: "Replacing existing VarStr 'merchant'" at 507, ...
    QCOMPARE(spawners, (QStringList{"162", "163", "230", "251", "310", "313", "317", "322", "338", "364", "365",
                                    "401", "507", "515"}));
    QVERIFY(left.contains(native(u"core/dialogs/legacy/d_classic_admin.scp"_qs)));
    QVERIFY(left.contains(native(u"core/backwards_compatibility_56b.scp"_qs)));
    QVERIFY(!left.contains(native(u"core/defs.scp"_qs)));
}

// Builds a small folder in which each file shows one rule of loading, then asks the index for the
// whole order, for single files and for the places of a name that all of them define. The tables
// list b/ ahead of a/, so an order by path would not pass.
void TestShard::loadOrderOfAFolder()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(u"spheretables.scp"_qs), "[RESOURCES]\r\nb/\r\na/x\r\nb/sub/\r\nc/x.scp\r\n//d/\r\n");
    for (const char *f : {"a/x.scp", "b/z.scp", "b/A.scp", "b/.hidden.scp", "b/sub/y.scp", "b/sub/deeper/w.scp",
                          "c/x.scp", "d/one.scp"})
        writeFile(dir.filePath(QString::fromLatin1(f)), "[ITEMDEF i_x]\r\n");
    const auto index = ShardIndex::read(dir.path());
    // A folder's files sorted by their bytes (capitals first), without its
    // sub-folders or names starting with '.'; a name already loaded is not
    // loaded again, whatever its folder.
    QCOMPARE(index->loadedFiles(),
             (QStringList{"spheretables.scp", "b/A.scp", "b/z.scp", "a/x.scp", "b/sub/y.scp"}));
    QCOMPARE(index->loadedInstead(dir.filePath(u"c/x.scp"_qs)), u"a/x.scp"_qs);
    QVERIFY(!index->loads(dir.filePath(u"b/.hidden.scp"_qs)));
    // Positions count from 0 with the tables themselves first: spheretables.scp is 0, b/A.scp is
    // 1, and B would push z from 2 to 3.
    QCOMPARE(index->loadOrder(dir.filePath(u"b/B.scp"_qs)), 2); // not written yet: between A and z
    QCOMPARE(index->commentedEntryFor(dir.filePath(u"d/one.scp"_qs)).line, 6);
    // Every definition knows whether its file loads.
    QStringList loaded;
    for (const ShardIndex::Place &p : index->definitions(u"i_x"))
        loaded.append(p.file + (p.loaded() ? u" loaded"_qs : u" left out"_qs));
    // The places come sorted by path and not by load order: a/x.scp stands first here, though both
    // files of b/ load before it.
    QCOMPARE(loaded, (QStringList{"a/x.scp loaded", "b/.hidden.scp left out", "b/A.scp loaded",
                                  "b/sub/deeper/w.scp left out", "b/sub/y.scp loaded", "b/z.scp loaded",
                                  "c/x.scp left out", "d/one.scp left out"}));
}

// Rows of a text, the path it would be saved to and the start of what has to be said. The path
// decides who wins: items/ loads before the region resources, spawns/ after items/, so the same
// kind of repeat is reported as lost in one row and as kept in another.
void TestShard::clashesAsTheServerSeesThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("target"); // in the stock pack
    QTest::addColumn<QStringList>("said"); // "line: message start"
    // Only the files the server loads count.
    QTest::newRow("a name only the legacy dialogs define")
        << "[DIALOG d_classic_admin]" << "items/x.scp" << QStringList{};
    QTest::newRow("a name used that only a left-out file defines")
        << "[ITEMDEF i_q]\r\nID=MENU_ADDITEM" << "items/x.scp"
        << QStringList{"2: `MENU_ADDITEM` is defined in core/dialogs/legacy/menu_legacy_add.scp:8, which the server "
                       "does not load."};
    // Pairs the server reads together.
    QTest::newRow("a type's section beside its number") << "[TYPEDEF t_water]\r\nON=@Step" << "items/x.scp"
                                                         << QStringList{};
    // Writing a type's number again in [TYPEDEFS] is no clash, whereas the row further down, which
    // gives an item the name of a type, is one.
    QTest::newRow("a type's number again") << "[TYPEDEFS]\r\nt_rock 96" << "items/x.scp" << QStringList{};
    QTest::newRow("a region type merges") << "[REGIONTYPE r_default_rock t_rock]\r\nRESOURCES=2.0 mr_iron"
                                          << "spawns/x.scp" << QStringList{};
    QTest::newRow("an item named as a type is a clash")
        << "[ITEMDEF t_water]" << "items/x.scp"
        << QStringList{"1: `t_water` is already defined in core/defs_types_hardcoded.scp:81"};
    // Which one the server keeps: the one loaded later.
    QTest::newRow("a file loaded before the stock one loses")
        << "[REGIONRESOURCE mr_gold]" << "items/x.scp"
        << QStringList{"1: `mr_gold` is defined again in core/regionresources.scp:180, which loads later: the server "
                       "keeps that one."};
    QTest::newRow("a file loaded after it wins")
        << "[ITEMDEF i_ore_gold]\r\nDEFNAME=i_ore_gold" << "spawns/x.scp"
        << QStringList{"1: `i_ore_gold` is already defined in items/i_provisions_ore.scp:85: the server keeps this later one."};
    // Twice in one text, as in spawner_defs.scp.
    QTest::newRow("twice in one text")
        << "[DEFNAME a]\r\nmerchant_q {c_merchant 1}\r\n[DEFNAME b]\r\nmerchant_q {c_provis 1}\r\n[ITEMDEF i_q]\r\nDEFNAME=i_q"
        << "items/x.scp" << QStringList{"4: `merchant_q` is already defined at line 2 of this file: the server keeps this later one."};
    // These headers repeat their first word by design: the pages of a book, a kit for one race
    // beside the general one, and a privilege level given in parts. Nothing may be said of them.
    QTest::newRow("pages of a book, kits of the start") << "[BOOK b_x]\r\n[BOOK b_x 1]\r\n[BOOK b_x 2]\r\n[NEWBIE MALE_DEFAULT]"
                                                          "\r\n[NEWBIE MALE_DEFAULT ELF]\r\n[PLEVEL 1]\r\n[PLEVEL 1]"
                                                       << "items/x.scp" << QStringList{};
}

void TestShard::clashesAsTheServerSeesThem()
{
    QFETCH(QString, text);
    QFETCH(QString, target);
    QFETCH(QStringList, said);
    QStringList found;
    for (const Finding &f : checkScript(text, stockIndex().get(), {stock + u'/' + target, {}}))
        found.append(QString::number(f.line) + u": "_qs + f.message);
    // Comes before the loop, which indexes both lists alike: with fewer findings than expected,
    // found[i] would run past the end. Findings of every kind are in the list, so a row with no
    // expected words asks for complete silence.
    QCOMPARE(found.size(), said.size());
    for (int i = 0; i < said.size(); ++i)
        QVERIFY2(found[i].startsWith(native(said[i])), qPrintable(found[i]));
}

// Puts custom/ ahead of core/ in the tables and checks a text that uses stock names, which at that
// point are not defined yet. Then it moves custom/ back and expects the same text to pass.
void TestShard::usedBeforeItLoads()
{
    if (const QString why = ShardCopy().missing(); !why.isEmpty())
        QSKIP(qPrintable(why));
    ShardCopy copy;
    const QString fire = copy.with(metalText(u"Fire"_qs));
    QVERIFY(copy.listCustom(ShardCopy::Custom::First)); // before core/
    const auto index = ShardIndex::read(copy.shard);
    const QString text = u"[REGIONRESOURCE mr_x]\r\nREAP=i_ore_iron\r\n[REGIONTYPE r_x t_rock]\r\nRESOURCES=2.0 mr_x, 1.0 mr_iron"_qs;
    QStringList found;
    for (const Finding &f : checkScript(text, index.get(), {fire, {}}))
        found.append(marked(text, f) + u": "_qs + f.message.section(u',', 0, 0));
    QCOMPARE(found, (QStringList{
        "i_ore_iron: `i_ore_iron` is used before it is defined: " + native(u"items/i_provisions_ore.scp"_qs) + ":41 loads after this file",
        "t_rock: `t_rock` is used before it is defined: " + native(u"core/defs_types_hardcoded.scp"_qs) + ":96 loads after this file",
        "mr_iron: `mr_iron` is used before it is defined: " + native(u"core/regionresources.scp"_qs) + ":131 loads after this file"}));
    // Listed last, the same text is fine.
    QVERIFY(copy.listCustom(ShardCopy::Custom::Enabled));
    // The tables have changed on disk, so the folder is read anew; the earlier index would still
    // hold the old order. The temporary shared_ptr lives until the whole statement is done, which
    // covers the call that uses its raw pointer.
    QCOMPARE(messages(checkScript(text, ShardIndex::read(copy.shard).get(), {fire, {}})), QStringList());
}

// Reaches one shard by its own path and by a symbolic link to it. Folder, file count and messages
// have to be the same both ways, for otherwise a target given through the link would count as
// outside the shard and clash with its own saved copy.
void TestShard::linkNamedShardIsTheShard()
{
    if (const QString why = ShardCopy().missing(); !why.isEmpty())
        QSKIP(qPrintable(why));
    ShardCopy copy;
    const QByteArray text = metalText(u"Fire"_qs);
    copy.with(text);
    const QString link = copy.dir->filePath(u"shard"_qs);
#ifdef Q_OS_WIN
    QSKIP("QFile::link makes a shortcut on Windows, which neither the file system nor the server follows.");
#endif
    QVERIFY(QFile::link(copy.shard, link));
    const auto viaLink = ShardIndex::read(link);
    const auto direct = ShardIndex::read(copy.shard);
    // Holds because both come back as the real folder. Comparing paths by their text alone would
    // tell the two names apart.
    QCOMPARE(viaLink->folder(), direct->folder());
    QCOMPARE(viaLink->fileCount(), direct->fileCount());
    // The file being saved is inside the shard and does not clash with itself.
    const QList<Finding> findings = checkScript(QString::fromUtf8(text), viaLink.get(), {link + u"/custom/fire.scp"_qs, {}});
    QCOMPARE(messages(findings), messages(checkScript(QString::fromUtf8(text), direct.get(),
                                                      {copy.shard + u"/custom/fire.scp"_qs, {}})));
    QCOMPARE(ofKind(findings, Finding::Kind::Clash).size(), 0);
    QCOMPARE(ofKind(findings, Finding::Kind::NotLoaded).size(), 1); // //custom/ is still commented
    QVERIFY(!findings.first().message.contains(u"outside"));
    // `generate` through the link writes, as `hook` always did.
    GenerateRequest r;
    r.family = u"metal"_qs;
    r.name = u"Ember"_qs;
    r.server = Server::SourceX;
    r.outputFile = link + u"/custom/ember.scp"_qs;
    r.scripts = link;
    const CommandOutcome generated = runGenerate(r);
    QVERIFY2(generated.exitCode == 0, qPrintable(generated.error));
    // Looks for the file under the real path, not through the link it was written by, which shows
    // that it landed in the shard itself.
    QVERIFY(QFileInfo::exists(copy.shard + u"/custom/ember.scp"_qs));
    QVERIFY2(!generated.error.contains(u"error:"), qPrintable(generated.error));
}

// Two ways in which a path can mislead: a folder reached a second time through a link, and a file
// name whose bytes are not valid UTF-8. The first must not double the definitions, the second must
// still be opened and named.
void TestShard::folderReachedTwiceAndLatinNames()
{
#ifndef Q_OS_UNIX
    QSKIP("File names as bytes are a Unix matter.");
#else
    QTemporaryDir dir;
    writeFile(dir.filePath(u"spheretables.scp"_qs), "[RESOURCES]\r\nitems/\r\n");
    writeFile(dir.filePath(u"items/a.scp"_qs), "[ITEMDEF i_a]\r\n");
    QVERIFY(QFile::link(dir.filePath(u"items"_qs), dir.filePath(u"again"_qs)));
    // The byte E9 is é in Latin-1 but an incomplete sequence in UTF-8. The name is put together as
    // bytes and opened with the system call, because a QString would not lead back to the same
    // bytes.
    const QByteArray latin = QFile::encodeName(dir.filePath(u"items"_qs)) + "/lat\xe9in.scp";
    const int fd = ::open(latin.constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "[ITEMDEF i_latin]\r\n", 19), 19);
    ::close(fd);
    const auto index = ShardIndex::read(dir.path());
    QCOMPARE(placesOf(*index, u"i_a"_qs), Places{u"items/a.scp:1"_qs}); // not again/a.scp as well
    // The byte that cannot be shown is written out as a backslash, an x and two hex digits. This
    // is the form for display; the file was opened by its real name, or its section would not be
    // here.
    QCOMPARE(placesOf(*index, u"i_latin"_qs), Places{u"items/lat\\xe9in.scp:1"_qs});
    QCOMPARE(index->problems().size(), 0);
    QVERIFY(index->definitions(u"i_latin").first().loaded());
    // `check` of the folder reads it too.
    CheckRequest request;
    request.files = {dir.filePath(u"items"_qs)};
    request.scripts = dir.path();
    writeFile(dir.filePath(u"items/a.scp"_qs), "[ITEMDEF i_a]\r\nID=i_nowhere\r\n");
    // The name is kept as bytes: as a QString it could not be opened.
    const int again = ::open(latin.constData(), O_WRONLY | O_TRUNC);
    QCOMPARE(::write(again, "[ITEMDEF i_l]\r\nID=i_gone\r\n", 26), 26);
    ::close(again);
    const QString out = QString::fromLocal8Bit(runCheck(request).out);
    // The command prints columns counted from 1, while Finding counts from 0: i_gone follows the
    // three characters of ID= and is shown at column 4.
    QVERIFY2(out.contains(u"lat\\xe9in.scp:2:4: `i_gone` is defined neither"_qs), qPrintable(out));
    QVERIFY2(out.contains(u"a.scp:2:4: `i_nowhere`"_qs), qPrintable(out));
#endif
}

// A FIFO without a writer blocks whoever opens it to read, and /dev/zero has no end. Both carry
// the suffix of a script here, so the reader has to look at the type of the file before it opens
// it, in a folder scan as well as for a file given by name.
void TestShard::devicesAndFifosAreRefused()
{
#ifndef Q_OS_UNIX
    QSKIP("Devices and FIFOs are a Unix matter.");
#else
    QTemporaryDir dir;
    writeFile(dir.filePath(u"spheretables.scp"_qs), "[RESOURCES]\r\nitems/\r\n");
    writeFile(dir.filePath(u"items/a.scp"_qs), "[ITEMDEF i_a]\r\n");
    const QString fifo = dir.filePath(u"items/pipe.scp"_qs);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    QVERIFY(QFile::link(u"/dev/zero"_qs, dir.filePath(u"items/zero.scp"_qs)));
    // Each would block or never end if read: run on a thread, so that a
    // fault shows as a failure rather than a test that never returns.
    const auto within = [](auto work) {
        // The async policy forces a thread of its own. With the default policy the work might be
        // put off until get() and wait_for would not measure anything.
        auto done = std::async(std::launch::async, work);
        const bool finished = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        // Aborts the program instead of failing the test. Leaving the function in the normal way
        // would destroy the future, whose destructor waits for the thread, and the test would hang
        // after all.
        if (!finished)
            qFatal("still reading after 10 s");
        return done.get();
    };
    const auto index = within([&] { return ShardIndex::read(dir.path()); });
    QStringList problems;
    for (const ShardIndex::Problem &p : index->problems())
        problems.append(p.file + u": "_qs + p.reason);
    // The link is judged by what it points to, so both entries get the same reason, and i_a beside
    // them is still read.
    QCOMPARE(problems, (QStringList{"items/pipe.scp: not a regular file", "items/zero.scp: not a regular file"}));
    QCOMPARE(placesOf(*index, u"i_a"_qs), Places{u"items/a.scp:1"_qs});
    for (const QString &given : {u"/dev/zero"_qs, fifo}) {
        CheckRequest request;
        request.files = {given};
        const CommandOutcome outcome = within([&] { return runCheck(request); });
        QCOMPARE(outcome.exitCode, 1);
        // Compares the complete output: one line for the refused file and nothing about its
        // content.
        QCOMPARE(QString::fromLocal8Bit(outcome.out), given + u": cannot be read: not a regular file.\n"_qs);
    }
#endif
}

// Plans the hook for the Fire metal under several tables and looks at the notes. The copy is
// changed step by step, each plan builds on the files as the steps before have left them, so the
// order of the blocks matters.
void TestShard::hookSaysWhatLoadsTooEarly()
{
    if (const QString why = ShardCopy().missing(); !why.isEmpty())
        QSKIP(qPrintable(why));
    ShardCopy copy;
    const QString fire = copy.with(metalText(u"Fire"_qs));
    // Tables with no line for custom/, not even a commented one: the hook
    // adds it after the last entry. A file with nothing to hook is only said.
    QByteArray tables = readFile(copy.stock + u"/spheretables.scp"_qs);
    // The line goes but its line end stays, so the entries below keep their line numbers.
    // replace() changes the array in place and returns it, which is why its result can be written
    // straight away.
    writeFile(copy.shard + u"/spheretables.scp"_qs, tables.replace("\n//custom/\n", "\n\n"));
    const Hook::Plan uncommented = copy.plan({fire});
    const auto load = std::find_if(uncommented.changes.begin(), uncommented.changes.end(),
                                   [](const Hook::Change &c) { return c.kind == Hook::Change::Kind::Load; });
    QVERIFY(load != uncommented.changes.end());
    QCOMPARE(load->lines, QStringList{u"custom/"_qs});
    // 0 means that no existing line is replaced. The new line goes in after the last entry of
    // [RESOURCES], whose number the next check takes from a fresh index.
    QCOMPARE(load->replaces, 0);
    QCOMPARE(load->afterLine, ShardIndex::read(copy.shard)->resources().last().line);
    QCOMPARE(load->purpose, u"The server loads custom/fire.scp: [RESOURCES] of spheretables.scp lists custom/"_qs);
    writeFile(copy.shard + u"/custom/plain.scp"_qs, "[ITEMDEF i_plain]\r\nID=i_gold_ring\r\n");
    const Hook::Plan plain = copy.plan({copy.shard + u"/custom/plain.scp"_qs});
    // The file defines an item and nothing that could be hooked, so no change is planned, not even
    // to the tables. The note tells the user which line to add instead.
    QVERIFY(plain.changes.isEmpty());
    QVERIFY2(plain.notes.contains(u"The server does not load "_qs + native(u"custom/plain.scp"_qs) + u": add the line \"custom/plain.scp\" to [RESOURCES] in "
                                  "spheretables.scp, or nothing hooked here takes effect."_qs),
             qPrintable(plain.notes.join(u'\n')));
    QVERIFY(QFile::remove(copy.shard + u"/custom/plain.scp"_qs));
    QVERIFY(copy.listCustom(ShardCopy::Custom::First));
    const Hook::Plan early = copy.plan({fire});
    // Looks for one note that has both the complaint and the advice to move the line of custom/.
    // The line number at its end is left open. It is used for the early case, which must have it,
    // and the late one, which must not.
    const auto said = [](const Hook::Plan &p) {
        return std::any_of(p.notes.begin(), p.notes.end(), [](const QString &n) {
            return n.startsWith(native(u"custom/fire.scp loads before core/regiontypes.scp"_qs))
                && n.contains(u"Move the [RESOURCES] line 23 of spheretables.scp below line "_qs);
        });
    };
    QVERIFY2(said(early), qPrintable(early.notes.join(u'\n')));
    // custom/ in its stock place, enabled: nothing to say.
    QVERIFY(copy.listCustom(ShardCopy::Custom::Enabled));
    const Hook::Plan late = copy.plan({fire});
    QVERIFY2(!said(late), qPrintable(late.notes.join(u'\n')));
    // Another metal's hook in a file that loads later only adds to the stock
    // region type: nothing to say of it either.
    writeFile(copy.shard + u"/custom/star.scp"_qs, "[REGIONTYPE r_default_rock t_rock]\r\nRESOURCES=2.0 mr_iron\r\n");
    const Hook::Plan beside = copy.plan({fire});
    QVERIFY2(!std::any_of(beside.notes.begin(), beside.notes.end(),
                          [](const QString &n) { return n.contains(u"loads before"_qs); }),
             qPrintable(beside.notes.join(u'\n')));
    // The only region type loads later from the same folder: the order there is
    // the names', so no [RESOURCES] line can be moved.
    QByteArray types = readFile(copy.shard + u"/core/regiontypes.scp"_qs);
    types.replace("[REGIONTYPE r_default_rock t_rock]", "[REGIONTYPE r_old_rock t_rock]");
    writeFile(copy.shard + u"/core/regiontypes.scp"_qs, types);
    const QString renamed = copy.shard + u"/custom/star.scp"_qs;
    // After the rename in core/, this file is the one that defines r_default_rock. fire.scp sorts
    // before zz.scp in the same folder, and moving the folder's line would not change that, so the
    // advice has to be a new name for the file.
    QVERIFY(QFile::rename(renamed, copy.shard + u"/custom/zz.scp"_qs));
    const QStringList sameFolder = copy.plan({fire}).notes;
    QVERIFY2(sameFolder.contains(native(u"custom/fire.scp loads before custom/zz.scp, which defines the stock r_default_rock: "
                                        "the server replaces what the hook adds and reports Undefined symbol for what "
                                        "custom/zz.scp defines. Rename custom/fire.scp so that its name sorts after "
                                        "custom/zz.scp's."_qs)),
             qPrintable(sameFolder.join(u'\n')));
}

// When a menu is defined twice the server keeps the later one, so a link added to the first would
// not show. The test puts a copy of the stock menu into custom/, which loads later, and expects
// the plan to choose that file and to say so.
void TestShard::hookEditsTheMenuTheServerKeeps()
{
    if (const QString why = ShardCopy().missing(); !why.isEmpty())
        QSKIP(qPrintable(why));
    ShardCopy copy;
    const QString fire = copy.with(metalText(u"Fire"_qs));
    // A copy of the stock menu in a file that loads later (custom/ enabled).
    QVERIFY(copy.listCustom(ShardCopy::Custom::Enabled));
    const QByteArray legacy = readFile(copy.shard + u'/' + legacyMenus);
    const qsizetype at = legacy.indexOf("[SKILLMENU sm_colored_armor]");
    QVERIFY(at >= 0);
    // The section runs up to the next header at the start of a line. If there is none, the result
    // is -1 and mid() below takes the rest of the file; otherwise the + 1 keeps the line end that
    // closes the section.
    const qsizetype end = legacy.indexOf("\n[", at + 1);
    writeFile(copy.shard + u"/custom/menus.scp"_qs, legacy.mid(at, end < 0 ? -1 : end - at + 1));
    const Hook::Plan plan = copy.plan({fire});
    const auto link = std::find_if(plan.changes.begin(), plan.changes.end(),
                                   [](const Hook::Change &c) { return c.kind == Hook::Change::Kind::Link; });
    QVERIFY(link != plan.changes.end());
    QCOMPARE(link->shownFile, u"custom/menus.scp"_qs);
    QVERIFY2(std::any_of(plan.notes.begin(), plan.notes.end(),
                         [](const QString &n) {
                             return n.startsWith(u"[SKILLMENU sm_colored_armor] is defined 2 times"_qs)
                                 && n.contains(u"in custom/menus.scp, so the link goes there"_qs);
                         }),
             qPrintable(plan.notes.join(u'\n')));
}

// The counterpart of the test with a short interval: here the changes have to arrive through the
// system's notifications. It covers a file added, one rewritten and one removed.
void TestShard::watcherIsToldOfChanges()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(u"spheretables.scp"_qs), "[RESOURCES]\nitems/\n");
    writeFile(dir.filePath(u"items/a.scp"_qs), "[ITEMDEF i_a]\n");
    // The folder holds no script when the watcher starts. It has to be watched all the same, or
    // the file added to it below would go unnoticed.
    QDir().mkpath(dir.filePath(u"items/empty"_qs));
    ShardWatcher watcher;
    // An hour is far beyond what QTRY_VERIFY waits, so a change seen in this test cannot have been
    // found by the regular check.
    watcher.setCheckInterval(3600 * 1000); // no looking: only what the system tells
    watcher.setFolder(dir.path());
    QTRY_VERIFY(watcher.index());
    QVERIFY(watcher.isNotified());
    // A file added in a folder that held no script, one written in place, one removed.
    writeFile(dir.filePath(u"items/empty/new.scp"_qs), "[ITEMDEF i_new]\n");
    QTRY_VERIFY(watcher.index()->defines(u"i_new"));
    writeFile(dir.filePath(u"items/a.scp"_qs), "[ITEMDEF i_changed]\n");
    QTRY_VERIFY(watcher.index()->defines(u"i_changed"));
    QVERIFY(QFile::remove(dir.filePath(u"items/empty/new.scp"_qs)));
    QTRY_VERIFY(!watcher.index()->defines(u"i_new"));
}

void TestShard::sectionsFromBytesAgreeWithParse()
{
    // Every stock file, and the edge cases of headers: read a section at a
    // time from the bytes, the sections are those of the whole text.
    QList<QByteArray> texts{
        QByteArray("\xef\xbb\xbf[ITEMDEF i_a]\r\nNAME=a\r\n  [ ]\r\n[//x\r\n//[ITEMDEF i_no]\r\n\t[ITEMDEF i_b] // c\r\n"
                   "DEFNAME=i_c\r\n[EOF]\r\n[ITEMDEF i_after]\r\n"),
        QByteArray("before\n[DEFNAME d]\nx 1\ny 2\n[ITEMDEF i_x"), QByteArray(), QByteArray("\n\n"),
        QByteArray("[ITEMDEF caf\xe9]\nNAME=Caf\xe9\n")};
    QDirIterator it(stock, {u"*.scp"_qs}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        texts.append(readFile(it.next()));
    // Flattens a section into strings for comparison: header parts, first and last line, column,
    // whether it is indented, then its lines. It copies what it needs, as a section handed over by
    // forEachSection is not kept after the call.
    const auto described = [](const ScriptParse::Section &s) {
        QStringList lines;
        for (const ScriptParse::Line &l : s.lines)
            lines.append(QString::number(l.line) + u' ' + l.key + u'=' + l.value);
        return QStringList{s.kind, s.name, s.args.join(u' '), QString::number(s.line), QString::number(s.lastLine),
                           QString::number(s.column) + (s.indented ? u" indented"_qs : QString())}
               + lines;
    };
    for (const QByteArray &bytes : std::as_const(texts)) {
        // Both ways of reading get the same answer about the encoding. A difference between the
        // lists then comes from the cutting into sections, not from the decoding.
        const bool utf8 = ScriptParse::isUtf8(bytes);
        QList<QStringList> whole, pieces;
        for (const ScriptParse::Section &s : ScriptParse::parse(utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes)))
            whole.append(described(s));
        ScriptParse::forEachSection(bytes, utf8, [&](ScriptParse::Section &&s) { pieces.append(described(s)); });
        QCOMPARE(pieces, whole);
    }
}

void TestShard::bytesAreCheckedAsTheirText()
{
    // A file's bytes give the findings of its text, whether it is small
    // enough to be read once or read twice a section at a time.
    const QByteArray findings = "[COMMENT c]\r\n  [ITEMDEF i_big_0]\r\n[ITEMDEF i_odd]\r\nARMOUR=1\r\n"
                                "ON=@Create\r\n  COLOR=77a\r\n  LOCAL.R=<EVAL (<LOCAL.A>> - 2)>\r\n";
    // The sizes are 0 and 3 MiB. With 0 the filler loop does not run and the text stays a few
    // lines long; with the other it grows until the large path is taken. The same findings at the
    // top have to come out in both cases.
    for (const qsizetype size : {qsizetype(0), qsizetype(3) << 20}) {
        QByteArray bytes = findings;
        for (int i = 0; bytes.size() < size; ++i)
            bytes += "[ITEMDEF i_big_" + QByteArray::number(i) + "]\r\nNAME=big\r\n";
        CheckTarget target;
        target.server = Server::SourceX;
        const QList<Finding> fromBytes = checkScriptBytes(bytes, stockIndex().get(), target);
        // The bytes are plain ASCII, so reading them as Latin-1 gives the same text that UTF-8
        // would.
        const QList<Finding> fromText = checkScript(QString::fromLatin1(bytes), stockIndex().get(), target);
        QCOMPARE(messages(fromBytes), messages(fromText));
        // The header, the key, the colour and the expression; the large one
        // also defines i_big_0 again.
        QVERIFY2(fromBytes.size() == (size ? 5 : 4), qPrintable(messages(fromBytes).join(u'\n')));
    }
}

#include "tst_shard.moc"
