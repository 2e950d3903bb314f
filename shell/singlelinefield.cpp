#include "singlelinefield.h"

#include "core/fieldtext.h"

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
        out += FieldText::isUnwanted(c.unicode()) ? QChar(u' ') : c;
    }
    input = out;
    pos = newPos;
    return Acceptable;
}
