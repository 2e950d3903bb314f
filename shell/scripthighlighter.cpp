#include "scripthighlighter.h"


#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QTextBlock>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using Token = ScriptHighlighter::Token;

// One set for dark text on a light box, one for light text on a dark box;
// withContrast() then mends whatever the actual background still needs.
struct Scheme
{
    std::array<QRgb, ScriptHighlighter::tokenCount> colours;
};

constexpr Scheme onLight{{
    0x1f45b5, // section kind: blue
    0x8a2c9e, // section name: purple
    0x005f73, // key: teal
    0x3d3d3d, // '=': dark grey, as its thin bars look lighter
    0x1a1a1a, // value: near black
    0xa34a00, // number: brown
    0xb0005a, // expression: magenta
    0x1b7324, // trigger: green
    0x2e7d5b, // comment: sea green
}};

constexpr Scheme onDark{{
    0x7fa7ff,
    0xd59bf0,
    0x5fd4e6,
    0xc4c4c4,
    0xf0f0f0,
    0xffa362,
    0xff7ab8,
    0x8fdc8f,
    0x8fb3c0,
}};

double luminance(const QColor &c)
{
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The characters of a word that may be a number: 90.0, 0077a, i_ingot_fire.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The server reads a number with a leading 0 as hex (0077a); any other is
// decimal, with at most one point (90.0).
bool isNumber(QStringView word)
{
    if (word.isEmpty())
        return false;
    if (word.front() == u'0')
        return std::all_of(word.begin(), word.end(), isHexDigit)
            || (word.size() > 1 && word.count(u'.') == 1 && std::all_of(word.begin(), word.end(), [](QChar c) {
                    return isDigit(c) || c == u'.';
                }));
    bool point = false;
    for (const QChar c : word) {
        if (c == u'.' && !point)
            point = true;
        else if (!isDigit(c))
            return false;
    }
    return word != u".";
}

bool isRange(QStringView inside)
{
    const QStringView trimmed = inside.trimmed();
    if (trimmed.isEmpty())
        return false;
    for (const QStringView word : trimmed.tokenize(u' ', Qt::SkipEmptyParts))
        if (!isNumber(word.startsWith(u'-') ? word.sliced(1) : word))
            return false;
    return true;
}

// A '<' opens an expression when something other than a space or '=' follows:
// "<SRC.STR> <= 10" holds one expression and a comparison.
bool opensExpression(QStringView line, qsizetype i, qsizetype end)
{
    return line.at(i) == u'<' && i + 1 < end && !isSpace(line.at(i + 1)) && line.at(i + 1) != u'=';
}

} // namespace

ScriptHighlighter::ScriptHighlighter(ScriptEdit *edit)
    : QSyntaxHighlighter(static_cast<QObject *>(edit->document())), m_edit(edit)
{
    followPalette();
    edit->installEventFilter(this);
    // Told of a change before QSyntaxHighlighter colours it.
    connect(edit->document(), &QTextDocument::contentsChange, this, &ScriptHighlighter::noteChange);
    setColouring(true);
    m_rest.setSingleShot(true);
    connect(&m_rest, &QTimer::timeout, this, &ScriptHighlighter::colourRest);
}

void ScriptHighlighter::setColouring(bool on)
{
    disconnect(m_afterChange);
    m_recolouring = !on;
    setDocument(on ? m_edit->document() : nullptr);
    m_recolouring = false;
    if (!on) {
        m_edit->clearRuns();
        m_edit->setColours({});
    } else {
        m_edit->setColours({m_colours.begin(), m_colours.end()});
    }
    // Qt colours a new document at the next round of events, as a change
    // like an edit; a short text is coloured now, as the look only.
    if (on && m_edit->document()->blockCount() <= 2 * linesShown()) {
        m_recolouring = true;
        rehighlight();
        m_recolouring = false;
    }
    // After QSyntaxHighlighter has coloured a change: nothing else is held
    // back, and lines coloured from now on are repainted by whoever colours
    // them.
    if (on)
        m_afterChange = connect(m_edit->document(), &QTextDocument::contentsChange, this, [this] {
            m_deferFrom = m_deferTo = -1;
            m_inEdit = false;
        });
}

void ScriptHighlighter::noteChange(int from, int, int charsAdded)
{
    m_deferFrom = m_deferTo = -1;
    const bool fromStart = std::exchange(m_fromStart, false);
    const QTextDocument *doc = document();
    if (!doc)
        return;
    m_inEdit = true;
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
    m_deferFrom = first + shown;
    m_deferTo = fromStart ? last : last - shown;
    const int start = doc->findBlockByNumber(m_deferFrom).position();
    const int end = doc->findBlockByNumber(m_deferTo).position();
    if (m_restStart.isNull()) {
        m_restStart = QTextCursor(m_edit->document());
        m_restStart.setPosition(start);
        m_restEnd = m_restStart;
        m_restEnd.setPosition(end);
    } else {
        m_restStart.setPosition(std::min(start, m_restStart.position()));
        m_restEnd.setPosition(std::max(end, m_restEnd.position()));
    }
    m_rest.start(restPauseMs);
}

int ScriptHighlighter::linesShown() const
{
    const int spacing = std::max(1, QFontMetrics(m_edit->document()->defaultFont()).lineSpacing());
    return m_edit->viewport()->height() / spacing + 2;
}

void ScriptHighlighter::colourRest()
{
    if (!document() || m_restStart.isNull())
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

double ScriptHighlighter::contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ScriptHighlighter::withContrast(const QColor &c, const QColor &against, double ratio)
{
    const QColor target = contrast(Qt::black, against) >= contrast(Qt::white, against) ? QColor(Qt::black) : QColor(Qt::white);
    QColor moved = c;
    for (int step = 1; step <= 50 && contrast(moved, against) < ratio; ++step) {
        const double t = step / 50.0;
        moved = QColor::fromRgbF(float(c.redF() + (target.redF() - c.redF()) * t),
                                 float(c.greenF() + (target.greenF() - c.greenF()) * t),
                                 float(c.blueF() + (target.blueF() - c.blueF()) * t));
    }
    return moved;
}

bool ScriptHighlighter::eventFilter(QObject *watched, QEvent *event)
{
    // The tokens stay; only their colours follow the palette.
    if (watched == m_edit && event->type() == QEvent::PaletteChange && !m_settingPalette)
        followPalette();
    return QSyntaxHighlighter::eventFilter(watched, event);
}

void ScriptHighlighter::followPalette()
{
    const QPalette palette = m_edit->palette();
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const Scheme &scheme = luminance(base) > 0.18 ? onLight : onDark;
    // 4.5:1 with some to spare: the edges of thin glyphs never reach the
    // full colour.
    for (std::size_t i = 0; i < m_colours.size(); ++i)
        m_colours.at(i) = withContrast(QColor(scheme.colours.at(i)), base, 5.0);
    if (document())
        m_edit->setColours({m_colours.begin(), m_colours.end()});

    // Selected text is drawn in the highlighted-text colour on the highlight;
    // Fusion's white on blue stands at only 3.7:1, black on it at 5.7:1. The
    // highlight itself is kept where it can be: the focused frame is drawn
    // in it.
    QPalette readable = palette;
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        QColor text = palette.color(group, QPalette::HighlightedText);
        const QColor highlight = palette.color(group, QPalette::Highlight);
        if (contrast(text, highlight) >= 5.0)
            continue;
        text = contrast(Qt::black, highlight) >= contrast(Qt::white, highlight) ? QColor(Qt::black) : QColor(Qt::white);
        readable.setColor(group, QPalette::HighlightedText, text);
        readable.setColor(group, QPalette::Highlight, withContrast(highlight, text, 5.0));
    }
    if (readable != palette) {
        m_settingPalette = true;
        m_edit->setPalette(readable);
        m_settingPalette = false;
    }
}

QList<std::optional<ScriptHighlighter::Token>> ScriptHighlighter::tokensOf(const QTextBlock &block)
{
    QList<std::optional<Token>> tokens(std::max(0, block.length() - 1));
    for (const ScriptEdit::Run &run : ScriptEdit::runs(block))
        for (int i = run.start; i < run.start + run.length && i < tokens.size(); ++i)
            tokens[i] = Token(run.colour);
    return tokens;
}

void ScriptHighlighter::highlightBlock(const QString &text)
{
    const QTextBlock block = currentBlock();
    bool deferred = false;
    if (m_deferFrom >= 0) {
        const int number = block.blockNumber();
        deferred = number >= m_deferFrom && number <= m_deferTo;
    }
    m_tokens.resize(text.size());
    std::fill(m_tokens.begin(), m_tokens.end(), qint8(-1));
    // A line left for later is plain until then.
    if (!deferred)
        colourLine(text);

    m_runs.clear();
    for (qsizetype i = 0; i < m_tokens.size();) {
        const qint8 token = m_tokens[i];
        qsizetype end = i + 1;
        while (end < m_tokens.size() && m_tokens[end] == token)
            ++end;
        if (token >= 0)
            m_runs.push_back({int(i), int(end - i), token});
        i = end;
    }
    // An edit repaints its own lines.
    if (ScriptEdit::setRuns(block, text, m_runs) && !m_inEdit)
        m_edit->repaintLine(block);
}

void ScriptHighlighter::colourLine(QStringView line)
{
    const qsizetype comment = line.indexOf(u"//");
    const qsizetype end = comment < 0 ? line.size() : comment;
    if (comment >= 0)
        paint(comment, line.size() - comment, Token::Comment);

    qsizetype i = 0;
    while (i < end && isSpace(line.at(i)))
        ++i;
    if (i == end)
        return;

    if (line.at(i) == u'[') {
        // [KIND NAME ARGS...]; whatever follows the ']' the server ignores.
        paint(i, 1, Token::SectionKind);
        qsizetype j = i + 1;
        bool first = true;
        while (j < end && line.at(j) != u']') {
            if (isSpace(line.at(j))) {
                ++j;
                continue;
            }
            const qsizetype word = j;
            while (j < end && !isSpace(line.at(j)) && line.at(j) != u']')
                ++j;
            paint(word, j - word, first ? Token::SectionKind : Token::SectionName);
            first = false;
        }
        if (j < end)
            paint(j, 1, Token::SectionKind);
        return;
    }

    // KEY=VALUE, KEY = VALUE, or KEY VALUE (a [DEFNAME] line, a verb in a trigger).
    qsizetype keyEnd = i;
    while (keyEnd < end && !isSpace(line.at(keyEnd)) && line.at(keyEnd) != u'=')
        ++keyEnd;
    qsizetype v = keyEnd;
    while (v < end && isSpace(line.at(v)))
        ++v;
    qsizetype equals = -1;
    if (v < end && line.at(v) == u'=') {
        equals = v++;
        while (v < end && isSpace(line.at(v)))
            ++v;
    }

    if (line.sliced(i, keyEnd - i).compare(u"ON", Qt::CaseInsensitive) == 0) {
        paint(i, end - i, Token::Trigger);
        return;
    }

    paint(i, keyEnd - i, Token::Key);
    if (equals >= 0)
        paint(equals, 1, Token::Equals);
    if (v < end)
        paint(v, end - v, Token::Value);

    // Numbers and ranges within the value.
    for (qsizetype j = v; j < end;) {
        const QChar c = line.at(j);
        if (c == u'{' || c == u'}') {
            // {100 120} is one range; {i_a 1 i_b 2} a weighted choice whose
            // braces and weights stand out.
            const qsizetype close = c == u'{' ? line.sliced(j, end - j).indexOf(u'}') : -1;
            if (close > 0 && isRange(line.sliced(j + 1, close - 1))) {
                paint(j, close + 1, Token::Number);
                j += close + 1;
            } else {
                paint(j++, 1, Token::Number);
            }
            continue;
        }
        if (!isWordChar(c)) {
            ++j;
            continue;
        }
        qsizetype start = j;
        while (j < end && isWordChar(line.at(j)))
            ++j;
        if (isNumber(line.sliced(start, j - start))) {
            if (start > v && line.at(start - 1) == u'-' && (start - 1 == v || !isWordChar(line.at(start - 2))))
                --start;
            paint(start, j - start, Token::Number);
        }
    }

    // Expressions, in the key (TAG.<ARGS>) as in the value; a '<' never
    // closed is left as it is.
    for (qsizetype j = i; j < end; ++j) {
        if (!opensExpression(line, j, end))
            continue;
        int depth = 0;
        qsizetype k = j;
        for (; k < end; ++k) {
            if (opensExpression(line, k, end))
                ++depth;
            else if (line.at(k) == u'>' && --depth == 0)
                break;
        }
        if (k == end)
            break;
        paint(j, k + 1 - j, Token::Expression);
        j = k;
    }
}
