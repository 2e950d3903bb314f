/*
 * Reads a scripts folder into an index that answers where names are defined and used and which
 * files load. ShardIndex::read walks the folder, parses its files on several threads, merges their
 * names into hash tables, and last works out the load order, which needs the parsed [RESOURCES]
 * entries. A file's number in m_files ties it all together: places, uses and load order refer to a
 * file by it. The caller gets the finished index as const, and the query methods only look things
 * up, though a path not in the index has its load order worked out on each call.
 */
#include "shardindex.h"

#include "scriptparse.h"
#include "shardscan.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

// What this file says to the user, under the context its translations
// are kept by.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(ShardIndex)
};

const QLatin1StringView tablesName("spheretables.scp");

// Past this many entries a folder is not a shard's scripts folder (the stock
// pack holds under a thousand), and walking on would keep the user waiting.
constexpr int maxEntries = 200000;

} // namespace

QString ShardIndex::folderProblem(const QString &folder)
{
    return FolderWalk::folderProblem(folder);
}

// Returns an index, not null, on failure too: error() then holds the reason. With no files found
// it returns before any table is made, which findEntry checks for.
std::shared_ptr<const ShardIndex> ShardIndex::read(const QString &folder, Qt::CaseSensitivity names)
{
    std::shared_ptr<ShardIndex> index(new ShardIndex);
    index->m_case = names;
    if (folder.isEmpty()) {
        index->m_error = Texts::tr("No scripts folder was given.");
        return index;
    }
    index->m_folder = FolderWalk::realPath(folder);
    FolderWalk::Listing walked = FolderWalk::scripts(index->m_folder, maxEntries);
    index->m_error = walked.error;
    index->m_files = std::move(walked.files);
    index->m_problems = std::move(walked.problems);
    index->m_folders = std::move(walked.folders);
    QList<FolderWalk::File> &files = index->m_files;
    if (files.isEmpty())
        return index;
    // The whole relative path is compared, so only a file directly in the scripts folder counts,
    // not one of that name deeper down.
    int tablesFile = -1;
    for (int i = 0; i < files.size(); ++i)
        if (files[i].path.compare(tablesName, Qt::CaseInsensitive) == 0)
            tablesFile = i;
    index->m_hasTables = tablesFile >= 0;

    // A pool of its own: read() may itself run on a pool's thread.
    QThreadPool pool;
    // One thread for each 16 files, at least one and at most what the machine suggests: 10 files
    // give 1, 100 files give 6 where there are that many cores.
    const int threads = std::clamp(int(files.size() / 16), 1, std::max(1, QThread::idealThreadCount()));
    const auto onThreads = [&](const auto &work) {
        for (int t = 1; t < threads; ++t)
            pool.start(work);
        // The calling thread takes a share too, so the pool is given one task less than threads.
        // The wait must stay: the tasks use locals by reference, and the next stage reads what
        // they wrote.
        work();
        pool.waitForDone();
    };

    // Each file on whichever thread is free next.
    QList<ParsedFile> parsed(files.size());
    const FolderWalk::File *fileData = files.constData();
    ParsedFile *parsedData = parsed.data();
    QAtomicInt next = 0;
    const QByteArray root = QFile::encodeName(index->m_folder) + '/';
    onThreads([&] {
        FolderWalk::Read read;
        for (int i; (i = next.fetchAndAddRelaxed(1)) < files.size();) {
            FolderWalk::readRegular(root + fileData[i].native, read);
            parsedData[i].error = read.error;
            // m_commented is handed over for the tables file alone, so a single thread writes to
            // it.
            if (read.error.isEmpty())
                ShardReader::parse(read.bytes.constData(), read.bytes.constData() + read.bytes.size(),
                                   fileData[i].path, i == tablesFile, parsedData[i],
                                   i == tablesFile ? &index->m_commented : nullptr);
        }
    });

    // The names of all files, in the order of the paths, in tables split by
    // the top bits of the hash: each thread fills its own tables.
    QList<qsizetype> byteBase(files.size() + 1, 0);
    QList<int> placeBase(files.size() + 1, 0);
    for (int i = 0; i < files.size(); ++i) {
        byteBase[i + 1] = byteBase[i] + parsed[i].bytes.size();
        placeBase[i + 1] = placeBase[i] + int(parsed[i].names.size());
    }
    index->m_nameBytes.resize(byteBase.last());
    for (int i = 0; i < files.size(); ++i)
        std::memcpy(index->m_nameBytes.data() + byteBase[i], parsed[i].bytes.constData(), size_t(parsed[i].bytes.size()));
    index->m_places.resize(placeBase.last());
    // The section kinds of all files in one list.
    QList<QList<quint16>> kindOf(files.size());
    for (int i = 0; i < files.size(); ++i)
        for (const QByteArray &kind : std::as_const(parsed[i].kinds)) {
            qsizetype k = index->m_kinds.indexOf(QLatin1StringView(kind));
            if (k < 0) {
                k = index->m_kinds.size();
                index->m_kinds.append(QString::fromLatin1(kind));
            }
            kindOf[i].append(quint16(k));
        }
    const QList<QList<quint16>> &kinds = kindOf;
    // The smallest power of two that is at least twice the threads, 16 for 6 threads, so that a
    // mask can pick the table. The choice uses the top byte of the hash, while slots use its low
    // bits; findEntry must compute the same shift.
    int tableCount = 1;
    while (tableCount < threads * 2)
        tableCount *= 2;
    index->m_tables.resize(tableCount);
    const int shift = int(sizeof(size_t) * 8) - 8;
    const char *bytes = index->m_nameBytes.constData();
    NamePlace *places = index->m_places.data();
    NameTable *tables = index->m_tables.data();
    // Sized for the names a table may expect, grown when more come.
    const qsizetype expected = placeBase.last() / tableCount + 16;
    QAtomicInt nextTable = 0;
    const QList<ParsedFile> &done = parsed; // only read from here on, on every thread
    const QList<qsizetype> &bytesAt = byteBase;
    const QList<int> &placesAt = placeBase;
    // Every table's pass goes over the names of all files and keeps those that belong to it. Equal
    // names have equal hashes and so meet in one table, which is why entries, places and the links
    // between places need no lock.
    onThreads([&] {
        for (int t; (t = nextTable.fetchAndAddRelaxed(1)) < tableCount;) {
            NameTable &table = tables[t];
            qsizetype slotCount = 16;
            while (slotCount < expected * 2)
                slotCount *= 2;
            table.buckets.fill(-1, slotCount);
            table.entries.reserve(expected);
            // Going through the files in order is what puts the places of a name in path order for
            // definitions().
            for (int i = 0; i < files.size(); ++i) {
                const ParsedFile::Name *names = done[i].names.constData();
                for (qsizetype j = 0; j < done[i].names.size(); ++j) {
                    const ParsedFile::Name &n = names[j];
                    if (int((n.hash >> shift) & size_t(tableCount - 1)) != t)
                        continue;
                    const int place = placesAt[i] + int(j);
                    places[place] = {i, n.line, -1, n.source, kinds[i].value(n.kind)};
                    const qsizetype offset = bytesAt[i] + n.offset;
                    // Growing at half full keeps free slots in the table, and a free slot is what
                    // ends the search for a name that is not there. The mask and bucket pointer
                    // are taken afterwards because rehash changes both.
                    if (table.entries.size() * 2 >= table.buckets.size())
                        rehash(table);
                    const size_t mask = size_t(table.buckets.size() - 1);
                    int *buckets = table.buckets.data();
                    // Tries the slots one after another from the hash's low bits, wrapping at the
                    // end, until it meets the same name or a free slot.
                    for (size_t slot = n.hash & mask;; slot = (slot + 1) & mask) {
                        const int e = buckets[slot];
                        if (e < 0) {
                            buckets[slot] = int(table.entries.size());
                            table.entries.append({n.hash, offset, n.length, place, place});
                            break;
                        }
                        NameEntry &entry = table.entries[e];
                        if (entry.hash == n.hash && entry.length == n.length
                            && std::memcmp(bytes + entry.offset, bytes + offset, size_t(n.length)) == 0) {
                            // Links the new place behind the last one, so a name at places 3, 7
                            // and 9 has first 3, last 9 and the chain 3, 7, 9. Keeping last saves
                            // walking the chain for each addition.
                            places[entry.last].next = place;
                            entry.last = place;
                            break;
                        }
                    }
                }
            }
        }
    });

    // Each file's words that may be names, as the scanner found them: a
    // name's uses are looked for by its hash when asked.
    index->m_uses.resize(files.size());
    // The lists are moved, not copied, into the index, after their spare capacity is given back,
    // since they stay as long as it does.
    for (int i = 0; i < files.size(); ++i) {
        parsed[i].uses.squeeze();
        index->m_uses[i] = std::move(parsed[i].uses);
    }

    for (int i = 0; i < parsed.size(); ++i) {
        ParsedFile &p = parsed[i];
        if (!p.error.isEmpty())
            index->m_problems.append({files[i].path, p.error});
        for (Header &h : p.headers)
            index->m_headers.append({std::move(h), i});
        if (i == tablesFile)
            index->m_resources = std::move(p.resources);
    }
    std::sort(index->m_problems.begin(), index->m_problems.end(),
              [](const Problem &a, const Problem &b) { return a.file < b.file; });
    // The same order as m_files, so that a position in the result, or a shadowedBy in it, is a
    // file number. Without a tables file the list still gets one element for each file, as the
    // queries index it unchecked.
    QList<QByteArray> natives;
    natives.reserve(files.size());
    for (const FolderWalk::File &f : files)
        natives.append(f.native);
    index->m_order = index->m_hasTables ? LoadOrder::places(natives, index->m_resources, names)
                                        : QList<LoadOrder::Place>(files.size());
    return index;
}

// Doubles the buckets and places each entry again by its stored hash. The entries keep their
// positions and are all different names, so no bytes need comparing.
void ShardIndex::rehash(NameTable &table)
{
    table.buckets.fill(-1, table.buckets.size() * 2);
    const size_t mask = size_t(table.buckets.size() - 1);
    int *buckets = table.buckets.data();
    for (int e = 0; e < table.entries.size(); ++e) {
        size_t slot = table.entries[e].hash & mask;
        while (buckets[slot] >= 0)
            slot = (slot + 1) & mask;
        buckets[slot] = e;
    }
}

// Follows the same path as the filling in read(): table by the top byte, first slot by the low
// bits, then onwards. A free bucket proves the name absent, because entries are not removed.
const ShardIndex::NameEntry *ShardIndex::findEntry(QByteArrayView key, size_t hash) const
{
    if (m_tables.isEmpty())
        return nullptr;
    const int shift = int(sizeof(size_t) * 8) - 8;
    const NameTable &table = m_tables[qsizetype((hash >> shift) & size_t(m_tables.size() - 1))];
    const size_t mask = size_t(table.buckets.size() - 1);
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const int e = table.buckets[slot];
        if (e < 0)
            return nullptr;
        const NameEntry &entry = table.entries[e];
        if (entry.hash == hash && entry.length == key.size()
            && std::memcmp(m_nameBytes.constData() + entry.offset, key.data(), size_t(key.size())) == 0)
            return &entry;
    }
}

const ShardIndex::NameEntry *ShardIndex::findEntry(QStringView name) const
{
    // The key has to give the very bytes and hash the entries were stored with, hence the
    // lower-casing by ShardScan and the fixed seed 0.
    QByteArray key(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c > 0xff)
            return nullptr; // the files' bytes are read as Latin-1: no name holds it
        key[i] = ShardScan::lower(char(c));
    }
    return findEntry(key, qHashBits(key.constData(), size_t(key.size()), 0));
}

QList<ShardIndex::Place> ShardIndex::definitions(QStringView name) const
{
    QList<Place> places;
    if (const NameEntry *entry = findEntry(name))
        for (int p = entry->first; p >= 0; p = m_places[p].next)
            places.append({m_files[m_places[p].file].path, m_places[p].line, m_order[m_places[p].file].order,
                           m_places[p].source, m_kinds.value(m_places[p].kind)});
    return places;
}

// Goes over every kept word of every file on each call, so its cost grows with useCount() and not
// with the number of matches.
QList<ShardIndex::Use> ShardIndex::uses(QStringView name) const
{
    QList<Use> found;
    QByteArray key(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c > 0xff)
            return found;
        key[i] = ShardScan::lower(char(c));
    }
    // By the hash alone: a word is not kept, and two names of one 64-bit
    // hash are not to be met in a shard.
    const size_t hash = qHashBits(key.constData(), size_t(key.size()), 0);
    for (qsizetype f = 0; f < m_uses.size(); ++f)
        for (const Word &u : m_uses[f])
            if (u.hash == hash)
                found.append({m_files[f].path, u.line, u.column, m_order[f].order});
    return found;
}

// Calls take once for each distinct name, however many places define it. The name is a view into
// m_nameBytes with no terminating zero, so a caller that keeps it beyond the index must copy it.
void ShardIndex::forEachName(const std::function<void(QLatin1StringView name, const QString &kind)> &take) const
{
    for (const NameTable &table : m_tables)
        for (const NameEntry &entry : table.entries)
            take(QLatin1StringView(m_nameBytes.constData() + entry.offset, entry.length),
                 m_kinds.value(m_places[entry.first].kind));
}

qsizetype ShardIndex::useCount() const
{
    qsizetype count = 0;
    for (const QList<Word> &u : m_uses)
        count += u.size();
    return count;
}

QList<ShardIndex::Header> ShardIndex::sections(QStringView kind) const
{
    QList<Header> found;
    for (const auto &[header, file] : m_headers)
        if (header.kind.compare(kind, Qt::CaseInsensitive) == 0)
            found.append(header);
    return found;
}

// The binary search relies on m_files being sorted by path. An exact match is tried first, so the
// slower search that ignores case runs only when the spelling differs.
int ShardIndex::fileIndex(const QString &relative) const
{
    const auto it = std::lower_bound(m_files.begin(), m_files.end(), relative,
                                     [](const FolderWalk::File &f, const QString &p) { return f.path < p; });
    if (it != m_files.end() && it->path == relative)
        return int(it - m_files.begin());
    // Named in another case than the disk spells it.
    if (m_case == Qt::CaseInsensitive)
        for (int i = 0; i < m_files.size(); ++i)
            if (m_files[i].path.compare(relative, Qt::CaseInsensitive) == 0)
                return i;
    return -1;
}

QString ShardIndex::relative(const QString &path) const
{
    if (m_folder.isEmpty() || path.isEmpty())
        return {};
    // Both sides are real paths, so a file reached through a link still counts as inside. The
    // result is refused when it is the folder itself, climbs out of it, or is absolute, as for
    // another drive on Windows.
    const QString rel = QDir(m_folder).relativeFilePath(FolderWalk::realPath(path));
    if (rel.isEmpty() || rel == u"." || rel == u".." || rel.startsWith(u"../") || QDir::isAbsolutePath(rel))
        return {};
    return rel;
}

int ShardIndex::loadOrder(const QString &path) const
{
    if (!m_hasTables)
        return -1;
    const QString rel = relative(path);
    if (rel.isEmpty())
        return -1;
    if (const int i = fileIndex(rel); i >= 0)
        return m_order[i].order;
    // A file not written yet: where it would load among the others.
    QList<QByteArray> natives;
    natives.reserve(m_files.size() + 1);
    for (const FolderWalk::File &f : m_files)
        natives.append(f.native);
    // Added last, so last() is the answer for this file; the index itself is left unchanged.
    natives.append(QFile::encodeName(rel));
    return LoadOrder::places(natives, m_resources, m_case).last().order;
}

QString ShardIndex::loadedInstead(const QString &path) const
{
    if (!m_hasTables)
        return {};
    const QString rel = relative(path);
    if (const int i = fileIndex(rel); i >= 0)
        return m_order[i].shadowedBy >= 0 ? m_files[m_order[i].shadowedBy].path : QString();
    if (rel.isEmpty())
        return {};
    // The indexed files come first, in the order of m_files, so shadowedBy can be used as a
    // position there.
    QList<QByteArray> natives;
    for (const FolderWalk::File &f : m_files)
        natives.append(f.native);
    natives.append(QFile::encodeName(rel));
    const int by = LoadOrder::places(natives, m_resources, m_case).last().shadowedBy;
    return by >= 0 ? m_files[by].path : QString();
}

ShardIndex::Resource ShardIndex::commentedEntryFor(const QString &path) const
{
    const QString rel = relative(path);
    if (rel.isEmpty())
        return {};
    // Keeps the final slash: "custom/new/a.scp" gives "custom/new/", so an entry for "custom/"
    // does not match. A file directly in the scripts folder gives an empty text, which the folder
    // test below turns down.
    const QString folder = rel.left(rel.lastIndexOf(u'/') + 1);
    const auto names = [&](const Resource &r, bool file) {
        const QString e = LoadOrder::normalized(r.entry);
        // An entry may leave out the extension: "custom/a" names "custom/a.scp" as well.
        if (file)
            return e.compare(rel, m_case) == 0 || (rel.endsWith(u".scp", m_case) && e.compare(rel.chopped(4), m_case) == 0);
        return !folder.isEmpty() && e.compare(folder, m_case) == 0;
    };
    // Two passes, so that an entry for the file itself wins even when its folder's entry stands on
    // an earlier line.
    for (bool file : {true, false})
        for (const Resource &r : m_commented)
            if (names(r, file))
                return r;
    return {};
}

QStringList ShardIndex::files() const
{
    QStringList out;
    out.reserve(m_files.size());
    for (const FolderWalk::File &f : m_files)
        out.append(f.path);
    return out;
}

int ShardIndex::resourceLineLoading(const QString &path) const
{
    const QString rel = relative(path);
    // Asking for the load order first matters because an entry can name a file that is shadowed by
    // another and so does not load.
    if (rel.isEmpty() || loadOrder(path) < 0)
        return 0;
    const QString folder = rel.left(rel.lastIndexOf(u'/') + 1);
    for (const Resource &r : m_resources) {
        const QString e = LoadOrder::normalized(r.entry);
        if (e.compare(folder, m_case) == 0 || e.compare(rel, m_case) == 0
            || (rel.endsWith(u".scp", m_case) && e.compare(rel.chopped(4), m_case) == 0))
            return r.line;
    }
    return 0;
}

QStringList ShardIndex::loadedFiles() const
{
    QList<std::pair<int, QString>> loaded;
    for (int i = 0; i < m_files.size(); ++i)
        if (m_order[i].order >= 0)
            loaded.append({m_order[i].order, m_files[i].path});
    // Pairs compare by their first part, so this sorts by load order.
    std::sort(loaded.begin(), loaded.end());
    QStringList out;
    for (const auto &[order, path] : loaded)
        out.append(path);
    return out;
}

QString ShardIndex::entryToLoad(const QString &path) const
{
    const QString rel = relative(path);
    const qsizetype slash = rel.lastIndexOf(u'/');
    if (slash < 0)
        return rel;
    // The folder, unless that would also load files of it that are left out on purpose.
    const QString folder = rel.left(slash + 1);
    // Looks for another file directly in the same folder that does not load, names with a leading
    // dot aside. With a.scp and b.scp both unloaded in "custom/", asking for a.scp gives
    // "custom/a.scp"; once b.scp loads, it gives "custom/".
    for (int i = 0; i < m_files.size(); ++i) {
        const QString &other = m_files[i].path;
        if (other.compare(rel, m_case) != 0 && other.startsWith(folder, m_case) && other.indexOf(u'/', folder.size()) < 0
            && !other.section(u'/', -1).startsWith(u'.') && m_order[i].order < 0)
            return rel;
    }
    return folder;
}

// Walks the folder again, with the same limit as read(), but parses nothing. The error is compared
// too, so a folder that was missing and now exists counts as changed.
bool ShardIndex::isStale() const
{
    if (m_folder.isEmpty())
        return false;
    const FolderWalk::Listing now = FolderWalk::scripts(m_folder, maxEntries);
    return now.error != m_error || now.files != m_files;
}
