/*
 * Reads a script in one pass over its lines, taking out the names it defines, the names it uses
 * and its section headers. A line starting with '[' sets the mode that decides what the lines
 * below it give, until the next header. Results pile up in the ParsedFile: each name as
 * lower-cased bytes with a hash, each use as a hash with its place only. Both hashes are made the
 * same way, so a use can be matched to a name. The section's kind is set before its names are
 * added, because addName stamps the current kind on each.
 */
#include "shardscan.h"

#include "scriptparse.h"

#include <QHashFunctions>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace {

using ShardScan::lower;

bool isBlank(char c)
{
    // '\r' counts as a blank, so the trimming of blanks also takes care of files with "\r\n" line
    // ends. '\n' is absent because lines are cut at it before this is asked.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Only p is lowered, so lowerWord must be given in lower case or it can never match.
bool sameWord(const char *p, qsizetype n, const char *lowerWord)
{
    const qsizetype len = qsizetype(std::strlen(lowerWord));
    if (n != len)
        return false;
    for (qsizetype i = 0; i < n; ++i)
        if (lower(p[i]) != lowerWord[i])
            return false;
    return true;
}

// The end of a line's text: its "//" comment cut off.
const char *commentStart(const char *p, const char *end)
{
    for (;;) {
        const char *slash = static_cast<const char *>(std::memchr(p, '/', size_t(end - p)));
        if (!slash || slash + 1 >= end)
            return end;
        if (slash[1] == '/')
            return slash;
        // A lone '/' is part of the text: in "a/b//c" the search passes the first slash and stops
        // at the second, leaving "a/b".
        p = slash + 1;
    }
}

// The end of a word: a blank, '=', "//" or the end of the line.
const char *wordEnd(const char *p, const char *end)
{
    while (p < end && !isBlank(*p) && *p != '=' && !(*p == '/' && p + 1 < end && p[1] == '/'))
        ++p;
    return p;
}

} // namespace

void ParsedFile::addName(const char *p, qsizetype n, int line, ShardIndex::Source source)
{
    // The offset is kept rather than a pointer, since a later resize may move the bytes.
    const qsizetype offset = bytes.size();
    bytes.resize(offset + n);
    char *to = bytes.data() + offset;
    for (qsizetype i = 0; i < n; ++i)
        to[i] = lower(p[i]);
    // The hash is taken over the lowered bytes with seed 0. addUses must keep to the same bytes
    // and seed, or uses would no longer meet their names.
    names.append({qHashBits(to, size_t(n), 0), offset, int(n), line, source, kind});
}

namespace {

// Makes the kind of the header just read current, adding it to kinds the first time it is seen.
// Upper-casing first lets "ItemDef" and "ITEMDEF" share one entry.
void setKind(ParsedFile &out, const char *p, qsizetype n)
{
    QByteArray upper(p, n);
    for (char &c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - ('a' - 'A'));
    const qsizetype found = out.kinds.indexOf(upper);
    if (found >= 0) {
        out.kind = quint16(found);
        return;
    }
    out.kind = quint16(out.kinds.size());
    out.kinds.append(upper);
}

bool isNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The words of v up to end that may be names, each hashed as a name is.
// Only the words about a '_' are looked at: most values have none.
void addUses(ParsedFile &out, const char *lineStart, const char *v, const char *end, int line)
{
    char lowered[128];
    for (const char *p = v; p < end;) {
        const char *u = static_cast<const char *>(std::memchr(p, '_', size_t(end - p)));
        if (!u)
            return;
        // Grows the word both ways from its '_', but not back past p, where the previous word
        // ended. In "=i_sword,5" it goes from '_' back to 'i' and on to 'd', giving "i_sword".
        const char *w = u, *e = u;
        while (w > p && isNameByte(w[-1]))
            --w;
        while (e < end && isNameByte(*e))
            ++e;
        p = e;
        const qsizetype n = e - w;
        // A word starting with a digit is no name, and one longer than the buffer is passed over.
        if ((w > v && isNameByte(w[-1])) || (*w >= '0' && *w <= '9') || n > qsizetype(sizeof lowered))
            continue;
        for (qsizetype i = 0; i < n; ++i)
            lowered[i] = lower(w[i]);
        // The last value is the word's byte offset from the start of the line, leading blanks
        // included, not from v.
        out.uses.append({qHashBits(lowered, size_t(n), 0), line, int(w - lineStart)});
    }
}

} // namespace

void ParsedFile::addNumber(const char *kind, qsizetype kindLength, const char *p, qsizetype n, int line,
                           ShardIndex::Source source)
{
    if (n > 1 && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        n -= 2;
    }
    // The last digit stays, so "000" becomes "0". With the kind "itemdef", both "0x19B7" and
    // "019B7" end as "itemdef 19b7", addName doing the lowering.
    while (n > 1 && *p == '0') {
        ++p;
        --n;
    }
    char key[64];
    if (kindLength + 1 + n > qsizetype(sizeof key))
        return; // no id is that long
    std::memcpy(key, kind, size_t(kindLength));
    key[kindLength] = ' ';
    std::memcpy(key + kindLength + 1, p, size_t(n));
    addName(key, kindLength + 1 + n, line, source);
}

void ShardReader::parse(const char *p, const char *end, const QString &file, bool tables, ParsedFile &out,
                    QList<ShardIndex::Resource> *commented)
{
    // Past a UTF-8 byte order mark, or a '[' on the first line would not be the line's first
    // character and its section would be missed.
    if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    enum class Mode { None, Normal, PerLine, Comment, Resources } mode = Mode::None;
    QString lastKind; // shared by consecutive headers of one kind
    ShardIndex::Source perLineSource = ShardIndex::Source::Line;
    int line = 0;
    for (; p < end; ++line) {
        const char *lineEnd = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!lineEnd)
            lineEnd = end;
        const char *lineStart = p, *q = p;
        // Moved on before the line is looked at, so that every continue below goes to the next
        // line. line counts from 0, hence the line + 1 wherever a place is stored.
        p = lineEnd + 1;
        while (q < lineEnd && isBlank(*q))
            ++q;
        if (q == lineEnd)
            continue;
        if (*q == '/' && q + 1 < lineEnd && q[1] == '/') {
            if (mode == Mode::Resources && commented) {
                // "//custom/": the entry it would be, its own comment cut off.
                const char *from = q + 2;
                while (from < lineEnd && isBlank(*from))
                    ++from;
                const char *e = commentStart(from, lineEnd);
                while (e > from && isBlank(e[-1]))
                    --e;
                if (e > from)
                    commented->append({QString::fromUtf8(from, e - from), line + 1});
            }
            continue;
        }

        if (*q == '[') {
            // The comment is cut off first, so a ']' inside it does not close the header. Without
            // a ']' the header runs to the end of its text.
            const char *textEnd = commentStart(q, lineEnd);
            const char *close = static_cast<const char *>(std::memchr(q, ']', size_t(textEnd - q)));
            if (!close)
                close = textEnd;
            std::pair<const char *, qsizetype> words[3];
            int count = 0;
            QStringList args;
            for (const char *w = q + 1;;) {
                while (w < close && isBlank(*w))
                    ++w;
                if (w == close)
                    break;
                const char *e = w;
                while (e < close && !isBlank(*e))
                    ++e;
                // The first two words are the kind and the name; further ones go to args but are
                // still counted, as count > 2 below tells whether there are any.
                if (count < 2)
                    words[count++] = {w, e - w};
                else
                    args.append(QString::fromLatin1(w, e - w)), ++count;
                w = e;
            }
            // An empty "[]" starts no section: the mode and kind before it stay in force.
            if (count == 0)
                continue;
            const auto [kind, kindLength] = words[0];
            if (sameWord(kind, kindLength, "eof"))
                return;
            // Must come before the addName and addNumber calls below and before
            // out.kinds.at(out.kind), which all rely on the current kind.
            setKind(out, kind, kindLength);
            const bool perLine = sameWord(kind, kindLength, "defname") || sameWord(kind, kindLength, "typedefs")
                || sameWord(kind, kindLength, "resdefname");
            if (sameWord(kind, kindLength, "comment"))
                mode = Mode::Comment;
            else if (perLine)
                mode = Mode::PerLine;
            else if (tables && sameWord(kind, kindLength, "resources"))
                mode = Mode::Resources;
            else
                mode = Mode::Normal;
            perLineSource = sameWord(kind, kindLength, "typedefs") ? ShardIndex::Source::Typedefs
                                                                  : ShardIndex::Source::Line;
            // Only Normal sections can have their second word taken as a name; in the other modes
            // it goes no further than the Header entry, if one is made.
            if (mode == Mode::Normal && count > 1 && ScriptParse::headerDefinesName(QLatin1StringView(kind, kindLength), count > 2)) {
                const auto [name, nameLength] = words[1];
                const ShardIndex::Source source = sameWord(kind, kindLength, "typedef")
                    ? ShardIndex::Source::Typedef
                    : sameWord(kind, kindLength, "regiontype") ? ShardIndex::Source::RegionType
                                                               : ShardIndex::Source::Header;
                // A name starting with a digit is stored together with its kind, so that the same
                // number under two kinds makes two different names.
                if (*name >= '0' && *name <= '9') {
                    char kindLower[32];
                    const qsizetype k = std::min<qsizetype>(kindLength, sizeof kindLower);
                    for (qsizetype i = 0; i < k; ++i)
                        kindLower[i] = lower(kind[i]);
                    out.addNumber(kindLower, k, name, nameLength, line + 1, source);
                } else {
                    out.addName(name, nameLength, line + 1, source);
                }
            }
            // Sections of these kinds, and COMMENT, get no entry in headers. A name found in such
            // a header has already been added above.
            const bool many = sameWord(kind, kindLength, "itemdef") || sameWord(kind, kindLength, "chardef")
                || sameWord(kind, kindLength, "areadef") || sameWord(kind, kindLength, "roomdef")
                || sameWord(kind, kindLength, "multidef") || sameWord(kind, kindLength, "book")
                || sameWord(kind, kindLength, "template") || mode == Mode::Comment;
            if (!many) {
                // The sizes can be compared because fromLatin1 gives one character per byte. A
                // kind spelled in another case gets a string of its own.
                if (lastKind.size() != kindLength || lastKind != QLatin1StringView(kind, kindLength))
                    lastKind = QString::fromLatin1(kind, kindLength);
                ShardIndex::Header h;
                h.kind = lastKind;
                if (count > 1)
                    h.name = QString::fromLatin1(words[1].first, words[1].second);
                h.args = std::move(args);
                h.place = {file, line + 1, -1, ShardIndex::Source::Header, QString::fromLatin1(out.kinds.at(out.kind))};
                out.headers.append(std::move(h));
            }
            continue;
        }

        switch (mode) {
        // Lines before the first header belong to no section and give nothing.
        case Mode::None:
        case Mode::Comment:
            break;
        case Mode::PerLine:
            // Only the first word counts: "i_new i_old" adds i_new alone. A line starting with '='
            // has an empty first word and adds nothing.
            if (const char *e = wordEnd(q, lineEnd); e > q)
                out.addName(q, e - q, line + 1, perLineSource);
            break;
        case Mode::Normal: {
            // A line with no '_' uses no name and is no DEFNAME= worth a look
            // past its first letter.
            const bool underscore = std::memchr(q, '_', size_t(lineEnd - q)) != nullptr;
            if (!underscore && *q != 'd' && *q != 'D')
                break;
            const char *keyEnd = wordEnd(q, lineEnd);
            // The value of a DEFNAME line is a definition, so it is not also listed as a use. On
            // other lines the search starts after the key, so a '_' in the key itself is no use.
            if (!sameWord(q, keyEnd - q, "defname") && !sameWord(q, keyEnd - q, "defname2")) {
                if (underscore)
                    addUses(out, lineStart, keyEnd, commentStart(keyEnd, lineEnd), line + 1);
                break;
            }
            const char *v = keyEnd;
            while (v < lineEnd && isBlank(*v))
                ++v;
            // The '=' may have blanks around it or be left out: "DEFNAME=i_axe", "DEFNAME = i_axe"
            // and "DEFNAME i_axe" all give i_axe.
            if (v < lineEnd && *v == '=')
                ++v;
            while (v < lineEnd && isBlank(*v))
                ++v;
            const char *textEnd = commentStart(v, lineEnd);
            const char *e = v;
            while (e < textEnd && !isBlank(*e))
                ++e;
            // Nothing is added for a DEFNAME without a value, or with only a comment after it.
            if (e > v)
                out.addName(v, e - v, line + 1, ShardIndex::Source::Key);
            break;
        }
        case Mode::Resources: {
            const char *e = commentStart(q, lineEnd);
            // Takes off the blanks left before a cut comment, and a '\r'. The entry cannot end up
            // empty, since q is at a character that is neither blank nor the start of a comment.
            while (e > q && isBlank(e[-1]))
                --e;
            out.resources.append({QString::fromUtf8(q, e - q), line + 1});
            break;
        }
        }
    }
}
