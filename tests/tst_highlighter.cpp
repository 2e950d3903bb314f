// The script window's colours as a user sees them: each kind of token in its
// colour on rendered pixels (Latin, Hebrew, Arabic and Devanagari lines, a
// right-to-left text too), every colour at 4.5:1 from the box (light, dark
// and mid-grey boxes), the selection readable over them, a character and its
// marks in one colour, lines as the server reads them, and the text itself
// left plain. Run a second time with every pixel doubled.

#include "shard/scriptlexer.h"
#include "shell/scriptedit.h"
#include "shell/scripthighlighter.h"
#include "shell/scriptpalette.h"
#include "testsupport.h"

#include <QClipboard>
#include <QGlyphRun>
#include <QHash>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

using Token = ScriptHighlighter::Token;

// One letter per kind of token, as the tables write a line's colours.
constexpr std::pair<Token, char> letters[] = {
    {Token::SectionKind, 'K'}, {Token::SectionName, 'N'}, {Token::Key, 'k'},
    {Token::Equals, '='},      {Token::Value, 'v'},       {Token::Number, 'n'},
    {Token::Expression, 'e'},  {Token::Trigger, 't'},     {Token::Comment, 'c'},
};

ScriptHighlighter *highlighterOf(QPlainTextEdit *box)
{
    auto *h = box->document()->findChild<ScriptHighlighter *>();
    if (!h)
        qFatal("the script box has no highlighter");
    return h;
}

// The colours of a block, one letter per character; '.' where nothing is set.
QString lettersOf(const QTextBlock &block)
{
    QString out;
    for (const std::optional<Token> &token : ScriptHighlighter::tokensOf(block)) {
        QChar letter = u'.';
        for (const auto &[t, l] : letters)
            if (token == t)
                letter = QLatin1Char(l);
        out.append(letter);
    }
    return out;
}

QRgb toRgb(const QColor &c)
{
    return c.rgb() & 0xffffff;
}

double contrast(QRgb a, QRgb b)
{
    return ScriptPalette::contrast(QColor(a), QColor(b));
}

// How far a pixel lies from every blend of a and b (a glyph's edges blend
// its colour into the background), per channel.
int offBlend(QRgb p, QRgb a, QRgb b)
{
    const int da[] = {qRed(b) - qRed(a), qGreen(b) - qGreen(a), qBlue(b) - qBlue(a)};
    const int dp[] = {qRed(p) - qRed(a), qGreen(p) - qGreen(a), qBlue(p) - qBlue(a)};
    const double len2 = double(da[0]) * da[0] + double(da[1]) * da[1] + double(da[2]) * da[2];
    const double t = std::clamp((dp[0] * da[0] + dp[1] * da[1] + dp[2] * da[2]) / len2, 0.0, 1.0);
    int worst = 0;
    for (int i = 0; i < 3; ++i)
        worst = std::max(worst, int(std::lround(std::abs(dp[i] - t * da[i]))));
    return worst;
}

// The largest difference of one channel.
int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// A text with every kind of token.
const QString everyToken = u"[ITEMDEF i_fire_axe]\r\n"
                           u"RESOURCES=10 i_ingot_fire\r\n"
                           u"HITPOINTS={100 120}\r\n"
                           u"NAME=<SRC.NAME> axe\r\n"
                           u"ON=@CREATE\r\n"
                           u"// the fire metal"_qs;

// The box as rendered, at its pixels (two to a point at a scale of 2).
QImage grabBox(QPlainTextEdit *box)
{
    return box->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The window's pixels as last painted, where the viewport is: a null image on
// a platform whose screen gives them at another ratio than the box's (the
// offscreen one gives one pixel to a point, whatever the scale).
QImage onScreen(QPlainTextEdit *box)
{
    QCoreApplication::processEvents();
    const QPoint at = box->viewport()->mapTo(box->window(), QPoint());
    QImage shown = box->screen()
                       ->grabWindow(box->window()->winId(), at.x(), at.y(), box->viewport()->width(),
                                    box->viewport()->height())
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32);
    const qreal ratio = box->devicePixelRatioF();
    if (shown.size() != (QSizeF(box->viewport()->size()) * ratio).toSize())
        return {};
    shown.setDevicePixelRatio(ratio);
    return shown;
}

// The pixels of the image where characters [start, start + length) of a
// block have their glyphs, a pixel in from each side; an empty rectangle
// where they have none, or are on two lines.
QRect glyphsRect(QPlainTextEdit *box, const QImage &shown, const QTextBlock &block, int start, int length)
{
    const QTextLayout *layout = block.layout();
    const QTextLine line = layout->lineForTextPosition(start);
    if (!line.isValid() || line.lineNumber() != layout->lineForTextPosition(start + length - 1).lineNumber())
        return {};
    // Where the block's layout is in the box: its line's top and the
    // cursor's x at the block's start.
    QTextCursor c(block);
    c.setPosition(block.position() + line.textStart());
    const QRect caret = box->cursorRect(c);
    const QPointF offset(caret.left() - line.cursorToX(line.textStart()), caret.top() - line.y());
    QRectF ink;
    for (const QGlyphRun &run : layout->glyphRuns(start, length))
        ink = ink.united(run.boundingRect());
    const double ratio = shown.devicePixelRatio();
    const QRectF inPixels((ink.topLeft() + offset) * ratio, ink.size() * ratio);
    return inPixels.toAlignedRect().adjusted(1, 1, -1, -1).intersected(shown.rect());
}

// Where the box shows ink: black wherever a pixel is none of the colours
// behind the text, white elsewhere.
QImage inkOf(const QImage &shown, std::initializer_list<QRgb> behind)
{
    QImage ink = shown;
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x) {
            const QRgb p = ink.pixel(x, y) & 0xffffff;
            ink.setPixel(x, y, std::find(behind.begin(), behind.end(), p) != behind.end() ? 0xffffff : 0);
        }
    return ink;
}

// A single glyph's stem may cover no pixel whole: runs of fewer than two
// characters beside spaces are not looked at.
bool isCheckable(const QTextBlock &block, const ScriptLexer::Run &run)
{
    return block.text().mid(run.start, run.length).trimmed().size() >= 2;
}

// What is wrong with how a run of a block is drawn in the image of the box:
// nothing, or no glyphs, or glyphs not in its token's colour at 4.5:1 from
// the box.
QByteArray wrongColour(QPlainTextEdit *box, const QImage &shown, const QTextBlock &block, const ScriptLexer::Run &run)
{
    if (!isCheckable(block, run))
        return {};
    const QString part = block.text().mid(run.start, run.length);
    const QByteArray what = part.toUtf8() + " (" + QByteArray::number(int(run.token)) + ") at "
        + QByteArray::number(run.start);
    const QRect r = glyphsRect(box, shown, block, int(run.start), int(run.length));
    if (r.width() < 1 || r.height() < 1)
        return what + ": no glyphs";
    // The glyphs' own colour is the one furthest from the background; the
    // edges blend into it.
    const QRgb background = toRgb(box->palette().color(QPalette::Base));
    QRgb strongest = background;
    double most = 1;
    QHash<QRgb, double> seen; // a glyph's edges hold few shades
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = shown.pixel(x, y) & 0xffffff;
            auto c = seen.find(p);
            if (c == seen.end())
                c = seen.insert(p, contrast(p, background));
            if (*c > most) {
                most = *c;
                strongest = p;
            }
        }
    const QColor colour = highlighterOf(box)->colour(run.token);
    if (contrast(strongest, background) < 4.5 || offBlend(strongest, background, toRgb(colour)) > 8)
        return what + ": " + QColor(strongest).name().toLatin1() + " for " + colour.name().toLatin1();
    return {};
}

void setDirection(QPlainTextEdit *box, Qt::LayoutDirection direction)
{
    QTextOption option = box->document()->defaultTextOption();
    option.setTextDirection(direction);
    box->document()->setDefaultTextOption(option);
}

} // namespace

class TestHighlighter : public QObject
{
    Q_OBJECT
private slots:
    void coloursOnPixels_data();
    void coloursOnPixels();
    void linesAsTheServerReadsThem();
    void clusterInOneColour_data();
    void clusterInOneColour();
    void layoutsKeptForTheView();
    void typingShownWhole();
    void composedTextShown();
    void textStaysPlain();
    void longTextColouredWhole();
    void longLineColouredWhereShown();
};

void TestHighlighter::coloursOnPixels_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("rightToLeft");
    const QString otherScripts = u"NAME=\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd\r\n"
                                 u"DEFNAME=\u0645\u0631\u062d\u0628\u0627 12\r\n"
                                 u"TAG.x=\u0928\u092e\u0938\u094d\u0924\u0947 // \u091f\u093f\u092a\u094d\u092a\u0923\u0940\r\n"
                                 u"[ITEMDEF i_ore_fire]"_qs;
    QTest::newRow("the box as it comes") << QColor() << QColor() << everyToken << false;
    QTest::newRow("dark") << QColor(0x1e, 0x1e, 0x1e) << QColor(0xe6, 0xe6, 0xe6) << everyToken << false;
    QTest::newRow("pale blue") << QColor(0xc8, 0xd8, 0xf0) << QColor(Qt::black) << everyToken << false;
    QTest::newRow("Hebrew, Arabic, Devanagari") << QColor() << QColor() << otherScripts << false;
    QTest::newRow("right to left") << QColor() << QColor() << everyToken << true;
    QTest::newRow("right to left, other scripts") << QColor() << QColor() << otherScripts << true;
}

void TestHighlighter::coloursOnPixels()
{
    // Every run of a token, wherever Qt puts its glyphs, is drawn in that
    // token's colour, at 4.5:1 from the box.
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    QFETCH(QString, script);
    QFETCH(bool, rightToLeft);
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    QPlainTextEdit *box = t.scriptBox();
    QVERIFY(QTest::qWaitForWindowExposed(box->window()));
    if (base.isValid()) {
        QPalette p = box->palette();
        p.setColor(QPalette::Base, base);
        p.setColor(QPalette::Text, text);
        box->setPalette(p);
    }
    if (rightToLeft)
        setDirection(box, Qt::RightToLeft);
    t.shell.scriptWindow()->setScriptText(script);
    box->clearFocus(); // the caret, and its mark of direction, are no token's
    const ScriptHighlighter &h = *highlighterOf(box);

    // Kinds told apart by their colours.
    for (const auto &[a, la] : letters)
        for (const auto &[b, lb] : letters)
            if (a != b)
                QVERIFY2(distance(toRgb(h.colour(a)), toRgb(h.colour(b))) >= 32, (QByteArray(1, la) + ' ' + lb).constData());

    const QImage shown = grabBox(box);
    int checked = 0;
    ScriptLexer::State state = ScriptLexer::State::Read;
    ScriptLexer::Runs runs;
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        state = ScriptLexer::read(block.text(), state, runs);
        for (const ScriptLexer::Run &run : runs) {
            const QByteArray wrong = wrongColour(box, shown, block, run);
            QVERIFY2(wrong.isEmpty(), wrong.constData());
            checked += isCheckable(block, run);
        }
    }
    QVERIFY(checked >= 10);

    // Selected, the coloured text looks as the same text would uncoloured:
    // the highlighted-text colour on the highlight, a pair readable too.
    box->selectAll();
    const QImage selected = grabBox(box);
    const QRgb highlight = toRgb(box->palette().color(QPalette::Highlight));
    double strongest = 1;
    const QTextBlock first = box->document()->firstBlock();
    const QRect line = glyphsRect(box, selected, first, 0, first.length() - 1);
    for (int y = line.top(); y <= line.bottom(); ++y)
        for (int x = line.left(); x <= line.right(); ++x)
            strongest = std::max(strongest, contrast(selected.pixel(x, y), highlight));
    QVERIFY(strongest >= 4.5);
    highlighterOf(box)->setColouring(false);
    QCOMPARE(grabBox(box), selected);
}

void TestHighlighter::linesAsTheServerReadsThem()
{
    // Shift+Enter breaks a line within the box's line; a save writes a line
    // end there, and the colours start a new line there too. What a line
    // leaves for the next reaches the next lines, and changes with it.
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    QPlainTextEdit *box = t.scriptBox();
    QVERIFY(QTest::qWaitForWindowExposed(box->window()));
    t.shell.scriptWindow()->setScriptText(u"DAM=1 // c"_qs);
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(box, u"[ITEMDEF i_x]"_qs);
    QCOMPARE(box->document()->blockCount(), 1);
    QCOMPARE(t.script(), u"DAM=1 // c\r\n[ITEMDEF i_x]"_qs);
    QCOMPARE(lettersOf(box->document()->firstBlock()), u"kkk=nvcccc.KKKKKKKK.NNNK"_qs);

    t.shell.scriptWindow()->setScriptText(u"[COMMENT notes]\r\nDAM=1\r\n[ITEMDEF i_x]\r\nDAM=1"_qs);
    QTextDocument *doc = box->document();
    QCOMPARE(lettersOf(doc->findBlockByNumber(1)), u"ccccc"_qs);
    QCOMPARE(lettersOf(doc->findBlockByNumber(3)), u"kkk=n"_qs);
    // The comment section made an item's: the line after it is read.
    QTextCursor kind(doc->firstBlock());
    kind.setPosition(1);
    kind.setPosition(8, QTextCursor::KeepAnchor);
    kind.insertText(u"ITEMDEF"_qs);
    QCOMPARE(lettersOf(doc->findBlockByNumber(1)), u"kkk=n"_qs);
}

void TestHighlighter::clusterInOneColour_data()
{
    QTest::addColumn<QString>("line");
    // A number ends at a combining mark: its colour changes inside the
    // character the two make.
    QTest::newRow("combining mark") << u"COLOR=0\u0301077a"_qs;
    QTest::newRow("keycap") << u"DAM=1\uFE0F\u20E3 2"_qs;
    QTest::newRow("Devanagari conjunct") << u"TAG.x=\u0915\u094d\u0937 12"_qs;
}

void TestHighlighter::clusterInOneColour()
{
    // A character made of several (a letter and its marks) is drawn once,
    // where Qt draws it uncoloured: its ink covers the same pixels.
    QFETCH(QString, line);
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    QPlainTextEdit *box = t.scriptBox();
    QVERIFY(QTest::qWaitForWindowExposed(box->window()));
    t.shell.scriptWindow()->setScriptText(line);
    box->clearFocus(); // no caret, blinking
    const QRgb background = toRgb(box->palette().color(QPalette::Base));
    const QImage coloured = grabBox(box);
    highlighterOf(box)->setColouring(false);
    const QImage plain = grabBox(box);
    QVERIFY(coloured != plain);
    QCOMPARE(inkOf(coloured, {background}), inkOf(plain, {background}));
}

void TestHighlighter::layoutsKeptForTheView()
{
    // The lines in view keep their layouts' glyphs, and only they: scrolled
    // through a long text, the box holds no more than a screenful.
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    auto *box = qobject_cast<ScriptEdit *>(t.scriptBox());
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowExposed(box->window()));
    const int lines = 2000;
    t.shell.scriptWindow()->setScriptText(everyToken.repeated(lines / 6));
    QScrollBar *bar = box->verticalScrollBar();
    const int shown = highlighterOf(box)->linesShown();
    for (const int value : {bar->minimum(), bar->maximum() / 3, bar->maximum()}) {
        bar->setValue(value);
        box->viewport()->repaint();
        const QList<int> kept = box->linesKept();
        QVERIFY(!kept.isEmpty() && kept.size() <= shown);
        // A line at the top of the view, and one at its bottom.
        for (const QPoint at : {QPoint(5, 5), QPoint(5, box->viewport()->height() - 5)})
            QVERIFY(kept.contains(box->cursorForPosition(at).blockNumber()));
        int keeping = 0;
        for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next())
            keeping += b.layout()->cacheEnabled();
        QCOMPARE(keeping, kept.size());
    }
}

void TestHighlighter::typingShownWhole()
{
    // What the window shows after each key, painted a part at a time, is
    // what a paint of the whole box shows: also once a line typed into wraps
    // onto a second row and moves the lines below, and once a key changes
    // the colours of the lines below.
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    QPlainTextEdit *box = t.scriptBox();
    QVERIFY(QTest::qWaitForWindowExposed(box->window()));
    if (onScreen(box).isNull())
        QSKIP("this platform's screen gives a window's pixels at another ratio than the box's");
    t.shell.scriptWindow()->setScriptText(u"NAME=a\r\nDAM=1\r\n[ITEMDEF i_x]"_qs);
    box->setFocus();
    box->moveCursor(QTextCursor::StartOfLine);
    box->moveCursor(QTextCursor::EndOfLine);
    const QTextBlock first = box->document()->firstBlock();
    const auto check = [&](const char *when) {
        box->clearFocus(); // no caret in either
        const QImage shown = onScreen(box);
        QVERIFY2(!shown.isNull(), when);
        QImage whole = grabBox(box);
        whole.setDevicePixelRatio(shown.devicePixelRatio());
        QVERIFY2(shown == whole, when);
        box->setFocus();
    };
    QTest::keyClicks(box, u" fire"_qs);
    check("a few keys");
    for (int i = 0; i < 400 && first.layout()->lineCount() < 2; ++i)
        QTest::keyClick(box, Qt::Key_W);
    QCOMPARE(first.layout()->lineCount(), 2);
    check("a line wrapped");
    QTest::keyClick(box, Qt::Key_Backspace);
    for (int i = 0; i < 400 && first.layout()->lineCount() > 1; ++i)
        QTest::keyClick(box, Qt::Key_Backspace);
    check("and unwrapped");

    // A header typed that changes how the lines below it are read: they are
    // shown in their new colours with the key.
    box->moveCursor(QTextCursor::Start);
    QTest::keyClicks(box, u"[EOF]"_qs);
    QCOMPARE(lettersOf(box->document()->findBlockByNumber(1)), u"ccccc"_qs);
    check("the lines below read anew");
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(lettersOf(box->document()->findBlockByNumber(1)), u"kkk=n"_qs);
    check("and read as before");
}

void TestHighlighter::composedTextShown()
{
    // Text being composed in an input method is shown where it goes, in a
    // coloured line, and is no part of the text until it is committed.
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    QPlainTextEdit *box = t.scriptBox();
    QVERIFY(QTest::qWaitForWindowExposed(box->window()));
    t.shell.scriptWindow()->setScriptText(everyToken);
    box->setFocus();
    QTextCursor end(box->document()->findBlockByNumber(1));
    end.movePosition(QTextCursor::EndOfBlock);
    box->setTextCursor(end);
    const QRect after = box->cursorRect().adjusted(2, 0, 60, 0);
    const QRgb background = toRgb(box->palette().color(QPalette::Base));
    const auto inkAfterLine = [&] {
        const QImage shown = grabBox(box);
        const double ratio = shown.devicePixelRatio();
        const QRect r = QRectF(after.topLeft() * ratio, after.size() * ratio).toAlignedRect().intersected(shown.rect());
        int ink = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                ink += (shown.pixel(x, y) & 0xffffff) != background;
        return ink;
    };
    QCOMPARE(inkAfterLine(), 0);
    QInputMethodEvent composing(u"WWW"_qs, {});
    QApplication::sendEvent(box, &composing);
    QVERIFY(inkAfterLine() > 20);
    QCOMPARE(t.script(), everyToken);
    QInputMethodEvent committed;
    committed.setCommitString(u"WWW"_qs);
    QApplication::sendEvent(box, &committed);
    QCOMPARE(lettersOf(box->document()->findBlockByNumber(1)), u"kkkkkkkkk=nnvvvvvvvvvvvvvvvv"_qs);
}

void TestHighlighter::textStaysPlain()
{
    // What is copied is the text alone, without the colours, and the
    // document itself carries no format: it is what a save writes and what a
    // screen reader reads.
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    QPlainTextEdit *box = t.scriptBox();
    t.shell.scriptWindow()->setScriptText(everyToken);
    box->selectAll();
    box->copy();
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    QCOMPARE(copied->text(), QString(everyToken).replace(u"\r\n"_qs, u"\n"_qs));
    for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next())
        for (const QTextLayout::FormatRange &r : b.textFormats())
            QVERIFY(!r.format.hasProperty(QTextFormat::ForegroundBrush));
    if (copied->hasHtml())
        for (const auto &[token, letter] : letters)
            QVERIFY(!copied->html().contains(highlighterOf(box)->colour(token).name(), Qt::CaseInsensitive));
    QCOMPARE(t.script(), everyToken);
}

void TestHighlighter::longTextColouredWhole()
{
    // A new text of many lines, read from the top: the lines the window
    // shows are coloured with the text; the rest follows, after the window
    // painted, to the last line.
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    QPlainTextEdit *box = t.scriptBox();
    QVERIFY(QTest::qWaitForWindowExposed(box->window()));
    const ScriptHighlighter &h = *highlighterOf(box);
    const int shown = h.linesShown();
    QVERIFY2(shown > box->viewport()->height() / box->fontMetrics().lineSpacing(), QByteArray::number(shown));
    const int lines = 20 * shown;
    t.shell.scriptWindow()->setScriptText(u"DAM=100\r\n"_qs.repeated(lines - 1) + u"DAM=100"_qs);
    QTextDocument *doc = box->document();
    const QString coloured = u"kkk=nnn"_qs;
    const auto colouredLine = [&](int line) { return lettersOf(doc->findBlockByNumber(line)) == coloured; };
    for (const int line : {0, shown - 1})
        QVERIFY2(colouredLine(line), QByteArray::number(line));
    for (const int line : {shown, lines / 2, lines - 1})
        QVERIFY2(!colouredLine(line), QByteArray::number(line));
    QTRY_VERIFY(colouredLine(lines / 2));
    for (int line = 0; line < lines; ++line)
        QVERIFY2(colouredLine(line), QByteArray::number(line));

    // Pasted at the end of it, where the window then shows it: both of the
    // paste's ends at once, the middle after.
    box->moveCursor(QTextCursor::End);
    box->insertPlainText(u"\nNAME=x"_qs.repeated(lines));
    QVERIFY(lettersOf(doc->findBlockByNumber(lines)) == u"kkkk=v"_qs);
    QVERIFY(lettersOf(doc->lastBlock()) == u"kkkk=v"_qs);
    QVERIFY(lettersOf(doc->findBlockByNumber(doc->blockCount() - shown)) == u"kkkk=v"_qs);
    QVERIFY(lettersOf(doc->findBlockByNumber(lines + lines / 2)) != u"kkkk=v"_qs);
    QTRY_COMPARE(lettersOf(doc->findBlockByNumber(lines + lines / 2)), u"kkkk=v"_qs);
}

void TestHighlighter::longLineColouredWhereShown()
{
    // A line of 20 000 characters that wraps onto hundreds of rows: every
    // run of a token on the rows shown is in its colour, at its start, its
    // middle and its end, on every page scrolled through, and once a key is
    // typed there; as painted on the screen as well as drawn anew.
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    QPlainTextEdit *box = t.scriptBox();
    QVERIFY(QTest::qWaitForWindowExposed(box->window()));
    const QString line = (u"RESOURCES="_qs + u"10 i_ingot_fire, <eval 2> {1 2} "_qs.repeated(625)).left(20000);
    t.shell.scriptWindow()->setScriptText(line);
    box->clearFocus(); // no caret, blinking
    const QTextBlock block = box->document()->firstBlock();
    QScrollBar *bar = box->verticalScrollBar();
    QVERIFY2(bar->maximum() > 100, QByteArray::number(bar->maximum()));
    const int rowHeight = box->fontMetrics().lineSpacing();
    const auto check = [&](const QImage &shown, const QByteArray &where) {
        ScriptLexer::Runs runs;
        ScriptLexer::read(block.text(), ScriptLexer::State::Read, runs);
        int checked = 0;
        for (const ScriptLexer::Run &run : runs) {
            // The runs on one row, shown whole.
            const QTextLayout *layout = block.layout();
            const QTextLine row = layout->lineForTextPosition(int(run.start));
            if (row.lineNumber() != layout->lineForTextPosition(int(run.start + run.length - 1)).lineNumber())
                continue;
            QTextCursor c(block);
            c.setPosition(block.position() + int(run.start));
            const QRect caret = box->cursorRect(c);
            if (caret.top() < 0 || caret.bottom() >= box->viewport()->height())
                continue;
            const QByteArray wrong = wrongColour(box, shown, block, run);
            QVERIFY2(wrong.isEmpty(), (where + ": " + wrong).constData());
            checked += isCheckable(block, run);
        }
        // Two or more on each row shown.
        const int rows = box->viewport()->height() / rowHeight - 1;
        QVERIFY2(checked >= 2 * rows, (where + ": " + QByteArray::number(checked)).constData());
    };
    const bool screenAsDrawn = !onScreen(box).isNull();

    for (const int value : {0, bar->maximum() / 2, bar->maximum()}) {
        bar->setValue(value);
        const QByteArray where = "at row " + QByteArray::number(value);
        if (screenAsDrawn)
            check(onScreen(box), where + " on the screen");
        check(grabBox(box), where);
    }
    for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
        bar->setValue(value);
        check(grabBox(box), "page at row " + QByteArray::number(value));
    }

    // A key typed in the middle, the caret there shown.
    box->setFocus();
    QTextCursor middle(block);
    middle.setPosition(block.position() + 10000);
    box->setTextCursor(middle);
    box->ensureCursorVisible();
    QTest::keyClicks(box, u" 7"_qs);
    box->clearFocus();
    if (screenAsDrawn)
        check(onScreen(box), "typed, on the screen");
    check(grabBox(box), "typed");
}

QTEST_MAIN(TestHighlighter)
#include "tst_highlighter.moc"
