#include "loadorder.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>

namespace LoadOrder {

namespace {

QByteArray title(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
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

QList<Place> places(const QList<QByteArray> &files, const QList<Entry> &entries)
{
    QList<Place> out(files.size());
    QHash<QByteArray, int> byPath;
    QHash<QByteArray, QList<int>> byFolder; // "" or ending in '/'
    for (int i = 0; i < files.size(); ++i) {
        byPath.insert(files[i], i);
        byFolder[files[i].left(files[i].lastIndexOf('/') + 1)].append(i);
    }
    int next = 0;
    if (const auto t = byPath.constFind("spheretables.scp"); t != byPath.constEnd())
        out[*t].order = next;
    ++next;
    QHash<QByteArray, int> loadedTitles; // lower-cased, to the file
    const auto load = [&](int i) {
        if (out[i].order >= 0)
            return;
        const QByteArray t = title(files[i]).toLower();
        if (isTables(t))
            return;
        if (const auto seen = loadedTitles.constFind(t); seen != loadedTitles.constEnd()) {
            if (out[i].shadowedBy < 0)
                out[i].shadowedBy = *seen;
            return;
        }
        out[i].order = next++;
        loadedTitles.insert(t, i);
    };
    for (const Entry &e : entries) {
        const QByteArray entry = normalized(e.entry).toUtf8();
        if (entry.isEmpty())
            continue;
        if (entry.endsWith('/')) {
            QList<int> inFolder = byFolder.value(entry);
            inFolder.removeIf([&](int i) { return title(files[i]).startsWith('.'); });
            std::sort(inFolder.begin(), inFolder.end(), [&](int a, int b) {
                return std::strcmp(title(files[a]).constData(), title(files[b]).constData()) < 0;
            });
            for (int i : inFolder)
                load(i);
            continue;
        }
        const QByteArray t = title(entry);
        const QByteArray path = t.contains('.') ? entry : entry + ".scp";
        if (const auto found = byPath.constFind(path); found != byPath.constEnd())
            load(*found);
    }
    return out;
}

} // namespace LoadOrder
