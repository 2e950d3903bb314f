#include "scriptedit.h"

#include "scriptpalette.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextLayout>

#include <QVarLengthArray>

#include <algorithm>
#include <utility>

ScriptEdit::ScriptEdit(const QString &text, QWidget *parent) : QPlainTextEdit(parent)
{
    document()->setDefaultFont(font());
    setPlainText(text);
    followPalette();
    // Which lines are in view changes as the box scrolls, is resized, or
    // gains or loses lines; it is looked at again at the next paint.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &, int dy) {
        if (dy != 0)
            m_viewChanged = true;
    });
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { m_viewChanged = true; });
}

QList<int> ScriptEdit::linesKept() const
{
    QList<int> lines;
    for (const QTextCursor &c : m_kept)
        lines.append(c.blockNumber());
    std::ranges::sort(lines);
    return lines;
}

bool ScriptEdit::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Resize)
        m_viewChanged = true;
    if (event->type() == QEvent::Paint && std::exchange(m_viewChanged, false))
        keepLinesInView();
    return QPlainTextEdit::viewportEvent(event);
}

void ScriptEdit::keepLinesInView()
{
    QVarLengthArray<QTextBlock, 64> shown;
    const qreal bottom = viewport()->height();
    QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && offset.y() <= bottom; block = block.next()) {
        if (!block.isVisible())
            continue;
        shown.append(block);
        offset.ry() += blockBoundingRect(block).height();
    }
    // Lines that left the view let their glyphs go. A layout that keeps none
    // lets them go as it is laid out; laid out empty, it is laid out again
    // whenever it is next needed, as one never shown is.
    for (const QTextCursor &kept : std::as_const(m_kept)) {
        const QTextBlock block = kept.block();
        QTextLayout *layout = block.isValid() ? block.layout() : nullptr;
        if (!layout || std::find(shown.begin(), shown.end(), block) != shown.end() || !layout->cacheEnabled())
            continue;
        layout->setCacheEnabled(false);
        layout->beginLayout();
        layout->endLayout();
    }
    m_kept.clear();
    for (const QTextBlock &block : std::as_const(shown)) {
        // A layout that starts keeping its glyphs takes them at its next
        // paint, this one.
        block.layout()->setCacheEnabled(true);
        m_kept.append(QTextCursor(block));
    }
}

void ScriptEdit::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    QPainter painter(viewport());
    drawWaves(painter, event->rect());
}

void ScriptEdit::drawWaves(QPainter &painter, const QRect &clip)
{
    const QPointF offset = contentOffset();
    const QList<QTextEdit::ExtraSelection> selections = extraSelections();
    if (selections.isEmpty())
        return;
    // The part of the text in the part painted.
    const int shownFrom = cursorForPosition(clip.topLeft()).block().position();
    const QTextBlock lastShown = cursorForPosition(clip.bottomRight()).block();
    const int shownTo = lastShown.position() + lastShown.length();
    for (const QTextEdit::ExtraSelection &s : selections) {
        if (s.format.underlineStyle() != QTextCharFormat::WaveUnderline || !s.cursor.hasSelection())
            continue;
        const int start = s.cursor.selectionStart(), end = s.cursor.selectionEnd();
        if (end <= shownFrom || start >= shownTo)
            continue;
        QPen pen(s.format.underlineColor().isValid() ? s.format.underlineColor() : palette().text().color());
        pen.setWidthF(1.5);
        painter.setPen(pen);
        painter.setRenderHint(QPainter::Antialiasing);
        for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() < end;
             block = block.next()) {
            const QRectF shown = blockBoundingGeometry(block).translated(offset);
            if (shown.top() > clip.bottom() || shown.bottom() < clip.top() || !block.isVisible())
                continue;
            const QTextLayout *layout = block.layout();
            const int from = std::max(start - block.position(), 0), to = std::min(end - block.position(), block.length() - 1);
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const int a = std::max(from, line.textStart()), b = std::min(to, line.textStart() + line.textLength());
                if (b <= a)
                    continue;
                qreal left = line.cursorToX(a), right = line.cursorToX(b);
                if (left > right)
                    std::swap(left, right);
                // In the line's descent, clear of the glyphs above and the
                // line below: a wave of two pixels' height either side.
                const qreal middle = shown.top() + line.y() + line.ascent() + line.descent() / 2 + 0.5;
                constexpr qreal height = 1.25, period = 4;
                QPainterPath wave(QPointF(shown.left() + left, middle));
                for (qreal x = left; x < right; x += period / 2)
                    wave.lineTo(shown.left() + std::min(x + period / 2, right),
                                middle + (int((x - left) / (period / 2)) % 2 ? height : -height));
                painter.drawPath(wave);
            }
        }
    }
}

void ScriptEdit::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange && !m_settingPalette)
        followPalette();
    QPlainTextEdit::changeEvent(event);
}

void ScriptEdit::followPalette()
{
    const QPalette readable = ScriptPalette::withReadableSelection(palette());
    if (readable == palette())
        return;
    m_settingPalette = true;
    setPalette(readable);
    m_settingPalette = false;
}
