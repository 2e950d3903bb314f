#pragma once

// The script window's colours. A line is read as the server reads it: a
// section header ([ITEMDEF i_fire_axe], the kind apart from the name and
// further words), or a key, an optional '=' and a value, where numbers, ranges
// ({100 120}) and <...> expressions stand out; ON= lines open a trigger and
// "//" comments out the rest of any line. Only the look changes: each line's
// colours are handed to the box (ScriptEdit) to draw, never set in the
// document, so what is saved, copied or read aloud is the plain text.
//
// Every colour is chosen against the box's own background (light or dark
// palette alike) to keep 4.5:1, and where Qt's selection colours fall short of
// it the selected text turns black or white, whichever reads better.

#include "scriptedit.h"

#include <QColor>
#include <QSyntaxHighlighter>
#include <QTextCursor>
#include <QTimer>
#include <QVarLengthArray>

#include <array>
#include <optional>


class ScriptHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    enum class Token {
        SectionKind, // the brackets and the kind: [ITEMDEF ]
        SectionName, // the name and any further words
        Key,
        Equals,
        Value,
        Number,      // 10, 90.0, 0077a (hex), -5, and the braces of a range
        Expression,  // <SRC.NAME>, nested ones included
        Trigger,     // the whole ON= line
        Comment,
    };
    static constexpr int tokenCount = int(Token::Comment) + 1;

    // Colours edit's text, following edit's palette. Of a change longer than
    // twice what the box shows (a new text, a big paste), the lines at its
    // two ends are coloured at once and the rest in slices once the window
    // has painted.
    explicit ScriptHighlighter(ScriptEdit *edit);

    // Colours on or off (rather than setDocument()).
    void setColouring(bool on);

    QColor colour(Token token) const { return m_colours.at(std::size_t(token)); }
    // A line's colours, one token to a character: nothing where it has the
    // text colour.
    static QList<std::optional<Token>> tokensOf(const QTextBlock &block);

    // True while lines are coloured anew with no edit (the lines a big
    // change left for later, or colouring turned on or off): what the
    // document reports then is a change of the look only.
    bool isRecolouring() const { return m_recolouring; }

    // c moved towards black or white, whichever is further from against,
    // just far enough to stand at ratio:1 from it (WCAG contrast).
    static QColor withContrast(const QColor &c, const QColor &against, double ratio);
    static double contrast(const QColor &a, const QColor &b);

    // The lines the box shows at once, and two more: of a long change,
    // what is coloured with it at either end.
    int linesShown() const;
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
    void noteChange(int from, int charsRemoved, int charsAdded);
    void colourRest();
    void colourLine(QStringView line);
    void paint(qsizetype start, qsizetype count, Token token)
    {
        std::fill_n(m_tokens.begin() + start, count, qint8(token));
    }

    ScriptEdit *m_edit;
    std::array<QColor, tokenCount> m_colours;
    // The line being coloured, a token to a character (-1: none).
    QVarLengthArray<qint8, 256> m_tokens;
    // And its runs of one token, handed to the box.
    ScriptEdit::Runs m_runs;
    bool m_settingPalette = false;
    bool m_recolouring = false;
    bool m_fromStart = false;
    // Between an edit's report and the end of its colouring: the edit
    // repaints the lines it changed.
    bool m_inEdit = false;
    // The blocks of the change being coloured that wait for later.
    int m_deferFrom = -1, m_deferTo = -1;
    // What waits, from the first block to the start of the last.
    QTextCursor m_restStart, m_restEnd;
    QTimer m_rest;
    QMetaObject::Connection m_afterChange;
};
