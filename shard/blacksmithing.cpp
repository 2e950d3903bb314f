/*
 * Gathers a shard's smithing materials, finds the definitions of single items, and follows an
 * ingot back to its ore and vein. The index says which file and line to look at, and the text
 * itself comes through one per-file cache that the lookups share. Materials are collected in one
 * pass over the DEFNAME sections and then kept, so a Shard goes on showing the files as it first
 * read them. Where something is defined more than once, the later definition wins.
 */
#include "blacksmithing.h"

#include "shardindex.h"
#include "core/scriptname.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <map>

namespace Blacksmithing {

// Both members come from the same text, so a section's line numbers, which count from 1, find
// their text at index line - 1.
struct Shard::File
{
    QStringList lines;
    QList<ScriptParse::Section> sections;
};

namespace {

QString unquoted(QString value)
{
    // The size test keeps a lone quote from counting as both the opening and the closing one, and
    // keeps front() off an empty string.
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

QStringList resourceNames(QStringView list)
{
    QStringList names;
    for (QStringView part : list.split(u',')) {
        const QList<QStringView> words = part.trimmed().split(u' ', Qt::SkipEmptyParts);
        // An empty part, as after a trailing comma, names nothing and is dropped. The last word is
        // taken, so an item written without an amount still counts.
        if (!words.isEmpty())
            names.append(words.last().trimmed().toString());
    }
    return names;
}

// Only a reference is kept: the index must outlive the Shard.
Shard::Shard(const ShardIndex &index) : m_index(index) {}
Shard::~Shard() = default;

// Null when the file can't be opened. The pointer stays good for the Shard's lifetime, since the
// cache holds shared pointers and never drops an entry.
const Shard::File *Shard::file(const QString &shown)
{
    if (const auto found = m_files.constFind(shown); found != m_files.constEnd())
        return found->get();
    std::shared_ptr<File> stored;
    QFile f(QDir(m_index.folder()).filePath(shown));
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8(bytes);
        // Latin-1 gives every byte a character, so this second reading can't fail.
        if (utf8.hasError())
            text = QString::fromLatin1(bytes); // names are ASCII either way
        stored = std::make_shared<File>();
        stored->lines = text.split(u'\n');
        for (QString &line : stored->lines)
            if (line.endsWith(u'\r'))
                line.chop(1);
        stored->sections = ScriptParse::parse(text);
    }
    // A failed read is stored too, as null, so a missing file is tried only once.
    m_files.insert(shown, stored);
    return stored.get();
}

const QList<Material> &Shard::materials()
{
    if (m_materials)
        return *m_materials;
    static const QRegularExpression materialKey(u"^blacksmithing_material_(\\d+)(_name|_resourceid|_skill)?$"_qs,
                                                QRegularExpression::CaseInsensitiveOption);
    // "blacksmithing_3_category_1_2" is material 3, category 1, position 2. Without the first
    // number that group is captured empty, which means the base material, 0.
    static const QRegularExpression itemKey(u"^blacksmithing_(?:(\\d+)_)?category_(\\d+)_(\\d+)$"_qs,
                                            QRegularExpression::CaseInsensitiveOption);
    struct Read
    {
        Material material;
        std::map<std::pair<int, int>, QString> keys; // a later definition replaces an earlier one
        bool named = false;
    };
    // Ordered by number, which puts the base material first. An entry appears at the first key
    // that mentions it, so a material's keys may come in any order and from several files.
    std::map<int, Read> read;
    QStringList files;
    for (const ShardIndex::Header &h : m_index.sections(u"defname"))
        if (!files.contains(h.place.file))
            files.append(h.place.file);
    for (const QString &shown : std::as_const(files)) {
        const File *f = file(shown);
        if (!f)
            continue;
        for (const ScriptParse::Section &section : f->sections) {
            if (!section.isKind(u"defname"))
                continue;
            for (const ScriptParse::Line &l : section.lines) {
                if (!l.key.startsWith(u"blacksmithing_", Qt::CaseInsensitive))
                    continue;
                const QString value = unquoted(l.value);
                if (const QRegularExpressionMatch m = materialKey.match(l.key); m.hasMatch()) {
                    Read &r = read[m.captured(1).toInt()];
                    r.material.number = m.captured(1).toInt();
                    const QString part = m.captured(2).toLower();
                    if (part.isEmpty())
                        r.material.word = value;
                    else if (part == u"_name") {
                        r.material.name = value;
                        r.named = true;
                    } else if (part == u"_skill") {
                        r.material.skill = value;
                    } else {
                        r.material.ingot = value;
                    }
                } else if (const QRegularExpressionMatch k = itemKey.match(l.key); k.hasMatch()) {
                    Read &r = read[k.captured(1).isEmpty() ? 0 : k.captured(1).toInt()];
                    r.material.number = k.captured(1).toInt();
                    r.keys[{k.captured(2).toInt(), k.captured(3).toInt()}] = value;
                }
            }
        }
    }
    QList<Material> materials;
    for (auto &[number, r] : read) {
        if (!r.named)
            continue; // the window lists only the materials it can name
        if (number == 0 && r.material.ingot.isEmpty())
            r.material.ingot = u"i_ingot_iron"_qs; // the window's default material
        // An empty value leaves its slot out, so a later empty definition removes an item that an
        // earlier one placed there.
        for (const auto &[at, item] : r.keys)
            if (!item.isEmpty())
                r.material.keys.append({at.first, at.second, item});
        materials.append(r.material);
    }
    m_materials = materials;
    return *m_materials;
}

// The pointer leads into the cached list and is good as long as the Shard. If two materials share
// a name, the lower number is found.
const Material *Shard::material(const QString &name)
{
    for (const Material &m : materials())
        if (m.name.compare(name, Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

std::optional<Item> Shard::item(const QString &name)
{
    const QList<ShardIndex::Place> places = m_index.definitions(name);
    // Walks from the last definition back, falling to an earlier one when a file can't be read or
    // the place lies in no ITEMDEF section.
    for (auto place = places.crbegin(); place != places.crend(); ++place) {
        const File *f = file(place->file);
        if (!f)
            continue;
        for (const ScriptParse::Section &section : f->sections) {
            if (!section.isKind(u"itemdef") || section.line > place->line || section.lastLine < place->line)
                continue;
            Item item{place->file, section, {}};
            for (int line = section.line; line <= section.lastLine && line <= f->lines.size(); ++line)
                item.lines.append(f->lines.at(line - 1));
            return item;
        }
    }
    return std::nullopt;
}

Shard::Mined Shard::mined(const QString &ingot)
{
    Mined m;
    m.ingot = item(ingot);
    if (!m.ingot)
        return m;
    QString ore;
    for (const ScriptParse::Line &l : m.ingot->section.lines)
        if (ore.isEmpty() && (l.key.compare(u"resources", Qt::CaseInsensitive) == 0
                              || l.key.compare(u"ressources", Qt::CaseInsensitive) == 0))
            ore = resourceNames(l.value).value(0);
    // Without an ore there is nothing to search veins for, so only the ingot is returned.
    if (ore.isEmpty())
        return m;
    // The ore may have no definition of its own; the vein search needs only its name.
    m.ore = item(ore);
    const QList<ShardIndex::Header> veins = m_index.sections(u"regionresource");
    for (auto h = veins.crbegin(); h != veins.crend() && !m.vein; ++h) {
        const File *f = file(h->place.file);
        if (!f)
            continue;
        for (const ScriptParse::Section &section : f->sections) {
            if (section.line != h->place.line || !section.isKind(u"regionresource"))
                continue;
            const bool reaps = std::any_of(section.lines.cbegin(), section.lines.cend(), [&](const ScriptParse::Line &l) {
                return l.key.compare(u"reap", Qt::CaseInsensitive) == 0 && l.value.compare(ore, Qt::CaseInsensitive) == 0;
            });
            if (reaps) {
                Item vein{h->place.file, section, {}};
                for (int line = section.line; line <= section.lastLine && line <= f->lines.size(); ++line)
                    vein.lines.append(f->lines.at(line - 1));
                m.vein = vein;
            }
            // Only one section starts at the header's line, so the rest of the file is skipped
            // whether or not this one reaps the ore.
            break;
        }
    }
    return m;
}

QString copiedName(const Material &material, const QString &item, const QString &metal)
{
    QStringList words{ScriptName::of(material.name), material.word.toLower()};
    if (const QString ingot = material.ingot.toLower(); ingot.startsWith(u"i_ingot_"))
        words.append(ingot.mid(8));
    // An empty word would match beside a trailing or doubled underscore and put the metal there.
    words.removeAll(QString());
    // The longest first: "dull_copper" before "copper".
    std::sort(words.begin(), words.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QString name = item.toLower();
    for (const QString &w : std::as_const(words)) {
        // Matches whole words between underscores, which themselves stay: "gold" is found in
        // i_kryss_gold, giving i_kryss_fire for the metal "fire", but not in i_golden_plate_helm.
        const QRegularExpression token(u"(?<=^|_)"_qs + QRegularExpression::escape(w) + u"(?=_|$)"_qs);
        if (name.contains(token))
            return name.replace(token, metal);
    }
    // The metal goes behind the "i_" prefix, so that the result still begins with it; a name
    // without the prefix gets the metal at its very start.
    return name.startsWith(u"i_") ? u"i_"_qs + metal + u'_' + name.mid(2) : metal + u'_' + name;
}

// Uses a Shard of its own, so each call reads the files afresh.
QStringList materialNames(const ShardIndex &index)
{
    Shard shard(index);
    QStringList names;
    for (const Material &m : shard.materials())
        names.append(m.name);
    return names;
}

} // namespace Blacksmithing
