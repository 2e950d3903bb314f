/*
 * Keeps one TextExtras per text box and gives the box a newly joined list whenever a kind changes.
 */
#include "textextras.h"

TextExtras::TextExtras(QPlainTextEdit *edit) : QObject(edit), m_edit(edit)
{
    // of() searches by this name; if the two differed, each call would add another object.
    setObjectName(u"textExtras"_qs);
}

TextExtras &TextExtras::of(QPlainTextEdit *edit)
{
    if (auto *found = edit->findChild<TextExtras *>(u"textExtras"_qs, Qt::FindDirectChildrenOnly))
        return *found;
    return *new TextExtras(edit);
}

void TextExtras::set(Kind kind, QList<QTextEdit::ExtraSelection> selections)
{
    auto &own = m_kinds.at(size_t(kind));
    // Spares the box an update when nothing changes; emptying a filled kind still goes through.
    if (own.isEmpty() && selections.isEmpty())
        return;
    own = std::move(selections);
    QList<QTextEdit::ExtraSelection> all;
    for (const auto &k : m_kinds)
        all.append(k);
    m_edit->setExtraSelections(all);
}

const QList<QTextEdit::ExtraSelection> &TextExtras::selections(Kind kind) const
{
    return m_kinds.at(size_t(kind));
}
