// The script builders, without any widget: every family from its design
// defaults for each server, its kind table and the cases where a wrong rule
// would show.

#include "cli/generate.h"
#include "core/scriptname.h"
#include "generators/editors.h"

#include <QFile>
#include <QTest>

namespace {

// Finds an editor by the name of its form, such as frmOres, so that the data tables can name
// editors as plain text. The reference is to the editor's own object, not to a copy.
const Editor &editorNamed(const QString &name)
{
    for (const Editor *e : {&oresEditor(), &armorsEditor(), &swordsEditor(), &axesEditor(), &bowEditor()})
        if (e->form.name == name)
            return *e;
    // Ends the whole run, not just one row: a name missing from the list is a mistake in the
    // test's tables, and there is no editor to return.
    qFatal("no editor %s", qPrintable(name));
}

// Reads an expected script from the test data folder. The file is opened without text mode, so its
// CR LF line ends arrive unchanged and can be compared with the script's.
QString fixture(const QString &name)
{
    QFile f(QStringLiteral(KESTRITH_TEST_DATA "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(f.readAll());
}

// Empty lines stay as empty entries, so the entry at index n - 1 is line n of the script. A CR LF
// at the very end would show as one more, empty entry, which the line counts in the tests would
// catch.
QStringList linesOf(const QString &script)
{
    return script.split(u"\r\n"_qs);
}

// Builds a script the way most tests here need it: the form's design defaults, then the entry
// selected, then the fields given by the test over the defaults. A test names just the values it
// is about, and the rest stay as the window opens.
QString generate(const QString &editor, const QString &selected, const QHash<QString, QString> &fields = {},
                 std::optional<bool> arrow = {}, Server server = Server::Sphere55i)
{
    const Editor &e = editorNamed(editor);
    Inputs in = defaultInputs(e.form);
    in.selected = selected;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        // Catches a misspelt field name in a build with assertions. The [] below would otherwise
        // add the unknown name, and the test would go on with the default it meant to replace.
        Q_ASSERT(in.fields.contains(it.key()));
        in.fields[it.key()] = it.value();
    }
    // The two options are set as opposites, as a Yes and a No. With no value given, both keep the
    // form's defaults, which is what the tests that are not about ammunition use.
    if (arrow) {
        in.options[u"Option1"_qs] = *arrow;
        in.options[u"Option2"_qs] = !*arrow;
    }
    // A missing script becomes a text that no expected line matches, so a test fails on a
    // comparison. Tests that expect no script have to call the family themselves, as
    // onlyAnExactEntryGenerates() does.
    return e.family.generate(in, server).value_or(u"<nothing>"_qs);
}

using Fields = QHash<QString, QString>;
using LineChecks = QList<std::pair<int, QString>>; // 1-based line number, exact text

} // namespace

// The alias is needed as well as the metatype: the comma in QHash<QString, QString> would split
// the macro's argument in two. These declarations have to stand outside the unnamed namespace,
// because they specialise a Qt template.
Q_DECLARE_METATYPE(Fields)
Q_DECLARE_METATYPE(LineChecks)
Q_DECLARE_METATYPE(Server)

class TestScripts : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data, and runs it once for
    // each row that one adds. Renaming one of a pair without the other cuts the test off from its
    // rows.
    void defaultsGiveTheWorkedExamples_data();
    void defaultsGiveTheWorkedExamples();
    void oreCases_data();
    void oreCases();
    void everyKind_data();
    void everyKind();
    void fieldCases_data();
    void fieldCases();
    void fullArmorWritesTheSixPiecesInOrder_data();
    void fullArmorWritesTheSixPiecesInOrder();
    void onlyAnExactEntryGenerates_data();
    void onlyAnExactEntryGenerates();
    void arrowOptionChangesLine11Only();
    void sourceXAmmunitionPerKind_data();
    void sourceXAmmunitionPerKind();
    void templatesReadOnlyTheirWindowsFields();
    void lowersOneCharacterAtATime_data();
    void lowersOneCharacterAtATime();
    void nameForm_data();
    void nameForm();
    void aMetalNamedWithASpaceWritesNamesTheServerReads();
};

// Five examples for two servers make ten rows. The fixture's stem is shared: ores_default is
// compared with ores_default.scp for 55i and with ores_default_sourcex.scp for Source-X.
void TestScripts::defaultsGiveTheWorkedExamples_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<Server>("server");
    QTest::addColumn<QString>("fixture");
    const struct
    {
        const char *row, *editor, *selected, *fixture;
    } examples[] = {
        {"ores", "frmOres", "", "ores_default"},
        {"armor: Arms", "frmArmors", "Arms", "armors_arms"},
        {"sword: Scimitar", "frmSwords", "Scimitar", "swords_scimitar"},
        {"axe: War Axe", "frmAxes", "War Axe", "axes_war_axe"},
        {"bow: Bow, arrows", "frmBow", "Bow", "bows_bow_yes"},
    };
    for (const auto &x : examples) {
        QTest::addRow("55i %s", x.row) << x.editor << x.selected << Server::Sphere55i
                                      << QString::fromLatin1(x.fixture) + u".scp"_qs;
        QTest::addRow("Source-X %s", x.row) << x.editor << x.selected << Server::SourceX
                                           << QString::fromLatin1(x.fixture) + u"_sourcex.scp"_qs;
    }
}

void TestScripts::defaultsGiveTheWorkedExamples()
{
    QFETCH(QString, editor);
    QFETCH(QString, selected);
    QFETCH(Server, server);
    QFETCH(QString, fixture);
    const QString script = generate(editor, selected, {}, {}, server);
    // The fetched variable hides the function of the same name, so the call needs the leading ::.
    QCOMPARE(script, ::fixture(fixture));
    QVERIFY(!script.endsWith(u'\n'));
    // Fails on an LF without a CR before it and on a CR without an LF after it. The comparison
    // above can't show this alone: a fixture saved with bare line ends would agree with a script
    // that has the same ones.
    QVERIFY(!script.contains(QRegularExpression(u"[^\r]\n|\r[^\n]"_qs)));
}

// The ore text is 36 lines for 55i and 34 for Source-X, which writes each
// range as one key.
void TestScripts::oreCases_data()
{
    QTest::addColumn<Server>("server");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<LineChecks>("expected");
    // Starts a row with the server in its name and as its first column, and the caller streams the
    // other two. The server keeps names apart that both servers use, such as "name with capitals
    // and a space". The written return type keeps the row a reference, where plain deduction would
    // ask for a copy.
    const auto row = [](Server server, const char *name) -> QTestData & {
        return QTest::addRow("%s %s", server == Server::SourceX ? "Source-X" : "55i", name) << server;
    };
    const Server s55i = Server::Sphere55i, sourceX = Server::SourceX;
    // One typed name takes two forms. Headers, DEFNAME=, Tdata1= and REAP= get dark_fire, while
    // NAME= gets the text lowered with its space kept, "dark fire". The ten lines checked are
    // spread over the ore, the ingot and the region, so a part that used the wrong form would
    // show.
    row(s55i, "name with capitals and a space")
        << Fields{{"txtName", "Dark Fire"}}
        << LineChecks{{2, "[ITEMDEF i_ore_dark_fire]"}, {3, "DEFNAME=i_ore_dark_fire"}, {4, "NAME=dark fire Ore"},
                      {9, "Tdata1=i_ingot_dark_fire"}, {15, "[ITEMDEF i_ingot_dark_fire]"},
                      {16, "DEFNAME=i_ingot_dark_fire"}, {17, "NAME=dark fire Ingot"},
                      {22, "RESSOURCES=i_ore_dark_fire"}, {30, "[REGIONRESOURCE mr_dark_fire]"},
                      {35, "REAP=i_ore_dark_fire"}};
    // Nothing stands in for an empty name: the text around it is written as it is, so i_ore_ keeps
    // its last underscore and NAME= is followed by the blank that comes before Ore.
    row(s55i, "empty name")
        << Fields{{"txtName", ""}}
        << LineChecks{{2, "[ITEMDEF i_ore_]"}, {4, "NAME= Ore"}, {9, "Tdata1=i_ingot_"},
                      {17, "NAME= Ingot"}, {35, "REAP=i_ore_"}};
    row(s55i, "each column's colour")
        << Fields{{"txtColor", "0077A"}, {"txtColor_ingot", "0088B"}}
        << LineChecks{{12, "COLOR=0077a"}, {27, "COLOR=0088b"}};
    // txtVal belongs to the ore and txtValue to the ingot. Two different numbers are used because
    // the names are easily swapped, and equal values would hide it.
    row(s55i, "each column's value")
        << Fields{{"txtVal", "12"}, {"txtValue", "20"}}
        << LineChecks{{7, "Value=12"}, {20, "Value=20"}};
    row(s55i, "skills feed ingot and region")
        << Fields{{"txtLow", "50.0"}, {"txtHigh", "90.0"}, {"txtMine", "1"}, {"txtMake", "2"}}
        << LineChecks{{23, "TData1=50.0"}, {31, "SKILL_LO=50.0"}, {24, "Tdata2=90.0"},
                      {32, "SKILL_HI=90.0"}, {8, "SKILLMAKE=mining 1"}, {21, "SKILLMAKE=mining 2"}};
    row(s55i, "empty amount") << Fields{{"Text1", ""}} << LineChecks{{33, "AMOUNT_LO="}, {34, "AMOUNT_HI=5"}};
    row(s55i, "spaces kept") << Fields{{"Text2", " 5 "}} << LineChecks{{34, "AMOUNT_HI= 5 "}};
    row(sourceX, "each range is one key, low first")
        << Fields{{"txtLow", "50.0"}, {"txtHigh", "90.0"}, {"Text1", "2"}, {"Text2", "7"}}
        << LineChecks{{23, "TData1=50.0"}, {24, "Tdata2=90.0"}, {31, "SKILL=50.0,90.0"}, {32, "AMOUNT=2,7"}};
    row(sourceX, "empty amount keeps its comma")
        << Fields{{"Text1", ""}, {"Text2", " 5 "}} << LineChecks{{32, "AMOUNT=, 5 "}};
    row(sourceX, "name with capitals and a space")
        << Fields{{"txtName", "Dark Fire"}}
        << LineChecks{{2, "[ITEMDEF i_ore_dark_fire]"}, {9, "Tdata1=i_ingot_dark_fire"},
                      {22, "RESOURCES=i_ore_dark_fire"}, {30, "[REGIONRESOURCE mr_dark_fire]"},
                      {33, "REAP=i_ore_dark_fire"}};
}

void TestScripts::oreCases()
{
    QFETCH(Server, server);
    QFETCH(Fields, fields);
    QFETCH(LineChecks, expected);
    const QStringList lines = linesOf(generate(u"frmOres"_qs, {}, fields, {}, server));
    // The count comes first because QCOMPARE leaves the test when it fails, and at() below needs
    // the line to exist. It also shows a line added or lost that no checked number would reveal.
    QCOMPARE(lines.size(), server == Server::SourceX ? 34 : 36);
    for (const auto &[number, text] : expected)
        QCOMPARE(lines.at(number - 1), text);
}

// One row for each entry, with the lines that tell the kinds apart. Identifier, shown name and ID
// are listed separately because none follows from the entry by one rule: Leggings is written as
// i_fire_legs and "fire Legs", yet keeps ID=i_platemail_leggings.
void TestScripts::everyKind_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("nameLine");
    QTest::addColumn<QString>("typeLine");
    QTest::addColumn<QString>("idLine");
    QTest::addColumn<QString>("sourceXType"); // Source-X: the ID line first, then this
    QTest::addColumn<QString>("sourceXId");
    // The Source-X ID is left out where it is the same as for 55i, and then the 55i one fills the
    // column. Of these rows only Heavy Crossbow gives its own.
    const auto row = [](const char *editor, const char *entry, const char *identifier, const char *nameLine,
                        const char *type, const char *id, const char *sourceXType, const char *sourceXId = nullptr) {
        QTest::addRow("%s %s", editor, entry) << editor << entry << identifier << nameLine << type << id
                                              << sourceXType << (sourceXId ? sourceXId : id);
    };
    row("frmArmors", "Arms", "i_fire_arms", "NAME=fire Arms", "TYPE=t_armor", "ID=i_platemail_arms", "TYPE=t_armor");
    row("frmArmors", "Leggings", "i_fire_legs", "NAME=fire Legs", "TYPE=t_armor", "ID=i_platemail_leggings", "TYPE=t_armor");
    row("frmArmors", "Gloves", "i_fire_gloves", "NAME=fire Gloves", "TYPE=t_armor", "ID=i_platemail_gloves", "TYPE=t_armor");
    row("frmArmors", "Gorget", "i_fire_gorget", "NAME=fire Gorget", "TYPE=t_armor", "ID=i_platemail_gorget", "TYPE=t_armor");
    row("frmArmors", "Helmet", "i_fire_helmet", "NAME=fire Helmet", "TYPE=t_armor", "ID=i_helm_closed", "TYPE=t_armor");
    row("frmArmors", "Chest", "i_fire_chest", "NAME=fire Chest", "TYPE=t_armor", "ID=i_platemail_chest", "TYPE=t_armor");
    row("frmSwords", "Broad Sword", "i_fire_broad_sword", "NAME=fire Broad Sword", "TYPE=13", "ID=i_sword_broad", "TYPE=t_weapon_sword");
    row("frmSwords", "Cutlass", "i_fire_cutlass", "NAME=fire Cutlass", "TYPE=13", "ID=i_cutlass", "TYPE=t_weapon_sword");
    row("frmSwords", "Katana", "i_fire_katana", "NAME=fire Katana", "TYPE=13", "ID=i_katana", "TYPE=t_weapon_sword");
    row("frmSwords", "LongSword", "i_fire_long_sword", "NAME=fire Long Sword", "TYPE=13", "ID=i_sword_long", "TYPE=t_weapon_sword");
    // Has the same NAME= as LongSword, so just the identifier and the ID line tell the two apart.
    row("frmSwords", "LongSword B", "i_fire_long_sword_b", "NAME=fire Long Sword", "TYPE=13", "ID=i_sword_long_b", "TYPE=t_weapon_sword");
    row("frmSwords", "Scimitar", "i_fire_scimitar", "NAME=fire Scimitar", "TYPE=13", "ID=i_scimitar", "TYPE=t_weapon_sword");
    row("frmSwords", "Viking Sword", "i_fire_viking_sword", "NAME=fire Viking Sword", "TYPE=13", "ID=i_sword_viking", "TYPE=t_weapon_sword");
    row("frmAxes", "War Axe", "i_fire_war_axe", "NAME=fire War Axe", "TYPE=13", "ID=i_axe_war", "TYPE=t_weapon_axe");
    row("frmAxes", "Large Battle Axe", "i_fire_large_battle_axe", "NAME=fire Large Battle Axe", "TYPE=13", "ID=i_axe_battle_large", "TYPE=t_weapon_axe");
    row("frmAxes", "Two Handed Axe", "i_fire_two_handed_axe", "NAME=fire Two Handed Axe", "TYPE=13", "ID=i_axe_two_hand", "TYPE=t_weapon_axe");
    // The one axe whose Source-X type is not t_weapon_axe. Its identifier is also one word,
    // pickaxe, where Battle Axe becomes battle_axe.
    row("frmAxes", "PickAxe", "i_fire_pickaxe", "NAME=fire Pickaxe", "TYPE=13", "ID=i_pickaxe", "TYPE=t_weapon_mace_pick");
    row("frmAxes", "Hatchet", "i_fire_hatchet", "NAME=fire Hatchet", "TYPE=13", "ID=i_hatchet", "TYPE=t_weapon_axe");
    row("frmAxes", "Executionner's Axe", "i_fire_executionner_axe", "NAME=fire Executionner's Axe", "TYPE=13", "ID=i_axe_exec", "TYPE=t_weapon_axe");
    row("frmAxes", "Battle Axe", "i_fire_battle_axe", "NAME=fire Battle Axe", "TYPE=13", "ID=i_axe_battle", "TYPE=t_weapon_axe");
    row("frmAxes", "Axe", "i_fire_axe", "NAME=fire Axe", "TYPE=13", "ID=i_axe", "TYPE=t_weapon_axe");
    row("frmAxes", "Double Axe", "i_fire_double_axe", "NAME=fire Double Axe", "TYPE=13", "ID=i_axe_double", "TYPE=t_weapon_axe");
    row("frmBow", "Bow", "i_fire_bow", "NAME=fire Bow", "TYPE=15", "ID=i_bow", "TYPE=t_weapon_bow");
    row("frmBow", "Crossbow", "i_fire_crossbow", "NAME=fire Crossbow", "TYPE=15", "ID=i_crossbow", "TYPE=t_weapon_xbow");
    // 55i has no heavy crossbow of its own and builds it on the bow.
    row("frmBow", "Heavy Crossbow", "i_fire_crossbow_heavy", "NAME=fire Heavy Crossbow", "TYPE=15", "ID=i_bow",
        "TYPE=t_weapon_xbow", "ID=i_crossbow_heavy");
}

void TestScripts::everyKind()
{
    QFETCH(QString, editor);
    QFETCH(QString, entry);
    QFETCH(QString, identifier);
    QFETCH(QString, nameLine);
    QFETCH(QString, typeLine);
    QFETCH(QString, idLine);
    QFETCH(QString, sourceXType);
    QFETCH(QString, sourceXId);
    const QStringList lines = linesOf(generate(editor, entry));
    // A bow has three lines more than the other items. The fixed indexes below hold for both
    // lengths because the first five lines have the same layout.
    QCOMPARE(lines.size(), editor == u"frmBow" ? 16 : 13);
    QCOMPARE(lines.at(0), u"[ITEMDEF %1]"_qs.arg(identifier));
    QCOMPARE(lines.at(1), u"DEFNAME=%1"_qs.arg(identifier));
    QCOMPARE(lines.at(2), nameLine);
    QCOMPARE(lines.at(3), typeLine);
    QCOMPARE(lines.at(4), idLine);
    // A null QString equals an empty line, so this counts the blank lines and allows exactly one.
    QCOMPARE(lines.count(QString()), 1);
    QVERIFY(lines.last().startsWith(u"HITPOINTS="));

    // Source-X: the same item, with its ID line before its stock type and
    // the bows without REQDEX.
    const QStringList sourceX = linesOf(generate(editor, entry, {}, {}, Server::SourceX));
    QCOMPARE(sourceX.size(), editor == u"frmBow" ? 15 : 13);
    QCOMPARE(sourceX.mid(0, 3), lines.mid(0, 3));
    QCOMPARE(sourceX.at(3), sourceXId);
    QCOMPARE(sourceX.at(4), sourceXType);
    QCOMPARE(sourceX.mid(sourceX.size() - 4), lines.mid(lines.size() - 4));
}

void TestScripts::fieldCases_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<LineChecks>("expected");
    QTest::newRow("armor name with capitals and a space")
        << "frmArmors" << "Arms" << Fields{{"txtName", "Dark Steel"}}
        << LineChecks{{1, "[ITEMDEF i_dark_steel_arms]"}, {2, "DEFNAME=i_dark_steel_arms"}, {3, "NAME=dark steel Arms"}};
    // Lowering touches letters alone: the blanks round the resources and the braces of the hit
    // points stay, and the emptied txtArm leaves ARMOR= with nothing after it. The field names are
    // matched by case, so TxtStr has to keep its capital T.
    QTest::newRow("armor: every other field lowered, spaces kept")
        << "frmArmors" << "Gloves"
        << Fields{{"txtColor", "0077A"}, {"txtRessources", " 10 I_INGOTS_FIRE "}, {"txtArm", ""},
                  {"txtSkill", "X"}, {"TxtStr", "Y"}, {"txtHits", "{A B}"}}
        << LineChecks{{6, "ARMOR="}, {7, "SKILLMAKE=blacksmithing x"}, {8, "RESSOURCES= 10 i_ingots_fire "},
                      {9, "REQSTR=y"}, {12, "COLOR=0077a"}, {13, "HITPOINTS={a b}"}};
    // The underscores on both sides of the name stay, which gives two in a row: i_ + nothing +
    // _arms is i__arms.
    QTest::newRow("armor empty name")
        << "frmArmors" << "Arms" << Fields{{"txtName", ""}}
        << LineChecks{{1, "[ITEMDEF i__arms]"}, {2, "DEFNAME=i__arms"}, {3, "NAME= Arms"}};
    // The same field name means different lines in different windows: txtArm is written as ARMOR=
    // for armor and as DAMAGE= for swords, while axes and bows take their damage from txtDam.
    QTest::newRow("sword damage is its Damage field, txtArm")
        << "frmSwords" << "Katana" << Fields{{"txtName", "Dark Fire"}, {"txtArm", "25,30A"}}
        << LineChecks{{1, "[ITEMDEF i_dark_fire_katana]"}, {3, "NAME=dark fire Katana"}, {6, "DAMAGE=25,30a"}};
    QTest::newRow("sword empty name")
        << "frmSwords" << "Cutlass" << Fields{{"txtName", ""}}
        << LineChecks{{1, "[ITEMDEF i__cutlass]"}, {2, "DEFNAME=i__cutlass"}, {3, "NAME= Cutlass"}};
    QTest::newRow("axe name and damage")
        << "frmAxes" << "Axe" << Fields{{"txtName", "Dark Fire"}, {"txtDam", ""}}
        << LineChecks{{1, "[ITEMDEF i_dark_fire_axe]"}, {2, "DEFNAME=i_dark_fire_axe"}, {3, "NAME=dark fire Axe"}, {6, "DAMAGE="}};
    // The accent tells the two forms of a name apart: the header drops it, i_elan_crossbow, and
    // NAME= keeps it in lower case, élan.
    QTest::newRow("bow every field")
        << "frmBow" << "Crossbow"
        << Fields{{"txtName", "ÉLAN"}, {"txtDex", "9A"}, {"txtDam", "1,2"}, {"txtColor", "0077A"}}
        << LineChecks{{1, "[ITEMDEF i_elan_crossbow]"}, {3, "NAME=élan Crossbow"}, {6, "DAMAGE=1,2"},
                      {10, "REQDEX=9a"}, {15, "COLOR=0077a"}};
}

void TestScripts::fieldCases()
{
    QFETCH(QString, editor);
    QFETCH(QString, entry);
    QFETCH(Fields, fields);
    QFETCH(LineChecks, expected);
    const QStringList lines = linesOf(generate(editor, entry, fields));
    for (const auto &[number, text] : expected)
        QCOMPARE(lines.at(number - 1), text);
}

void TestScripts::fullArmorWritesTheSixPiecesInOrder_data()
{
    QTest::addColumn<Server>("server");
    QTest::addColumn<QString>("firstBlock");
    QTest::newRow("55i") << Server::Sphere55i << "armors_arms.scp";
    QTest::newRow("Source-X") << Server::SourceX << "armors_arms_sourcex.scp";
}

void TestScripts::fullArmorWritesTheSixPiecesInOrder()
{
    QFETCH(Server, server);
    QFETCH(QString, firstBlock);
    const QString script = generate(u"frmArmors"_qs, u"Full Armor"_qs, {}, {}, server);
    const QStringList lines = linesOf(script);
    // Six pieces of 13 lines and five empty lines between them: 6 * 13 + 5 = 83.
    QCOMPARE(lines.size(), 83);
    // The first piece has to equal the fixture for Arms alone, followed by one empty line. That
    // ties the full set to the text the single entry is checked against, for either server.
    QVERIFY(script.startsWith(fixture(firstBlock) + u"\r\n\r\n"_qs));
    QCOMPARE(lines.at(13), QString());
    QCOMPARE(lines.at(14), u"[ITEMDEF i_fire_legs]"_qs);
    QStringList headers;
    for (const QString &line : lines)
        if (line.startsWith(u"[ITEMDEF"))
            headers.append(line);
    QCOMPARE(headers, (QStringList{"[ITEMDEF i_fire_arms]", "[ITEMDEF i_fire_legs]", "[ITEMDEF i_fire_gloves]",
                                   "[ITEMDEF i_fire_gorget]", "[ITEMDEF i_fire_helmet]", "[ITEMDEF i_fire_chest]"}));
    // Each block is the one its own entry writes.
    for (const char *piece : {"Leggings", "Chest"})
        QVERIFY(script.contains(generate(u"frmArmors"_qs, QString::fromLatin1(piece), {}, {}, server)));
    // The text ends with the last piece's HITPOINTS=, with no line end or empty line after it, as
    // a single piece does.
    QVERIFY(script.endsWith(u"\r\nHITPOINTS={100 120}"));
}

// Entries that are part of one another are chosen on purpose: Axe is the end of PickAxe and Battle
// Axe, and LongSword the start of LongSword B. Matching by a part of the text would pick the wrong
// kind. The rows with an empty first line are near misses that have to give nothing.
void TestScripts::onlyAnExactEntryGenerates_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("firstLine"); // empty: nothing is generated
    QTest::newRow("Axe is only the axe") << "frmAxes" << "Axe" << "[ITEMDEF i_fire_axe]";
    QTest::newRow("PickAxe is not Axe") << "frmAxes" << "PickAxe" << "[ITEMDEF i_fire_pickaxe]";
    QTest::newRow("Battle Axe is not Large Battle Axe") << "frmAxes" << "Battle Axe" << "[ITEMDEF i_fire_battle_axe]";
    QTest::newRow("Double Axe") << "frmAxes" << "Double Axe" << "[ITEMDEF i_fire_double_axe]";
    QTest::newRow("LongSword is not LongSword B") << "frmSwords" << "LongSword" << "[ITEMDEF i_fire_long_sword]";
    QTest::newRow("LongSword B") << "frmSwords" << "LongSword B" << "[ITEMDEF i_fire_long_sword_b]";
    QTest::newRow("nothing selected") << "frmAxes" << "" << "";
    QTest::newRow("case differs") << "frmSwords" << "scimitar" << "";
    QTest::newRow("trailing space") << "frmBow" << "Bow " << "";
    QTest::newRow("prefix only") << "frmArmors" << "Full" << "";
    QTest::newRow("no selection, armor") << "frmArmors" << "" << "";
}

void TestScripts::onlyAnExactEntryGenerates()
{
    QFETCH(QString, editor);
    QFETCH(QString, selected);
    QFETCH(QString, firstLine);
    // The family is called directly, because generate() above would turn a missing script into
    // text, and its absence is what half of this test is about.
    const Editor &e = editorNamed(editor);
    Inputs in = defaultInputs(e.form);
    in.selected = selected;
    for (const Server server : {Server::Sphere55i, Server::SourceX}) {
        const std::optional<QString> script = e.family.generate(in, server);
        if (firstLine.isEmpty()) {
            QVERIFY(!script);
        } else {
            // Has to come before the line below, which reads the optional's value.
            QVERIFY(script);
            QCOMPARE(linesOf(*script).first(), firstLine);
        }
    }
}

void TestScripts::arrowOptionChangesLine11Only()
{
    const QStringList yes = linesOf(generate(u"frmBow"_qs, u"Heavy Crossbow"_qs, {}, true));
    const QStringList no = linesOf(generate(u"frmBow"_qs, u"Heavy Crossbow"_qs, {}, false));
    QCOMPARE(yes.at(10), u"TDATA3=i_arrow"_qs);
    QCOMPARE(no.at(10), u"TDATA3=0"_qs);
    QCOMPARE(no.size(), yes.size());
    for (qsizetype i = 0; i < yes.size(); ++i)
        if (i != 10)
            QCOMPARE(no.at(i), yes.at(i));
    // TDATA4= keeps i_arrow even with No. The loop above shows that the two texts agree here, and
    // this shows on what.
    QCOMPARE(no.at(11), u"TDATA4=i_arrow"_qs);
}

// For Source-X the kind picks the ammunition, arrows for the bow and bolts for both crossbows, and
// the option decides only whether TDATA3= names it or is 0. TDATA4= is the same for Yes and No.
void TestScripts::sourceXAmmunitionPerKind_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("arrow");
    QTest::addColumn<QString>("tdata3");
    QTest::addColumn<QString>("tdata4");
    QTest::newRow("Bow, Yes") << "Bow" << true << "TDATA3=i_arrow" << "TDATA4=i_arrow_x";
    QTest::newRow("Bow, No") << "Bow" << false << "TDATA3=0" << "TDATA4=i_arrow_x";
    QTest::newRow("Crossbow, Yes") << "Crossbow" << true << "TDATA3=i_xbolt" << "TDATA4=i_xbolt_x";
    QTest::newRow("Crossbow, No") << "Crossbow" << false << "TDATA3=0" << "TDATA4=i_xbolt_x";
    QTest::newRow("Heavy Crossbow, Yes") << "Heavy Crossbow" << true << "TDATA3=i_xbolt" << "TDATA4=i_xbolt_x";
    QTest::newRow("Heavy Crossbow, No") << "Heavy Crossbow" << false << "TDATA3=0" << "TDATA4=i_xbolt_x";
}

void TestScripts::sourceXAmmunitionPerKind()
{
    QFETCH(QString, entry);
    QFETCH(bool, arrow);
    QFETCH(QString, tdata3);
    QFETCH(QString, tdata4);
    const QStringList lines = linesOf(generate(u"frmBow"_qs, entry, {}, arrow, Server::SourceX));
    // One line earlier than in the 55i text, where REQDEX= stands at index 9 and pushes TDATA3= to
    // index 10.
    QCOMPARE(lines.at(9), tdata3);
    QCOMPARE(lines.at(10), tdata4);
    QCOMPARE(lines.filter(u"TDATA"_qs).size(), 2);
}

// Compares the field names a family's templates use with the text boxes its form has, both ways
// and for both servers. A misspelt name in a template fails the first check, a box without a line
// the second.
void TestScripts::templatesReadOnlyTheirWindowsFields()
{
    for (const Server server : {Server::Sphere55i, Server::SourceX}) {
        for (const Editor *e : {&oresEditor(), &armorsEditor(), &swordsEditor(), &axesEditor(), &bowEditor()}) {
            const QString where = e->form.name + u" for "_qs + nameOf(server).title.toString();
            const QStringList used = e->family.fieldNames(server);
            QStringList textBoxes = defaultInputs(e->form).fields.keys();
            for (const QString &name : used)
                QVERIFY2(textBoxes.contains(name), qPrintable(where + u": "_qs + name));
            // A field that no line writes would be a value the user types in
            // vain; Source-X has no dexterity requirement to write.
            QStringList unused;
            for (const QString &name : std::as_const(textBoxes))
                if (!used.contains(name))
                    unused.append(name);
            // Compares addresses, which works because bowEditor() hands out the same object on
            // each call.
            const bool noDexterity = server == Server::SourceX && e == &bowEditor();
            // The list has to match exactly, so the exception is checked too: if the Source-X bow
            // began to write txtDex, this would fail until the exception is taken out.
            QVERIFY2(unused == (noDexterity ? QStringList{u"txtDex"_qs} : QStringList()),
                     qPrintable(where + u": unused "_qs + unused.join(u", ")));
        }
    }
}

void TestScripts::lowersOneCharacterAtATime_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    // The characters next to the two ranges are included: @ and [ stand just outside A to Z, ` and
    // { just outside a to z. A bound that is off by one would change one of them.
    QTest::newRow("ASCII: A-Z only") << "@AZ[`az{ 09" << "@az[`az{ 09";
    // The full mapping would write "i" + U+0307: a name that looks like "iron" and is not.
    QTest::newRow("dotted capital I") << "İRON" << "iron";
    // Lowering a whole word would make the last sigma ς. Taken one character at a time, both
    // become σ.
    QTest::newRow("sigma is never final") << "ΣΑΣ" << "σασ";
    QTest::newRow("capital sharp s") << "ẞ" << "ß";
    QTest::newRow("Latin-1 and ASCII mixed") << "ÉLAN Fİre" << "élan fire";
    // The letter takes two UTF-16 units, and lowering has to treat the pair as one: U+10400
    // becomes U+10428, and the X after it is still lowered.
    QTest::newRow("surrogate pair, one character") << "\U00010400X" << "\U00010428x";
    QTest::newRow("title case lowered, no lower case kept") << "ß ǅ 火 ʰ" << "ß ǆ 火 ʰ";
    // The literals are split because \xD801A would be read as one longer escape. They are UTF-16
    // strings, unlike the other rows, since UTF-8 has no form for half of a pair.
    QTest::newRow("lone surrogates kept") << u"\xD801" u"A" u"\xDC00"_qs << u"\xD801" u"a" u"\xDC00"_qs;
}

void TestScripts::lowersOneCharacterAtATime()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    // Index 3 is the ore's NAME= line, which carries the typed name lowered and otherwise
    // unchanged.
    QCOMPARE(Script::lowered(typed), written);
    // Through a family too: plain ASCII takes the path that lowers as it copies.
    QCOMPARE(linesOf(generate(u"frmOres"_qs, {}, {{"txtName", typed}})).at(3), u"NAME="_qs + written + u" Ore"_qs);
}

void TestScripts::nameForm_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("form");
    QTest::newRow("already a name form") << "fire_2" << "fire_2";
    QTest::newRow("a space") << "Dull Copper" << "dull_copper";
    QTest::newRow("a hyphen") << "Rose-Gold" << "rose_gold";
    QTest::newRow("a run is one _") << "Rose - . Gold" << "rose_gold";
    QTest::newRow("none at either end") << "  (Gold)! " << "gold";
    // The space and the underscore after rose give one underscore, and so do the underscore, space
    // and hyphen before x.
    QTest::newRow("a typed _ beside a run is not doubled") << "rose _gold_ -x" << "rose_gold_x";
    QTest::newRow("typed underscores kept") << "_a__b_" << "_a__b_";
    QTest::newRow("accents dropped") << "ÉLAN Crème Brûlée" << "elan_creme_brulee";
    QTest::newRow("a precomposed and a combining accent") << u"Ñú"_qs << "nu";
    QTest::newRow("dotted capital I") << "İron" << "iron";
    // ß and Æ become breaks, like a space: "stra", then a break for ß, "e", one break for the
    // space and Æ together, and "ther". The break left by the last character is dropped, as it
    // stands at the end.
    QTest::newRow("letters with no plain letter") << "Straße Æther 火" << "stra_e_ther";
    QTest::newRow("digits kept, other digits not") << "mk2 ٣" << "mk2";
    QTest::newRow("surrogate pair") << "a\U0001F525b" << "a_b";
    // The typed underscore is kept while the runs beside it go, so the form is not empty, yet it
    // holds no letter or digit. nameForm() expects givesName() to be false for it.
    QTest::newRow("no letter or digit") << " -_- " << "_";
    QTest::newRow("empty") << "" << "";
}

void TestScripts::nameForm()
{
    QFETCH(QString, typed);
    QFETCH(QString, form);
    QCOMPARE(ScriptName::of(typed), form);
    // A form has to be its own form, so a name can pass through more than once without changing.
    // The metal test below relies on this to recognise a finished name.
    QCOMPARE(ScriptName::of(form), form);
    QCOMPARE(ScriptName::givesName(typed), form.contains(QRegularExpression(u"[a-z0-9]"_qs)));
    // The armor header writes the name form, NAME= the typed name lowered.
    const QStringList lines = linesOf(generate(u"frmArmors"_qs, u"Gloves"_qs, {{"txtName", typed}}));
    QCOMPARE(lines.at(0), u"[ITEMDEF i_"_qs + form + u"_gloves]"_qs);
    QCOMPARE(lines.at(2), u"NAME="_qs + Script::lowered(typed) + u" Gloves"_qs);
}

// Follows a name with a space through a whole metal, where the parts refer to one another: the
// ingot's resources name the ore, and the weapon and armor name the ingot. One part using another
// form would point to an item that does not exist.
void TestScripts::aMetalNamedWithASpaceWritesNamesTheServerReads()
{
    GenerateRequest request;
    request.family = u"metal"_qs;
    request.name = u"Dull Copper"_qs;
    QString error;
    // If no script is made, the error text takes its place, and the search for the first expected
    // line then fails.
    const QString script = generateScript(request, Server::SourceX, &error).value_or(error);
    const QStringList lines = linesOf(script);
    for (const char *line : {"[ITEMDEF i_ore_dull_copper]", "DEFNAME=i_ore_dull_copper", "NAME=dull copper Ore",
                             "Tdata1=i_ingot_dull_copper", "[ITEMDEF i_ingot_dull_copper]",
                             "RESOURCES=i_ore_dull_copper", "[REGIONRESOURCE mr_dull_copper]",
                             "REAP=i_ore_dull_copper", "[ITEMDEF i_dull_copper_war_axe]",
                             "DEFNAME=i_dull_copper_war_axe", "NAME=dull copper War Axe",
                             "RESOURCES=15  i_ingot_dull_copper", "[ITEMDEF i_dull_copper_helmet]",
                             "RESOURCES=10  i_ingot_dull_copper"})
        QVERIFY2(lines.contains(QString::fromUtf8(line)), line);
    // Every name written is letters, digits and _ only: no header, DEFNAME=,
    // TDATA1=, REAP= or resource list holds a space after its key.
    const QRegularExpression nameLine(u"^(\\[\\w+ |DEFNAME=|Tdata1=|REAP=|RESOURCES=(\\d+  )?)(.*?)\\]?$"_qs);
    int names = 0;
    for (const QString &line : lines) {
        // The third group is the name without its key, amount or closing bracket: RESOURCES=15
        // i_ingot_dull_copper gives i_ingot_dull_copper. Lines of other kinds, NAME= among them,
        // do not match and may hold spaces.
        if (const QRegularExpressionMatch m = nameLine.match(line); m.hasMatch()) {
            QVERIFY2(ScriptName::of(m.captured(3)) == m.captured(3), qPrintable(line));
            ++names;
        }
    }
    // Without a lower limit the loop would also pass if the pattern matched nothing, for example
    // after a key changed its spelling.
    QVERIFY(names > 40);
}

QTEST_APPLESS_MAIN(TestScripts)
#include "tst_scripts.moc"
