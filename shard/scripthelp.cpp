/*
 * Answers what the section kind or key under a caret means, and which keys and kinds of section go
 * together. at finds the section, then looks a header's kind up in sectionKinds or gives a line's
 * key to keyHelp, which first answers the keys whose meaning depends on the section or its TYPE=
 * and then falls back on the keys table. An empty string means no help along the way, and at turns
 * it into nullopt. keysOf and kindNamedBy stand apart and work from the words alone, without a
 * text.
 */
#include "scripthelp.h"

#include "namelookup.h"
#include "scriptparse.h"

#include <QCoreApplication>

namespace ScriptHelp {

namespace {

// tr looks texts up in the context named here. It must be the one in the tables'
// QT_TRANSLATE_NOOP, or their translations are not found.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(ScriptHelp)
};

bool is(QStringView a, const char *b)
{
    return a.compare(QLatin1StringView(b), Qt::CaseInsensitive) == 0;
}

// The help is kept as source text, since QT_TRANSLATE_NOOP marks a string without translating it;
// lookUp translates when asked, so the tables can be built before a translator is installed. word
// is compared as Latin-1, in any case.
struct Entry
{
    const char *word;
    const char *help;
};

// Kinds without a row, such as CHARDEF, get no help.
const Entry sectionKinds[] = {
    {"ITEMDEF", QT_TRANSLATE_NOOP("ScriptHelp", "An item: a number ([ITEMDEF 019b7]) is a base item's id, a name a new "
                                                 "item. Defined again, the later one takes the item over for the whole world.")},
    {"REGIONRESOURCE", QT_TRANSLATE_NOOP("ScriptHelp", "A resource a region yields (an ore vein): REAP, at SKILL and in "
                                                        "AMOUNT; a region type lists it in its RESOURCES with a weight.")},
    {"REGIONTYPE", QT_TRANSLATE_NOOP("ScriptHelp", "A kind of terrain and what it yields ([REGIONTYPE name terrain]); a "
                                                    "second section of the name adds to the first, drops its ON= triggers "
                                                    "and warns at every start.")},
    {"SKILLMENU", QT_TRANSLATE_NOOP("ScriptHelp", "A crafting menu: ON= entries, each followed by MAKEITEM= or SKILLMENU=. "
                                                   "A second section of the name replaces the first whole.")},
    {"DEFNAME", QT_TRANSLATE_NOOP("ScriptHelp", "Names, one a line (name value); these sections merge across files.")},
    {"TYPEDEF", QT_TRANSLATE_NOOP("ScriptHelp", "An item type (t_ore), defined by its header.")},
    {"TYPEDEFS", QT_TRANSLATE_NOOP("ScriptHelp", "The item types' numbers, one a line (t_weapon_sword 13).")},
    {"RESOURCES", QT_TRANSLATE_NOOP("ScriptHelp", "The files and folders the server loads, in order: a folder loads the "
                                                   ".scp files directly in it, sorted by name; // leaves a line out.")},
};

// The keys Kestrith writes, in any section; some are told apart below.
const Entry keys[] = {
    {"ID", QT_TRANSLATE_NOOP("ScriptHelp", "The base item this one copies (a number or a name); it sets again a TYPE= "
                                            "written before it. A redefined stock base item may not have one.")},
    {"TYPE", QT_TRANSLATE_NOOP("ScriptHelp", "The item's type (t_ingot, or its number); an ID= after it sets it again.")},
    {"DEFNAME", QT_TRANSLATE_NOOP("ScriptHelp", "Another name for the section, as other scripts write it (case does not "
                                                 "matter).")},
    {"DEFNAME2", QT_TRANSLATE_NOOP("ScriptHelp", "Another name for the section, as other scripts write it (case does not "
                                                  "matter).")},
    {"NAME", QT_TRANSLATE_NOOP("ScriptHelp", "The name players see.")},
    {"RESSOURCES", QT_TRANSLATE_NOOP("ScriptHelp", "Read by no server: the key is RESOURCES.")},
    {"DAM", QT_TRANSLATE_NOOP("ScriptHelp", "The weapon's damage, low,high: the low end first, the server does not swap "
                                             "them.")},
    {"DAMAGE", QT_TRANSLATE_NOOP("ScriptHelp", "Not read as an item's property: the key is DAM.")},
    {"ARMOR", QT_TRANSLATE_NOOP("ScriptHelp", "The armor's rating, one number or low,high, the low end first.")},
    {"REQSTR", QT_TRANSLATE_NOOP("ScriptHelp", "The strength needed to wear or wield it.")},
    {"REQDEX", QT_TRANSLATE_NOOP("ScriptHelp", "Read by no server.")},
    {"SKILLMAKE", QT_TRANSLATE_NOOP("ScriptHelp", "The skill needed to make the item (for an ore, to mine it: a miner "
                                                   "only finds ores whose SKILLMAKE he has).")},
    {"TDATA3", QT_TRANSLATE_NOOP("ScriptHelp", "Data the item's type reads.")},
    {"TDATA4", QT_TRANSLATE_NOOP("ScriptHelp", "Data the item's type reads.")},
    {"VALUE", QT_TRANSLATE_NOOP("ScriptHelp", "What a vendor asks for it.")},
    {"WEIGHT", QT_TRANSLATE_NOOP("ScriptHelp", "The item's weight in stones.")},
    {"COLOR", QT_TRANSLATE_NOOP("ScriptHelp", "The item's hue: hex with a leading 0 (0455), decimal, or a name of "
                                               "[DEFNAME] (color_o_gold).")},
    {"REAP", QT_TRANSLATE_NOOP("ScriptHelp", "The item a region resource yields (its ore).")},
    {"REAPAMOUNT", QT_TRANSLATE_NOOP("ScriptHelp", "How much REAP gives a stroke, low,high, the low end first.")},
    {"SKILL_LO", QT_TRANSLATE_NOOP("ScriptHelp", "Read by no server: write SKILL=low,high.")},
    {"SKILL_HI", QT_TRANSLATE_NOOP("ScriptHelp", "Read by no server: write SKILL=low,high.")},
    {"AMOUNT_LO", QT_TRANSLATE_NOOP("ScriptHelp", "Read by no server: write AMOUNT=low,high.")},
    {"AMOUNT_HI", QT_TRANSLATE_NOOP("ScriptHelp", "Read by no server: write AMOUNT=low,high.")},
    {"MAKEITEM", QT_TRANSLATE_NOOP("ScriptHelp", "The item this menu entry makes; shown only to one who has its "
                                                  "SKILLMAKE and carries its RESOURCES.")},
    {"CATEGORY", QT_TRANSLATE_NOOP("ScriptHelp", "Read by no crafting menu: SKILLMAKE and RESOURCES are all an item needs "
                                                  "to be made.")},
    {"SUBSECTION", QT_TRANSLATE_NOOP("ScriptHelp", "Read by no crafting menu: SKILLMAKE and RESOURCES are all an item "
                                                    "needs to be made.")},
    {"DESCRIPTION", QT_TRANSLATE_NOOP("ScriptHelp", "Read by no crafting menu: SKILLMAKE and RESOURCES are all an item "
                                                     "needs to be made.")},
};

// Takes the array by reference so that N follows its rows. The first row with the word wins;
// without one the string is empty, which callers read as no help.
template<size_t N>
QString lookUp(const Entry (&table)[N], QStringView word)
{
    for (const Entry &e : table)
        if (is(word, e.word))
            return Texts::tr(e.help);
    return {};
}

QStringView lineOf(QStringView text, int line)
{
    qsizetype start = 0;
    for (int l = 1; l < line && start >= 0; ++l) {
        start = text.indexOf(u'\n', start);
        if (start >= 0)
            ++start;
    }
    if (start < 0)
        return {};
    qsizetype end = text.indexOf(u'\n', start);
    return text.mid(start, (end < 0 ? text.size() : end) - start);
}

// The value of the section's first line with key, or empty.
QString valueOf(const ScriptParse::Section &s, const char *key)
{
    for (const ScriptParse::Line &l : s.lines)
        if (is(l.key, key))
            return l.value;
    return {};
}

QString keyHelp(const ScriptParse::Section &s, QStringView key)
{
    const bool region = s.isKind(u"REGIONRESOURCE");
    const bool regionType = s.isKind(u"REGIONTYPE");
    // The first TYPE= of the section counts, whether it stands before or after the caret. It is
    // lowered because it is compared exactly below, by name or by number; without a TYPE= it is
    // empty and matches none of them.
    const QString type = valueOf(s, "TYPE").toLower();
    // RESOURCES has no row in keys, as it means two things: region resources with weights in a
    // REGIONTYPE, materials elsewhere.
    if (is(key, "RESOURCES"))
        return regionType ? Texts::tr("The region resources found here, each with its weight: write it with one "
                                      "decimal (2.0), the server drops the point.")
                          : Texts::tr("What making the item uses up: an amount and an item, a comma between entries "
                                      "(10 i_ingot_gold).");
    // SKILL and AMOUNT are explained for a REGIONRESOURCE alone; in another section they fall
    // through to keys, which has no row for them, and give no help.
    if (is(key, "SKILL") && region)
        return Texts::tr("The mining skill a region resource needs, low,high, the low end first.");
    if (is(key, "AMOUNT") && region)
        return Texts::tr("How much the vein holds, low,high, the low end first.");
    // With TYPE=t_ingot both keys have their own text, with TYPE=t_ore TDATA1 has one, and other
    // cases get the general one. TDATA3 and TDATA4 do not depend on the type and come from the
    // table.
    if (is(key, "TDATA1") || is(key, "TDATA2")) {
        if (type == u"t_ingot" || type == u"63")
            return is(key, "TDATA1") ? Texts::tr("The least mining skill of the ingot, kept times ten (75.0 reads "
                                                 "back 750).")
                                     : Texts::tr("The most mining skill of the ingot, kept times ten.");
        if ((type == u"t_ore" || type == u"42") && is(key, "TDATA1"))
            return Texts::tr("The item the ore smelts into.");
        return Texts::tr("Data the item's type reads.");
    }
    if (is(key, "ON") && s.isKind(u"SKILLMENU"))
        return Texts::tr("An entry of the menu (the item shown, its text), then MAKEITEM= or SKILLMENU= on the next line.");
    if (is(key, "SKILLMENU"))
        return Texts::tr("The sub menu this entry opens; one with nothing the smith can make is hidden.");
    return lookUp(keys, key);
}

} // namespace

// Keys that have help as mistakes, such as RESSOURCES, DAMAGE and SKILL_LO, are left out here.
// Some listed ones, such as DUPEITEM and REGEN, have no help text, so the list and the tables need
// not match. Another kind gives an empty list.
QStringList keysOf(QStringView kind)
{
    if (is(kind, "ITEMDEF"))
        return {u"ID"_qs,        u"TYPE"_qs,     u"NAME"_qs,     u"DEFNAME"_qs,  u"RESOURCES"_qs, u"SKILLMAKE"_qs,
                u"VALUE"_qs,     u"WEIGHT"_qs,   u"COLOR"_qs,    u"DAM"_qs,      u"ARMOR"_qs,     u"REQSTR"_qs,
                u"TDATA1"_qs,    u"TDATA2"_qs,   u"TDATA3"_qs,   u"TDATA4"_qs,   u"CATEGORY"_qs,  u"SUBSECTION"_qs,
                u"DESCRIPTION"_qs, u"DUPEITEM"_qs, u"DUPELIST"_qs, u"ON"_qs};
    if (is(kind, "REGIONRESOURCE"))
        return {u"DEFNAME"_qs, u"REAP"_qs, u"REAPAMOUNT"_qs, u"SKILL"_qs, u"AMOUNT"_qs, u"REGEN"_qs};
    if (is(kind, "REGIONTYPE"))
        return {u"RESOURCES"_qs, u"ON"_qs};
    if (is(kind, "SKILLMENU"))
        return {u"ON"_qs, u"MAKEITEM"_qs, u"SKILLMENU"_qs};
    return {};
}

// Tells what kind of section the value of key names, given the kind of the section it stands in;
// empty when the key is not one of those below.
QString kindNamedBy(QStringView key, QStringView sectionKind)
{
    // A REGIONTYPE lists region resources, other sections items.
    if (is(key, "RESOURCES") || is(key, "RESSOURCES"))
        return is(sectionKind, "REGIONTYPE") ? u"REGIONRESOURCE"_qs : u"ITEMDEF"_qs;
    // && binds before ?:, so CHARDEF is given for ID= in a CHARDEF section; the other keys here,
    // and ID= elsewhere, name an item.
    if (is(key, "ID") || is(key, "REAP") || is(key, "MAKEITEM") || is(key, "DUPEITEM") || is(key, "TDATA1")
        || is(key, "TDATA2") || is(key, "TDATA3") || is(key, "TDATA4"))
        return is(sectionKind, "CHARDEF") && is(key, "ID") ? u"CHARDEF"_qs : u"ITEMDEF"_qs;
    if (is(key, "TYPE"))
        return u"TYPEDEF"_qs;
    if (is(key, "SKILLMENU"))
        return u"SKILLMENU"_qs;
    if (is(key, "EVENTS") || is(key, "TEVENTS"))
        return u"EVENTS"_qs;
    // A hue's name, such as color_o_gold, is a line of a [DEFNAME] section.
    if (is(key, "COLOR"))
        return u"DEFNAME"_qs;
    if (is(key, "ON") && is(sectionKind, "SKILLMENU"))
        return u"ITEMDEF"_qs;
    return {};
}

std::optional<Help> at(QStringView text, int line, int column)
{
    const std::optional<ScriptParse::Section> s = NameLookup::sectionAt(text, line);
    if (!s)
        return std::nullopt;
    const auto on = [column](int start, qsizetype length) { return column >= start && column <= start + length; };
    if (line == s->line) {
        // The kind: the first word after the '['.
        const QStringView header = lineOf(text, line);
        // The '[' may be indented and blanks may follow it: in "  [ ITEMDEF 019b7]" the '[' is at
        // 2 and the kind at 4, so columns 4 to 11 are on it.
        qsizetype kindColumn = header.indexOf(u'[') + 1;
        while (kindColumn < header.size() && (header[kindColumn] == u' ' || header[kindColumn] == u'\t'))
            ++kindColumn;
        if (!on(int(kindColumn), s->kind.size()))
            return std::nullopt;
        const QString help = lookUp(sectionKinds, s->kind);
        if (help.isEmpty())
            return std::nullopt;
        return Help{help, line, int(kindColumn), int(s->kind.size())};
    }
    // Here a line's first word is a name of the script's own or prose, so a match with a key such
    // as NAME would be chance.
    if (s->definesPerLine() || s->isKind(u"COMMENT"))
        return std::nullopt;
    for (const ScriptParse::Line &l : s->lines) {
        // Only the key has help: a caret on the value matches no line and ends in nullopt.
        if (l.line != line || !on(l.keyColumn, l.key.size()))
            continue;
        const QString help = keyHelp(*s, l.key);
        if (help.isEmpty())
            return std::nullopt;
        return Help{help, line, l.keyColumn, int(l.key.size())};
    }
    return std::nullopt;
}

} // namespace ScriptHelp
