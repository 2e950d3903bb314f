// The command line: its options, and `kestrith generate` checked against the
// families' own builders in-process, against the real windows, and as a real
// process without a display (exit status, standard output's bytes, -o);
// the findings against the stock Source-X pack before generate writes, and
// `kestrith check`.
// One file, long: the options and the three commands share its helpers that
// run kestrith in-process and as a real process, and its tables of invocations.

#include "cli/commandline.h"
#include "generators/metal.h"
#include "core/fieldtext.h"
#include "shard/findings.h"
#include "generators/editors.h"
#include "shardcopy.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

using Fields = QHash<QString, QString>;

// What a family's builder writes for its defaults changed by fields.
QString built(const Editor &editor, const QString &entry, Server server, const Fields &fields = {},
              std::optional<bool> arrow = {})
{
    // Starts from the form's defaults, so a row names only the fields it changes. A key the form
    // does not have stops the whole run with qFatal: operator[] would otherwise insert the
    // misspelt key without a word, and the expected text would not carry the change the row meant.
    Inputs in = defaultInputs(editor.form);
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (!in.fields.contains(it.key()))
            qFatal("%s has no field %s", qPrintable(editor.form.name), qPrintable(it.key()));
        in.fields[it.key()] = it.value();
    }
    // With no value given, the form's own choice stands. Otherwise the two options are set as
    // opposites, never both on: false gives Option1 off and Option2 on, which is what the row for
    // --arrow no compares with.
    if (arrow) {
        in.options[u"Option1"_qs] = *arrow;
        in.options[u"Option2"_qs] = !*arrow;
    }
    // Forms without a list, such as the ores, are called with an empty entry. The result is
    // unwrapped by value() without a look at a failure, so this helper is only for inputs the
    // builder accepts.
    in.selected = entry;
    return editor.family.generate(in, server).value();
}

// The shown order of each list, as a user reads it in the windows.
const QStringList swordsShown{"Broad Sword", "Cutlass", "Katana", "LongSword", "LongSword B", "Scimitar", "Viking Sword"};
// The entries are looked up by their exact text, both in the windows' lists and on the command
// line, so the spelling here, "Executionner's Axe" included, has to stay the one the form uses.
// The order counts too: metal() puts the blocks together in it.
const QStringList axesShown{"War Axe", "Large Battle Axe", "Two Handed Axe", "PickAxe", "Hatchet",
                            "Executionner's Axe", "Battle Axe", "Axe", "Double Axe"};
const QStringList bowsShown{"Bow", "Crossbow", "Heavy Crossbow"};

// The expected text of a whole metal: the ores, the full armor, then each sword, axe and bow in
// the shown order, 1 + 1 + 7 + 9 + 3 = 21 blocks. The fields in all go to each family that has
// them. Those in one go to a single family, which is found by the address of its editor, so the
// accessors have to return the same object at each call.
QString metal(Server server, const Fields &all = {}, const QHash<const Editor *, Fields> &one = {})
{
    // Drops the shared fields a form does not have, because built() would stop the run on them:
    // txtColor_ingot, for instance, is handed to all families at once. The fields of one are not
    // filtered, so a wrong name there still stops the run.
    const auto fieldsOf = [&](const Editor &e) {
        Fields f;
        const Inputs defaults = defaultInputs(e.form);
        for (auto it = all.begin(); it != all.end(); ++it)
            if (defaults.fields.contains(it.key()))
                f.insert(it.key(), it.value());
        // Comes after the shared fields because inserting a hash replaces the values of keys
        // already there: a family's own value wins over the shared one.
        f.insert(one.value(&e));
        return f;
    };
    QStringList blocks{built(oresEditor(), {}, server, fieldsOf(oresEditor())),
                       built(armorsEditor(), u"Full Armor"_qs, server, fieldsOf(armorsEditor()))};
    for (const QString &s : swordsShown)
        blocks.append(built(swordsEditor(), s, server, fieldsOf(swordsEditor())));
    for (const QString &a : axesShown)
        blocks.append(built(axesEditor(), a, server, fieldsOf(axesEditor())));
    for (const QString &b : bowsShown)
        blocks.append(built(bowEditor(), b, server, fieldsOf(bowEditor())));
    // A block ends without a line break, so the first CR LF of the separator ends its last line
    // and the second makes the empty line between two blocks. Nothing follows the last block.
    return blocks.join(u"\r\n\r\n"_qs);
}

// A refusal is one line that shows what was typed without its controls.
void verifyOneVisibleLine(const QString &text)
{
    // The one line break allowed is the last character, which is taken off before the rest is
    // looked at. The rest is tested as UCS-4 code points, so that a character beyond U+FFFF is
    // judged whole and not as two surrogate halves.
    QVERIFY2(text.endsWith(u'\n'), qPrintable(text));
    const QList<uint> characters = text.chopped(1).toUcs4();
    for (uint c : characters)
        QVERIFY2(!FieldText::isUnwanted(c), qPrintable(FieldText::shown(text)));
}

#ifdef Q_OS_WIN
const char *const noSymbolicLinks = "the links are symbolic links, which Windows makes only with a privilege "
                                    "(QFile::link makes a shortcut there, which the file system does not follow)";
#endif

// A path as the program's messages show it: with the system's separators.
QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

CommandLine parsed(const QStringList &args)
{
    // The parser expects a full argument list with the program's name in front, as main() gets it.
    // Without it the first real argument would be taken for the name.
    return parseCommandLine(QStringList{u"kestrith"_qs} + args);
}

// What a finished process left behind. The status stays -1 for a process that crashed, so a crash
// cannot pass for one of the exit codes the tests expect: 0, 1 or 2.
struct Run
{
    int status = -1;
    QByteArray out, err;
};

// The file where the real program run() starts keeps its settings, in a
// folder of the test's: on Linux the user's store under XDG_CONFIG_HOME; on
// Windows, whose store is the registry (the Wine prefix's, which every test
// shares), the kestrith.ini of a portable copy of the program in the folder.
QString settingsFileIn(const QString &configDir)
{
#ifdef Q_OS_WIN
    return configDir + u"/kestrith.ini"_qs;
#else
    return configDir + u"/Kestrith/Kestrith.conf"_qs;
#endif
}

// A copy of the program in folder with a kestrith.ini beside it, its DLLs
// found on the path as the original's are.
QString portableCopy(const QString &folder)
{
    // Copied once for each folder. A test that calls run() several times with the same folder gets
    // the same copy again, since QFile::copy does not overwrite and would report a failure.
    const QString copy = folder + u'/' + QFileInfo(QStringLiteral(KESTRITH_PROGRAM)).fileName();
    if (!QFileInfo::exists(copy) && !QFile::copy(QStringLiteral(KESTRITH_PROGRAM), copy))
        qFatal("could not copy the program into %s", qPrintable(folder));
    // Only a missing kestrith.ini is made. A test may have written its settings there before the
    // first run, and opening the file for writing would empty it.
    QFile ini(folder + u"/kestrith.ini"_qs);
    if (!ini.exists() && !ini.open(QIODevice::WriteOnly))
        qFatal("could not make %s", qPrintable(ini.fileName()));
    return copy;
}

// The program run() starts with its settings in configDir.
QString programFor(const QString &configDir)
{
#ifdef Q_OS_WIN
    return portableCopy(configDir);
#else
    Q_UNUSED(configDir);
    return QStringLiteral(KESTRITH_PROGRAM);
#endif
}

// The real program (or a shell that starts it), with no display and a
// settings folder of its own; inChild runs in the child before it starts.
Run runProgram(const QString &program, const QStringList &args, const QString &workDir, const QString &configDir,
               const std::function<void()> &inChild = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Taken out of the child's environment whatever the test itself was started with.
    // QT_QPA_PLATFORM has to go as well: a platform set there, such as offscreen, would let the
    // windows open without a display and theWindowsWithoutADisplay() would test nothing.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // Set after the copy of the system's environment, so it replaces the folder initTestCase() put
    // there: each test decides which settings its program finds.
    env.insert(u"XDG_CONFIG_HOME"_qs, configDir);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workDir);
#ifdef Q_OS_UNIX
    // The function runs in the child after QProcess has set up the standard streams and before the
    // program is loaded, which is what lets a test close one of them. Only calls allowed between
    // fork and exec, such as close(), belong in it.
    if (inChild)
        p.setChildProcessModifier(inChild);
#else
    Q_UNUSED(inChild); // (callers pass one on Unix only)
#endif
    p.start(program, args);
    // This is false for a program that could not be started as well as for one still running after
    // 30 seconds. Both stop the whole test run, so a caller never gets a Run without a finished
    // process behind it.
    if (!p.waitForFinished(30000))
        qFatal("kestrith did not finish");
    Run r{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
          p.readAllStandardError()};
#ifdef Q_OS_WIN
    // Standard error is in text mode there, as a console program's messages
    // are: its lines end in CR LF. (Standard output carries bytes.)
    r.err.replace("\r\n", "\n");
#endif
    return r;
}

// The usual way to start the program. Tests that need another program, such as a shell or a
// portable copy, or something done in the child first, call runProgram() themselves.
Run run(const QStringList &args, const QString &workDir, const QString &configDir)
{
    return runProgram(programFor(configDir), args, workDir, configDir);
}

} // namespace

// For the column of type Server in settingsFile_data(): Qt Test keeps the values of its columns by
// their meta-type.
Q_DECLARE_METATYPE(Server)

class TestCli : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls the slot with the _data suffix first and then the slot of the same name once
    // for each row. Both have to be declared here as private slots, or the rows are not found.
    void options_data();
    void options();
    void aFileToOpen_data();
    void aFileToOpen();
    void generateWritesWhatTheBuildersWrite_data();
    void generateWritesWhatTheBuildersWrite();
    void badInputIsRefused_data();
    void badInputIsRefused();
    void helpFitsEightyColumns_data();
    void helpFitsEightyColumns();
    void argumentsThatAreNotText_data();
    void argumentsThatAreNotText();
    void listNamesEveryFieldWithItsLabel();
    void aWholeMetalEqualsTheWindowsTexts();
    void theMetalWindowsRequestEqualsTheCommandLine();
    void aMetalLikeAMaterial_data();
    void aMetalLikeAMaterial();
    void theOreIsMinedAsTheModels_data();
    void theOreIsMinedAsTheModels();
    void aMaterialTheShardHasNot();
    void aMetalsNameAsTheServerReadsIt_data();
    void aMetalsNameAsTheServerReadsIt();
    void realProcess();
    void theWindowsWithoutADisplay();
    void realProcessWithoutItsStreamsOrText();
    void settingsFile_data();
    void settingsFile();
    void aPortableCopyKeepsItsSettingsBesideIt();
    void noFontIsSaid();
    void findingLines_data();
    void findingLines();
    void generateChecksAgainstTheShard_data();
    void generateChecksAgainstTheShard();
    void badScriptsFolders_data();
    void badScriptsFolders();
    void theRememberedFolderHolds();
    void generateMakesTheShardsMissingFolder_data();
    void generateMakesTheShardsMissingFolder();
    void checkExistingFiles();
    void checkSaysWhatTheServerReadsOtherwise();
    void checkListsEachRealFileOnce_data();
    void checkListsEachRealFileOnce();
    void scriptsFolderThatLoops();
    void checkSaysAFileItCannotRead_data();
    void checkSaysAFileItCannotRead();

private:
    PrivateSettings m_settings; // the in-process runs' settings: none remembered
};

// Qt Test runs this before all other slots, and a failed check here keeps them from running at
// all, so no test can go on with the user's settings.
void TestCli::initTestCase()
{
    // In-process runs read the settings too: never the user's own.
    QVERIFY(m_settings.isValid());
    // Changes the environment of this process, which a plain QProcess hands on to its child. The
    // run against /dev/full in realProcess() relies on it; runProgram() puts a folder of its own
    // over it.
    qputenv("XDG_CONFIG_HOME", m_settings.path().toLocal8Bit()); // and the programs started without run()
}

void TestCli::options_data()
{
    // The column action holds the enumerator as an int, which Qt Test can store and print as it
    // is. The column says holds a part of the expected text, not the whole.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("says");
    using A = CommandLine::Action;
    QTest::newRow("nothing") << QStringList{} << int(A::RunWindows) << "";
    QTest::newRow("--server source-x") << QStringList{"--server", "source-x"} << int(A::RunWindows) << "";
    QTest::newRow("--scripts for the windows") << QStringList{"--scripts", "."} << int(A::RunWindows) << "";
    QTest::newRow("--help") << QStringList{"--help"} << int(A::Print) << "--server <server>";
    QTest::newRow("-v") << QStringList{"-v"} << int(A::Print) << "kestrith 1.0\n";
    QTest::newRow("generate --help") << QStringList{"generate", "--help"} << int(A::Print) << "--set <field=value>";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << int(A::Refuse) << "Unknown option 'bogus'";
    // Each command has its own options: --name is known after generate, but on its own it is as
    // unknown as --bogus.
    QTest::newRow("generate's option alone") << QStringList{"--name", "x"} << int(A::Refuse) << "Unknown option 'name'";
    QTest::newRow("bad server") << QStringList{"--server", "56"} << int(A::Refuse)
                                << "Unknown server \"56\"; choose one of: 55i, source-x.";
    QTest::newRow("server without value") << QStringList{"--server"} << int(A::Refuse) << "Missing value";
    QTest::newRow("unknown command") << QStringList{"make"} << int(A::Refuse) << "Unknown command \"make\"";
    // The command check has a --scripts of its own, so the option has to come after it. This is
    // not so for every option: generate is accepted after --server, as a row of
    // generateWritesWhatTheBuildersWrite_data() shows.
    QTest::newRow("check after an option") << QStringList{"--scripts", ".", "check", "x.scp"} << int(A::Refuse)
                                           << "\"check\" takes options of its own: name it first";
    QTest::newRow("check --help") << QStringList{"check", "--help"} << int(A::Print) << "--scripts <folder>";
    QTest::newRow("check without a file") << QStringList{"check", "--scripts", "."} << int(A::Refuse)
                                          << "kestrith check: name the script files to check.";
    QTest::newRow("bad arrow") << QStringList{"generate", "bows", "Bow", "--arrow", "maybe"} << int(A::Refuse)
                               << "--arrow: \"maybe\" is neither yes nor no.";
    QTest::newRow("--set without =") << QStringList{"generate", "ores", "--set", "txtName"} << int(A::Refuse)
                                     << "write FIELD=VALUE";
    // A shell splits an entry typed without quotes into two arguments. The second word is refused
    // and not joined to the first, so the user learns that the quotes were missing.
    QTest::newRow("unquoted entry") << QStringList{"generate", "axes", "War", "Axe"} << int(A::Refuse)
                                    << "\"Axe\" is one too many";
    // A dot before the = splits the setting into family and field. A setting with one half empty
    // is refused here by the parser already, while names that are merely unknown pass it and are
    // refused by runGenerate(), as in badInputIsRefused().
    QTest::newRow("--set with an empty family") << QStringList{"generate", "swords", "Katana", "--set", ".txtArm=1"}
                                                << int(A::Refuse) << "--set \".txtArm=1\": FAMILY.FIELD=VALUE names both";
    QTest::newRow("--set with an empty field") << QStringList{"generate", "swords", "Katana", "--set", "swords.=1"}
                                               << int(A::Refuse) << "--set \"swords.=1\": FAMILY.FIELD=VALUE names both";
    // Qt's own options are the windows', passed on to Qt.
    QTest::newRow("-style Fusion") << QStringList{"-style", "Fusion"} << int(A::RunWindows) << "";
    // Some of these options take the next argument as their value (-platform xcb, -display :0),
    // -reverse takes none, and --style=Fusion carries its own. A parser that counted wrongly would
    // take xcb or :0 for a command or a file to open.
    QTest::newRow("Qt's options among ours")
        << QStringList{"-platform", "xcb", "-reverse", "--server", "source-x", "-display", ":0", "--style=Fusion"}
        << int(A::RunWindows) << "";
    QTest::newRow("Qt's option with a command") << QStringList{"generate", "ores", "-style", "Fusion"} << int(A::Refuse)
                                                << "-style is an option of Qt's, for the windows; \"generate\" opens none";
    QTest::newRow("Qt's option with hook") << QStringList{"hook", "x.scp", "-reverse"} << int(A::Refuse)
                                           << "-reverse is an option of Qt's";
    // Here -style is the value of -o, the name of a file. The search for Qt's options must not
    // look at words that belong to an option of the program's own.
    QTest::newRow("a value of ours that looks like Qt's") << QStringList{"generate", "ores", "-o", "-style"}
                                                          << int(A::Generate) << "";
    QTest::newRow("--weight without --hook") << QStringList{"generate", "metal", "--weight", "3"} << int(A::Refuse)
                                             << "--weight is the weight the hook gives the ore: give it with --hook.";
    // A single blank counts as no name at all, so the refusal comes from the parser and not from a
    // search through the shard.
    QTest::newRow("--like with nothing") << QStringList{"generate", "metal", "--like", " "} << int(A::Refuse)
                                         << "--like: name a material";
    // What was typed is shown with its controls written out.
    QTest::newRow("bad server, with a line break") << QStringList{"--server", "55i\nx"} << int(A::Refuse)
                                                   << "Unknown server \"55i\\nx\"";
    QTest::newRow("unknown option, with a tab") << QStringList{"--bo\tgus"} << int(A::Refuse)
                                                << "Unknown option 'bo\\tgus'";
    QTest::newRow("bad arrow, with U+2028") << QStringList{"generate", "bows", "Bow", "--arrow", u"yes\u2028"_qs}
                                            << int(A::Refuse) << "--arrow: \"yesU+2028\" is neither";
    // A tab and a line feed are written as \t and \n, other controls by their code: ESC becomes
    // U+001B. The raw character would reach the terminal and there act as a command.
    QTest::newRow("unknown command, with ESC") << QStringList{"gen\x1b[2J"} << int(A::Refuse)
                                               << "Unknown command \"genU+001B[2J\"";
}

void TestCli::options()
{
    QFETCH(QStringList, args);
    QFETCH(int, action);
    QFETCH(QString, says);
    const CommandLine c = parsed(args);
    QCOMPARE(int(c.action), action);
    // A refusal carries its text in error; the help and version pages carry theirs in output.
    const QString text = c.action == CommandLine::Action::Refuse ? c.error : c.output;
    QVERIFY2(text.contains(says), qPrintable(text));
    // The folder has to come through just as it was typed. The index at + 1 exists, since
    // --scripts without a value would be a refusal, and refusals are left out by the condition.
    if (const qsizetype at = args.indexOf(u"--scripts"_qs); at >= 0 && c.action != CommandLine::Action::Refuse)
        QCOMPARE(c.scripts, std::optional<QString>(args.at(at + 1)));
    if (c.action == CommandLine::Action::Refuse) {
        // Refusals of the command check name it in front, hence the two beginnings. Whichever it
        // is, the text has to be one line without controls.
        QVERIFY(c.error.startsWith(u"kestrith: ") || c.error.startsWith(u"kestrith check: "));
        verifyOneVisibleLine(c.error);
    }
}

void TestCli::aFileToOpen_data()
{
    // The names in args are typed as a user would, relative to the folder aFileToOpen() fills. Of
    // these names, gone.scp, sub/gone and fire are left out there on purpose, so that the refusals
    // can be seen.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");  // relative to the current folder; empty for none
    QTest::addColumn<QString>("says");  // what the refusal or the help says
    QTest::newRow("a script") << QStringList{"fire.scp"} << "fire.scp" << "";
    QTest::newRow("after the run's options") << QStringList{"--server", "source-x", "--scripts", "scripts", "fire.scp"}
                                             << "fire.scp" << "";
    QTest::newRow("in a folder") << QStringList{"sub/deep.scp"} << "sub/deep.scp" << "";
    // The test's folder is not known while the rows are made, so <here> stands for its path until
    // aFileToOpen() puts it in.
    QTest::newRow("absolute") << QStringList{"<here>/sub/deep.scp"} << "sub/deep.scp" << "";
    QTest::newRow("no extension") << QStringList{"notes"} << "notes" << "";
    // After -- nothing is an option any more, so a file whose name begins with a dash can still be
    // opened.
    QTest::newRow("after --") << QStringList{"--", "-x.scp"} << "-x.scp" << "";
    QTest::newRow("a command before a file of its name") << QStringList{"check"} << ""
                                                         << "kestrith check: name the script files to check.";
    QTest::newRow("./ makes it the file") << QStringList{"./check"} << "check" << "";
    QTest::newRow("no such file") << QStringList{"gone.scp"} << ""
                                  << "kestrith: There is no file \"gone.scp\"; nothing was opened.\n";
    QTest::newRow("no such file in a folder")
        << QStringList{"sub/gone"} << ""
        << u"kestrith: There is no file \"%1\"; nothing was opened.\n"_qs.arg(QDir::toNativeSeparators(u"sub/gone"_qs));
    QTest::newRow("a folder") << QStringList{"scripts"} << "" << "kestrith: \"scripts\" is a folder: name a script file";
    QTest::newRow("two files") << QStringList{"fire.scp", "notes"} << ""
                               << "kestrith: Name one file to open; \"notes\" is one too many";
    // The name fire has neither an extension nor a folder in it, so it is taken for a mistyped
    // command. gone.scp and sub/gone look like files and are said to be missing, and notes opens
    // without an extension because it exists.
    QTest::newRow("a word is no file") << QStringList{"fire"} << "" << "kestrith: Unknown command \"fire\"";
    QTest::newRow("--help names it") << QStringList{"--help"} << "" << "[command | file]";
}

// A name that is no command opens its file in the script window, as "Open
// with" starts the program; one that only looks like a file is refused.
void TestCli::aFileToOpen()
{
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    QFETCH(QString, says);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(u"sub"_qs) && QDir(dir.path()).mkpath(u"scripts"_qs));
    // Empty files are enough, since the parser is only asked which one it picks. A file named
    // check is among them so that the command can be seen to win over a file of the same name.
    for (const char *name : {"fire.scp", "notes", "check", "-x.scp", "sub/deep.scp"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString here = QDir::currentPath();
    // Relative names are looked up in the process's current folder. It is changed for the parse
    // alone and set back before the checks on the result, because a failed check returns at once
    // and would leave the later tests in a folder that is about to be deleted.
    QVERIFY(QDir::setCurrent(dir.path()));
    args.replaceInStrings(u"<here>"_qs, dir.path());
    const CommandLine c = parsed(args);
    QVERIFY(QDir::setCurrent(here));

    if (!file.isEmpty()) {
        QCOMPARE(int(c.action), int(CommandLine::Action::RunWindows));
        // The path has to be absolute: the current folder is already another one here, and a
        // relative name would no longer lead to the file.
        QCOMPARE(c.file, std::optional<QString>(QFileInfo(dir.filePath(file)).absoluteFilePath()));
        return;
    }
    // A refusal or a help page must not carry a file as well, or a caller that looks at the file
    // first would open it.
    QVERIFY(!c.file);
    const QString text = c.action == CommandLine::Action::Refuse ? c.error : c.output;
    QVERIFY2(text.contains(says), qPrintable(text));
    if (c.action == CommandLine::Action::Refuse)
        verifyOneVisibleLine(c.error);
}

void TestCli::generateWritesWhatTheBuildersWrite_data()
{
    // The expected texts are worked out by built() and metal() while the rows are made. The
    // command is thus compared with the families' builders themselves, and a change in a builder
    // needs no change here.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");
    const Server x = Server::SourceX, v55 = Server::Sphere55i;
    QTest::newRow("ores") << QStringList{"generate", "ores", "--server", "55i"} << built(oresEditor(), {}, v55);
    QTest::newRow("ores, Source-X") << QStringList{"--server", "source-x", "generate", "ores"}
                                    << built(oresEditor(), {}, x);
    QTest::newRow("full armor") << QStringList{"generate", "armor", "Full Armor", "--server", "55i"}
                                << built(armorsEditor(), u"Full Armor"_qs, v55);
    QTest::newRow("War Axe, Source-X") << QStringList{"generate", "axes", "War Axe", "--server", "source-x"}
                                       << built(axesEditor(), u"War Axe"_qs, x);
    // The empty braces are the changed fields, none; the false after them turns Option1 off and
    // Option2 on, which is what --arrow no has to do.
    QTest::newRow("heavy crossbow without arrows")
        << QStringList{"generate", "bows", "Heavy Crossbow", "--arrow", "no", "--server", "source-x"}
        << built(bowEditor(), u"Heavy Crossbow"_qs, x, {}, false);
    QTest::newRow("--set in every family that has the field")
        << QStringList{"generate", "swords", "Katana", "--set", "txtArm=40", "--server", "55i"}
        << built(swordsEditor(), u"Katana"_qs, v55, {{"txtArm", "40"}});
    QTest::newRow("-o - is standard output") << QStringList{"generate", "ores", "-o", "-", "--server", "55i"}
                                             << built(oresEditor(), {}, v55);
    QTest::newRow("--server in capitals") << QStringList{"generate", "ores", "--server", "SOURCE-X"}
                                          << built(oresEditor(), {}, x);
    // The dotted name reaches the seven sword blocks only. The armor has a txtArm too, with
    // another meaning, and it has to keep its default here.
    QTest::newRow("--set of a family that metal writes")
        << QStringList{"generate", "metal", "--set", "swords.txtArm=40", "--server", "55i"}
        << metal(v55, {}, {{&swordsEditor(), {{"txtArm", "40"}}}});
    QTest::newRow("--set for this family")
        << QStringList{"generate", "swords", "Cutlass", "--set", "swords.txtArm=40", "--server", "55i"}
        << built(swordsEditor(), u"Cutlass"_qs, v55, {{"txtArm", "40"}});
    // Only the first = separates field and value: the field is txtHits and the value {10 20}=x,
    // with its blank and its second = kept.
    QTest::newRow("a value with = and spaces")
        << QStringList{"generate", "axes", "Axe", "--set", "txtHits={10 20}=x", "--server", "55i"}
        << built(axesEditor(), u"Axe"_qs, v55, {{"txtHits", "{10 20}=x"}});
    // The name becomes a script name in lower case with an underscore for the blank, so Dark Gold
    // gives i_ingot_dark_gold. The amount 15 and the two blanks after it stay as they are in the
    // field's default.
    QTest::newRow("--name: the resources follow it")
        << QStringList{"generate", "bows", "Bow", "--name", "Dark Gold", "--server", "55i"}
        << built(bowEditor(), u"Bow"_qs, v55, {{"txtName", "Dark Gold"}, {"txtRessources", "15  i_ingot_dark_gold"}});
    QTest::newRow("--name with resources set: the setting holds")
        << QStringList{"generate", "armor", "Chest", "--name", "Gold", "--set", "armor.txtRessources=3 i_gem",
                       "--server", "55i"}
        << built(armorsEditor(), u"Chest"_qs, v55, {{"txtName", "Gold"}, {"txtRessources", "3 i_gem"}});
    QTest::newRow("--color: both colours of the ores")
        << QStringList{"generate", "ores", "--color", "0501", "--server", "55i"}
        << built(oresEditor(), {}, v55, {{"txtColor", "0501"}, {"txtColor_ingot", "0501"}});
    QTest::newRow("--set after --color wins")
        << QStringList{"generate", "ores", "--color", "0501", "--set", "txtColor_ingot=0600", "--server", "55i"}
        << built(oresEditor(), {}, v55, {{"txtColor", "0501"}, {"txtColor_ingot", "0600"}});
    QTest::newRow("metal, 55i") << QStringList{"generate", "metal", "--server", "55i"} << metal(v55);
    // Only the ingot follows the name; the amounts differ by family, 10 for armor and swords and
    // 15 for axes and bows. The damage is set for the axes alone, so it shows up in their nine
    // blocks and in no other.
    QTest::newRow("metal, Source-X, named, one family's field")
        << QStringList{"generate", "metal", "--name", "Gold", "--color", "0501", "--set", "axes.txtDam=9,12",
                       "--server", "source-x"}
        << metal(x,
                 {{"txtName", "Gold"}, {"txtColor", "0501"}, {"txtColor_ingot", "0501"}},
                 {{&armorsEditor(), {{"txtRessources", "10  i_ingot_gold"}}},
                  {&swordsEditor(), {{"txtRessources", "10  i_ingot_gold"}}},
                  {&axesEditor(), {{"txtRessources", "15  i_ingot_gold"}, {"txtDam", "9,12"}}},
                  {&bowEditor(), {{"txtRessources", "15  i_ingot_gold"}}}});
}

void TestCli::generateWritesWhatTheBuildersWrite()
{
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    const CommandLine c = parsed(args);
    QCOMPARE(int(c.action), int(CommandLine::Action::Generate));
    const CommandOutcome outcome = runGenerate(c.generate);
    // The error is compared first so that a failure shows its reason. It has to be empty, which
    // rules out warnings as well: these runs name no shard and the private settings remember none,
    // so there is nothing to warn about.
    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(QString::fromUtf8(outcome.out), expected);
}

void TestCli::badInputIsRefused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("says");
    QTest::newRow("no family") << QStringList{"generate"}
                               << "name a family: ores, armor, swords, axes, bows, metal.";
    QTest::newRow("unknown family") << QStringList{"generate", "shields"}
                                    << "unknown family \"shields\"; choose one of: ores, armor, swords, axes, bows, metal.";
    QTest::newRow("a list and no entry") << QStringList{"generate", "bows"}
                                         << "bows needs an entry; choose one of: \"Bow\", \"Crossbow\", \"Heavy Crossbow\".";
    // Entries are matched with their capitals, unlike the value of --server, where SOURCE-X is
    // accepted.
    QTest::newRow("entry not exact") << QStringList{"generate", "axes", "war axe"} << "axes has no entry \"war axe\"";
    QTest::newRow("ores have no list") << QStringList{"generate", "ores", "Iron"} << "ores has no list";
    QTest::newRow("metal takes no entry") << QStringList{"generate", "metal", "Bow"} << "metal takes no entry";
    // A field without a family is looked for in all of them, so only a name that none has is
    // refused. With a family in front, as in the next row, it has to be a field of that very
    // family.
    QTest::newRow("unknown field") << QStringList{"generate", "ores", "--set", "txtFoo=1"}
                                   << "no family has a field \"txtFoo\"; the fields are: txtName,";
    QTest::newRow("field of another family") << QStringList{"generate", "ores", "--set", "ores.txtArm=1"}
                                             << "ores has no field \"txtArm\"; its fields are: txtName,";
    QTest::newRow("unknown family in --set") << QStringList{"generate", "ores", "--set", "ore.txtName=1"}
                                             << "unknown family \"ore\"";
    // A script is read line by line, so a line break inside a value would turn its rest into a
    // line of its own. Such values are refused before anything is written, and the message gives
    // the character's code because the character itself cannot be seen.
    QTest::newRow("LF in --name") << QStringList{"generate", "ores", "--name", "a\nb"} << "--name holds a line break (U+000A)";
    QTest::newRow("CR in --color") << QStringList{"generate", "ores", "--color", "1\r"} << "--color holds a line break (U+000D)";
    QTest::newRow("U+2028 in --set") << QStringList{"generate", "ores", "--set", u"txtVal=1\u20282"_qs}
                                     << "--set txtVal holds a line break (U+2028)";
    // U+FDD0 is one of Unicode's noncharacters, which are not meant to stand in a text that is
    // passed on.
    QTest::newRow("U+FDD0 in --set") << QStringList{"generate", "ores", "--set", u"txtVal=\uFDD0"_qs}
                                     << "(U+FDD0)";
    QTest::newRow("VT in --name") << QStringList{"generate", "ores", "--name", "a\vb"} << "(U+000B)";
    QTest::newRow("tab in --name") << QStringList{"generate", "ores", "--name", "a\tb"}
                                   << "--name holds a control character (U+0009)";
    QTest::newRow("SOH in --set") << QStringList{"generate", "ores", "--set", "txtVal=\x01"}
                                          << "--set txtVal holds a control character (U+0001)";
    QTest::newRow("DEL in --color") << QStringList{"generate", "ores", "--color", "05\x7f"} << "control character (U+007F)";
    QTest::newRow("C1 in --name") << QStringList{"generate", "ores", "--name", u"a\u009bb"_qs} << "control character (U+009B)";
    QTest::newRow("zero-width space") << QStringList{"generate", "ores", "--name", u"Go\u200Bld"_qs}
                                      << "--name holds an invisible character (U+200B)";
    QTest::newRow("zero-width joiner") << QStringList{"generate", "ores", "--name", u"Go\u200Dld"_qs} << "(U+200D)";
    QTest::newRow("byte order mark") << QStringList{"generate", "ores", "--color", u"\uFEFF0501"_qs}
                                     << "--color holds an invisible character (U+FEFF)";
    // U+202E makes the text after it show from right to left, so a script would read differently
    // on the screen from what its bytes say.
    QTest::newRow("right-to-left override") << QStringList{"generate", "ores", "--set", u"txtName=\u202Eplh"_qs}
                                            << "invisible character (U+202E)";
    QTest::newRow("left-to-right embedding") << QStringList{"generate", "ores", "--set", u"txtName=\u202Aa"_qs} << "(U+202A)";
    QTest::newRow("first strong isolate") << QStringList{"generate", "ores", "--name", u"\u2068x"_qs} << "(U+2068)";
    QTest::newRow("pop directional isolate") << QStringList{"generate", "ores", "--name", u"x\u2069"_qs} << "(U+2069)";
    // U+2070 is a superscript zero and comes right after the invisible format characters that end
    // at U+206F. A range one too long would refuse it as invisible; here it has to get as far as
    // the search for the field.
    QTest::newRow("U+2070 is visible: an unknown field is the fault")
        << QStringList{"generate", "ores", "--set", u"txt\u2070=1"_qs} << u"no family has a field \"txt\u2070\""_qs;
    // What was typed is shown with its controls written out.
    QTest::newRow("entry with a tab") << QStringList{"generate", "axes", "War\tAxe"}
                                      << "axes has no entry \"War\\tAxe\"";
    QTest::newRow("field with a line break") << QStringList{"generate", "ores", "--set", "txt\nVal=1"}
                                             << "no family has a field \"txt\\nVal\"";
    QTest::newRow("family with U+2028") << QStringList{"generate", u"ores\u2028"_qs}
                                        << "unknown family \"oresU+2028\"";
    // The setting itself is a valid one, but the command writes only the armor. It is refused
    // instead of being dropped without a word.
    QTest::newRow("--set of a family not written")
        << QStringList{"generate", "armor", "Arms", "--set", "swords.txtArm=40"}
        << "--set swords.txtArm: no swords block is written; this command writes armor.";
    // Blanks, dashes and underscores alone leave nothing to make a script name such as i_ore_gold
    // from.
    QTest::newRow("--name with no letter or digit") << QStringList{"generate", "metal", "--name", " -_- "}
                                                    << "--name \" -_- \" has no Latin letter or digit";
    QTest::newRow("--name in Arabic") << QStringList{"generate", "armor", "Arms", "--name", u"نجم"_qs}
                                      << "no Latin letter or digit (a script name is ASCII), so it gives no script "
                                         "name: type a Latin name, such as \"Starfire\".";
    QTest::newRow("--name with a comment") << QStringList{"generate", "metal", "--name", "Star//Fire"}
                                           << "--name \"Star//Fire\" holds //, which starts a comment: the server "
                                              "would read the name as \"Star\". Type it without //.";
    QTest::newRow("--like of one family") << QStringList{"generate", "armor", "Arms", "--like", "Golden"}
                                          << "--like makes a whole metal: give it with \"metal\"";
    QTest::newRow("--like without a shard") << QStringList{"generate", "metal", "--like", "Golden"}
                                            << "name the shard's scripts folder (--scripts)";
    // Other fields of a single family can be set in a metal, as axes.txtDam is in another test.
    // The name cannot, because the blocks refer to one another by it: the armor is made of the
    // ingot that the ores' text defines.
    QTest::newRow("a metal's name by --set") << QStringList{"generate", "metal", "--set", "armor.txtName=Ice"}
                                             << "--set txtName: a metal's name and colours are its own";
    QTest::newRow("--ingot-color of the armor") << QStringList{"generate", "armor", "Arms", "--ingot-color", "0455"}
                                                << "--ore-color and --ingot-color are the ores' colours";
}

void TestCli::badInputIsRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, says);
    QTemporaryDir dir;
    // Each row gets an output file added, so that a refusal can be seen to leave none behind. The
    // parser has to accept all these arguments, since the refusals under test are those of
    // runGenerate().
    const CommandLine c = parsed(args + QStringList{"-o", dir.filePath(u"out.scp"_qs)});
    QCOMPARE(int(c.action), int(CommandLine::Action::Generate));
    const CommandOutcome outcome = runGenerate(c.generate);
    // Status 2 means that the input was refused before any work; a file that could not be written
    // gives 1, as in realProcess().
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY(outcome.out.isEmpty());
    QVERIFY2(outcome.error.contains(says), qPrintable(outcome.error));
    QVERIFY(outcome.error.startsWith(u"kestrith generate: "));
    verifyOneVisibleLine(outcome.error);
    QVERIFY(!QFile::exists(dir.filePath(u"out.scp"_qs)));
}

void TestCli::helpFitsEightyColumns_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("--help") << QStringList{"--help"};
    QTest::newRow("generate --help") << QStringList{"generate", "--help"};
    QTest::newRow("check --help") << QStringList{"check", "--help"};
}

void TestCli::helpFitsEightyColumns()
{
    QFETCH(QStringList, args);
    const CommandLine c = parsed(args);
    QCOMPARE(int(c.action), int(CommandLine::Action::Print));
    // The program as a user types it, not the path it was started by (this
    // test's own, in a checkout anywhere).
    QVERIFY2(c.output.startsWith(u"Usage: kestrith "_qs), qPrintable(c.output.section(u'\n', 0, 0)));
    // The size counts UTF-16 units, which equal the columns on the screen as long as the help is
    // plain Latin text. A failure shows the length in front of the line.
    for (const QString &line : c.output.split(u'\n'))
        QVERIFY2(line.size() <= 80, qPrintable(QString::number(line.size()) + u": "_qs + line));
}

void TestCli::argumentsThatAreNotText_data()
{
#ifdef Q_OS_WIN
    QSKIP("Windows gives a program its arguments as UTF-16, never as bytes to decode");
#endif
    // The arguments are raw bytes, as the system hands them over. Once decoded, a bad byte is
    // replaced by another character and can no longer be told from what was typed.
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<QString>("says"); // empty: accepted
    QTest::newRow("UTF-8") << QList<QByteArray>{"kestrith", "-o", "caf\xc3\xa9.scp"} << QString();
    // These four bytes are a single character, U+1F525, which lies beyond U+FFFF and takes two
    // units in a QString. It is valid and has to pass.
    QTest::newRow("four bytes") << QList<QByteArray>{"kestrith", "--name", "\xf0\x9f\x94\xa5"} << QString();
    QTest::newRow("the program's own name is not checked") << QList<QByteArray>{"/opt/k\xe9/kestrith"} << QString();
    QTest::newRow("Latin-1") << QList<QByteArray>{"kestrith", "generate", "ores", "-o", "caf\xe9.scp"}
                             << u"kestrith: \"caf\\xe9.scp\" is not valid text in the system's encoding (UTF-8); "
                                "nothing was done.\n"_qs;
    // The bytes e2 82 begin a character of three bytes, such as e2 82 ac for the euro sign, and
    // the last one is missing.
    QTest::newRow("cut short") << QList<QByteArray>{"kestrith", "--name", "ab\xe2\x82"}
                               << u"\"ab\\xe2\\x82\" is not valid text"_qs;
    // The bytes c0 af spell the slash, 2f, in two bytes. UTF-8 allows only the shortest spelling,
    // and a decoder that let this one pass would bring a slash into a file name. The literal is
    // split before the b because \xafb would be read as one escape.
    QTest::newRow("overlong slash") << QList<QByteArray>{"kestrith", "-o", "a\xc0\xaf" "b"}
                                    << u"\"a\\xc0\\xafb\" is not valid"_qs;
    // These bytes would give U+D800, half of a surrogate pair, which is no character by itself and
    // not allowed in UTF-8.
    QTest::newRow("a surrogate") << QList<QByteArray>{"kestrith", "--name", "\xed\xa0\x80"} << u"\"\\xed\\xa0\\x80\""_qs;
    // The byte ff occurs nowhere in UTF-8. The line break before it is valid, but it still has to
    // be written out for the message to stay on one line.
    QTest::newRow("with a line break") << QList<QByteArray>{"kestrith", "-o", "a\nb\xff"} << u"\"a\\nb\\xff\""_qs;
}

void TestCli::argumentsThatAreNotText()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(QString, says);
    // No value means that all the arguments can be decoded. Otherwise the value is the finished
    // message, with its bad bytes written as \x and two digits.
    const std::optional<QString> refused = undecodableArgument(args);
    if (says.isEmpty()) {
        QCOMPARE(refused, std::nullopt);
        return;
    }
    QVERIFY(refused);
    QVERIFY2(refused->contains(says), qPrintable(*refused));
    QVERIFY(refused->startsWith(u"kestrith: "));
    verifyOneVisibleLine(*refused);
}

void TestCli::listNamesEveryFieldWithItsLabel()
{
    const CommandOutcome outcome = runGenerate(parsed({"generate", "--list"}).generate);
    QCOMPARE(outcome.exitCode, 0);
    const QString text = QString::fromUtf8(outcome.out);
    // Each family's name has to stand alone on its line. The sections cut out below depend on
    // that, since they look for the name between two line breaks.
    for (const char *family : {"ores", "armor", "swords", "axes", "bows", "metal"})
        QVERIFY2(text.contains(QRegularExpression(u"^"_qs + QLatin1StringView(family) + u"$"_qs, QRegularExpression::MultilineOption)),
                 family);
    QVERIFY(text.contains(u"entries: \"Broad Sword\", \"Cutlass\""));
    QVERIFY(text.contains(QRegularExpression(u"txtColor_ingot +\"Ingot color\" +default \"0077a\""_qs)));
    QVERIFY(text.contains(QRegularExpression(u"TxtStr +\"Strenght Required\" +default \"70\""_qs)));
    QVERIFY(text.contains(QRegularExpression(u"txtRessources +\"Ressources\" +default \"15  i_ingot_fire\""_qs)));
    // The sword's txtArm is its damage; the armor's is its armor.
    const QString swords = text.section(u"\nswords\n"_qs, 1).section(u"\naxes\n"_qs, 0, 0);
    QVERIFY2(swords.contains(QRegularExpression(u"txtArm +\"Damage\" +default \"100\""_qs)), qPrintable(swords));
    // Cuts the text from the armor's heading to the next family's. Without the cut, the swords'
    // txtArm would match as well, and a wrong label in the armor's part would go unseen.
    const QString armor = text.section(u"\narmor\n"_qs, 1).section(u"\nswords\n"_qs, 0, 0);
    QVERIFY2(armor.contains(QRegularExpression(u"txtArm +\"Armor\" +default"_qs)), qPrintable(armor));
    // Every field of every family is there, each with a label.
    for (const Editor *e : {&oresEditor(), &armorsEditor(), &swordsEditor(), &axesEditor(), &bowEditor()})
        for (const QString &field : defaultInputs(e->form).fields.keys())
            QVERIFY2(text.contains(QRegularExpression(u"^    "_qs + field + u" +\"[^\"]+\" +default"_qs,
                                                      QRegularExpression::MultilineOption)),
                     qPrintable(field));
}

void TestCli::aWholeMetalEqualsTheWindowsTexts()
{
    // The metal as a user would make it in the windows: every field typed,
    // every entry picked and generated in turn, the texts put together.
    TestShell t;
    // The server is set before anything is generated, since the texts differ by server and the
    // command below writes for Source-X too.
    t.shell.setServer(Server::SourceX);
    QStringList texts;
    // Selects the default first, so that the typed text replaces it instead of being added to it.
    // The keys are sent as events, so whatever the window does while a user types takes part in
    // the test.
    const auto type = [&t](Window w, const char *field, const QString &text) {
        QLineEdit *edit = t.control<QLineEdit>(w, field);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    // An empty entry stands for the ores window, which has no list to pick from. The script is
    // taken after each click, before the next one makes another.
    const auto generate = [&](Window w, const QString &entry) {
        if (!entry.isEmpty()) {
            auto *list = t.control<QListWidget>(w, "List1");
            const auto found = list->findItems(entry, Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            // The rectangle of an item is given in the viewport's coordinates, so the click has to
            // go to the viewport and not to the list around it.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
        }
        t.click(w, "cmdGenerate");
        texts.append(t.script());
    };
    // The resources are typed window by window, because the amounts differ: 10 for armor and
    // swords, 15 for axes and bows. The ores are not in the table, so nothing is typed for them.
    const std::pair<Window, const char *> resources[] = {
        {Window::frmArmors, "10  i_ingot_Gold"}, {Window::frmSwords, "10  i_ingot_Gold"},
        {Window::frmAxes, "15  i_ingot_Gold"}, {Window::frmBow, "15  i_ingot_Gold"}};
    for (Window w : {Window::frmOres, Window::frmArmors, Window::frmSwords, Window::frmAxes, Window::frmBow}) {
        t.shell.showWindow(w);
        type(w, "txtName", u"Gold"_qs);
        type(w, "txtColor", u"0501"_qs);
        if (w == Window::frmOres)
            type(w, "txtColor_ingot", u"0501"_qs);
        for (const auto &[editor, text] : resources)
            if (editor == w)
                type(w, "txtRessources", QString::fromLatin1(text));
    }
    // The same order as in metal(): ores, full armor, swords, axes, bows. The texts are joined in
    // the order they were made and compared with the whole file, so a step moved here would fail
    // the test.
    generate(Window::frmOres, {});
    generate(Window::frmArmors, u"Full Armor"_qs);
    for (const QString &s : swordsShown)
        generate(Window::frmSwords, s);
    for (const QString &a : axesShown)
        generate(Window::frmAxes, a);
    for (const QString &b : bowsShown)
        generate(Window::frmBow, b);
    // The lists show the entries in the order the command writes them.
    QStringList shownSwords;
    auto *swords = t.control<QListWidget>(Window::frmSwords, "List1");
    for (int i = 0; i < swords->count(); ++i)
        shownSwords.append(swords->item(i)->text());
    QCOMPARE(shownSwords, swordsShown);

    QTemporaryDir work, config;
    // The command gets one colour where two were typed into the ores window, and no resources at
    // all: the ingot's colour and each family's ingot have to follow from --color and --name.
    const Run r = run({"generate", "metal", "--name", "Gold", "--color", "0501", "--server", "source-x", "-o",
                       "gold.scp"},
                      work.path(), config.path());
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 0);
    QVERIFY(r.out.isEmpty());
    QFile saved(work.filePath(u"gold.scp"_qs));
    // Opened without text mode, so that the CR LF line ends are compared as they are in the file.
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), texts.join(u"\r\n\r\n"_qs).toUtf8());
}

void TestCli::realProcess()
{
    QTemporaryDir work, config;
    // Standard output carries the script's bytes exactly: CR LF, nothing after the last line.
    Run r = run({"generate", "axes", "War Axe", "--server", "55i"}, work.path(), config.path());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.out, built(axesEditor(), u"War Axe"_qs, Server::Sphere55i).toUtf8());
    QVERIFY(r.out.endsWith("HITPOINTS={100 120}"));

    // Without --server, the remembered choice holds.
    writeFile(settingsFileIn(config.path()), "[General]\nserver=source-x\n");
    r = run({"generate", "ores"}, work.path(), config.path());
    // The expected text is the one for Source-X, which differs from the server used when nothing
    // is remembered, so the output shows that the setting was read.
    QCOMPARE(r.out, built(oresEditor(), {}, Server::SourceX).toUtf8());

    // Refused: status 2, one line on standard error, nothing on standard output.
    r = run({"generate", "bows", "--server", "55i"}, work.path(), config.path());
    QCOMPARE(r.status, 2);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(r.err.count('\n'), 1);
    r = run({"--server", "source"}, work.path(), config.path());
    QCOMPARE(r.status, 2);
    QVERIFY(r.err.contains("Unknown server \"source\""));

    // A failed save: the reason, status 1, the old file as it was.
    r = run({"generate", "ores", "-o", "nowhere/ores.scp"}, work.path(), config.path());
    // Status 1 stands for a save that failed, 2 for input refused beforehand. The message names
    // the folder as it was typed, not its full path.
    QCOMPARE(r.status, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains("The folder \"nowhere\" does not exist"), r.err.constData());
    QFile old(work.filePath(u"old.scp"_qs));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old text");
    // Closed before the program starts, so that the text has left the buffer and is in the file.
    old.close();
    // The name is refused before the output file is touched, so its old text has to be there
    // afterwards. The run after this one is a good one, and it replaces the same file.
    r = run({"generate", "ores", "--name", "a\nb", "-o", "old.scp"}, work.path(), config.path());
    QCOMPARE(r.status, 2);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old text"));
    old.close();
    r = run({"generate", "ores", "--server", "55i", "-o", "old.scp"}, work.path(), config.path());
    QCOMPARE(r.status, 0);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), built(oresEditor(), {}, Server::Sphere55i).toUtf8());

#ifdef Q_OS_LINUX
    // Standard output on a full disk: said, and not a success.
    {
        // Linux lets a program open /dev/full, but fails each write to it for lack of space. A
        // plain QProcess is used because runProgram() collects the output itself; the settings
        // folder comes from the environment that initTestCase() changed.
        QProcess full;
        full.setStandardOutputFile(u"/dev/full"_qs);
        full.start(QStringLiteral(KESTRITH_PROGRAM), {u"generate"_qs, u"metal"_qs});
        QVERIFY(full.waitForFinished(30000));
        QCOMPARE(full.exitCode(), 1);
        QVERIFY(full.readAllStandardError().contains("could not write to standard output: No space left on device"));
    }
#endif
}

void TestCli::theWindowsWithoutADisplay()
{
#ifdef Q_OS_WIN
    QSKIP("Windows always has a desktop to open the windows on");
#endif
    // The commands need no display and ask for none; the windows without
    // one end with one line and status 1.
    QTemporaryDir work, config;
    // No arguments at all means the windows, and runProgram() has removed the variables that lead
    // to a display. Left to itself, Qt prints several lines of its own and aborts there, which the
    // checks for status 1 and a single line would catch.
    const Run r = run({}, work.path(), config.path());
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY(r.err.startsWith("kestrith: no display"));
}

void TestCli::realProcessWithoutItsStreamsOrText()
{
#ifndef Q_OS_UNIX
    QSKIP("closed descriptors and the bytes of arguments are Unix's");
#else
    QTemporaryDir work, config;
    const QString program = QStringLiteral(KESTRITH_PROGRAM);

    // Started with standard output closed: said, and nothing lands in a
    // descriptor the program opened itself.
    Run r = runProgram(program, {u"generate"_qs, u"ores"_qs}, work.path(), config.path(), [] { ::close(1); });
    // Unix gives a newly opened file the lowest free descriptor. With 1 closed, the next file the
    // program opened would become its standard output and receive the script, so the program has
    // to notice the closed stream and stop.
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err, QByteArray("kestrith: standard output is closed; nothing was written.\n"));
    // With -o, a closed standard input and output change nothing.
    r = runProgram(program, {u"generate"_qs, u"ores"_qs, u"--server"_qs, u"55i"_qs, u"-o"_qs, u"ores.scp"_qs},
                   work.path(), config.path(), [] { ::close(0), ::close(1); });
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 0);
    QFile saved(work.filePath(u"ores.scp"_qs));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), built(oresEditor(), {}, Server::Sphere55i).toUtf8());
    saved.close();
    // Removed so that the listing at the end of the test shows only what the last run left.
    QVERIFY(saved.remove());

    // A file name that is not UTF-8 is refused before anything is written
    // (QProcess could only pass text: the shell makes the byte).
    r = runProgram(u"/bin/sh"_qs, {u"-c"_qs, u"exec \"$0\" generate ores -o \"$(printf 'caf\\351.scp')\""_qs, program},
                   work.path(), config.path());
    // The shell's printf turns \351 into the byte e9, an é in Latin-1 and not valid UTF-8 before a
    // dot. The program's path comes in as $0, and exec replaces the shell by the program, so the
    // status is the program's own.
    QCOMPARE(r.status, 2);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(r.err, QByteArray("kestrith: \"caf\\xe9.scp\" is not valid text in the system's encoding (UTF-8); "
                               "nothing was done.\n"));
    // Hidden files are listed as well, so a temporary file under a name beginning with a dot would
    // not go unseen.
    QCOMPARE(QDir(work.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
#endif
}

void TestCli::settingsFile_data()
{
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<Server>("server");
    QTest::addColumn<QString>("says"); // on standard error; empty for nothing
    QTest::newRow("Source-X in capitals") << QByteArray("[General]\nserver=SOURCE-X\n") << Server::SourceX << QString();
    QTest::newRow("55I") << QByteArray("[General]\nserver=55I\n") << Server::Sphere55i << QString();
    // A settings file without the key is the state before any choice and falls back to 55i in
    // silence. A key whose value cannot be used falls back as well, but with a line that says so.
    QTest::newRow("no server yet") << QByteArray("[General]\n") << Server::Sphere55i << QString();
    QTest::newRow("unknown") << QByteArray("[General]\nserver=sphere-x\n") << Server::Sphere55i
                             << u": server=sphere-x is neither 55i nor source-x; writing for 55i.\n"_qs;
    // In an INI file QSettings reads a value with a comma as a list of strings. The message has to
    // put the list together again and show it as it stands in the file.
    QTest::newRow("a list") << QByteArray("[General]\nserver=55i,source-x\n") << Server::Sphere55i
                            << u"server=55i,source-x is neither"_qs;
    QTest::newRow("empty") << QByteArray("[General]\nserver=\n") << Server::Sphere55i << u"server= is neither"_qs;
    // The file holds a backslash and a t, which the INI format reads as a tab. The message writes
    // the tab out again, so it stays on one visible line.
    QTest::newRow("a control character") << QByteArray("[General]\nserver=\"x\\ty\"\n") << Server::Sphere55i
                                         << u"server=x\\ty is neither"_qs;
    // The setting at the top is a valid one and must not count. The padding is 1048576 bytes and
    // the two lines before it 26 more, so the file is just over the limit.
    QTest::newRow("over 1 MB") << QByteArray("[General]\nserver=source-x\n") + QByteArray(1 << 20, ';')
                               << Server::Sphere55i << u" is over 1 MB, too big to be Kestrith's settings; "
                                                       "it is ignored.\n"_qs;
}

void TestCli::settingsFile()
{
    QFETCH(QByteArray, conf);
    QFETCH(Server, server);
    QFETCH(QString, says);
    QTemporaryDir work, config;
    const QString confPath = settingsFileIn(config.path());
    writeFile(confPath, conf);

    const Run r = run({u"generate"_qs, u"ores"_qs}, work.path(), config.path());
    // A fault in the settings never stops the command: all rows end with status 0 and a full
    // script on standard output. The complaint goes to standard error alone, so it cannot get into
    // the script.
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, built(oresEditor(), {}, server).toUtf8());
    if (says.isEmpty()) {
        QCOMPARE(r.err, QByteArray());
        return;
    }
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(err.startsWith(u"kestrith: "_qs + QDir::toNativeSeparators(confPath)), qPrintable(err)); // names the file
    QVERIFY2(err.contains(says), qPrintable(err));
    verifyOneVisibleLine(err);
}

void TestCli::aPortableCopyKeepsItsSettingsBesideIt()
{
    QTemporaryDir work, config, folder;
    const QString program = portableCopy(folder.path());
    const QString ini = folder.filePath(u"kestrith.ini"_qs);
    QCOMPARE(QFileInfo(ini).size(), 0); // an empty file makes the copy portable
    const QStringList args{u"generate"_qs, u"ores"_qs};
    // The store in the user's folder says 55i and the copy's own kestrith.ini will say source-x,
    // so the text written shows which of the two was read.
    writeFile(settingsFileIn(config.path()), "[General]\nserver=55i\n");

    writeFile(ini, "[General]\nserver=source-x\n");
    Run r = runProgram(program, args, work.path(), config.path());
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.out, built(oresEditor(), {}, Server::SourceX).toUtf8());

    writeFile(ini, QByteArray("[General]\nserver=source-x\n") + QByteArray(1 << 20, ';'));
    r = runProgram(program, args, work.path(), config.path());
    QCOMPARE(r.out, built(oresEditor(), {}, Server::Sphere55i).toUtf8());
    QCOMPARE(QString::fromUtf8(r.err), u"kestrith: "_qs + nativePath(ini)
                                           + u" is over 1 MB, too big to be Kestrith's settings; it is ignored.\n"_qs);

    // Without it the copy is an ordinary one again. (On Windows its store
    // is the registry, which no test may reach.)
    QVERIFY(QFile::remove(ini));
#ifndef Q_OS_WIN
    // Changed to source-x, because the store's 55i is also what the program falls back to. Only a
    // value that differs from the default proves that the store is read once more.
    writeFile(settingsFileIn(config.path()), "[General]\nserver=source-x\n");
    r = runProgram(program, args, work.path(), config.path());
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.out, built(oresEditor(), {}, Server::SourceX).toUtf8());
#endif
}

void TestCli::noFontIsSaid()
{
#ifdef Q_OS_WIN
    QSKIP("a system without a single font is fontconfig's: Windows has its Fonts folder, which Qt reads");
#endif
    // fontconfig with no font file at all: every label would be empty boxes.
    QTemporaryDir dir;
    // FONTCONFIG_FILE puts this file in place of the system's configuration. It names a cache
    // folder and no folder with fonts, so fontconfig finds none, whatever is installed.
    QFile conf(dir.filePath(u"fonts.conf"_qs));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig><cachedir>%1</cachedir></fontconfig>\n")
                   .arg(dir.filePath(u"cache"_qs))
                   .toUtf8());
    conf.close();
    QDir(dir.path()).mkdir(u"runtime"_qs);
    // Qt warns about a runtime folder that others can enter, so it is given to its owner alone
    // (mode 0700).
    QFile::setPermissions(dir.filePath(u"runtime"_qs), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Not started by runProgram(), which removes QT_QPA_PLATFORM and waits for the program to end.
    // This one opens the windows on the offscreen platform and goes on running.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    env.insert(u"FONTCONFIG_FILE"_qs, conf.fileName());
    env.insert(u"XDG_CONFIG_HOME"_qs, dir.path());
    env.insert(u"XDG_RUNTIME_DIR"_qs, dir.filePath(u"runtime"_qs));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KESTRITH_PROGRAM), QStringList{});
    QVERIFY(p.waitForStarted());
    QByteArray err;
    // The message may arrive in pieces. The macro evaluates its condition again and again, each
    // time adding what has come in since, until there is a whole line and the words are found, or
    // 20 seconds have passed.
    QTRY_VERIFY_WITH_TIMEOUT((err += p.readAllStandardError()).contains('\n') && err.contains("no font"), 20000);
    // The windows would stay open for ever, so the program is ended by force. Its exit status says
    // nothing here and is not looked at.
    p.kill();
    p.waitForFinished();
    // Qt or fontconfig may have printed lines of their own before. The text is cut where the
    // program's message begins, and only its first line is examined.
    const QByteArray line = err.mid(err.indexOf("kestrith: no font")).split('\n').first();
    QVERIFY2(line.contains("Verdana") && line.contains("MS Sans Serif") && line.contains("fonts-dejavu-core"),
             line.constData());
}

void TestCli::findingLines_data()
{
    // Lines count from 1, and 0 stands for the whole file. A length of 0 stands for the whole
    // line, and then no column is printed. Columns count from 0 in a finding and from 1 in the
    // output, so 9 is printed as 10.
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the whole file") << 0 << 0 << 0 << "Not loaded." << "fire.scp" << "fire.scp: Not loaded.";
    QTest::newRow("a whole line") << 3 << 0 << 0 << "Odd." << "fire.scp" << "fire.scp:3: Odd.";
    QTest::newRow("a word: the column counts from 1") << 2 << 9 << 10 << "Clash." << "fire.scp" << "fire.scp:2:10: Clash.";
    QTest::newRow("a word at the start") << 5 << 0 << 4 << "Clash." << "a b.scp" << "a b.scp:5:1: Clash.";
    QTest::newRow("a line break stays one line") << 1 << 0 << 2 << u"x\u2028y"_qs << "a\nb.scp"
                                                 << "a\\nb.scp:1:1: xU+2028y";
}

void TestCli::findingLines()
{
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(int, length);
    QFETCH(QString, message);
    QFETCH(QString, file);
    QFETCH(QString, expected);
    QCOMPARE(findingLine({Finding::Kind::Clash, line, column, length, message}, file), expected);
}

namespace {

// The pack is only read at this place. Tests that write into a shard work on a copy, and those
// that need the pack are skipped when its spheretables.scp is not there.
const QString stockShard = QStringLiteral(KESTRITH_STOCK_SHARD);

// A writable copy of the stock pack, with custom/ loaded or not.
QString stockCopy(const QTemporaryDir &dir, bool customLoaded)
{
    const QString copy = dir.filePath(u"scripts"_qs);
    copyTree(stockShard, copy);
    QDir(copy).mkdir(u"custom"_qs);
    if (customLoaded) {
        QByteArray tables = readFile(copy + u"/spheretables.scp"_qs);
        // Taking the // off makes the server load the folder. The line break in the pattern ties
        // it to the beginning of a line, and it is put back, so the lines keep their numbers.
        tables.replace("\n//custom/", "\ncustom/");
        writeFile(copy + u"/spheretables.scp"_qs, tables);
    }
    return copy;
}

QStringList linesOf(const QString &text)
{
    // A text that ends in a line break gives an empty last piece when split, which is dropped. An
    // empty text gives one empty piece and so ends as an empty list; empty lines in the middle are
    // kept, so the count stays true.
    QStringList lines = text.split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// The metal window's request (its name and colours, each family window's
// fields as they stand) and the command line's options give the same text;
// the resources follow the name unless a window changed them.
void TestCli::theMetalWindowsRequestEqualsTheCommandLine()
{
    MetalRequest request;
    request.name = u"Dull Copper"_qs;
    request.colour = u"0455"_qs;
    request.ingotColour = u"0973"_qs;
    request.server = Server::SourceX;
    Inputs armor = defaultInputs(armorsEditor().form);
    armor.fields[u"txtArm"_qs] = u"40"_qs;
    // The windows are keyed by the family's name as typed on the command line. The axes and the
    // bows get no entry and have to come out with their defaults, as they do from the command.
    request.windows.insert(u"armor"_qs, armor);
    Inputs swords = defaultInputs(swordsEditor().form);
    swords.fields[u"txtRessources"_qs] = u"12  i_ingot_iron"_qs;
    request.windows.insert(u"swords"_qs, swords);
    const MetalOutcome made = makeMetal(request, nullptr);
    QVERIFY2(made.text, qPrintable(made.error));

    const CommandOutcome cli = runGenerate(
        parsed({"generate", "metal", "--name", "Dull Copper", "--color", "0455", "--ingot-color", "0973", "--set",
                "armor.txtArm=40", "--set", "swords.txtRessources=12  i_ingot_iron", "--server", "source-x"})
            .generate);
    QCOMPARE(cli.exitCode, 0);
    QCOMPARE(QString::fromUtf8(cli.out), *made.text);
    QCOMPARE(made.text->count(u"COLOR=0973"_qs), 1); // the ingot's alone
    // The armor's resources still held the form's default and so follow the new name, although its
    // inputs were handed over. The swords' field had been changed and keeps its iron.
    QVERIFY(made.text->contains(u"RESOURCES=10  i_ingot_dull_copper"_qs));
    QVERIFY(made.text->contains(u"RESOURCES=12  i_ingot_iron"_qs));
}

// A metal like one of the stock pack's materials: each of the shard's items
// made of that material's ingot, copied line by line with the metal's words.
void TestCli::aMetalLikeAMaterial_data()
{
    QTest::addColumn<QString>("like");
    // A count for the whole text beside one item shown line by line: the count catches an item
    // lost or added elsewhere in the copy.
    QTest::addColumn<int>("items");      // besides the ore and the ingot
    QTest::addColumn<QString>("leftOut"); // part of the line that names the items left out
    QTest::addColumn<QStringList>("item"); // one item's lines, as written
    QTest::newRow("Golden") << u"Golden"_qs << 21 << u"not defined in the shard: i_kryss_gold, "_qs
                            << QStringList{"[ITEMDEF i_starfire_closed_helm]", "NAME=Starfire Closed Helm",
                                           "ID=i_helm_closed", "ARMOR=30", "REQSTR=20", "WEIGHT=5",
                                           "TEVENTS=ei_material_nonbase", "CATEGORY=Provisions - Armor - Colored",
                                           "SUBSECTION=Starfire", "DESCRIPTION=Closed Helm",
                                           "RESOURCES=15 i_ingot_starfire", "SKILLMAKE=BLACKSMITHING 59.6", "",
                                           "ON=@Create", "\tCOLOR=0455", "\tHITPOINTS=101"};
    // A base item: its DEFNAME is what the copy is made from, its name from
    // the description, and the colour goes first into its @Create.
    QTest::newRow("Iron, the base") << u"Iron"_qs << 98
                                    << u"not made of i_ingot_iron by a blacksmith: i_shield_chaos, "_qs
                                    << QStringList{"[ITEMDEF i_starfire_helm_closed]", "NAME=Starfire Close Helmet",
                                                   "ID=i_helm_closed", "TYPE=t_armor", "FLIP=1", "ARMOR=30",
                                                   "VALUE=60", "WEIGHT=5.0", "RESOURCES=15 i_ingot_starfire",
                                                   "SKILLMAKE=Blacksmithing 37.9,Armslore 25.0",
                                                   "CATEGORY=Provisions - Armor", "SUBSECTION=Helmets",
                                                   "DESCRIPTION=Close Helmet", "CanUse=can_u_human|can_u_elf",
                                                   "ReqStr=55", "TEVENTS=ei_equipitem", "//Expansion=RDS_PRET2A",
                                                   "ON=@Create", "   COLOR=0455", "   HITPOINTS={36 48}",
                                                   "   RESCOLD=3", "   RESENERGY=3", "   RESFIRE=3",
                                                   "   RESPHYSICAL=3", "   RESPOISON=3"};
    // Only the item's header is given here, so the test checks that the section is there and does
    // not compare its lines.
    QTest::newRow("Iron, a weapon with wood") << u"Iron"_qs << 98 << u"i_deed_anvil, i_deed_forge."_qs
                                              << QStringList{"[ITEMDEF i_starfire_bardiche]"};
}

void TestCli::aMetalLikeAMaterial()
{
    QFETCH(QString, like);
    QFETCH(int, items);
    QFETCH(QString, leftOut);
    QFETCH(QStringList, item);
    if (!QFileInfo::exists(stockShard + u"/spheretables.scp"_qs))
        QSKIP("The stock script pack is not beside the repository.");
    const CommandLine c = parsed({"generate", "metal", "--name", "Starfire", "--color", "0455", "--like", like,
                                  "--server", "source-x", "--scripts", stockShard});
    QCOMPARE(int(c.action), int(CommandLine::Action::Generate));
    const CommandOutcome outcome = runGenerate(c.generate);
    QCOMPARE(outcome.exitCode, 0);
    // The single line allowed is the note about the items left out. A clash or a warning would add
    // another and fail the test.
    QCOMPARE(linesOf(outcome.error).size(), 1);
    QVERIFY2(outcome.error.startsWith(u"kestrith generate: Left out of the items "_qs + like + u" makes, "_qs),
             qPrintable(outcome.error));
    QVERIFY2(outcome.error.contains(leftOut), qPrintable(outcome.error));

    const QStringList lines = QString::fromUtf8(outcome.out).split(u"\r\n"_qs);
    QVERIFY(!outcome.out.endsWith("\r\n"));
    // The ore text first (theOreIsMinedAsTheModels), then the items.
    QVERIFY(outcome.out.startsWith("/////////////ORES SECTION/////////////\r\n[ITEMDEF i_ore_starfire]\r\n"));
    // The vein takes seven lines: its header, five keys and the empty line after them. The first
    // item's header is therefore seven lines below the vein's.
    QCOMPARE(lines.at(lines.indexOf(u"[REGIONRESOURCE mr_starfire]"_qs) + 7).left(18), u"[ITEMDEF i_starfir"_qs);
    const qsizetype sections = std::count_if(lines.cbegin(), lines.cend(),
                                             [](const QString &l) { return l.startsWith(u"[ITEMDEF "); });
    // The two more are the sections of the ore and the ingot: for Golden, 21 items make 23
    // sections.
    QCOMPARE(sections, items + 2);
    // None of the copies may still be made of the model's ingot, in whichever place of the line it
    // stands.
    for (const QString &line : lines)
        if (line.startsWith(u"RESOURCES="))
            QVERIFY2(!line.contains(u"i_ingot_gold") && !line.contains(u"i_ingot_iron"), qPrintable(line));
    // A copy that kept the model's DEFNAME would define i_helm_closed a second time and clash with
    // the item it was made from.
    QVERIFY(!outcome.out.contains("DEFNAME=i_helm_closed") && !outcome.out.contains("DUPELIST"));
    const qsizetype at = lines.indexOf(item.first());
    QVERIFY2(at >= 0, qPrintable(item.first()));
    // Takes one line more than the item has and expects it to be empty. This shows that the item
    // ends there, with no line of the model's left at its end.
    if (item.size() > 1)
        QCOMPARE(lines.mid(at, item.size() + 1), item + QStringList{QString()});
}

// A metal like a material is mined and smelted as the model is: its ore,
// ingot and vein take the model's values where the ore window's defaults
// stood. The name and colours stay the metal's, and an ore field set on
// purpose keeps its value.
void TestCli::theOreIsMinedAsTheModels_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("ore"); // the ore text, lines joined by '|'
    const QStringList starfire{"generate", "metal", "--name", "Starfire", "--color", "0455", "--scripts", stockShard};
    const QString golden = u"/////////////ORES SECTION/////////////|[ITEMDEF i_ore_starfire]|"
                           "DEFNAME=i_ore_starfire|NAME=starfire Ore|ID=i_ore_iron|TYPE=t_ore|Value=10|"
                           "SKILLMAKE=mining 85.0|Tdata1=i_ingot_starfire|WEIGHT=3||ON=@CREATE|COLOR=0455||"
                           "/////////////INGOT SECTION/////////////|[ITEMDEF i_ingot_starfire]|"
                           "DEFNAME=i_ingot_starfire|NAME=starfire Ingot|ID=i_ingot_iron|TYPE=t_ingot|Value=10|"
                           "SKILLMAKE=mining 85.0|RESOURCES=i_ore_starfire|TData1=80.0|Tdata2=100.0|WEIGHT=4||"
                           "ON=@CREATE|COLOR=0455||/////////////DISTRIBUTION/////////////|"
                           "[REGIONRESOURCE mr_starfire]|SKILL=30.0,60.0|AMOUNT=3,10|REAP=i_ore_starfire|"
                           "REGEN=60*60*10|REAPAMOUNT=1,3"_qs;
    // The expected text is written in one string with | between the lines, since no line of it
    // contains that character. An empty piece between two of them is an empty line.
    QTest::newRow("Golden") << starfire + QStringList{"--like", "Golden", "--server", "source-x"}
                            << golden.split(u'|');
    // i_ingot_iron is a base item, its SKILLMAKE written the other way round.
    QTest::newRow("Iron") << starfire + QStringList{"--like", "iron", "--server", "source-x", "--ore-color", "0555"}
                          << QString(golden)
                                 .replace(u"Value=10|SKILLMAKE=mining 85.0|Tdata1=i_ingot_starfire|WEIGHT=3||ON=@CREATE|COLOR=0455"_qs,
                                          u"Value=4|SKILLMAKE=mining 0.0|Tdata1=i_ingot_starfire|WEIGHT=2||ON=@CREATE|COLOR=0555"_qs)
                                 .replace(u"SKILLMAKE=mining 85.0|RESOURCES=i_ore_starfire|TData1=80.0|Tdata2=100.0|WEIGHT=4"_qs,
                                          u"SKILLMAKE=20.0 mining|RESOURCES=i_ore_starfire|TData1=20.0|Tdata2=50.0|WEIGHT=2"_qs)
                                 .replace(u"SKILL=30.0,60.0|AMOUNT=3,10"_qs, u"SKILL=1.0,30.0|AMOUNT=9,30"_qs)
                                 .split(u'|');
    // The first pattern reaches as far as Tdata1, so only the ore's skill becomes 90.0 and the
    // ingot keeps the model's 85.0. The ends of the amount go together: with Text2 set to 12 the
    // range is 1,12 and not 3,12, so the model's 3 is not mixed in.
    QTest::newRow("Golden, the mining skill and the amount set")
        << starfire + QStringList{"--like", "Golden", "--server", "source-x", "--set", "ores.txtMine=90.0",
                                  "--set", "ores.Text2=12"}
        << QString(golden)
               .replace(u"Value=10|SKILLMAKE=mining 85.0|Tdata1"_qs, u"Value=10|SKILLMAKE=mining 90.0|Tdata1"_qs)
               .replace(u"AMOUNT=3,10"_qs, u"AMOUNT=1,12"_qs)
               .split(u'|');
    // 55i's region resource writes each range as two keys.
    QTest::newRow("Golden, 55i") << starfire + QStringList{"--like", "Golden", "--server", "55i"}
                                 << QStringList{"[REGIONRESOURCE mr_starfire]", "SKILL_LO=30.0", "SKILL_HI=60.0",
                                                "AMOUNT_LO=3", "AMOUNT_HI=10", "REAP=i_ore_starfire", "REGEN=60*60*10",
                                                "REAPAMOUNT=1,3"};
}

void TestCli::theOreIsMinedAsTheModels()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, ore);
    if (!QFileInfo::exists(stockShard + u"/spheretables.scp"_qs))
        QSKIP("The stock script pack is not beside the repository.");
    const CommandOutcome outcome = runGenerate(parsed(args).generate);
    QCOMPARE(outcome.exitCode, 0);
    const QStringList lines = QString::fromUtf8(outcome.out).split(u"\r\n"_qs);
    // All rows need the vein, since it is the last part of the ore text. The empty line after it
    // marks where the items begin.
    const qsizetype vein = lines.indexOf(u"[REGIONRESOURCE mr_starfire]"_qs);
    QVERIFY(vein > 0);
    const qsizetype end = lines.indexOf(QString(), vein); // the empty line before the first item
    // Cuts the items off behind the vein. A row that begins with a bracket describes the vein
    // alone and is compared from there; the others begin with the heading of the ores and are
    // compared from the first line.
    QCOMPARE(lines.mid(0, end).mid(ore.first().startsWith(u'[') ? vein : 0), ore);
}

// The metal window's and generate's refusals of a name, and the note of a
// script name too long for the server: "i_<name>_executionner_axe" is the
// longest, so 109 characters are the most a name may have.
void TestCli::aMetalsNameAsTheServerReadsIt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("tooLong");
    QTest::newRow("Hebrew") << u"כוכב"_qs
                            << u"The name \"כוכב\" has no Latin letter or digit (a script name is ASCII), so it "
                               "gives no script name: type a Latin name, such as \"Starfire\"."_qs
                            << QString();
    QTest::newRow("a comment") << u"Star//Fire"_qs
                               << u"The name \"Star//Fire\" holds //, which starts a comment: the server would read "
                                  "the name as \"Star\". Type it without //."_qs
                               << QString();
    // The two characters of i_, 109 of the name and 17 of _executionner_axe make 128, the longest
    // the server takes. The next row has one more and so reaches 129; its message shows only the
    // first 40 characters of the script name.
    QTest::newRow("109 characters") << QString(109, u'a') << QString() << QString();
    QTest::newRow("110 characters") << QString(110, u'a') << QString()
                                    << u"The script name i_"_qs + QString(38, u'a')
                                           + u"… is 129 characters long, and the server refuses a name of more than "
                                             "128: type a shorter name."_qs;
}

void TestCli::aMetalsNameAsTheServerReadsIt()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    QFETCH(QString, tooLong);
    MetalRequest request;
    request.name = name;
    const MetalOutcome made = makeMetal(request, nullptr);
    QCOMPARE(made.error, error);
    // A text is made exactly when there is no error. A name that is too long is no error: for 110
    // characters the text is still there, and tooLongLine comes with it as a note.
    QCOMPARE(bool(made.text), error.isEmpty());
    QCOMPARE(made.tooLongLine, tooLong);
}

void TestCli::aMaterialTheShardHasNot()
{
    if (!QFileInfo::exists(stockShard + u"/spheretables.scp"_qs))
        QSKIP("The stock script pack is not beside the repository.");
    const CommandOutcome outcome =
        runGenerate(parsed({"generate", "metal", "--like", "Mithril", "--scripts", stockShard}).generate);
    // The pack's own material is spelled Mytheril. A similar name is not taken for it; the list in
    // the message lets the user find the right one.
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY(outcome.out.isEmpty());
    QCOMPARE(outcome.error, u"kestrith generate: The shard's blacksmithing has no material \"Mithril\"; its materials "
                            "are: Iron, Rusty, Old Copper, Dull Copper, Shadow, Copper, Rose, Bronze, Golden, Agapite, "
                            "Silver, Verite, Valorite, Bloodrock, Blackrock, Mytheril.\n"_qs);
}

void TestCli::generateChecksAgainstTheShard_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("target"); // outside, stdout, custom (not loaded), loaded (custom/ enabled)
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("clashes"); // the names refused, every one
    QTest::addColumn<QStringList>("says");    // lines of standard error (%T: the target); none: it is empty
    const QStringList gold{"generate", "metal", "--name", "Gold", "--server", "source-x"};
    // The columns point at the name inside the header. "[ITEMDEF " is 9 characters long, so the
    // name begins in column 10, and "[REGIONRESOURCE " is 16 long, so there it begins in column
    // 17.
    QTest::newRow("Gold clashes") << gold << "outside" << 2 << QStringList{"i_ore_gold", "i_ingot_gold", "mr_gold"}
        << QStringList{"error: %T:2:10: `i_ore_gold` is already defined in " + nativePath("items/i_provisions_ore.scp:85"),
                       "error: %T:15:10: `i_ingot_gold` is already defined in " + nativePath("items/i_provisions_ore.scp:289"),
                       "error: %T:30:17: `mr_gold` is already defined in " + nativePath("core/regionresources.scp:180"),
                       "nothing was written: the shard already defines these names"};
    QTest::newRow("Iron clashes") << QStringList{"generate", "metal", "--name", "Iron"} << "loaded" << 2
                                  << QStringList{"i_ore_iron", "i_ingot_iron", "mr_iron"}
                                  << QStringList{"`i_ingot_iron` is already defined in "
                                                 + nativePath("items/i_provisions_ore.scp:221")};
    QTest::newRow("Dull Copper clashes, its helmet too")
        << QStringList{"generate", "metal", "--name", "Dull Copper"} << "loaded" << 2
        << QStringList{"i_ore_dull_copper", "i_ingot_dull_copper", "mr_dull_copper", "i_dull_copper_helmet"}
        << QStringList{"`i_dull_copper_helmet` is already defined in "
                       + nativePath("items/material_nonbase/i_provisions_armor_color.scp:2106")};
    // The option turns the errors into warnings and lets the file be written. The column of
    // clashes stays empty because it lists only the names reported as errors.
    QTest::newRow("Gold with --allow-redefine: written, the clashes said")
        << gold + QStringList{"--allow-redefine"} << "loaded" << 0 << QStringList{}
        << QStringList{"warning: %T:2:10: `i_ore_gold` is already defined in "
                       + nativePath("items/i_provisions_ore.scp:85")};
    QTest::newRow("Fire: nothing to say in a loaded folder")
        << QStringList{"generate", "metal", "--name", "Fire", "--server", "source-x"} << "loaded" << 0 << QStringList{}
        << QStringList{};
    // The 55-era servers whose source exists read no RESSOURCES (nor REQDEX).
    QTest::newRow("Fire for 55i: the keys its tables lack")
        << QStringList{"generate", "metal", "--name", "Fire", "--server", "55i"} << "loaded" << 0 << QStringList{}
        << QStringList{"warning: %T:22:1: `RESSOURCES`: the server knows `RESOURCES`. Sphere 55i answers"};
    QTest::newRow("Fire outside the shard") << QStringList{"generate", "metal", "--name", "Fire"} << "outside" << 0
        << QStringList{} << QStringList{"warning: %T: %T is outside the shard's scripts folder, so the server never "
                                        "loads it."};
    QTest::newRow("custom/ is not loaded by the stock tables")
        << QStringList{"generate", "metal", "--name", "Fire"} << "custom" << 0 << QStringList{}
        << QStringList{"warning: %T: The server does not load " + nativePath("custom/fire.scp")
                       + ": in [RESOURCES] of spheretables.scp, remove the // from line 154 (//custom/), or hook the "
                         "file: the hook does it."};
    QTest::newRow("an unknown ingot, to standard output")
        << QStringList{"generate", "armor", "Chest", "--name", "Fire", "--set", "txtRessources=10  i_ingot_fyre"}
        << "stdout" << 0 << QStringList{}
        << QStringList{"warning: <standard output>:8:16: `i_ingot_fyre` is defined neither in the shard nor in "
                       "this text."};
}

void TestCli::generateChecksAgainstTheShard()
{
    QFETCH(QStringList, args);
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(QStringList, clashes);
    QFETCH(QStringList, says);
    if (!QFileInfo::exists(stockShard + u"/spheretables.scp"_qs))
        QSKIP("The stock script pack is not beside the repository.");
    QTemporaryDir dir;
    // Where nothing is written into the shard the stock pack itself will do. The other targets
    // write to custom/ and need a copy of their own, with the folder enabled for "loaded" only.
    const QString shard = target == u"outside" || target == u"stdout" ? stockShard
                                                                      : stockCopy(dir, target == u"loaded");
    const QString file = target == u"outside" ? dir.filePath(u"fire.scp"_qs) : shard + u"/custom/fire.scp"_qs;
    args << u"--scripts"_qs << shard;
    if (target != u"stdout")
        args << u"-o"_qs << file;
    const CommandLine c = parsed(args);
    QCOMPARE(int(c.action), int(CommandLine::Action::Generate));
    const CommandOutcome outcome = runGenerate(c.generate);
    const QStringList err = linesOf(outcome.error);
    QCOMPARE(outcome.exitCode, status);

    // Every line is one of the command's, and the errors are exactly the clashes.
    QSet<QString> refused;
    for (const QString &line : err) {
        QVERIFY2(line.startsWith(u"kestrith generate: "), qPrintable(line));
        verifyOneVisibleLine(line + u'\n');
        // The part .*? skips the file's name and the place, which differ from row to row. The
        // pattern asks for the word error, so a clash reported as a warning is not counted as
        // refused.
        static const QRegularExpression clash(u"^kestrith generate: error: .*?: `([a-z_]+)` is already defined in "_qs);
        if (const QRegularExpressionMatch m = clash.match(line); m.hasMatch())
            refused.insert(m.captured(1));
        else
            QVERIFY2(!line.contains(u": error: "), qPrintable(line));
    }
    // The sets have to be equal: a clash that was missed fails the test, and so does one reported
    // for a name the row does not list.
    QCOMPARE(refused, QSet<QString>(clashes.begin(), clashes.end()));
    if (says.isEmpty())
        QCOMPARE(outcome.error, QString());
    // Taken by value because the placeholder is replaced in it. The row's texts only have to be
    // found in some line; further warnings do not fail the test.
    for (QString said : says) {
        said.replace(u"%T"_qs, nativePath(file));
        QVERIFY2(std::any_of(err.begin(), err.end(), [&said](const QString &l) { return l.contains(said); }),
                 qPrintable(said + u"\nnot in:\n"_qs + outcome.error));
    }

    // Written when not refused, byte for byte what the command writes without a shard.
    GenerateRequest plain = c.generate;
    // The same request without its shard and its file: nothing is remembered in the private
    // settings, so this run checks nothing and returns the plain text. It shows that the check
    // adds messages and leaves the script's bytes alone.
    plain.scripts.reset();
    plain.outputFile.reset();
    const QByteArray text = runGenerate(plain).out;
    QVERIFY(!text.isEmpty());
    if (target == u"stdout")
        QCOMPARE(outcome.out, status == 0 ? text : QByteArray());
    else
        QCOMPARE(readFile(file), status == 0 ? text : QByteArray("<unreadable>"));
}

void TestCli::badScriptsFolders_data()
{
    QTest::addColumn<QStringList>("args"); // before --scripts FOLDER
    QTest::addColumn<QString>("kind");
    // Three ways of starting the program, each with three kinds of bad folder, make nine rows. The
    // names in the next array belong to these lists by position, so both have to be changed
    // together.
    const QStringList commands[] = {{}, {"generate", "ores", "-o", "out.scp"}, {"check", "in.scp"}};
    const char *names[] = {"windows", "generate", "check"};
    for (int i = 0; i < 3; ++i)
        for (const char *kind : {"missing", "a file", "no permission"})
            QTest::addRow("%s, %s", names[i], kind) << commands[i] << QString::fromLatin1(kind);
}

void TestCli::badScriptsFolders()
{
    QFETCH(QStringList, args);
    QFETCH(QString, kind);
    QTemporaryDir work, config;
    // Serves twice: as the file for check to look at and, in the row "a file", as the thing named
    // where a folder is expected.
    writeFile(work.filePath(u"in.scp"_qs), "[ITEMDEF i_x]\r\nCOLOR=1827");
    QString folder = work.filePath(u"nowhere"_qs), says = u"does not exist"_qs;
    if (kind == u"a file") {
        folder = work.filePath(u"in.scp"_qs);
        says = u"is a file, not a folder"_qs;
    } else if (kind == u"no permission") {
        folder = work.filePath(u"shut"_qs);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, {});
        // Taking the permissions away has no effect for root. The test is skipped then, after
        // giving them back so that the temporary folder can be removed.
        if (QFileInfo(folder).isReadable()) {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("Every folder can be read here: running as root, or on Windows, whose access lists QFile "
                  "leaves alone.");
        }
        says = u"cannot be read (permission denied)"_qs;
    }
    const Run r = run(args + QStringList{u"--scripts"_qs, folder}, work.path(), config.path());
    // Given back before the checks, because a failed one returns at once and the closed folder
    // would stay. In the rows that made no such folder the call fails, and its result is not used.
    QFile::setPermissions(work.filePath(u"shut"_qs), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(r.status, 2);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY2(r.err.contains("--scripts: ") && r.err.contains(says.toUtf8()), r.err.constData());
    QVERIFY(!QFile::exists(work.filePath(u"out.scp"_qs)));
}

void TestCli::theRememberedFolderHolds()
{
    if (!QFileInfo::exists(stockShard + u"/spheretables.scp"_qs))
        QSKIP("The stock script pack is not beside the repository.");
    QTemporaryDir work, config;
    // Writes the whole settings file anew, so each call replaces the folder remembered before.
    const auto remember = [&config](const QString &folder) {
        writeFile(settingsFileIn(config.path()), "[General]\nscripts=" + folder.toUtf8() + '\n');
    };
    const QStringList gold{"generate", "metal", "--name", "Gold", "-o", "gold.scp"};

    remember(stockShard);
    Run r = run(gold, work.path(), config.path());
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("error: gold.scp:2:10: `i_ore_gold` is already defined"), r.err.constData());
    QVERIFY(!QFile::exists(work.filePath(u"gold.scp"_qs)));

    // --scripts is the shard for this run: one that defines no gold.
    const QString bare = work.filePath(u"bare"_qs);
    // This shard lists a folder that is not there and defines nothing, so no name can clash.
    // Warnings may still come, since gold.scp lies outside of it, which is why only the word error
    // is ruled out.
    writeFile(bare + u"/spheretables.scp"_qs, "[RESOURCES]\r\nitems/\r\n");
    r = run(gold + QStringList{u"--scripts"_qs, bare}, work.path(), config.path());
    QCOMPARE(r.status, 0);
    QVERIFY(!r.err.contains("error:"));
    QVERIFY(QFile::exists(work.filePath(u"gold.scp"_qs)));
    // Removed so that the file found after the next run is known to be that run's.
    QVERIFY(QFile::remove(work.filePath(u"gold.scp"_qs)));

    // A remembered folder that is gone is said, and the text written without a shard.
    remember(work.filePath(u"gone"_qs));
    // A folder remembered from the window that has since gone costs a warning only, and the text
    // is written. The same fault in a folder given by --scripts ends the command with status 2, as
    // badScriptsFolders() shows.
    r = run(gold, work.path(), config.path());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY2(r.err.startsWith("kestrith generate: warning: the scripts folder chosen in the window cannot be used"),
             r.err.constData());
    QVERIFY(QFile::exists(work.filePath(u"gold.scp"_qs)));
}

void TestCli::generateMakesTheShardsMissingFolder_data()
{
    QTest::addColumn<QStringList>("args");  // after generate ... --scripts scripts
    QTest::addColumn<QString>("output");    // relative to the work folder
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("made");         // the output's folder exists afterwards
    const QStringList starfire{"metal", "--name", "Starfire", "--color", "0455", "--like", "Golden",
                               "--server", "source-x"};
    QTest::newRow("the Starfire example") << starfire << "scripts/custom/starfire.scp" << 0 << true;
    QTest::newRow("and hooked") << starfire + QStringList{"--hook"} << "scripts/custom/starfire.scp" << 0 << true;
    QTest::newRow("two folders down: not made")
        << QStringList{"ores", "--name", "Fire"} << "scripts/custom/more/fire.scp" << 1 << false;
    QTest::newRow("beside the shard: not made")
        << QStringList{"ores", "--name", "Fire"} << "elsewhere/fire.scp" << 1 << false;
}

void TestCli::generateMakesTheShardsMissingFolder()
{
    QFETCH(QStringList, args);
    QFETCH(QString, output);
    QFETCH(int, status);
    QFETCH(bool, made);
    if (!QFileInfo::exists(stockShard + u"/spheretables.scp"_qs))
        QSKIP("The stock script pack is not beside the repository.");
    QTemporaryDir work, config;
    copyTree(stockShard, work.filePath(u"scripts"_qs)); // the stock pack has no custom/
    QVERIFY(!QFileInfo::exists(work.filePath(u"scripts/custom"_qs)));
    const Run r = run(QStringList{u"generate"_qs} + args + QStringList{u"--scripts"_qs, u"scripts"_qs, u"-o"_qs, output},
                      work.path(), config.path());
    QCOMPARE(r.status, status);
    const QString folder = QFileInfo(output).path();
    // Checked in both directions: the folder has to exist where it should be made and be absent
    // where it should not. The message about it is compared with the same flag, so it can neither
    // be missing nor claim too much.
    QCOMPARE(QFileInfo(work.filePath(folder)).isDir(), made);
    QCOMPARE(r.err.contains("kestrith generate: made the folder " + QDir::toNativeSeparators(folder).toUtf8()
                            + " in the shard's scripts folder.\n"),
             made);
    if (!made) {
        QVERIFY2(r.err.contains("does not exist"), r.err.constData());
        return;
    }
    QVERIFY(readFile(work.filePath(output)).contains("\r\n[ITEMDEF i_ore_starfire]\r\n"));
    if (args.contains(u"--hook"_qs)) {
        QVERIFY2(r.err.contains("kestrith hook: written: "
                                + nativePath(u"custom/starfire.scp, "_qs + legacyMenus + u", spheretables.scp"_qs).toUtf8()
                                + ".\nkestrith hook: enabled line 154 of spheretables.scp (custom/): "
                                  "the server now loads what it lists.\n"),
                 r.err.constData());
        // Only the // has gone from the line; the empty lines around it are as they were in the
        // stock tables.
        QVERIFY(readFile(work.filePath(u"scripts/spheretables.scp"_qs)).contains("\n\ncustom/\n\n"));
        const Run checked = run({"check", "scripts/custom", "--scripts", "scripts"}, work.path(), config.path());
        QCOMPARE(checked.out, QByteArray()); // loaded, and hooked whole
        QVERIFY(readFile(work.filePath(u"scripts/"_qs + legacyMenus)).contains("SKILLMENU=sm_starfire_armor"));
    }
}

void TestCli::checkExistingFiles()
{
    if (!QFileInfo::exists(stockShard + u"/spheretables.scp"_qs))
        QSKIP("The stock script pack is not beside the repository.");
    QTemporaryDir work, config;
    stockCopy(work, true);
    // Fire defines no name the pack has, while Gold clashes with it. The second file also lies one
    // folder deeper, which the line custom/ in the tables does not cover, so it gives two kinds of
    // findings.
    writeFile(work.filePath(u"scripts/custom/fire.scp"_qs), metalText(u"Fire"_qs));
    writeFile(work.filePath(u"scripts/custom/more/gold.scp"_qs), metalText(u"Gold"_qs));
    writeFile(work.filePath(u"hue.scp"_qs), "[ITEMDEF i_hue]\nCOLOR=77a\n"); // LF only

    // A file in the shard does not clash with itself.
    Run r = run({"check", "scripts/custom/fire.scp", "--scripts", "scripts"}, work.path(), config.path());
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(r.status, 0);

    // A folder stands for every script under it; only gold.scp has findings,
    // and it is said that custom/more/ is not loaded.
    r = run({"check", "scripts/custom", "--scripts", "scripts"}, work.path(), config.path());
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err, QByteArray());
    const QStringList lines = linesOf(QString::fromUtf8(r.out));
    QVERIFY(!lines.isEmpty());
    const QString gold = nativePath(u"scripts/custom/more/gold.scp"_qs);
    // Each finding has to name gold.scp. A line about fire.scp would mean that the folder's check
    // finds something the check of the single file did not.
    for (const QString &line : lines)
        QVERIFY2(line.startsWith(gold + u':'), qPrintable(line));
    QVERIFY2(lines.contains(gold + u":2:10: `i_ore_gold` is already defined in "_qs
                            + nativePath(u"items/i_provisions_ore.scp"_qs) + u":85: the server keeps this later one."_qs),
             r.out.constData());
    QVERIFY2(lines.contains(gold + u": The server does not load "_qs + nativePath(u"custom/more/gold.scp"_qs)
                            + u": add the line custom/more/ to [RESOURCES] in spheretables.scp, or hook the file: the "
                              "hook adds it."_qs),
             r.out.constData());

    // Without a shard the values are still checked; a file outside the shard is said.
    r = run({"check", "hue.scp"}, work.path(), config.path());
    QCOMPARE(r.status, 1);
    // The value begins in column 7, after the six characters of COLOR=. Without a 0 in front the
    // digits are read as decimal and end at the a: 77 is 04D in hexadecimal.
    QVERIFY2(r.out.startsWith("hue.scp:2:7: The colour 77a is read as 04D"), r.out.constData());
    r = run({"check", "hue.scp", "--scripts", "scripts"}, work.path(), config.path());
    QVERIFY2(r.out.contains("hue.scp: hue.scp is outside the shard's scripts folder"), r.out.constData());

    r = run({"check"}, work.path(), config.path());
    QCOMPARE(r.status, 2);
    QCOMPARE(r.err, QByteArray("kestrith check: name the script files to check.\n"));
}

// A key the shard's server does not take, a header in a comment's text and
// an expression the server ends early, each at its place.
void TestCli::checkSaysWhatTheServerReadsOtherwise()
{
    if (!QFileInfo::exists(stockShard + u"/spheretables.scp"_qs))
        QSKIP("The stock script pack is not beside the repository.");
    QTemporaryDir dir;
    const QString shard = stockCopy(dir, true);
    const QString file = shard + u"/custom/odd.scp"_qs;
    writeFile(file, "[COMMENT odd]\r\nFor example:\r\n  [ITEMDEF i_odd_example]\r\n\r\n[ITEMDEF i_odd]\r\nNAME=odd\r\n"
                    "ARMOUR=5\r\nON=@Create\r\n  LOCAL.R = <EVAL (<LOCAL.A>> - 2) * 2>");
    const CommandOutcome outcome = runCheck({{file}, shard});
    QCOMPARE(outcome.exitCode, 1);
    const QString shown = QDir::toNativeSeparators(file);
    // The list is compared whole, so a fourth finding or another order fails the test too.
    QCOMPARE(linesOf(QString::fromLocal8Bit(outcome.out)),
             (QStringList{shown + u":3:3: This header is inside the text of [COMMENT odd] (line 1), but the server skips "
                                  "the blanks before its [ and reads it as a section, with the lines after it as its "
                                  "keys. Write // before it to keep it text."_qs,
                          shown + u":7:1: `ARMOUR`: the server knows `ARMOR`. Sphere Source-X answers `ARMOUR` with "
                                  "Undefined keyword 'ARMOUR' when the item is first made."_qs,
                          shown + u":9:13: The server ends this expression at `<EVAL (<LOCAL.A>>`: the rest, "
                                  "` - 2) * 2>`, is read as plain text."_qs}));
}

void TestCli::checkListsEachRealFileOnce_data()
{
    QTest::addColumn<QStringList>("files"); // relative to the shard
    QTest::addColumn<QStringList>("listed"); // the files with findings, in the order said
    // The files are expected in the spelling of the argument that led to them first: "." gives
    // ./custom/a.scp, even though the link offers further paths to the same file.
    QTest::newRow("a folder holding a link to its parent")
        << QStringList{"custom"} << QStringList{"custom/a.scp"};
    QTest::newRow("the shard, through that link too")
        << QStringList{"."} << QStringList{"./custom/a.scp", "./items/b.scp"};
    QTest::newRow("a file named again, and through the link")
        << QStringList{"custom", "custom/a.scp", "custom/up/custom/a.scp"} << QStringList{"custom/a.scp"};
}

void TestCli::checkListsEachRealFileOnce()
{
#ifdef Q_OS_WIN
    QSKIP(noSymbolicLinks);
#endif
    QFETCH(QStringList, files);
    QFETCH(QStringList, listed);
    QTemporaryDir dir;
    const QString shard = dir.filePath(u"scripts"_qs);
    writeFile(shard + u"/spheretables.scp"_qs, "[RESOURCES]\r\ncustom/\r\nitems/\r\n");
    // Each of the two scripts names an ID that is defined nowhere and so gives one finding. A file
    // without a finding would not appear in the output, and it could not be seen whether it was
    // read.
    writeFile(shard + u"/custom/a.scp"_qs, "[ITEMDEF i_a]\r\nID=i_nowhere\r\n");
    writeFile(shard + u"/items/b.scp"_qs, "[ITEMDEF i_b]\r\nID=i_neither\r\n");
    // The link leads from custom/ back to the shard, so custom/up/custom/a.scp is custom/a.scp
    // once more, and so on without end. A walk that followed it without remembering the real files
    // would list them repeatedly or never finish.
    QVERIFY(QFile::link(u".."_qs, shard + u"/custom/up"_qs));
    QStringList paths;
    for (const QString &f : std::as_const(files))
        paths.append(shard + u'/' + f);
    const CommandOutcome outcome = runCheck({paths, shard});
    QCOMPARE(outcome.error, QString());
    QStringList said;
    for (const QString &line : linesOf(QString::fromLocal8Bit(outcome.out))) {
        QVERIFY2(line.startsWith(shard + u'/'), qPrintable(line));
        // Takes off the shard's path and the slash and keeps what stands before the first colon,
        // the file's name. A file checked twice would be in the list twice.
        said.append(line.mid(shard.size() + 1).section(u':', 0, 0));
    }
    QCOMPARE(said, listed);
}

void TestCli::scriptsFolderThatLoops()
{
#ifdef Q_OS_WIN
    QSKIP(noSymbolicLinks);
#endif
    QTemporaryDir dir;
    // The two links point at each other, so neither leads to anything that exists. The targets are
    // relative and hold within the temporary folder.
    QVERIFY(QFile::link(u"b"_qs, dir.filePath(u"a"_qs)));
    QVERIFY(QFile::link(u"a"_qs, dir.filePath(u"b"_qs)));
    writeFile(dir.filePath(u"in.scp"_qs), "[ITEMDEF i_x]\r\n");
    const QString a = dir.filePath(u"a"_qs);
    // In the second case the loop lies in the middle of the path. The message has to name the link
    // that loops and not the folder behind it, which is never reached.
    const std::pair<QString, QString> cases[] = {
        {a, u"The folder %1 is a symbolic link that loops: following it never reaches a folder."_qs.arg(a)},
        {a + u"/scripts"_qs, u"The folder %1/scripts cannot be reached: %1 is a symbolic link that loops, and "
                              "following it never reaches a folder."_qs.arg(a)}};
    for (const auto &[folder, says] : cases) {
        const CommandOutcome outcome = runCheck({{dir.filePath(u"in.scp"_qs)}, folder});
        QCOMPARE(outcome.exitCode, 2);
        QCOMPARE(outcome.error, u"kestrith check: --scripts: "_qs + says + u'\n');
    }
}

void TestCli::checkSaysAFileItCannotRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("no permission") << "no permission";
#ifdef Q_OS_UNIX
    QTest::newRow("a socket, which not even root can read") << "socket";
#endif
}

void TestCli::checkSaysAFileItCannotRead()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"closed.scp"_qs), good = dir.filePath(u"good.scp"_qs);
    // This file has no finding of its own, so the one line of output has to be about the other. It
    // is also named first, which shows that the check goes on to the next file.
    writeFile(good, "[ITEMDEF i_good]\r\nCOLOR=0501");
    if (kind == u"no permission") {
        writeFile(file, "[ITEMDEF i_x]");
        QFile::setPermissions(file, {});
        // Tries to open the file, since the permissions alone do not tell: root reads it without
        // any. There is nothing to test then.
        if (QFile(file).open(QIODevice::ReadOnly))
            QSKIP("A file without read permission is still read here: running as root, or on Windows, whose "
                  "access lists QFile leaves alone.");
    }
#ifdef Q_OS_UNIX
    if (kind == u"socket") {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(file);
        // The path in a socket's address has a fixed size of about a hundred bytes. It has to be
        // shorter than that, so that a zero of the cleared structure is left behind it as its end;
        // a temporary folder with a longer path skips the row.
        if (s < 0 || size_t(path.size()) >= sizeof address.sun_path)
            QSKIP("no socket here");
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // Binding makes the entry in the folder, and it stays there after the descriptor is
        // closed. Opening it as a file fails for every user, so this row also works where the one
        // about permissions is skipped.
        QVERIFY(::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        ::close(s);
    }
#endif
    // No shard is given, so nothing is said about files outside of it, and the unreadable file is
    // the only thing left to report.
    const CommandOutcome outcome = runCheck({{good, file}, std::nullopt});
    // A file that cannot be read counts as a finding: it goes to standard output with status 1.
    // Standard error and status 2 are for input the command refuses as a whole.
    QCOMPARE(outcome.exitCode, 1);
    QCOMPARE(outcome.error, QString());
    const QStringList lines = linesOf(QString::fromLocal8Bit(outcome.out));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QDir::toNativeSeparators(file) + u": cannot be read: "_qs), qPrintable(lines.first()));
}

// With Qt Widgets in use this makes a QApplication, which aWholeMetalEqualsTheWindowsTexts() needs
// for its windows. The .moc file included after it is there because the class with Q_OBJECT is
// declared in this source and not in a header.
QTEST_MAIN(TestCli)
#include "tst_cli.moc"
