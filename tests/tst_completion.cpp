// Completion in the script box, typed with real keys: the shard's names after
// a key that names one (the kind it names first), the keys a section takes at
// the start of a line, Tab, Return, Escape and typing on past the list.

#include "testfiles.h"
#include "testsupport.h"

#include "shard/shardwatcher.h"
#include "shell/scriptcompletion.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QTemporaryDir>
#include <QTextBlock>

namespace {

struct Typing
{
    PrivateSettings settings;
    QTemporaryDir dir;
    TestShell t;
    ScriptWindow *window = nullptr;
    QPlainTextEdit *box = nullptr;

    // A shard with an item and a vein whose names start alike.
    Typing()
    {
        writeFile(dir.filePath(u"spheretables.scp"_qs), "[RESOURCES]\r\nx.scp\r\n");
        writeFile(dir.filePath(u"x.scp"_qs), "[ITEMDEF x_item]\r\n[REGIONRESOURCE x_vein]\r\n[ITEMDEF x_other]\r\n");
        t.shell.chooseScriptsFolder(dir.path());
        t.shell.showWindow(Window::frmCode);
        window = t.shell.scriptWindow();
        box = t.scriptBox();
    }
    bool ready()
    {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window)
            && QTest::qWaitFor([this] { return t.shell.shard().index() != nullptr; }, 10000);
    }
    ScriptCompletion &completion() { return window->completion(); }
    QAbstractItemView *list() { return completion().completer()->popup(); }
    // The text, and the caret at its end.
    void start(const QString &text)
    {
        window->setScriptText(text);
        box->moveCursor(QTextCursor::End);
        box->setFocus();
    }
    // As the user types: to the list while it is up (it has the keyboard).
    void type(const QString &keys)
    {
        for (QChar c : keys)
            QTest::keyClicks(completion().isShown() ? static_cast<QWidget *>(list()) : box, QString(c));
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(completion().isShown() ? static_cast<QWidget *>(list()) : box, key, modifiers);
    }
    QStringList shown()
    {
        QStringList entries;
        QAbstractItemModel *m = completion().completer()->completionModel();
        for (int i = 0; i < m->rowCount(); ++i)
            entries.append(m->index(i, 0).data().toString());
        return entries;
    }
    QString lastLine() { return box->document()->lastBlock().text(); }
};

} // namespace

class TestCompletion : public QObject
{
    Q_OBJECT
private slots:
    void namesOfTheExpectedKindFirst_data();
    void namesOfTheExpectedKindFirst();
    void keysAndTakingKeys();
    void typingOnJustTypes();
    void stockIngotsAfterResources();
};

void TestCompletion::namesOfTheExpectedKindFirst_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("an item's resources") << u"[ITEMDEF i_y]\r\nRESOURCES=1 "_qs
                                         << QStringList{u"x_item"_qs, u"x_other"_qs, u"x_vein"_qs};
    QTest::newRow("a region type's resources") << u"[REGIONTYPE r_y t_rock]\r\nRESOURCES=2.0 "_qs
                                               << QStringList{u"x_vein"_qs, u"x_item"_qs, u"x_other"_qs};
    // The text's own names come first.
    QTest::newRow("the text's own") << u"[ITEMDEF x_mine]\r\nRESOURCES=1 "_qs
                                    << QStringList{u"x_mine"_qs, u"x_item"_qs, u"x_other"_qs, u"x_vein"_qs};
}

void TestCompletion::namesOfTheExpectedKindFirst()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    Typing k;
    QVERIFY(k.ready());
    k.start(text);
    k.type(u"x"_qs);
    QVERIFY(!k.completion().isShown()); // one character is not yet a name
    k.type(u"_"_qs);
    QTRY_VERIFY(k.completion().isShown());
    QCOMPARE(k.shown(), shown);
    QCOMPARE(k.list()->currentIndex().row(), 0);
    // Tab takes the first, in place of what was typed.
    k.press(Qt::Key_Tab);
    QVERIFY(!k.completion().isShown());
    QVERIFY(k.lastLine().endsWith(u' ' + shown.first()));
    QCOMPARE(QApplication::focusWidget(), k.box);
    // One edit: Ctrl+Z gives back what was typed.
    k.box->undo();
    QVERIFY(k.lastLine().endsWith(u" x_"_qs));
}

void TestCompletion::keysAndTakingKeys()
{
    Typing k;
    QVERIFY(k.ready());
    k.start(u"[ITEMDEF i_y]\r\nID=i_x\r\n"_qs);
    k.type(u"we"_qs);
    QTRY_VERIFY(k.completion().isShown());
    QCOMPARE(k.shown(), QStringList{u"WEIGHT"_qs});
    k.press(Qt::Key_Return);
    QCOMPARE(k.lastLine(), u"WEIGHT"_qs);
    QCOMPARE(k.box->document()->blockCount(), 3); // Return took the key and made no line
    // In a region resource, its own keys.
    k.start(u"[REGIONRESOURCE mr_y]\r\n"_qs);
    k.type(u"re"_qs);
    QTRY_VERIFY(k.completion().isShown());
    QCOMPARE(k.shown(), (QStringList{u"REAP"_qs, u"REAPAMOUNT"_qs, u"REGEN"_qs}));
    // Escape closes it; the text stays as typed.
    k.press(Qt::Key_Escape);
    QVERIFY(!k.completion().isShown());
    QCOMPARE(k.lastLine(), u"re"_qs);
    // Ctrl+Space asks, with nothing typed yet.
    k.start(u"[ITEMDEF i_y]\r\nRESOURCES=1 "_qs);
    QTest::keyClick(k.box, Qt::Key_Space, Qt::ControlModifier);
    QTRY_VERIFY(k.completion().isShown());
    QCOMPARE(k.shown(), (QStringList{u"i_y"_qs, u"x_item"_qs, u"x_other"_qs, u"x_vein"_qs}));
    k.press(Qt::Key_Escape);
    // Not in a comment, nor on a header line.
    k.start(u"[ITEMDEF i_y]\r\n// RESOURCES=1 "_qs);
    k.type(u"x_"_qs);
    QVERIFY(!k.completion().isShown());
}

void TestCompletion::typingOnJustTypes()
{
    Typing k;
    QVERIFY(k.ready());
    k.start(u"[ITEMDEF i_y]\r\nRESOURCES=1 "_qs);
    k.type(u"x_"_qs);
    QTRY_VERIFY(k.completion().isShown());
    // Typing on filters the list, and types.
    k.type(u"o"_qs);
    QCOMPARE(k.shown(), QStringList{u"x_other"_qs});
    QCOMPARE(k.lastLine(), u"RESOURCES=1 x_o"_qs);
    // A character nothing has: it is typed, the list closes.
    k.type(u"q"_qs);
    QVERIFY(!k.completion().isShown());
    QCOMPARE(k.lastLine(), u"RESOURCES=1 x_oq"_qs);
    // Then Return is a new line, as ever.
    k.press(Qt::Key_Return);
    QCOMPARE(k.box->document()->blockCount(), 3);
    // A comma ends the word: the list closes, the comma is typed.
    k.start(u"[ITEMDEF i_y]\r\nRESOURCES=1 "_qs);
    k.type(u"x_"_qs);
    QTRY_VERIFY(k.completion().isShown());
    k.type(u","_qs);
    QVERIFY(!k.completion().isShown());
    QCOMPARE(k.lastLine(), u"RESOURCES=1 x_,"_qs);
}

void TestCompletion::stockIngotsAfterResources()
{
    const QString stock = QStringLiteral(KESTRITH_STOCK_SHARD);
    if (!QFileInfo::exists(stock + u"/spheretables.scp"_qs))
        QSKIP("the stock Source-X pack is not there");
    Typing k;
    k.t.shell.chooseScriptsFolder(stock);
    QTRY_VERIFY_WITH_TIMEOUT(k.t.shell.shard().index() && k.t.shell.shard().index()->defines(u"i_ingot_gold"), 10000);
    QVERIFY(k.ready());
    k.start(u"[ITEMDEF i_golden_ring]\r\nRESOURCES=10 "_qs);
    k.type(u"i_ingot_"_qs);
    QTRY_VERIFY(k.completion().isShown());
    const QStringList ingots = k.shown();
    QVERIFY(ingots.contains(u"i_ingot_gold"_qs));
    QVERIFY(ingots.contains(u"i_ingot_iron"_qs));
    QVERIFY(std::ranges::all_of(ingots, [](const QString &n) { return n.startsWith(u"i_ingot_"); }));
    k.type(u"go"_qs);
    QCOMPARE(k.shown().value(0), u"i_ingot_gold"_qs);
    k.press(Qt::Key_Return);
    QCOMPARE(k.lastLine(), u"RESOURCES=10 i_ingot_gold"_qs);
}

QTEST_MAIN(TestCompletion)
#include "tst_completion.moc"
