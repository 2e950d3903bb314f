#pragma once

// A Sphere script read as the server reads it: sections, each a header
// ([KIND NAME ARGS...]) and the lines below it up to the next header. Lines end
// in CR LF or LF; "//" starts a comment that runs to the end of the line; keys
// and section kinds are case-insensitive. The text before the first header
// belongs to no section.
//
// This is the reader of a script's structure for the findings on a text and
// the hook into the shard. The shard's index scans whole folders of bytes with
// a scanner of its own, for speed; the two agree on every name (tst_shard
// compares them). A header with no ']' runs to the end of its line, and the
// server reads nothing after [EOF].

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace ScriptParse {

// One line of a section below its header. In most sections it is "KEY=VALUE"
// (ON=@CREATE, RESOURCES=10 i_ingot_fire); in the sections that define a name
// a line ([DEFNAME x], [TYPEDEFS], [RESDEFNAME]) it is "name value", and key
// is the name. Columns count UTF-16 units from the start of the line.
struct Line
{
    QString key;      // as written; empty for a line that is only a comment or blank (not kept)
    QString value;    // after the '=' (or the space), its comment cut off, trimmed
    int line = 0;     // 1-based
    int keyColumn = 0;
    int valueColumn = 0; // where value starts; the end of the line when there is none
};

struct Section
{
    QString kind;      // the header's first word, as written (ITEMDEF)
    QString name;      // its second word, as written; empty when there is none ([TYPEDEFS])
    QStringList args;  // the header's further words ([REGIONTYPE r_default_rock t_rock]: t_rock)
    QList<int> argColumns; // where each of args starts
    int line = 0;      // of the header, 1-based
    int column = 0;    // of its '['
    bool indented = false; // blanks before the '[', which the server skips
    int nameColumn = 0;
    int lastLine = 0;  // the last line that is not blank or only a comment, the header's own when none
    QList<Line> lines; // in order; blank and comment-only lines are left out

    // Case-insensitive: isKind(u"itemdef").
    bool isKind(QStringView k) const { return kind.compare(k, Qt::CaseInsensitive) == 0; }
    // True for [DEFNAME x], [TYPEDEFS] and [RESDEFNAME], whose lines each define a name.
    bool definesPerLine() const;
};

// Every section of text, in order.
QList<Section> parse(QStringView text);

// The same read from a script's bytes one section at a time, each handed to
// take as it is read: a large file costs its bytes and one section. The
// bytes are UTF-8 when utf8, else Latin-1 (see isUtf8).
// *eofLine, when given, is the 0-based line of its [EOF], or -1.
void forEachSection(QByteArrayView bytes, bool utf8, const std::function<void(Section &&)> &take,
                    int *eofLine = nullptr);
// Whether bytes are UTF-8 throughout; looked at a piece at a time.
bool isUtf8(QByteArrayView bytes);

// The names a section defines: its header name (a hex id like 019b7
// included), every DEFNAME= and DEFNAME2= value, and for the per-line
// sections each line's name. With where each is written.
struct Name
{
    QString name; // as written
    int line = 0;
    int column = 0;
    QString key = {}; // as names compare (nameKey for a header's name, else lower-cased)
};
QList<Name> definedNames(const Section &section);

// How a header's name is compared: lower-cased (ASCII only, as the shard's
// index lowers a file's bytes); a number (a hex id such as 019b7, or 0x19b7)
// is one only among its own kind's numbers, so it becomes the kind and the
// number's value ("itemdef 19b7"): [SKILL 1] is not [ITEMDEF 01]. An empty
// kind gives the plain lower-cased name, as for every name used in a value.
QString nameKey(QStringView kind, QStringView name);
// Whether a section's header name is a name the section defines: not for
// the sections that name a level ([PLEVEL 1]) or a start-up kit ([NEWBIE
// MALE_DEFAULT]), nor for more of a dialog or a book ([DIALOG d TEXT],
// [BOOK b 2], a page), which is what hasArgs says.
bool headerDefinesName(QStringView kind, bool hasArgs);
bool headerDefinesName(QLatin1StringView kind, bool hasArgs);
// Whether a word is written as a number: a digit first.
bool isNumber(QStringView word);

} // namespace ScriptParse
