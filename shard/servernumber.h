#pragma once

// How the server's expression reader takes a plain number, so that a value it
// would read otherwise than written can be said before it loads: a leading 0
// makes the rest hex and the hex digits stop at the first other character
// (0x455 is 0, then junk); decimal digits skip any '.' (94.6 is 946); a number
// beyond 64 bits is -1; '-' negates what follows; a text that is no number nor
// name is an undefined symbol, read as 0. What a key keeps of the result is its
// own: a hue (COLOR=) its low 16 bits.

#include <QString>
#include <QStringView>

#include <optional>

namespace ServerNumber {

struct Read
{
    qint64 value = 0;
    qsizetype length = 0;  // of the text the number took; the rest is left over
    bool overflow = false; // beyond 64 bits, so read as -1
};

// The number at the start of text ('-' and '+' signs before it included);
// nothing when text does not start with one.
std::optional<Read> read(QStringView text);

// A hue as the server writes it back: hex with a leading 0, in capitals (00, 0FFFB).
QString hueText(quint16 hue);

// Why a COLOR= value, empty or one word that is not a name, is read as
// another hue than written: one sentence that says the hue read and what to
// write instead (itself read as written). Empty when it is read as written,
// or is an expression the server works out (<...>, {lo hi}, a|b).
QString hueMisread(QStringView value);

} // namespace ServerNumber
