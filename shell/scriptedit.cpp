#include "scriptedit.h"

#include <QAbstractTextDocumentLayout>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QRawFont>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Runs = ScriptEdit::Runs;

// A block's glyphs, where its layout puts them, in pieces of one colour in
// one font, next to each other on one line.
struct Pieces
{
    struct Piece
    {
        int line;
        int colour; // -1 for the text colour
        QRawFont font;
        std::size_t begin, end; // of glyphs and positions
    };
    std::vector<Piece> pieces;
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;

    void add(int line, int colour, const QRawFont &font, quint32 glyph, QPointF position)
    {
        const bool sameAsLast = !pieces.empty() && pieces.back().line == line && pieces.back().colour == colour
            && pieces.back().font == font;
        if (!sameAsLast)
            pieces.push_back({line, colour, font, glyphs.size(), glyphs.size()});
        glyphs.push_back(glyph);
        positions.push_back(position);
        pieces.back().end = glyphs.size();
    }
};

// How a block's lines are laid out: glyphs taken from a layout hold while
// this stays the same (a box made wider leaves a short line as it was).
struct LineBreaks
{
    QVarLengthArray<QPointF, 2> starts; // x of each line, and its first character
    QVarLengthArray<qreal, 2> widths;

    explicit LineBreaks(const QTextLayout &layout)
    {
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            starts.append({line.x(), qreal(line.textStart())});
            widths.append(line.naturalTextWidth());
        }
    }
    LineBreaks() = default;
    friend bool operator==(const LineBreaks &, const LineBreaks &) = default;
};

// A line's colours, whether all its characters are Latin ones, and, in a text
// whose glyphs are kept, its glyphs in those colours as last drawn. Small, as
// a pasted file may hold a few hundred thousand lines.
class LineColours : public QTextBlockUserData
{
public:
    Runs runs;
    bool latin = false;
    struct Drawn
    {
        Pieces pieces;
        LineBreaks from;
    };
    std::unique_ptr<Drawn> drawn; // none: to be taken anew
};

LineColours *coloursOf(const QTextBlock &block)
{
    return dynamic_cast<LineColours *>(block.userData());
}

// Below the combining marks (U+0300): letters, digits and signs, which run
// left to right, each glyph starting where its first character does.
bool isLatin(QStringView line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x300; });
}

// Qt lays a line out anew at every paint unless its layout keeps the glyphs.
// This layout keeps them for the lines it lays out while the text is of a
// script's size: a few hundred lines hold a few hundred kilobytes.
class ScriptLayout : public QPlainTextDocumentLayout
{
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

    QRectF blockBoundingRect(const QTextBlock &block) const override
    {
        keepGlyphs(block);
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    }

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override
    {
        // The glyphs drawn before no longer hold for the lines changed (in
        // text, format, font or options).
        const QTextDocument *doc = document();
        const QTextBlock last = doc->findBlock(from + charsAdded);
        for (QTextBlock block = doc->findBlock(from); block.isValid(); block = block.next()) {
            if (LineColours *colours = coloursOf(block))
                colours->drawn.reset();
            if (block == last)
                break;
        }
        // A change within one line lays that line out at once.
        keepGlyphs(doc->findBlock(from));
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    }

private:
    void keepGlyphs(const QTextBlock &block) const
    {
        if (block.isValid() && document()->blockCount() <= ScriptEdit::keptGlyphsMaxLines)
            block.layout()->setCacheEnabled(true);
    }
};

// The glyphs of one colour in one font, from all the lines of a paint, at
// their places in the box.
struct Batch
{
    int colour; // -1 for the text colour
    QRawFont font;
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;
};

// A laid-out block's glyphs in the colours of runs. A Latin line is read left
// to right: a glyph takes the colour of the run where it starts, ligatures
// ("fi") included. Any other (a script that joins, reorders or stacks marks)
// is asked for the glyphs of each run in turn, which is exact for every
// script and slower.
Pieces piecesOf(const QTextLayout &layout, const Runs &runs, bool latin)
{
    Pieces pieces;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const int lineStart = line.textStart(), lineEnd = lineStart + line.textLength();
        // The line's parts of one colour: where each starts, and its colour.
        struct Part
        {
            int start, colour;
            qreal x = 0;
        };
        QVarLengthArray<Part, 16> parts;
        int at = lineStart;
        for (const ScriptEdit::Run &run : runs) {
            const int from = std::max(run.start, at), to = std::min(run.start + run.length, lineEnd);
            if (to <= from)
                continue;
            if (from > at)
                parts.append({at, -1});
            parts.append({from, run.colour});
            at = to;
        }
        if (at < lineEnd || parts.isEmpty())
            parts.append({at, -1});

        if (latin) {
            const QList<QGlyphRun> glyphRuns = line.glyphRuns();
            qsizetype count = 0;
            for (const QGlyphRun &run : glyphRuns)
                count += run.glyphIndexes().size();
            // One glyph to a character, as a rule; else by where they start.
            const bool oneToOne = count == line.textLength();
            if (!oneToOne)
                for (Part &part : parts)
                    part.x = line.cursorToX(part.start);
            pieces.glyphs.reserve(pieces.glyphs.size() + std::size_t(count));
            pieces.positions.reserve(pieces.positions.size() + std::size_t(count));
            int character = lineStart;
            qsizetype p = 0;
            for (const QGlyphRun &run : glyphRuns) {
                const QRawFont font = run.rawFont();
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype g = 0; g < glyphs.size(); ++g, ++character) {
                    if (oneToOne) {
                        while (p + 1 < parts.size() && parts[p + 1].start <= character)
                            ++p;
                    } else {
                        // Where a glyph starts is where its first character
                        // does, to rounding.
                        const qreal x = positions[g].x() + 0.01;
                        while (p + 1 < parts.size() && parts[p + 1].x <= x)
                            ++p;
                        while (p > 0 && parts[p].x > x)
                            --p;
                    }
                    pieces.add(i, parts[p].colour, font, glyphs[g], positions[g]);
                }
            }
            continue;
        }
        for (qsizetype p = 0; p < parts.size(); ++p) {
            const int end = p + 1 < parts.size() ? parts[p + 1].start : lineEnd;
            if (end <= parts[p].start)
                continue;
            for (const QGlyphRun &run : line.glyphRuns(parts[p].start, end - parts[p].start)) {
                const QRawFont font = run.rawFont();
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype g = 0; g < glyphs.size(); ++g)
                    pieces.add(i, parts[p].colour, font, glyphs[g], positions[g]);
            }
        }
    }
    return pieces;
}

// Adds the pieces on the lines of layout that reach into clip to the batches,
// at offset.
void gather(std::vector<Batch> &batches, const QTextLayout &layout, const Pieces &pieces, QPointF offset,
            const QRectF &clip)
{
    Batch *batch = nullptr;
    int shownLine = -1;
    bool shown = false;
    for (const Pieces::Piece &piece : pieces.pieces) {
        if (piece.line != shownLine) {
            shownLine = piece.line;
            const QTextLine line = layout.lineAt(piece.line);
            const qreal top = offset.y() + line.y();
            shown = top + line.height() > clip.top() && top < clip.bottom();
        }
        if (!shown)
            continue;
        if (!batch || batch->colour != piece.colour || batch->font != piece.font) {
            const auto same = std::find_if(batches.begin(), batches.end(), [&](const Batch &b) {
                return b.colour == piece.colour && b.font == piece.font;
            });
            if (same != batches.end()) {
                batch = &*same;
            } else {
                // Room for a few lines' worth, so that it seldom grows.
                batch = &batches.emplace_back(Batch{piece.colour, piece.font, {}, {}});
                batch->glyphs.reserve(256);
                batch->positions.reserve(256);
            }
        }
        batch->glyphs.insert(batch->glyphs.end(), pieces.glyphs.begin() + qsizetype(piece.begin),
                             pieces.glyphs.begin() + qsizetype(piece.end));
        for (std::size_t g = piece.begin; g < piece.end; ++g)
            batch->positions.push_back(pieces.positions[g] + offset);
    }
}

// The selections and marks on a block, in its layout's positions, as Qt's
// own paint finds them.
QList<QTextLayout::FormatRange> selectionsOn(const QTextBlock &block, const QTextLayout &layout,
                                             const QList<QAbstractTextDocumentLayout::Selection> &all)
{
    const int at = block.position(), length = block.length();
    QList<QTextLayout::FormatRange> on;
    for (const QAbstractTextDocumentLayout::Selection &s : all) {
        const int start = s.cursor.selectionStart() - at, end = s.cursor.selectionEnd() - at;
        if (start < length && end > 0 && end > start) {
            on.append({start, end - start, s.format});
        } else if (!s.cursor.hasSelection() && s.format.hasProperty(QTextFormat::FullWidthSelection)
                   && block.contains(s.cursor.position())) {
            const QTextLine line = layout.lineForTextPosition(s.cursor.position() - at);
            QTextLayout::FormatRange whole{line.textStart(), line.textLength(), s.format};
            if (whole.start + whole.length == length - 1)
                ++whole.length; // and the line's end
            on.append(whole);
        }
    }
    return on;
}

// Qt lets a layout's glyphs go once it has drawn the layout, unless the layout
// keeps them. Drawn with none of its lines in view, it lets them go at once.
void letGo(const QTextLayout &layout, QPainter &painter)
{
    layout.draw(&painter, QPointF(), {}, QRectF(0, -2, 1, 1));
}

// Adds a block's glyphs to the batches: those last drawn if they are kept and
// still hold, else taken from its layout (and let go of, unless kept).
void gatherBlock(std::vector<Batch> &batches, const QTextBlock &block, const QTextLayout &layout, bool glyphsKept,
                 QPointF offset, const QRectF &clip, QPainter &painter)
{
    LineColours *colours = coloursOf(block);
    if (colours && glyphsKept) {
        LineBreaks breaks(layout);
        if (!colours->drawn || colours->drawn->from != breaks)
            colours->drawn.reset(
                new LineColours::Drawn{piecesOf(layout, colours->runs, colours->latin), std::move(breaks)});
        gather(batches, layout, colours->drawn->pieces, offset, clip);
        return;
    }
    const bool latin = colours ? colours->latin : isLatin(block.text());
    gather(batches, layout, piecesOf(layout, ScriptEdit::runs(block), latin), offset, clip);
    if (!glyphsKept)
        letGo(layout, painter);
}

} // namespace

ScriptEdit::ScriptEdit(const QString &text, QWidget *parent) : QPlainTextEdit(parent)
{
    auto *document = new QTextDocument(this);
    document->setDocumentLayout(new ScriptLayout(document));
    document->setDefaultFont(font());
    setDocument(document);
    setPlainText(text);
}

void ScriptEdit::setColours(const QList<QColor> &colours)
{
    if (colours == m_colours)
        return;
    m_colours = colours;
    m_pens = {colours.begin(), colours.end()};
    viewport()->update();
}

bool ScriptEdit::setRuns(const QTextBlock &block, QStringView line, const Runs &runs)
{
    LineColours *colours = coloursOf(block);
    if (!colours) {
        if (runs.empty())
            return false;
        colours = new LineColours;
        QTextBlock(block).setUserData(colours);
    }
    const bool latin = isLatin(line);
    if (colours->runs == runs && colours->latin == latin)
        return false;
    colours->runs = runs;
    colours->latin = latin;
    colours->drawn.reset();
    return true;
}

const ScriptEdit::Runs &ScriptEdit::runs(const QTextBlock &block)
{
    static const Runs none;
    const LineColours *colours = coloursOf(block);
    return colours ? colours->runs : none;
}

void ScriptEdit::clearRuns()
{
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        if (LineColours *colours = coloursOf(block)) {
            colours->runs.clear();
            colours->drawn.reset();
        }
    viewport()->update();
}

void ScriptEdit::repaintLine(const QTextBlock &block)
{
    if (block.isValid() && block.layout() && block.layout()->lineCount() > 0)
        emit document()->documentLayout()->updateBlock(block);
}

void ScriptEdit::paintEvent(QPaintEvent *event)
{
    // Plain, or with what only Qt's own paint draws: as Qt does.
    if (m_colours.isEmpty() || backgroundVisible() || (document()->isEmpty() && !placeholderText().isEmpty())) {
        QPlainTextEdit::paintEvent(event);
        return;
    }

    QPainter painter(viewport());
    QPointF offset = contentOffset();
    // Where a wavy underline's wave starts.
    painter.setBrushOrigin(offset);
    QRect clip = event->rect();
    const qreal widest = std::max(qreal(viewport()->width()), document()->documentLayout()->documentSize().width());
    // Clear of the right margin, where a full-width selection would end.
    clip.setRight(std::min(clip.right(), int(offset.x() + widest - document()->documentMargin() + cursorWidth())));
    painter.setClipRect(clip);

    const QAbstractTextDocumentLayout::PaintContext context = getPaintContext();
    const QColor text = context.palette.text().color();
    painter.setPen(text);
    const bool editable = !isReadOnly();
    const bool cursorShown = editable || (textInteractionFlags() & Qt::TextSelectableByKeyboard);
    const bool glyphsKept = document()->blockCount() <= keptGlyphsMaxLines;

    std::vector<Batch> batches;
    batches.reserve(16); // a batch for each colour, and a few for other fonts
    struct Cursor
    {
        QTextLayout *layout;
        QPointF offset;
        int position;
    };
    QVarLengthArray<Cursor, 1> cursors;
    // Selections and marks drawn over the text.
    struct Overlay
    {
        QTextLayout *layout;
        QPointF offset;
        QList<QTextLayout::FormatRange> selections;
    };
    QList<Overlay> overlays;

    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF r = blockBoundingRect(block).translated(offset);
        if (!block.isVisible()) {
            offset.ry() += r.height();
            continue;
        }
        if (r.bottom() >= clip.top() && r.top() <= clip.bottom()) {
            QTextLayout *layout = block.layout();
            const QBrush background = block.blockFormat().background();
            if (background != Qt::NoBrush)
                painter.fillRect(QRectF(r.topLeft(), QSizeF(std::max(r.width(), widest), r.height())), background);

            const int at = block.position(), length = block.length();
            QList<QTextLayout::FormatRange> selections = selectionsOn(block, *layout, context.selections);
            const bool cursorHere = cursorShown && context.cursorPosition >= at && context.cursorPosition < at + length;
            bool cursorAsBlock = cursorHere && overwriteMode() && context.cursorPosition != at + length - 1;
            if (cursorAsBlock) {
                QTextLayout::FormatRange under{context.cursorPosition - at, 1, {}};
                under.format.setForeground(palette().base());
                under.format.setBackground(palette().text());
                selections.append(under);
            }

            if (!layout->preeditAreaText().isEmpty()) {
                // Being composed: Qt draws the text with what is composed
                // in it, plain.
                layout->draw(&painter, offset, selections, clip);
            } else {
                gatherBlock(batches, block, *layout, glyphsKept, offset, clip, painter);
                // Qt draws a selection's background under the text, and its
                // own text (or a mark's underline) over it; the text itself
                // is drawn already, so Qt's is drawn in no colour at all.
                QList<QTextLayout::FormatRange> under, over;
                for (QTextLayout::FormatRange s : std::as_const(selections)) {
                    // An underline of no colour of its own takes the text's,
                    // as Qt draws it, not the pen's here.
                    const QTextCharFormat &f = s.format;
                    if (f.underlineStyle() != QTextCharFormat::NoUnderline && !f.underlineColor().isValid())
                        s.format.setUnderlineColor(text);
                    const bool backgroundOnly =
                        f.background().style() != Qt::NoBrush && f.foreground().style() == Qt::NoBrush;
                    (backgroundOnly ? under : over).append(s);
                }
                if (!under.isEmpty()) {
                    painter.setPen(Qt::transparent);
                    layout->draw(&painter, offset, under, clip);
                    painter.setPen(text);
                }
                if (!over.isEmpty())
                    overlays.append({layout, offset, over});
            }

            const bool composing = editable && context.cursorPosition < -1 && !layout->preeditAreaText().isEmpty();
            if ((cursorHere && !cursorAsBlock) || composing) {
                const int position = context.cursorPosition < -1
                    ? layout->preeditAreaPosition() - (context.cursorPosition + 2)
                    : context.cursorPosition - at;
                cursors.append({layout, offset, position});
            }
        }
        offset.ry() += r.height();
        if (offset.y() > viewport()->height())
            break;
    }

    QGlyphRun run;
    for (const Batch &batch : batches) {
        run.setRawFont(batch.font);
        run.setRawData(batch.glyphs.data(), batch.positions.data(), int(batch.glyphs.size()));
        painter.setPen(batch.colour < 0 || batch.colour >= m_pens.size() ? QPen(text) : m_pens.at(batch.colour));
        painter.drawGlyphRun(QPointF(), run);
    }
    painter.setPen(Qt::transparent);
    for (const Overlay &o : overlays)
        o.layout->draw(&painter, o.offset, o.selections, clip);
    painter.setPen(text);
    for (const Cursor &c : cursors)
        c.layout->drawCursor(&painter, c.offset, c.position, cursorWidth());
}
