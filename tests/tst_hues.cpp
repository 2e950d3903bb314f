// The client's hues file read below the windows: its layout, bad files,
// COLOR= values as the server reads them, where the file is found, the
// shard's own colour names and `kestrith hue`.

#include "cli/commandline.h"
#include "core/settings.h"
#include "huesfixture.h"
#include "shard/clientfiles.h"
#include "shard/hues.h"
#include "shard/shardcolours.h"
#include "shard/shardindex.h"
#include "testfiles.h"

#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// Checks the hues code from the bytes of a file up to the finished command. The fixture makes hues
// files whose colours and names can be worked out from the hue number, so what is read, printed or
// painted is compared with the fixture's own answer. initTestCase() writes the usual file into
// m_client and turns the settings to a temporary folder, and the later slots lean on both. Qt Test
// runs the slots in the order they are declared, which matters for the remembered client folder:
// the slot that sets it has to clear it again before the command tests run.
class TestHues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void readsTheLayout();
    void names_data();
    void names();
    void badFiles_data();
    void badFiles();
    void values_data();
    void values();

    void findsTheFile_data();
    void findsTheFile();
    void chosenFolderIsRemembered();

    void stockColourNames();
    void laterDefinitionHolds();

    void hueCommand_data();
    void hueCommand();
    void hueCommandPicture();

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_settings;
    QString m_client; // a folder with the usual small hues file
};

void TestHues::initTestCase()
{
    // Both folders live as long as the test object and are removed with it, so the slots can share
    // them without cleaning up.
    QVERIFY(m_dir.isValid() && m_settings.isValid());
    // setPath() has no effect on QSettings objects that already exist, so this has to come before
    // anything reads or writes a setting.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    m_client = m_dir.filePath(u"client"_qs);
    writeFile(m_client + u"/hues.mul"_qs, HuesFixture::bytes(HuesFixture::usualGroups, HuesFixture::usualName));
}

void TestHues::readsTheLayout()
{
    const auto file = HuesFile::read(m_client + u"/hues.mul"_qs);
    QVERIFY2(file->error().isEmpty(), qPrintable(file->error()));
    // A group holds 8 hues, numbered on from 1 through the whole file. Hue 0 means no hue and is
    // not held, while the count itself is the last valid number.
    QCOMPARE(file->count(), HuesFixture::usualGroups * 8);
    QVERIFY(!file->holds(0));
    QVERIFY(file->holds(1) && file->holds(file->count()) && !file->holds(file->count() + 1));
    // The first and last entry of a group, and those either side of a group's end.
    for (int hue : {1, 8, 9, 16, 1109, file->count()}) {
        const HuesFile::Ramp ramp = file->ramp(hue);
        for (int i = 0; i < 32; ++i)
            QVERIFY2(ramp[size_t(i)] == HuesFixture::rgb(hue, i),
                     qPrintable(u"hue %1 colour %2: %3"_qs.arg(hue).arg(i).arg(Hues::rgbText(ramp[size_t(i)]))));
    }
    // The name's own number is one below the hue's, so a reader that is off by one hue would not
    // find this text here.
    QCOMPARE(file->name(1109), u"HairHue #1108"_qs);
    QCOMPARE(file->name(8), u"Hue 8"_qs);

    // The widening of each 5-bit part, the top bit ignored.
    QCOMPARE(Hues::widened(0x7fff), 0xffffffu);
    // The lowest five bits are the blue part: 0x1f is 31, the highest value, and has to become a
    // full 0xff. A bare shift by three would stop at 0xf8.
    QCOMPARE(Hues::widened(0x8000 | 0x001f), 0x0000ffu);
    // 0x0421 has the value 1 in each of the three parts, and each 1 becomes 0x08.
    QCOMPARE(Hues::widened(0x0421), 0x080808u);
    QCOMPARE(Hues::widened(0x7c00), 0xff0000u);
    // Leading zeros are kept, so the text always has six digits.
    QCOMPARE(Hues::rgbText(0x00000a), u"#00000a"_qs);
}

void TestHues::names_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QByteArray("Frost Armour") << u"Frost Armour"_qs;
    // A name that fills its field has no NUL to end it, so the reader has to stop at 20 bytes and
    // not run on into the next entry.
    QTest::newRow("all 20 bytes, no NUL") << QByteArray("abcdefghijklmnopqrst") << u"abcdefghijklmnopqrst"_qs;
    // The length is given because the constructor would otherwise stop at the NUL and lose the two
    // bytes behind it.
    QTest::newRow("garbage after the NUL") << QByteArray("Gold\0\xff\x01", 7) << u"Gold"_qs;
    QTest::newRow("empty") << QByteArray() << u"(unnamed)"_qs;
    QTest::newRow("spaces") << QByteArray("   ") << u"(unnamed)"_qs;
    // A hex escape takes in every hex digit that follows. H ends this one, but a name going on
    // with a letter from a to f would change the byte.
    QTest::newRow("a control byte") << QByteArray("Hair\x07Hue") << u"(unnamed)"_qs;
    QTest::newRow("a byte past ASCII") << QByteArray("Gr\xfcn") << u"(unnamed)"_qs;
}

void TestHues::names()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    // Only hue 5 gets the row's name, and its neighbours are called x. Checking hue 4 as well
    // shows that an odd name does not spill into the entry before it.
    const auto file = HuesFile::fromBytes(HuesFixture::bytes(1, [&](int hue) { return hue == 5 ? bytes : "x"; }), u"h"_qs);
    QCOMPARE(file->name(5), shown);
    // named() has to agree with the placeholder: it is false in just the rows where name() gives
    // (unnamed).
    QCOMPARE(file->named(5), shown != u"(unnamed)");
    QCOMPARE(file->name(4), u"x"_qs);
}

void TestHues::badFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("said");
    // The bytes are not used in this row, nor in those for the folder and the FIFO: badFiles()
    // picks these cases out by file name.
    QTest::newRow("missing") << u"missing.mul"_qs << QByteArray() << u"does not exist"_qs;
    QTest::newRow("empty") << u"empty.mul"_qs << QByteArray("") << u"is empty"_qs;
    const QByteArray three = HuesFixture::bytes(3);
    // A group takes 708 bytes, so three make 2124. Ten bytes fewer gives the 2114 of the message,
    // and one more gives the 2125 of the next row.
    QTest::newRow("truncated") << u"cut.mul"_qs << three.left(three.size() - 10) << u"2114 bytes"_qs;
    QTest::newRow("a byte over") << u"over.mul"_qs << three + 'x' << u"2125 bytes"_qs;
    QTest::newRow("one header only") << u"header.mul"_qs << QByteArray(4, '\0') << u"no whole number"_qs;
    // Whole groups, and still too big to be read.
    QTest::newRow("oversized") << u"big.mul"_qs << QByteArray((4 * 1024 * 1024 / 708 + 1) * 708, '\0') << u"over 4 MB"_qs;
    QTest::newRow("a folder") << u"folder.mul"_qs << QByteArray() << u"a folder"_qs;
    QTest::newRow("a FIFO") << u"fifo.mul"_qs << QByteArray() << u"not a regular file"_qs;
}

void TestHues::badFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, said);
    const QString path = m_dir.filePath(u"bad/"_qs + name);
    // The folder has to be there before mkfifo(), which makes no parent folders.
    QDir().mkpath(m_dir.filePath(u"bad"_qs));
    if (name == u"folder.mul")
        QVERIFY(QDir().mkpath(path));
    else if (name == u"fifo.mul") {
#ifdef Q_OS_UNIX
        // A FIFO that is already there will do as well, as mkfifo() fails on an existing path.
        QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0 || QFileInfo(path).exists());
#else
        QSKIP("Windows has no FIFOs in its file system");
#endif
    }
    else if (name != u"missing.mul")
        writeFile(path, bytes);
    // A plain open of a FIFO for reading waits until something opens it for writing, and nothing
    // does here. The kind of file has to be settled before such an open, or the test would hang.
    const auto file = HuesFile::read(path); // a FIFO must not hold it
    QVERIFY2(file->error().contains(said), qPrintable(file->error()));
    QVERIFY(file->error().contains(QDir::toNativeSeparators(path)));
    // A failed read still gives an object that can be asked: it has an error, a count of 0 and
    // holds no hue.
    QCOMPARE(file->count(), 0);
    QVERIFY(!file->holds(1));
}

void TestHues::values_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("hue"); // -1 for none
    // A leading 0 makes the value hexadecimal, so 0455 is 0x455, or 1109. Without it the digits
    // are decimal, as the rows for 1109 and 455 show.
    QTest::newRow("hex") << u"0455"_qs << 0x455;
    QTest::newRow("0x, which the server reads as 0") << u"0x455"_qs << -1;
    QTest::newRow("a decimal the server stops in") << u"77a"_qs << -1;
    QTest::newRow("upper-case hex") << u"045E"_qs << 0x45e;
    QTest::newRow("decimal") << u"1109"_qs << 1109;
    QTest::newRow("no leading 0 is decimal") << u"455"_qs << 455;
    QTest::newRow("spaces about it") << u" 0455 "_qs << 0x455;
    // 0 is read successfully and is not the same as a value that cannot be read, which these rows
    // give as -1.
    QTest::newRow("none") << u"0"_qs << 0;
    // The flag bits 0x4000 and 0x8000 are dropped from the result: 0x4455 and 0x8455 both leave
    // 0x455.
    QTest::newRow("translucent flag") << u"04455"_qs << 0x455;
    QTest::newRow("partial flag") << u"08455"_qs << 0x455;
    // 16385 is 0x4001, so dropping the flag leaves hue 1. Flags go from decimal values too.
    QTest::newRow("decimal with a flag") << u"16385"_qs << 1;
    QTest::newRow("not hex") << u"077g"_qs << -1;
    QTest::newRow("a name") << u"color_o_gold"_qs << -1;
    QTest::newRow("negative") << u"-1"_qs << -1;
    QTest::newRow("signed hex") << u"0-45"_qs << -1;
    QTest::newRow("0x alone") << u"0x"_qs << -1;
    QTest::newRow("empty") << QString() << -1;
    QTest::newRow("an expression") << u"0455|RAND(2)"_qs << -1;
    // QChar::isDigit() is true for these digits and for the fullwidth ones below, so a parser has
    // to test for 0 to 9 itself.
    QTest::newRow("Arabic-Indic digits") << u"\u0661\u0662"_qs << -1;
    QTest::newRow("fullwidth digits") << u"\uff11\uff12"_qs << -1;
}

void TestHues::values()
{
    QFETCH(QString, value);
    QFETCH(int, hue);
    const std::optional<int> read = Hues::parse(value);
    QCOMPARE(read.value_or(-1), hue);
    // For 1109 this goes from 0x455 to the text 0455 and back to 0x455. Hue 0 is left out, as it
    // stands for no hue.
    if (read && *read > 0)
        QCOMPARE(Hues::parse(Hues::written(*read)), read); // written back as the server reads it
    QCOMPARE(Hues::written(0x455), u"0455"_qs);
    // One 0 goes in front of the hex digits, with no padding to a fixed width.
    QCOMPARE(Hues::written(0x3f), u"03f"_qs);
}

void TestHues::findsTheFile_data()
{
    // A layout under the test's folder: files as path=contents ("hues" for
    // the small hues file), the scripts folder, the chosen folder.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("scripts");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("found"); // the hues file's path, empty for none
    QTest::addColumn<QString>("said");  // a part of the sentence
    // Ends in the = that parts the path from the contents, so that a row only has to add the text
    // of the ini.
    const QString ini = u"shard/sphere.ini="_qs;
    const QString tables = u"shard/scripts/spheretables.scp=[RESOURCES]"_qs;
    // A relative MulFiles counts from the folder of sphere.ini, not from the scripts folder:
    // shard/ and mul/ give shard/mul/hues.mul.
    QTest::newRow("MulFiles relative")
        << QStringList{ini + u"[SPHERE]\nScpFiles=scripts/\nMulFiles=mul/\n"_qs, tables, u"shard/mul/hues.mul=hues"_qs}
        << u"shard/scripts"_qs << QString() << u"shard/mul/hues.mul"_qs << u"MulFiles=mul/ in"_qs;
    // Section, keys and the file name itself are matched whatever their case, a backslash is taken
    // as a separator, and a // comment after a value is cut off.
    QTest::newRow("MulFiles with a backslash, no slash at its end, a comment")
        << QStringList{ini + u"[Sphere]\r\nscpfiles = scripts\\ // the scripts\r\nMULFILES=mul // client\r\n"_qs, tables,
                       u"shard/mul/Hues.MUL=hues"_qs}
        << u"shard/scripts"_qs << QString() << u"shard/mul/Hues.MUL"_qs << u"Hues from"_qs;
    QTest::newRow("MulFiles commented out")
        << QStringList{ini + u"[SPHERE]\nScpFiles=scripts/\n//MulFiles=mul/\n"_qs, tables, u"shard/mul/hues.mul=hues"_qs}
        << u"shard/scripts"_qs << QString() << QString() << u"sets no MulFiles="_qs;
    QTest::newRow("MulFiles in another section")
        << QStringList{ini + u"[SPHERE]\nScpFiles=scripts/\n[OTHER]\nMulFiles=mul/\n"_qs, tables, u"shard/mul/hues.mul=hues"_qs}
        << u"shard/scripts"_qs << QString() << QString() << u"sets no MulFiles="_qs;
    QTest::newRow("the server's folder lacks hues.mul")
        << QStringList{ini + u"[SPHERE]\nScpFiles=scripts/\nMulFiles=mul/\n"_qs, tables, u"shard/mul/map0.mul=x"_qs}
        << u"shard/scripts"_qs << QString() << QString() << u"holds no hues.mul: choose the game client's own folder"_qs;
    QTest::newRow("MulFiles names no folder")
        << QStringList{ini + u"[SPHERE]\nScpFiles=scripts/\nMulFiles=gone/\n"_qs, tables}
        << u"shard/scripts"_qs << QString() << QString() << u"does not exist"_qs;
    QTest::newRow("no sphere.ini")
        << QStringList{tables} << u"shard/scripts"_qs << QString() << QString() << u"there is no sphere.ini beside"_qs;
    // A sphere.ini counts only if its ScpFiles leads to the scripts folder asked about. Otherwise
    // its MulFiles could belong to another shard, and the message is the same as for no sphere.ini
    // at all.
    QTest::newRow("a sphere.ini whose ScpFiles is another folder")
        << QStringList{ini + u"[SPHERE]\nScpFiles=other/\nMulFiles=mul/\n"_qs, tables, u"shard/mul/hues.mul=hues"_qs}
        << u"shard/scripts"_qs << QString() << QString() << u"there is no sphere.ini beside"_qs;
    // Here sphere.ini is two folders above the scripts, so looking in the parent folder alone
    // would miss it.
    QTest::newRow("scripts two deep")
        << QStringList{ini + u"[SPHERE]\nScpFiles=data/scripts/\nMulFiles=mul/\n"_qs,
                       u"shard/data/scripts/spheretables.scp=[RESOURCES]"_qs, u"shard/mul/hues.mul=hues"_qs}
        << u"shard/data/scripts"_qs << QString() << u"shard/mul/hues.mul"_qs << u"Hues from"_qs;
    // Both places hold a good hues file, so the path found shows which of them was preferred.
    QTest::newRow("the folder chosen comes first")
        << QStringList{ini + u"[SPHERE]\nScpFiles=scripts/\nMulFiles=mul/\n"_qs, tables, u"shard/mul/hues.mul=hues"_qs,
                       u"uo/hues.mul=hues"_qs}
        << u"shard/scripts"_qs << u"uo"_qs << u"uo/hues.mul"_qs << u"the folder chosen"_qs;
    QTest::newRow("the folder chosen holds none")
        << QStringList{u"uo/art.mul=x"_qs} << QString() << u"uo"_qs << QString() << u"holds no hues.mul"_qs;
    // The contents are written as they stand, since only the exact word hues is swapped for a real
    // file. Eight bytes make no whole group.
    QTest::newRow("a bad hues file")
        << QStringList{u"uo/hues.mul=not hues"_qs} << QString() << u"uo"_qs << QString() << u"is not a hues file"_qs;
    QTest::newRow("nothing to go by") << QStringList{} << QString() << QString() << QString() << u"no client files folder"_qs;
}

void TestHues::findsTheFile()
{
    QFETCH(QStringList, files);
    QFETCH(QString, scripts);
    QFETCH(QString, chosen);
    QFETCH(QString, found);
    QFETCH(QString, said);
    QTemporaryDir dir;
    for (const QString &f : std::as_const(files)) {
        // Split at the first = only, as the contents of an ini have more of them.
        const qsizetype equals = f.indexOf(u'=');
        const QString contents = f.mid(equals + 1);
        writeFile(dir.filePath(f.left(equals)),
                  contents == u"hues" ? HuesFixture::bytes(2) : contents.toUtf8());
    }
    // An empty column is passed on as an empty string. Joined to the temporary folder it would
    // name a folder instead of none.
    const ClientFiles::Found f = ClientFiles::findHues(chosen.isEmpty() ? QString() : dir.filePath(chosen),
                                                       scripts.isEmpty() ? QString() : dir.filePath(scripts));
    QVERIFY2(f.said.contains(said), qPrintable(f.said));
    if (found.isEmpty()) {
        QVERIFY(!f.hues);
    } else {
        QVERIFY(f.hues);
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link, and one path can be written in several ways.
        QCOMPARE(QFileInfo(f.hues->path()).canonicalFilePath(), QFileInfo(dir.filePath(found)).canonicalFilePath());
        // The small file has 2 groups of 8 hues.
        QCOMPARE(f.hues->count(), 16);
        QVERIFY(f.said.contains(QDir::toNativeSeparators(f.hues->path())));
    }
}

void TestHues::chosenFolderIsRemembered()
{
    // Nothing may have stored a client folder before this slot runs.
    QCOMPARE(rememberedClientFolder(), QString());
    QVERIFY(rememberClientFolder(m_client));
    QCOMPARE(rememberedClientFolder(), m_client);
    QCOMPARE(rememberedScriptsFolder(), QString()); // a key of its own
    // `kestrith hue` reads it when given no --client.
    const CommandLine c = parseCommandLine({u"kestrith"_qs, u"hue"_qs, u"0455"_qs});
    QCOMPARE(int(c.action), int(CommandLine::Action::Hue));
    // The same parsed command is run here and again after the folder is forgotten, with different
    // results. The remembered folder is therefore looked up when the command runs, not when it is
    // parsed.
    QCOMPARE(runHue(c.hue).exitCode, 0);
    // Forgetting the folder also serves the later slots: the hueCommand() row without --client
    // expects no hues file to be found, and a remembered folder would supply one.
    QVERIFY(rememberClientFolder(QString()));
    QCOMPARE(rememberedClientFolder(), QString());
    QCOMPARE(runHue(c.hue).exitCode, 2);

    // --client for the windows' run: a folder, taken for the run only.
    const CommandLine windows = parseCommandLine({u"kestrith"_qs, u"--client"_qs, m_client});
    QCOMPARE(int(windows.action), int(CommandLine::Action::RunWindows));
    QCOMPARE(windows.client, std::optional<QString>(m_client));
    // The path exists but is a file, so being there is not enough for --client. It is refused
    // while parsing, before any window could open.
    const CommandLine notFolder = parseCommandLine({u"kestrith"_qs, u"--client"_qs, m_client + u"/hues.mul"_qs});
    QCOMPARE(int(notFolder.action), int(CommandLine::Action::Refuse));
    QVERIFY2(notFolder.error.contains(u"is no folder"), qPrintable(notFolder.error));
    QCOMPARE(rememberedClientFolder(), QString());
}

void TestHues::stockColourNames()
{
    const auto index = ShardIndex::read(QStringLiteral(KESTRITH_STOCK_SHARD));
    // The stock pack may be absent where the tests run, so that skips the slot instead of failing
    // it.
    if (!index->error().isEmpty())
        QSKIP("the stock pack is not there");
    const ShardColours colours(*index);
    QCOMPARE(colours.hue(u"color_o_gold"), 0x45e);
    QCOMPARE(colours.hue(u"COLOR_O_GOLD"), 0x45e);
    QCOMPARE(colours.hue(u"color_o_verite"), 0x7d1);
    QCOMPARE(colours.hue(u"color_red1"), 32); // decimal in defs_hues.scp
    // A name defined as 0 has a value, unlike the two names below, which have none.
    QCOMPARE(colours.hue(u"color_none"), 0);
    QVERIFY(!colours.hue(u"colors_all")); // {2 1001}: a random choice, no one hue
    QVERIFY(!colours.hue(u"color_text")); // -1
    QVERIFY(colours.namesOf(0x455).contains(u"color_dragonscale_black"_qs));
    // names() is called once for each end, so it has to keep returning a reference to one stored
    // list. Iterators into separate copies could not be compared, and gold is still used
    // afterwards.
    const auto gold = std::find_if(colours.names().cbegin(), colours.names().cend(),
                                   [](const ShardColours::Name &n) { return n.name == u"color_o_gold"; });
    QVERIFY(gold != colours.names().cend());
    // The place is the file's path within the pack and the line of the definition. Both are tied
    // to the stock pack, so lines added above it there change the number wanted here.
    QCOMPARE(gold->place.file, u"items/i_provisions_ore.scp"_qs);
    QCOMPARE(gold->place.line, 20);
}

void TestHues::laterDefinitionHolds()
{
    QTemporaryDir dir;
    // b.scp is listed before a.scp on purpose: reading in alphabetical order would let the 0999 of
    // b.scp win and fail the test.
    writeFile(dir.filePath(u"spheretables.scp"_qs), "[RESOURCES]\r\nb.scp\r\na.scp\r\n");
    writeFile(dir.filePath(u"a.scp"_qs), "[DEFNAME a]\r\ncolor_x 0455\r\ncolor_a 01\r\n");
    writeFile(dir.filePath(u"b.scp"_qs), "[DEFNAME b]\r\ncolor_x 0999\r\ncolor_b 02\r\n[ITEMDEF i_x]\r\ncolor_y=03\r\n");
    // In the folder but not in the list of spheretables.scp, so its color_x must not count either.
    writeFile(dir.filePath(u"unloaded.scp"_qs), "[DEFNAME c]\r\ncolor_x 0111\r\ncolor_c 03\r\n");
    const ShardColours colours(*ShardIndex::read(dir.path()));
    QCOMPARE(colours.hue(u"color_x"), 0x455); // a.scp loads after b.scp
    QCOMPARE(colours.hue(u"color_a"), 1);
    QCOMPARE(colours.hue(u"color_b"), 2);
    QVERIFY(!colours.hue(u"color_c")); // the server never reads it
    QVERIFY(!colours.hue(u"color_y")); // a key of an item, no name
    // The value that was replaced leaves no trace in the lookup by number: color_x is listed under
    // 0x455 only.
    QCOMPARE(colours.namesOf(0x999), QStringList());
}

void TestHues::hueCommand_data()
{
    QTest::addColumn<QStringList>("args"); // after "kestrith hue"; CLIENT and STOCK stand for the folders
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // its first line; the ramp follows it
    QTest::addColumn<QString>("err");
    // In these rows status 1 means that the value is no hue the command can show, and 2 that the
    // command line is wrong or something it needs is not there.
    QTest::newRow("hex") << QStringList{u"0455"_qs, u"--client"_qs, u"CLIENT"_qs} << 0
                         << u"0455: HairHue #1108\n"_qs << QString();
    QTest::newRow("decimal") << QStringList{u"1109"_qs, u"--client"_qs, u"CLIENT"_qs} << 0
                             << u"0455: HairHue #1108\n"_qs << QString();
    QTest::newRow("the shard's names for it")
        << QStringList{u"0455"_qs, u"--client"_qs, u"CLIENT"_qs, u"--scripts"_qs, u"STOCK"_qs} << 0
        << u"0455: HairHue #1108 (color_dragonscale_black, color_o_blackrock)\n"_qs << QString();
    QTest::newRow("a shard's name") << QStringList{u"color_o_gold"_qs, u"--client"_qs, u"CLIENT"_qs, u"--scripts"_qs, u"STOCK"_qs}
                                    << 0 << u"045e: Hue 1118 (color_o_gold)\n"_qs << QString();
    QTest::newRow("unnamed") << QStringList{u"04"_qs, u"--client"_qs, u"CLIENT"_qs} << 0 << u"04: (unnamed)\n"_qs << QString();
    // 0x461 is 1121, the first number after the last hue of the usual file. The %1 is filled with
    // the file's path in hueCommand(), as m_client differs from run to run.
    QTest::newRow("beyond the file") << QStringList{u"0461"_qs, u"--client"_qs, u"CLIENT"_qs} << 1 << QString()
                                     << u"kestrith hue: 0461 is hue 1121, and %1 holds hues 1 to 1120 only.\n"_qs;
    QTest::newRow("no hue") << QStringList{u"0"_qs, u"--client"_qs, u"CLIENT"_qs} << 1 << QString() << u"0 is no hue"_qs;
    QTest::newRow("an unknown name") << QStringList{u"color_nothing"_qs, u"--client"_qs, u"CLIENT"_qs, u"--scripts"_qs, u"STOCK"_qs}
                                     << 1 << QString() << u"neither a number nor a colour name"_qs;
    QTest::newRow("a name without a shard") << QStringList{u"color_o_gold"_qs, u"--client"_qs, u"CLIENT"_qs} << 2 << QString()
                                            << u"no shard to look it up in"_qs;
    // The stock scripts have no sphere.ini that leads to a client folder, and without --client
    // nothing else is left to try.
    QTest::newRow("no hues file") << QStringList{u"0455"_qs, u"--scripts"_qs, u"STOCK"_qs} << 2 << QString()
                                  << u"there is no sphere.ini beside"_qs;
    QTest::newRow("--client no folder") << QStringList{u"0455"_qs, u"--client"_qs, u"CLIENT/hues.mul"_qs} << 2 << QString()
                                        << u"is no folder"_qs;
    QTest::newRow("no value") << QStringList{u"--client"_qs, u"CLIENT"_qs} << 2 << QString() << u"name the hue"_qs;
    QTest::newRow("two values") << QStringList{u"01"_qs, u"02"_qs} << 2 << QString() << u"\"02\" is one too many"_qs;
}

void TestHues::hueCommand()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const QString stock = QStringLiteral(KESTRITH_STOCK_SHARD);
    if (args.contains(u"STOCK") && !QFileInfo(stock + u"/spheretables.scp"_qs).isFile())
        QSKIP("the stock pack is not there");
    // Replaced within each argument, not just where it is the whole of one, so that
    // CLIENT/hues.mul works too.
    for (QString &a : args)
        a.replace(u"CLIENT"_qs, m_client).replace(u"STOCK"_qs, stock);
    const CommandLine c = parseCommandLine(QStringList{u"kestrith"_qs, u"hue"_qs} + args);
    CommandOutcome outcome;
    // A refused command line has nothing to run. Its outcome is put together here from status 2
    // and the parser's message, so that all rows pass through the same checks below.
    if (c.action == CommandLine::Action::Refuse)
        outcome = {2, {}, c.error};
    else {
        QCOMPARE(int(c.action), int(CommandLine::Action::Hue));
        outcome = runHue(c.hue);
    }
    QCOMPARE(outcome.exitCode, status);
    if (!out.isEmpty()) {
        // The 32 colours of the hue the first line names, eight a line.
        const int hue = *Hues::parse(out.section(u':', 0, 0));
        // A space follows each colour except the eighth of a line, which a newline follows: at i =
        // 7, (7 + 1) % 8 is 0. That makes four lines with no space at their ends.
        for (int i = 0; i < 32; ++i)
            out += Hues::rgbText(HuesFixture::rgb(hue, i)) + ((i + 1) % 8 ? u' ' : u'\n');
    }
    QCOMPARE(QString::fromLocal8Bit(outcome.out), out);
    const QString wantErr = err.contains(u"%1") ? err.arg(QDir::toNativeSeparators(m_client + u"/hues.mul"_qs)) : err;
    // A wanted message that ends in a newline is compared whole. One without is a fragment to be
    // found in the message.
    if (wantErr.endsWith(u'\n'))
        QCOMPARE(outcome.error, wantErr);
    else
        QVERIFY2(outcome.error.contains(wantErr), qPrintable(outcome.error));
}

void TestHues::hueCommandPicture()
{
    const QString png = m_dir.filePath(u"ramp.png"_qs);
    const CommandLine c = parseCommandLine({u"kestrith"_qs, u"hue"_qs, u"0455"_qs, u"--client"_qs, m_client, u"--png"_qs, png});
    QCOMPARE(runHue(c.hue).exitCode, 0);
    const QImage image(png);
    // One band for each colour of the ramp, side by side.
    QCOMPARE(image.size(), QSize(32 * hueBandWidth, hueBandHeight));
    // The four corners of each band are tested, so a band that is a pixel too wide, too narrow or
    // out of place is noticed. For the last band the right edge is 32 * hueBandWidth - 1, the last
    // column of the picture. The mask drops the alpha byte, which the fixture's colours lack.
    for (int i = 0; i < 32; ++i)
        for (int x : {i * hueBandWidth, i * hueBandWidth + hueBandWidth - 1})
            for (int y : {0, hueBandHeight - 1})
                QCOMPARE(image.pixel(x, y) & 0xffffff, HuesFixture::rgb(1109, i));

    // A picture that cannot be written says so, and leaves what was there.
    const QString folder = m_dir.filePath(u"ramp-folder"_qs);
    // A folder in the picture's place makes the writing fail on any platform, with no need to
    // change permissions.
    QVERIFY(QDir().mkpath(folder));
    const CommandLine bad = parseCommandLine({u"kestrith"_qs, u"hue"_qs, u"0455"_qs, u"--client"_qs, m_client, u"--png"_qs, folder});
    const CommandOutcome outcome = runHue(bad.hue);
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY2(outcome.error.contains(u"could not be written"), qPrintable(outcome.error));
    QVERIFY(QFileInfo(folder).isDir());
    // Beyond the file, no picture is written.
    const QString none = m_dir.filePath(u"none.png"_qs);
    // 0999 is hue 2457, far beyond the 1120 of the file. The status is 1 as without --png, and the
    // hue has to be checked before the picture is made.
    QCOMPARE(runHue(parseCommandLine({u"kestrith"_qs, u"hue"_qs, u"0999"_qs, u"--client"_qs, m_client, u"--png"_qs, none}).hue)
                 .exitCode, 1);
    QVERIFY(!QFileInfo::exists(none));
}

QTEST_GUILESS_MAIN(TestHues)
#include "tst_hues.moc"
