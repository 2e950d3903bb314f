#include "scripthighlighter.h"

#include "scriptpalette.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace {

// Where a format says which token it colours, for whoever reads a line's
// colours back.
constexpr int tokenProperty = QTextFormat::UserProperty + 1;

// The part of a long line that has its colours, in its characters.
class ColouredPart : public QTextBlockUserData
{
public:
    ColouredPart(std::shared_ptr<int> count, int from, int to) : from(from), to(to), m_count(std::move(count))
    {
        ++*m_count;
    }
    ~ColouredPart() override { --*m_count; }
    ColouredPart(const ColouredPart &) = delete;
    ColouredPart &operator=(const ColouredPart &) = delete;

    int from, to;

private:
    std::shared_ptr<int> m_count;
};

} // namespace

ScriptHighlighter::ScriptHighlighter(QPlainTextEdit *edit)
    : QSyntaxHighlighter(static_cast<QObject *>(edit->document())), m_edit(edit), m_viewport(edit->viewport())
{
    for (int i = 0; i < tokenCount; ++i)
        m_formats.at(std::size_t(i)).setProperty(tokenProperty, i);
    followPalette();
    edit->installEventFilter(this);
    // The viewport's paints, before the box draws them (a filter installed
    // later is asked first; the box's own came with its viewport).
    m_viewport->installEventFilter(this);
    // Told of a change before QSyntaxHighlighter colours it (it connects
    // when given the document).
    connect(edit->document(), &QTextDocument::contentsChange, this, &ScriptHighlighter::noteChange);
    setDocument(edit->document());

    // After QSyntaxHighlighter has coloured it: nothing else is held back.
    connect(edit->document(), &QTextDocument::contentsChange, this, &ScriptHighlighter::forgetDeferred);
    m_rest.setSingleShot(true);
    connect(&m_rest, &QTimer::timeout, this, &ScriptHighlighter::colourRest);
    recolourAll();
}

void ScriptHighlighter::setColouring(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    recolourAll();
}

void ScriptHighlighter::recolourAll()
{
    QTextDocument *doc = document();
    m_recolouring = true;
    if (doc->blockCount() <= 2 * linesShown()) {
        rehighlight();
    } else {
        // What is shown now, the rest later.
        QTextBlock block = m_edit->cursorForPosition(QPoint(0, 0)).block();
        for (int i = 0; i < linesShown() && block.isValid(); ++i, block = block.next())
            rehighlightBlock(block);
        deferRest(0, doc->lastBlock().position());
    }
    m_recolouring = false;
}

void ScriptHighlighter::noteChange(int from, int, int charsAdded)
{
    forgetDeferred();
    const bool fromStart = std::exchange(m_fromStart, false);
    const QTextDocument *doc = document();
    // A key typed changes one line: no need to ask the font how many
    // the box shows.
    const int first = doc->findBlock(from).blockNumber();
    const int last = charsAdded <= 1 ? first + 1 : doc->findBlock(from + charsAdded).blockNumber();

    if (last - first <= 4)
        return;
    const int shown = linesShown();
    if (last - first <= 2 * shown)
        return;
    // The lines a new text or a paste shows first, at its start and its end
    // (or only at its start, if it is read from there), are coloured now;
    // the others once the window has painted.
    m_deferFirst = doc->findBlockByNumber(first + shown);
    m_deferLast = doc->findBlockByNumber(fromStart ? last : last - shown);
    deferRest(m_deferFirst.position(), m_deferLast.position());
}

void ScriptHighlighter::deferRest(int start, int end)
{
    if (m_restStart.isNull()) {
        m_restStart = QTextCursor(document());
        m_restStart.setPosition(start);
        m_restEnd = m_restStart;
        m_restEnd.setPosition(end);
    } else {
        m_restStart.setPosition(std::min(start, m_restStart.position()));
        m_restEnd.setPosition(std::max(end, m_restEnd.position()));
    }
    m_rest.start(restPauseMs);
}

void ScriptHighlighter::forgetDeferred()
{
    m_deferFirst = m_deferLast = QTextBlock();
    m_deferring = false;
}

int ScriptHighlighter::linesShown() const
{
    const int spacing = std::max(1, QFontMetrics(m_edit->document()->defaultFont()).lineSpacing());
    return m_edit->viewport()->height() / spacing + 2;
}

int ScriptHighlighter::charsShown() const
{
    // Asked of every line coloured: kept until the box's size or font changes.
    if (m_charsShown < 0) {
        const QFontMetrics metrics(m_edit->document()->defaultFont());
        m_charsShown = (m_edit->viewport()->width() / std::max(1, metrics.averageCharWidth()) + 1) * linesShown();
    }
    return m_charsShown;
}

void ScriptHighlighter::colourAsShown()
{
    // The rows shown, from the one at the top to the one at the bottom.
    const QRect view = m_edit->viewport()->rect();
    const QTextCursor top = m_edit->cursorForPosition(view.topLeft());
    const QTextCursor bottom = m_edit->cursorForPosition(view.bottomRight());
    const auto row = [](const QTextBlock &block, int at) {
        const QTextLine line = block.layout()->lineForTextPosition(at);
        return line.isValid() ? std::pair(line.textStart(), line.textStart() + line.textLength())
                              : std::pair(0, block.length() - 1);
    };
    const int margin = charsShown();
    m_recolouring = true;
    for (QTextBlock block = top.block(); block.isValid(); block = block.next()) {
        if (auto *part = dynamic_cast<ColouredPart *>(block.userData())) {
            const int from = block == top.block() ? row(block, top.positionInBlock()).first : 0;
            const int to = block == bottom.block() ? row(block, bottom.positionInBlock()).second : block.length() - 1;
            if (from < part->from || to > part->to) {
                part->from = std::max(0, from - margin);
                part->to = to + margin;
                rehighlightBlock(block);
            }
        }
        if (block == bottom.block())
            break;
    }
    m_recolouring = false;
}

void ScriptHighlighter::colourRest()
{
    if (m_restStart.isNull())
        return;
    QElapsedTimer slice;
    slice.start();
    m_recolouring = true;
    QTextBlock block = m_restStart.block();
    while (block.isValid() && block.position() <= m_restEnd.position() && slice.elapsed() < restSliceMs) {
        rehighlightBlock(block);
        block = block.next();
    }
    m_recolouring = false;
    if (block.isValid() && block.position() <= m_restEnd.position()) {
        m_restStart.setPosition(block.position());
        m_rest.start(0);
    } else {
        m_restStart = m_restEnd = QTextCursor();
    }
}

bool ScriptHighlighter::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_viewport && event->type() == QEvent::Resize)
        || (watched == m_edit && event->type() == QEvent::FontChange))
        m_charsShown = -1;
    // A long line coloured in part has its colours where it is shown.
    if (watched == m_viewport && event->type() == QEvent::Paint && m_on && *m_partLines > 0)
        colourAsShown();
    // The tokens stay; their colours follow the palette.
    if (watched == m_edit && event->type() == QEvent::PaletteChange) {
        const auto before = m_formats;
        followPalette();
        if (m_formats != before && m_on)
            recolourAll();
    }
    return QSyntaxHighlighter::eventFilter(watched, event);
}

void ScriptHighlighter::followPalette()
{
    const ScriptPalette::TokenColours colours =
        ScriptPalette::tokenColours(m_edit->palette().color(QPalette::Active, QPalette::Base));
    for (std::size_t i = 0; i < colours.size(); ++i)
        m_formats.at(i).setForeground(colours.at(i));
}

QList<std::optional<ScriptHighlighter::Token>> ScriptHighlighter::tokensOf(const QTextBlock &block)
{
    QList<std::optional<Token>> tokens(std::max(0, block.length() - 1));
    for (const QTextLayout::FormatRange &r : block.layout()->formats()) {
        const QVariant token = r.format.property(tokenProperty);
        if (!token.isValid())
            continue;
        for (int i = r.start; i < r.start + r.length && i < tokens.size(); ++i)
            tokens[i] = Token(token.toInt());
    }
    return tokens;
}

void ScriptHighlighter::highlightBlock(const QString &text)
{
    const int before = previousBlockState();
    if (!m_on)
        return;
    if (m_deferFirst.isValid()) {
        // A line left for later is plain until then, and passes the state
        // on as it found it. (Qt colours the lines of a change in order.)
        const QTextBlock block = currentBlock();
        if (block == m_deferFirst)
            m_deferring = true;
        if (m_deferring) {
            m_deferring = block != m_deferLast;
            setCurrentBlockState(before);
            return;
        }
    }
    // Of a line longer than three times what the box shows, the part
    // coloured last, or its start.
    qsizetype from = 0, to = text.size();
    auto *part = static_cast<ColouredPart *>(currentBlockUserData());
    if (const int shown = charsShown(); text.size() > 3 * shown) {
        if (!part) {
            part = new ColouredPart(m_partLines, 0, 3 * shown);
            setCurrentBlockUserData(part);
        }
        from = part->from;
        to = part->to;
    } else if (part) {
        setCurrentBlockUserData(nullptr);
    }
    const ScriptLexer::State after =
        ScriptLexer::read(text, before < 0 ? ScriptLexer::State::Read : ScriptLexer::State(before), m_runs);
    // Qt draws a character made of several (a letter and its combining
    // marks, a keycap) apart where its colour changes inside it: each takes
    // the colour of its first.
    const bool clusters = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x300; });
    QTextBoundaryFinder graphemes;
    if (clusters)
        graphemes = QTextBoundaryFinder(QTextBoundaryFinder::Grapheme, text);
    const auto clusterEnd = [&](qsizetype at) {
        if (!clusters || at >= text.size())
            return at;
        graphemes.setPosition(at);
        return graphemes.isAtBoundary() ? at : graphemes.toNextBoundary();
    };
    for (const ScriptLexer::Run &run : m_runs) {
        if (run.start + run.length <= from || run.start >= to)
            continue;
        const qsizetype start = clusterEnd(run.start), end = clusterEnd(run.start + run.length);
        if (end > start)
            setFormat(int(start), int(end - start), m_formats.at(std::size_t(run.token)));
    }
    setCurrentBlockState(int(after));
}
