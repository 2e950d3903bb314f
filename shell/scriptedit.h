#pragma once

// The script window's text box: a QPlainTextEdit that Qt draws, colours and
// all (they are formats of the lines' layouts, set by ScriptHighlighter).
//
// A line given new colours is laid out and repainted alone, as a line edited
// without colours is (Qt's plain-text layout would take the change to reach
// into the next line, and lay out and repaint the whole box).
//
// Qt lays a line out and shapes its glyphs again at every paint, unless the
// line's layout keeps them. The box has the lines in view keep theirs, so
// that a key typed or the cursor blinking shapes only the line that changed,
// and lets them go once the lines leave the view: what it holds follows what
// is shown, not the length of the text.
//
// Qt's wave under a marked part of a line (an extra selection with a wave
// underline: the findings) is a hairline that fades into the box; the box
// draws its own over it, a stroke that stands whole in every column, within
// the line.
//
// To a screen reader the box is an editable text whose marked parts carry
// their marks: an attribute of the text there (invalid, a wave underline,
// and the message).
//
// Its palette keeps selected text readable: where the style's colours for a
// selection stand below 5:1, the selected text turns black or white.

#include <QList>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <functional>

class ScriptEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit ScriptEdit(const QString &text, QWidget *parent = nullptr);

    // The lines whose layouts keep their glyphs now: those last painted.
    QList<int> linesKept() const;
    // A new text in place of the whole text (replace() sets it), shown from
    // its top with the caret there. The lines at the top keep their glyphs
    // from their first layout on, so that they are shaped once and not again
    // to be drawn; those the paint then does not show let go.
    void showFromTop(const std::function<void()> &replace);

    // The text attributes a screen reader gets at position: those of the
    // marked part it is in, or none; and where they hold.
    QString attributesAt(int position, int *start, int *end) const;

protected:
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void keepLinesInView();
    void drawWaves(const QRect &clip);
    void followPalette();

    QList<QTextCursor> m_kept; // a cursor in each line kept
    bool m_viewChanged = true;
    bool m_settingPalette = false;
};
