#pragma once

// The script window's text box: a QPlainTextEdit whose lines can be drawn in
// colours. A line's colours are runs of its characters, each naming one of the
// box's colours; whoever colours the text sets them (the box itself only draws
// them). They belong to the look alone: the document, and so what is saved,
// copied or read aloud, stays plain.
//
// Qt's text layout splits a line at every change of format, to shape and to
// draw each part on its own, and shapes every line it paints again. This box
// keeps each shown line's glyphs and draws them itself, gathered by colour: a
// paint costs one draw per colour, however many lines and parts it covers, and
// a coloured line is laid out as fast as a plain one. Selections and marks
// are drawn by Qt's layout over the glyphs; a line with text being composed
// is left to it whole, plain until the text is in.

#include <QColor>
#include <QList>
#include <QPen>
#include <QPlainTextEdit>

#include <vector>

class QTextBlock;

class ScriptEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit ScriptEdit(const QString &text, QWidget *parent = nullptr);

    struct Run
    {
        int start, length;
        int colour; // an index into colours()
        friend bool operator==(const Run &, const Run &) = default;
    };
    using Runs = std::vector<Run>;

    // The colours runs name. With none, the box is drawn by Qt alone, plain.
    void setColours(const QList<QColor> &colours);
    const QList<QColor> &colours() const { return m_colours; }

    // A line's runs, in the order of its text (line being the block's text);
    // characters in no run have the text colour. True if they changed. The
    // line is not repainted: an edit repaints it anyway; a caller colouring
    // it anew without one repaints it with repaintLine().
    static bool setRuns(const QTextBlock &block, QStringView line, const Runs &runs);
    static const Runs &runs(const QTextBlock &block);
    // Every line's runs dropped.
    void clearRuns();
    // Repaints a line if it is laid out (one that is not is drawn fresh when
    // it is first shown).
    void repaintLine(const QTextBlock &block);

    // Up to this many lines, the lines laid out keep their glyphs; beyond
    // it (a pasted file of megabytes) each paint shapes its lines again, as
    // Qt's does, and the box holds no more than Qt's would.
    static constexpr int keptGlyphsMaxLines = 5000;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QColor> m_colours;
    QList<QPen> m_pens; // the same
};
