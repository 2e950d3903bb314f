// The command line: its options, and `kestrith generate` checked against the
// families' own builders in-process, against the real windows, and as a real
// process without a display (exit status, standard output's bytes, -o).

#include "cli/commandline.h"
#include "generators/editors.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

using Fields = QHash<QString, QString>;

// What a family's builder writes for its defaults changed by fields.
QString built(const Editor &editor, const QString &entry, Server server, const Fields &fields = {},
              std::optional<bool> arrow = {})
{
    Inputs in = defaultInputs(editor.form);
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (!in.fields.contains(it.key()))
            qFatal("%s has no field %s", qPrintable(editor.form.name), qPrintable(it.key()));
        in.fields[it.key()] = it.value();
    }
    if (arrow) {
        in.options[u"Option1"_qs] = *arrow;
        in.options[u"Option2"_qs] = !*arrow;
    }
    in.selected = entry;
    return editor.family.generate(in, server).value();
}

// The shown order of each list, as a user reads it in the windows.
const QStringList swordsShown{"Broad Sword", "Cutlass", "Katana", "LongSword", "LongSword B", "Scimitar", "Viking Sword"};
const QStringList axesShown{"War Axe", "Large Battle Axe", "Two Handed Axe", "PickAxe", "Hatchet",
                            "Executionner's Axe", "Battle Axe", "Axe", "Double Axe"};
const QStringList bowsShown{"Bow", "Crossbow", "Heavy Crossbow"};

QString metal(Server server, const Fields &all = {}, const QHash<const Editor *, Fields> &one = {})
{
    const auto fieldsOf = [&](const Editor &e) {
        Fields f;
        const Inputs defaults = defaultInputs(e.form);
        for (auto it = all.begin(); it != all.end(); ++it)
            if (defaults.fields.contains(it.key()))
                f.insert(it.key(), it.value());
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
    return blocks.join(u"\r\n\r\n"_qs);
}

CommandLine parsed(const QStringList &args)
{
    return parseCommandLine(QStringList{u"kestrith"_qs} + args);
}

struct Run
{
    int status = -1;
    QByteArray out, err;
};

// The real program, with no display and a settings folder of its own.
Run run(const QStringList &args, const QString &workDir, const QString &configDir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(u"XDG_CONFIG_HOME"_qs, configDir);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(KESTRITH_PROGRAM), args);
    if (!p.waitForFinished(30000))
        qFatal("kestrith did not finish");
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

} // namespace

Q_DECLARE_METATYPE(Server)

class TestCli : public QObject
{
    Q_OBJECT
private slots:
    void options_data();
    void options();
    void generateWritesWhatTheBuildersWrite_data();
    void generateWritesWhatTheBuildersWrite();
    void badInputIsRefused_data();
    void badInputIsRefused();
    void listNamesEveryFieldWithItsLabel();
    void aWholeMetalEqualsTheWindowsTexts();
    void realProcess();
};

void TestCli::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("says");
    using A = CommandLine::Action;
    QTest::newRow("nothing") << QStringList{} << int(A::RunWindows) << "";
    QTest::newRow("--server source-x") << QStringList{"--server", "source-x"} << int(A::RunWindows) << "";
    QTest::newRow("--help") << QStringList{"--help"} << int(A::Print) << "--server <server>";
    QTest::newRow("-v") << QStringList{"-v"} << int(A::Print) << "kestrith 1.0\n";
    QTest::newRow("generate --help") << QStringList{"generate", "--help"} << int(A::Print) << "--set <field=value>";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << int(A::Refuse) << "Unknown option 'bogus'";
    QTest::newRow("generate's option alone") << QStringList{"--name", "x"} << int(A::Refuse) << "Unknown option 'name'";
    QTest::newRow("bad server") << QStringList{"--server", "56"} << int(A::Refuse)
                                << "Unknown server \"56\"; choose one of: 55i, source-x.";
    QTest::newRow("server without value") << QStringList{"--server"} << int(A::Refuse) << "Missing value";
    QTest::newRow("unknown command") << QStringList{"make"} << int(A::Refuse) << "Unknown command \"make\"";
    QTest::newRow("bad arrow") << QStringList{"generate", "bows", "Bow", "--arrow", "maybe"} << int(A::Refuse)
                               << "--arrow: \"maybe\" is neither yes nor no.";
    QTest::newRow("--set without =") << QStringList{"generate", "ores", "--set", "txtName"} << int(A::Refuse)
                                     << "write FIELD=VALUE";
    QTest::newRow("unquoted entry") << QStringList{"generate", "axes", "War", "Axe"} << int(A::Refuse)
                                    << "\"Axe\" is one too many";
}

void TestCli::options()
{
    QFETCH(QStringList, args);
    QFETCH(int, action);
    QFETCH(QString, says);
    const CommandLine c = parsed(args);
    QCOMPARE(int(c.action), action);
    const QString text = c.action == CommandLine::Action::Refuse ? c.error : c.output;
    QVERIFY2(text.contains(says), qPrintable(text));
    if (c.action == CommandLine::Action::Refuse) {
        QVERIFY(c.error.startsWith(u"kestrith: "));
        QCOMPARE(c.error.count(u'\n'), 1); // one line
    }
}

void TestCli::generateWritesWhatTheBuildersWrite_data()
{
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
    QTest::newRow("heavy crossbow without arrows")
        << QStringList{"generate", "bows", "Heavy Crossbow", "--arrow", "no", "--server", "source-x"}
        << built(bowEditor(), u"Heavy Crossbow"_qs, x, {}, false);
    QTest::newRow("--set in every family that has the field")
        << QStringList{"generate", "swords", "Katana", "--set", "txtArm=40", "--server", "55i"}
        << built(swordsEditor(), u"Katana"_qs, v55, {{"txtArm", "40"}});
    QTest::newRow("--set for another family changes nothing")
        << QStringList{"generate", "armor", "Arms", "--set", "swords.txtArm=40", "--server", "55i"}
        << built(armorsEditor(), u"Arms"_qs, v55);
    QTest::newRow("--set for this family")
        << QStringList{"generate", "swords", "Cutlass", "--set", "swords.txtArm=40", "--server", "55i"}
        << built(swordsEditor(), u"Cutlass"_qs, v55, {{"txtArm", "40"}});
    QTest::newRow("a value with = and spaces")
        << QStringList{"generate", "axes", "Axe", "--set", "txtHits={10 20}=x", "--server", "55i"}
        << built(axesEditor(), u"Axe"_qs, v55, {{"txtHits", "{10 20}=x"}});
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
    const GenerateOutcome outcome = runGenerate(c.generate);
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
    QTest::newRow("entry not exact") << QStringList{"generate", "axes", "war axe"} << "axes has no entry \"war axe\"";
    QTest::newRow("ores have no list") << QStringList{"generate", "ores", "Iron"} << "ores has no list";
    QTest::newRow("metal takes no entry") << QStringList{"generate", "metal", "Bow"} << "metal takes no entry";
    QTest::newRow("unknown field") << QStringList{"generate", "ores", "--set", "txtFoo=1"}
                                   << "no family has a field \"txtFoo\"; the fields are: txtName,";
    QTest::newRow("field of another family") << QStringList{"generate", "ores", "--set", "ores.txtArm=1"}
                                             << "ores has no field \"txtArm\"; its fields are: txtName,";
    QTest::newRow("unknown family in --set") << QStringList{"generate", "ores", "--set", "ore.txtName=1"}
                                             << "unknown family \"ore\"";
    QTest::newRow("LF in --name") << QStringList{"generate", "ores", "--name", "a\nb"} << "--name holds a line break (U+000A)";
    QTest::newRow("CR in --color") << QStringList{"generate", "ores", "--color", "1\r"} << "--color holds a line break (U+000D)";
    QTest::newRow("U+2028 in --set") << QStringList{"generate", "ores", "--set", u"txtVal=1\u20282"_qs}
                                     << "--set txtVal holds a line break (U+2028)";
    QTest::newRow("U+FDD0 in --set") << QStringList{"generate", "ores", "--set", u"txtVal=\uFDD0"_qs}
                                     << "(U+FDD0)";
    QTest::newRow("VT in --name") << QStringList{"generate", "ores", "--name", "a\vb"} << "(U+000B)";
    QTest::newRow("--name with no letter or digit") << QStringList{"generate", "metal", "--name", " -_- "}
                                                    << "--name \" -_- \" has no letter or digit";
}

void TestCli::badInputIsRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, says);
    QTemporaryDir dir;
    const CommandLine c = parsed(args + QStringList{"-o", dir.filePath(u"out.scp"_qs)});
    QCOMPARE(int(c.action), int(CommandLine::Action::Generate));
    const GenerateOutcome outcome = runGenerate(c.generate);
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY(outcome.out.isEmpty());
    QVERIFY2(outcome.error.contains(says), qPrintable(outcome.error));
    QVERIFY(outcome.error.startsWith(u"kestrith generate: "));
    QCOMPARE(outcome.error.count(u'\n'), 1);
    QVERIFY(!QFile::exists(dir.filePath(u"out.scp"_qs)));
}

void TestCli::listNamesEveryFieldWithItsLabel()
{
    const GenerateOutcome outcome = runGenerate(parsed({"generate", "--list"}).generate);
    QCOMPARE(outcome.exitCode, 0);
    const QString text = QString::fromUtf8(outcome.out);
    for (const char *family : {"ores", "armor", "swords", "axes", "bows", "metal"})
        QVERIFY2(text.contains(QRegularExpression(u"^"_qs + QLatin1StringView(family) + u"$"_qs, QRegularExpression::MultilineOption)),
                 family);
    QVERIFY(text.contains(u"entries: \"Broad Sword\", \"Cutlass\""));
    QVERIFY(text.contains(QRegularExpression(u"txtColor_ingot +\"Ingot color\" +default \"0077a\""_qs)));
    QVERIFY(text.contains(QRegularExpression(u"TxtStr +\"Strenght Required\" +default \"70\""_qs)));
    QVERIFY(text.contains(QRegularExpression(u"txtRessources +\"Ressources\" +default \"15  i_ingot_fire\""_qs)));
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
    t.shell.setServer(Server::SourceX);
    QStringList texts;
    const auto type = [&t](Window w, const char *field, const QString &text) {
        QLineEdit *edit = t.control<QLineEdit>(w, field);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    const auto generate = [&](Window w, const QString &entry) {
        if (!entry.isEmpty()) {
            auto *list = t.control<QListWidget>(w, "List1");
            const auto found = list->findItems(entry, Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
        }
        t.click(w, "cmdGenerate");
        texts.append(t.script());
    };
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
    const Run r = run({"generate", "metal", "--name", "Gold", "--color", "0501", "--server", "source-x", "-o",
                       "gold.scp"},
                      work.path(), config.path());
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 0);
    QVERIFY(r.out.isEmpty());
    QFile saved(work.filePath(u"gold.scp"_qs));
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
    QDir(config.path()).mkpath(u"Kestrith"_qs);
    QFile conf(config.filePath(u"Kestrith/Kestrith.conf"_qs));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[General]\nserver=source-x\n");
    conf.close();
    r = run({"generate", "ores"}, work.path(), config.path());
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
    QCOMPARE(r.status, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains("The folder \"nowhere\" does not exist"), r.err.constData());
    QFile old(work.filePath(u"old.scp"_qs));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old text");
    old.close();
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
        QProcess full;
        full.setStandardOutputFile(u"/dev/full"_qs);
        full.start(QStringLiteral(KESTRITH_PROGRAM), {u"generate"_qs, u"metal"_qs});
        QVERIFY(full.waitForFinished(30000));
        QCOMPARE(full.exitCode(), 1);
        QVERIFY(full.readAllStandardError().contains("could not write to standard output: No space left on device"));
    }
#endif

    // No display is needed for any of it, and none is asked for: the
    // windows without one end with one line and status 1.
    r = run({}, work.path(), config.path());
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY(r.err.startsWith("kestrith: no display"));
}

QTEST_MAIN(TestCli)
#include "tst_cli.moc"
