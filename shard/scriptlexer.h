#pragma once

// Reads a script's text for its colours, the way the server reads it: a
// section header ([ITEMDEF i_fire_axe], the kind apart from the name and any
// further words), or a key, an optional '=' and a value, in which numbers,
// ranges ({100 120}) and <...> expressions stand out; ON= lines open a
// trigger and "//" comments out the rest of any line. The text of a
// [COMMENT ...] section, and everything after [EOF], is never read by the
// server and reads as a comment.
//
// The reading is line by line, each line's from the state the line before
// left: a text box's line (a paragraph) may hold line separators that a save
// writes as line ends, and each starts a line here too.

#include <QStringView>

#include <cstdint>
#include <vector>

namespace ScriptLexer {

enum class Token : std::uint8_t {
    SectionKind, // the brackets and the kind: [ITEMDEF ]
    SectionName, // the name and any further words
    Key,
    Equals,
    Value,
    Number,     // 10, 90.0, 0077a (hex), -5, and the braces of a range
    Expression, // <SRC.NAME>, nested ones included
    Trigger,    // the whole ON= line
    Comment,
};
inline constexpr int tokenCount = int(Token::Comment) + 1;

// What one line leaves for the next.
enum class State : std::uint8_t {
    Read,    // in a section the server reads, or before the first
    Unread,  // in a [COMMENT] section: up to the next header
    Ended,   // after [EOF]: to the end of the file
};

struct Run
{
    qsizetype start, length;
    Token token;
    friend bool operator==(const Run &, const Run &) = default;
};
using Runs = std::vector<Run>;

// Replaces runs with the runs of text (one line of a text box or of a
// file), in order and apart, read from the state before; characters in no
// run (spaces, junk, line breaks) have no colour of their own. Returns the
// state after its last line.
State read(QStringView text, State before, Runs &runs);

} // namespace ScriptLexer
