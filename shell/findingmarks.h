#pragma once

// The findings on the script window's text, marked where they are: a wavy
// underline under the part of the line each is about (red for a clash or an
// unknown name, amber for the rest), its message the tooltip there. F8 and
// Shift+F8 step through them, and the window's accessible description says
// how many there are.
//
// The text is checked again a moment after typing stops, on a worker thread so
// that no key waits for it; each check carries the text's generation, and a
// result for a text that has changed since is dropped. Until a fresh result
// comes, the marks move with the text they sit on.

#include "shard/findings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTextCursor>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

class QPlainTextEdit;

class FindingMarks : public QObject
{
    Q_OBJECT
public:
    // Runs on the worker thread, with the text as a save writes it (CR LF
    // between lines): it must not touch any widget.
    using Checker = std::function<QList<Finding>(const QString &text)>;

    // Marks edit's text; a child of edit.
    explicit FindingMarks(QPlainTextEdit *edit);
    ~FindingMarks() override;

    // The check to run from now on; the text is checked at once. An empty
    // one (no check) removes the marks.
    void setChecker(Checker checker);
    // For a text set by the program (generated, rewritten for another
    // server): checked now rather than after the pause for typing.
    void checkNow();

    struct Mark
    {
        QTextCursor place; // its selection is the marked part; follows edits
        Finding::Kind kind;
        QString message;
    };
    // In the order of the text.
    const QList<Mark> &marks() const { return m_marks; }

    // F8 and Shift+F8: the cursor to the start of the next (previous) marked
    // place, round from the last to the first, its message shown there.
    void next();
    void previous();

    static constexpr int quietMs = 300;

signals:
    // A check's result replaced the marks.
    void marked();

private:
    struct Span
    {
        int start, end;
        Finding::Kind kind;
        QString message;
    };
    void textEdited();
    void dispatch();
    void apply(quint64 generation, const QList<Span> &spans);
    void setMarks(QList<Mark> marks);
    void moveTo(const Mark &mark);
    void describeCaret();

    QPlainTextEdit *m_edit;
    Checker m_checker;
    QList<Mark> m_marks;
    QTimer m_quiet;
    QElapsedTimer m_lastEdit;
    quint64 m_generation = 0;
    // The generation a worker compares with before it starts: a check
    // already outrun is not run at all.
    std::shared_ptr<std::atomic<quint64>> m_latest = std::make_shared<std::atomic<quint64>>(0);
    QThreadPool m_worker; // last, so that it is waited for first
};
