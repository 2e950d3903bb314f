#pragma once

// Which name stands at a place of a script, where it is defined and who uses
// it, in the shard's index and in the script itself. The script window asks
// these as the caret and the pointer move, and `kestrith where` prints them:
// nothing here reads the shard's files, only the index of them.

#include "scriptparse.h"
#include "shardindex.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace NameLookup {

// A word that a script may use as a name in a value: a name character first
// that is no digit, a '_' in it. The shard's index keeps these words' places
// as uses.
bool isUseWord(QStringView word);

// The section holding line (1-based) of text, its lines numbered as in the
// text; none before the first header.
std::optional<ScriptParse::Section> sectionAt(QStringView text, int line);

// A name the server resolves, at a place of a script's text.
struct NameAt
{
    QString name;       // as written
    QString key;        // as names compare (ScriptParse::nameKey): "itemdef 1be9" for ID=01be9
    int line = 0;       // 1-based
    int column = 0;     // in the line, UTF-16 units
    int length = 0;
    bool defining = false; // the section's own name, a DEFNAME=, a line of [DEFNAME]
    QString lineKey;    // the line's key (RESOURCES, ID), empty on a header
    QString sectionKind; // upper-cased: ITEMDEF
};
// The name at column of line (both as NameAt counts them; a column just past
// the name's end is on it, as a caret there is) in text; none where there
// is no name the server would look up.
std::optional<NameAt> nameAt(QStringView text, int line, int column);

// A place that defines a name: in the shard, or in the text (file empty).
struct Definition
{
    QString file; // relative to the scripts folder; empty for the text itself
    int line = 0;
    int column = 0;
    QString kind; // the section's, upper-cased
    int order = -1; // in the load order; -1 when not loaded
    bool loaded = false;
    QString name; // the NAME= of its section, where the text is at hand
};

// What defines a name, and which of the definitions the server keeps.
struct Definitions
{
    QList<Definition> all; // the text's last, the shard's in the order they load (those not loaded at the end)
    int kept = -1;         // into all; -1 when the server loads none of them
};
// The text is about to be written to textFile (relative to the scripts
// folder; empty when it is not known or outside it): the server keeps the
// definition it loads last, the text's own one replacing textFile's. Without
// spheretables.scp every file counts as loaded, in the order of the paths.
Definitions definitions(const ShardIndex *index, QStringView text, const QString &textFile, const QString &key);

// A place that uses a name.
struct Use
{
    QString file; // empty for the text itself
    int line = 0;
    int column = 0;
};
// Every use in the shard (but textFile, which the text replaces) and in the
// text: the shard's in the order of the paths, then the text's.
QList<Use> uses(const ShardIndex *index, QStringView text, const QString &textFile, const QString &key);

// The text of lines (1-based) of a shard's file (relative to its scripts
// folder), read when they are to be shown: UTF-8, else Latin-1; a line the
// file does not have, or a file that cannot be read, is missing.
QHash<int, QString> linesOfFile(const ShardIndex &index, const QString &file, const QList<int> &lines);
// The NAME= of the section holding line of a shard's file; empty when it has
// none or the file cannot be read.
QString sectionNameInFile(const ShardIndex &index, const QString &file, int line);

} // namespace NameLookup
