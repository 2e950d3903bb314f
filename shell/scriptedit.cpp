#include "scriptedit.h"

#include "scriptpalette.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

ScriptEdit::ScriptEdit(const QString &text, QWidget *parent) : QPlainTextEdit(parent)
{
    document()->setDefaultFont(font());
    setPlainText(text);
    followPalette();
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
    if (event->type() == QEvent::Paint)
        keepLinesInView();
    return QPlainTextEdit::viewportEvent(event);
}

void ScriptEdit::keepLinesInView()
{
    QList<QTextBlock> shown;
    const qreal bottom = viewport()->height();
    QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && offset.y() <= bottom; block = block.next()) {
        if (!block.isVisible())
            continue;
        shown.append(block);
        offset.ry() += blockBoundingRect(block).height();
    }

    // Lines that left the view let their glyphs go: laid out again without
    // keeping them, as Qt lays out a line it has not shown.
    QTextDocument *doc = document();
    for (const QTextCursor &kept : std::as_const(m_kept)) {
        const QTextBlock block = kept.block();
        if (!block.isValid() || shown.contains(block) || !block.layout()->cacheEnabled())
            continue;
        block.layout()->setCacheEnabled(false);
        // One not laid out (the box changed width) is laid out anew when
        // shown, letting go then.
        if (block.layout()->lineCount() > 0)
            doc->markContentsDirty(block.position(), block.length());
    }
    m_kept.clear();
    for (const QTextBlock &block : std::as_const(shown)) {
        // A layout that starts keeping its glyphs takes them at its next
        // paint, this one.
        block.layout()->setCacheEnabled(true);
        m_kept.append(QTextCursor(block));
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
