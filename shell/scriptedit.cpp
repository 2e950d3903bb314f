#include "scriptedit.h"

#include "scriptpalette.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>

#include <QVarLengthArray>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The box as a screen reader reads it: its text, caret and selection as
// Qt's own text box gives them, and the attributes of its marked parts.
// Positions are the document's, a line break one character.
class ScriptEditAccessible : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface
{
public:
    explicit ScriptEditAccessible(ScriptEdit *edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface && !edit()->isReadOnly())
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiLine = true;
        state.editable = !edit()->isReadOnly();
        state.readOnly = edit()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return edit()->toPlainText();
        return QAccessibleWidget::text(t);
    }

    void selection(int index, int *start, int *end) const override
    {
        const QTextCursor c = edit()->textCursor();
        *start = *end = 0;
        if (index == 0 && c.hasSelection()) {
            *start = c.selectionStart();
            *end = c.selectionEnd();
        }
    }
    int selectionCount() const override { return edit()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index != 0)
            return;
        QTextCursor c = edit()->textCursor();
        c.clearSelection();
        edit()->setTextCursor(c);
    }
    void setSelection(int index, int start, int end) override
    {
        if (index != 0)
            return;
        QTextCursor c = edit()->textCursor();
        c.setPosition(clamped(start));
        c.setPosition(clamped(end), QTextCursor::KeepAnchor);
        edit()->setTextCursor(c);
    }

    int cursorPosition() const override { return edit()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor c = edit()->textCursor();
        c.setPosition(clamped(position));
        edit()->setTextCursor(c);
    }

    QString text(int start, int end) const override
    {
        QTextCursor c(edit()->document());
        c.setPosition(clamped(start));
        c.setPosition(clamped(end), QTextCursor::KeepAnchor);
        QString text = c.selectedText();
        for (QChar &ch : text)
            if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator)
                ch = u'\n';
        return text;
    }
    int characterCount() const override { return edit()->document()->characterCount() - 1; }

    QRect characterRect(int offset) const override
    {
        QTextCursor c(edit()->document());
        c.setPosition(clamped(offset));
        QRect r = edit()->cursorRect(c);
        c.movePosition(QTextCursor::NextCharacter);
        const QRect next = edit()->cursorRect(c);
        r.setWidth(next.top() == r.top() && next.left() > r.left() ? next.left() - r.left()
                                                                    : edit()->fontMetrics().averageCharWidth());
        return QRect(edit()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint at = edit()->viewport()->mapFromGlobal(point);
        if (!edit()->viewport()->rect().contains(at))
            return -1;
        return edit()->cursorForPosition(at).position();
    }
    void scrollToSubstring(int start, int end) override
    {
        // The caret to the start, the end shown if it fits.
        QTextCursor c = edit()->textCursor();
        c.setPosition(clamped(end));
        edit()->setTextCursor(c);
        edit()->ensureCursorVisible();
        c.setPosition(clamped(start));
        edit()->setTextCursor(c);
        edit()->ensureCursorVisible();
    }
    QString attributes(int offset, int *start, int *end) const override
    {
        return edit()->attributesAt(clamped(offset), start, end);
    }

    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString &text) override
    {
        QTextCursor c(edit()->document());
        c.setPosition(clamped(start));
        c.setPosition(clamped(end), QTextCursor::KeepAnchor);
        c.insertText(text);
    }

private:
    ScriptEdit *edit() const { return static_cast<ScriptEdit *>(widget()); }
    int clamped(int position) const { return std::clamp(position, 0, characterCount()); }
};

// Qt's plain-text layout lays out and repaints the whole box for a change it
// takes to reach past one line; new formats of a line (the colours of an
// edit) are reported as the line removed and added again, merged with the
// edit into a change that can reach into the next lines: a key typed, or
// deleted, would repaint the whole box. The edit itself is known (the
// document tells of it before the colours are set): an edit within one line
// in view, the number of lines the same, is the change of that line and of
// the lines in view whose colours it changed (those the report covers whose
// layouts the new colours discarded). They are laid out once and repainted
// alone, unless one now takes more or fewer rows. (A line out of view is laid
// out when it is next shown, as Qt does.)
class ScriptLayout : public QPlainTextDocumentLayout
{
public:
    explicit ScriptLayout(QTextDocument *document)
        : QPlainTextDocumentLayout(document), m_blockCount(document->blockCount())
    {
        connect(document, &QTextDocument::contentsChange, this, [this](int from, int, int charsAdded) {
            m_edit = {from, charsAdded};
        });
    }

    // Lets a line out of view go of its glyphs and of what drawing its
    // formats took (a layout keeps that as long as it has formats): the
    // formats are set again, alone. Setting them leaves a change pending, to
    // be reported with the next edit as reaching from this line to that one;
    // it is told here, where nothing needs doing for it: the line is laid out
    // again when it is next needed, as one never shown is.
    void letGo(const QTextBlock &block)
    {
        QTextLayout *layout = block.layout();
        layout->setCacheEnabled(false);
        const QList<QTextLayout::FormatRange> formats = layout->formats();
        m_lettingGo = block;
        layout->clearFormats();
        layout->setFormats(formats);
        document()->markContentsDirty(block.position(), block.length());
        m_lettingGo = QTextBlock();
    }

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override
    {
        if (m_lettingGo.isValid() && from == m_lettingGo.position() && charsRemoved == m_lettingGo.length()
            && charsAdded == charsRemoved)
            return;
        Edit edit = std::exchange(m_edit, Edit{});
        if (edit.from < 0)
            edit = {from, charsAdded};
        const auto [editFrom, editAdded] = edit;
        if (std::exchange(m_blockCount, document()->blockCount()) == m_blockCount
            && layOutAlone(editFrom, editAdded, from, std::max(charsRemoved, charsAdded)))
            return;
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    }

private:
    bool layOutAlone(int editFrom, int editAdded, int from, int length)
    {
        const QTextDocument *doc = document();
        const QTextBlock edited = doc->findBlock(editFrom);
        const auto inView = [](const QTextBlock &b) { return b.layout()->cacheEnabled() && b.isVisible(); };
        if (!edited.isValid() || edited != doc->findBlock(editFrom + std::max(editAdded, 1) - 1)
            || edited.layout()->lineCount() != 0 || !inView(edited))
            return false;
        const QTextBlock last = doc->findBlock(std::clamp(from + length, from + 1, doc->characterCount()) - 1);
        QVarLengthArray<QTextBlock, 8> changed;
        for (QTextBlock b = doc->findBlock(from); b.isValid(); b = b.next()) {
            if (b == edited || (b.layout()->lineCount() == 0 && inView(b))) {
                const int rows = b.lineCount();
                ensureBlockLayout(b);
                if (b.lineCount() != rows)
                    return false;
                changed.append(b);
            }
            if (b == last)
                break;
        }
        for (const QTextBlock &b : std::as_const(changed))
            emit updateBlock(b);
        return true;
    }

    struct Edit
    {
        int from = -1, added = 0;
    };
    int m_blockCount;
    Edit m_edit; // the last edit the document told of
    QTextBlock m_lettingGo;
};

QAccessibleInterface *accessibleScriptEdit(const QString &className, QObject *object)
{
    if (className == QLatin1String(ScriptEdit::staticMetaObject.className()))
        if (auto *edit = qobject_cast<ScriptEdit *>(object))
            return new ScriptEditAccessible(edit);
    return nullptr;
}

} // namespace

ScriptEdit::ScriptEdit(const QString &text, QWidget *parent) : QPlainTextEdit(parent)
{
    QAccessible::installFactory(accessibleScriptEdit);
    auto *doc = new QTextDocument(this);
    doc->setDocumentLayout(new ScriptLayout(doc));
    setDocument(doc);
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

void ScriptEdit::showFromTop(const std::function<void()> &replace)
{
    // The lines kept go with the text they hold; kept meanwhile, each would
    // be moved along as every line of the new text goes in.
    m_kept.clear();
    replace();
    // At most the rows the view holds; a line that wraps takes more.
    int rows = viewport()->height() / std::max(1, fontMetrics().lineSpacing()) + 1;
    for (QTextBlock block = document()->firstBlock(); block.isValid() && rows > 0; block = block.next(), --rows) {
        block.layout()->setCacheEnabled(true);
        m_kept.append(QTextCursor(block));
    }
    m_viewChanged = true;
    setTextCursor(QTextCursor(document()));
}

QString ScriptEdit::attributesAt(int position, int *start, int *end) const
{
    *start = 0;
    *end = document()->characterCount() - 1;
    QStringList messages;
    QColor colour;
    for (const QTextEdit::ExtraSelection &s : extraSelections()) {
        if (s.format.underlineStyle() != QTextCharFormat::WaveUnderline || !s.cursor.hasSelection())
            continue;
        const int from = s.cursor.selectionStart(), to = s.cursor.selectionEnd();
        if (position < from) {
            *end = std::min(*end, from);
        } else if (position >= to) {
            *start = std::max(*start, to);
        } else {
            // Where every mark on the position holds.
            *start = std::max(*start, from);
            *end = std::min(*end, to);
            messages.append(s.format.toolTip());
            colour = s.format.underlineColor();
        }
    }
    if (messages.isEmpty())
        return {};
    // Attributes are name:value pairs, each ended by ';'.
    QString finding = messages.join(u' ');
    finding.replace(u';', u',').replace(u':', u',');
    QString attributes = u"invalid:spelling;text-underline-style:wave;"_qs;
    if (colour.isValid())
        attributes += u"text-underline-color:"_qs + colour.name() + u';';
    return attributes + u"finding:"_qs + finding + u';';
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
    // Lines that left the view let their glyphs go.
    auto *scriptLayout = dynamic_cast<ScriptLayout *>(document()->documentLayout());
    for (const QTextCursor &kept : std::as_const(m_kept)) {
        const QTextBlock block = kept.block();
        QTextLayout *layout = block.isValid() ? block.layout() : nullptr;
        if (!layout || std::find(shown.begin(), shown.end(), block) != shown.end() || !layout->cacheEnabled())
            continue;
        if (scriptLayout) {
            scriptLayout->letGo(block);
        } else {
            // Laid out with none kept, a layout lets its glyphs go.
            layout->setCacheEnabled(false);
            layout->beginLayout();
            layout->endLayout();
        }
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
    drawWaves(event->rect());
}

void ScriptEdit::drawWaves(const QRect &clip)
{
    const QPointF offset = contentOffset();
    const QList<QTextEdit::ExtraSelection> selections = extraSelections();
    if (selections.isEmpty())
        return;
    // The part of the text in the part painted: the lines shown there, from
    // the first in view (a key typed repaints one line).
    int shownFrom = -1, shownTo = -1;
    qreal top = offset.y();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && top <= clip.bottom(); block = block.next()) {
        if (!block.isVisible())
            continue;
        const qreal height = blockBoundingRect(block).height();
        if (top + height >= clip.top()) {
            if (shownFrom < 0)
                shownFrom = block.position();
            shownTo = block.position() + block.length();
        }
        top += height;
    }
    if (shownFrom < 0)
        return;
    std::optional<QPainter> painter; // only where there is a wave to draw
    for (const QTextEdit::ExtraSelection &s : selections) {
        const int start = s.cursor.selectionStart(), end = s.cursor.selectionEnd();
        if (end <= shownFrom || start >= shownTo || start == end
            || s.format.underlineStyle() != QTextCharFormat::WaveUnderline)
            continue;
        if (!painter)
            painter.emplace(viewport());
        QPen pen(s.format.underlineColor().isValid() ? s.format.underlineColor() : palette().text().color());
        pen.setWidthF(1.5);
        painter->setPen(pen);
        painter->setRenderHint(QPainter::Antialiasing);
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
                painter->drawPath(wave);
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
