#pragma once

// The characters that would start a new line somewhere a field value goes:
// in the saved file (CR, LF, VT, FF, NEL, the Unicode line and paragraph
// separators) or in the script window's document (U+FDD0 and U+FDD1, which
// Qt's text documents take as block breaks). A single-line value never holds
// one: the fields turn each into a space, the command line refuses it.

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

} // namespace FieldText
