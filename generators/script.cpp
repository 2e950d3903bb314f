/*
 * Turns block templates into pieces once, then fills them with field values on each press. The
 * ScriptTemplate constructor does the parsing; Family makes one template per kind and server and
 * picks which to write. A press then runs in a fixed order: values() looks up the fields,
 * expandedLength() measures the blocks, and expand() writes them into a buffer of exactly that
 * size. The last two must therefore agree on the length of each piece.
 */
#include "script.h"

#include "core/scriptname.h"

#include <algorithm>

namespace Script {

namespace {
// QChar::toLower is the simple mapping for every character but one: it leaves
// a character alone when the full lower case is longer, and the only such
// character, U+0130 "İ", has "i" as its simple lower case.
char32_t simpleLower(char32_t c)
{
    return c == U'\u0130' ? U'i' : QChar::toLower(c);
}
} // namespace

QString lowered(const QString &fieldValue)
{
    QString out;
    out.reserve(fieldValue.size());
    const qsizetype size = fieldValue.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = fieldValue.at(i).unicode();
        // A surrogate pair is one character; a lone surrogate is kept as it is.
        if (QChar::isHighSurrogate(c) && i + 1 < size && fieldValue.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), fieldValue.at(++i).unicode());
        out += QChar::fromUcs4(simpleLower(c));
    }
    return out;
}

} // namespace Script

ScriptTemplate::ScriptTemplate(const QStringList &lines, const ItemKind *kind, Server server)
{
    // The table below holds references, so a missing kind needs a named string that outlives it.
    // Without a kind, column placeholders expand to nothing.
    const QString none;
    const std::pair<QLatin1StringView, const QString &> columns[] = {
        {QLatin1StringView("{suffix}"), kind ? kind->suffix : none},
        {QLatin1StringView("{display}"), kind ? kind->display : none},
        {QLatin1StringView("{id}"), kind ? kind->idLine[server] : none},
        {QLatin1StringView("{type}"), kind ? kind->type : none},
        {QLatin1StringView("{ammo}"), kind ? kind->ammo : none},
    };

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
        QString line = lines.at(l);
        // Columns go in before braces are searched for: {Option1?{ammo}:0} first becomes
        // {Option1?i_xbolt:0}, so the first closing brace found is the choice's own.
        for (const auto &[placeholder, text] : columns) {
            Q_ASSERT_X(!text.contains(u'{') && !text.contains(u'}'), "ScriptTemplate", "brace in a kind's column");
            line.replace(placeholder, text);
        }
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
            // For "Option1?i_arrow:0", q is 7 and colon is 15, giving "i_arrow" and "0". The split
            // is at the first colon after the question mark, so only the second text may contain
            // one.
            if (const qsizetype q = key.indexOf(u'?'); q >= 0) {
                const qsizetype colon = key.indexOf(u':', q);
                Q_ASSERT_X(colon > q, "ScriptTemplate", "choice without ':'");
                m_pieces.append({Piece::Choice, key.left(q), -1, key.mid(q + 1, colon - q - 1), key.mid(colon + 1)});
            } else {
                static const QLatin1StringView nameForm("name:");
                const bool isNameForm = key.startsWith(nameForm);
                const QString field = isNameForm ? key.mid(nameForm.size()) : key;
                if (!m_fieldNames.contains(field)) {
                    m_fieldNames.append(field);
                    m_nameForms.append(false);
                }
                const qsizetype index = m_fieldNames.indexOf(field);
                // Once set, the flag stays set, so a field written both as {name:txtName} and
                // {txtName} keeps one index and still gets its name form.
                m_nameForms[index] = m_nameForms[index] || isNameForm;
                m_pieces.append({isNameForm ? Piece::NameForm : Piece::Field, {}, index});
            }
            pos = close + 1;
        }
    }
}

ScriptTemplate::Values ScriptTemplate::values(const Inputs &in) const
{
    Values values;
    for (qsizetype i = 0; i < m_fieldNames.size(); ++i) {
        const QString text = in.fields.value(m_fieldNames.at(i));
        const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
        // ASCII text is kept as typed because lower-casing it cannot change its length, so the
        // measuring step can use its size already.
        Value value{ascii ? text : Script::lowered(text), ascii};
        if (m_nameForms.at(i)) {
            value.nameIsText = ascii && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
                return ScriptName::isNameChar(c.unicode());
            });
            // This name form is later copied exactly as returned; expand() does not lower-case it.
            if (!value.nameIsText)
                value.nameForm = ScriptName::of(text);
        }
        values.append(std::move(value));
    }
    return values;
}

const QString &ScriptTemplate::choiceText(const Piece &p, const Inputs &in) const
{
    // An option missing from the inputs reads as false and takes the second text.
    return in.options.value(p.text) ? p.ifChosen : p.otherwise;
}

// Each case must count exactly what the same case in expand() writes; a new piece type needs both.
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
        case Piece::NameForm: {
            const Value &v = values[p.field];
            length += v.nameIsText ? v.text.size() : v.nameForm.size();
            break;
        }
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
    const auto lowerCopy = [&to](const QString &text) {
        to = std::transform(text.cbegin(), text.cend(), to, [](QChar c) {
            const char16_t u = c.unicode();
            // The cast makes one comparison test both ends of the range: "F" gives 5 and becomes
            // "f", while "0" wraps round to 65519 and is kept. This handles ASCII letters only,
            // which values() ensures.
            return QChar(char16_t(u - u'A') < 26 ? char16_t(u + (u'a' - u'A')) : u);
        });
    };
    for (const Piece &p : m_pieces) {
        switch (p.type) {
        case Piece::Literal:
            copy(p.text);
            break;
        case Piece::Choice:
            copy(choiceText(p, in));
            break;
        case Piece::NameForm:
            if (const Value &value = values[p.field]; value.nameIsText)
                lowerCopy(value.text);
            else
                copy(value.nameForm);
            break;
        case Piece::Field:
            if (const Value &value = values[p.field]; value.lowerOnCopy)
                lowerCopy(value.text);
            else
                copy(value.text);
            break;
        }
    }
    return to;
}

// The result has at least one block even without kinds, which is what lets generate() and
// fieldNames() call first().
Family::Blocks Family::blocksFor(const QList<ItemKind> &kinds, const QStringList &block, Server server)
{
    Blocks blocks;
    if (kinds.isEmpty())
        blocks.append(ScriptTemplate(block, nullptr, server));
    for (const ItemKind &kind : kinds)
        blocks.append(ScriptTemplate(block, &kind, server));
    return blocks;
}

// The parameter has been moved from by the time the blocks are made, so they read m_kinds. That
// works because m_kinds is declared before m_blocks in the class; keep that order.
Family::Family(QList<ItemKind> kinds, const PerServer<QStringList> &block, QString fullSetEntry)
    : m_kinds(std::move(kinds)),
      m_blocks(blocksFor(m_kinds, block[Server::Sphere55i], Server::Sphere55i),
               blocksFor(m_kinds, block[Server::SourceX], Server::SourceX)),
      m_fullSetEntry(std::move(fullSetEntry))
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

std::optional<QString> Family::generate(const Inputs &in, Server server) const
{
    const Blocks &blocks = m_blocks[server];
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
        count = blocks.size();
    } else {
        // An empty selection ends up here as well: without the isEmpty() test above, it would
        // equal an absent full set entry and write all the blocks.
        return std::nullopt;
    }

    // One lookup serves all the blocks, since they come from the same template lines and a kind's
    // columns add no fields, so the indexes agree.
    const ScriptTemplate::Values values = blocks.first().values(in);
    static const QString separator = Script::lineBreak.toString().repeated(2); // one empty line between blocks
    // Separators stand only between blocks: three blocks need two of four characters each, so 8,
    // and a single block needs none.
    qsizetype length = separator.size() * (count - 1);
    for (qsizetype i = first; i < first + count; ++i)
        length += blocks.at(i).expandedLength(values, in);

    // The buffer starts with no defined content, so the loop below has to fill every character;
    // the assertion checks that it ended exactly at the measured length.
    QString out(length, Qt::Uninitialized);
    QChar *to = out.data();
    for (qsizetype i = first; i < first + count; ++i) {
        if (i > first)
            to = std::copy_n(separator.constData(), separator.size(), to);
        to = blocks.at(i).expand(values, in, to);
    }
    Q_ASSERT(to == out.constData() + out.size());
    return out;
}
