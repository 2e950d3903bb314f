// The single-line fields: every character that ends a line anywhere, and
// every control or invisible character, becomes one space, whichever way it
// arrives, and a field cut at its length limit ends on a whole character.
// Pasted through the real clipboard.

#include "testsupport.h"

#include "generators/editors.h"

#include <QClipboard>
#include <QLineEdit>

class TestFields : public QObject
{
    Q_OBJECT
private slots:
    void lineBreaksBecomeOneSpace_data();
    void lineBreaksBecomeOneSpace();
    void noBreakReachesTheScript();
    void cutAtAWholeCharacter();
};

void TestFields::lineBreaksBecomeOneSpace_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");
    QTest::newRow("CR LF") << u"Dark\r\nFire"_qs << u"Dark Fire"_qs;
    QTest::newRow("LF") << u"Dark\nFire"_qs << u"Dark Fire"_qs;
    QTest::newRow("CR") << u"Dark\rFire"_qs << u"Dark Fire"_qs;
    QTest::newRow("LF CR is two breaks") << u"Dark\n\rFire"_qs << u"Dark  Fire"_qs;
    QTest::newRow("VT") << u"Dark\u000bFire"_qs << u"Dark Fire"_qs;
    QTest::newRow("FF") << u"Dark\u000cFire"_qs << u"Dark Fire"_qs;
    QTest::newRow("NEL") << u"Dark\u0085Fire"_qs << u"Dark Fire"_qs;
    QTest::newRow("line separator") << u"Dark\u2028Fire"_qs << u"Dark Fire"_qs;
    QTest::newRow("paragraph separator") << u"Dark\u2029Fire"_qs << u"Dark Fire"_qs;
    QTest::newRow("U+FDD0") << u"Dark\uFDD0Fire"_qs << u"Dark Fire"_qs;
    QTest::newRow("U+FDD1") << u"Dark\uFDD1Fire"_qs << u"Dark Fire"_qs;
    // Controls and invisible characters, which no one would see in a name.
    QTest::newRow("tab") << u"Dark\tFire"_qs << u"Dark Fire"_qs;
    QTest::newRow("SOH") << u"Dark\u0001Fire"_qs << u"Dark Fire"_qs;
    QTest::newRow("ESC") << u"Dark\u001bFire"_qs << u"Dark Fire"_qs;
    QTest::newRow("DEL") << u"Dark\u007fFire"_qs << u"Dark Fire"_qs;
    QTest::newRow("C1 first and last") << u"Dark\u0080\u009fFire"_qs << u"Dark  Fire"_qs;
    QTest::newRow("zero-width space") << u"Dark\u200bFire"_qs << u"Dark Fire"_qs;
    QTest::newRow("zero-width joiner") << u"Dark\u200dFire"_qs << u"Dark Fire"_qs;
    QTest::newRow("byte order mark") << u"\ufeffDark"_qs << u" Dark"_qs;
    QTest::newRow("left-to-right embedding") << u"Dark\u202aFire"_qs << u"Dark Fire"_qs;
    QTest::newRow("right-to-left override") << u"Dark\u202eFire"_qs << u"Dark Fire"_qs;
    QTest::newRow("left-to-right isolate") << u"Dark\u2066Fire"_qs << u"Dark Fire"_qs;
    QTest::newRow("pop directional isolate") << u"Dark\u2069Fire"_qs << u"Dark Fire"_qs;
    QTest::newRow("hair space and word joiner are kept") << u"Dark\u200aFire\u2060"_qs << u"Dark\u200aFire\u2060"_qs;
    QTest::newRow("U+FDD2 is not a break") << u"Dark\uFDD2Fire"_qs << u"Dark\uFDD2Fire"_qs;
    QTest::newRow("a pair stays whole") << u"Dark\U0001F525Fire"_qs << u"Dark\U0001F525Fire"_qs;
}

void TestFields::lineBreaksBecomeOneSpace()
{
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    TestShell t;
    t.shell.showWindow(Window::frmOres);
    auto *name = t.control<QLineEdit>(Window::frmOres, "txtName");

    // Ctrl+V in the middle of a text, through the clipboard.
    name->setText(u"<>"_qs);
    name->setFocus();
    name->setCursorPosition(1);
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(name->text(), u'<' + kept + u'>');
    QCOMPARE(name->cursorPosition(), 1 + kept.size()); // right after what was pasted

    name->setText(pasted);
    QCOMPARE(name->text(), kept);
    name->clear();
    name->insert(pasted);
    QCOMPARE(name->text(), kept);
}

// All of them at once, from the field to the text of the script.
void TestFields::noBreakReachesTheScript()
{
    TestShell t;
    t.shell.showWindow(Window::frmOres);
    auto *name = t.control<QLineEdit>(Window::frmOres, "txtName");
    name->clear();
    QApplication::clipboard()->setText(u"a\r\nb\nc\rd\u000be\u000cf\u0085g\u2028h\u2029i\uFDD0j\uFDD1k"_qs);
    name->paste();
    QCOMPARE(name->text(), u"a b c d e f g h i j k"_qs);
    t.click(Window::frmOres, "cmdGenerate");
    const QString script = t.script();
    QCOMPARE(script.split(u"\r\n"_qs).size(), 36);
    for (QChar c : script)
        QVERIFY2(c >= u' ' || c == u'\r' || c == u'\n', qPrintable(QString::number(c.unicode(), 16)));
    QVERIFY(!script.contains(QChar::LineSeparator));

    // The script text itself keeps a tab: scripts are indented with them.
    QPlainTextEdit *box = t.scriptBox();
    box->setFocus();
    QApplication::clipboard()->setText(u"\tCOLOR=0"_qs);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(t.script().startsWith(u"\tCOLOR=0"));
}

void TestFields::cutAtAWholeCharacter()
{
    TestShell t;
    auto *name = t.control<QLineEdit>(Window::frmOres, "txtName");
    const QString fire = u"\U0001F525"_qs;
    const int limit = name->maxLength();

    name->clear();
    QApplication::clipboard()->setText(fire.repeated(20000));
    name->paste();
    QCOMPARE(name->text(), fire.repeated((limit - 1) / 2)); // 16 383 whole ones
    QCOMPARE(name->cursorPosition(), name->text().size());

    name->setText(u"x"_qs + fire.repeated(20000));
    QCOMPARE(name->text(), u"x"_qs + fire.repeated((limit - 1) / 2));

    // Room for one unit only, in the middle: nothing goes in, nothing breaks.
    name->setText(QString(limit - 1, u'a'));
    name->setCursorPosition(10);
    name->insert(fire);
    QCOMPARE(name->text(), QString(limit - 1, u'a'));

    // A CR LF cut after its CR is still one space.
    name->setText(QString(limit - 1, u'a') + u"\r\n"_qs);
    QCOMPARE(name->text(), QString(limit - 1, u'a') + u' ');
}

QTEST_MAIN(TestFields)
#include "tst_fields.moc"
