#pragma once

// What a text box says about the text under the pointer: a chain of
// answerers, each asked about the character there, whose answers make one
// tooltip (in the order of their ranks). Whatever explains a part of the text
// adds an answerer here instead of watching the box's tooltip events itself,
// so that no one answer hides another. The keyboard asks the same chain about
// the character at the caret.

#include <QObject>
#include <QPlainTextEdit>

#include <functional>

class PointerAnswers : public QObject
{
    Q_OBJECT
public:
    struct Answer
    {
        QString text;           // plain or rich text; empty: nothing to say
        int start = -1, end = -1; // the part of the document it is about
    };
    // Asked with the position of a character in the document.
    using Answerer = std::function<Answer(int position)>;

    // The order answers are shown in, top to bottom.
    enum class Rank {
        Findings, // what is wrong there
        Names,    // what the thing there is
    };

    // The box's one chain, made on first asking; a child of edit.
    static PointerAnswers &of(QPlainTextEdit *edit);

    // Answers from now on, until owner is destroyed.
    void add(Rank rank, QObject *owner, Answerer answerer);

    // Every answer about the character at position, joined; its part is where
    // all of them hold.
    Answer answerAt(int position) const;
    // The character under a point of the viewport, or -1 where there is none
    // (beyond a line's end, below the last line).
    int characterAt(const QPoint &viewportPos) const;
    // The answer about the character at the caret, shown beneath it; false
    // when there is none.
    bool showAtCaret();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PointerAnswers(QPlainTextEdit *edit);
    QRect rectOf(const Answer &answer, int position) const;

    struct Entry
    {
        Rank rank;
        QObject *owner;
        Answerer answerer;
    };
    QPlainTextEdit *m_edit;
    QWidget *m_viewport;
    QList<Entry> m_chain; // by rank, then in the order added
};
