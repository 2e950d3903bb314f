/*
 * Finds where the server reads a section's text otherwise than it looks. section has to be called
 * in file order, because m_comment carries the open comment from one call to the next; it then
 * hands the lines of sections other than COMMENT to expressions, which adds a finding for an
 * expression that ends early.
 */
#include "readrules.h"

#include "expressions.h"

#include <QCoreApplication>

namespace {

struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(Findings)
};

} // namespace

void ReadRules::section(const ScriptParse::Section &s, QList<Finding> &out)
{
    if (s.indented && m_comment) {
        // An example header indented in a comment's prose: the server reads
        // it as a section, and the prose after it as that section's keys.
        const qsizetype end = s.args.isEmpty() ? s.nameColumn + s.name.size()
                                               : s.argColumns.last() + s.args.last().size();
        const QString comment = m_comment->name.isEmpty() ? u"[COMMENT]"_qs : u"[COMMENT "_qs + m_comment->name + u']';
        out.append({Finding::Kind::Misread, s.line, s.column, int(end - s.column),
                    Texts::tr("This header is inside the text of %1 (line %2), but the server skips the blanks "
                              "before its [ and reads it as a section, with the lines after it as its keys. Write // "
                              "before it to keep it text.")
                        .arg(comment)
                        .arg(m_comment->line)});
    } else if (!s.indented) {
        // A header at the start of its line ends the open comment. An indented one leaves it open,
        // so a second example header in the same prose is found too.
        m_comment.reset();
        if (s.isKind(u"COMMENT"))
            m_comment = Comment{s.line, s.name};
    }
    if (s.isKind(u"COMMENT"))
        return;
    for (const ScriptParse::Line &l : s.lines)
        expressions(l, out);
}

void ReadRules::expressions(const ScriptParse::Line &l, QList<Finding> &out) const
{
    const auto look = [&](QStringView text, int column) {
        // serverEnd is the last character the server takes: with start 0, serverEnd 4 and end 9,
        // the first part is characters 0 to 4 and the rest 5 to 8.
        for (const Expressions::EarlyEnd &e : Expressions::endedEarly(text))
            out.append({Finding::Kind::Misread, l.line, int(column + e.start), int(e.end - e.start),
                        Texts::tr("The server ends this expression at `%1`: the rest, `%2`, is read as plain text.")
                            .arg(text.sliced(e.start, e.serverEnd + 1 - e.start),
                                 text.sliced(e.serverEnd + 1, e.end - e.serverEnd - 1))});
    };
    look(l.key, l.keyColumn);
    look(l.value, l.valueColumn);
}
