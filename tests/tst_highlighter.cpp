// The script window's colours: each kind of token on a table of lines, every
// colour at 4.5:1 from the box on rendered pixels (light, dark and mid-grey
// boxes), the selection drawn readably over them, and the text itself left
// plain.

#include "shell/scriptedit.h"
#include "shell/scripthighlighter.h"
#include "testsupport.h"

#include <QClipboard>
#include <QMimeData>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

using Token = ScriptHighlighter::Token;

// One letter per kind of token, as the table below writes a line's colours.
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
    return ScriptHighlighter::contrast(QColor(a), QColor(b));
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

// A text with every kind of token, and the characters of one of each.
const QString everyToken = u"[ITEMDEF i_fire_axe]\r\n"
                           u"RESOURCES=10 i_ingot_fire\r\n"
                           u"HITPOINTS={100 120}\r\n"
                           u"NAME=<SRC.NAME> axe\r\n"
                           u"ON=@CREATE\r\n"
                           u"// the fire metal"_qs;

struct Sample
{
    Token token;
    int line, column, length;
};
constexpr Sample samples[] = {
    {Token::SectionKind, 0, 0, 8},  {Token::SectionName, 0, 9, 10}, {Token::Key, 1, 0, 9},
    {Token::Equals, 1, 9, 1},       {Token::Value, 1, 13, 12},      {Token::Number, 2, 10, 9},
    {Token::Expression, 3, 5, 10},  {Token::Trigger, 4, 0, 10},     {Token::Comment, 5, 0, 17},
};

// The pixels of characters [column, column + length) of a line.
QRect charactersRect(QPlainTextEdit *box, int line, int column, int length)
{
    QTextCursor c(box->document()->findBlockByNumber(line));
    c.setPosition(c.position() + column);
    const QRect from = box->cursorRect(c);
    c.setPosition(c.position() + length);
    const QRect to = box->cursorRect(c);
    return QRect(QPoint(from.left() + 1, from.top()), QPoint(to.left() - 1, from.bottom()));
}

QImage grabBox(QPlainTextEdit *box)
{
    return box->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Where the box shows ink: black wherever a pixel is none of the colours
// behind the text (the box's, a selection's, a highlight's), white elsewhere.
QImage inkOf(QPlainTextEdit *box, std::initializer_list<QRgb> behind)
{
    QImage shown = grabBox(box);
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb p = shown.pixel(x, y) & 0xffffff;
            shown.setPixel(x, y, std::find(behind.begin(), behind.end(), p) != behind.end() ? 0xffffff : 0);
        }
    return shown;
}

} // namespace

class TestHighlighter : public QObject
{
    Q_OBJECT
private slots:
    void tokens_data();
    void tokens();
    void contrastOnPixels_data();
    void contrastOnPixels();
    void glyphsWhereQtPutsThem_data();
    void glyphsWhereQtPutsThem();
    void glyphsFollowTheLayout();
    void composedTextShown();
    void textStaysPlain();
    void longTextColouredWhole();
};

void TestHighlighter::tokens_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("colours");
    // K kind, N name, k key, = equals, v value, n number, e expression,
    // t trigger, c comment, . none.
    QTest::newRow("section") << u"[ITEMDEF i_fire_axe]"_qs << u"KKKKKKKK.NNNNNNNNNNK"_qs;
    QTest::newRow("lower-case kind, hex name") << u"[itemdef 019b7]"_qs << u"KKKKKKKK.NNNNNK"_qs;
    QTest::newRow("further words are names") << u"[REGIONTYPE r_rock t_rock]"_qs << u"KKKKKKKKKKK.NNNNNN.NNNNNNK"_qs;
    QTest::newRow("what follows ] is junk") << u"  [TYPEDEFS] x"_qs << u"..KKKKKKKKKK.."_qs;
    QTest::newRow("only [") << u"["_qs << u"K"_qs;
    QTest::newRow("header never closed") << u"[ITEMDEF i_x"_qs << u"KKKKKKKK.NNN"_qs;
    QTest::newRow("value") << u"NAME=fire Scimitar"_qs << u"kkkk=vvvvvvvvvvvvv"_qs;
    QTest::newRow("number") << u"DAM=100"_qs << u"kkk=nnn"_qs;
    QTest::newRow("decimal after a word") << u"SKILLMAKE=mining 90.0"_qs << u"kkkkkkkkk=vvvvvvvnnnn"_qs;
    QTest::newRow("hex colour") << u"COLOR=0077a"_qs << u"kkkkk=nnnnn"_qs;
    QTest::newRow("amount and item") << u"RESOURCES=10  i_ingot_fire"_qs << u"kkkkkkkkk=nnvvvvvvvvvvvvvv"_qs;
    QTest::newRow("range") << u"HITPOINTS={100 120}"_qs << u"kkkkkkkkk=nnnnnnnnn"_qs;
    QTest::newRow("lo,hi and a sign") << u"SKILL=-5,100"_qs << u"kkkkk=nnvnnn"_qs;
    QTest::newRow("digits in a name are no number") << u"ID=i_ingot_2 1d6 x1"_qs << u"kk=vvvvvvvvvvvvvvvv"_qs;
    QTest::newRow("spaces round =") << u"TYPE = t_ore"_qs << u"kkkk.=.vvvvv"_qs;
    QTest::newRow("name and value without =") << u"t_weapon_sword 13"_qs << u"kkkkkkkkkkkkkk.nn"_qs;
    QTest::newRow("key without value") << u"\tDEFNAME="_qs << u".kkkkkkk="_qs;
    QTest::newRow("trigger") << u"ON=@CREATE"_qs << u"tttttttttt"_qs;
    QTest::newRow("trigger, any case, comment") << u"on=@Create // new"_qs << u"tttttttttttcccccc"_qs;
    QTest::newRow("comment line") << u"// fire"_qs << u"ccccccc"_qs;
    QTest::newRow("comment after a header") << u"[EOF]//end"_qs << u"KKKKKccccc"_qs;
    QTest::newRow("// inside a value comments out the rest") << u"NAME=http://x"_qs << u"kkkk=vvvvvccc"_qs;
    QTest::newRow("expression") << u"NAME=<SRC.NAME> axe"_qs << u"kkkk=eeeeeeeeeevvvv"_qs;
    QTest::newRow("nested expression") << u"TAG.x=<eval <dam>+1>"_qs << u"kkkkk=eeeeeeeeeeeeee"_qs;
    QTest::newRow("expression in a key") << u"TAG.<ARGS>=1"_qs << u"kkkkeeeeee=n"_qs;
    QTest::newRow("a comparison is no expression") << u"IF (<SRC.STR> <= 10)"_qs << u"kk.veeeeeeeeevvvvnnv"_qs;
    QTest::newRow("< never closed") << u"NAME=a <b"_qs << u"kkkk=vvvv"_qs;
}

void TestHighlighter::tokens()
{
    QFETCH(QString, line);
    QFETCH(QString, colours);
    TestShell t;
    t.shell.scriptWindow()->setScriptText(line);
    QPlainTextEdit *box = t.scriptBox();
    QCOMPARE(lettersOf(box->document()->firstBlock()), colours);
}

void TestHighlighter::contrastOnPixels_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::newRow("the box as it comes") << QColor() << QColor();
    QTest::newRow("dark") << QColor(0x1e, 0x1e, 0x1e) << QColor(0xe6, 0xe6, 0xe6);
    QTest::newRow("pale blue") << QColor(0xc8, 0xd8, 0xf0) << QColor(Qt::black);
}

void TestHighlighter::contrastOnPixels()
{
    QFETCH(QColor, base);
    QFETCH(QColor, text);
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
    t.shell.scriptWindow()->setScriptText(everyToken);
    const ScriptHighlighter &h = *highlighterOf(box);
    const QRgb background = toRgb(box->palette().color(QPalette::Base));

    // Kinds told apart by their colours.
    for (const auto &[a, la] : letters)
        for (const auto &[b, lb] : letters)
            if (a != b)
                QVERIFY2(distance(toRgb(h.colour(a)), toRgb(h.colour(b))) >= 32, (QByteArray(1, la) + ' ' + lb).constData());

    const QImage shown = grabBox(box);
    for (const Sample &s : samples) {
        const QRect r = charactersRect(box, s.line, s.column, s.length);
        QVERIFY(r.width() > 2);
        // The glyphs' own colour is the one furthest from the background;
        // the edges blend into it.
        QRgb strongest = background;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (contrast(shown.pixel(x, y), background) > contrast(strongest, background))
                    strongest = shown.pixel(x, y) & 0xffffff;
        const QByteArray what = QByteArray::number(int(s.token)) + " at line " + QByteArray::number(s.line);
        QVERIFY2(contrast(strongest, background) >= 4.5, what);
        QVERIFY2(offBlend(strongest, background, toRgb(h.colour(s.token))) <= 8,
                 what + ": " + QColor(strongest).name().toLatin1() + " for " + h.colour(s.token).name().toLatin1());
    }

    // Selected, the coloured text looks as the same text would uncoloured:
    // the highlighted-text colour on the highlight, a pair readable too.
    box->selectAll();
    const QImage selected = grabBox(box);
    const QRgb highlight = toRgb(box->palette().color(QPalette::Highlight));
    double strongest = 1;
    const QRect lines = charactersRect(box, 0, 0, 20);
    for (int y = lines.top(); y <= lines.bottom(); ++y)
        for (int x = lines.left(); x <= lines.right(); ++x)
            strongest = std::max(strongest, contrast(selected.pixel(x, y), highlight));
    QVERIFY(strongest >= 4.5);
    highlighterOf(box)->setColouring(false);
    QCOMPARE(grabBox(box), selected);
}

void TestHighlighter::glyphsWhereQtPutsThem_data()
{
    QTest::addColumn<int>("lines");
    QTest::newRow("a script") << 8;
    QTest::newRow("longer than glyphs are kept for") << ScriptEdit::keptGlyphsMaxLines + 1;
}

void TestHighlighter::glyphsWhereQtPutsThem()
{
    // The box draws the glyphs itself: coloured, they cover the very pixels
    // Qt's own paint covers, on Latin lines, a ligature ("fi"), other
    // scripts, a tab, a line that wraps, and lines with a mark, an underline,
    // the cursor's selection and a highlight of the whole line on them.
    QFETCH(int, lines);
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    QPlainTextEdit *box = t.scriptBox();
    QVERIFY(QTest::qWaitForWindowExposed(box->window()));
    const QString text = everyToken + u"\r\nNAME=\u00c9p\u00e9e \u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627 "
                                      u"\u0928\u092e\u0938\u094d\u0924\u0947\r\nTAG.x=\t{1 2}\r\nRESOURCES="_qs
        + u"10 i_ingot_fire, "_qs.repeated(12);
    t.shell.scriptWindow()->setScriptText(text + u"\r\n"_qs.repeated(lines - 8));
    QTextCursor selected(box->document()->findBlockByNumber(2));
    selected.setPosition(selected.position() + 3);
    selected.setPosition(selected.position() + 9, QTextCursor::KeepAnchor);
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(box->document()->findBlockByNumber(2));
    mark.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    mark.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    mark.format.setUnderlineColor(Qt::red);
    // An underline in the text's colour.
    QTextEdit::ExtraSelection underline;
    underline.cursor = QTextCursor(box->document()->findBlockByNumber(4));
    underline.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    underline.format.setFontUnderline(true);
    const QRgb lineColour = 0xfff0a0;
    QTextEdit::ExtraSelection line;
    line.cursor = QTextCursor(box->document()->findBlockByNumber(3));
    line.format.setBackground(QColor(lineColour));
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    const QRgb background = toRgb(box->palette().color(QPalette::Base));
    const QRgb highlight = toRgb(box->palette().color(QPalette::Highlight));
    const auto ink = [&] {
        box->setExtraSelections({mark, underline, line});
        box->setTextCursor(selected);
        return inkOf(box, {background, highlight, lineColour});
    };
    const QImage coloured = ink();
    highlighterOf(box)->setColouring(false);
    QCOMPARE(coloured, ink());
}

void TestHighlighter::glyphsFollowTheLayout()
{
    // The glyphs a line keeps from its last paint are taken anew when the
    // line is edited (even where nothing moves), wraps otherwise or changes
    // font, and each paint after
    // such a change covers the pixels Qt's own paint covers.
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    QPlainTextEdit *box = t.scriptBox();
    QVERIFY(QTest::qWaitForWindowExposed(box->window()));
    ScriptHighlighter *h = highlighterOf(box);
    t.shell.scriptWindow()->setScriptText(everyToken + u"\r\nRESOURCES="_qs + u"10 i_ingot_fire, "_qs.repeated(3));
    const QRgb background = toRgb(box->palette().color(QPalette::Base));
    const auto ink = [&] { return inkOf(box, {background}); };
    const auto asQtDraws = [&](const char *after) {
        const QImage coloured = ink();
        h->setColouring(false);
        const QImage plain = ink();
        h->setColouring(true);
        ink(); // the glyphs kept again, for the next change
        QVERIFY2(coloured == plain, after);
    };
    ink();
    QTextCursor c(box->document()->findBlockByNumber(1));
    c.movePosition(QTextCursor::EndOfBlock);
    c.insertText(u"WWW"_qs);
    asQtDraws("an edit");
    // A digit for another: the same colours, the same widths.
    c.setPosition(box->document()->findBlockByNumber(1).position() + 10);
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    c.insertText(u"2"_qs);
    asQtDraws("a digit replaced");
    QCOMPARE(box->document()->lastBlock().layout()->lineCount(), 1);
    box->resize(box->width() / 2, box->height());
    QTRY_VERIFY(box->document()->lastBlock().layout()->lineCount() >= 2);
    asQtDraws("a narrower box");
    QFont font = box->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    box->setFont(font);
    asQtDraws("a larger font");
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
        int ink = 0;
        for (int y = after.top(); y <= after.bottom(); ++y)
            for (int x = after.left(); x <= after.right() && x < shown.width(); ++x)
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
        for (const Sample &s : samples)
            QVERIFY(!copied->html().contains(highlighterOf(box)->colour(s.token).name(), Qt::CaseInsensitive));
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

QTEST_MAIN(TestHighlighter)
#include "tst_highlighter.moc"
