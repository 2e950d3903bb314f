#include "expressions.h"

namespace Expressions {
namespace {

bool isWhitespace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r') || u == 0xA0;
}

bool isAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool startsQval(QStringView s, qsizetype at)
{
    return s.sliced(std::min(at, s.size())).startsWith(u"QVAL", Qt::CaseInsensitive);
}

// One past the '>' that closes the <...> at start, or start when nothing
// does: what the server skips as one expression. Brackets inside
// parentheses are passed over, and so are "<< " and " >> " as operators.
qsizetype skipEnclosed(QStringView s, qsizetype start)
{
    const auto at = [&s](qsizetype i) { return i < s.size() ? s[i] : QChar(); };
    bool opened = false;
    int angular = 0, round = 0;
    for (qsizetype p = start; p < s.size(); ++p) {
        const QChar ch = s[p];
        if (isWhitespace(ch))
            continue;
        if (ch == u'(') {
            ++round;
        } else if (ch == u')') {
            --round;
        } else if (round == 0 && ch == u'<') {
            if (at(p + 1) == u'<' && p + 2 < s.size() && isWhitespace(s[p + 2])) {
                p += 2;
            } else {
                opened = true;
                ++angular;
            }
        } else if (round == 0 && ch == u'>') {
            const bool shift = at(p + 1) == u'>' && p + 2 < s.size() && isWhitespace(s[p + 2])
                && (p == start || (angular > 0 && isWhitespace(s[p - 1])));
            if (shift) {
                p += 2;
            } else if (--angular == 0 && opened) {
                return p + 1;
            }
        }
    }
    return start;
}

// The server's pass over a line, without putting in any value. Each call
// stands for one of its nested calls, on the text from `from`.
class Reader
{
public:
    explicit Reader(QStringView s) : m_s(s) {}

    enum Flags { TopLevel = 0, OneOnly = 2, QvalEnd = 4 };

    // Returns where the pass stopped, as the server's position in the line.
    qsizetype read(qsizetype from, int flags)
    {
        enum class Qval { None, Condition, Returns, End } qval = Qval::None;
        int qvalBrackets = 0;
        qsizetype begin = 0;
        qsizetype i = from;
        for (; i < m_s.size(); ++i) {
            const QChar ch = m_s[i];
            if (!m_inBrackets) {
                if (ch != u'<')
                    continue;
                const QChar next = at(i + 1);
                if (next != u'<' && !isAlnum(next))
                    continue; // an operator such as <=
                if (next == u'<' && i + 3 < m_s.size() && isWhitespace(m_s[i + 2])) {
                    // "<< " with more text after it is a shift. (The server
                    // looks for that text from the fifth character of the
                    // text it was given, not from here.)
                    qsizetype rest = from + 4;
                    while (rest < m_s.size() && isWhitespace(m_s[rest]))
                        ++rest;
                    if (from + 4 < m_s.size() && rest < m_s.size()) {
                        i += 2;
                        continue;
                    }
                }
                begin = i;
                m_inBrackets = true;
                if (startsQval(m_s, i + 1)) {
                    ++qvalBrackets;
                    qval = Qval::Condition;
                    i += 4;
                }
                continue;
            }

            if (ch == u'?' && qval == Qval::Condition) {
                qval = Qval::Returns;
                continue;
            }

            if (ch == u'<') {
                if (at(i + 1) == u'<' && skipEnclosed(m_s, i) == i) {
                    ++i; // a shift
                    continue;
                }
                if (qval != Qval::None) {
                    if (startsQval(m_s, i + 1)) {
                        m_inBrackets = false;
                        i = read(i, QvalEnd);
                        m_inBrackets = true;
                        continue;
                    }
                    if (qval == Qval::Returns)
                        ++qvalBrackets;
                    continue;
                }
                if (++m_depth > 32)
                    return m_s.size(); // the server gives up here
                m_inBrackets = false;
                i = read(i, OneOnly);
                m_inBrackets = true;
                --m_depth;
                continue;
            }

            if (ch != u'>')
                continue;
            if (qval == Qval::Condition)
                continue; // brackets before the '?' are the condition's
            if (qval == Qval::Returns) {
                if (--qvalBrackets != 0)
                    continue;
                if (flags & QvalEnd) {
                    m_inBrackets = false;
                    return i;
                }
                qval = Qval::End;
            }
            m_inBrackets = false;
            qval = Qval::None;
            if (flags == TopLevel)
                m_closed.append({begin, i});
            if (flags & OneOnly)
                return i;
        }
        if (flags == TopLevel && m_inBrackets)
            m_closed.append({begin, -1});
        m_inBrackets = false;
        return i;
    }

    // The expressions the outermost pass opened: where each opens and the
    // '>' it was closed with (-1 when never).
    QList<std::pair<qsizetype, qsizetype>> m_closed;

private:
    QChar at(qsizetype i) const { return i < m_s.size() ? m_s[i] : QChar(); }

    QStringView m_s;
    bool m_inBrackets = false; // shared by the nested passes, as the server's is
    int m_depth = 0;
};

} // namespace

QList<EarlyEnd> endedEarly(QStringView text)
{
    QList<EarlyEnd> found;
    if (!text.contains(u'<'))
        return found;
    Reader reader(text);
    reader.read(0, Reader::TopLevel);
    for (const auto &[start, serverEnd] : reader.m_closed) {
        const qsizetype meant = skipEnclosed(text, start);
        if (serverEnd >= 0 && meant > serverEnd + 1)
            found.append({start, serverEnd, meant});
    }
    return found;
}

} // namespace Expressions
