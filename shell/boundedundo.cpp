#include "boundedundo.h"

#include <QAbstractUndoItem>
#include <QList>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>
#include <iterator>
#include <map>

// The texts set are listed here, oldest first, each with the text it
// replaced. Each is marked on the document's undo stack by an item of its own
// that the document deletes when the step goes (undone and then replaced, or
// cleared), so the list holds exactly the texts the stack holds.
struct BoundedUndo::History
{
    struct Step
    {
        QString before; // the document's raw text before, hand edits included
        QString after;  // and after
        ScriptForm formBefore = {}, formAfter = {}; // how a save spells each
        QString nameBefore = {}, nameAfter = {};     // and the file each is saved to
    };
    std::map<quint64, Step> steps;
    quint64 next = 0;
    // How a save spells the text now: a step undone or redone brings back
    // its own.
    ScriptForm form;
    std::function<void(const QString &)> nameRestored;
};

class BoundedUndo::HistoryMark : public QAbstractUndoItem
{
public:
    HistoryMark(std::weak_ptr<History> history, quint64 step)
        : m_history(std::move(history)), m_step(step)
    {
    }
    ~HistoryMark() override
    {
        if (const auto history = m_history.lock())
            history->steps.erase(m_step);
    }
    void undo() override { restore(&History::Step::formBefore, &History::Step::nameBefore); }
    void redo() override { restore(&History::Step::formAfter, &History::Step::nameAfter); }

private:
    void restore(ScriptForm History::Step::*form, QString History::Step::*name)
    {
        const auto history = m_history.lock();
        if (!history)
            return;
        const auto step = history->steps.find(m_step);
        if (step == history->steps.end())
            return;
        history->form = step->second.*form;
        if (history->nameRestored)
            history->nameRestored(step->second.*name);
    }

    std::weak_ptr<History> m_history;
    quint64 m_step;
};

BoundedUndo::BoundedUndo(QTextDocument &document, int keptTexts)
    : m_document(document), m_keptTexts(keptTexts), m_history(std::make_shared<History>()), form(m_history->form)
{
}

void BoundedUndo::onFileNameRestored(std::function<void(const QString &)> restored)
{
    m_history->nameRestored = std::move(restored);
}

QString BoundedUndo::setText(const QString &text, ScriptForm textForm, const QString &fileName,
                             const QString &fileNameBefore)
{
    replaceText(text, textForm, fileName, fileNameBefore);
    keepRecentTexts();
    return m_history->steps.rbegin()->second.after;
}

void BoundedUndo::replaceText(const QString &text, ScriptForm textForm, const QString &fileName,
                              const QString &fileNameBefore)
{
    // setPlainText() would empty the undo stack; a replacement through a
    // cursor is one step that Ctrl+Z takes back. Line ends of any kind, and
    // U+2029, U+FDD0 and U+FDD1, become paragraphs as in a paste, so what is
    // shown is what a save writes.
    History::Step step{m_document.toRawText(), {}, m_history->form, textForm, fileNameBefore, fileName};
    m_history->form = textForm;
    if (!m_history->steps.empty() && m_history->steps.rbegin()->second.after == step.before)
        step.before = m_history->steps.rbegin()->second.after; // one copy, shared

    // The new text goes in after the old one, which then goes: the caret,
    // and any mark, within the old text ends at the start of the new one,
    // where it is read from, and so does undo of the step. (The other way
    // round they would be carried to its end, and moving the caret back to
    // the start has Qt lay out the lines of two pages from the top to find
    // the old caret and repaint it.)
    QTextCursor cursor(&m_document);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    const int oldEnd = cursor.position();
    cursor.insertText(text);
    cursor.setPosition(0);
    cursor.setPosition(oldEnd, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    const quint64 id = m_history->next++;
    m_document.appendUndoItem(new HistoryMark(m_history, id));
    cursor.endEditBlock();
    step.after = m_document.toRawText();
    m_history->steps.emplace(id, std::move(step));
}

void BoundedUndo::keepRecentTexts()
{
    // Let go in batches, so that a text set seldom pays for it: with a
    // hundred kept, one in fifty takes about 10 ms more (a hundred armor
    // sets to lay down again).
    if (m_history->steps.size() <= std::size_t(m_keptTexts + m_keptTexts / 2))
        return;
    QList<History::Step> kept;
    for (auto it = std::prev(m_history->steps.end(), m_keptTexts); it != m_history->steps.end(); ++it)
        kept.append(it->second);

    // A new plain text empties the undo stack and lets go of all the text
    // the document kept (turning undo off and on would not: the document
    // frees removed text only once its buffer is nearly full). The text
    // before the oldest kept step is the new start.
    m_document.setPlainText(kept.constFirst().before);
    m_history->form = kept.constFirst().formBefore;
    QTextCursor cursor(&m_document);
    // Then each kept text again as one step; hand edits between two become
    // one step of their own.
    for (const History::Step &step : std::as_const(kept)) {
        if (m_document.toRawText() != step.before) {
            cursor.beginEditBlock();
            cursor.select(QTextCursor::Document);
            cursor.insertText(step.before);
            cursor.endEditBlock();
        }
        replaceText(step.after, step.formAfter, step.nameAfter, step.nameBefore);
    }
}
