/*
 * Finds the name under a caret in a script's text and gathers the places that define or use it,
 * joining the shard's index with the text being edited. nameAt turns a line and column into a key;
 * definitions and uses compare such a key with the index's names and the text's. Entries the index
 * holds for the file that the text replaces are dropped, so one place is not listed twice. A null
 * index leaves the text alone. fileText reads a shard's file from disk for the two functions at
 * the end.
 */
#include "namelookup.h"

#include "core/scriptname.h"
#include "folderwalk.h"
#include "scriptparse.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <tuple>

namespace NameLookup {

namespace {

using ScriptParse::Line;
using ScriptParse::Section;

bool is(QStringView a, const char *b)
{
    return a.compare(QLatin1StringView(b), Qt::CaseInsensitive) == 0;
}

// Keys whose value the server looks up as a name even without a '_' in it.
bool namesByKey(QStringView key, const Section &s)
{
    static const char *const keys[] = {"ID", "TYPE", "TEVENTS", "EVENTS", "RESOURCES", "RESSOURCES", "REAP",
                                       "SKILLMENU", "TDATA1", "TDATA2", "TDATA3", "TDATA4"};
    if (is(key, "ON"))
        return s.isKind(u"SKILLMENU");
    return std::any_of(std::begin(keys), std::end(keys), [key](const char *k) { return is(key, k); });
}

// The lines of text, each without its line end.
QList<QStringView> linesOf(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    // Runs one step past the end so that the last line is added without a line feed after it;
    // empty text thus gives one empty line. The views point into text, which must outlive them.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\n')
            continue;
        QStringView l = text.mid(start, i - start);
        if (l.endsWith(u'\r'))
            l.chop(1);
        lines.append(l);
        start = i + 1;
    }
    return lines;
}

bool isHeader(QStringView line)
{
    const QStringView t = line.trimmed();
    return t.startsWith(u'[');
}

// The word of name characters around column of s (a column just past it
// counts), with where it starts; empty when there is none.
QStringView wordAt(QStringView s, qsizetype column, qsizetype *start)
{
    if (column < 0 || column > s.size())
        return {};
    // Grows both ways from the column. The left side looks at the character before it, which is
    // what finds a word when the caret is just past its end: in "10 i_ingot", column 5 gives start
    // 3 and i_ingot, and column 2 gives 10.
    qsizetype from = column, to = column;
    while (from > 0 && ScriptName::isNameChar(s[from - 1].unicode()))
        --from;
    while (to < s.size() && ScriptName::isNameChar(s[to].unicode()))
        ++to;
    *start = from;
    return s.mid(from, to - from);
}

QString upper(QStringView s)
{
    return s.toString().toUpper();
}

// The section holding line (1-based) of lines: its header's line and the
// section read from it, or none before the first header.
std::optional<Section> sectionAround(const QList<QStringView> &lines, int line)
{
    int header = line - 1;
    while (header >= 0 && !isHeader(lines[header]))
        --header;
    if (header < 0)
        return std::nullopt;
    int end = line;
    while (end < lines.size() && !isHeader(lines[end]))
        ++end;
    QString chunk;
    for (int i = header; i < end; ++i)
        chunk += lines[i].toString() + u'\n';
    QList<Section> read = ScriptParse::parse(chunk);
    if (read.isEmpty())
        return std::nullopt;
    Section s = read.takeFirst();
    s.line += header;
    s.lastLine += header;
    for (Line &l : s.lines)
        l.line += header;
    return s;
}

// The name of a section in text whose header is at line: its NAME= value.
QString nameOfSection(const QList<Section> &sections, int line)
{
    for (const Section &s : sections)
        if (s.line == line)
            for (const Line &l : s.lines)
                if (is(l.key, "NAME"))
                    return l.value;
    return {};
}

} // namespace

std::optional<Section> sectionAt(QStringView text, int line)
{
    const QList<QStringView> lines = linesOf(text);
    if (line < 1 || line > lines.size())
        return std::nullopt;
    return sectionAround(lines, line);
}

bool isUseWord(QStringView word)
{
    if (word.isEmpty() || (word.front() >= u'0' && word.front() <= u'9'))
        return false;
    bool underscore = false;
    for (QChar c : word) {
        if (!ScriptName::isNameChar(c.unicode()))
            return false;
        underscore = underscore || c == u'_';
    }
    return underscore;
}

std::optional<NameAt> nameAt(QStringView text, int line, int column)
{
    const QList<QStringView> lines = linesOf(text);
    if (line < 1 || line > lines.size())
        return std::nullopt;
    const std::optional<Section> found = sectionAround(lines, line);
    if (!found || found->isKind(u"COMMENT"))
        return std::nullopt;
    const Section &s = *found;
    NameAt at;
    at.line = line;
    at.sectionKind = upper(s.kind);
    const auto on = [column](int start, qsizetype length) { return column >= start && column <= start + length; };

    if (line == s.line) {
        if (!s.name.isEmpty() && on(s.nameColumn, s.name.size())
            && ScriptParse::headerDefinesName(QStringView(s.kind), !s.args.isEmpty())) {
            at.name = s.name;
            // The kind goes into the key because a number is no name by itself: 1be9 as an item
            // has the key itemdef 1be9, the same that ID=01be9 in an ITEMDEF gets below.
            at.key = ScriptParse::nameKey(s.kind, s.name);
            at.column = s.nameColumn;
            at.defining = true;
        } else {
            // [REGIONTYPE r_rock t_rock]: the type it takes.
            for (qsizetype i = 0; i < s.args.size(); ++i)
                if (on(s.argColumns.value(i), s.args[i].size()) && isUseWord(s.args[i])) {
                    at.name = s.args[i];
                    at.key = ScriptParse::nameKey({}, s.args[i]);
                    at.column = s.argColumns.value(i);
                }
        }
        if (at.name.isEmpty())
            return std::nullopt;
        at.length = int(at.name.size());
        return at;
    }

    const auto l = std::ranges::find(s.lines, line, &Line::line);
    if (l == s.lines.end())
        return std::nullopt;
    if (s.definesPerLine() && on(l->keyColumn, l->key.size())) {
        at.name = l->key;
        at.key = ScriptParse::nameKey({}, l->key);
        at.column = l->keyColumn;
        at.length = int(l->key.size());
        at.defining = true;
        return at;
    }
    qsizetype start = 0;
    // A caret on the key or the '=' gives a negative column here, which wordAt answers with an
    // empty word, so the keys of ordinary sections are not taken for names. In ID=i_ore_iron the
    // value starts at column 3; a caret at 6 is column 3 of the value, start is 0 and the name's
    // column is 3.
    const QStringView word = wordAt(l->value, column - l->valueColumn, &start);
    if (word.isEmpty())
        return std::nullopt;
    at.lineKey = l->key;
    at.name = word.toString();
    at.column = int(l->valueColumn + start);
    at.length = int(word.size());
    const bool defname = is(l->key, "DEFNAME") || is(l->key, "DEFNAME2");
    // The first word of the value is the new name, and it needs no '_' because this returns before
    // that test. In a [DEFNAME] section a line whose key is DEFNAME defines that word, not its
    // value.
    if (defname && start == 0 && !s.definesPerLine()) {
        at.key = ScriptParse::nameKey({}, word);
        at.defining = true;
        return at;
    }
    if (ScriptParse::isNumber(word)) {
        // ID=01be9: an item (a character) by its number.
        if (is(l->key, "ID") && (s.isKind(u"ITEMDEF") || s.isKind(u"CHARDEF")) && l->value.size() == word.size()) {
            at.key = ScriptParse::nameKey(s.kind, word);
            return at;
        }
        return std::nullopt;
    }
    // A word with a '_' counts under any key; one without it must start with a letter and stand
    // under a key of namesByKey.
    if (!isUseWord(word) && !(namesByKey(l->key, s) && word.front().isLetter()))
        return std::nullopt;
    at.key = ScriptParse::nameKey({}, word);
    return at;
}

Definitions definitions(const ShardIndex *index, QStringView text, const QString &textFile, const QString &key)
{
    Definitions d;
    const bool tables = index && index->hasTables();
    QString inShard;
    int textOrder = -1;
    if (index && !textFile.isEmpty()) {
        inShard = index->relative(textFile);
        textOrder = index->loadOrder(textFile);
    }
    if (index) {
        // Only the file last added is remembered, so one entry a file depends on the index giving
        // a file's places side by side.
        QString lastFile;
        for (const ShardIndex::Place &p : index->definitions(key)) {
            // One a file: an item's header and its DEFNAME= are one definition;
            // and the file the text replaces is left to the text.
            if (p.file == lastFile || (!inShard.isEmpty() && p.file == inShard))
                continue;
            lastFile = p.file;
            d.all.append({p.file, p.line, 0, p.kind, p.order, !tables || p.loaded(), {}});
        }
    }
    // The text loads where its file does; a text with no file yet comes last.
    const bool textLoads = !tables || inShard.isEmpty() || textOrder >= 0;
    const QList<Section> sections = ScriptParse::parse(text);
    // A section counts once even when its header and its DEFNAME= give the same key. Where each
    // line defines, two lines of one name are two definitions, and the later one wins.
    int lastSection = -1;
    for (qsizetype i = 0; i < sections.size(); ++i)
        for (const ScriptParse::Name &n : ScriptParse::definedNames(sections[i]))
            if (n.key == key && (i != lastSection || sections[i].definesPerLine())) {
                lastSection = int(i);
                d.all.append({{}, n.line, n.column, upper(sections[i].kind), textOrder, textLoads,
                              nameOfSection(sections, sections[i].line)});
            }
    const auto rank = [&](const Definition &def) {
        // Those not loaded last; the text where its file loads, else after
        // the shard's (without spheretables.scp, after them all).
        const bool text = def.file.isEmpty();
        const int order = text ? (textOrder >= 0 ? textOrder : std::numeric_limits<int>::max()) : def.order;
        return std::tuple(!def.loaded, tables ? order : int(text));
    };
    // With shard files at orders 2 and 5 and the text replacing the one at 3, the result is 2, 3,
    // 5 and kept is 2, the file at 5. The sort must be stable: without tables the shard's places
    // all rank equal and keep the order the index gave them.
    std::ranges::stable_sort(d.all, {}, rank);
    for (qsizetype i = 0; i < d.all.size(); ++i)
        if (d.all[i].loaded)
            d.kept = int(i);
    return d;
}

QList<Use> uses(const ShardIndex *index, QStringView text, const QString &textFile, const QString &key)
{
    QList<Use> found;
    if (index) {
        const QString inShard = textFile.isEmpty() ? QString() : index->relative(textFile);
        for (const ShardIndex::Use &u : index->uses(key))
            if (inShard.isEmpty() || u.file != inShard)
                found.append({u.file, u.line, u.column});
    }
    // The text's, read as the index reads a file: the values of the lines of
    // sections, past their key, but DEFNAME= and comments.
    const QList<QStringView> lines = linesOf(text);
    bool reading = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView l = lines[i];
        qsizetype q = 0;
        while (q < l.size() && (l[q] == u' ' || l[q] == u'\t'))
            ++q;
        if (q == l.size() || l.mid(q).startsWith(u"//"))
            continue;
        if (l[q] == u'[') {
            // Takes the kind from between the '[' and the first space or ']': both [EOF] and [ EOF
            // ] give EOF. The header's own words are skipped with the line, so t_rock in
            // [REGIONTYPE r_rock t_rock] is not a use.
            const QStringView kind = l.mid(q + 1).trimmed().split(u' ').value(0).split(u']').value(0);
            reading = !(is(kind, "COMMENT") || is(kind, "DEFNAME") || is(kind, "TYPEDEFS") || is(kind, "RESDEFNAME"));
            if (is(kind, "EOF"))
                break;
            continue;
        }
        if (!reading)
            continue;
        qsizetype keyEnd = q;
        while (keyEnd < l.size() && l[keyEnd] != u' ' && l[keyEnd] != u'\t' && l[keyEnd] != u'='
               && !l.mid(keyEnd).startsWith(u"//"))
            ++keyEnd;
        const QStringView lineKey = l.mid(q, keyEnd - q);
        if (is(lineKey, "DEFNAME") || is(lineKey, "DEFNAME2"))
            continue;
        // Searching from keyEnd also covers a comment that touches the key: end then equals keyEnd
        // and no word is read.
        qsizetype end = l.indexOf(u"//", keyEnd);
        if (end < 0)
            end = l.size();
        for (qsizetype c = keyEnd; c < end;) {
            if (!ScriptName::isNameChar(l[c].unicode())) {
                ++c;
                continue;
            }
            const qsizetype w = c;
            while (c < end && ScriptName::isNameChar(l[c].unicode()))
                ++c;
            const QStringView word = l.mid(w, c - w);
            // The key is built without a kind and a word that starts with a digit is refused, so a
            // key such as itemdef 1be9 finds no use in the text. A name written twice on a line is
            // added twice.
            if (isUseWord(word) && ScriptParse::nameKey({}, word) == key)
                found.append({{}, int(i + 1), int(w)});
        }
    }
    return found;
}

namespace {

std::optional<QString> fileText(const ShardIndex &index, const QString &file)
{
    const FolderWalk::Read read = FolderWalk::readRegular(QFile::encodeName(index.folder() + u'/' + file));
    if (!read.error.isEmpty())
        return std::nullopt;
    // Latin-1 gives each byte a character, so it takes any bytes that are not valid UTF-8.
    return ScriptParse::isUtf8(read.bytes) ? QString::fromUtf8(read.bytes) : QString::fromLatin1(read.bytes);
}

} // namespace

QHash<int, QString> linesOfFile(const ShardIndex &index, const QString &file, const QList<int> &lines)
{
    QHash<int, QString> found;
    const std::optional<QString> text = fileText(index, file);
    if (!text)
        return found;
    // These are views into text, which ends with this function, so the wanted lines are copied
    // out. The file is read once for all of them.
    const QList<QStringView> all = linesOf(*text);
    for (const int l : lines)
        if (l >= 1 && l <= all.size())
            found.insert(l, all[l - 1].toString());
    return found;
}

QString sectionNameInFile(const ShardIndex &index, const QString &file, int line)
{
    const std::optional<QString> text = fileText(index, file);
    if (!text)
        return {};
    const std::optional<Section> s = sectionAround(linesOf(*text), line);
    if (!s)
        return {};
    for (const Line &l : s->lines)
        if (is(l.key, "NAME"))
            return l.value;
    return {};
}

} // namespace NameLookup
