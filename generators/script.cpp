#include "script.h"

#include <algorithm>

namespace Script {

QString lowered(const QString &fieldValue)
{
    return fieldValue.toLower();
}

} // namespace Script

ScriptTemplate::ScriptTemplate(const QStringList &lines)
{
    // Literal text between two placeholders, line breaks included, is kept as
    // one piece, so a block is a short run of copies.
    const auto add = [this](Piece::Type type, const QString &text = {}) {
        if (type == Piece::Literal && !m_pieces.isEmpty() && m_pieces.last().type == Piece::Literal)
            m_pieces.last().text += text;
        else
            m_pieces.append({type, text, {}, {}});
    };
    for (qsizetype l = 0; l < lines.size(); ++l) {
        if (l > 0)
            add(Piece::Literal, Script::lineBreak.toString());
        const QString &line = lines.at(l);
        qsizetype pos = 0;
        while (pos < line.size()) {
            const qsizetype open = line.indexOf(u'{', pos);
            if (open < 0) {
                add(Piece::Literal, line.mid(pos));
                break;
            }
            if (open > pos)
                add(Piece::Literal, line.mid(pos, open - pos));
            const qsizetype close = line.indexOf(u'}', open);
            Q_ASSERT_X(close > open, "ScriptTemplate", "unclosed placeholder");
            const QString key = line.mid(open + 1, close - open - 1);
            if (key == u"suffix") {
                add(Piece::Suffix);
            } else if (key == u"display") {
                add(Piece::Display);
            } else if (key == u"id") {
                add(Piece::Id);
            } else if (const qsizetype q = key.indexOf(u'?'); q >= 0) {
                const qsizetype colon = key.indexOf(u':', q);
                Q_ASSERT_X(colon > q, "ScriptTemplate", "choice without ':'");
                m_pieces.append({Piece::Choice, key.left(q), key.mid(q + 1, colon - q - 1), key.mid(colon + 1)});
            } else {
                if (!m_fieldNames.contains(key))
                    m_fieldNames.append(key);
                add(Piece::Field);
                m_pieces.last().field = m_fieldNames.indexOf(key);
            }
            pos = close + 1;
        }
    }
}

ScriptTemplate::Values ScriptTemplate::lowered(const Inputs &in) const
{
    Values values;
    values.reserve(m_fieldNames.size());
    for (const QString &name : m_fieldNames)
        values.append(Script::lowered(in.fields.value(name)));
    return values;
}

const QString &ScriptTemplate::textOf(const Piece &p, const Values &values, const Inputs &in,
                                      const ItemKind *kind) const
{
    static const QString none;
    switch (p.type) {
    case Piece::Literal:
        return p.text;
    case Piece::Field:
        return values.at(p.field);
    case Piece::Suffix:
        return kind ? kind->suffix : none;
    case Piece::Display:
        return kind ? kind->display : none;
    case Piece::Id:
        return kind ? kind->idLine : none;
    case Piece::Choice:
        return in.options.value(p.text) ? p.ifChosen : p.otherwise;
    }
    Q_UNREACHABLE();
}

qsizetype ScriptTemplate::expandedLength(const Values &values, const Inputs &in, const ItemKind *kind) const
{
    qsizetype length = 0;
    for (const Piece &p : m_pieces)
        length += textOf(p, values, in, kind).size();
    return length;
}

QChar *ScriptTemplate::expand(const Values &values, const Inputs &in, const ItemKind *kind, QChar *to) const
{
    for (const Piece &p : m_pieces) {
        const QString &text = textOf(p, values, in, kind);
        to = std::copy_n(text.constData(), text.size(), to);
    }
    return to;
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
    // The blocks this press writes: the one kind selected, every kind for
    // the full set, or the single block of a family without kinds.
    QList<const ItemKind *> blocks;
    if (m_kinds.isEmpty())
        blocks.append(nullptr);
    for (const ItemKind &kind : m_kinds) {
        if (kind.entry == in.selected) {
            blocks.append(&kind);
            break;
        }
    }
    if (blocks.isEmpty() && !m_fullSetEntry.isEmpty() && in.selected == m_fullSetEntry) {
        for (const ItemKind &kind : m_kinds)
            blocks.append(&kind);
    }
    if (blocks.isEmpty())
        return std::nullopt;

    const ScriptTemplate::Values values = m_block.lowered(in);
    const QString separator = Script::lineBreak.toString().repeated(2); // one empty line
    qsizetype length = separator.size() * (blocks.size() - 1);
    for (const ItemKind *kind : std::as_const(blocks))
        length += m_block.expandedLength(values, in, kind);

    QString out(length, Qt::Uninitialized);
    QChar *to = out.data();
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (i > 0)
            to = std::copy_n(separator.constData(), separator.size(), to);
        to = m_block.expand(values, in, blocks.at(i), to);
    }
    Q_ASSERT(to == out.constData() + out.size());
    return out;
}
