#include "hook.h"

#include "core/scriptfile.h"
#include "blacksmithing.h"
#include "scriptparse.h"
#include "folderwalk.h"
#include "shardindex.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>

namespace Hook {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Hook", text);
}

bool same(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString unquoted(QString value)
{
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        return value.mid(1, value.size() - 2);
    return value;
}

// One file as the hook reads it. The text is for finding things; edits are
// made on the bytes. A file that is not UTF-8 is read as Latin-1, one
// character per byte, which keeps its lines and its (ASCII) names.
struct Script
{
    QString file;  // absolute
    QString shown; // relative to the shard's folder
    QByteArray bytes;
    bool utf8 = true;
    QByteArray eol;
    // Where every 1024th line starts in bytes, and how many lines there
    // are: a line is found and decoded when asked for, so that a large
    // script costs little more than its bytes.
    QList<qsizetype> marks;
    int lines = 0;
    // Its sections, in order; of a hooked file only those the hook reads
    // (see readScript).
    QList<ScriptParse::Section> sections;
    int eofLine = -1; // the 0-based line of its [EOF], if any
    bool input = false;

    static constexpr int markEvery = 1024;
    int lineCount() const { return lines; }
    // Where the 0-based line i starts in bytes.
    qsizetype start(int i) const
    {
        qsizetype at = marks.at(i / markEvery);
        for (int n = i % markEvery; n > 0; --n)
            at = bytes.indexOf('\n', at) + 1;
        return at;
    }
    // The 0-based line i without its line end.
    QString line(int i) const
    {
        const qsizetype from = start(i);
        qsizetype to = bytes.indexOf('\n', from);
        if (to < 0)
            to = bytes.size();
        if (to > from && bytes.at(to - 1) == '\r')
            --to;
        return utf8 ? QString::fromUtf8(bytes.constData() + from, to - from)
                    : QString::fromLatin1(bytes.constData() + from, to - from);
    }
    QByteArray encode(const QString &text) const { return utf8 ? text.toUtf8() : text.toLatin1(); }
    bool blankLine(int line) const { return line < 1 || line > lineCount() || this->line(line - 1).trimmed().isEmpty(); }
    // The place where appended sections go: the end, or before [EOF], after
    // which the server reads nothing.
    int appendAfter() const { return eofLine >= 0 ? eofLine : lineCount(); }
};

QStringList resourceNames(QStringView list);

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
        if (isItem(section) && !made(section) && named.contains(section.name.toLower()))
            s.sections.append(std::move(section));
    });
    std::stable_sort(s.sections.begin(), s.sections.end(),
                     [](const ScriptParse::Section &x, const ScriptParse::Section &y) { return x.line < y.line; });
}

std::optional<Script> readScript(const QString &file, const QString &shown, QString *error, bool keepAll = true)
{
    FolderWalk::Read read = FolderWalk::readRegular(QFile::encodeName(file));
    if (!read.error.isEmpty()) {
        *error = tr("Could not read \"%1\": %2").arg(QDir::toNativeSeparators(file), read.error);
        return std::nullopt;
    }
    Script s;
    s.file = file;
    s.shown = shown;
    s.bytes = std::move(read.bytes);
    s.utf8 = ScriptParse::isUtf8(s.bytes);
    const qsizetype newline = s.bytes.indexOf('\n');
    s.eol = newline > 0 && s.bytes.at(newline - 1) == '\r' ? QByteArray("\r\n")
          : newline >= 0                                    ? QByteArray("\n")
                                                            : QByteArray("\r\n"); // as Kestrith writes
    if (!s.bytes.isEmpty()) {
        s.marks.append(0);
        s.lines = 1;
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

// The item names of a resource list: "10  i_ingot_fire, 2 i_log" names
// i_ingot_fire and i_log; "2.0 mr_gold" names mr_gold.
QStringList resourceNames(QStringView list)
{
    QStringList names;
    for (QStringView part : list.split(u',')) {
        const QList<QStringView> words = part.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (!words.isEmpty())
            names.append(words.last().trimmed().toString());
    }
    return names;
}

// The blacksmithing skill an item asks for, if it is blacksmith-made.
std::optional<double> blacksmithingSkill(const ScriptParse::Section &item)
{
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

// The crafting window's category of an item by its type, for items whose
// base the stock categories do not list (bows are bowcraft's, the pickaxe
// tinkering's): Source-X type names and the 55-era numbers.
int categoryByType(QStringView type)
{
    static const std::map<QString, int> byType{
        {u"t_armor"_qs, 3},         {u"t_weapon_sword"_qs, 6}, {u"t_weapon_fence"_qs, 6},
        {u"t_weapon_axe"_qs, 7},    {u"t_weapon_mace_pick"_qs, 7}, {u"t_weapon_bow"_qs, 13},
        {u"t_weapon_xbow"_qs, 13},  {u"13"_qs, 6}, {u"131"_qs, 7}, {u"103"_qs, 7},
        {u"15"_qs, 13},             {u"132"_qs, 13},
    };
    const auto found = byType.find(type.trimmed().toString().toLower());
    return found == byType.end() ? 0 : found->second;
}

constexpr int bowsCategory = 13;

// Where the model of a metal's item sits in the crafting window: the shard's
// item that the metal's copies (i_golden_plate_helm for i_fire_plate_helm, the
// base i_katana for i_fire_katana).
struct Model
{
    int category = 0;
    int position = 0;
    QString item;
};

// The model of each item of a metal made like one of the shard's materials:
// the shard's item a copy of which has its name, its SKILLMAKE and the most
// of its lines (materials share names, i_rusty_plate_helm and
// i_golden_plate_helm, but not their skills and armour). Empty unless every
// item has one.
QHash<QString, Model> modelsOf(Blacksmithing::Shard &smithing, const QStringList &items,
                               const QHash<QString, const ScriptParse::Section *> &sections, const QString &ingot,
                               const QString &metal, QString *skill)
{
    QHash<QString, QList<std::pair<const Blacksmithing::Material *, Blacksmithing::Key>>> candidates;
    for (const Blacksmithing::Material &m : smithing.materials()) {
        if (same(m.ingot, ingot))
            continue;
        for (const Blacksmithing::Key &k : m.keys)
            candidates[Blacksmithing::copiedName(m, k.item, metal)].append({&m, k});
    }
    const auto lineSet = [](const ScriptParse::Section &section) {
        QSet<QString> lines;
        for (const ScriptParse::Line &l : section.lines)
            lines.insert(l.key.toLower() + u'=' + l.value);
        return lines;
    };
    QHash<QString, Model> models;
    for (const QString &item : items) {
        const auto found = candidates.constFind(item.toLower());
        if (found == candidates.constEnd())
            return {};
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
            if (shared > best) {
                best = shared;
                models.insert(item.toLower(), {key.category, key.position, key.item});
                if (skill)
                    *skill = material->skill;
            }
        }
        if (best < 0)
            return {};
    }
    return models;
}

// A material's keys in the crafting window.
struct Keys
{
    QSet<std::pair<int, int>> taken; // category, position
    QSet<QString> items;             // lower-cased
};

// Whether one of the items still to be placed has its model at this place.
bool modelsTake(const QHash<QString, Model> &models, const QStringList &items, int category, int position, const Keys &keys)
{
    return std::any_of(items.cbegin(), items.cend(), [&](const QString &item) {
        const Model m = models.value(item.toLower());
        return m.category == category && m.position == position && !keys.items.contains(item.toLower());
    });
}

const QRegularExpression &itemKey()
{
    static const QRegularExpression key(u"^blacksmithing_(\\d+)_category_(\\d+)_(\\d+)\\b"_qs,
                                        QRegularExpression::CaseInsensitiveOption);
    return key;
}

// A key line's place in the window's order; other lines after every key.
std::pair<int, int> keyOrder(const QString &line)
{
    const QRegularExpressionMatch m = itemKey().match(line);
    return m.hasMatch() ? std::pair{m.captured(2).toInt(), m.captured(3).toInt()} : std::pair{INT_MAX, INT_MAX};
}

// Reads the shard's files as the plan needs them, once each. The files being
// hooked are read from disk now, so an index read before their last save
// does not mislead: the index's places in them are left out and their own
// sections are used instead.
class Shard
{
public:
    explicit Shard(const ShardIndex &index) : m_index(index) {}

    void addInput(Script s)
    {
        s.input = true;
        for (const ScriptParse::Section &section : s.sections)
            for (const ScriptParse::Name &n : ScriptParse::definedNames(section))
                m_inputNames.insert(n.name.toLower());
        m_inputFiles.insert(s.shown);
        auto stored = std::make_shared<Script>(std::move(s));
        m_inputs.append(stored);
        m_files.insert(stored->shown, stored);
    }
    const QList<std::shared_ptr<Script>> &inputs() const { return m_inputs; }

    const Script *file(const QString &shown)
    {
        if (const auto found = m_files.constFind(shown); found != m_files.constEnd())
            return found->get();
        QString ignored;
        std::optional<Script> s = readScript(QDir(m_index.folder()).filePath(shown), shown, &ignored);
        auto stored = s ? std::make_shared<Script>(std::move(*s)) : nullptr;
        m_files.insert(shown, stored);
        return stored.get();
    }

    struct Found
    {
        const Script *script;
        const ScriptParse::Section *section;
    };
    // Every section of this kind: the shard's, then the hooked files'.
    QList<Found> sections(QStringView kind)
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
        for (const auto &s : std::as_const(m_inputs))
            scripts.append(s.get());
        QList<Found> found;
        for (const Script *s : std::as_const(scripts))
            for (const ScriptParse::Section &section : s->sections)
                if (section.isKind(kind))
                    found.append({s, &section});
        return found;
    }

    // Whether a name is taken. The index's places in a hooked file count
    // too: the file keeps only some of its sections (readScript), and a name
    // it no longer defines is only passed over.
    bool defines(const QString &name) const
    {
        return m_inputNames.contains(name.toLower()) || m_index.defines(name);
    }

    // The values a name is given in the per-line sections ([DEFNAME x]), its
    // quotes taken off.
    QStringList definedValues(const QString &name)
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

    // Takes name for a change of this plan, when nothing defines it and no
    // other change has taken it.
    bool claim(const QString &name)
    {
        if (defines(name) || m_taken.contains(name.toLower()))
            return false;
        m_taken.insert(name.toLower());
        return true;
    }
    // The first of base, base_2, base_3, ... that is free, taken.
    QString freeName(const QString &base)
    {
        QString name = base;
        for (int n = 2; !claim(name); ++n)
            name = base + u'_' + QString::number(n);
        return name;
    }

    // The crafting window's category of each base item the shard's stock
    // keys list (blacksmithing_category_3_1 "i_platemail_arms").
    int stockCategory(const QString &base)
    {
        if (!m_categoriesRead) {
            m_categoriesRead = true;
            for (int c = 1; c <= 30; ++c)
                for (int i = 1; i <= 99; ++i) {
                    const QString key = u"blacksmithing_category_%1_%2"_qs.arg(c).arg(i);
                    if (!m_index.defines(key))
                        continue;
                    for (const QString &v : definedValues(key))
                        m_categories.insert(v.toLower(), c);
                }
        }
        return m_categories.value(base.toLower(), 0);
    }

    // The first material number the shard does not use, taken: the window's
    // list ends at the first missing name.
    int freeMaterial()
    {
        int number = 1;
        while (!claim(u"blacksmithing_material_%1_name"_qs.arg(number)))
            ++number;
        return number;
    }

    // The keys a material has, in the shard and the hooked files.
    Keys keysOf(int material)
    {
        Keys keys;
        for (const Found &f : sections(u"defname"))
            for (const ScriptParse::Line &l : f.section->lines)
                if (const QRegularExpressionMatch m = itemKey().match(l.key);
                    m.hasMatch() && m.captured(1).toInt() == material) {
                    keys.taken.insert({m.captured(2).toInt(), m.captured(3).toInt()});
                    keys.items.insert(unquoted(l.value).toLower());
                }
        return keys;
    }

    // The last per-line section that defines name.
    std::optional<Found> definingSection(const QString &name)
    {
        std::optional<Found> found;
        for (const Found &f : sections(u"defname"))
            for (const ScriptParse::Line &l : f.section->lines)
                if (same(l.key, name))
                    found = f;
        return found;
    }

    // Where an item stands in the shard's skill menus, for ordering: its
    // first MAKEITEM among them all; after every one when none makes it.
    int menuPlace(const QString &item)
    {
        if (!m_placesRead) {
            m_placesRead = true;
            int place = 0;
            for (const Found &f : sections(u"skillmenu"))
                if (!f.script->input)
                    for (const QString &made : valuesOf(*f.section, u"makeitem"))
                        if (!m_places.contains(made.toLower()))
                            m_places.insert(made.toLower(), place++);
        }
        return item.isEmpty() ? INT_MAX : m_places.value(item.toLower(), INT_MAX);
    }

    // Every item some skill menu of the shard already makes.
    const QSet<QString> &madeInMenus()
    {
        if (!m_madeRead) {
            m_madeRead = true;
            for (const Found &f : sections(u"skillmenu"))
                for (const QString &item : valuesOf(*f.section, u"makeitem"))
                    m_made.insert(item.toLower());
        }
        return m_made;
    }

private:
    const ShardIndex &m_index;
    QList<std::shared_ptr<Script>> m_inputs;
    QSet<QString> m_inputFiles;
    QSet<QString> m_inputNames;
    QHash<QString, std::shared_ptr<Script>> m_files;
    QSet<QString> m_taken;
    bool m_categoriesRead = false;
    QHash<QString, int> m_categories;
    bool m_madeRead = false;
    QSet<QString> m_made;
    bool m_placesRead = false;
    QHash<QString, int> m_places;
};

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

QString miningLine(const QString &resource, int tenths)
{
    return u"RESOURCES="_qs + weightText(tenths) + u' ' + resource;
}

struct MetalItems
{
    QString ingot; // as written in the first item's resources
    QStringList items;
    double skill = 0;
};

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

std::optional<Plan> plan(const QStringList &files, const ShardIndex &index, int weightTenths, QString *error)
{
    if (!index.error().isEmpty()) {
        *error = index.error();
        return std::nullopt;
    }
    const QString folder = QFileInfo(index.folder()).canonicalFilePath();
    Shard shard(index);
    Blacksmithing::Shard smithing(index);
    Plan p;
    p.weightTenths = weightTenths;
    for (const QString &file : files) {
        const QFileInfo info(file);
        const QString canonical = info.canonicalFilePath();
        const QString shown = QDir(folder).relativeFilePath(canonical);
        if (canonical.isEmpty() || !info.isFile()) {
            *error = (info.exists() ? tr("\"%1\" is not a file.") : tr("\"%1\" does not exist."))
                         .arg(QDir::toNativeSeparators(file));
            return std::nullopt;
        }
        if (p.originals.contains(canonical))
            continue; // named twice
        if (folder.isEmpty() || shown.startsWith(u"../") || QDir::isAbsolutePath(shown)) {
            *error = tr("\"%1\" is not in the shard's scripts folder \"%2\"; save it there first.")
                         .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(index.folder()));
            return std::nullopt;
        }
        std::optional<Script> s = readScript(canonical, shown, error, false);
        if (!s)
            return std::nullopt;
        p.originals.insert(canonical, s->bytes);
        shard.addInput(std::move(*s));
    }

    for (const auto &input : shard.inputs()) {
        const Script &s = *input;
        const qsizetype changesBefore = p.changes.size();
        bool hookable = false;
        QHash<QString, const ScriptParse::Section *> items; // by lower-cased name
        for (const ScriptParse::Section &section : s.sections)
            if (section.isKind(u"itemdef"))
                items.insert(section.name.toLower(), &section);

        // Mining: every rock region type that can take a second section.
        for (const ScriptParse::Section &resource : s.sections) {
            if (!resource.isKind(u"regionresource") || resource.name.isEmpty())
                continue;
            hookable = true;
            QList<Shard::Found> rocks;
            bool listed = false;
            for (const Shard::Found &f : shard.sections(u"regiontype")) {
                if (f.section->args.isEmpty() || !same(f.section->args.first(), u"t_rock"))
                    continue;
                rocks.append(f);
                for (const QString &list : valuesOf(*f.section, u"resources"))
                    listed = listed || resourceNames(list).contains(resource.name, Qt::CaseInsensitive);
            }
            if (listed)
                continue;
            QString ore = resource.name.toLower().startsWith(u"mr_") ? resource.name.mid(3) + u" ore"_qs : resource.name;
            if (const ScriptParse::Section *reaped = items.value(valueOf(resource, u"reap").toLower()))
                if (const QString name = valueOf(*reaped, u"name"); !name.isEmpty())
                    ore = name.toLower();
            QStringList seen;
            for (const Shard::Found &rock : std::as_const(rocks)) {
                const QString name = rock.section->name;
                if (seen.contains(name, Qt::CaseInsensitive))
                    continue;
                seen.append(name);
                // A second section drops the triggers of the first.
                const auto withTriggers = std::find_if(rocks.cbegin(), rocks.cend(), [&](const Shard::Found &f) {
                    return same(f.section->name, name) && !valuesOf(*f.section, u"on").isEmpty();
                });
                if (withTriggers != rocks.cend()) {
                    p.byHand.append(tr("%1 (%2:%3) has ON= triggers, which a second section would drop: to "
                                       "mine %4 there too, add \"%5\" to it by hand.")
                                        .arg(name, withTriggers->script->shown)
                                        .arg(withTriggers->section->line)
                                        .arg(ore, miningLine(resource.name, weightTenths)));
                    continue;
                }
                const bool stockDefault = same(name, u"r_default_rock");
                Change c = appended(s, Change::Kind::Mining,
                                    stockDefault ? tr("Players can mine %1").arg(ore)
                                                 : tr("Players can mine %1 in %2").arg(ore, name),
                                    {u"[REGIONTYPE "_qs + name + u" t_rock]"_qs, miningLine(resource.name, weightTenths)});
                c.ticked = stockDefault;
                c.resource = resource.name;
                p.changes.append(c);
            }
            if (rocks.isEmpty())
                p.byHand.append(tr("The shard has no rock region type ([REGIONTYPE name t_rock]) that could list %1.")
                                    .arg(resource.name));
        }

        // The blacksmith-made items, by the metal they are made of (the
        // first resource of each).
        QList<MetalItems> metals;
        for (const ScriptParse::Section &section : s.sections) {
            if (!section.isKind(u"itemdef"))
                continue;
            const std::optional<double> skill = blacksmithingSkill(section);
            const QStringList resources = resourceNames(valueOf(section, u"resources"));
            if (!skill || resources.isEmpty())
                continue;
            hookable = true;
            auto metal = std::find_if(metals.begin(), metals.end(),
                                      [&](const MetalItems &m) { return same(m.ingot, resources.first()); });
            if (metal == metals.end()) {
                metals.append({resources.first(), {}, *skill});
                metal = metals.end() - 1;
            }
            metal->items.append(section.name);
            metal->skill = std::min(metal->skill, *skill);
        }

        for (const MetalItems &metal : std::as_const(metals)) {
            const QString shownName = metalShownName(metal.ingot, items);
            const QString lowerName = shownName.toLower();
            const QString scriptName = metalScriptName(metal.ingot);
            // A metal made like one of the shard's materials mirrors it: each
            // item where its model is. Kestrith's own metal keeps its order.
            QString modelSkill;
            const QHash<QString, Model> models = modelsOf(smithing, metal.items, items, metal.ingot, scriptName, &modelSkill);

            // A skill menu for the items no menu makes yet, in their models'
            // order when the metal is made like one of the shard's.
            QStringList newItems;
            for (const QString &item : metal.items)
                if (!shard.madeInMenus().contains(item.toLower()))
                    newItems.append(item);
            std::stable_sort(newItems.begin(), newItems.end(), [&](const QString &a, const QString &b) {
                return shard.menuPlace(models.value(a.toLower()).item) < shard.menuPlace(models.value(b.toLower()).item);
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
            const QRegularExpression menuName(u"^sm_"_qs + QRegularExpression::escape(scriptName) + u"_armor(_\\d+)?$"_qs,
                                              QRegularExpression::CaseInsensitiveOption);
            if (!ownMenu)
                for (const Shard::Found &f : shard.sections(u"skillmenu"))
                    if (menuName.match(f.section->name).hasMatch() && f.section->line < f.script->lineCount()
                        && same(f.script->line(f.section->line).trimmed(), shownName + u" Armor & Weapons"_qs)) {
                        ownMenu = f;
                        break;
                    }
            QString menu;
            if (ownMenu) {
                menu = ownMenu->section->name;
                if (!newItems.isEmpty()) {
                    const Script &target = *ownMenu->script;
                    Change c;
                    c.kind = Change::Kind::SkillMenu;
                    c.file = target.file;
                    c.shownFile = target.shown;
                    c.afterLine = ownMenu->section->lastLine;
                    for (const QString &item : std::as_const(newItems))
                        c.lines << QString() << u"ON="_qs + item + u" <name> (<resmake>)"_qs << u"MAKEITEM="_qs + item;
                    c.purpose = tr("Blacksmiths can make %1 in %2 too")
                                    .arg(newItems.size() == 1 ? tr("the %1 item").arg(newItems.first())
                                                              : tr("%1 more %2 items").arg(newItems.size()).arg(lowerName),
                                         menu);
                    p.changes.append(c);
                }
            } else if (!newItems.isEmpty()) {
                menu = shard.freeName(u"sm_"_qs + scriptName + u"_armor"_qs);
                QStringList lines{u"[SKILLMENU "_qs + menu + u']', shownName + u" Armor & Weapons"_qs};
                for (const QString &item : std::as_const(newItems))
                    lines << QString() << u"ON="_qs + item + u" <name> (<resmake>)"_qs << u"MAKEITEM="_qs + item;
                p.changes.append(appended(s, Change::Kind::SkillMenu,
                                          tr("Blacksmiths can make the %1 in a new skill menu, %2")
                                              .arg(newItems.size() == 1 ? tr("%1 item").arg(lowerName)
                                                                        : tr("%1 %2 items").arg(newItems.size()).arg(lowerName),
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

            // The link from the coloured metals' menu, in the file that
            // defines it: skill menus do not merge.
            if (!menu.isEmpty()) {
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
                    p.notes.append(tr("[SKILLMENU sm_colored_armor] is defined %1 times (%2); the server keeps the one "
                                      "it loads last, in %3, so the link goes there.")
                                       .arg(copies.size())
                                       .arg(copies.join(u", "_qs), coloured->script->shown));
                if (!coloured) {
                    p.byHand.append(tr("The shard has no [SKILLMENU sm_colored_armor]: link %1 from a skill menu by hand.")
                                        .arg(menu));
                } else if (!valuesOf(*coloured->section, u"skillmenu").contains(menu, Qt::CaseInsensitive)) {
                    const Script &target = *coloured->script;
                    Change c;
                    c.kind = Change::Kind::Link;
                    c.file = target.file;
                    c.shownFile = target.shown;
                    c.afterLine = coloured->section->lastLine;
                    const QString caption = target.blankLine(coloured->section->line + 1)
                                                ? coloured->section->name
                                                : target.line(coloured->section->line).trimmed();
                    c.purpose = tr("Blacksmiths find the %1 menu under \"%2\"").arg(lowerName, caption);
                    if (!target.blankLine(c.afterLine))
                        c.lines.append(QString());
                    c.lines << u"ON=i_decorative_armor "_qs + shownName + u" Armor"_qs << u"SKILLMENU="_qs + menu;
                    p.changes.append(c);
                }
            }

            // The crafting window: a new material, or the missing keys of the
            // one already made of this ingot.
            int known = -1;
            for (int m = 0; m <= 99 && known < 0; ++m)
                if (shard.definedValues(u"blacksmithing_material_%1_resourceid"_qs.arg(m)).contains(metal.ingot, Qt::CaseInsensitive))
                    known = m;
            const int number = known >= 0 ? known : shard.freeMaterial();
            Keys keys = known >= 0 ? shard.keysOf(known) : Keys{};
            QStringList keyLines;
            bool bows = false;
            for (const QString &item : metal.items) {
                if (keys.items.contains(item.toLower()))
                    continue;
                const ScriptParse::Section *section = items.value(item.toLower());
                const Model model = models.value(item.toLower());
                int category = model.category;
                if (category == 0)
                    category = shard.stockCategory(valueOf(*section, u"id"));
                if (category == 0)
                    category = categoryByType(valueOf(*section, u"type"));
                if (category == 0) {
                    p.byHand.append(tr("%1 fits no category of the crafting window: add a "
                                       "blacksmithing_%2_category_N_M key for it by hand.")
                                        .arg(item).arg(number));
                    continue;
                }
                int position = model.category == category ? model.position : 0;
                if (position > 0 && keys.taken.contains({category, position})) {
                    p.notes.append(tr("%1 cannot have its model %2's place in the crafting window (category %3, "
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
                    while (keys.taken.contains({category, position}) || modelsTake(models, metal.items, category, position, keys))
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
                    continue;
                // Beside the material's own keys, in the file that names it.
                const std::optional<Shard::Found> at = shard.definingSection(u"blacksmithing_material_%1_resourceid"_qs.arg(known));
                if (!at) {
                    p.byHand.append(tr("Add these keys for material %1 by hand: %2").arg(known).arg(keyLines.join(u"; "_qs)));
                    continue;
                }
                Change c;
                c.kind = Change::Kind::CraftingWindow;
                c.file = at->script->file;
                c.shownFile = at->script->shown;
                c.afterLine = at->section->lastLine;
                c.lines = keyLines;
                c.purpose = tr("The crafting window offers %1 more %2 items under material %3")
                                .arg(keyLines.size())
                                .arg(lowerName)
                                .arg(known);
                p.changes.append(c);
                continue;
            }
            const QString key = u"blacksmithing_material_%1"_qs.arg(number);
            QStringList lines{u"[DEFNAME "_qs + shard.freeName(scriptName + u"_blacksmithing"_qs) + u']',
                              key + u"_name \""_qs + shownName + u'"',
                              key + u"_skill \""_qs
                                  + (models.isEmpty() || modelSkill.isEmpty()
                                         ? u"Blacksmithing "_qs + QString::number(metal.skill, 'f', 1)
                                         : modelSkill)
                                  + u'"',
                              key + u"_resourceid \""_qs + metal.ingot + u'"'};
            // In the window's order: by category, then position.
            std::sort(keyLines.begin(), keyLines.end(), [](const QString &a, const QString &b) {
                return keyOrder(a) < keyOrder(b);
            });
            p.changes.append(appended(s, Change::Kind::CraftingWindow,
                                      tr("The crafting window offers %1 as material %2, where the shard turns it on")
                                          .arg(lowerName)
                                          .arg(number),
                                      lines + keyLines));
        }

        // Asked by the index's own folder, which may be reached through a link.
        const QString inShard = QDir(index.folder()).filePath(s.shown);
        if (const int order = index.loadOrder(inShard); order >= 0) {
            // What the file extends must load before it: a region type
            // section loaded first is replaced by the stock one, and its
            // terrain type is not defined yet.
            QStringList extended;
            for (const Change &c : std::as_const(p.changes))
                if (c.shownFile == s.shown && c.kind == Change::Kind::Mining && !extended.contains(u"r_default_rock"_qs))
                    extended.append(u"r_default_rock"_qs);
            for (const QString &name : std::as_const(extended)) {
                const QList<ShardIndex::Place> defs = index.definitions(name);
                const ShardIndex::Place *later = nullptr;
                for (const ShardIndex::Place &d : defs)
                    if (d.loaded() && d.file != s.shown && d.order > order && (!later || d.order > later->order))
                        later = &d;
                if (!later)
                    continue;
                const ShardIndex::Place &stock = *later;
                p.notes.append(tr("%1 loads before %2, which defines the stock %3: the server replaces what the hook "
                                  "adds and reports Undefined symbol for what %2 defines. Move the [RESOURCES] line "
                                  "%4 of spheretables.scp below line %5.")
                                   .arg(s.shown, stock.file, name)
                                   .arg(index.resourceLineLoading(inShard))
                                   .arg(index.resourceLineLoading(QDir(index.folder()).filePath(stock.file))));
            }
        }
        if (index.hasTables() && !index.loads(inShard)) {
            if (const ShardIndex::Resource r = index.commentedEntryFor(inShard); r.line > 0)
                p.notes.append(tr("The server does not load %1: in [RESOURCES] of spheretables.scp, remove the // from "
                                  "line %2 (//%3), or nothing hooked here takes effect.")
                                   .arg(s.shown)
                                   .arg(r.line)
                                   .arg(r.entry));
            else
                p.notes.append(tr("The server does not load %1: add the line \"%2\" to [RESOURCES] in spheretables.scp, "
                                  "or nothing hooked here takes effect.")
                                   .arg(s.shown, index.entryToLoad(inShard)));
        }
        if (p.changes.size() == changesBefore)
            p.notes.append(hookable ? tr("Nothing to hook in %1: everything it defines is already reachable in the shard.")
                                          .arg(s.shown)
                                    : tr("Nothing to hook in %1: it defines no region resource and no item a "
                                         "blacksmith makes.")
                                          .arg(s.shown));
    }

    // The shard's files the changes edit, as they are now.
    for (const Change &c : std::as_const(p.changes))
        if (!p.originals.contains(c.file))
            if (const Script *s = shard.file(c.shownFile))
                p.originals.insert(c.file, s->bytes);
    return p;
}

void setWeight(Plan &plan, int tenths)
{
    plan.weightTenths = tenths;
    for (Change &c : plan.changes)
        if (c.kind == Change::Kind::Mining && !c.lines.isEmpty())
            c.lines.last() = miningLine(c.resource, tenths);
}

namespace {

// One file's ticked changes, in the order they go into it.
struct FileEdit
{
    QString file;
    QString shown;
    QByteArray old;
    QByteArray eol;
    bool utf8 = true;
    std::map<int, QStringList> inserts; // after line -> lines, in the plan's order
};

QList<FileEdit> editsOf(const Plan &plan)
{
    QList<FileEdit> edits;
    for (const Change &c : plan.changes) {
        if (!c.ticked)
            continue;
        auto edit = std::find_if(edits.begin(), edits.end(), [&](const FileEdit &e) { return e.file == c.file; });
        if (edit == edits.end()) {
            FileEdit e;
            e.file = c.file;
            e.shown = c.shownFile;
            e.old = plan.originals.value(c.file);
            const qsizetype newline = e.old.indexOf('\n');
            e.eol = newline > 0 && e.old.at(newline - 1) == '\r' ? QByteArray("\r\n")
                  : newline >= 0                                  ? QByteArray("\n")
                                                                  : QByteArray("\r\n");
            QStringDecoder utf8(QStringDecoder::Utf8);
            (void)QString(utf8(e.old));
            e.utf8 = !utf8.hasError();
            edits.append(e);
            edit = edits.end() - 1;
        }
        edit->inserts[c.afterLine] += c.lines;
    }
    return edits;
}

QByteArray encode(const FileEdit &e, const QString &line)
{
    return e.utf8 ? line.toUtf8() : line.toLatin1();
}

// The file's lines as bytes, each without its '\n' (a CR before it stays).
struct Lines
{
    QList<QByteArray> lines;
    bool endsWithNewline = false;
};

Lines linesOf(const QByteArray &bytes)
{
    Lines l;
    l.endsWithNewline = bytes.endsWith('\n');
    if (bytes.isEmpty())
        return l;
    l.lines = bytes.split('\n');
    if (l.endsWithNewline)
        l.lines.removeLast();
    return l;
}

QByteArray newBytes(const FileEdit &e)
{
    const Lines old = linesOf(e.old);
    QByteArray out;
    const auto insert = [&](const QStringList &lines, bool atEnd) {
        QList<QByteArray> encoded;
        for (const QString &line : lines)
            encoded.append(encode(e, line));
        const QByteArray joined = encoded.join(e.eol);
        if (atEnd && !old.endsWithNewline) {
            // The file keeps ending without a line end, as it did.
            if (!out.isEmpty())
                out += e.eol;
            out += joined;
        } else {
            out += joined + e.eol;
        }
    };
    int line = 0;
    for (const auto &[after, lines] : e.inserts) {
        const int upTo = std::min<int>(after, int(old.lines.size()));
        for (; line < upTo; ++line)
            out += old.lines.at(line) + (line + 1 < old.lines.size() || old.endsWithNewline ? "\n" : "");
        insert(lines, line >= old.lines.size());
    }
    for (; line < old.lines.size(); ++line)
        out += old.lines.at(line) + (line + 1 < old.lines.size() || old.endsWithNewline ? "\n" : "");
    return out;
}

} // namespace

QByteArray unifiedDiff(const Plan &plan)
{
    QByteArray out;
    for (const FileEdit &e : editsOf(plan)) {
        // The edit as a list of kept, removed and added lines; a last line
        // without a line end that gets lines after it is removed and added
        // again with one, as diff says it.
        struct Op
        {
            char kind;
            QByteArray text;
            bool noNewline = false;
        };
        const Lines old = linesOf(e.old);
        QList<Op> ops;
        const qsizetype count = old.lines.size();
        const auto added = [&](const QStringList &lines, bool last) {
            for (qsizetype i = 0; i < lines.size(); ++i) {
                QByteArray text = encode(e, lines.at(i));
                if (e.eol == "\r\n")
                    text += '\r';
                const bool final = last && i + 1 == lines.size() && !old.endsWithNewline;
                if (final && text.endsWith('\r'))
                    text.chop(1);
                ops.append({'+', text, final});
            }
        };
        auto insert = e.inserts.cbegin();
        for (qsizetype i = 0; i <= count; ++i) {
            if (insert != e.inserts.cend() && (insert->first == i || (i == count && insert->first >= count))) {
                const bool atEnd = i == count;
                if (atEnd && count > 0 && !old.endsWithNewline) {
                    Op &last = ops.last();
                    last.kind = '-';
                    last.noNewline = true;
                    ops.append({'+', last.text + (e.eol == "\r\n" ? "\r" : ""), false});
                }
                added(insert->second, atEnd);
                ++insert;
            }
            if (i < count)
                ops.append({' ', old.lines.at(i), i + 1 == count && !old.endsWithNewline});
        }

        const QByteArray name = e.shown.toUtf8();
        // As git writes them: a name with a space ends in a tab, for patch.
        const QByteArray end = name.contains(' ') ? "\t\n" : "\n";
        out += "--- a/" + name + end + "+++ b/" + name + end;
        constexpr int context = 3;
        qsizetype i = 0;
        while (i < ops.size()) {
            while (i < ops.size() && ops.at(i).kind == ' ')
                ++i;
            if (i == ops.size())
                break;
            qsizetype first = std::max<qsizetype>(0, i - context);
            qsizetype last = i; // the last changed op of the hunk
            for (qsizetype j = i; j < ops.size(); ++j) {
                if (ops.at(j).kind != ' ') {
                    last = j;
                    continue;
                }
                if (j - last > 2 * context)
                    break;
            }
            const qsizetype stop = std::min<qsizetype>(ops.size(), last + 1 + context);
            int oldStart = 1, newStart = 1;
            for (qsizetype j = 0; j < first; ++j) {
                oldStart += ops.at(j).kind != '+';
                newStart += ops.at(j).kind != '-';
            }
            int oldCount = 0, newCount = 0;
            for (qsizetype j = first; j < stop; ++j) {
                oldCount += ops.at(j).kind != '+';
                newCount += ops.at(j).kind != '-';
            }
            const auto range = [](int start, int n) {
                if (n == 1)
                    return QByteArray::number(start);
                return QByteArray::number(n == 0 ? start - 1 : start) + ',' + QByteArray::number(n);
            };
            out += "@@ -" + range(oldStart, oldCount) + " +" + range(newStart, newCount) + " @@\n";
            for (qsizetype j = first; j < stop; ++j) {
                out += ops.at(j).kind + ops.at(j).text + '\n';
                if (ops.at(j).noNewline)
                    out += "\\ No newline at end of file\n";
            }
            i = stop;
        }
    }
    return out;
}

Outcome apply(const Plan &plan)
{
    Outcome outcome;
    const QList<FileEdit> edits = editsOf(plan);
    // A file changed since the plan was made would lose that change.
    for (const FileEdit &e : edits) {
        QFile f(e.file);
        if (!f.open(QIODevice::ReadOnly) || f.readAll() != e.old) {
            outcome.message = tr("\"%1\" has changed since the changes were worked out; nothing was written. "
                                 "Hook again to see the changes for it as it is now.")
                                  .arg(QDir::toNativeSeparators(e.file));
            return outcome;
        }
    }
    QList<const FileEdit *> done;
    for (const FileEdit &e : edits) {
        const SaveOutcome saved = saveScriptBytes(e.file, newBytes(e));
        if (saved.saved) {
            done.append(&e);
            outcome.written.append(e.shown);
            continue;
        }
        QStringList notBack;
        for (auto it = done.crbegin(); it != done.crend(); ++it)
            if (!saveScriptBytes((*it)->file, (*it)->old).saved)
                notBack.append(QDir::toNativeSeparators((*it)->file));
        outcome.written.clear();
        outcome.message = saved.message + u' '
                        + (notBack.isEmpty() ? (done.isEmpty() ? tr("Nothing was changed.")
                                                               : tr("The files written before it have their old text back."))
                                             : tr("These files could not get their old text back: %1.")
                                                   .arg(notBack.join(u", "_qs)));
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

} // namespace Hook
