#include "singlelinefield.h"

namespace {

// Every character that ends a line somewhere: in a script file, in Unicode's
// line breaking, or in Qt's text document, which takes U+FDD0 and U+FDD1 for
// frame boundaries and so for paragraph breaks.
bool breaksLine(char16_t c)
{
    switch (c) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u'\u0085':
    case u'\u2028':
    case u'\u2029':
    case u'\uFDD0':
    case u'\uFDD1':
        return true;
    default:
        return false;
    }
}

} // namespace

QValidator::State SingleLineFieldValidator::validate(QString &input, int &pos) const
{
    QString out;
    out.reserve(input.size());
    int newPos = pos;
    const qsizetype size = input.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = input.at(i);
        bool dropped = false;
        if (c == u'\r' && i + 1 < size && input.at(i + 1) == u'\n') {
            dropped = true; // the '\n' that follows writes the one space
        } else if (c.isHighSurrogate() ? !(i + 1 < size && input.at(i + 1).isLowSurrogate())
                                       : c.isLowSurrogate() && !(i > 0 && input.at(i - 1).isHighSurrogate())) {
            // Half a character: what is left when the field's length limit
            // cuts a pair in two. Saved, it would be U+FFFD.
            dropped = true;
        }
        if (dropped) {
            if (i < pos)
                --newPos;
            continue;
        }
        out += breaksLine(c.unicode()) ? QChar(u' ') : c;
    }
    input = out;
    pos = newPos;
    return Acceptable;
}
