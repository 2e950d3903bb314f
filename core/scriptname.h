#pragma once

// The server reads a name only as letters, digits and '_': a space ends it,
// and an accent or a '-' makes it refuse the definition. The name form is what
// a typed name becomes wherever a script writes it into a name.

#include <QString>
#include <QStringView>

namespace ScriptName {

// Lower-case ASCII letters, digits and '_': an accented letter becomes its
// plain letter (NFD, combining marks dropped), every other run of characters
// becomes one '_' (joined with any '_' typed beside it), and none is added at
// either end. "Dull Copper" -> "dull_copper", "Rose-Gold" -> "rose_gold".
// Text that is already a name form comes back unchanged.
QString of(QStringView typed);

// Whether typed gives a script name at all: a letter or digit is left.
bool givesName(QStringView typed);

// The longest name the server registers: a DEFNAME of more characters is
// refused ("too long. Aborting registration").
constexpr qsizetype maxLength = 128;

// What the server reads of typed written after a key (NAME=Star//Fire Ore):
// "//" starts a comment wherever it stands, so the text before it, trimmed.
// typed itself when it holds no "//".
QStringView readPart(QStringView typed);

// Whether c may stand in a name.
constexpr bool isNameChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

} // namespace ScriptName
