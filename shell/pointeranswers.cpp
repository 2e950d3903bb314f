/*
 * Merges what several answerers say about one character of a text box into a single tooltip.
 * Answerers register with a rank and an owner, and the chain stays sorted by rank, so joining the
 * texts needs no sorting. A tooltip event on the viewport is turned from a point into a character
 * position, while the keyboard path starts from the caret; both then go through the same joining
 * and the same choice of rectangle.
 */
#include "pointeranswers.h"

#include <QHelpEvent>
#include <QTextBlock>
#include <QToolTip>

#include <algorithm>

PointerAnswers::PointerAnswers(QPlainTextEdit *edit) : QObject(edit), m_edit(edit), m_viewport(edit->viewport())
{
    // The name is what of() searches for among the box's direct children, so a second call finds
    // this object instead of making another.
    setObjectName(u"pointerAnswers"_qs);
    m_viewport->installEventFilter(this);
}

PointerAnswers &PointerAnswers::of(QPlainTextEdit *edit)
{
    if (auto *found = edit->findChild<PointerAnswers *>(u"pointerAnswers"_qs, Qt::FindDirectChildrenOnly))
        return *found;
    return *new PointerAnswers(edit);
}

void PointerAnswers::add(Rank rank, QObject *owner, Answerer answerer)
{
    // The upper bound lands after entries of equal rank, which keeps them in the order they were
    // added.
    const auto after = std::ranges::upper_bound(m_chain, rank, {}, &Entry::rank);
    m_chain.insert(after, {rank, owner, std::move(answerer)});
    connect(owner, &QObject::destroyed, this,
            [this, owner] { m_chain.removeIf([owner](const Entry &e) { return e.owner == owner; }); });
}

PointerAnswers::Answer PointerAnswers::answerAt(int position) const
{
    QStringList texts;
    // Starts as the whole document, without its final separator, and is narrowed by each answer
    // that names a part: 10 to 20 and 15 to 30 leave 15 to 20. An answer without a part adds only
    // its text.
    Answer joined{{}, 0, m_edit->document()->characterCount() - 1};
    bool rich = false;
    for (const Entry &e : m_chain) {
        const Answer a = e.answerer(position);
        if (a.text.isEmpty())
            continue;
        texts.append(a.text);
        rich = rich || Qt::mightBeRichText(a.text);
        if (a.start >= 0 && a.end > a.start) {
            joined.start = std::max(joined.start, a.start);
            joined.end = std::min(joined.end, a.end);
        }
    }
    if (texts.isEmpty())
        return {};
    // One rich answer makes the tooltip rich text, where a plain one's line
    // breaks would be lost.
    if (rich) {
        for (QString &t : texts)
            if (!Qt::mightBeRichText(t))
                t = Qt::convertFromPlainText(t);
        joined.text = texts.join(QString());
    } else {
        joined.text = texts.join(u'\n');
    }
    return joined;
}

int PointerAnswers::characterAt(const QPoint &pos) const
{
    // The nearest caret position is either side of the character.
    const int caret = m_edit->cursorForPosition(pos).position();
    // A point on the right half of character 5 gives caret 6, one on the left half gives caret 5,
    // so both neighbours are tried.
    for (const int c : {caret - 1, caret}) {
        if (c < 0)
            continue;
        QTextCursor at(m_edit->document());
        at.setPosition(c);
        // At a block's end no character of that line follows the caret.
        if (at.atBlockEnd())
            continue;
        const QRect left = m_edit->cursorRect(at);
        at.setPosition(c + 1);
        const QRect right = m_edit->cursorRect(at);
        if (left.top() == right.top() && pos.x() >= left.left() && pos.x() < right.left() && pos.y() >= left.top()
            && pos.y() <= left.bottom())
            return c;
    }
    return -1;
}

QRect PointerAnswers::rectOf(const Answer &answer, int position) const
{
    // The part the answer is about, where it stands on one row; else the
    // character alone.
    QTextCursor at(m_edit->document());
    const auto rectAt = [&](int p) {
        at.setPosition(p);
        return m_edit->cursorRect(at);
    };
    const QRect from = rectAt(answer.start), to = rectAt(answer.end);
    if (from.top() == to.top())
        return from.united(to);
    return rectAt(position).united(rectAt(position + 1));
}

bool PointerAnswers::showAtCaret()
{
    const int position = m_edit->textCursor().position();
    const Answer answer = answerAt(position);
    if (answer.text.isEmpty())
        return false;
    const QRect caret = m_edit->cursorRect();
    // The rectangle is in viewport coordinates; the tooltip hides once the pointer leaves it.
    QToolTip::showText(m_viewport->mapToGlobal(caret.bottomLeft()), answer.text, m_viewport, rectOf(answer, position));
    return true;
}

bool PointerAnswers::eventFilter(QObject *watched, QEvent *event)
{
    // By the pointer kept: while the box is being destroyed its viewport
    // still gets events, and the box is no longer one to ask.
    if (watched == m_viewport && event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const int under = characterAt(help->pos());
        const Answer answer = under < 0 ? Answer{} : answerAt(under);
        if (answer.text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), answer.text, m_viewport, rectOf(answer, under));
        // Consumed even with no answer, so the box's own tooltip handling does not run.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
