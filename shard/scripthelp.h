#pragma once

// One line on what the server does with a section kind or a key that
// Kestrith writes, as the server was measured to do it (55i and Source-X
// alike), for the script window's tooltip.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace ScriptHelp {

struct Help
{
    QString text;
    int line = 0;   // 1-based
    int column = 0; // of the word it is about, in the line
    int length = 0;
};

// The help about the section kind of a header, or the key of a line, at
// column of line (1-based) of text; none elsewhere, and for words it has
// nothing to say about.
std::optional<Help> at(QStringView text, int line, int column);

// The keys a section of kind takes that Kestrith knows (ITEMDEF: ID, TYPE,
// NAME, ...), in the order a script usually has them; empty for another kind.
QStringList keysOf(QStringView kind);

// The kind of section whose names a key's value names (RESOURCES: ITEMDEF,
// TYPE: TYPEDEF), in a section of sectionKind; empty when it names none.
QString kindNamedBy(QStringView key, QStringView sectionKind);

} // namespace ScriptHelp
