#pragma once

// The script window's colours: each line read by ScriptLexer, from the state
// the line before left, and its tokens handed to Qt as formats of the line's
// layout (never set in the document, so what is saved, copied or read aloud
// is the plain text). The colours come from ScriptPalette, for the box's
// background, and follow its palette.
//
// Of a change longer than twice what the box shows (a new text, a big
// paste), the lines at its two ends are coloured at once and the rest in
// slices once the window has painted; so is the whole text when colouring is
// turned on or the colours change.
//
// Qt shapes a line in one part per colour, and a key typed shapes the whole
// line again: a line longer than three times what the box shows is coloured
// only about the part shown (the rows shown, and as much as the box shows on
// either side, in whole tokens), and coloured anew before a paint that would
// show text beyond that.

#include "shard/scriptlexer.h"

#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>

class QPlainTextEdit;
class QWidget;

class ScriptHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    using Token = ScriptLexer::Token;
    static constexpr int tokenCount = ScriptLexer::tokenCount;

    // Colours edit's text, following edit's palette.
    explicit ScriptHighlighter(QPlainTextEdit *edit);

    void setColouring(bool on);

    QColor colour(Token token) const { return m_formats.at(std::size_t(token)).foreground().color(); }
    // A line's colours as laid out, one token to a character: nothing where
    // it has the text colour (in a long line, all beyond its coloured part).
    static QList<std::optional<Token>> tokensOf(const QTextBlock &block);

    // True while lines are coloured anew with no edit (the lines a big
    // change left for later, colouring turned on or off, new colours).
    bool isRecolouring() const { return m_recolouring; }
    // True while lines wait to be coloured in slices.
    bool hasLinesWaiting() const { return !m_restStart.isNull(); }

    // The lines the box shows at once, and two more: of a long change,
    // what is coloured with it at either end.
    int linesShown() const;
    // About how many characters the box shows at once.
    int charsShown() const;
    // The next change is shown from its start (a new text read from the
    // top): only its first lines are coloured with it.
    void showNextChangeFromStart() { m_fromStart = true; }
    static constexpr int restPauseMs = 10;
    static constexpr int restSliceMs = 5;

protected:
    void highlightBlock(const QString &text) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followPalette();
    void recolourAll();
    void noteChange(int from, int charsRemoved, int charsAdded);
    void forgetDeferred();
    void deferRest(int start, int end);
    void colourRest();
    void colourAsShown();

    QPlainTextEdit *m_edit;
    // Its viewport, known apart: events still come from it while the box is
    // being destroyed, when the box can no longer be asked for it.
    QWidget *m_viewport;
    std::array<QTextCharFormat, tokenCount> m_formats;
    ScriptLexer::Runs m_runs;
    bool m_on = true;
    bool m_recolouring = false;
    bool m_fromStart = false;
    // The lines of the change being coloured that wait for later, the first
    // and the last, and whether the line being coloured is one of them.
    QTextBlock m_deferFirst, m_deferLast;
    bool m_deferring = false;
    // What waits, from the first block to the start of the last.
    QTextCursor m_restStart, m_restEnd;
    QTimer m_rest;
    // How many lines are coloured in part (the part is kept in the line's
    // user data, which counts itself here while it lives).
    std::shared_ptr<int> m_partLines = std::make_shared<int>(0);
    mutable int m_charsShown = -1;
};
