/*
 * Builds a table of hue names once, in the constructor, and answers lookups from it in both
 * directions. The index only tells which files hold such sections and when each loads, so those
 * files are read and parsed again here for their lines. Names gather in a hash where later
 * definitions overwrite earlier ones, then move to a sorted list that the lookup map points into.
 */
#include "shardcolours.h"

#include "folderwalk.h"
#include "hues.h"
#include "scriptparse.h"

#include <QDir>
#include <QFile>

#include <algorithm>

ShardColours::ShardColours(const ShardIndex &index)
{
    struct Source
    {
        QString file;
        int order;
    };
    QList<Source> files;
    // A file comes up once for each of its sections but is listed once, since one parse visits
    // them all.
    for (const ShardIndex::Header &h : index.sections(u"defname")) {
        if (std::any_of(files.cbegin(), files.cend(), [&h](const Source &s) { return s.file == h.place.file; }))
            continue;
        const int order = index.loadOrder(QDir(index.folder()).filePath(h.place.file));
        if (order >= 0 || !index.hasTables())
            files.append({h.place.file, order});
    }
    // A later file's definition replaces an earlier one's.
    std::stable_sort(files.begin(), files.end(), [](const Source &a, const Source &b) { return a.order < b.order; });

    QHash<QString, Name> byName;
    for (const Source &source : std::as_const(files)) {
        const FolderWalk::Read read = FolderWalk::readRegular(QFile::encodeName(QDir(index.folder()).filePath(source.file)));
        if (!read.error.isEmpty())
            continue;
        ScriptParse::forEachSection(read.bytes, ScriptParse::isUtf8(read.bytes), [&](ScriptParse::Section &&section) {
            if (!section.isKind(u"defname"))
                return;
            for (const ScriptParse::Line &l : std::as_const(section.lines)) {
                if (!l.key.startsWith(u"color", Qt::CaseInsensitive) || l.value.contains(u' ') || l.value.contains(u'\t'))
                    continue;
                const std::optional<int> hue = Hues::parse(l.value);
                if (!hue)
                    continue;
                // The lower-cased key makes Color_A in a file of order 5 replace color_a of order
                // 2, spelling and place included.
                byName.insert(l.key.toLower(), {l.key, *hue, {source.file, l.line, source.order, ShardIndex::Source::Line, u"DEFNAME"_qs}});
            }
        });
    }
    m_names = byName.values();
    std::sort(m_names.begin(), m_names.end(), [](const Name &a, const Name &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    // Positions hold only because m_names is sorted first and not changed afterwards.
    for (qsizetype i = 0; i < m_names.size(); ++i)
        m_byName.insert(m_names.at(i).name.toLower(), i);
}

std::optional<int> ShardColours::hue(QStringView name) const
{
    const auto found = m_byName.constFind(name.toString().toLower());
    if (found == m_byName.constEnd())
        return std::nullopt;
    return m_names.at(*found).hue;
}

QStringList ShardColours::namesOf(int hue) const
{
    QStringList out;
    for (const Name &n : m_names)
        if (n.hue == hue)
            out.append(n.name);
    return out;
}
