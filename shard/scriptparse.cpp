/*
 * Splits script text into sections and works out which names they define. parse() cuts the text
 * into lines, drops comments and blanks, and attaches what is left to the latest header.
 * forEachSection() finds the header lines in raw bytes and hands parse() the decoded text of one
 * section at a time, so both must agree on what a header is: a change to the test in one needs the
 * same change in the other. definedNames() then takes a finished Section and gives each name a key
 * from nameKey(), by which names compare.
 */
#include "scriptparse.h"

#include <QStringDecoder>

namespace ScriptParse {

namespace {

// The '\r' is here because lines are cut at '\n' alone, so a CR LF file leaves one at each line's
// end. U+FEFF is the byte order mark that may stand before the first header.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == u'\r' || c == QChar(0xFEFF);
}

// The first position at or after from that is not blank.
qsizetype skipBlanks(QStringView s, qsizetype from)
{
    while (from < s.size() && isBlank(s[from]))
        ++from;
    return from;
}

// Gives the position just past the last character that is not blank, or 0 when there is none. For
// a blank line skipBlanks() gives the line's size, so first >= last holds and parse() drops it.
qsizetype trimmedEnd(QStringView s, qsizetype end)
{
    while (end > 0 && isBlank(s[end - 1]))
        --end;
    return end;
}

bool equalsKey(QStringView a, QLatin1StringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Looks at the first character alone, so hex ids such as 019b7 and 0x19b7 pass, while an id
// written without its 0 but with a letter first counts as a name.
bool isNumber(QStringView word)
{
    return !word.isEmpty() && word.front() >= u'0' && word.front() <= u'9';
}

QString nameKey(QStringView kind, QStringView name)
{
    // Only ASCII is lowered: names are ASCII, and the shard's index reads a
    // file's bytes, whatever their encoding, and lowers the same way.
    const auto lowered = [](QStringView s) {
        QString out = s.toString();
        for (QChar &c : out)
            if (c >= u'A' && c <= u'Z')
                c = QChar(char16_t(c.unicode() + (u'a' - u'A')));
        return out;
    };
    if (kind.isEmpty() || !isNumber(name))
        return lowered(name);
    // Spellings of one id must end as one key: 0x19B7 loses its 0x, 019b7 its zero, and both give
    // "19b7". The loop below leaves the last digit, so 00 becomes "0" and not an empty string.
    QStringView digits = name;
    if (digits.size() > 1 && (digits[1] == u'x' || digits[1] == u'X'))
        digits = digits.mid(2);
    while (digits.size() > 1 && digits.front() == u'0')
        digits = digits.mid(1);
    // The space keeps these keys apart from plain names, which are cut at blanks by parse() and
    // definedNames() and so hold none.
    return lowered(kind) + u' ' + lowered(digits);
}

namespace {

// A template so that both public overloads share one list of kinds, whichever string view the
// caller holds.
template<typename View>
bool definesName(View kind, bool hasArgs)
{
    const auto is = [&](const char *k) { return kind.compare(QLatin1StringView(k), Qt::CaseInsensitive) == 0; };
    if (is("PLEVEL") || is("NEWBIE") || is("COMMENT"))
        return false;
    return !(hasArgs && (is("DIALOG") || is("BOOK")));
}

} // namespace

bool headerDefinesName(QStringView kind, bool hasArgs)
{
    return definesName(kind, hasArgs);
}

bool headerDefinesName(QLatin1StringView kind, bool hasArgs)
{
    return definesName(kind, hasArgs);
}

bool Section::definesPerLine() const
{
    return isKind(u"DEFNAME") || isKind(u"TYPEDEFS") || isKind(u"RESDEFNAME");
}

QList<Section> parse(QStringView text)
{
    QList<Section> sections;
    // Points into sections, whose append may move its elements, so it is set again after each
    // append and must not be kept across one.
    Section *current = nullptr;
    int lineNumber = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        ++lineNumber;
        QStringView line = text.mid(start, end - start);
        // Moved on before the line is looked at, so that the continues below can't loop forever.
        // Without a final '\n', end is the text's size and start passes it, which ends the loop.
        start = end + 1;

        // A comment runs to the end of the line, wherever it starts.
        if (const qsizetype comment = line.indexOf(u"//"); comment >= 0)
            line = line.left(comment);
        // Comment and trailing blanks are cut from the end only and leading blanks are skipped by
        // index, so positions in line stay true columns of the line as written.
        const qsizetype first = skipBlanks(line, 0);
        const qsizetype last = trimmedEnd(line, line.size());
        if (first >= last)
            continue;

        if (line[first] == u'[') {
            // [KIND NAME ARGS...]; a header without its ']' runs to the end of the line.
            qsizetype close = line.indexOf(u']', first);
            if (close < 0)
                close = last;
            QList<std::pair<qsizetype, qsizetype>> words; // start, length
            for (qsizetype i = skipBlanks(line, first + 1); i < close; i = skipBlanks(line, i)) {
                qsizetype j = i;
                while (j < close && !isBlank(line[j]))
                    ++j;
                words.append({i, j - i});
                i = j;
            }
            // The section before stays current, and its lastLine does not move.
            if (words.isEmpty())
                continue; // "[]" is no header
            const QStringView kind = line.mid(words[0].first, words[0].second);
            if (equalsKey(kind, QLatin1StringView("EOF")))
                break; // the server reads no further
            Section s;
            s.kind = kind.toString();
            s.column = int(first);
            // A byte order mark alone before the '[' is no indentation, though skipBlanks() passed
            // over it like a blank.
            s.indented = first > 0 && !(first == 1 && line[0] == QChar(0xFEFF));
            if (words.size() > 1) {
                s.name = line.mid(words[1].first, words[1].second).toString();
                s.nameColumn = int(words[1].first);
            } else {
                // With no name, the column points just past the kind, where a name would be
                // written.
                s.nameColumn = int(words[0].first + words[0].second);
            }
            for (qsizetype w = 2; w < words.size(); ++w) {
                s.args.append(line.mid(words[w].first, words[w].second).toString());
                s.argColumns.append(int(words[w].first));
            }
            s.line = s.lastLine = lineNumber;
            sections.append(std::move(s));
            current = &sections.last();
            continue;
        }
        if (!current)
            continue; // before the first header: no section's

        // KEY=VALUE, KEY VALUE, or in a per-line section "name value".
        qsizetype keyEnd = first;
        while (keyEnd < last && line[keyEnd] != u'=' && !isBlank(line[keyEnd]))
            ++keyEnd;
        qsizetype valueStart = skipBlanks(line, keyEnd);
        // One '=' at most is taken, with blanks allowed on both sides. In "RESOURCES = 10
        // i_ingot_fire" the key ends at 9, the '=' is at 10 and the value starts at 12. A further
        // '=' belongs to the value.
        if (valueStart < last && line[valueStart] == u'=')
            valueStart = skipBlanks(line, valueStart + 1);
        Line l;
        l.key = line.mid(first, keyEnd - first).toString();
        l.keyColumn = int(first);
        if (valueStart < last) {
            l.value = line.mid(valueStart, last - valueStart).toString();
            l.valueColumn = int(valueStart);
        } else {
            l.valueColumn = int(last);
        }
        l.line = lineNumber;
        current->lastLine = lineNumber;
        current->lines.append(std::move(l));
    }
    return sections;
}

QList<Name> definedNames(const Section &section)
{
    QList<Name> names;
    // In these sections the lines are the names and the header's own name is not reported. The
    // empty kind passed to nameKey() keeps a name that starts with a digit a plain lower-cased
    // one. A line that begins with '=' has an empty key and is passed over.
    if (section.definesPerLine()) {
        for (const Line &l : section.lines)
            if (!l.key.isEmpty())
                names.append({l.key, l.line, l.keyColumn, nameKey({}, l.key)});
        return names;
    }
    // parse() splits these lines into keys and values like any others, so without this return a
    // DEFNAME= inside a comment would count as a definition.
    if (section.isKind(u"COMMENT"))
        return names; // its lines are text
    const bool headerName = headerDefinesName(QStringView(section.kind), !section.args.isEmpty());
    if (headerName && !section.name.isEmpty())
        names.append({section.name, section.line, section.nameColumn, nameKey(section.kind, section.name)});
    for (const Line &l : section.lines) {
        // Looked for even when the header defines no name. Only the value's first word is the
        // name; the value starts at a character that is not blank, so valueColumn is the name's
        // column too.
        if (equalsKey(l.key, QLatin1StringView("DEFNAME")) || equalsKey(l.key, QLatin1StringView("DEFNAME2"))) {
            QStringView value = l.value;
            qsizetype end = 0;
            while (end < value.size() && !isBlank(value[end]))
                ++end;
            if (end > 0)
                names.append({value.left(end).toString(), l.line, l.valueColumn, nameKey({}, value.left(end))});
        }
    }
    return names;
}

bool isUtf8(QByteArrayView bytes)
{
    // The decoder keeps its state between calls, so a character whose bytes fall on both sides of
    // a piece's border is still read whole. The decoded text is thrown away, and the loop ends
    // after the first piece with an error.
    QStringDecoder utf8(QStringDecoder::Utf8);
    constexpr qsizetype piece = 1 << 20;
    for (qsizetype at = 0; at < bytes.size() && !utf8.hasError(); at += piece)
        (void)utf8(bytes.sliced(at, std::min(piece, bytes.size() - at)));
    return !utf8.hasError();
}

void forEachSection(QByteArrayView b, bool utf8, const std::function<void(Section &&)> &take, int *eofLine)
{
    if (eofLine)
        *eofLine = -1;
    // isBlank() for bytes, less the byte order mark, which is three bytes in UTF-8 and is skipped
    // separately at the start.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    // A section runs from a line that parse() reads as a header ('[' first,
    // after blanks, then a word that is no comment) to the next one.
    int line = 0, headerLine = -1;
    qsizetype headerAt = -1;
    const auto flush = [&](qsizetype to) {
        if (headerAt < 0)
            return;
        const QByteArrayView piece = b.sliced(headerAt, to - headerAt);
        const QString text = utf8 ? QString::fromUtf8(piece) : QString::fromLatin1(piece);
        QList<Section> parsed = parse(text);
        if (parsed.isEmpty())
            return;
        Section s = std::move(parsed.first());
        s.line += headerLine;
        s.lastLine += headerLine;
        for (Line &l : s.lines)
            l.line += headerLine;
        take(std::move(s));
    };
    // The line is counted in the loop's own step, so each continue below counts it as well.
    for (qsizetype next = 0; next < b.size(); ++line) {
        const qsizetype start = next;
        const qsizetype newline = b.indexOf('\n', start);
        const qsizetype end = newline < 0 ? b.size() : newline + 1;
        next = end;
        qsizetype p = start;
        if (start == 0 && b.startsWith("\xEF\xBB\xBF"))
            p += 3;
        while (p < end && blank(b.at(p)))
            ++p;
        if (p >= end || b.at(p) != '[')
            continue;
        ++p;
        while (p < end && blank(b.at(p)))
            ++p;
        // Nothing but blanks before the ']', a comment or the line's end: parse() finds no word
        // there either, so the line stays inside the open section.
        if (p >= end || b.at(p) == ']' || b.at(p) == '\n' || (b.at(p) == '/' && p + 1 < end && b.at(p + 1) == '/'))
            continue;
        const qsizetype word = p;
        while (p < end && !blank(b.at(p)) && b.at(p) != ']' && b.at(p) != '\n' && !(b.at(p) == '/' && p + 1 < end && b.at(p + 1) == '/'))
            ++p;
        // This must come before headerAt moves to the new header, and before the [EOF] test, or
        // the section ahead of [EOF] would be lost.
        flush(start);
        if (b.sliced(word, p - word).compare("eof", Qt::CaseInsensitive) == 0) {
            if (eofLine)
                *eofLine = line;
            return; // the server reads no further
        }
        headerAt = start;
        headerLine = line;
    }
    // The last section has no header after it to close it.
    flush(b.size());
}

} // namespace ScriptParse
