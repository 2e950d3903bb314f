#pragma once

// The scanner reads each file's bytes as they are, without decoding them: a
// shard's names are ASCII, its files come in every encoding, and building a
// string per line would cost many times the reading. It must agree with
// ScriptParse on what a name is (the tests compare the two): sections start
// at a '[' that begins a line (after blanks), "//" ends a line, [EOF] ends a
// file, and the names are the header's second word, DEFNAME=/DEFNAME2= values
// and the first word of each line of [DEFNAME], [TYPEDEFS] and [RESDEFNAME].

#include "shardindex.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace ShardScan {

// Names are kept and compared lower-cased, byte by byte.
inline char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

} // namespace ShardScan

// What one file gives, made on a worker thread.
struct ParsedFile
{
    struct Name
    {
        size_t hash;
        qsizetype offset; // into bytes
        int length;
        int line;
        ShardIndex::Source source;
        quint16 kind; // into kinds
    };
    using Use = ShardIndex::Word;
    QByteArray bytes; // the names, lower-cased, one after another
    QList<Name> names;
    QList<QByteArray> kinds; // of the sections the names are in, upper-cased
    QList<Use> uses;
    quint16 kind = 0; // of the section being read
    QList<ShardIndex::Header> headers;
    QList<ShardIndex::Resource> resources;
    QString error; // why it could not be read

    void addName(const char *p, qsizetype n, int line, ShardIndex::Source source);
    // A number is one among its kind's numbers: "itemdef 19b7", as
    // ScriptParse::nameKey writes it.
    void addNumber(const char *kind, qsizetype kindLength, const char *p, qsizetype n, int line,
                   ShardIndex::Source source);
};

// The index's scanner: what one file's bytes define. tables is set for
// spheretables.scp, whose [RESOURCES] entries are kept too (and, in
// commented, the entries commented out). Friend of ShardIndex for its types.
struct ShardReader
{
    static void parse(const char *p, const char *end, const QString &file, bool tables, ParsedFile &out,
                      QList<ShardIndex::Resource> *commented);
};
