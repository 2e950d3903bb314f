#include "script.h"

namespace Script {

QString lowered(const QString &fieldValue)
{
    return fieldValue.toLower();
}

} // namespace Script

ScriptTemplate::ScriptTemplate(const QStringList &lines)
{
    for (qsizetype l = 0; l < lines.size(); ++l) {
        if (l > 0)
            m_pieces.append({Piece::LineBreak, {}, {}, {}});
        const QString &line = lines.at(l);
        qsizetype pos = 0;
        while (pos < line.size()) {
            const qsizetype open = line.indexOf(u'{', pos);
            if (open < 0) {
                m_pieces.append({Piece::Literal, line.mid(pos), {}, {}});
                break;
            }
            if (open > pos)
                m_pieces.append({Piece::Literal, line.mid(pos, open - pos), {}, {}});
            const qsizetype close = line.indexOf(u'}', open);
            Q_ASSERT_X(close > open, "ScriptTemplate", "unclosed placeholder");
            const QString key = line.mid(open + 1, close - open - 1);
            if (key == u"suffix") {
                m_pieces.append({Piece::Suffix, {}, {}, {}});
            } else if (key == u"display") {
                m_pieces.append({Piece::Display, {}, {}, {}});
            } else if (key == u"id") {
                m_pieces.append({Piece::Id, {}, {}, {}});
            } else if (const qsizetype q = key.indexOf(u'?'); q >= 0) {
                const qsizetype colon = key.indexOf(u':', q);
                Q_ASSERT_X(colon > q, "ScriptTemplate", "choice without ':'");
                m_pieces.append({Piece::Choice, key.left(q), key.mid(q + 1, colon - q - 1),
                                 key.mid(colon + 1)});
            } else {
                m_pieces.append({Piece::Field, key, {}, {}});
            }
            pos = close + 1;
        }
    }
}

void ScriptTemplate::expand(const Inputs &in, const ItemKind *kind, QString &out) const
{
    for (const Piece &p : m_pieces) {
        switch (p.type) {
        case Piece::Literal:
            out += p.text;
            break;
        case Piece::Field:
            out += Script::lowered(in.fields.value(p.text));
            break;
        case Piece::Suffix:
            out += kind ? kind->suffix : QString();
            break;
        case Piece::Display:
            out += kind ? kind->display : QString();
            break;
        case Piece::Id:
            out += kind ? kind->idLine : QString();
            break;
        case Piece::Choice:
            out += in.options.value(p.text) ? p.ifChosen : p.otherwise;
            break;
        case Piece::LineBreak:
            out += Script::lineBreak;
            break;
        }
    }
}

QStringList ScriptTemplate::fieldNames() const
{
    QStringList names;
    for (const Piece &p : m_pieces)
        if (p.type == Piece::Field && !names.contains(p.text))
            names.append(p.text);
    return names;
}

Family::Family(QList<ItemKind> kinds, const QStringList &block, QString fullSetEntry)
    : m_kinds(std::move(kinds)), m_block(block), m_fullSetEntry(std::move(fullSetEntry))
{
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
    QString out;
    if (m_kinds.isEmpty()) {
        m_block.expand(in, nullptr, out);
        return out;
    }
    for (const ItemKind &kind : m_kinds) {
        if (kind.entry == in.selected) {
            m_block.expand(in, &kind, out);
            return out;
        }
    }
    if (!m_fullSetEntry.isEmpty() && in.selected == m_fullSetEntry) {
        for (qsizetype i = 0; i < m_kinds.size(); ++i) {
            if (i > 0) {
                out += Script::lineBreak;
                out += Script::lineBreak;
            }
            m_block.expand(in, &m_kinds.at(i), out);
        }
        return out;
    }
    return std::nullopt;
}
