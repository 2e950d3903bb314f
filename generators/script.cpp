#include "script.h"

#include <algorithm>

namespace Script {

QString lowered(const QString &fieldValue)
{
    return fieldValue.toLower();
}

} // namespace Script

ScriptTemplate::ScriptTemplate(const QStringList &lines, const ItemKind *kind)
{
    // Literal text between two fields, line breaks and the kind's texts
    // included, is kept as one piece.
    const auto literal = [this](const QString &text) {
        if (!m_pieces.isEmpty() && m_pieces.last().type == Piece::Literal)
            m_pieces.last().text += text;
        else
            m_pieces.append({Piece::Literal, text});
    };
    for (qsizetype l = 0; l < lines.size(); ++l) {
        if (l > 0)
            literal(Script::lineBreak.toString());
        const QString &line = lines.at(l);
        qsizetype pos = 0;
        while (pos < line.size()) {
            const qsizetype open = line.indexOf(u'{', pos);
            if (open < 0) {
                literal(line.mid(pos));
                break;
            }
            if (open > pos)
                literal(line.mid(pos, open - pos));
            const qsizetype close = line.indexOf(u'}', open);
            Q_ASSERT_X(close > open, "ScriptTemplate", "unclosed placeholder");
            const QString key = line.mid(open + 1, close - open - 1);
            if (key == u"suffix") {
                literal(kind ? kind->suffix : QString());
            } else if (key == u"display") {
                literal(kind ? kind->display : QString());
            } else if (key == u"id") {
                literal(kind ? kind->idLine : QString());
            } else if (const qsizetype q = key.indexOf(u'?'); q >= 0) {
                const qsizetype colon = key.indexOf(u':', q);
                Q_ASSERT_X(colon > q, "ScriptTemplate", "choice without ':'");
                m_pieces.append({Piece::Choice, key.left(q), -1, key.mid(q + 1, colon - q - 1), key.mid(colon + 1)});
            } else {
                if (!m_fieldNames.contains(key))
                    m_fieldNames.append(key);
                m_pieces.append({Piece::Field, {}, m_fieldNames.indexOf(key)});
            }
            pos = close + 1;
        }
    }
}

ScriptTemplate::Values ScriptTemplate::values(const Inputs &in) const
{
    Values values;
    for (const QString &name : m_fieldNames) {
        const QString text = in.fields.value(name);
        const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
        values.append({ascii ? text : Script::lowered(text), ascii});
    }
    return values;
}

const QString &ScriptTemplate::choiceText(const Piece &p, const Inputs &in) const
{
    return in.options.value(p.text) ? p.ifChosen : p.otherwise;
}

qsizetype ScriptTemplate::expandedLength(const Values &values, const Inputs &in) const
{
    qsizetype length = 0;
    for (const Piece &p : m_pieces) {
        switch (p.type) {
        case Piece::Literal:
            length += p.text.size();
            break;
        case Piece::Field:
            length += values[p.field].text.size();
            break;
        case Piece::Choice:
            length += choiceText(p, in).size();
            break;
        }
    }
    return length;
}

QChar *ScriptTemplate::expand(const Values &values, const Inputs &in, QChar *to) const
{
    const auto copy = [&to](const QString &text) { to = std::copy_n(text.constData(), text.size(), to); };
    for (const Piece &p : m_pieces) {
        switch (p.type) {
        case Piece::Literal:
            copy(p.text);
            break;
        case Piece::Choice:
            copy(choiceText(p, in));
            break;
        case Piece::Field:
            if (const Value &value = values[p.field]; value.lowerOnCopy) {
                to = std::transform(value.text.cbegin(), value.text.cend(), to, [](QChar c) {
                    const char16_t u = c.unicode();
                    return QChar(char16_t(u - u'A') < 26 ? char16_t(u + (u'a' - u'A')) : u);
                });
            } else {
                copy(value.text);
            }
            break;
        }
    }
    return to;
}

Family::Family(QList<ItemKind> kinds, const QStringList &block, QString fullSetEntry)
    : m_kinds(std::move(kinds)), m_fullSetEntry(std::move(fullSetEntry))
{
    if (m_kinds.isEmpty())
        m_blocks.append(ScriptTemplate(block, nullptr));
    for (const ItemKind &kind : std::as_const(m_kinds))
        m_blocks.append(ScriptTemplate(block, &kind));
}

QStringList Family::listEntries() const
{
    QStringList entries;
    for (const ItemKind &k : m_kinds)
        entries.append(k.entry);
    if (!m_fullSetEntry.isEmpty())
        entries.append(m_fullSetEntry);
    return entries;
}

std::optional<QString> Family::generate(const Inputs &in) const
{
    // The blocks this press writes: the one kind selected, every kind for
    // the full set, or the single block of a family without kinds.
    qsizetype first = 0, count = 0;
    if (m_kinds.isEmpty()) {
        count = 1;
    } else if (const auto match = std::find_if(m_kinds.cbegin(), m_kinds.cend(),
                                               [&in](const ItemKind &k) { return k.entry == in.selected; });
               match != m_kinds.cend()) {
        first = match - m_kinds.cbegin();
        count = 1;
    } else if (!m_fullSetEntry.isEmpty() && in.selected == m_fullSetEntry) {
        count = m_blocks.size();
    } else {
        return std::nullopt;
    }

    const ScriptTemplate::Values values = m_blocks.first().values(in);
    static const QString separator = Script::lineBreak.toString().repeated(2); // one empty line between blocks
    qsizetype length = separator.size() * (count - 1);
    for (qsizetype i = first; i < first + count; ++i)
        length += m_blocks.at(i).expandedLength(values, in);

    QString out(length, Qt::Uninitialized);
    QChar *to = out.data();
    for (qsizetype i = first; i < first + count; ++i) {
        if (i > first)
            to = std::copy_n(separator.constData(), separator.size(), to);
        to = m_blocks.at(i).expand(values, in, to);
    }
    Q_ASSERT(to == out.constData() + out.size());
    return out;
}
