#include "scriptlexer.h"

#include "core/scripttext.h"

#include <QVarLengthArray>

#include <algorithm>

namespace ScriptLexer {
namespace {

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The characters of a word that may be a number: 90.0, 0077a, i_ingot_fire.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The server reads a number with a leading 0 as hex (0077a); any other is
// decimal, with at most one point (90.0).
bool isNumber(QStringView word)
{
    if (word.isEmpty())
        return false;
    if (word.front() == u'0')
        return std::all_of(word.begin(), word.end(), isHexDigit)
            || (word.size() > 1 && word.count(u'.') == 1
                && std::all_of(word.begin(), word.end(), [](QChar c) { return isDigit(c) || c == u'.'; }));
    bool point = false;
    for (const QChar c : word) {
        if (c == u'.' && !point)
            point = true;
        else if (!isDigit(c))
            return false;
    }
    return word != u".";
}

bool isRange(QStringView inside)
{
    const QStringView trimmed = inside.trimmed();
    if (trimmed.isEmpty())
        return false;
    for (const QStringView word : trimmed.tokenize(u' ', Qt::SkipEmptyParts))
        if (!isNumber(word.startsWith(u'-') ? word.sliced(1) : word))
            return false;
    return true;
}

// A '<' opens an expression when something other than a space or '=' follows:
// "<SRC.STR> <= 10" holds one expression and a comparison.
bool opensExpression(QStringView line, qsizetype i, qsizetype end)
{
    return line.at(i) == u'<' && i + 1 < end && !isSpace(line.at(i + 1)) && line.at(i + 1) != u'=';
}

// A line's tokens, one to a character (-1: none).
class Line
{
public:
    Line(QStringView line, QVarLengthArray<qint8, 512> &tokens) : m_line(line), m_tokens(tokens)
    {
        m_tokens.resize(line.size());
        std::fill(m_tokens.begin(), m_tokens.end(), qint8(-1));
    }

    State read(State before);

private:
    void paint(qsizetype start, qsizetype count, Token token)
    {
        std::fill_n(m_tokens.begin() + start, count, qint8(token));
    }
    State header(qsizetype i, qsizetype end);
    void keyAndValue(qsizetype i, qsizetype end);

    QStringView m_line;
    QVarLengthArray<qint8, 512> &m_tokens;
};

State Line::read(State before)
{
    const QStringView line = m_line;
    qsizetype i = 0;
    while (i < line.size() && isSpace(line.at(i)))
        ++i;
    if (i == line.size())
        return before;
    // Text the server skips, up to a header that ends a [COMMENT] section.
    if (before == State::Ended || (before == State::Unread && line.at(i) != u'[')) {
        paint(i, line.size() - i, Token::Comment);
        return before;
    }

    const qsizetype comment = line.indexOf(u"//", i);
    const qsizetype end = comment < 0 ? line.size() : comment;
    if (comment >= 0)
        paint(comment, line.size() - comment, Token::Comment);
    if (i == end)
        return before;
    if (line.at(i) == u'[')
        return header(i, end);
    keyAndValue(i, end);
    return before;
}

// [KIND NAME ARGS...]; whatever follows the ']' the server ignores.
State Line::header(qsizetype i, qsizetype end)
{
    paint(i, 1, Token::SectionKind);
    qsizetype j = i + 1;
    QStringView kind;
    while (j < end && m_line.at(j) != u']') {
        if (isSpace(m_line.at(j))) {
            ++j;
            continue;
        }
        const qsizetype word = j;
        while (j < end && !isSpace(m_line.at(j)) && m_line.at(j) != u']')
            ++j;
        const bool first = kind.isNull();
        if (first)
            kind = m_line.sliced(word, j - word);
        paint(word, j - word, first ? Token::SectionKind : Token::SectionName);
    }
    if (j < end)
        paint(j, 1, Token::SectionKind);
    if (kind.compare(u"COMMENT", Qt::CaseInsensitive) == 0)
        return State::Unread;
    if (kind.compare(u"EOF", Qt::CaseInsensitive) == 0)
        return State::Ended;
    return State::Read;
}

// KEY=VALUE, KEY = VALUE, or KEY VALUE (a [DEFNAME] line, a verb in a trigger).
void Line::keyAndValue(qsizetype i, qsizetype end)
{
    const QStringView line = m_line;
    qsizetype keyEnd = i;
    while (keyEnd < end && !isSpace(line.at(keyEnd)) && line.at(keyEnd) != u'=')
        ++keyEnd;
    qsizetype v = keyEnd;
    while (v < end && isSpace(line.at(v)))
        ++v;
    qsizetype equals = -1;
    if (v < end && line.at(v) == u'=') {
        equals = v++;
        while (v < end && isSpace(line.at(v)))
            ++v;
    }

    if (line.sliced(i, keyEnd - i).compare(u"ON", Qt::CaseInsensitive) == 0) {
        paint(i, end - i, Token::Trigger);
        return;
    }

    paint(i, keyEnd - i, Token::Key);
    if (equals >= 0)
        paint(equals, 1, Token::Equals);
    if (v < end)
        paint(v, end - v, Token::Value);

    // Numbers and ranges within the value.
    for (qsizetype j = v; j < end;) {
        const QChar c = line.at(j);
        if (c == u'{' || c == u'}') {
            // {100 120} is one range; {i_a 1 i_b 2} a weighted choice whose
            // braces and weights stand out.
            const qsizetype close = c == u'{' ? line.sliced(j, end - j).indexOf(u'}') : -1;
            if (close > 0 && isRange(line.sliced(j + 1, close - 1))) {
                paint(j, close + 1, Token::Number);
                j += close + 1;
            } else {
                paint(j++, 1, Token::Number);
            }
            continue;
        }
        if (!isWordChar(c)) {
            ++j;
            continue;
        }
        qsizetype start = j;
        while (j < end && isWordChar(line.at(j)))
            ++j;
        if (isNumber(line.sliced(start, j - start))) {
            if (start > v && line.at(start - 1) == u'-' && (start - 1 == v || !isWordChar(line.at(start - 2))))
                --start;
            paint(start, j - start, Token::Number);
        }
    }

    // Expressions, in the key (TAG.<ARGS>) as in the value; a '<' never
    // closed is left as it is.
    for (qsizetype j = i; j < end; ++j) {
        if (!opensExpression(line, j, end))
            continue;
        int depth = 0;
        qsizetype k = j;
        for (; k < end; ++k) {
            if (opensExpression(line, k, end))
                ++depth;
            else if (line.at(k) == u'>' && --depth == 0)
                break;
        }
        if (k == end)
            break;
        paint(j, k + 1 - j, Token::Expression);
        j = k;
    }
}

bool isLineEnd(QChar c)
{
    return ScriptText::isLineBreak(c) || c == u'\n' || c == u'\r';
}

} // namespace

State read(QStringView text, State before, Runs &runs)
{
    runs.clear();
    QVarLengthArray<qint8, 512> tokens;
    State state = before;
    for (qsizetype from = 0; from <= text.size();) {
        qsizetype to = from;
        while (to < text.size() && !isLineEnd(text.at(to)))
            ++to;
        state = Line(text.sliced(from, to - from), tokens).read(state);
        for (qsizetype i = 0; i < tokens.size();) {
            const qint8 token = tokens[i];
            qsizetype end = i + 1;
            while (end < tokens.size() && tokens[end] == token)
                ++end;
            if (token >= 0)
                runs.push_back({from + i, end - i, Token(token)});
            i = end;
        }
        from = to + 1;
    }
    return state;
}

} // namespace ScriptLexer
