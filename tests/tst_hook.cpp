// Hooking a metal into a copy of the stock Source-X pack: what is proposed,
// what is written (and nothing else), a second hook, and writes that fail.
// One file, long: every case works on the same copied pack and reads the
// same changes, and a case split from its fixture would be harder to follow.

#include "cli/check.h"
#include "cli/commandline.h"
#include "cli/generate.h"
#include "cli/hook.h"
#include "generators/metal.h"
#include "generators/editors.h"
#include "shard/hook.h"
#include "shardcopy.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const Hook::Change *findChange(const Hook::Plan &plan, Hook::Change::Kind kind, const QString &containing = {})
{
    for (const Hook::Change &c : plan.changes)
        if (c.kind == kind && c.lines.join(u'\n').contains(containing))
            return &c;
    return nullptr;
}

// The lines of every section of this kind, in the order of the files' paths.
QList<QStringList> sectionsIn(const QMap<QString, QByteArray> &files, const QString &header)
{
    QList<QStringList> found;
    for (const QByteArray &bytes : files) {
        const QStringList lines = QString::fromLatin1(bytes).remove(u'\r').split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!lines.at(i).startsWith(header, Qt::CaseInsensitive))
                continue;
            QStringList section{lines.at(i)};
            while (++i < lines.size() && !lines.at(i).startsWith(u'['))
                section.append(lines.at(i));
            --i;
            found.append(section);
        }
    }
    return found;
}

// A hook's diff applied in folder with `patch -p1`, as a user would apply it:
// patch's exit status (-1 if it did not end), or nothing without patch.
std::optional<int> applyPatch(const QString &folder, const QByteArray &diff)
{
    const QString patch = QStandardPaths::findExecutable(u"patch"_qs);
    if (patch.isEmpty())
        return std::nullopt;
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(patch, {u"-p1"_qs, u"--quiet"_qs});
    p.write(diff);
    p.closeWriteChannel();
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

QStringList valuesAfter(const QStringList &lines, const QString &prefix)
{
    QStringList values;
    for (const QString &line : lines)
        if (line.startsWith(prefix))
            values.append(line.mid(prefix.size()));
    return values;
}

} // namespace

class TestHook : public QObject
{
    Q_OBJECT

private:
    ShardCopy m_copy;
    QString m_stock = m_copy.stock;
    QString &m_shard = m_copy.shard;

    QString shardWith(const QByteArray &text) { return m_copy.with(text); }
    Hook::Plan planFor(const QStringList &files, std::optional<int> weight = std::nullopt)
    {
        return m_copy.plan(files, weight);
    }

private slots:
    void initTestCase()
    {
        if (const QString why = m_copy.missing(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }

    // The whole Fire metal: each change where it belongs, exactly these
    // bytes added, and no other file of the pack touched.
    void fireMetal()
    {
        const QByteArray text = metalText(u"Fire"_qs);
        const QString fire = shardWith(text);
        const auto before = tree(m_shard);
        Hook::Plan plan = planFor({fire});

        using Kind = Hook::Change::Kind;
        const Hook::Change *rock = findChange(plan, Kind::Mining, u"r_default_rock"_qs);
        QVERIFY(rock);
        QCOMPARE(rock->purpose, u"Players can mine fire ore"_qs);
        QCOMPARE(rock->lines, (QStringList{{}, u"[REGIONTYPE r_default_rock t_rock]"_qs, u"RESOURCES=2.0 mr_fire"_qs}));
        QVERIFY(rock->ticked);
        // Other rock types without triggers are offered, unticked; those with
        // triggers are left to a hand edit.
        const Hook::Change *spooky = findChange(plan, Kind::Mining, u"r_spooky"_qs);
        QVERIFY(spooky);
        QVERIFY(!spooky->ticked);
        QVERIFY(!findChange(plan, Kind::Mining, u"r_dungeon"_qs));
        QVERIFY(!findChange(plan, Kind::Mining, u"r_swamp"_qs));
        QCOMPARE(plan.byHand.size(), 2);
        QVERIFY(plan.byHand.at(0).startsWith(QDir::toNativeSeparators(u"r_dungeon (core/regiontypes.scp:28) has ON= triggers"_qs)));
        QVERIFY(plan.byHand.at(1).startsWith(QDir::toNativeSeparators(u"r_swamp (core/regiontypes.scp:43) has ON= triggers"_qs)));

        // The skill menu: a free name, the caption, every blacksmith-made
        // item of the text in its order.
        const Hook::Change *menu = findChange(plan, Kind::SkillMenu);
        QVERIFY(menu);
        QCOMPARE(menu->shownFile, u"custom/fire.scp"_qs);
        QCOMPARE(menu->lines.mid(0, 3), (QStringList{{}, u"[SKILLMENU sm_fire_armor]"_qs, u"Fire Armor & Weapons"_qs}));
        QStringList made, expected;
        for (const QString &line : menu->lines)
            if (line.startsWith(u"MAKEITEM="))
                made.append(line.mid(9));
        for (const QString &line : QString::fromUtf8(text).split(u"\r\n"_qs))
            if (line.startsWith(u"[ITEMDEF i_fire_"))
                expected.append(line.mid(9).chopped(1));
        QCOMPARE(made.size(), 25);
        QCOMPARE(made, expected);
        QVERIFY(menu->lines.contains(u"ON=i_fire_katana <name> (<resmake>)"_qs));

        const Hook::Change *link = findChange(plan, Kind::Link);
        QVERIFY(link);
        QCOMPARE(link->shownFile, legacyMenus);
        QCOMPARE(link->afterLine, 290); // the stock sm_colored_armor's last line
        QCOMPARE(link->lines, (QStringList{{}, u"ON=i_decorative_armor Fire Armor"_qs, u"SKILLMENU=sm_fire_armor"_qs}));

        const Hook::Change *window = findChange(plan, Kind::CraftingWindow);
        QVERIFY(window);
        for (const char *line : {"[DEFNAME fire_blacksmithing]", "blacksmithing_material_16_name \"Fire\"",
                                 "blacksmithing_material_16_skill \"Blacksmithing 90.0\"",
                                 "blacksmithing_material_16_resourceid \"i_ingot_fire\"",
                                 "blacksmithing_16_category_3_1 \"i_fire_arms\"",
                                 "blacksmithing_16_category_4_1 \"i_fire_helmet\"",
                                 "blacksmithing_16_category_6_1 \"i_fire_broad_sword\"",
                                 "blacksmithing_16_category_7_1 \"i_fire_war_axe\"",
                                 "blacksmithing_16_category_13_3 \"i_fire_crossbow_heavy\"",
                                 "blacksmithing_category_13_name \"Bows\""})
            QVERIFY2(window->lines.contains(QString::fromLatin1(line)), line);

        // The stock tables leave custom/ out: its commented line is enabled,
        // in place of a note saying to.
        const Hook::Change *load = findChange(plan, Kind::Load);
        QVERIFY(load);
        QCOMPARE(load->shownFile, u"spheretables.scp"_qs);
        QCOMPARE(load->replaces, 154);
        QCOMPARE(load->lines, QStringList{u"custom/"_qs});
        QCOMPARE(load->purpose, u"The server loads custom/fire.scp: line 154 of spheretables.scp, //custom/, loses its //"_qs);
        QVERIFY(load->ticked);
        QVERIFY2(std::none_of(plan.notes.begin(), plan.notes.end(),
                              [](const QString &n) { return n.contains(u"does not load"_qs); }),
                 qPrintable(plan.notes.join(u'\n')));

        // The dry run's diff, applied by patch to another copy, gives what
        // apply() writes.
        const QByteArray diff = Hook::unifiedDiff(plan);
        const Hook::Outcome outcome = Hook::apply(plan);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        QCOMPARE(outcome.written, (QStringList{u"custom/fire.scp"_qs, legacyMenus, u"spheretables.scp"_qs}));
        const auto after = tree(m_shard);
        QCOMPARE(differing(before, after), (QStringList{legacyMenus, u"custom/fire.scp"_qs, u"spheretables.scp"_qs}));
        QByteArray tables = readFile(m_stock + u"/spheretables.scp"_qs);
        QCOMPARE(tables.count("\n//custom/\n"), 1);
        QCOMPARE(after.value(u"spheretables.scp"_qs), tables.replace("\n//custom/\n", "\ncustom/\n"));

        // The stock file: exactly the link's lines, in its own LF line ends.
        const QByteArray stock = readFile(m_stock + u'/' + legacyMenus);
        QCOMPARE(after.value(legacyMenus),
                 withLines(stock, 290, {"", "ON=i_decorative_armor Fire Armor", "SKILLMENU=sm_fire_armor"}, "\n"));
        // The metal's file: its text, then the sections, in CR LF, with no
        // line end after the last.
        const QByteArray written = after.value(u"custom/fire.scp"_qs);
        QVERIFY(written.startsWith(text + "\r\n\r\n[REGIONTYPE r_default_rock t_rock]\r\nRESOURCES=2.0 mr_fire\r\n\r\n"
                                          "[SKILLMENU sm_fire_armor]\r\nFire Armor & Weapons\r\n"));
        QVERIFY(written.contains("\r\n\r\n[DEFNAME fire_blacksmithing]\r\n"));
        QVERIFY(written.endsWith("blacksmithing_category_13_name \"Bows\""));
        QCOMPARE(written.count('\n'), written.count("\r\n"));
        QVERIFY(!written.contains("r_spooky")); // unticked

        QTemporaryDir other;
        copyTree(m_stock, other.filePath(u"s"_qs));
        writeFile(other.filePath(u"s/custom/fire.scp"_qs), text);
        const std::optional<int> patched = applyPatch(other.filePath(u"s"_qs), diff);
        if (!patched)
            QSKIP("patch is not installed: the diff was not applied to a copy");
        QCOMPARE(*patched, 0);
        QCOMPARE(differing(tree(other.filePath(u"s"_qs)), after), QStringList());
    }

    void secondHookProposesNothing()
    {
        const QString fire = shardWith(metalText(u"Fire"_qs));
        QVERIFY(Hook::apply(planFor({fire})).ok);
        const auto once = tree(m_shard);
        const Hook::Plan again = planFor({fire});
        QCOMPARE(again.changes.size(), 0);
        QVERIFY(again.byHand.isEmpty());
        QCOMPARE(again.notes,
                 QStringList{QDir::toNativeSeparators(
                     u"Nothing to hook in custom/fire.scp: everything it defines is already reachable in the shard."_qs)});
        QVERIFY(Hook::unifiedDiff(again).isEmpty());
        QVERIFY(Hook::apply(again).ok);
        QCOMPARE(differing(once, tree(m_shard)), QStringList());
    }


    // A metal made like a stock material takes its model's places: its vein
    // in the rock region types that list the model's, at the model's weight
    // in each; the skill menu in the model's menu order, each crafting key at
    // the model's category and position, the model's skill; a second hook
    // adds nothing.
    void likeAMaterial_data()
    {
        QTest::addColumn<QString>("like");
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("modelMenu"); // the stock menu the model's items are in
        QTest::addColumn<QStringList>("keys");  // some of the new keys
        QTest::addColumn<QString>("skill");
        QTest::addColumn<QStringList>("mining"); // each mining change's lines, joined by '|'
        QTest::addColumn<QString>("byHand");     // a region type to edit by hand, what to add
        QTest::addColumn<int>("weight");         // the plan's weight, as the dialog shows it
        QTest::newRow("Golden") << u"Golden"_qs << 21 << u"[SKILLMENU sm_golden_armor]"_qs
                                << QStringList{u"blacksmithing_16_category_4_5 \"i_starfire_plate_helm\""_qs,
                                               u"blacksmithing_16_category_1_1 \"i_starfire_ringmail_gloves\""_qs,
                                               u"blacksmithing_16_category_5_3 \"i_starfire_buckler_shield\""_qs}
                                << u"Blacksmithing 85.0"_qs
                                << QStringList{u"|[REGIONTYPE r_default_rock t_rock]|RESOURCES=2.0 mr_starfire"_qs}
                                << QString() << 20;
        // Iron is in three rock region types, r_dungeon with triggers.
        QTest::newRow("Iron, the base") << u"Iron"_qs << 98 << QString()
                                        << QStringList{u"blacksmithing_16_category_4_5 \"i_starfire_platemail_helm\""_qs,
                                                       u"blacksmithing_16_category_6_6 \"i_starfire_katana\""_qs}
                                        << u"Blacksmithing 0.0"_qs
                                        << QStringList{u"|[REGIONTYPE r_default_rock t_rock]|RESOURCES=50.0 mr_starfire"_qs,
                                                       u"|[REGIONTYPE r_spooky t_rock]|RESOURCES=30.0 mr_starfire"_qs}
                                        << QDir::toNativeSeparators(
                                               u"r_dungeon (core/regiontypes.scp:28) has ON= triggers, which a second "
                                               "section would drop: to mine starfire ore there too, add \"RESOURCES=30.0 "
                                               "mr_starfire\" to it by hand."_qs)
                                        << 500;
    }
    void likeAMaterial()
    {
        QFETCH(QString, like);
        QFETCH(int, items);
        QFETCH(QString, modelMenu);
        QFETCH(QStringList, keys);
        QFETCH(QString, skill);
        QFETCH(QStringList, mining);
        QFETCH(QString, byHand);
        QFETCH(int, weight);
        MetalRequest request;
        request.name = u"Starfire"_qs;
        request.like = like;
        request.server = Server::SourceX;
        const MetalOutcome made = makeMetal(request, ShardIndex::read(m_stock).get());
        QVERIFY2(made.text, qPrintable(made.error));
        const QString file = shardWith(made.text->toUtf8());
        const Hook::Plan plan = planFor({file});

        const auto miningChanges = [](const Hook::Plan &p) {
            QStringList changes;
            for (const Hook::Change &c : p.changes)
                if (c.kind == Hook::Change::Kind::Mining)
                    changes.append((c.ticked ? QString() : u"(unticked) "_qs) + c.lines.join(u'|'));
            return changes;
        };
        QCOMPARE(miningChanges(plan), mining);
        QCOMPARE(plan.weightTenths, weight);
        QCOMPARE(plan.byHand, byHand.isEmpty() ? QStringList() : QStringList{byHand});
        // A weight given is every vein's, in the same places.
        QCOMPARE(miningChanges(planFor({file}, 5)), QStringList(mining).replaceInStrings(
                                                        QRegularExpression(u"=[0-9.]+ "_qs), u"=0.5 "_qs));

        const Hook::Change *menu = findChange(plan, Hook::Change::Kind::SkillMenu);
        QVERIFY(menu);
        const QStringList menuItems = valuesAfter(menu->lines, u"MAKEITEM="_qs);
        QCOMPARE(menuItems.size(), items);
        if (!modelMenu.isEmpty()) {
            const QList<QStringList> stock = sectionsIn(tree(m_stock), modelMenu);
            QCOMPARE(stock.size(), 1);
            QStringList expected;
            for (const QString &item : valuesAfter(stock.first(), u"MAKEITEM="_qs))
                expected.append(item.toLower().replace(u"golden"_qs, u"starfire"_qs));
            QCOMPARE(menuItems, expected);
        }
        const Hook::Change *window = findChange(plan, Hook::Change::Kind::CraftingWindow);
        QVERIFY(window);
        int keyCount = 0;
        for (const QString &line : window->lines)
            keyCount += line.startsWith(u"blacksmithing_16_category_");
        QCOMPARE(keyCount, items);
        for (const QString &key : keys)
            QVERIFY2(window->lines.contains(key), qPrintable(key));
        QVERIFY(window->lines.contains(u"blacksmithing_material_16_skill \""_qs + skill + u'"'));

        QVERIFY(Hook::apply(plan).ok);
        const auto once = tree(m_shard);
        QVERIFY(planFor({file}).changes.isEmpty());
        QCOMPARE(differing(once, tree(m_shard)), QStringList());
    }

    // The metal saved one press a file, as the windows did it, and hooked
    // file by file: one menu, one link and one material hold every item,
    // each item once, no two at one place.
    void oneFileAPress()
    {
        QList<std::pair<QString, QString>> presses{{u"ores"_qs, {}}, {u"armor"_qs, {}}};
        for (const QString &family : {u"swords"_qs, u"axes"_qs, u"bows"_qs})
            for (const QString &entry : shownEntries(*familyEditor(family)))
                presses.append({family, entry});
        QCOMPARE(presses.size(), 21);
        presses[1].second = familyEditor(u"armor"_qs)->family.fullSetEntry();

        shardWith({});
        QStringList allItems;
        for (qsizetype n = 0; n < presses.size(); ++n) {
            GenerateRequest r;
            r.family = presses.at(n).first;
            r.entry = presses.at(n).second;
            QString error;
            const std::optional<QString> text = generateScript(r, Server::SourceX, &error);
            QVERIFY2(text, qPrintable(error));
            for (const QString &line : text->split(u"\r\n"_qs))
                if (line.startsWith(u"[ITEMDEF i_fire_") && !line.contains(u"i_fire]"))
                    allItems.append(line.mid(9).chopped(1));
            const QString file = m_shard + u"/custom/fire_%1.scp"_qs.arg(n);
            writeFile(file, text->toUtf8());
            const Hook::Outcome outcome = Hook::apply(planFor({file}));
            QVERIFY2(outcome.ok, qPrintable(outcome.message));
        }
        allItems.removeAll(u"i_ore_fire"_qs);
        allItems.removeAll(u"i_ingot_fire"_qs);
        QCOMPARE(allItems.size(), 25);

        const auto after = tree(m_shard);
        const QList<QStringList> menus = sectionsIn(after, u"[SKILLMENU sm_fire"_qs);
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menus.first().first(), u"[SKILLMENU sm_fire_armor]"_qs);
        QStringList made = valuesAfter(menus.first(), u"MAKEITEM="_qs);
        QCOMPARE(made.size(), 25);
        made.sort();
        QStringList expected = allItems;
        expected.sort();
        QCOMPARE(made, expected);
        QCOMPARE(QString::fromLatin1(after.value(legacyMenus)).count(u"SKILLMENU=sm_fire_armor"_qs), 1);

        QStringList materials, keyItems, places;
        for (const QStringList &defs : sectionsIn(after, u"[DEFNAME"_qs))
            for (const QString &line : defs) {
                if (line.contains(u"_resourceid \"i_ingot_fire\""))
                    materials.append(line);
                if (line.startsWith(u"blacksmithing_16_category_")) {
                    places.append(line.section(u' ', 0, 0));
                    keyItems.append(line.section(u'"', 1, 1));
                }
            }
        QCOMPARE(materials, QStringList{u"blacksmithing_material_16_resourceid \"i_ingot_fire\""_qs});
        keyItems.sort();
        QCOMPARE(keyItems, expected);
        places.removeDuplicates();
        QCOMPARE(places.size(), 25);
        // Kestrith's own items at the first places of their categories, as
        // when the metal is hooked from one file (later ones need an expansion).
        QMap<int, QList<int>> byCategory;
        for (const QString &place : std::as_const(places))
            byCategory[place.section(u'_', 3, 3).toInt()].append(place.section(u'_', 4, 4).toInt());
        for (auto it = byCategory.begin(); it != byCategory.end(); ++it) {
            std::sort(it->begin(), it->end());
            QCOMPARE(it->last(), int(it->size()));
        }
    }

    // What the shard already has decides the names and the number.
    void freeNamesAndNumbers_data()
    {
        QTest::addColumn<QByteArray>("otherFile"); // a further file of the shard
        QTest::addColumn<QString>("menu");
        QTest::addColumn<int>("material");
        QTest::newRow("stock pack") << QByteArray() << u"sm_fire_armor"_qs << 16;
        QTest::newRow("menu name taken")
            << QByteArray("[SKILLMENU sm_fire_armor]\nSomething else\n") << u"sm_fire_armor_2"_qs << 16;
        QTest::newRow("material 16 taken, in any case")
            << QByteArray("[DEFNAME other]\nBLACKSMITHING_MATERIAL_16_NAME \"Other\"\n") << u"sm_fire_armor"_qs << 17;
    }
    void freeNamesAndNumbers()
    {
        QFETCH(QByteArray, otherFile);
        QFETCH(QString, menu);
        QFETCH(int, material);
        const QString fire = shardWith(metalText(u"Fire"_qs));
        if (!otherFile.isEmpty())
            writeFile(m_shard + u"/custom/other.scp"_qs, otherFile);
        const Hook::Plan plan = planFor({fire});
        const Hook::Change *m = findChange(plan, Hook::Change::Kind::SkillMenu);
        QVERIFY(m);
        QCOMPARE(m->lines.at(1), u"[SKILLMENU "_qs + menu + u']');
        QVERIFY(findChange(plan, Hook::Change::Kind::Link, u"SKILLMENU="_qs + menu));
        QVERIFY(findChange(plan, Hook::Change::Kind::CraftingWindow,
                           u"blacksmithing_material_%1_name \"Fire\""_qs.arg(material)));
    }

    // Two metals hooked together take two numbers, two names, and the bows'
    // category name once.
    void twoMetalsAtOnce()
    {
        const QString fire = shardWith(metalText(u"Fire"_qs));
        const QString ember = m_shard + u"/custom/ember.scp"_qs;
        writeFile(ember, metalText(u"Ember"_qs));
        const Hook::Plan plan = planFor({fire, ember});
        QVERIFY(findChange(plan, Hook::Change::Kind::CraftingWindow, u"blacksmithing_material_16_name \"Fire\""_qs));
        QVERIFY(findChange(plan, Hook::Change::Kind::CraftingWindow, u"blacksmithing_material_17_name \"Ember\""_qs));
        QVERIFY(findChange(plan, Hook::Change::Kind::SkillMenu, u"[SKILLMENU sm_ember_armor]"_qs));
        int bowNames = 0;
        for (const Hook::Change &c : plan.changes)
            bowNames += c.lines.count(u"blacksmithing_category_13_name \"Bows\""_qs);
        QCOMPARE(bowNames, 1);
        QVERIFY(Hook::apply(plan).ok);
        // Both links at the end of the one stock section, one after the other.
        const QByteArray menus = readFile(m_shard + u'/' + legacyMenus);
        QVERIFY(menus.contains("SKILLMENU=sm_shadow_armor\n\nON=i_decorative_armor Fire Armor\nSKILLMENU=sm_fire_armor\n"
                               "\nON=i_decorative_armor Ember Armor\nSKILLMENU=sm_ember_armor\n\n[SKILLMENU sm_golden_armor]"));
    }

    // Items no blacksmith makes get no menu, no link and no material; the
    // ore is still offered.
    void notBlacksmithMade()
    {
        const QString fire = shardWith(metalText(u"Fire"_qs));
        // Every item's SKILLMAKE made another skill's, by hand.
        QByteArray text = readFile(fire);
        text.replace("SKILLMAKE=blacksmithing", "SKILLMAKE=tailoring");
        writeFile(fire, text);
        const Hook::Plan plan = planFor({fire});
        QVERIFY(findChange(plan, Hook::Change::Kind::Mining));
        QVERIFY(!findChange(plan, Hook::Change::Kind::SkillMenu));
        QVERIFY(!findChange(plan, Hook::Change::Kind::Link));
        QVERIFY(!findChange(plan, Hook::Change::Kind::CraftingWindow));
        QVERIFY(!Hook::unifiedDiff(plan).contains(legacyMenus.toUtf8()));

        // A text with neither a region resource nor such an item says so.
        writeFile(fire, "[ITEMDEF i_fire_cloak]\r\nID=i_cloak\r\nSKILLMAKE=tailoring 50.0\r\nRESOURCES=10 i_cloth");
        const Hook::Plan none = planFor({fire});
        QVERIFY(none.changes.isEmpty());
        QCOMPARE(none.notes.last(),
                 QDir::toNativeSeparators(
                     u"Nothing to hook in custom/fire.scp: it defines no region resource and no item a blacksmith makes."_qs));
    }

    // A shard file is edited as bytes: its line ends, a byte that is not
    // UTF-8 and a missing last line end all stay as they were.
    void shardFileBytesKept_data()
    {
        QTest::addColumn<QByteArray>("eol");
        QTest::addColumn<QByteArray>("comment"); // a line put at the top of the file
        QTest::addColumn<bool>("lastLineEnd");
        QTest::newRow("CR LF") << QByteArray("\r\n") << QByteArray("// coloured armor") << true;
        QTest::newRow("Latin-1") << QByteArray("\n") << QByteArray("// Rose \xe9t\xe9 \xa9") << true;
        QTest::newRow("no last line end") << QByteArray("\n") << QByteArray("// x") << false;
    }
    void shardFileBytesKept()
    {
        QFETCH(QByteArray, eol);
        QFETCH(QByteArray, comment);
        QFETCH(bool, lastLineEnd);
        const QString fire = shardWith(metalText(u"Fire"_qs));
        const QString menus = m_shard + u'/' + legacyMenus;
        QByteArray stock = comment + "\n" + readFile(menus);
        if (!lastLineEnd)
            stock.chop(1);
        stock.replace("\n", eol);
        writeFile(menus, stock);

        const Hook::Plan plan = planFor({fire});
        const Hook::Change *link = findChange(plan, Hook::Change::Kind::Link);
        QVERIFY(link);
        QCOMPARE(link->afterLine, 291);
        QVERIFY(Hook::apply(plan).ok);
        QCOMPARE(readFile(menus),
                 withLines(stock, 291, {"", "ON=i_decorative_armor Fire Armor", "SKILLMENU=sm_fire_armor"}, eol));
    }

    // Appended sections go before [EOF], after which the server reads nothing.
    void beforeEof()
    {
        const QByteArray text = metalText(u"Fire"_qs);
        const QString fire = shardWith(text + "\r\n\r\n[EOF]");
        QVERIFY(Hook::apply(planFor({fire})).ok);
        const QByteArray written = readFile(fire);
        QVERIFY(written.startsWith(text + "\r\n\r\n[REGIONTYPE r_default_rock t_rock]\r\n"));
        QVERIFY(written.endsWith("blacksmithing_category_13_name \"Bows\"\r\n[EOF]"));
    }

    void weight_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("tenths"); // 0: refused
        QTest::newRow("whole") << u"2"_qs << 20;
        QTest::newRow("one decimal") << u"0.5"_qs << 5;
        QTest::newRow("large") << u"100.0"_qs << 1000;
        QTest::newRow("two decimals") << u"2.05"_qs << 0;
        QTest::newRow("zero") << u"0.0"_qs << 0;
        QTest::newRow("negative") << u"-1"_qs << 0;
        QTest::newRow("exponent") << u"1e3"_qs << 0;
        QTest::newRow("comma") << u"2,5"_qs << 0;
        QTest::newRow("dot only") << u"2."_qs << 0;
        QTest::newRow("empty") << QString() << 0;
    }
    void weight()
    {
        QFETCH(QString, typed);
        QFETCH(int, tenths);
        const std::optional<int> parsed = Hook::parseWeight(typed);
        QCOMPARE(parsed.value_or(0), tenths);
        if (tenths == 0)
            return;
        const QString fire = shardWith(metalText(u"Fire"_qs));
        Hook::Plan plan = planFor({fire});
        Hook::setWeight(plan, tenths);
        const Hook::Change *rock = findChange(plan, Hook::Change::Kind::Mining, u"r_default_rock"_qs);
        QVERIFY(rock);
        QCOMPARE(rock->lines.last(), u"RESOURCES="_qs + Hook::weightText(tenths) + u" mr_fire"_qs);
        QVERIFY(rock->lines.last().contains(u'.'));
    }

    // All or none: the stock file refuses the write, and the metal's file,
    // written first, gets its old bytes back.
    void readOnlyStockFile()
    {
        const QString fire = shardWith(metalText(u"Fire"_qs));
        const QString menus = m_shard + u'/' + legacyMenus;
        Undo undo;
#ifdef Q_OS_UNIX
        if (geteuid() == 0) {
            // Root passes permission bits; an immutable file still refuses.
            if (!run(u"chattr"_qs, {u"+i"_qs, menus}))
                QSKIP("chattr +i does not work here (needs e2fsprogs and an ext4-like file system)");
            undo.set(u"chattr"_qs, {u"-i"_qs, menus});
        } else
#endif
        {
            QVERIFY(QFile::setPermissions(menus, QFile::ReadOwner));
            QVERIFY(QFile::setPermissions(QFileInfo(menus).path(), QFile::ReadOwner | QFile::ExeOwner));
        }
        const auto before = tree(m_shard);
        const Hook::Outcome outcome = Hook::apply(planFor({fire}));
        QVERIFY(!outcome.ok);
        QVERIFY(outcome.written.isEmpty());
        QVERIFY2(outcome.message.contains(QDir::toNativeSeparators(menus)), qPrintable(outcome.message));
        QVERIFY2(outcome.message.endsWith(u"The files written before it have their old text back."_qs),
                 qPrintable(outcome.message));
        QCOMPARE(differing(before, tree(m_shard)), QStringList());

        // generate --hook: the shard's files as before, and the script it
        // saved removed when it is new, or said to hold the new text.
        const QString ember = m_shard + u"/custom/ember.scp"_qs;
        const QStringList generate{u"kestrith"_qs, u"generate"_qs, u"metal"_qs, u"--name"_qs, u"Ember"_qs, u"--server"_qs,
                                   u"source-x"_qs, u"-o"_qs, ember, u"--hook"_qs, u"--scripts"_qs, m_shard};
        CommandOutcome failed = runGenerate(parseCommandLine(generate).generate);
        QVERIFY2(failed.exitCode == 1, qPrintable(failed.error));
        QVERIFY2(failed.error.contains(u"old text back"_qs), qPrintable(failed.error));
        QVERIFY2(failed.error.endsWith(QDir::toNativeSeparators(ember) + u" was removed again: it did not exist before, "
                                                                            "and nothing of it is hooked.\n"_qs),
                 qPrintable(failed.error));
        QCOMPARE(differing(before, tree(m_shard)), QStringList());
        writeFile(ember, "// the user's own");
        failed = runGenerate(parseCommandLine(generate).generate);
        QCOMPARE(failed.exitCode, 1);
        QVERIFY2(failed.error.endsWith(u"keeps the new script: its old text was replaced before the hook step.\n"_qs),
                 qPrintable(failed.error));
        QVERIFY(readFile(ember).startsWith("/////////////ORES SECTION"));
        QFile::setPermissions(QFileInfo(menus).path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A file changed between showing the changes and writing them.
    void changedSinceShown()
    {
        const QString fire = shardWith(metalText(u"Fire"_qs));
        const Hook::Plan plan = planFor({fire});
        const QString menus = m_shard + u'/' + legacyMenus;
        writeFile(menus, readFile(menus) + "// edited meanwhile\n");
        const auto before = tree(m_shard);
        const Hook::Outcome outcome = Hook::apply(plan);
        QVERIFY(!outcome.ok);
        QVERIFY(outcome.message.contains(u"has changed since"_qs));
        QCOMPARE(differing(before, tree(m_shard)), QStringList());
    }

    // generate -o onto a hooked metal's file: another metal is refused, the
    // shard as it was, until --force; the same metal again is written.
    void anotherMetalOverAHookedOne()
    {
        const QString fire = shardWith(metalText(u"Fire"_qs));
        QVERIFY(Hook::apply(planFor({fire})).ok);
        const auto generate = [&](const QString &name, const QStringList &more = {}) {
            const CommandLine c = parseCommandLine(QStringList{u"kestrith"_qs, u"generate"_qs, u"metal"_qs, u"--name"_qs,
                                                               name, u"--server"_qs, u"source-x"_qs, u"-o"_qs, fire,
                                                               u"--scripts"_qs, m_shard} + more);
            if (c.action != CommandLine::Action::Generate)
                qFatal("not a generate: %s", qPrintable(c.error));
            return runGenerate(c.generate);
        };
        const auto hooked = tree(m_shard);
        const CommandOutcome refused = generate(u"Ember"_qs);
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.error.contains(u"error: "_qs + QDir::toNativeSeparators(fire)
                                        + u" holds another metal, hooked into the shard (its ingot is \"fire Ingot\"): "
                                          "this script would take away its [REGIONTYPE r_default_rock t_rock], "
                                          "[SKILLMENU sm_fire_armor], [DEFNAME fire_blacksmithing]"_qs),
                 qPrintable(refused.error));
        QVERIFY(refused.error.contains(u"give --force to replace it anyway"_qs));
        QCOMPARE(differing(hooked, tree(m_shard)), QStringList());

        // The same metal made again replaces its own file.
        QCOMPARE(generate(u"Fire"_qs).exitCode, 0);
        QVERIFY(!readFile(fire).contains("[SKILLMENU"));
        QVERIFY(Hook::apply(planFor({fire})).ok);
        const CommandOutcome forced = generate(u"Ember"_qs, {u"--force"_qs});
        QCOMPARE(forced.exitCode, 0);
        QVERIFY(readFile(fire).contains("[ITEMDEF i_ingot_ember]"));
    }

    // The captions keep the case of the name typed, which the script's own
    // names lower; a hook with no name typed capitalises each word.
    void captionsAsTyped()
    {
        const QString file = shardWith(metalText(u"Fire"_qs)).replace(u"fire.scp"_qs, u"star_fire.scp"_qs);
        const CommandLine c = parseCommandLine({u"kestrith"_qs, u"generate"_qs, u"metal"_qs, u"--name"_qs,
                                                u"Star-Fire"_qs, u"--server"_qs, u"source-x"_qs, u"-o"_qs, file,
                                                u"--hook"_qs, u"--scripts"_qs, m_shard});
        QCOMPARE(c.action, CommandLine::Action::Generate);
        const CommandOutcome outcome = runGenerate(c.generate);
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.error));
        const QByteArray metal = readFile(file);
        QVERIFY(metal.contains("\r\nStar-Fire Armor & Weapons\r\n"));
        QVERIFY(metal.contains("_name \"Star-Fire\"\r\n"));
        QVERIFY(readFile(m_shard + u'/' + legacyMenus).contains("ON=i_decorative_armor Star-Fire Armor"));

        const QString ember = shardWith(metalText(u"Ember"_qs));
        QString error;
        const std::optional<Hook::Plan> plan = Hook::plan({ember}, *ShardIndex::read(m_shard), std::nullopt, &error);
        QVERIFY2(plan, qPrintable(error));
        QStringList captions;
        for (const Hook::Change &change : plan->changes)
            for (const QString &line : change.lines)
                if (line.contains(u"Armor"_qs))
                    captions.append(line);
        QVERIFY2(captions.contains(u"Ember Armor & Weapons"_qs), qPrintable(captions.join(u" | ")));
    }

    // A metal hooked again with its name typed in another spelling (the same
    // script name): each caption the first hook wrote takes it, in place, and
    // nothing else changes, as the diff shows; a caption the user wrote stays,
    // and a hook with no name typed leaves the captions as they are. The
    // metal made again over its file gets the new spelling in its link too.
    void captionsRespelt()
    {
        const QString file = shardWith(metalText(u"Star-fire"_qs));
        QVERIFY(Hook::apply(planFor({file})).ok);
        const auto hooked = tree(m_shard);
        QString metal = u"custom/fire.scp"_qs;
        QVERIFY(hooked.value(metal).contains("\r\nStar-fire Armor & Weapons\r\n"));

        const Hook::Plan again = m_copy.plan({file}, std::nullopt, u"Star-Fire"_qs);
        QVERIFY(again.partly.isEmpty());
        QVERIFY(again.byHand.isEmpty());
        QVERIFY2(again.notes.isEmpty(), qPrintable(again.notes.join(u'\n')));
        QStringList changes;
        for (const Hook::Change &c : again.changes) {
            QCOMPARE(c.kind, Hook::Change::Kind::Caption);
            QVERIFY(c.ticked);
            QCOMPARE(c.lines.size(), 1);
            QCOMPARE(c.afterLine, c.replaces - 1);
            changes.append(c.shownFile + u": "_qs + c.lines.first());
        }
        QCOMPARE(changes, (QStringList{metal + u": Star-Fire Armor & Weapons"_qs,
                                       legacyMenus + u": ON=i_decorative_armor Star-Fire Armor"_qs,
                                       metal + u": blacksmithing_material_16_name \"Star-Fire\""_qs}));
        QCOMPARE(again.changes.at(1).replaces, 292);
        QCOMPARE(again.changes.at(1).purpose, u"The link to sm_star_fire_armor in sm_colored_armor reads "
                                              "\"Star-Fire Armor\", as typed (it was \"Star-fire Armor\")"_qs);

        const QByteArray diff = Hook::unifiedDiff(again);
        QTemporaryDir other;
        copyTree(m_shard, other.filePath(u"s"_qs));
        const Hook::Outcome outcome = Hook::apply(again);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        const auto respelt = tree(m_shard);
        QCOMPARE(differing(hooked, respelt), (QStringList{legacyMenus, metal}));
        // Exactly those lines, their line ends as they were.
        const auto replaced = [](QByteArray bytes, const QList<std::pair<QByteArray, QByteArray>> &edits) {
            for (const auto &[from, to] : edits) {
                if (bytes.count(from) != 1)
                    qFatal("not once: %s", from.constData());
                bytes.replace(from, to);
            }
            return bytes;
        };
        QCOMPARE(respelt.value(metal),
                 replaced(hooked.value(metal), {{"\r\nStar-fire Armor & Weapons\r\n", "\r\nStar-Fire Armor & Weapons\r\n"},
                                                {"_name \"Star-fire\"\r\n", "_name \"Star-Fire\"\r\n"}}));
        QCOMPARE(respelt.value(legacyMenus),
                 replaced(hooked.value(legacyMenus), {{"\nON=i_decorative_armor Star-fire Armor\n",
                                                       "\nON=i_decorative_armor Star-Fire Armor\n"}}));
        if (const std::optional<int> patched = applyPatch(other.filePath(u"s"_qs), diff)) {
            QCOMPARE(*patched, 0);
            QCOMPARE(differing(tree(other.filePath(u"s"_qs)), respelt), QStringList());
        }

        // Without a name typed, the captions are the user's as they are.
        QCOMPARE(planFor({file}).changes.size(), 0);
        // A caption the user rewrote is theirs; the others follow the name.
        writeFile(file, replaced(respelt.value(metal), {{"\r\nStar-Fire Armor & Weapons\r\n", "\r\nForged Stars\r\n"}}));
        changes.clear();
        for (const Hook::Change &c : m_copy.plan({file}, std::nullopt, u"Star Fire"_qs).changes)
            changes.append(c.lines.join(u'\n'));
        QCOMPARE(changes, (QStringList{u"ON=i_decorative_armor Star Fire Armor"_qs,
                                       u"blacksmithing_material_16_name \"Star Fire\""_qs}));

        // Made again as "Star-fire" over its file, which loses what the hook
        // added to it, and hooked: a new menu, and the link that stayed, in
        // that spelling.
        const CommandLine c = parseCommandLine({u"kestrith"_qs, u"generate"_qs, u"metal"_qs, u"--name"_qs,
                                                u"Star-fire"_qs, u"--server"_qs, u"source-x"_qs, u"-o"_qs, file,
                                                u"--hook"_qs, u"--scripts"_qs, m_shard});
        QCOMPARE(c.action, CommandLine::Action::Generate);
        const CommandOutcome remade = runGenerate(c.generate);
        QVERIFY2(remade.exitCode == 0, qPrintable(remade.error));
        QVERIFY(readFile(file).contains("\r\n[SKILLMENU sm_star_fire_armor]\r\nStar-fire Armor & Weapons\r\n"));
        const QByteArray menus = readFile(m_shard + u'/' + legacyMenus);
        QCOMPARE(menus.count("SKILLMENU=sm_star_fire_armor"), 1);
        QVERIFY(menus.contains("\nON=i_decorative_armor Star-fire Armor\nSKILLMENU=sm_star_fire_armor\n"));
    }

    // kestrith hook and generate --hook, in-process, with their statuses.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments"); // after "kestrith"; DIR and FILE are filled in
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error"); // a part of standard error
        QTest::addColumn<bool>("changed");  // whether the shard was changed
        QTest::newRow("dry run") << QStringList{u"hook"_qs, u"FILE"_qs, u"--scripts"_qs, u"DIR"_qs, u"--dry-run"_qs} << 0
                                 << u"not written (offered unticked in the window): Players can mine fire ore in r_spooky"_qs
                                 << false;
        QTest::newRow("applied") << QStringList{u"hook"_qs, u"FILE"_qs, u"--scripts"_qs, u"DIR"_qs, u"--weight"_qs, u"0.5"_qs}
                                 << 0 << u"written: custom/fire.scp, "_qs + legacyMenus << true;
        QTest::newRow("no folder") << QStringList{u"hook"_qs, u"FILE"_qs} << 2 << u"--scripts"_qs << false;
        QTest::newRow("no file") << QStringList{u"hook"_qs, u"--scripts"_qs, u"DIR"_qs} << 2 << u"name the script files"_qs
                                 << false;
        QTest::newRow("bad weight") << QStringList{u"hook"_qs, u"FILE"_qs, u"--scripts"_qs, u"DIR"_qs, u"--weight"_qs, u"2"_qs, u"--weight"_qs, u"x"_qs}
                                    << 2 << u"--weight \"x\""_qs << false;
        // What was typed is shown with its line breaks written out.
        QTest::newRow("a weight with a line break")
            << QStringList{u"hook"_qs, u"FILE"_qs, u"--scripts"_qs, u"DIR"_qs, u"--weight"_qs, u"1\n2"_qs} << 2
            << u"--weight \"1\\n2\""_qs << false;
        QTest::newRow("a file name with a line break")
            << QStringList{u"hook"_qs, u"DIR/a\nb.scp"_qs, u"--scripts"_qs, u"DIR"_qs} << 2
            << u"a\\nb.scp\" does not exist"_qs << false;
        QTest::newRow("generate --hook, a file name with a line break")
            << QStringList{u"generate"_qs, u"metal"_qs, u"--name"_qs, u"Ember"_qs, u"-o"_qs, u"/a\nb/ember.scp"_qs,
                           u"--hook"_qs, u"--scripts"_qs, u"DIR"_qs}
            << 2 << u"/a\\nb/ember.scp\" is not in the shard's scripts folder"_qs << false;
        QTest::newRow("file outside") << QStringList{u"hook"_qs, u"OUTSIDE"_qs, u"--scripts"_qs, u"DIR"_qs} << 2
                                      << u"is not in the shard's scripts folder"_qs << false;
        QTest::newRow("no such folder") << QStringList{u"hook"_qs, u"FILE"_qs, u"--scripts"_qs, u"DIR/nowhere"_qs} << 2
                                        << QString() << false;
        QTest::newRow("generate --hook")
            << QStringList{u"generate"_qs, u"metal"_qs, u"--name"_qs, u"Ember"_qs, u"--server"_qs, u"source-x"_qs,
                           u"-o"_qs, u"DIR/custom/ember.scp"_qs, u"--hook"_qs, u"--scripts"_qs, u"DIR"_qs}
            << 0 << u"written: custom/ember.scp, "_qs + legacyMenus << true;
        QTest::newRow("generate --hook, names the shard has: neither written nor hooked")
            << QStringList{u"generate"_qs, u"metal"_qs, u"--name"_qs, u"Fire"_qs, u"--server"_qs, u"source-x"_qs,
                           u"-o"_qs, u"DIR/custom/ember.scp"_qs, u"--hook"_qs, u"--scripts"_qs, u"DIR"_qs}
            << 2 << u"`i_ore_fire` is defined again in custom/fire.scp:2, which loads later"_qs << false;
        QTest::newRow("generate --hook --weight")
            << QStringList{u"generate"_qs, u"metal"_qs, u"--name"_qs, u"Ember"_qs, u"--server"_qs, u"source-x"_qs,
                           u"-o"_qs, u"DIR/custom/ember.scp"_qs, u"--hook"_qs, u"--weight"_qs, u"3"_qs, u"--scripts"_qs, u"DIR"_qs}
            << 0 << u"written: custom/ember.scp, "_qs + legacyMenus << true;
        QTest::newRow("a weight too big, its limit said")
            << QStringList{u"hook"_qs, u"FILE"_qs, u"--scripts"_qs, u"DIR"_qs, u"--weight"_qs, u"1000000"_qs} << 2
            << u"--weight \"1000000\": write a number above 0 and at most 999999.9"_qs << false;
        QTest::newRow("generate --hook, a weight too big")
            << QStringList{u"generate"_qs, u"metal"_qs, u"-o"_qs, u"DIR/custom/ember.scp"_qs, u"--hook"_qs, u"--weight"_qs,
                           u"1000000"_qs, u"--scripts"_qs, u"DIR"_qs}
            << 2 << u"at most 999999.9"_qs << false;
        QTest::newRow("generate --like --hook")
            << QStringList{u"generate"_qs, u"metal"_qs, u"--name"_qs, u"Starfire"_qs, u"--like"_qs, u"Golden"_qs,
                           u"-o"_qs, u"DIR/custom/starfire.scp"_qs, u"--hook"_qs, u"--scripts"_qs, u"DIR"_qs}
            << 0 << u"written: custom/starfire.scp, "_qs + legacyMenus << true;
        QTest::newRow("generate --hook outside")
            << QStringList{u"generate"_qs, u"metal"_qs, u"--name"_qs, u"Fire"_qs, u"-o"_qs, u"OUTSIDE"_qs,
                           u"--hook"_qs, u"--scripts"_qs, u"DIR"_qs}
            << 2 << u"--hook hooks a file saved there"_qs << false;
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(bool, changed);
        const QString fire = shardWith(metalText(u"Fire"_qs));
        const QString outside = m_copy.dir->filePath(u"outside.scp"_qs);
        writeFile(outside, metalText(u"Fire"_qs));
        for (QString &a : arguments)
            a = a == u"FILE" ? fire : a == u"OUTSIDE" ? outside : QString(a).replace(u"DIR"_qs, m_shard);
        const auto before = tree(m_shard);
        const CommandLine c = parseCommandLine(QStringList{u"kestrith"_qs} + arguments);
        CommandOutcome outcome;
        switch (c.action) {
        case CommandLine::Action::Hook:
            outcome = runHook(c.hook);
            break;
        case CommandLine::Action::Generate:
            outcome = runGenerate(c.generate);
            break;
        case CommandLine::Action::Refuse:
            outcome = {exitBadUsage, {}, c.error};
            break;
        default:
            QFAIL("neither run nor refused");
        }
        // Paths are shown as the system writes them.
        QVERIFY2(outcome.error.contains(QDir::toNativeSeparators(error)), qPrintable(outcome.error));
        // One line per thing said, however the names given were written.
        for (const QString &line : outcome.error.split(u'\n', Qt::SkipEmptyParts))
            QVERIFY2(line.startsWith(u"kestrith "_qs) || line.startsWith(u"kestrith: "_qs), qPrintable(line));
        QCOMPARE(outcome.exitCode, status);
        QCOMPARE(!differing(before, tree(m_shard)).isEmpty(), changed);
        if (status == 0 && arguments.first() == u"hook")
            QVERIFY(outcome.out.startsWith("--- a/custom/fire.scp\n+++ b/custom/fire.scp\n@@ -387,4 +387,116 @@\n"));
        if (arguments.contains(u"0.5"_qs))
            QVERIFY(readFile(fire).contains("RESOURCES=0.5 mr_fire\r\n"));
        if (status == 0 && arguments.contains(u"3"_qs))
            QVERIFY(readFile(m_shard + u"/custom/ember.scp"_qs).contains("RESOURCES=3.0 mr_ember\r\n"));
    }

#ifdef Q_OS_UNIX
    // `kestrith hook` killed between its two files: each file whole (the
    // metal's hooked, the stock menu as it was), no file left beside them;
    // the metal is hooked in part, which the next plan and `check` say, and
    // the next hook writes only the link.
    void aHookCutShort()
    {
        if (QStringLiteral(HOLD_RENAME_LIBRARY).isEmpty())
            QSKIP("the hook is held by a library loaded with LD_PRELOAD, which Windows does not have");
        const auto hookable = [this] { // custom/ loaded: nothing else to say
            const QString fire = shardWith(metalText(u"Fire"_qs));
            m_copy.listCustom(ShardCopy::Custom::Enabled);
            return fire;
        };
        QVERIFY(Hook::apply(planFor({hookable()})).ok);
        const auto whole = tree(m_shard);

        const QString fire = hookable();
        const auto before = tree(m_shard);
        QTemporaryDir config;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_CONFIG_HOME"_qs, config.path());
        env.insert(u"LD_PRELOAD"_qs, QStringLiteral(HOLD_RENAME_LIBRARY));
        env.insert(u"HOLD_RENAME_READY"_qs, config.filePath(u"held"_qs));
        // A sanitizer build would refuse a library loaded before its own.
        env.insert(u"ASAN_OPTIONS"_qs, env.value(u"ASAN_OPTIONS"_qs) + u":verify_asan_link_order=0"_qs);
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(KESTRITH_PROGRAM), {u"hook"_qs, fire, u"--scripts"_qs, m_shard});
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(config.filePath(u"held"_qs)) || child.state() == QProcess::NotRunning,
                                 30000);
        QVERIFY2(child.state() == QProcess::Running, child.readAllStandardError().constData());
        child.kill(); // SIGKILL
        QVERIFY(child.waitForFinished());

        const auto cut = tree(m_shard);
        QCOMPARE(differing(before, cut), QStringList{u"custom/fire.scp"_qs});
        QCOMPARE(cut.value(u"custom/fire.scp"_qs), whole.value(u"custom/fire.scp"_qs));

        const QString partly = u"custom/fire.scp is hooked in part: the link in "_qs + legacyMenus
                             + u" is missing; hooking it again adds only that."_qs;
        const Hook::Plan again = planFor({fire});
        QCOMPARE(again.partly, QStringList{partly});
        QStringList ticked;
        for (const Hook::Change &c : again.changes)
            if (c.ticked)
                ticked.append(c.shownFile);
        QCOMPARE(ticked, QStringList{legacyMenus});
        QVERIFY(findChange(again, Hook::Change::Kind::Link, u"SKILLMENU=sm_fire_armor"_qs));

        CommandOutcome checked = runCheck({{m_shard + u"/custom"_qs}, m_shard});
        QCOMPARE(checked.exitCode, 1);
        QCOMPARE(QString::fromLocal8Bit(checked.out), m_shard + u"/custom/fire.scp: "_qs + partly + u'\n');

        QVERIFY(Hook::apply(again).ok);
        QCOMPARE(differing(whole, tree(m_shard)), QStringList());
        checked = runCheck({{m_shard + u"/custom"_qs}, m_shard});
        QCOMPARE(checked.out, QByteArray());
        QVERIFY(planFor({fire}).partly.isEmpty());
    }
#endif

    // The real program: the dry run's diff on standard output, and a failed
    // write ending in status 1 with nothing changed.
    void program()
    {
        const QString fire = shardWith(metalText(u"Fire"_qs));
        const QByteArray diff = Hook::unifiedDiff(planFor({fire}));
        QProcess p;
        p.start(QStringLiteral(KESTRITH_PROGRAM), {u"hook"_qs, fire, u"--scripts"_qs, m_shard, u"--dry-run"_qs});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), diff);

#ifdef Q_OS_UNIX
        if (geteuid() != 0)
            QSKIP("the failed write needs root (chattr +i)");
        const QString menus = m_shard + u'/' + legacyMenus;
        Undo undo;
        if (!run(u"chattr"_qs, {u"+i"_qs, menus}))
            QSKIP("chattr +i does not work here");
        undo.set(u"chattr"_qs, {u"-i"_qs, menus});
        const auto before = tree(m_shard);
        p.start(QStringLiteral(KESTRITH_PROGRAM), {u"hook"_qs, fire, u"--scripts"_qs, m_shard});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(p.readAllStandardError().contains(QFile::encodeName(menus)));
        QCOMPARE(differing(before, tree(m_shard)), QStringList());
#endif
    }
};

QTEST_GUILESS_MAIN(TestHook)
#include "tst_hook.moc"
