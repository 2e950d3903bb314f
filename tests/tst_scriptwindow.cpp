// The script window's text: each new text is one step the user can undo and
// redo, and what is shown is what a save writes, whatever line breaks
// arrived.

#include "heapinuse.h"
#include "testsupport.h"

#include "shell/scriptedit.h"
#include "shell/scripthighlighter.h"

#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QTextBlock>
#include <QTextLayout>

class TestScriptWindow : public QObject
{
    Q_OBJECT
private slots:
    void generateIsOneUndoableStep();
    void undoKeepsTheLastTexts();
    void shownIsSaved_data();
    void shownIsSaved();
    void everyEditIsSaved_data();
    void everyEditIsSaved();
    void newTextKeepsWhatItShows_data();
    void newTextKeepsWhatItShows();
};

void TestScriptWindow::generateIsOneUndoableStep()
{
    TestShell t;
    t.shell.showWindow(Window::frmOres);
    t.click(Window::frmOres, "cmdGenerate");
    const QString generated = t.script();
    QPlainTextEdit *box = t.scriptBox();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(box, u"; by hand"_qs);
    const QString edited = t.script();
    QCOMPARE(edited, generated + u"; by hand"_qs);

    auto *name = t.control<QLineEdit>(Window::frmOres, "txtName");
    name->setText(u"Dark"_qs);
    t.click(Window::frmOres, "cmdGenerate");
    const QString dark = t.script();
    QVERIFY(dark.contains(u"i_ore_dark"));
    QCOMPARE(box->textCursor().position(), 0); // read from the top, as a fresh text

    box->setFocus();
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(t.script(), edited); // the hand edits are back, in one step
    QCOMPARE(box->textCursor().position(), 0); // and read from the top again
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(t.script(), dark);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(t.script(), edited);
    QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(t.script(), dark);

    // Any text set by the program, the first one included.
    t.shell.scriptWindow()->setScriptText(u"A\r\nB"_qs);
    QCOMPARE(t.script(), u"A\r\nB"_qs);
    box->undo();
    QCOMPARE(t.script(), dark);
    box->undo();
    QCOMPARE(t.script(), edited);
    while (box->document()->isUndoAvailable())
        box->undo();
    QCOMPARE(t.script(), QString()); // before the first press
}

void TestScriptWindow::undoKeepsTheLastTexts()
{
    TestShell t;
    t.shell.showWindow(Window::frmArmors);
    t.control<QListWidget>(Window::frmArmors, "List1")->findItems(u"Full Armor"_qs, Qt::MatchExactly).first()->setSelected(true);
    auto *name = t.control<QLineEdit>(Window::frmArmors, "txtName");
    QStringList texts; // the last ones, to undo to
    int pressed = 0;
    const auto press = [&](int n) {
        for (int i = 0; i < n; ++i) {
            name->setText(u"m"_qs + QString::number(pressed++));
            t.click(Window::frmArmors, "cmdGenerate");
            texts.append(t.script());
            if (texts.size() > 3 * ScriptWindow::keptTexts)
                texts.removeFirst();
        }
    };
    press(200);
    const std::optional<qint64> before = heapInUse();
    press(1800);
    if (before) {
        const qint64 growth = *heapInUse() - *before;
        QVERIFY2(growth < 2 * 1024 * 1024, qPrintable(QString::number(growth)));
    }

    // A text edited by hand between two presses is kept as one step too,
    // when older steps are let go after it.
    QPlainTextEdit *box = t.scriptBox();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(box, u"; by hand"_qs);
    texts.append(t.script());
    press(ScriptWindow::keptTexts / 2);

    // Back through the history, one text a step: at least the last 100.
    int steps = 0;
    while (box->document()->isUndoAvailable()) {
        box->undo();
        ++steps;
        QCOMPARE(t.script(), texts.at(texts.size() - 1 - steps));
    }
    QVERIFY2(steps >= ScriptWindow::keptTexts && steps <= 2 * ScriptWindow::keptTexts, qPrintable(QString::number(steps)));
}

void TestScriptWindow::shownIsSaved_data()
{
    // The text document breaks a line at each of these; the script is saved
    // with a CR LF wherever the window shows a new line.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("saved");
    QTest::newRow("CR LF") << u"a\r\nb"_qs << u"a\r\nb"_qs;
    QTest::newRow("LF") << u"a\nb"_qs << u"a\r\nb"_qs;
    QTest::newRow("CR") << u"a\rb"_qs << u"a\r\nb"_qs;
    QTest::newRow("line separator") << u"a\u2028b"_qs << u"a\r\nb"_qs;
    QTest::newRow("paragraph separator") << u"a\u2029b"_qs << u"a\r\nb"_qs;
    QTest::newRow("U+FDD0") << u"a\uFDD0b"_qs << u"a\r\nb"_qs;
    QTest::newRow("U+FDD1") << u"a\uFDD1b"_qs << u"a\r\nb"_qs;
    QTest::newRow("NEL and FF stay characters") << u"a\u0085b\u000cc"_qs << u"a\u0085b\u000cc"_qs;
    QTest::newRow("accents and a pair") << u"é\r\n\U0001F525"_qs << u"é\r\n\U0001F525"_qs;
    // Half a pair, as a field cut in the middle of one once made: the save
    // writes what any other encoding of the text writes for it.
    QTest::newRow("lone high surrogate before a break") << u"a\xD83D\nb"_qs << u"a\xD83D\r\nb"_qs;
}

void TestScriptWindow::shownIsSaved()
{
    QFETCH(QString, text);
    QFETCH(QString, saved);
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    QPlainTextEdit *box = t.scriptBox();
    const int shownLines = int(saved.count(u"\r\n"_qs)) + 1;

    t.shell.scriptWindow()->setScriptText(text);
    QCOMPARE(t.script(), saved);
    QCOMPARE(t.shell.scriptWindow()->scriptBytes(), saved.toLocal8Bit());
    QCOMPARE(box->document()->lineCount(), shownLines);

    t.shell.scriptWindow()->setScriptText({});
    box->setFocus();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(t.script(), saved);
    QCOMPARE(box->document()->lineCount(), shownLines);
}

// A save takes the text as it was last set until an edit: whatever changed
// since is saved, and a change of colours alone keeps the text.
void TestScriptWindow::everyEditIsSaved_data()
{
    QTest::addColumn<int>("lines");  // of the text set
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("saved"); // its start, once edited
    enum { none, typed, replaced, undone, palette };
    QTest::newRow("as set") << 3 << int(none) << u"NAME=a\r\nNAME=b"_qs;
    QTest::newRow("a key typed") << 3 << int(typed) << u"xNAME=a\r\n"_qs;
    QTest::newRow("a character typed over one") << 3 << int(replaced) << u"xAME=a\r\n"_qs;
    QTest::newRow("the new text undone") << 3 << int(undone) << u"before"_qs;
    QTest::newRow("new colours for a new palette") << 3 << int(palette) << u"NAME=a\r\nNAME=b"_qs;
    // Most of a long text is coloured after the window has painted.
    QTest::newRow("a long text, coloured later, then typed over")
        << 1000 << int(replaced) << u"xAME=a\r\n"_qs;
}

void TestScriptWindow::everyEditIsSaved()
{
    QFETCH(int, lines);
    QFETCH(int, edit);
    QFETCH(QString, saved);
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    QPlainTextEdit *box = t.scriptBox();
    QVERIFY(QTest::qWaitForWindowExposed(box->window()));
    ScriptWindow *window = t.shell.scriptWindow();
    window->setScriptText(u"before"_qs);
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text.append(QStringLiteral("NAME=%1").arg(QChar(u'a' + i % 26)));
    window->setScriptText(text.join(u"\r\n"_qs));
    QTest::qWait(200); // the delayed colours are done
    box->setFocus();
    switch (edit) {
    case 1:
        QTest::keyClick(box, Qt::Key_X);
        break;
    case 2: {
        QTextCursor one(box->document());
        one.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        box->setTextCursor(one);
        QTest::keyClick(box, Qt::Key_X);
        break;
    }
    case 3:
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        break;
    case 4: {
        QPalette dark = box->palette();
        dark.setColor(QPalette::Base, Qt::black);
        dark.setColor(QPalette::Text, Qt::white);
        box->setPalette(dark);
        break;
    }
    }
    QTest::qWait(50);
    const QByteArray bytes = window->scriptBytes();
    QVERIFY2(bytes.startsWith(saved.toUtf8()), bytes.left(40).constData());
    QCOMPARE(bytes, t.script().toLocal8Bit());
}

QTEST_MAIN(TestScriptWindow)
void TestScriptWindow::newTextKeepsWhatItShows_data()
{
    QTest::addColumn<QList<int>>("lines"); // of each text set in turn
    QTest::addColumn<bool>("paintedEach");
    QTest::newRow("as many lines again") << QList<int>{200, 200} << true;
    QTest::newRow("more lines") << QList<int>{20, 300} << true;
    QTest::newRow("fewer lines") << QList<int>{300, 20} << true;
    QTest::newRow("fewer than the view holds") << QList<int>{300, 3} << true;
    QTest::newRow("set again and again, unpainted") << QList<int>{200, 200, 200, 200, 200} << false;
}

void TestScriptWindow::newTextKeepsWhatItShows()
{
    // A text set anew is shown from its top: the lines shown keep their
    // glyphs, and only they, whatever lines the box kept before.
    QFETCH(QList<int>, lines);
    QFETCH(bool, paintedEach);
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    auto *box = qobject_cast<ScriptEdit *>(t.scriptBox());
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowExposed(box->window()));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QStringList text;
        for (int i = 0; i < lines.at(n); ++i)
            text.append(u"NAME=line %1 of text %2"_qs.arg(i).arg(n));
        t.shell.scriptWindow()->setScriptText(text.join(u"\r\n"_qs));
        if (paintedEach)
            box->viewport()->repaint();
    }
    box->viewport()->repaint();

    // From the first line to the one at the bottom of the view (or the one
    // just below it, partly shown).
    const QList<int> kept = box->linesKept();
    const int bottom = box->cursorForPosition(QPoint(5, box->viewport()->height() - 1)).blockNumber();
    QVERIFY2(!kept.isEmpty() && (kept.size() == bottom + 1 || kept.size() == bottom + 2),
             QByteArray::number(kept.size()) + " kept, the view's last line " + QByteArray::number(bottom));
    for (int i = 0; i < kept.size(); ++i)
        QCOMPARE(kept.at(i), i);
    int keeping = 0;
    for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next())
        keeping += b.layout()->cacheEnabled();
    QCOMPARE(keeping, kept.size());
}

#include "tst_scriptwindow.moc"
