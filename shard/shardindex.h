#pragma once

// What a shard's scripts folder defines and loads. The folder is the one that
// holds spheretables.scp; every .scp file under it (any depth, .SCP too) is
// read, in any encoding (names are ASCII), and each name a section defines is
// kept with its file and line. Names compare without regard to case. Each
// file also has its place in the order the server loads them (LoadOrder),
// or none when the server does not load it. The folder and the files are
// known by their real paths (FolderWalk): a folder named through a link is
// the same folder.
//
// Reading is plain blocking work with no event loop: the windows run it on
// another thread (see ShardWatcher) and the command line runs it directly.
// Nothing here fails as a whole: a file that cannot be read is listed in
// problems(), and a folder that cannot be read at all gives an empty index
// with error() saying why.

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QByteArray>

#include "folderwalk.h"
#include "loadorder.h"

#include <functional>
#include <memory>

class ShardIndex
{
public:
    // Reads the folder now. folder may be relative; the index keeps it absolute.
    // Its paths and [RESOURCES] entries compare as names does (the system's
    // way unless asked otherwise: a shard is read as its server would).
    static std::shared_ptr<const ShardIndex> read(const QString &folder,
                                                  Qt::CaseSensitivity names = FileNames::systemCase());

    // Why folder cannot be a scripts folder at all (it does not exist, is a
    // file or cannot be read), as read() would say it; empty when it can be.
    // Looks only at the folder itself.
    static QString folderProblem(const QString &folder);

    QString folder() const { return m_folder; }
    // How its paths compare (see read()).
    Qt::CaseSensitivity nameCase() const { return m_case; }
    // Why nothing could be read at all ("The folder ... does not exist."), or empty.
    QString error() const { return m_error; }
    // Whether the folder has a spheretables.scp; without one Kestrith cannot
    // tell what the server loads.
    bool hasTables() const { return m_hasTables; }

    // What kind of line defines a name: the server reads some pairs
    // together rather than one replacing the other.
    enum class Source : quint8 {
        Header,     // [ITEMDEF i_x], [CHARDEF 044], ...
        Typedef,    // [TYPEDEF t_x]
        RegionType, // [REGIONTYPE r_x t_rock]
        Typedefs,   // a line of [TYPEDEFS]
        Line,       // a line of [DEFNAME x] or [RESDEFNAME]
        Key,        // DEFNAME= or DEFNAME2= inside a section
    };
    // A place in the shard: a file relative to the folder, with '/' between
    // its parts, and a 1-based line.
    struct Place
    {
        QString file;
        int line = 0;
        int order = -1; // the file's place in the load order; -1 when the server does not load it
        Source source = Source::Header;
        QString kind; // of the section it is in, upper-cased: ITEMDEF, DEFNAME, REGIONRESOURCE
        // As messages show it: with '\\' between the parts on Windows.
        QString toString() const { return QDir::toNativeSeparators(file) + u':' + QString::number(line); }
        bool loaded() const { return order >= 0; }
    };

    // Every place that defines name, in the order of the files' paths. A
    // number is asked for as ScriptParse::nameKey writes it ("itemdef 19b7").
    QList<Place> definitions(QStringView name) const;
    bool defines(QStringView name) const { return !definitions(name).isEmpty(); }

    // A place in the shard's files that uses a name: a word with a '_' in
    // the value of a line of a section (RESOURCES=10 i_ingot_gold,
    // SKILLMENU=sm_golden_armor, a function's SRC.NEWITEM i_x), not of a
    // DEFNAME= line nor of a comment.
    struct Use
    {
        QString file;
        int line = 0;   // 1-based
        int column = 0; // 0-based, in bytes from the line's start
        int order = -1; // the file's place in the load order, as Place::order
    };
    // Every use of name in the shard, in the order of the files' paths, then
    // of their lines.
    QList<Use> uses(QStringView name) const;
    // Every name the shard defines, lower-cased (numbers as "itemdef 1be9"),
    // with the section kind of its first place, in no order.
    void forEachName(const std::function<void(QLatin1StringView name, const QString &kind)> &take) const;

    // A word of a value that may name something (a name character first
    // that is no digit, a '_' in it), as the index keeps it: its hash, as a
    // name's, lower-cased, and where it is.
    struct Word
    {
        size_t hash;
        int line;   // 1-based
        int column; // in bytes from the line's start
    };
    // How many such words the index holds.
    qsizetype useCount() const;

    // A section header of the shard, for the kinds asked for by what hooks a
    // script in (REGIONTYPE, SKILLMENU, ...).
    struct Header
    {
        QString kind;      // as written
        QString name;      // as written
        QStringList args;  // the header's further words
        Place place;
    };
    // Every kind is kept but the ones a shard holds thousands of, which
    // definitions() answers for: ITEMDEF, CHARDEF, AREADEF, ROOMDEF,
    // MULTIDEF, BOOK, TEMPLATE (and COMMENT).
    QList<Header> sections(QStringView kind) const; // case-insensitive kind

    // spheretables.scp's [RESOURCES] entries that are not commented out, in
    // order, each as written (a trailing "//" comment and spaces cut off).
    using Resource = LoadOrder::Entry; // "custom/", "core/regiontypes.scp"
    const QList<Resource> &resources() const { return m_resources; }
    // The lines of [RESOURCES] that are commented out ("//custom/"), each
    // without its "//", as the entry it would be.
    const QList<Resource> &commentedResources() const { return m_commented; }

    // path (absolute or relative to the current folder) relative to the
    // scripts folder, both by their real paths; empty when it is not inside.
    QString relative(const QString &path) const;

    // The file's place in the load order (see Place::order): for a file
    // not read yet, where it would load. -1 when the server does not load
    // it, and always without spheretables.scp.
    int loadOrder(const QString &path) const;
    bool loads(const QString &path) const { return loadOrder(path) >= 0; }
    // Why an entry names path and the server still does not load it: a file
    // of the same name loads first (its path); empty otherwise.
    QString loadedInstead(const QString &path) const;
    // The commented line of [RESOURCES] that would load path: its own entry,
    // else its folder's. Line 0 when there is none.
    Resource commentedEntryFor(const QString &path) const;
    // The narrowest [RESOURCES] line that would load path: its folder
    // relative to the scripts folder ("custom/"), or the file itself when
    // it lies in the scripts folder; empty when path is not inside it.
    QString entryToLoad(const QString &path) const;
    // The line of [RESOURCES] that loads path, 0 when none does.
    int resourceLineLoading(const QString &path) const;
    // Every file the server loads, in its order.
    QStringList loadedFiles() const;

    // Files that could not be read, each with the reason.
    using Problem = FolderWalk::Problem;
    const QList<Problem> &problems() const { return m_problems; }

    int fileCount() const { return int(m_files.size()); }
    // The folders read, relative to the folder ("" for itself, else ending
    // in '/'), and the files, as shown: what a watcher watches.
    const QStringList &folders() const { return m_folders; }
    QStringList files() const;
    // How many names the files define, each place counted.
    int nameCount() const { return int(m_places.size()); }

    // Whether a file was added, removed or changed (size or modification
    // time) since this index was read. Blocking (it looks at every file);
    // call it where read() is called.
    bool isStale() const;

private:
    ShardIndex() = default;
    friend struct ShardReader;

    QString m_folder;
    Qt::CaseSensitivity m_case = Qt::CaseSensitive;
    QString m_error;
    bool m_hasTables = false;
    QList<FolderWalk::File> m_files;
    QStringList m_folders;
    QList<LoadOrder::Place> m_order; // one for each file
    QList<Resource> m_resources;
    QList<Resource> m_commented;
    int fileIndex(const QString &relative) const;
    QList<Problem> m_problems;
    QList<std::pair<Header, int>> m_headers; // with their file's index

    // The names, lower-cased, in open-addressed tables over one block of
    // bytes: a shard defines tens of thousands, and a string and a list for
    // each would cost more than reading the files. The tables split the names
    // by their hash, so that each is filled on a thread of its own.
    struct NamePlace
    {
        int file;
        int line;
        int next; // the next place of the same name, or -1
        Source source;
        quint16 kind; // into m_kinds
    };
    struct NameEntry
    {
        size_t hash;
        qsizetype offset; // into m_nameBytes
        int length;
        int first; // into m_places
        int last;
    };
    struct NameTable
    {
        QList<int> buckets; // into entries, -1 when free; a power of two long
        QList<NameEntry> entries;
    };
    QByteArray m_nameBytes;
    QList<NamePlace> m_places;
    QStringList m_kinds;
    QList<QList<Word>> m_uses; // one list for each file
    const NameEntry *findEntry(QStringView name) const;
    QList<NameTable> m_tables; // a power of two of them
    const NameEntry *findEntry(QByteArrayView key, size_t hash) const;
    static void rehash(NameTable &table);
};
