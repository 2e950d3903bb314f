#pragma once

// Where the server ends a <...> expression in a line. Its reader does not
// count brackets: inside an expression a nested <...> is replaced by its value
// and the next '>' closes the outer one, so <EVAL (<LOCAL.A>> - 2) * 2> is
// <EVAL (7> followed by the text " - 2) * 2>". A QVAL ignores brackets until
// its '?', so <QVAL (<A> >= 4)? 1 : 2> is read whole. Where an expression is
// meant to end, the server's own skipping of a <...> says: it passes over
// what stands in parentheses and a ">> " shift.
//
// The reading follows the server's, with every value taken to hold no '<' or
// '>' of its own (a value is not known before the script runs).

#include <QList>
#include <QStringView>

namespace Expressions {

struct EarlyEnd
{
    qsizetype start;     // the '<' that opens it
    qsizetype serverEnd; // the '>' the server closes it with
    qsizetype end;       // one past the '>' that was meant to close it
};

// The expressions of one line's text (its comment cut off) that the server
// closes before the '>' meant to close them.
QList<EarlyEnd> endedEarly(QStringView text);

} // namespace Expressions
