#pragma once

// The characters a single-line field value never holds, for the fields (which
// turn each into one space) and the command line (which refuses it), and how
// a message shows a text that may hold them.
//
// Line breaks: what would start a new line somewhere a value goes, in the
// saved file (CR, LF, VT, FF, NEL, the Unicode line and paragraph separators)
// or in the script window's document (U+FDD0 and U+FDD1, which Qt's text
// documents take as block breaks).
// Controls: the rest of C0 (a tab included), DEL and C1, which the server
// reads as they are but no one sees.
// Invisible characters: zero-width spaces and joiners, the byte order mark
// and the bidirectional controls, which make a value read other than it is
// written (a name that looks like "i_gold" and is not).

#include <QString>
#include <QStringView>

namespace FieldText {

constexpr bool isLineBreak(char32_t c)
{
    switch (c) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x85:
    case 0x2028:
    case 0x2029:
    case 0xFDD0:
    case 0xFDD1:
        return true;
    default:
        return false;
    }
}

constexpr bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

constexpr bool isInvisible(char32_t c)
{
    return (c >= 0x200B && c <= 0x200D) || c == 0xFEFF || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069);
}

// Anything above: what a field turns into a space.
constexpr bool isUnwanted(char32_t c)
{
    return isLineBreak(c) || isControl(c) || isInvisible(c);
}

inline QString codePoint(char32_t c)
{
    return QStringLiteral("U+%1").arg(uint(c), 4, 16, QChar(u'0')).toUpper();
}

// The text as a one-line message shows it: a line break, control or
// invisible character (or half a surrogate pair) becomes \n, \r, \t or its
// code point, so that the message stays one line and shows what is there.
inline QString shown(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c == u'\n') {
            out += u"\\n";
        } else if (c == u'\r') {
            out += u"\\r";
        } else if (c == u'\t') {
            out += u"\\t";
        } else if (isUnwanted(c.unicode()) || c.isSurrogate()) {
            out += codePoint(c.unicode());
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace FieldText
