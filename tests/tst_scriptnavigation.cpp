// Going from a name in the script window to its definition and back, the
// uses of a name, and what the pointer's tooltip says of it: with real keys
// and clicks, on the stock pack and on a small shard whose load order
// decides.

#include "testfiles.h"
#include "testsupport.h"

#include "shard/shardwatcher.h"
#include "shell/pointeranswers.h"
#include "shell/scriptnavigation.h"
#include "shell/textextras.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolTip>

namespace {

const QString golden = u"[ITEMDEF i_golden_ring]\r\n"
                       u"DEFNAME=i_golden_ring\r\n"
                       u"RESOURCES=10 i_ingot_gold\r\n"
                       u"\r\n"
                       u"[REGIONRESOURCE mr_golden]\r\n"
                       u"REAP=i_golden_ring\r\n"
                       u"SKILLMENU=sm_golden_armor // mr_gold"_qs;

struct Navigated
{
    TestShell t;
    ScriptWindow *window;
    QPlainTextEdit *box;
    QTemporaryDir texts;

    // The text opened from a file of its own, so that leaving it asks
    // nothing until it is edited.
    explicit Navigated(const QString &shard, const QString &text = golden)
    {
        t.shell.chooseScriptsFolder(shard);
        t.shell.showWindow(Window::frmCode);
        window = t.shell.scriptWindow();
        box = t.scriptBox();
        writeFile(texts.filePath(u"golden.scp"_qs), text.toUtf8());
        window->openFile(texts.filePath(u"golden.scp"_qs));
        window->activateWindow();
    }
    bool ready()
    {
        return QTest::qWaitForWindowActive(window)
            && QTest::qWaitFor([this] { return t.shell.shard().index() != nullptr; }, 10000);
    }
    // The caret on the first character of the nth word in the text (after
    // the line's start).
    void caretOn(const QString &word, int nth = 1)
    {
        int at = -1;
        const QString text = box->document()->toPlainText();
        for (int i = 0; i < nth; ++i)
            at = int(text.indexOf(word, at + 1));
        QVERIFY(at >= 0);
        QTextCursor c = box->textCursor();
        c.setPosition(at);
        box->setTextCursor(c);
        box->setFocus();
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(window->windowHandle(), key, modifiers);
    }
    QString fileName() { return window->control<QLineEdit>(u"txtName"_qs)->text(); }
    int caretLine() { return box->textCursor().blockNumber() + 1; }
    QString lineText(int line) { return box->document()->findBlockByNumber(line - 1).text(); }
};

// Runs act, which opens the menu named; hands it to pick, which chooses.
bool withMenu(const char *name, const std::function<void()> &act, const std::function<void(QMenu *)> &pick)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll.stop();
        seen = menu->objectName() == QLatin1StringView(name);
        if (seen)
            pick(menu);
        else
            menu->close();
    });
    poll.start();
    act();
    return seen;
}

QStringList entries(QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions())
        texts.append(a->text());
    return texts;
}

QString stock()
{
    return QStringLiteral(KESTRITH_STOCK_SHARD);
}

QString tooltipOver(QPlainTextEdit *box, int position)
{
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return u"(still shown)"_qs;
    QTextCursor c(box->document());
    c.setPosition(position);
    const QRect from = box->cursorRect(c);
    const QPoint at(from.left() + 3, from.center().y());
    QHelpEvent help(QEvent::ToolTip, at, box->viewport()->mapToGlobal(at));
    QApplication::sendEvent(box->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

class TestScriptNavigation : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void definitionInTheStockPackAndBack();
    void definedTwiceOffersEach();
    void nothingDefinesIt();
    void usesOfASkillMenu();
    void whatTheNameIs();
    void fromTheScriptMenu();

private:
    PrivateSettings m_settings; // the shard folder chosen is remembered there
};

void TestScriptNavigation::init()
{
    if (!QFileInfo::exists(stock() + u"/spheretables.scp"_qs))
        QSKIP("the stock Source-X pack is not there");
}

void TestScriptNavigation::definitionInTheStockPackAndBack()
{
    Navigated w(stock());
    QVERIFY(w.ready());
    w.box->moveCursor(QTextCursor::End);
    QTest::keyClick(w.box, Qt::Key_Return);
    QTest::keyClicks(w.box, u"VALUE=1"_qs); // an edit no file keeps
    const QString edited = w.t.script(), name = w.fileName();
    w.caretOn(u"i_ingot_gold"_qs);
    const int from = w.box->textCursor().position() + 4;
    QTextCursor c = w.box->textCursor();
    c.setPosition(from);
    w.box->setTextCursor(c);

    // F12 asks about the edit first: Cancel stays.
    SeenBox asked;
    QCOMPARE(answeringModals([&] { w.key(Qt::Key_F12); }, {pressOnBox(asked, u"Cancel"_qs)}), 1);
    QCOMPARE(asked.title, u"Unsaved changes"_qs);
    QCOMPARE(w.t.script(), edited);
    QCOMPARE(w.box->textCursor().position(), from);
    QTRY_VERIFY(w.box->hasFocus());
    // Discard: the file the server keeps, at the item's DEFNAME= under its header.
    QCOMPARE(answeringModals([&] { w.key(Qt::Key_F12); }, {pressOnBox(asked, u"Discard"_qs)}), 1);
    QVERIFY(w.fileName().endsWith(QDir::toNativeSeparators(u"/items/i_provisions_ore.scp"_qs)));
    QCOMPARE(w.lineText(w.caretLine()), u"DEFNAME=i_ingot_gold"_qs);
    QCOMPARE(w.lineText(w.caretLine() - 1), u"[ITEMDEF 01be9]"_qs);
    QCOMPARE(w.caretLine(), 289);
    QTRY_COMPARE(QApplication::focusWidget(), w.box);

    // Alt+Left: the edited text again, with its name, the caret where it was
    // (the file opened unchanged, nothing asked).
    QCOMPARE(answeringModals([&] { w.key(Qt::Key_Left, Qt::AltModifier); }, {}), 0);
    QCOMPARE(w.t.script(), edited);
    QCOMPARE(w.fileName(), name);
    QCOMPARE(w.box->textCursor().position(), from);
    QVERIFY(!w.window->navigation().back()); // nothing further back

    // Ctrl+click on a name the text itself defines: the caret goes there, in
    // the same text; the opened file is still an undo step behind.
    w.caretOn(u"i_golden_ring"_qs, 3);
    const QRect onName = w.box->cursorRect();
    // With Ctrl held the name under the pointer is a link, among the box's
    // highlights.
    const auto link = [&] { return TextExtras::of(w.box).selections(TextExtras::Kind::Link); };
    QTest::mouseMove(w.box->viewport(), onName.center() + QPoint(6, 0));
    QMouseEvent hover(QEvent::MouseMove, QPointF(onName.center() + QPoint(6, 0)),
                      w.box->viewport()->mapToGlobal(QPointF(onName.center() + QPoint(6, 0))), Qt::NoButton,
                      Qt::NoButton, Qt::ControlModifier);
    QApplication::sendEvent(w.box->viewport(), &hover);
    QCOMPARE(link().size(), 1);
    QCOMPARE(link().constFirst().cursor.selectedText(), u"i_golden_ring"_qs);
    QVERIFY(w.box->extraSelections().constFirst().cursor == link().constFirst().cursor);
    QCOMPARE(w.box->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::keyRelease(w.box, Qt::Key_Control);
    QVERIFY(link().isEmpty());
    QCOMPARE(w.box->viewport()->cursor().shape(), Qt::IBeamCursor);
    QTest::mouseClick(w.box->viewport(), Qt::LeftButton, Qt::ControlModifier, onName.center() + QPoint(6, 0));
    QCOMPARE(w.caretLine(), 1);
    QCOMPARE(w.t.script(), edited);
    w.box->undo();
    QVERIFY(w.t.script().contains(u"[ITEMDEF 01be9]\r\nDEFNAME=i_ingot_gold\r\n"_qs));
    w.box->redo();
    QCOMPARE(w.t.script(), edited);
}

void TestScriptNavigation::definedTwiceOffersEach()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(u"spheretables.scp"_qs), "[RESOURCES]\r\na.scp\r\nb.scp\r\n");
    writeFile(dir.filePath(u"a.scp"_qs), "// first\r\n[ITEMDEF i_ingot_gold]\r\n");
    writeFile(dir.filePath(u"b.scp"_qs), "[ITEMDEF i_ingot_gold]\r\nNAME=Gold\r\n");
    Navigated w(dir.path());
    QVERIFY(w.ready());
    w.caretOn(u"i_ingot_gold"_qs);
    QStringList offered;
    QVERIFY(withMenu("definitionsMenu", [&] { w.key(Qt::Key_F12); }, [&](QMenu *menu) {
        offered = entries(menu);
        QCOMPARE(menu->activeAction(), menu->actions().constFirst());
        // The second, by the keyboard.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    }));
    QCOMPARE(offered, (QStringList{u"b.scp:1 \u2014 the one the server keeps"_qs,
                                   u"a.scp:2 \u2014 replaced by the one the server keeps"_qs}));
    QTRY_VERIFY(w.fileName().endsWith(u"a.scp"_qs));
    QCOMPARE(w.caretLine(), 2);
    // The tooltip says which one is kept.
    QVERIFY(w.window->navigation().back());
    const QString said = tooltipOver(w.box, int(w.box->document()->toPlainText().indexOf(u"i_ingot_gold"_qs)));
    QCOMPARE(said, u"i_ingot_gold: an item, \"Gold\"\nThe server keeps the one in b.scp:1 (defined 2 times; F12 offers each)."_qs);
}

void TestScriptNavigation::nothingDefinesIt()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(u"spheretables.scp"_qs), "[RESOURCES]\r\n");
    Navigated w(dir.path());
    QVERIFY(w.ready());
    w.caretOn(u"i_ingot_gold"_qs);
    const QString before = w.t.script();
    const int at = w.box->textCursor().position();
    QVERIFY(!w.window->navigation().goToDefinition(at));
    QCOMPARE(w.box->accessibleDescription(), u"Nothing in the shard or in this text defines i_ingot_gold."_qs);
    QCOMPARE(w.t.script(), before);
    QCOMPARE(w.box->textCursor().position(), at);
    // Where no name is: said too, and no jump.
    w.caretOn(u"RESOURCES"_qs);
    QVERIFY(!w.window->navigation().goToDefinition(w.box->textCursor().position()));
    QCOMPARE(w.box->accessibleDescription(), u"No name here that the server looks up."_qs);
}

void TestScriptNavigation::usesOfASkillMenu()
{
    Navigated w(stock());
    QVERIFY(w.ready());
    w.caretOn(u"sm_golden_armor"_qs);
    const QString link = u"crafting/interface/legacy skillmenu/sm_legacy_blacksmithing.scp:266: SKILLMENU=sm_golden_armor"_qs;
    QStringList listed;
    QVERIFY(withMenu("usesMenu", [&] { w.key(Qt::Key_F12, Qt::ShiftModifier); }, [&](QMenu *menu) {
        listed = entries(menu);
        QTest::keyClick(menu, Qt::Key_Return); // the first, selected as it opens
    }));
    // The stock menu's link, and the text's own use.
    QCOMPARE(listed, (QStringList{link, u"This text, line 7: SKILLMENU=sm_golden_armor // mr_gold"_qs}));
    QTRY_VERIFY(w.fileName().endsWith(QDir::toNativeSeparators(u"sm_legacy_blacksmithing.scp"_qs)));
    QCOMPARE(w.caretLine(), 266);
    QCOMPARE(w.lineText(266), u"SKILLMENU=sm_golden_armor"_qs);
    QCOMPARE(w.box->textCursor().positionInBlock(), 10);
}

void TestScriptNavigation::whatTheNameIs()
{
    Navigated w(stock());
    QVERIFY(w.ready());
    const QString text = w.box->document()->toPlainText();
    // A region resource the text names (in a value), and an ingot.
    w.window->setScriptText(golden + u"\r\nRESOURCES=2.0 mr_gold"_qs);
    const int mrGold = int(w.box->document()->toPlainText().lastIndexOf(u"mr_gold"_qs));
    QCOMPARE(tooltipOver(w.box, mrGold + 2),
             u"mr_gold: a region resource\nDefined in core/regionresources.scp:180."_qs);
    QCOMPARE(tooltipOver(w.box, int(text.indexOf(u"i_ingot_gold"_qs))),
             u"i_ingot_gold: an item\nDefined in items/i_provisions_ore.scp:289."_qs);
    // A key: what the server does with it.
    QVERIFY(tooltipOver(w.box, int(text.indexOf(u"SKILLMENU="_qs)) + 2).startsWith(u"The sub menu this entry opens"_qs));
    // In a comment, nothing.
    QCOMPARE(tooltipOver(w.box, int(text.lastIndexOf(u"mr_gold"_qs)) + 1), QString());
    // Ctrl+K, Ctrl+I at the caret says the same.
    w.caretOn(u"mr_gold"_qs, 3);
    QToolTip::hideText();
    w.key(Qt::Key_K, Qt::ControlModifier);
    w.key(Qt::Key_I, Qt::ControlModifier);
    QTRY_COMPARE(QToolTip::text(), u"mr_gold: a region resource\nDefined in core/regionresources.scp:180."_qs);
}

// Shift+F10's menu: on a name, both entries, which act on it; elsewhere, off.
void TestScriptNavigation::fromTheScriptMenu()
{
    Navigated w(stock());
    QVERIFY(w.ready());
    bool enabled = false;
    w.caretOn(u"RESOURCES"_qs);
    withScriptMenu(w.t, [&](QMenu *menu) {
        enabled = menu->findChild<QAction *>(u"actGoToDefinition"_qs)->isEnabled()
            || menu->findChild<QAction *>(u"actFindUses"_qs)->isEnabled();
    }, Opening::ShiftF10);
    QVERIFY(!enabled);
    w.caretOn(u"i_ingot_gold"_qs);
    QAction *go = nullptr;
    withScriptMenu(w.t, [&](QMenu *menu) {
        go = menu->findChild<QAction *>(u"actGoToDefinition"_qs);
        QVERIFY(go->isEnabled());
        QCOMPARE(go->text(), u"Go to &Definition"_qs);
        QVERIFY(menu->findChild<QAction *>(u"actFindUses"_qs)->isEnabled());
        go->trigger();
    }, Opening::ShiftF10);
    QTRY_COMPARE(w.caretLine(), 289);
    QVERIFY(w.fileName().endsWith(QDir::toNativeSeparators(u"/items/i_provisions_ore.scp"_qs)));
}

QTEST_MAIN(TestScriptNavigation)
#include "tst_scriptnavigation.moc"
