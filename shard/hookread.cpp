/*
 * Loads scripts into sections with marks for finding their lines, and answers from them what a
 * plan asks about names, window keys and skill menus. Shard keeps each file it has read under its
 * shown path, and uses the hooked files given to addInput() in place of what the index says of
 * their sections. The index mostly tells which files to open, and the values come from the parsed
 * text. Categories, menu places and made items are collected on first use and then kept, so the
 * inputs must be added before the first question.
 */
#include "hookread.h"

#include "blacksmithing.h"
#include "folderwalk.h"
#include "shardindex.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <map>

namespace Hook {

namespace {

// Reads a script's sections one at a time from its bytes. A section the
// hook never reads is not kept: an item that no blacksmith makes and that no
// kept section names (as the ore a region resource reaps, or the ingot a
// blacksmith's item is made of). keepAll keeps every one (a shard file).
void readSections(Script &s, bool keepAll)
{
    const auto isItem = [](const ScriptParse::Section &section) { return section.isKind(u"itemdef"); };
    const auto made = [](const ScriptParse::Section &section) {
        return std::any_of(section.lines.begin(), section.lines.end(),
                           [](const ScriptParse::Line &l) { return l.key.compare(u"skillmake", Qt::CaseInsensitive) == 0; });
    };
    bool left = false;   // items left out
    QSet<QString> named; // items the kept sections name
    ScriptParse::forEachSection(
        s.bytes, s.utf8,
        [&](ScriptParse::Section &&section) {
            // Such an item cannot be judged yet, since the section that names it may stand further
            // down. It is dropped for now, and left records that a second pass may be needed.
            if (!keepAll && isItem(section) && !made(section)) {
                left = true;
                return;
            }
            for (const ScriptParse::Line &l : section.lines) {
                if (l.key.compare(u"reap", Qt::CaseInsensitive) == 0)
                    named.insert(l.value.trimmed().toLower());
                else if (isItem(section) && l.key.compare(u"resources", Qt::CaseInsensitive) == 0)
                    for (const QString &name : resourceNames(l.value))
                        named.insert(name.toLower());
            }
            s.sections.append(std::move(section));
        },
        &s.eofLine);
    if (!left || named.isEmpty())
        return;
    // The items the kept ones name, read again, each in its place.
    ScriptParse::forEachSection(s.bytes, s.utf8, [&](ScriptParse::Section &&section) {
        // The test for made items is repeated so that those kept by the first pass are not added
        // twice. The names are not extended here: what a recovered ingot is itself made of is not
        // followed.
        if (isItem(section) && !made(section) && named.contains(section.name.toLower()))
            s.sections.append(std::move(section));
    });
    std::stable_sort(s.sections.begin(), s.sections.end(),
                     [](const ScriptParse::Section &x, const ScriptParse::Section &y) { return x.line < y.line; });
}

} // namespace

QByteArray lineEndOf(QByteArrayView bytes)
{
    const qsizetype newline = bytes.indexOf('\n');
    if (newline < 0)
        return "\r\n";
    // A file that begins with a bare newline has no byte before it, hence the check that newline
    // is above zero.
    return newline > 0 && bytes.at(newline - 1) == '\r' ? "\r\n" : "\n";
}

std::optional<Script> readScript(const QString &file, const QString &shown, QString *error, bool keepAll)
{
    FolderWalk::Read read = FolderWalk::readRegular(QFile::encodeName(file));
    if (!read.error.isEmpty()) {
        *error = Texts::tr("Could not read \"%1\": %2").arg(QDir::toNativeSeparators(file), read.error);
        return std::nullopt;
    }
    Script s;
    s.file = file;
    s.shown = shown;
    s.bytes = std::move(read.bytes);
    // Set before any section is read, because readSections() decodes the bytes by it.
    s.utf8 = ScriptParse::isUtf8(s.bytes);
    if (!s.bytes.isEmpty()) {
        s.marks.append(0);
        s.lines = 1;
        // A newline at the very end starts no further line: "a\nb\n" counts 2 lines, just as
        // "a\nb" does.
        for (qsizetype at = s.bytes.indexOf('\n'); at >= 0 && at + 1 < s.bytes.size(); at = s.bytes.indexOf('\n', at + 1)) {
            if (s.lines % Script::markEvery == 0)
                s.marks.append(at + 1);
            ++s.lines;
        }
    }
    readSections(s, keepAll);
    return s;
}

QString valueOf(const ScriptParse::Section &section, QStringView key)
{
    for (const ScriptParse::Line &l : section.lines)
        if (same(l.key, key))
            return l.value;
    // A missing key and a key with an empty value give the same answer. When a key is repeated,
    // the first line counts; valuesOf() returns them all.
    return {};
}

QStringList valuesOf(const ScriptParse::Section &section, QStringView key)
{
    QStringList values;
    for (const ScriptParse::Line &l : section.lines)
        if (same(l.key, key))
            values.append(l.value);
    return values;
}

std::optional<double> blacksmithingSkill(const ScriptParse::Section &item)
{
    // "Tinkering 20.0, Blacksmithing 65.5" gives 65.5. A bare "Blacksmithing", or one followed by
    // something that is no number, gives 0.0, which still means blacksmith-made; only a list
    // without the skill gives nothing.
    for (QStringView part : QStringView(valueOf(item, u"skillmake")).split(u',')) {
        const QList<QStringView> words = part.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (!words.isEmpty() && same(words.first(), u"blacksmithing")) {
            bool ok = false;
            const double skill = words.size() > 1 ? words.at(1).toDouble(&ok) : 0.0;
            return ok ? skill : 0.0;
        }
    }
    return std::nullopt;
}

QHash<QString, Model> modelsOf(Blacksmithing::Shard &smithing, const QStringList &items,
                               const QHash<QString, const ScriptParse::Section *> &sections, const QString &ingot,
                               const QString &metal, QString *skill, QString *modelIngot)
{
    QHash<QString, QList<std::pair<const Blacksmithing::Material *, Blacksmithing::Key>>> candidates;
    for (const Blacksmithing::Material &m : smithing.materials()) {
        // A material with this same ingot is the metal itself, which cannot serve as its own
        // model.
        if (same(m.ingot, ingot))
            continue;
        for (const Blacksmithing::Key &k : m.keys)
            candidates[Blacksmithing::copiedName(m, k.item, metal)].append({&m, k});
    }
    // Keys compare without case but values exactly, and a line written twice counts once.
    const auto lineSet = [](const ScriptParse::Section &section) {
        QSet<QString> lines;
        for (const ScriptParse::Line &l : section.lines)
            lines.insert(l.key.toLower() + u'=' + l.value);
        return lines;
    };
    QHash<QString, Model> models;
    for (const QString &item : items) {
        const auto found = candidates.constFind(item.toLower());
        // One item without a model empties the whole result. skill and modelIngot may already have
        // been set by an earlier item, so they mean something only when the result is not empty.
        if (found == candidates.constEnd())
            return {};
        // A precondition: sections holds each of the items under its lower-cased name.
        const ScriptParse::Section &section = *sections.value(item.toLower());
        const QSet<QString> own = lineSet(section);
        int best = -1;
        for (const auto &[material, key] : *found) {
            // A copy keeps its model's SKILLMAKE as the shard wrote it; an
            // item of Kestrith's families that only shares a name has its own.
            const std::optional<Blacksmithing::Item> model = smithing.item(key.item);
            if (!model || valueOf(model->section, u"skillmake") != valueOf(section, u"skillmake"))
                continue;
            const int shared = int(QSet<QString>(lineSet(model->section)).intersect(own).size());
            // Only a higher count replaces the choice: with 5, 7 and 7 shared lines the second
            // candidate stays, so a tie goes to the material listed first.
            if (shared > best) {
                best = shared;
                models.insert(item.toLower(), {key.category, key.position, key.item});
                if (skill)
                    *skill = material->skill;
                if (modelIngot)
                    *modelIngot = material->ingot;
            }
        }
        if (best < 0)
            return {};
    }
    return models;
}

bool modelsTake(const QHash<QString, Model> &models, const QStringList &items, int category, int position, const Keys &keys)
{
    return std::any_of(items.cbegin(), items.cend(), [&](const QString &item) {
        // An item without a model gets place 0, 0 here, so it matches no category from 1 up.
        const Model m = models.value(item.toLower());
        return m.category == category && m.position == position && !keys.items.contains(item.toLower());
    });
}

const QRegularExpression &itemKey()
{
    // The captures are material, category and position: blacksmithing_9_category_3_12 gives 9, 3
    // and 12. The end is left open so that a whole line, value included, matches too, while \b
    // rejects a longer name such as one ending in _3_12_name. The stock keys, with no number
    // before "category", do not match.
    static const QRegularExpression key(u"^blacksmithing_(\\d+)_category_(\\d+)_(\\d+)\\b"_qs,
                                        QRegularExpression::CaseInsensitiveOption);
    return key;
}

std::pair<int, int> keyOrder(const QString &line)
{
    const QRegularExpressionMatch m = itemKey().match(line);
    // The numbers are compared as numbers, which puts position 10 after 9; as text it would come
    // before 2.
    return m.hasMatch() ? std::pair{m.captured(2).toInt(), m.captured(3).toInt()} : std::pair{INT_MAX, INT_MAX};
}

int categoryByType(QStringView type)
{
    static const std::map<QString, int> byType{
        {u"t_armor"_qs, 3},         {u"t_weapon_sword"_qs, 6}, {u"t_weapon_fence"_qs, 6},
        {u"t_weapon_axe"_qs, 7},    {u"t_weapon_mace_pick"_qs, 7}, {u"t_weapon_bow"_qs, 13},
        {u"t_weapon_xbow"_qs, 13},  {u"13"_qs, 6}, {u"131"_qs, 7}, {u"103"_qs, 7},
        {u"15"_qs, 13},             {u"132"_qs, 13},
    };
    const auto found = byType.find(type.trimmed().toString().toLower());
    // Zero means that the type has no known category, as it does in stockCategory().
    return found == byType.end() ? 0 : found->second;
}

void Shard::addInput(Script s)
{
    s.input = true;
    for (const ScriptParse::Section &section : s.sections)
        for (const ScriptParse::Name &n : ScriptParse::definedNames(section))
            m_inputNames.insert(n.name.toLower());
    m_inputFiles.insert(s.shown);
    // The names and the path are taken before this, as the move empties s. The one object then
    // sits in both m_inputs and m_files, so file() returns the hooked script instead of reading it
    // again.
    auto stored = std::make_shared<Script>(std::move(s));
    m_inputs.append(stored);
    m_files.insert(stored->shown, stored);
}

const Script *Shard::file(const QString &shown)
{
    if (const auto found = m_files.constFind(shown); found != m_files.constEnd())
        return found->get();
    QString ignored;
    std::optional<Script> s = readScript(QDir(m_index.folder()).filePath(shown), shown, &ignored);
    // Held on the heap, so that pointers to the script and into its sections stay good when
    // m_files grows.
    auto stored = s ? std::make_shared<Script>(std::move(*s)) : nullptr;
    // A failed read is stored as null, so it is not tried again, and callers must check for it.
    m_files.insert(shown, stored);
    return stored.get();
}

QList<Shard::Found> Shard::sections(QStringView kind)
{
    // The index says which files have them; the sections are taken from
    // the files as they are now, whatever lines they moved to.
    QStringList files;
    for (const ShardIndex::Header &h : m_index.sections(kind))
        if (!m_inputFiles.contains(h.place.file) && !files.contains(h.place.file))
            files.append(h.place.file);
    QList<const Script *> scripts;
    for (const QString &f : std::as_const(files))
        if (const Script *s = file(f))
            scripts.append(s);
    // The inputs come last, an order definingSection() depends on: it keeps the last match, so a
    // definition in a hooked file wins over one in the shard.
    for (const auto &s : std::as_const(m_inputs))
        scripts.append(s.get());
    QList<Found> found;
    for (const Script *s : std::as_const(scripts))
        for (const ScriptParse::Section &section : s->sections)
            if (section.isKind(kind))
                found.append({s, &section});
    return found;
}

bool Shard::defines(const QString &name) const
{
    return m_inputNames.contains(name.toLower()) || m_index.defines(name);
}

QStringList Shard::definedValues(const QString &name)
{
    QStringList values;
    const auto collect = [&](const Script &s) {
        for (const ScriptParse::Section &section : s.sections) {
            if (!section.definesPerLine())
                continue;
            for (const ScriptParse::Line &l : section.lines)
                if (same(l.key, name))
                    values.append(unquoted(l.value));
        }
    };
    QStringList files;
    for (const ShardIndex::Place &p : m_index.definitions(name))
        if (!m_inputFiles.contains(p.file) && !files.contains(p.file))
            files.append(p.file);
    for (const QString &f : std::as_const(files))
        if (const Script *s = file(f))
            collect(*s);
    for (const auto &s : std::as_const(m_inputs))
        collect(*s);
    return values;
}

bool Shard::claim(const QString &name)
{
    if (defines(name) || m_taken.contains(name.toLower()))
        return false;
    // Nothing is written to the shard while planning, so this record is what keeps two changes
    // from getting the same name.
    m_taken.insert(name.toLower());
    return true;
}

QString Shard::freeName(const QString &base)
{
    QString name = base;
    // The test itself takes the name once it succeeds. With r_fire and r_fire_2 in use, the third
    // try takes r_fire_3.
    for (int n = 2; !claim(name); ++n)
        name = base + u'_' + QString::number(n);
    return name;
}

int Shard::stockCategory(const QString &base)
{
    if (!m_categoriesRead) {
        // A flag rather than an empty table marks the work as done, so a shard without such keys
        // is not searched again at each call.
        m_categoriesRead = true;
        for (int c = 1; c <= 30; ++c)
            for (int i = 1; i <= 99; ++i) {
                const QString key = u"blacksmithing_category_%1_%2"_qs.arg(c).arg(i);
                // A gap does not end the search, as later positions may still be used. Asking the
                // index first avoids collecting values for those of the 30 x 99 = 2970 keys it
                // does not have.
                if (!m_index.defines(key))
                    continue;
                // An item listed under several categories keeps the highest: one found in 3 and
                // then in 6 ends up with 6.
                for (const QString &v : definedValues(key))
                    m_categories.insert(v.toLower(), c);
            }
    }
    return m_categories.value(base.toLower(), 0);
}

int Shard::freeMaterial()
{
    int number = 1;
    // A number is held through its _name key alone. With names defined for 1, 2 and 4, this takes
    // 3, and a second call in the same plan takes 5.
    while (!claim(u"blacksmithing_material_%1_name"_qs.arg(number)))
        ++number;
    return number;
}

Keys Shard::keysOf(int material)
{
    Keys keys;
    for (const Found &f : sections(u"defname"))
        for (const ScriptParse::Line &l : f.section->lines)
            if (const QRegularExpressionMatch m = itemKey().match(l.key);
                m.hasMatch() && m.captured(1).toInt() == material) {
                // For material 9, blacksmithing_9_category_3_2 "i_fire_helm" adds (3, 2) to the
                // places and i_fire_helm to the items. The quotes come off so that modelsTake()
                // can compare it with bare item names.
                keys.taken.insert({m.captured(2).toInt(), m.captured(3).toInt()});
                keys.items.insert(unquoted(l.value).toLower());
            }
    return keys;
}

std::optional<Shard::Found> Shard::definingSection(const QString &name)
{
    std::optional<Found> found;
    for (const Found &f : sections(u"defname"))
        for (const ScriptParse::Line &l : f.section->lines)
            if (same(l.key, name))
                found = f;
    return found;
}

int Shard::menuPlace(const QString &item)
{
    if (!m_placesRead) {
        m_placesRead = true;
        // Counts distinct items, not lines: menus that make a, b, a, c give a 0, b 1 and c 2.
        // Hooked files are skipped, so a metal's own menu does not influence the order.
        int place = 0;
        for (const Found &f : sections(u"skillmenu"))
            if (!f.script->input)
                for (const QString &made : valuesOf(*f.section, u"makeitem"))
                    if (!m_places.contains(made.toLower()))
                        m_places.insert(made.toLower(), place++);
    }
    return item.isEmpty() ? INT_MAX : m_places.value(item.toLower(), INT_MAX);
}

const QSet<QString> &Shard::madeInMenus()
{
    if (!m_madeRead) {
        m_madeRead = true;
        // Unlike menuPlace(), this includes the menus of the hooked files, so an item that an
        // earlier hook put in a menu there counts as made.
        for (const Found &f : sections(u"skillmenu"))
            for (const QString &item : valuesOf(*f.section, u"makeitem"))
                m_made.insert(item.toLower());
    }
    return m_made;
}

} // namespace Hook
