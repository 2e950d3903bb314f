#include "loadorder.h"

#include <algorithm>
#include <numeric>

namespace LoadOrder {

namespace {

// A path's last part: the file's name, without its folder.
QByteArrayView title(QByteArrayView path)
{
    return path.sliced(path.lastIndexOf('/') + 1);
}

bool isTables(const QByteArray &lowerTitle)
{
    return lowerTitle.startsWith("spheretables");
}

} // namespace

QString normalized(QString entry)
{
    entry.replace(u'\\', u'/');
    while (entry.startsWith(u"./"))
        entry.remove(0, 2);
    return entry;
}

QList<Place> places(const QList<QByteArray> &files, const QList<Entry> &entries, Qt::CaseSensitivity names)
{
    // Where case does not matter, folders and entries meet lower-cased, and
    // a file's title is found among its folder's in any case.
    const bool fold = names == Qt::CaseInsensitive;
    const auto folded = [](QByteArrayView bytes) { return QString::fromUtf8(bytes).toLower().toUtf8(); };
    QList<QByteArray> foldedFolders(fold ? files.size() : 0);
    // Sorted views into files (which outlive them) take the place of hash
    // tables: hashing every path costs more than the rest of the work.
    struct Path
    {
        QByteArrayView folder, title; // "" or ending in '/'; the rest
        int file;
    };
    QList<Path> paths(files.size());
    for (int i = 0; i < files.size(); ++i) {
        const QByteArrayView path(files[i]);
        const QByteArrayView t = title(path);
        QByteArrayView folder = path.first(path.size() - t.size());
        if (fold) {
            foldedFolders[i] = folded(folder);
            folder = foldedFolders[i];
        }
        paths[i] = {folder, t, i};
    }
    // By folder, then by title in its bytes (as unsigned ones): each
    // folder's files together, in the order the server loads them.
    const auto byPlace = [](const Path &a, const Path &b) {
        return a.folder != b.folder ? a.folder < b.folder : a.title < b.title;
    };
    std::sort(paths.begin(), paths.end(), byPlace);
    const auto inFolder = [](const Path &a, QByteArrayView folder) { return a.folder < folder; };
    const auto find = [&](const QByteArray &path) {
        const QByteArrayView t = title(path);
        if (fold) {
            const QByteArray folder = folded(QByteArrayView(path).first(path.size() - t.size()));
            const QByteArray foldedTitle = folded(t);
            for (auto p = std::lower_bound(paths.cbegin(), paths.cend(), QByteArrayView(folder), inFolder);
                 p != paths.cend() && p->folder == QByteArrayView(folder); ++p)
                if (p->title == t || folded(p->title) == foldedTitle)
                    return p->file;
            return -1;
        }
        const Path key{QByteArrayView(path).first(path.size() - t.size()), t, -1};
        const auto at = std::lower_bound(paths.cbegin(), paths.cend(), key, byPlace);
        return at != paths.cend() && at->folder == key.folder && at->title == key.title ? at->file : -1;
    };

    // Files whose titles are the same in any case share a group.
    QList<QByteArray> lowerTitles(files.size());
    for (const Path &p : std::as_const(paths))
        lowerTitles[p.file] = p.title.toByteArray().toLower();
    QList<int> byTitle(files.size());
    std::iota(byTitle.begin(), byTitle.end(), 0);
    std::sort(byTitle.begin(), byTitle.end(), [&](int a, int b) { return lowerTitles[a] < lowerTitles[b]; });
    QList<int> group(files.size());
    for (int k = 0, g = -1; k < byTitle.size(); ++k) {
        if (k == 0 || lowerTitles[byTitle[k]] != lowerTitles[byTitle[k - 1]])
            ++g;
        group[byTitle[k]] = g;
    }

    QList<Place> out(files.size());
    int next = 0;
    if (const int t = find("spheretables.scp"); t >= 0)
        out[t].order = next;
    ++next;
    QList<int> loadedOfGroup(files.size(), -1); // the file of that title loaded
    const auto load = [&](int i) {
        if (out[i].order >= 0 || isTables(lowerTitles[i]))
            return;
        if (const int seen = loadedOfGroup[group[i]]; seen >= 0) {
            if (out[i].shadowedBy < 0)
                out[i].shadowedBy = seen;
            return;
        }
        out[i].order = next++;
        loadedOfGroup[group[i]] = i;
    };
    for (const Entry &e : entries) {
        const QByteArray entry = normalized(e.entry).toUtf8();
        if (entry.isEmpty())
            continue;
        if (entry.endsWith('/')) {
            const QByteArray folder = fold ? folded(entry) : entry;
            auto p = std::lower_bound(paths.cbegin(), paths.cend(), QByteArrayView(folder), inFolder);
            for (; p != paths.cend() && p->folder == QByteArrayView(folder); ++p)
                if (!p->title.startsWith('.'))
                    load(p->file);
            continue;
        }
        if (const int found = find(title(entry).contains('.') ? entry : entry + ".scp"); found >= 0)
            load(found);
    }
    return out;
}

} // namespace LoadOrder
