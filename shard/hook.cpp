// The plan: what hooking the files changes in the shard, worked out from
// them and the shard's files as they are now, without writing anything.
// plan() takes the hooked files one by one and, for each, the kinds of change
// in hook.h's order (Change::Kind): the rock region types that mine its
// region resources; then, for each metal its items are made of, the skill
// menu, the link to it from the coloured metals' menu and the crafting
// window's keys, each with its caption in the name as typed when an earlier
// hook spelt it otherwise; last, the notes on how the server loads the
// file. What it reads of the shard is in hookread.*, the diff and the write
// in hookwrite.cpp.

#include "hook.h"

#include "core/scriptname.h"
#include "hookread.h"
#include "blacksmithing.h"
#include "scriptparse.h"
#include "shardindex.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace Hook {

namespace {

QString capitalised(const QString &words)
{
    QStringList out;
    for (const QString &w : words.split(u' ', Qt::SkipEmptyParts))
        out.append(w.left(1).toUpper() + w.mid(1));
    return out.join(u' ');
}

// A script name of the metal for new names: the ingot's name without its
// "i_ingot_" (i_ingot_dull_copper: dull_copper).
QString metalScriptName(const QString &ingot)
{
    const QString lower = ingot.toLower();
    if (lower.startsWith(u"i_ingot_"))
        return lower.mid(8);
    return lower.startsWith(u"i_") ? lower.mid(2) : lower;
}

// The "Metal" of the captions, as players read it. The ingot's NAME= in the
// text is the name the user typed ("fire Ingot", "dull copper Ingot"): it
// without its last word, each word capitalised as the stock menus write
// them. Without an ingot in the text, its script name with spaces for the _.
QString metalShownName(const QString &ingot, const QHash<QString, const ScriptParse::Section *> &items)
{
    if (const ScriptParse::Section *s = items.value(ingot.toLower())) {
        QStringList words = valueOf(*s, u"name").split(u' ', Qt::SkipEmptyParts);
        if (words.size() > 1 && (same(words.last(), u"ingot") || same(words.last(), u"ingots"))) {
            words.removeLast();
            return capitalised(words.join(u' '));
        }
    }
    return capitalised(metalScriptName(ingot).replace(u'_', u' '));
}

constexpr int bowsCategory = 13;

// What one file adds at its end: each section with an empty line before it
// unless the line it follows is already empty.
Change appended(const Script &s, Change::Kind kind, const QString &purpose, QStringList lines)
{
    Change c;
    c.kind = kind;
    c.purpose = purpose;
    c.file = s.file;
    c.shownFile = s.shown;
    c.afterLine = s.appendAfter();
    if (!s.blankLine(c.afterLine))
        lines.prepend(QString());
    c.lines = lines;
    return c;
}

// A change that adds lines at the end of one of a file's sections.
Change insertedAfter(const Script &s, const ScriptParse::Section &section, Change::Kind kind)
{
    Change c;
    c.kind = kind;
    c.file = s.file;
    c.shownFile = s.shown;
    c.afterLine = section.lastLine;
    return c;
}

QString miningLine(const QString &resource, int tenths)
{
    return u"RESOURCES="_qs + weightText(tenths) + u' ' + resource;
}

// A hooked file's items, by lower-cased name.
using Items = QHash<QString, const ScriptParse::Section *>;

// The items of a hooked file that a blacksmith makes of one metal, and the
// names and models the plan gives the metal.
struct Metal
{
    QString ingot; // as written in the first item's resources
    QStringList items;
    double skill = 0;
    QString shownName;  // as the captions write it: "Dull Copper"
    QString lowerName;  // as the purposes write it: "dull copper"
    QString scriptName; // for new names: "dull_copper"
    bool typed = false; // shownName is the name as the user typed it
    // A metal made like one of the shard's materials mirrors it: each
    // item where its model is. Kestrith's own metal keeps its order.
    QHash<QString, Model> models;
    QString modelSkill;
    QString modelIngot; // the model material's ingot
};

// The change that writes the metal's name as typed on the 1-based line of
// s, where an earlier hook wrote it in another spelling of the same script
// name ("Star-fire" for "Star-Fire", "Star Fire") between prefix and suffix;
// every other character of the line stays. *was: the name as it was. None
// when no name was typed, or the line is not so: a caption the user wrote
// is theirs.
std::optional<Change> respelt(const Script &s, int line, QStringView prefix, QStringView suffix,
                              const Metal &metal, QString *was)
{
    if (!metal.typed || line < 1 || line > s.lineCount())
        return std::nullopt;
    const QString text = s.line(line - 1);
    const QString trimmed = text.trimmed();
    if (trimmed.size() <= prefix.size() + suffix.size() || !trimmed.startsWith(prefix, Qt::CaseInsensitive)
        || !trimmed.endsWith(suffix, Qt::CaseInsensitive))
        return std::nullopt;
    const QString name = trimmed.mid(prefix.size(), trimmed.size() - prefix.size() - suffix.size());
    if (name == metal.shownName || ScriptName::of(name) != metal.scriptName)
        return std::nullopt;
    const qsizetype at = text.indexOf(trimmed) + prefix.size();
    Change c;
    c.kind = Change::Kind::Caption;
    c.file = s.file;
    c.shownFile = s.shown;
    c.replaces = line;
    c.afterLine = line - 1;
    c.lines = {text.left(at) + metal.shownName + text.mid(at + name.size())};
    *was = name;
    return c;
}

// Reads the files to hook into the shard, and their bytes into the plan's
// originals. A file that is not one, or that lies outside the shard's
// folder, is refused with the reason in *error.
bool readInputs(const QStringList &files, const ShardIndex &index, Shard &shard, Plan &p, QString *error)
{
    const QString folder = QFileInfo(index.folder()).canonicalFilePath();
    for (const QString &file : files) {
        const QFileInfo info(file);
        const QString canonical = info.canonicalFilePath();
        const QString shown = QDir(folder).relativeFilePath(canonical);
        if (canonical.isEmpty() || !info.isFile()) {
            *error = (info.exists() ? Texts::tr("\"%1\" is not a file.") : Texts::tr("\"%1\" does not exist."))
                         .arg(QDir::toNativeSeparators(file));
            return false;
        }
        if (p.originals.contains(canonical))
            continue; // named twice
        if (folder.isEmpty() || shown.startsWith(u"../") || QDir::isAbsolutePath(shown)) {
            *error = Texts::tr("\"%1\" is not in the shard's scripts folder \"%2\"; save it there first.")
                         .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(index.folder()));
            return false;
        }
        std::optional<Script> s = readScript(canonical, shown, error, false);
        if (!s)
            return false;
        p.originals.insert(canonical, s->bytes);
        p.hooked.append(canonical);
        shard.addInput(std::move(*s));
    }
    return true;
}

Items itemsOf(const Script &s)
{
    Items items;
    for (const ScriptParse::Section &section : s.sections)
        if (section.isKind(u"itemdef"))
            items.insert(section.name.toLower(), &section);
    return items;
}

// The vein of the model material of each ore of the file whose metal is
// made like one of the shard's materials, by the ore's lower-cased name.
QHash<QString, QString> modelVeins(const QList<Metal> &metals, const Items &items, Blacksmithing::Shard &smithing)
{
    QHash<QString, QString> veins;
    for (const Metal &metal : metals) {
        if (metal.modelIngot.isEmpty())
            continue;
        const Blacksmithing::Shard::Mined model = smithing.mined(metal.modelIngot);
        if (!model.vein)
            continue;
        for (auto it = items.cbegin(); it != items.cend(); ++it)
            if (same(valueOf(*it.value(), u"tdata1"), metal.ingot))
                veins.insert(it.key(), model.vein->section.name);
    }
    return veins;
}

// Mining: every rock region type that can take a second section lists each
// region resource of the file; one like a model's vein, the rock region
// types that list the model's, each at the model's weight there unless a
// weight is given. Whether the file has a region resource.
bool planMining(Shard &shard, const Script &s, const Items &items, const QHash<QString, QString> &veins,
                std::optional<int> weight, Plan &p)
{
    bool hookable = false;
    for (const ScriptParse::Section &resource : s.sections) {
        if (!resource.isKind(u"regionresource") || resource.name.isEmpty())
            continue;
        hookable = true;
        const QString modelVein = veins.value(valueOf(resource, u"reap").toLower());
        QHash<QString, int> modelWeights; // by the rock's lower-cased name; the last listing counts, as on the server
        QString firstRock;
        QList<Shard::Found> rocks;
        bool listed = false;
        for (const Shard::Found &f : shard.sections(u"regiontype")) {
            if (f.section->args.isEmpty() || !same(f.section->args.first(), u"t_rock"))
                continue;
            rocks.append(f);
            for (const QString &list : valuesOf(*f.section, u"resources")) {
                listed = listed || resourceNames(list).contains(resource.name, Qt::CaseInsensitive);
                for (QStringView part : QStringView(list).split(u',')) {
                    const QList<QStringView> words = part.trimmed().split(u' ', Qt::SkipEmptyParts);
                    if (modelVein.isEmpty() || words.size() != 2 || !same(words.last(), modelVein))
                        continue;
                    if (const std::optional<int> tenths = parseWeight(words.first())) {
                        const QString rock = f.section->name.toLower();
                        if (firstRock.isEmpty())
                            firstRock = rock;
                        modelWeights.insert(rock, *tenths);
                    }
                }
            }
        }
        if (listed)
            continue;
        if (!weight && !modelWeights.isEmpty())
            p.weightTenths = modelWeights.value(u"r_default_rock"_qs, modelWeights.value(firstRock));
        QString ore = resource.name.toLower().startsWith(u"mr_") ? resource.name.mid(3) + u" ore"_qs : resource.name;
        if (const ScriptParse::Section *reaped = items.value(valueOf(resource, u"reap").toLower()))
            if (const QString name = valueOf(*reaped, u"name"); !name.isEmpty())
                ore = name.toLower();
        QStringList seen;
        for (const Shard::Found &rock : std::as_const(rocks)) {
            const QString name = rock.section->name;
            if (seen.contains(name, Qt::CaseInsensitive)
                || (!modelWeights.isEmpty() && !modelWeights.contains(name.toLower())))
                continue;
            seen.append(name);
            const int tenths = weight ? *weight : modelWeights.value(name.toLower(), defaultWeightTenths);
            // A second section drops the triggers of the first.
            const auto withTriggers = std::find_if(rocks.cbegin(), rocks.cend(), [&](const Shard::Found &f) {
                return same(f.section->name, name) && !valuesOf(*f.section, u"on").isEmpty();
            });
            if (withTriggers != rocks.cend()) {
                p.byHand.append(Texts::tr("%1 (%2:%3) has ON= triggers, which a second section would drop: to "
                                          "mine %4 there too, add \"%5\" to it by hand.")
                                    .arg(name, QDir::toNativeSeparators(withTriggers->script->shown))
                                    .arg(withTriggers->section->line)
                                    .arg(ore, miningLine(resource.name, tenths)));
                continue;
            }
            const bool stockDefault = same(name, u"r_default_rock");
            Change c = appended(s, Change::Kind::Mining,
                                stockDefault ? Texts::tr("Players can mine %1").arg(ore)
                                             : Texts::tr("Players can mine %1 in %2").arg(ore, name),
                                {u"[REGIONTYPE "_qs + name + u" t_rock]"_qs, miningLine(resource.name, tenths)});
            c.ticked = stockDefault || !modelWeights.isEmpty();
            c.resource = resource.name;
            p.changes.append(c);
        }
        if (rocks.isEmpty())
            p.byHand.append(Texts::tr("The shard has no rock region type ([REGIONTYPE name t_rock]) that could "
                                      "list %1.")
                                .arg(resource.name));
    }
    return hookable;
}

// The blacksmith-made items, by the metal they are made of (the first
// resource of each).
QList<Metal> metalsOf(const Script &s)
{
    QList<Metal> metals;
    for (const ScriptParse::Section &section : s.sections) {
        if (!section.isKind(u"itemdef"))
            continue;
        const std::optional<double> skill = blacksmithingSkill(section);
        const QStringList resources = resourceNames(valueOf(section, u"resources"));
        if (!skill || resources.isEmpty())
            continue;
        auto metal = std::find_if(metals.begin(), metals.end(),
                                  [&](const Metal &m) { return same(m.ingot, resources.first()); });
        if (metal == metals.end()) {
            Metal m;
            m.ingot = resources.first();
            m.skill = *skill;
            metals.append(m);
            metal = metals.end() - 1;
        }
        metal->items.append(section.name);
        metal->skill = std::min(metal->skill, *skill);
    }
    return metals;
}

// The metal's names, and its models when it is made like one of the
// shard's materials.
void nameAndModel(Metal &metal, const Items &items, Blacksmithing::Shard &smithing)
{
    metal.shownName = metalShownName(metal.ingot, items);
    metal.lowerName = metal.shownName.toLower();
    metal.scriptName = metalScriptName(metal.ingot);
    metal.models = modelsOf(smithing, metal.items, items, metal.ingot, metal.scriptName, &metal.modelSkill,
                            &metal.modelIngot);
}

// The skill menu of the metal's items: the name of the one to link, if any.
QString planSkillMenu(Shard &shard, const Script &s, const Metal &metal, Plan &p)
{
    // A skill menu for the items no menu makes yet, in their models'
    // order when the metal is made like one of the shard's.
    QStringList newItems;
    for (const QString &item : metal.items)
        if (!shard.madeInMenus().contains(item.toLower()))
            newItems.append(item);
    std::stable_sort(newItems.begin(), newItems.end(), [&](const QString &a, const QString &b) {
        return shard.menuPlace(metal.models.value(a.toLower()).item)
             < shard.menuPlace(metal.models.value(b.toLower()).item);
    });
    // The metal's own menu, when a hook made it before: the one that
    // makes one of its items, else the one of its name.
    std::optional<Shard::Found> ownMenu;
    for (const Shard::Found &f : shard.sections(u"skillmenu")) {
        const QStringList made = valuesOf(*f.section, u"makeitem");
        if (std::any_of(metal.items.cbegin(), metal.items.cend(),
                        [&](const QString &item) { return made.contains(item, Qt::CaseInsensitive); })) {
            ownMenu = f;
            break;
        }
    }
    // A menu a hook made for the metal's other files: its name and caption.
    const QRegularExpression menuName(u"^sm_"_qs + QRegularExpression::escape(metal.scriptName) + u"_armor(_\\d+)?$"_qs,
                                      QRegularExpression::CaseInsensitiveOption);
    if (!ownMenu)
        for (const Shard::Found &f : shard.sections(u"skillmenu"))
            if (menuName.match(f.section->name).hasMatch() && f.section->line < f.script->lineCount()
                && same(f.script->line(f.section->line).trimmed(), metal.shownName + u" Armor & Weapons"_qs)) {
                ownMenu = f;
                break;
            }
    QString menu;
    if (ownMenu) {
        menu = ownMenu->section->name;
        const QString armor = u" Armor & Weapons"_qs;
        QString was;
        if (std::optional<Change> c = respelt(*ownMenu->script, ownMenu->section->line + 1, {}, armor, metal, &was)) {
            c->purpose = Texts::tr("The caption of %1 reads \"%2\", as typed (it was \"%3\")")
                             .arg(menu, metal.shownName + armor, was + armor);
            p.changes.append(*c);
        }
        if (!newItems.isEmpty()) {
            Change c = insertedAfter(*ownMenu->script, *ownMenu->section, Change::Kind::SkillMenu);
            for (const QString &item : std::as_const(newItems))
                c.lines << QString() << u"ON="_qs + item + u" <name> (<resmake>)"_qs << u"MAKEITEM="_qs + item;
            c.purpose = Texts::tr("Blacksmiths can make %1 in %2 too")
                            .arg(newItems.size() == 1
                                     ? Texts::tr("the %1 item").arg(newItems.first())
                                     : Texts::tr("%1 more %2 items").arg(newItems.size()).arg(metal.lowerName),
                                 menu);
            p.changes.append(c);
        }
    } else if (!newItems.isEmpty()) {
        menu = shard.freeName(u"sm_"_qs + metal.scriptName + u"_armor"_qs);
        QStringList lines{u"[SKILLMENU "_qs + menu + u']', metal.shownName + u" Armor & Weapons"_qs};
        for (const QString &item : std::as_const(newItems))
            lines << QString() << u"ON="_qs + item + u" <name> (<resmake>)"_qs << u"MAKEITEM="_qs + item;
        p.changes.append(appended(s, Change::Kind::SkillMenu,
                                  Texts::tr("Blacksmiths can make the %1 in a new skill menu, %2")
                                      .arg(newItems.size() == 1
                                               ? Texts::tr("%1 item").arg(metal.lowerName)
                                               : Texts::tr("%1 %2 items").arg(newItems.size()).arg(metal.lowerName),
                                           menu),
                                  lines));
    } else {
        // Every item is in a menu already: the one of the hooked
        // files, else any, is the one to link.
        for (const Shard::Found &f : shard.sections(u"skillmenu")) {
            const QStringList made = valuesOf(*f.section, u"makeitem");
            if (made.contains(metal.items.first(), Qt::CaseInsensitive)
                && (menu.isEmpty() || f.script->input))
                menu = f.section->name;
        }
    }
    return menu;
}

// The link from the coloured metals' menu, in the file that defines it:
// skill menus do not merge.
void planLink(Shard &shard, const ShardIndex &index, const Metal &metal, const QString &menu, Plan &p)
{
    // The server keeps the definition it loads last: that is the one to edit.
    std::optional<Shard::Found> coloured;
    QStringList copies;
    int keptOrder = -2;
    for (const Shard::Found &f : shard.sections(u"skillmenu"))
        if (same(f.section->name, u"sm_colored_armor") && !f.script->input) {
            copies.append(f.script->shown + u':' + QString::number(f.section->line));
            const int order = index.loadOrder(f.script->file);
            if (order > keptOrder) {
                coloured = f;
                keptOrder = order;
            }
        }
    if (copies.size() > 1)
        p.notes.append(Texts::tr("[SKILLMENU sm_colored_armor] is defined %1 times (%2); the server keeps the one "
                                 "it loads last, in %3, so the link goes there.")
                           .arg(copies.size())
                           .arg(copies.join(u", "_qs), coloured->script->shown));
    if (!coloured) {
        p.byHand.append(Texts::tr("The shard has no [SKILLMENU sm_colored_armor]: link %1 from a skill menu by hand.")
                            .arg(menu));
    } else if (!valuesOf(*coloured->section, u"skillmenu").contains(menu, Qt::CaseInsensitive)) {
        const Script &target = *coloured->script;
        Change c = insertedAfter(target, *coloured->section, Change::Kind::Link);
        const QString caption = target.blankLine(coloured->section->line + 1)
                                    ? coloured->section->name
                                    : target.line(coloured->section->line).trimmed();
        c.purpose = Texts::tr("Blacksmiths find the %1 menu under \"%2\"").arg(metal.lowerName, caption);
        if (!target.blankLine(c.afterLine))
            c.lines.append(QString());
        c.lines << u"ON=i_decorative_armor "_qs + metal.shownName + u" Armor"_qs << u"SKILLMENU="_qs + menu;
        p.changes.append(c);
    } else {
        // The link's caption is the ON= line before its SKILLMENU=.
        const QList<ScriptParse::Line> &lines = coloured->section->lines;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (!same(lines.at(i).key, u"skillmenu") || !same(lines.at(i).value, menu) || !same(lines.at(i - 1).key, u"on"))
                continue;
            QString was;
            if (std::optional<Change> c = respelt(*coloured->script, lines.at(i - 1).line, u"ON=i_decorative_armor ",
                                                  u" Armor", metal, &was)) {
                c->purpose = Texts::tr("The link to %1 in %2 reads \"%3\", as typed (it was \"%4\")")
                                 .arg(menu, coloured->section->name, metal.shownName + u" Armor"_qs, was + u" Armor"_qs);
                p.changes.append(*c);
            }
            break;
        }
    }
}

// The crafting window: a new material, or the missing keys of the one
// already made of this ingot.
void planCraftingWindow(Shard &shard, const Script &s, const Items &items, const Metal &metal, Plan &p)
{
    int known = -1;
    for (int m = 0; m <= 99 && known < 0; ++m)
        if (shard.definedValues(u"blacksmithing_material_%1_resourceid"_qs.arg(m))
                .contains(metal.ingot, Qt::CaseInsensitive))
            known = m;
    const int number = known >= 0 ? known : shard.freeMaterial();
    if (known >= 0) {
        const QString nameKey = u"blacksmithing_material_%1_name"_qs.arg(known);
        if (const std::optional<Shard::Found> at = shard.definingSection(nameKey))
            for (const ScriptParse::Line &l : at->section->lines) {
                QString was;
                if (!same(l.key, nameKey))
                    continue;
                if (std::optional<Change> c = respelt(*at->script, l.line, l.key + u" \""_qs, u"\"", metal, &was)) {
                    c->purpose = Texts::tr("The crafting window names material %1 \"%2\", as typed (it was \"%3\")")
                                     .arg(known)
                                     .arg(metal.shownName, was);
                    p.changes.append(*c);
                }
            }
    }
    Keys keys = known >= 0 ? shard.keysOf(known) : Keys{};
    QStringList keyLines;
    bool bows = false;
    for (const QString &item : metal.items) {
        if (keys.items.contains(item.toLower()))
            continue;
        const ScriptParse::Section *section = items.value(item.toLower());
        const Model model = metal.models.value(item.toLower());
        int category = model.category;
        if (category == 0)
            category = shard.stockCategory(valueOf(*section, u"id"));
        if (category == 0)
            category = categoryByType(valueOf(*section, u"type"));
        if (category == 0) {
            p.byHand.append(Texts::tr("%1 fits no category of the crafting window: add a "
                                      "blacksmithing_%2_category_N_M key for it by hand.")
                                .arg(item).arg(number));
            continue;
        }
        int position = model.category == category ? model.position : 0;
        if (position > 0 && keys.taken.contains({category, position})) {
            p.notes.append(Texts::tr("%1 cannot have its model %2's place in the crafting window (category %3, "
                                     "position %4): another item of material %5 has it.")
                               .arg(item, model.item)
                               .arg(category)
                               .arg(position)
                               .arg(number));
            position = 0;
        }
        if (position == 0) {
            position = 1;
            // After the category's items, and where no model of this metal's items goes.
            while (keys.taken.contains({category, position})
                   || modelsTake(metal.models, metal.items, category, position, keys))
                ++position;
        }
        keys.taken.insert({category, position});
        keys.items.insert(item.toLower());
        bows = bows || category == bowsCategory;
        keyLines.append(u"blacksmithing_%1_category_%2_%3 \""_qs.arg(number).arg(category).arg(position) + item
                        + u'"');
    }
    const QString bowsName = u"blacksmithing_category_%1_name"_qs.arg(bowsCategory);
    if (bows && shard.claim(bowsName))
        keyLines.append(bowsName + u" \"Bows\""_qs);
    if (known >= 0) {
        if (keyLines.isEmpty())
            return;
        // Beside the material's own keys, in the file that names it.
        const std::optional<Shard::Found> at =
            shard.definingSection(u"blacksmithing_material_%1_resourceid"_qs.arg(known));
        if (!at) {
            p.byHand.append(
                Texts::tr("Add these keys for material %1 by hand: %2").arg(known).arg(keyLines.join(u"; "_qs)));
            return;
        }
        Change c = insertedAfter(*at->script, *at->section, Change::Kind::CraftingWindow);
        c.lines = keyLines;
        c.purpose = Texts::tr("The crafting window offers %1 more %2 items under material %3")
                        .arg(keyLines.size())
                        .arg(metal.lowerName)
                        .arg(known);
        p.changes.append(c);
        return;
    }
    const QString key = u"blacksmithing_material_%1"_qs.arg(number);
    QStringList lines{u"[DEFNAME "_qs + shard.freeName(metal.scriptName + u"_blacksmithing"_qs) + u']',
                      key + u"_name \""_qs + metal.shownName + u'"',
                      key + u"_skill \""_qs
                          + (metal.models.isEmpty() || metal.modelSkill.isEmpty()
                                 ? u"Blacksmithing "_qs + QString::number(metal.skill, 'f', 1)
                                 : metal.modelSkill)
                          + u'"',
                      key + u"_resourceid \""_qs + metal.ingot + u'"'};
    // In the window's order: by category, then position.
    std::sort(keyLines.begin(), keyLines.end(), [](const QString &a, const QString &b) {
        return keyOrder(a) < keyOrder(b);
    });
    p.changes.append(appended(s, Change::Kind::CraftingWindow,
                              Texts::tr("The crafting window offers %1 as material %2, where the shard turns it on")
                                  .arg(metal.lowerName)
                                  .arg(number),
                              lines + keyLines));
}

// The line of spheretables.scp's [RESOURCES] that makes the server load a
// file it leaves out: the commented one that would (//custom/) without its
// //, else the narrowest entry (custom/ for custom/fire.scp) after the last
// one. False when neither can be made.
bool planLoad(Shard &shard, const ShardIndex &index, const QString &inShard, const Script &s, Plan &p)
{
    const ShardIndex::Resource commented = index.commentedEntryFor(inShard);
    const QString entry = commented.line > 0 ? commented.entry : index.entryToLoad(inShard);
    const int last = index.resources().isEmpty() ? 0 : index.resources().last().line;
    if (entry.isEmpty() || (commented.line == 0 && last == 0))
        return false;
    // Another file of the same folder asked for it already.
    for (const Change &c : std::as_const(p.changes))
        if (c.kind == Change::Kind::Load && c.lines == QStringList{entry})
            return true;
    const QStringList files = index.files();
    const auto tables = std::find_if(files.begin(), files.end(),
                                     [](const QString &f) { return same(f, u"spheretables.scp"); });
    const Script *t = tables == files.end() ? nullptr : shard.file(*tables);
    if (!t)
        return false;
    Change c;
    c.kind = Change::Kind::Load;
    c.file = t->file;
    c.shownFile = t->shown;
    c.lines = {entry};
    if (commented.line > 0) {
        c.replaces = commented.line;
        c.afterLine = commented.line - 1;
        c.purpose = Texts::tr("The server loads %1: line %2 of %3, //%4, loses its //")
                        .arg(s.shown)
                        .arg(commented.line)
                        .arg(t->shown, entry);
    } else {
        c.afterLine = last;
        c.purpose = Texts::tr("The server loads %1: [RESOURCES] of %2 lists %3").arg(s.shown, t->shown, entry);
    }
    p.changes.append(c);
    return true;
}

// What keeps the server from taking the file's changes: a file it loads
// before the one it extends, a file it does not load (which the plan makes
// it load when the file has something to hook).
void noteLoading(Shard &shard, const ShardIndex &index, const Script &s, bool hookable, Plan &p)
{
    // Asked by the index's own folder, which may be reached through a link.
    const QString inShard = QDir(index.folder()).filePath(s.shown);
    if (const int order = index.loadOrder(inShard); order >= 0) {
        // A region type the file extends must be defined before it: a region
        // type section loaded first names a terrain type not defined yet, and
        // the stock section, loaded later, replaces it. Once the stock one is
        // loaded, every later section (another metal's hook) only adds to it.
        QStringList extended;
        for (const Change &c : std::as_const(p.changes))
            if (c.shownFile == s.shown && c.kind == Change::Kind::Mining && !extended.contains(u"r_default_rock"_qs))
                extended.append(u"r_default_rock"_qs);
        for (const QString &name : std::as_const(extended)) {
            const QList<ShardIndex::Place> defs = index.definitions(name);
            const ShardIndex::Place *first = nullptr;
            for (const ShardIndex::Place &d : defs)
                if (d.loaded() && d.file != s.shown && (!first || d.order < first->order))
                    first = &d;
            if (!first || first->order < order)
                continue;
            const ShardIndex::Place stock = *first;
            const QString shown = QDir::toNativeSeparators(s.shown), stockShown = QDir::toNativeSeparators(stock.file);
            const int ownLine = index.resourceLineLoading(inShard);
            const int stockLine = index.resourceLineLoading(QDir(index.folder()).filePath(stock.file));
            const QString effect = Texts::tr("%1 loads before %2, which defines the stock %3: the server replaces what "
                                             "the hook adds and reports Undefined symbol for what %2 defines.")
                                       .arg(shown, stockShown, name);
            if (ownLine != stockLine)
                p.notes.append(effect + u' '
                               + Texts::tr("Move the [RESOURCES] line %1 of spheretables.scp below line %2.")
                                     .arg(ownLine)
                                     .arg(stockLine));
            else // one folder: its files load in the order of their names
                p.notes.append(effect + u' '
                               + Texts::tr("Rename %1 so that its name sorts after %2's.")
                                     .arg(shown, stockShown));
        }
    }
    if (index.hasTables() && !index.loads(inShard) && !(hookable && planLoad(shard, index, inShard, s, p))) {
        if (const ShardIndex::Resource r = index.commentedEntryFor(inShard); r.line > 0)
            p.notes.append(Texts::tr("The server does not load %1: in [RESOURCES] of spheretables.scp, remove the "
                                     "// from line %2 (//%3), or nothing hooked here takes effect.")
                               .arg(QDir::toNativeSeparators(s.shown))
                               .arg(r.line)
                               .arg(r.entry));
        else
            p.notes.append(Texts::tr("The server does not load %1: add the line \"%2\" to [RESOURCES] in "
                                     "spheretables.scp, or nothing hooked here takes effect.")
                               .arg(QDir::toNativeSeparators(s.shown), index.entryToLoad(inShard)));
    }
}

// The note for a file that adds nothing.
QString nothingToHook(const Script &s, bool hookable)
{
    return hookable ? Texts::tr("Nothing to hook in %1: everything it defines is already reachable in the shard.")
                          .arg(QDir::toNativeSeparators(s.shown))
                    : Texts::tr("Nothing to hook in %1: it defines no region resource and no item a "
                                "blacksmith makes.")
                          .arg(QDir::toNativeSeparators(s.shown));
}

// Whether the file holds sections that a hook of it appends: a rock region
// type ([REGIONTYPE name t_rock]) listing its region resource, a skill menu making its items, its
// ingot's material in the crafting window.
bool holdsItsHook(const Script &s, const QList<Metal> &metals)
{
    QSet<QString> resources, items, ingots;
    for (const ScriptParse::Section &section : s.sections)
        if (section.isKind(u"regionresource") && !section.name.isEmpty())
            resources.insert(section.name.toLower());
    for (const Metal &m : metals) {
        ingots.insert(m.ingot.toLower());
        for (const QString &item : m.items)
            items.insert(item.toLower());
    }
    const auto any = [](const QStringList &names, const QSet<QString> &among) {
        return std::any_of(names.begin(), names.end(), [&](const QString &n) { return among.contains(n.toLower()); });
    };
    for (const ScriptParse::Section &section : s.sections) {
        if (section.isKind(u"regiontype")) {
            if (section.args.isEmpty() || !same(section.args.first(), u"t_rock"))
                continue;
            for (const QString &list : valuesOf(section, u"resources"))
                if (any(resourceNames(list), resources))
                    return true;
        } else if (section.isKind(u"skillmenu")) {
            if (any(valuesOf(section, u"makeitem"), items))
                return true;
        } else if (section.definesPerLine()) {
            for (const ScriptParse::Line &l : section.lines)
                if (l.key.startsWith(u"blacksmithing_material_", Qt::CaseInsensitive)
                    && l.key.endsWith(u"_resourceid", Qt::CaseInsensitive)
                    && ingots.contains(unquoted(l.value.trimmed()).toLower()))
                    return true;
        }
    }
    return false;
}

// What a change still to be written completes, for a file hooked in part:
// nothing for a caption respelt.
QString missingPart(const Change &c)
{
    switch (c.kind) {
    case Change::Kind::Mining:
        return Texts::tr("the rock region type in %1").arg(QDir::toNativeSeparators(c.shownFile));
    case Change::Kind::SkillMenu:
        return Texts::tr("the skill menu's items in %1").arg(QDir::toNativeSeparators(c.shownFile));
    case Change::Kind::Link:
        return Texts::tr("the link in %1").arg(QDir::toNativeSeparators(c.shownFile));
    case Change::Kind::Load:
        return Texts::tr("the [RESOURCES] line in %1").arg(QDir::toNativeSeparators(c.shownFile));
    case Change::Kind::Caption: // not a part: the caption is there, spelt otherwise
        return {};
    case Change::Kind::CraftingWindow:
        break;
    }
    return Texts::tr("the crafting window's keys in %1").arg(QDir::toNativeSeparators(c.shownFile));
}

// "custom/fire.scp is hooked in part: the link in ... is missing ...", when
// the file holds part of its hook and ticked changes remain.
QString partlyHooked(const Script &s, const QList<Change> &changes)
{
    QStringList missing;
    for (const Change &c : changes)
        if (c.ticked && !missingPart(c).isEmpty() && !missing.contains(missingPart(c)))
            missing.append(missingPart(c));
    if (missing.isEmpty())
        return {};
    if (missing.size() == 1)
        return Texts::tr("%1 is hooked in part: %2 is missing; hooking it again adds only that.")
            .arg(QDir::toNativeSeparators(s.shown), missing.first());
    const QString last = missing.takeLast();
    return Texts::tr("%1 is hooked in part: %2 and %3 are missing; hooking it again adds only those.")
        .arg(QDir::toNativeSeparators(s.shown), missing.join(u", "_qs), last);
}

// The shard's files the changes edit, as they are now.
void keepOriginals(Shard &shard, Plan &p)
{
    for (const Change &c : std::as_const(p.changes))
        if (!p.originals.contains(c.file))
            if (const Script *s = shard.file(c.shownFile))
                p.originals.insert(c.file, s->bytes);
}

} // namespace

QString weightText(int tenths)
{
    return QString::number(tenths / 10) + u'.' + QString::number(tenths % 10);
}

std::optional<int> parseWeight(QStringView text)
{
    text = text.trimmed();
    const qsizetype dot = text.indexOf(u'.');
    const QStringView whole = dot < 0 ? text : text.left(dot);
    const QStringView tenth = dot < 0 ? QStringView() : text.mid(dot + 1);
    const auto digits = [](QStringView v) {
        return std::all_of(v.begin(), v.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (whole.isEmpty() || whole.size() > 6 || !digits(whole) || tenth.size() > 1 || !digits(tenth)
        || (dot >= 0 && tenth.isEmpty()))
        return std::nullopt;
    const int tenths = whole.toInt() * 10 + (tenth.isEmpty() ? 0 : tenth.toInt());
    if (tenths <= 0)
        return std::nullopt;
    return tenths;
}

std::optional<Plan> plan(const QStringList &files, const ShardIndex &index, std::optional<int> weightTenths,
                         QString *error, const QString &typedName)
{
    if (!index.error().isEmpty()) {
        *error = index.error();
        return std::nullopt;
    }
    Shard shard(index);
    Blacksmithing::Shard smithing(index);
    Plan p;
    p.weightTenths = weightTenths.value_or(defaultWeightTenths);
    if (!readInputs(files, index, shard, p, error))
        return std::nullopt;
    for (const auto &input : shard.inputs()) {
        const Script &s = *input;
        const qsizetype changesBefore = p.changes.size();
        const Items items = itemsOf(s);
        QList<Metal> metals = metalsOf(s);
        for (Metal &metal : metals) {
            nameAndModel(metal, items, smithing);
            // The captions as typed: the script lower-cases every name.
            if (const QString typed = typedName.simplified();
                !typed.isEmpty() && ScriptName::of(typed) == metal.scriptName) {
                metal.shownName = typed;
                metal.lowerName = typed.toLower();
                metal.typed = true;
            }
        }
        const bool mined = planMining(shard, s, items, modelVeins(metals, items, smithing), weightTenths, p);
        for (Metal &metal : metals) {
            const QString menu = planSkillMenu(shard, s, metal, p);
            if (!menu.isEmpty())
                planLink(shard, index, metal, menu, p);
            planCraftingWindow(shard, s, items, metal, p);
        }
        noteLoading(shard, index, s, mined || !metals.isEmpty(), p);
        if (p.changes.size() == changesBefore)
            p.notes.append(nothingToHook(s, mined || !metals.isEmpty()));
        else if (holdsItsHook(s, metals))
            if (const QString partly = partlyHooked(s, p.changes.mid(changesBefore)); !partly.isEmpty())
                p.partly.append(partly);
    }
    keepOriginals(shard, p);
    return p;
}

void setWeight(Plan &plan, int tenths)
{
    plan.weightTenths = tenths;
    for (Change &c : plan.changes)
        if (c.kind == Change::Kind::Mining && !c.lines.isEmpty())
            c.lines.last() = miningLine(c.resource, tenths);
}

} // namespace Hook
