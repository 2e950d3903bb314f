// Moving between the windows, and what each editor's buttons do to the
// script window, driven with real clicks on the offscreen platform.

#include "shell/placement.h"
#include "shell/startup.h"
#include "testsupport.h"

#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QListWidget>
#include <QRadioButton>

#include <algorithm>

// Drives the program's windows with clicks, keys and close events, then checks which windows are
// shown, what the script window holds and how often the program was ended. A test that needs
// windows builds its own TestShell, so windows, selections and the ends counter start afresh for
// each table row. A typical test shows the menu, clicks through to an editor, generates a text and
// reads it back with t.script(). Steps that may raise a message box run inside answeringModals,
// which takes the answers in order and returns the number of boxes to compare. Tests with a _data
// twin run once per row.
Q_DECLARE_METATYPE(Window)

// The ways out of the script window's text.
enum class WayOut { Close, CloseBox, Quit, MenuCloseBox, EditorExit };
// Test tables carry their cells by meta-type, so addColumn and QFETCH need this for WayOut. The
// macro specialises a Qt template and so has to stay at global scope, after the enum.
Q_DECLARE_METATYPE(WayOut)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)
Q_DECLARE_METATYPE(std::optional<QPoint>)

namespace {

// frmMetal is not among these, so loops over this array do not cover it; a test that wants it
// names it itself.
const Window editors[] = {Window::frmArmors, Window::frmOres, Window::frmBow, Window::frmSwords, Window::frmAxes};

// Performs one way out, and relies on the caller to have the right window up: the menu for Quit
// and MenuCloseBox, frmOres for EditorExit, the script window for the other two.
void leave(TestShell &t, WayOut way)
{
    switch (way) {
    case WayOut::Close: t.click(Window::frmCode, "cmdClose"); break;
    // close() sends the same close event as the title bar's X, so the window's own handling runs
    // and may refuse to close.
    case WayOut::CloseBox: t.shell.window(Window::frmCode)->close(); break;
    case WayOut::Quit: t.click(Window::frmChoice, "cmdQuit"); break;
    case WayOut::MenuCloseBox: t.shell.window(Window::frmChoice)->close(); break;
    case WayOut::EditorExit: t.click(Window::frmOres, "cmdExit"); break;
    }
}

// Presses a standard button of the message box, whatever the platform calls it.
Answer pressButton(SeenBox &seen, QMessageBox::StandardButton button)
{
    // The answer keeps a reference to seen, so the caller's SeenBox must outlive the
    // answeringModals call it is passed to.
    return [&seen, button](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box || !box->button(button)) {
            // A dialog of another kind, or a box without this button, is closed so that the test
            // does not hang in its event loop. seen stays unfilled, and the caller's comparisons
            // then fail.
            modal->close();
            return;
        }
        // Read before the click, because the click ends the box.
        seen = readBox(box);
        box->button(button)->click();
    };
}

// Picks a list entry as a user would, with a mouse click, rather than by setting the selection. A
// failed check here returns from this helper alone; the calling test goes on, though it is marked
// as failed.
void select(TestShell &t, Window w, const QString &entry)
{
    auto *list = t.control<QListWidget>(w, "List1");
    const QList<QListWidgetItem *> found = list->findItems(entry, Qt::MatchExactly);
    // Stops on a missing or doubled entry, before first() is called on a list that may be empty.
    QVERIFY(found.size() == 1);
    // visualItemRect is in the viewport's coordinates, so the click has to go to the viewport and
    // not to the list widget itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    QVERIFY(found.first()->isSelected());
}

} // namespace

// QTest runs the private slots in the order declared. A slot whose name ends in _data is not a
// test but fills the table for the test named before the suffix, so a new test must be declared
// here to run.
class TestNavigation : public QObject
{
    Q_OBJECT
private slots:
    void freshStartShowsOnlyTheMenu();
    void menuButtonOpensItsEditor_data();
    void menuButtonOpensItsEditor();
    void editorKeepsWhatWasTyped();
    void scriptWindowStandsApartFromNavigation();
    void quitAndXEndTheProgram();
    void closeBoxesNeverLeaveNoWindow();
    void unsavedEditsAreAskedAbout_data();
    void unsavedEditsAreAskedAbout();
    void nothingAskedWithNothingToLose();
    void besideAnotherWindow_data();
    void besideAnotherWindow();
    void accessKeys();
    void windowsOpenCentredThenWhereTheyWereLeft();
    void noSelectionLeavesTheScriptAsItWas_data();
    void noSelectionLeavesTheScriptAsItWas();
    void eachPressReplacesTheText();
    void listFocusAloneSelectsNothing();
    void selectionAndOptionSurviveOtherEditors();
    void startedWithAFile_data();
    void startedWithAFile();
};

void TestNavigation::freshStartShowsOnlyTheMenu()
{
    TestShell t;
    t.shell.showWindow(Window::frmChoice);
    QVERIFY(QTest::qWaitForWindowExposed(t.shell.window(Window::frmChoice)));
    for (Window w : editors)
        QVERIFY(!t.shell.isCreated(w));
    // Asks whether the window exists at all, not just whether it is visible: a window built early
    // but kept hidden would fail here.
    QVERIFY(!t.shell.isCreated(Window::frmCode));
    // focusWidget() gives the child that has the focus within this window, so the check does not
    // need the window to be active.
    QCOMPARE(t.shell.window(Window::frmChoice)->focusWidget()->objectName(), u"cmdOres"_qs);
}

void TestNavigation::menuButtonOpensItsEditor_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<Window>("editor");
    QTest::newRow("armor") << "cmdArmor" << Window::frmArmors;
    QTest::newRow("bow") << "cmdBow" << Window::frmBow;
    QTest::newRow("swords") << "cmdSwords" << Window::frmSwords;
    QTest::newRow("axe") << "cmdAxe" << Window::frmAxes;
    QTest::newRow("ores") << "cmdOres" << Window::frmOres;
    // As frmMetal is not in editors, this row makes the test check that none of the five other
    // editors was created.
    QTest::newRow("other: the whole metal") << "cmdOther" << Window::frmMetal;
}

void TestNavigation::menuButtonOpensItsEditor()
{
    QFETCH(QString, button);
    QFETCH(Window, editor);
    TestShell t;
    t.shell.showWindow(Window::frmChoice);
    t.click(Window::frmChoice, qPrintable(button));
    QVERIFY(!t.isShown(Window::frmChoice));
    QVERIFY(t.isShown(editor));
    // Opening one editor must not build the others; in the row for an editor of this array, that
    // editor itself is skipped.
    for (Window other : editors)
        if (other != editor)
            QVERIFY(!t.shell.isCreated(other));
    QVERIFY(!t.shell.isCreated(Window::frmCode));

    t.click(editor, "cmdFinish");
    QVERIFY(!t.isShown(editor));
    QVERIFY(t.isShown(Window::frmChoice));
}

void TestNavigation::editorKeepsWhatWasTyped()
{
    TestShell t;
    t.shell.showWindow(Window::frmChoice);
    t.click(Window::frmChoice, "cmdOres");
    // The pointers to this field and the next are kept while the editor is hidden and shown again.
    // Reading through them at the end relies on the window being hidden, not destroyed.
    auto *name = t.control<QLineEdit>(Window::frmOres, "txtName");
    name->selectAll();
    QTest::keyClicks(name, u"Dark Fire"_qs);
    auto *amount = t.control<QLineEdit>(Window::frmOres, "Text2");
    // Puts the cursor behind the 5 the field starts with, so the typed 0 makes 50, not 05.
    QTest::keyClick(amount, Qt::Key_End);
    QTest::keyClicks(amount, u"0"_qs);
    t.click(Window::frmOres, "cmdFinish");
    t.click(Window::frmChoice, "cmdAxe"); // another editor in between
    t.click(Window::frmAxes, "cmdFinish");
    t.click(Window::frmChoice, "cmdOres");
    QCOMPARE(name->text(), u"Dark Fire"_qs);
    QCOMPARE(amount->text(), u"50"_qs);
    QVERIFY(!t.isShown(Window::frmAxes));
}

void TestNavigation::scriptWindowStandsApartFromNavigation()
{
    TestShell t;
    t.shell.showWindow(Window::frmChoice);
    t.click(Window::frmChoice, "cmdOres");
    t.click(Window::frmOres, "cmdGenerate");
    QVERIFY(t.isShown(Window::frmCode));
    QVERIFY(t.isShown(Window::frmOres)); // beside the editor
    const QString script = t.script();
    // 36 pieces mean 35 CR LF pairs; a line end after the last line would add an empty piece to
    // the count.
    QCOMPARE(script.split(u"\r\n"_qs).size(), 36);

    t.click(Window::frmOres, "cmdFinish");
    QVERIFY(t.isShown(Window::frmCode));
    t.click(Window::frmChoice, "cmdSwords");
    QVERIFY(t.isShown(Window::frmCode));
    QCOMPARE(t.script(), script);

    // Closed, it comes back with the next press, text and file name kept
    // until the new text replaces the old.
    t.control<QLineEdit>(Window::frmCode, "txtName")->setText(u"fire.scp"_qs);
    t.click(Window::frmCode, "cmdClose");
    QVERIFY(!t.isShown(Window::frmCode));
    QVERIFY(t.isShown(Window::frmSwords));
    // An entry has to be picked first: without one, cmdGenerate leaves the script as it was, as
    // noSelectionLeavesTheScriptAsItWas checks.
    select(t, Window::frmSwords, u"Katana"_qs);
    t.click(Window::frmSwords, "cmdGenerate");
    QVERIFY(t.isShown(Window::frmCode));
    QVERIFY(t.script().startsWith(u"[ITEMDEF i_fire_katana]"));
    QCOMPARE(t.control<QLineEdit>(Window::frmCode, "txtName")->text(), u"fire.scp"_qs);
}

void TestNavigation::quitAndXEndTheProgram()
{
    {
        TestShell t;
        t.shell.showWindow(Window::frmChoice);
        t.click(Window::frmChoice, "cmdQuit");
        QCOMPARE(t.ends, 1);
        QVERIFY(!t.isShown(Window::frmChoice));
    }
    // Each editor gets a TestShell of its own, because ends adds up within one shell and the check
    // expects exactly 1.
    for (Window editor : {Window::frmArmors, Window::frmOres, Window::frmBow, Window::frmSwords, Window::frmAxes,
                          Window::frmMetal}) {
        TestShell t;
        t.shell.showWindow(Window::frmChoice);
        // Stands in for the menu button, which hides the menu as it opens an editor, so that
        // cmdExit is pressed with the menu out of sight.
        t.shell.hideWindow(Window::frmChoice);
        t.shell.showWindow(editor);
        t.click(editor, "cmdGenerate"); // unsaved text asks no question
        t.click(editor, "cmdExit");
        QCOMPARE(t.ends, 1);
        QVERIFY(!t.isShown(editor));
        QVERIFY(!t.isShown(Window::frmCode));
    }
}

void TestNavigation::closeBoxesNeverLeaveNoWindow()
{
    TestShell t;
    t.shell.showWindow(Window::frmChoice);
    t.click(Window::frmChoice, "cmdBow");
    t.click(Window::frmBow, "cmdGenerate");

    t.shell.window(Window::frmCode)->close(); // like "Close"
    QVERIFY(!t.isShown(Window::frmCode));
    t.shell.window(Window::frmBow)->close(); // like "I'm finished here!"
    QVERIFY(!t.isShown(Window::frmBow));
    QVERIFY(t.isShown(Window::frmChoice));
    // Closing the script window and then the editor leads back to the menu and must not count as
    // ending; the menu's own close box is what raises the counter to 1.
    QCOMPARE(t.ends, 0);
    t.shell.window(Window::frmChoice)->close(); // like "&Quit"
    QCOMPARE(t.ends, 1);
}

void TestNavigation::unsavedEditsAreAskedAbout_data()
{
    QTest::addColumn<WayOut>("way");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    const std::pair<const char *, WayOut> ways[] = {{"Close", WayOut::Close}, {"X", WayOut::CloseBox},
                                                    {"&Quit", WayOut::Quit}, {"menu's X", WayOut::MenuCloseBox},
                                                    {"editor's X", WayOut::EditorExit}};
    const std::pair<const char *, QMessageBox::StandardButton> answers[] = {
        {"cancel", QMessageBox::Cancel}, {"discard", QMessageBox::Discard}, {"save", QMessageBox::Save}};
    // Crosses both lists: 5 ways times 3 answers give 15 rows, named like "X, discard".
    for (const auto &[wayName, way] : ways)
        for (const auto &[answerName, answer] : answers)
            QTest::addRow("%s, %s", wayName, answerName) << way << answer;
}

// A text edited by hand and not saved is asked about before Close hides it or
// the program ends: Cancel stays with it, Discard goes on, Save writes it to
// the file named and then goes on.
void TestNavigation::unsavedEditsAreAskedAbout()
{
    QFETCH(WayOut, way);
    QFETCH(QMessageBox::StandardButton, answer);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"fire.scp"_qs);
    TestShell t;
    t.shell.showWindow(Window::frmChoice);
    t.click(Window::frmChoice, "cmdOres");
    t.click(Window::frmOres, "cmdGenerate");
    t.shell.scriptWindow()->setFileName(file);
    // Ctrl+End first, so the typed words land after the generated text. Typing them is what turns
    // a generated text, which raises no question, into an edited one.
    QTest::keyClick(t.scriptBox(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(t.scriptBox(), u"// mine"_qs);
    const QString edited = t.script();
    // These two ways start from the menu, so the editor is finished first. EditorExit needs
    // frmOres still open, and the two ways of closing the script window need that window still
    // shown.
    if (way == WayOut::Quit || way == WayOut::MenuCloseBox) {
        t.click(Window::frmOres, "cmdFinish");
        t.shell.hideWindow(Window::frmCode); // the question shows it again
    }

    SeenBox question, saved;
    // Two answers are on offer, but the second is used just for the success box after Save. Cancel
    // and Discard must stop at one box.
    const int boxes = answeringModals([&] { leave(t, way); },
                                      {pressButton(question, answer), pressOnBox(saved)});
    QCOMPARE(question.title, u"Unsaved changes"_qs);
    // The file was named with its full path, but the question shows the bare file name.
    QCOMPARE(question.text, u"Do you want to save the changes to \"fire.scp\"?"_qs);
    // Sorting goes by the enum's values, which puts Save before Cancel before Discard, the order
    // of the list compared next.
    std::sort(question.buttons.begin(), question.buttons.end()); // in the platform's order
    QCOMPARE(question.buttons, (QList{QMessageBox::Save, QMessageBox::Cancel, QMessageBox::Discard}));
    QCOMPARE(boxes, answer == QMessageBox::Save ? 2 : 1);
    QCOMPARE(QFile::exists(file), answer == QMessageBox::Save);
    if (answer == QMessageBox::Save)
        QCOMPARE(saved.title, u"Great!"_qs);
    QCOMPARE(t.script(), edited);
    // Splits the ways into those that end the program and those that just hide the script window.
    // Quit with Save gives ends 1 and a hidden window; Close with Discard gives ends 0 and a
    // hidden window; Cancel gives ends 0 and a shown window, whichever way was tried.
    const bool ending = way != WayOut::Close && way != WayOut::CloseBox;
    const bool goesOn = answer != QMessageBox::Cancel;
    QCOMPARE(t.ends, ending && goesOn ? 1 : 0);
    // For Quit and MenuCloseBox the window was hidden beforehand, so after Cancel this also proves
    // that the question brought it back.
    QCOMPARE(t.isShown(Window::frmCode), !goesOn);
    // Limited to the ways that leave the program running, since the steps below need the editor
    // still there. The first leave finds the new "!" and asks once; the second finds the same text
    // already discarded and ends the program with no box.
    if (!ending && answer == QMessageBox::Discard) {
        // Discarded once is not asked about again on the way out; a change made since is.
        t.shell.showWindow(Window::frmCode);
        QTest::keyClicks(t.scriptBox(), u"!"_qs);
        QCOMPARE(answeringModals([&] { leave(t, way); }, {pressButton(question, QMessageBox::Discard)}), 1);
        QCOMPARE(answeringModals([&] { leave(t, WayOut::EditorExit); }, {}), 0);
        QCOMPARE(t.ends, 1);
    }
}

// Nothing is asked of a text a file holds or an editor can write again.
void TestNavigation::nothingAskedWithNothingToLose()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"fire.scp"_qs);
    TestShell t;
    t.shell.showWindow(Window::frmChoice);
    t.click(Window::frmChoice, "cmdOres");
    t.click(Window::frmOres, "cmdGenerate");
    QVERIFY(!t.shell.scriptWindow()->hasUnsavedEdits()); // as generated
    QTest::keyClick(t.scriptBox(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(t.scriptBox(), u"// mine"_qs);
    QVERIFY(t.shell.scriptWindow()->hasUnsavedEdits());
    t.shell.scriptWindow()->setFileName(file);
    SeenBox saved;
    // Calls the slot directly, without the button. No question about replacing comes first, since
    // the file does not exist yet, so one answer is enough.
    answeringModals([&] { t.shell.scriptWindow()->cmdSave_Click(); }, {pressOnBox(saved)});
    QCOMPARE(saved.title, u"Great!"_qs);
    QVERIFY(!t.shell.scriptWindow()->hasUnsavedEdits()); // saved
    // Removes the e of "// mine", and typing it again restores the saved text. The unsaved state
    // therefore has to follow from comparing texts, not from a flag set by any key press.
    QTest::keyClick(t.scriptBox(), Qt::Key_Backspace);
    QVERIFY(t.shell.scriptWindow()->hasUnsavedEdits());
    QTest::keyClicks(t.scriptBox(), u"e"_qs);
    QVERIFY(!t.shell.scriptWindow()->hasUnsavedEdits()); // typed back as saved

    // With no answers on offer, the expected 0 says that no box opened at all.
    QCOMPARE(answeringModals([&] { t.click(Window::frmCode, "cmdClose"); }, {}), 0);
    QVERIFY(!t.isShown(Window::frmCode));
    QCOMPARE(answeringModals([&] { t.click(Window::frmOres, "cmdExit"); }, {}), 0);
    QCOMPARE(t.ends, 1);
}

void TestNavigation::besideAnotherWindow_data()
{
    QTest::addColumn<QRect>("other");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<std::optional<QPoint>>("at");
    const QRect hd(0, 0, 1920, 1040);
    // The expected points leave a gap of 8 pixels: 100 + 476 + 8 = 584. The window placed is 480
    // by 260, as set in the test.
    QTest::newRow("to the right") << QRect(100, 100, 476, 400) << hd << std::optional(QPoint(584, 100));
    // On the right it would end at 1300 + 476 + 8 + 480 = 2264, past 1920, so it goes left: 1300 -
    // 8 - 480 = 812.
    QTest::newRow("to the left, no room on the right") << QRect(1300, 100, 476, 400) << hd
                                                      << std::optional(QPoint(812, 100));
    // Level with the other window it would reach down to 900 + 260 = 1160, so it moves up to 1040
    // - 260 = 780.
    QTest::newRow("kept on the screen, low down") << QRect(100, 900, 476, 100) << hd << std::optional(QPoint(584, 780));
    // The screen starts at x 1920 and ends at 3200. 2000 + 476 + 8 = 2484, and 2484 + 480 = 2964
    // still fits; measured from 0 against the width of 1280 it would not.
    QTest::newRow("a screen beside, its own origin") << QRect(2000, 50, 476, 400) << QRect(1920, 0, 1280, 1024)
                                                     << std::optional(QPoint(2484, 50));
    // The right side would end at 1126, past 800, and the left would start at 162 - 8 - 480 =
    // -326, so the answer is an empty optional.
    QTest::newRow("no room either side") << QRect(162, 107, 476, 385) << QRect(0, 0, 800, 600)
                                         << std::optional<QPoint>();
}

// Where the script window goes beside the metal window: the right if it
// fits, else the left, level with it, never off the screen.
void TestNavigation::besideAnotherWindow()
{
    QFETCH(QRect, other);
    QFETCH(QRect, screen);
    QFETCH(std::optional<QPoint>, at);
    const QSize size(480, 260);
    const std::optional<QPoint> placed = besidePosition(other, size, screen);
    QCOMPARE(placed, at);
    // Checked apart from the exact point, so that a new row with a mistaken expectation still
    // cannot pass with a window off the screen or over the other one.
    if (placed) {
        QVERIFY(screen.contains(QRect(*placed, size)));
        QVERIFY(!QRect(*placed, size).intersects(other));
    }
}

void TestNavigation::accessKeys()
{
    TestShell t;
    t.shell.showWindow(Window::frmChoice);
    FormWindow *menu = t.shell.window(Window::frmChoice);
    // Alt shortcuts work only in the active window, so the keys must wait for this.
    QVERIFY(QTest::qWaitForWindowActive(menu));

    // "&Armor" and "&Axe" share A: the key moves between them and opens neither.
    const QStringList both{u"cmdArmor"_qs, u"cmdAxe"_qs};
    QTest::keyClick(menu, Qt::Key_A, Qt::AltModifier);
    QTRY_VERIFY(both.contains(menu->focusWidget()->objectName()));
    const QString first = menu->focusWidget()->objectName();
    QTest::keyClick(menu, Qt::Key_A, Qt::AltModifier);
    // Together with the next check this means that the second press landed on the other button of
    // the pair.
    QTRY_VERIFY(menu->focusWidget()->objectName() != first);
    QVERIFY(both.contains(menu->focusWidget()->objectName()));
    // That nothing opens cannot be polled for, so a late click gets 200 ms to show itself before
    // the checks.
    QTest::qWait(200);
    QVERIFY(t.isShown(Window::frmChoice));
    QVERIFY(!t.shell.isCreated(Window::frmArmors) && !t.shell.isCreated(Window::frmAxes));

    QTest::keyClick(menu, Qt::Key_O, Qt::AltModifier);
    QTRY_VERIFY(t.isShown(Window::frmOres));
    QVERIFY(!t.isShown(Window::frmChoice));

    // Return presses the focused button: "I'm finished here!" is where an
    // editor's focus starts.
    FormWindow *ores = t.shell.window(Window::frmOres);
    QVERIFY(QTest::qWaitForWindowActive(ores));
    QTest::keyClick(ores->focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(t.isShown(Window::frmChoice));
    QVERIFY(!t.isShown(Window::frmOres));
}

void TestNavigation::windowsOpenCentredThenWhereTheyWereLeft()
{
    TestShell t;
    // The available area leaves out panels and task bars, so its centre may differ from that of
    // the whole screen.
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    for (Window w : {Window::frmChoice, Window::frmArmors, Window::frmOres, Window::frmSwords, Window::frmAxes,
                     Window::frmCode, Window::frmMetal}) {
        t.shell.showWindow(w);
        // Centred within the width of a window frame.
        const QPoint offset = t.shell.window(w)->geometry().center() - screenCentre;
        QVERIFY2(std::abs(offset.x()) <= 3 && std::abs(offset.y()) <= 3, qPrintable(t.shell.window(w)->objectName()));
    }
    for (Window w : editors) {
        FormWindow *window = t.shell.window(w);
        t.shell.showWindow(w);
        // Moves the window well beyond the 3 pixels allowed above, so that centring it again on
        // the next show would be noticed.
        window->move(window->pos() + QPoint(37, 11));
        // Read back rather than computed, since the platform may adjust a move.
        const QPoint left = window->pos();
        t.shell.hideWindow(w);
        t.shell.showWindow(w);
        QCOMPARE(window->pos(), left);
        // Hidden a while, it lets its native window (and the memory of its
        // pixels) go, and comes back where it was.
        t.shell.hideWindow(w);
        // The native window goes some time after hiding, hence the polling; the delay has to stay
        // below QTRY_VERIFY's default of five seconds. The widget itself lives on, so the window
        // pointer stays valid.
        QTRY_VERIFY(!window->windowHandle());
        t.shell.showWindow(w);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->pos(), left);
    }
}

void TestNavigation::noSelectionLeavesTheScriptAsItWas_data()
{
    QTest::addColumn<Window>("editor");
    QTest::addColumn<QString>("before"); // "ores": another editor's block, "typed": the user's own text
    const std::pair<Window, const char *> listEditors[] = {
        {Window::frmArmors, "armor"}, {Window::frmSwords, "swords"}, {Window::frmAxes, "axes"}, {Window::frmBow, "bow"}};
    // Four editors with three starting texts each give 12 rows; the name "before" takes in the
    // test decides how the script window is filled.
    for (const auto &[w, name] : listEditors) {
        QTest::addRow("%s, never filled", name) << w << "";
        QTest::addRow("%s, after ores", name) << w << "ores";
        QTest::addRow("%s, typed", name) << w << "typed";
    }
}

void TestNavigation::noSelectionLeavesTheScriptAsItWas()
{
    QFETCH(Window, editor);
    QFETCH(QString, before);
    TestShell t;
    t.shell.showWindow(Window::frmChoice);
    if (before == u"ores") {
        t.click(Window::frmChoice, "cmdOres");
        t.click(Window::frmOres, "cmdGenerate");
        t.click(Window::frmOres, "cmdFinish");
    } else if (before == u"typed") {
        t.shell.showWindow(Window::frmCode);
        QTest::keyClicks(t.scriptBox(), u"my own notes"_qs);
    }
    // In the "never filled" rows the script window does not exist yet, so held is a null string.
    // QString compares null and empty as equal, so an empty script passes the check at the end.
    const QString held = t.shell.isCreated(Window::frmCode) ? t.script() : QString();
    t.shell.hideWindow(Window::frmChoice);
    t.shell.showWindow(editor);
    // Gives the list the focus without picking anything, the state most easily mistaken for a
    // selection.
    t.shell.window(editor)->control<QListWidget>(u"List1"_qs)->setFocus();
    t.click(editor, "cmdGenerate");
    // The script window opens even when there is nothing to generate.
    QVERIFY(t.isShown(Window::frmCode));
    QCOMPARE(t.script(), held);
}

void TestNavigation::eachPressReplacesTheText()
{
    TestShell t;
    t.shell.showWindow(Window::frmArmors);
    select(t, Window::frmArmors, u"Arms"_qs);
    t.click(Window::frmArmors, "cmdGenerate");
    const QString arms = t.script();
    t.click(Window::frmArmors, "cmdGenerate");
    QCOMPARE(t.script(), arms); // the same text once, not twice
    select(t, Window::frmArmors, u"Helmet"_qs);
    t.click(Window::frmArmors, "cmdGenerate");
    const QStringList lines = t.script().split(u"\r\n"_qs);
    QCOMPARE(lines.size(), 13);
    QCOMPARE(lines.at(4), u"ID=i_helm_closed"_qs);
    QCOMPARE(lines.at(0), u"[ITEMDEF i_fire_helmet]"_qs);
}

void TestNavigation::listFocusAloneSelectsNothing()
{
    TestShell t;
    t.shell.showWindow(Window::frmAxes);
    QVERIFY(QTest::qWaitForWindowExposed(t.shell.window(Window::frmAxes)));
    auto *list = t.control<QListWidget>(Window::frmAxes, "List1");
    list->setFocus();
    // Guards the check below: without the focus, an empty script would prove nothing. A Qt list
    // that gains the focus makes its first entry current but does not select it, so an editor that
    // went by the current entry would generate a text here.
    QVERIFY(list->hasFocus()); // the list has the focus ...
    t.click(Window::frmAxes, "cmdGenerate");
    QCOMPARE(t.script(), QString()); // ... but "War Axe" was never picked
}

void TestNavigation::selectionAndOptionSurviveOtherEditors()
{
    TestShell t;
    t.shell.showWindow(Window::frmChoice);
    t.click(Window::frmChoice, "cmdBow");
    select(t, Window::frmBow, u"Crossbow"_qs);
    QTest::mouseClick(t.control<QRadioButton>(Window::frmBow, "Option2"), Qt::LeftButton);
    // Confirms that the click moved the choice from one radio button to the other before the
    // editor is left.
    QVERIFY(!t.control<QRadioButton>(Window::frmBow, "Option1")->isChecked());
    t.click(Window::frmBow, "cmdFinish");

    t.click(Window::frmChoice, "cmdArmor");
    // Another editor's selection and text come in between, to show that the editors share the
    // script window but not their choices.
    select(t, Window::frmArmors, u"Full Armor"_qs);
    t.click(Window::frmArmors, "cmdGenerate");
    QCOMPARE(t.script().split(u"\r\n"_qs).size(), 83);
    t.click(Window::frmArmors, "cmdFinish");

    t.click(Window::frmChoice, "cmdBow");
    // Looks at the list itself first; the text generated below then shows that the kept entry is
    // also the one used.
    QCOMPARE(t.control<QListWidget>(Window::frmBow, "List1")->selectedItems().first()->text(), u"Crossbow"_qs);
    QVERIFY(t.control<QRadioButton>(Window::frmBow, "Option2")->isChecked());
    t.click(Window::frmBow, "cmdGenerate");
    const QStringList lines = t.script().split(u"\r\n"_qs);
    QCOMPARE(lines.at(0), u"[ITEMDEF i_fire_crossbow]"_qs);
    QCOMPARE(lines.at(10), u"TDATA3=0"_qs);

    t.click(Window::frmBow, "cmdFinish");
    t.click(Window::frmChoice, "cmdArmor");
    QCOMPARE(t.control<QListWidget>(Window::frmArmors, "List1")->selectedItems().first()->text(), u"Full Armor"_qs);
}


void TestNavigation::startedWithAFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("opens");
    QTest::newRow("a script") << QByteArray("[ITEMDEF i_fire]\r\nNAME=fire\r\n") << true;
    // The length is given because the constructor would otherwise stop at the NUL after 9 bytes.
    // 13 is 9 for the name line, 1 for the NUL, 2 for CR LF and 1 for the literal's own closing
    // NUL.
    QTest::newRow("a file a save would not give back") << QByteArray("NAME=fire\0\r\n", 13) << false;
}

// "kestrith FILE", as a file manager's "Open with" starts it: the main menu,
// and the file in the script window, the active one; nothing asked when the program
// ends with the file unchanged. A file Open refuses is said in a box and
// leaves the main menu alone.
void TestNavigation::startedWithAFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, opens);
    // Has to exist before startKestrith runs, and last until the end of the test.
    const PrivateSettings settings; // start-up reads the remembered choices
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"fire.scp"_qs);
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    // Closing writes out what is still buffered, so the program finds the whole file.
    out.close();

    TestShell t;
    SeenBox box;
    QRect boxAt;
    // Takes the box's place on the screen while it is still open; once it is answered there is no
    // active modal widget to ask.
    const auto where = [&boxAt] { boxAt = QApplication::activeModalWidget()->frameGeometry(); };
    QCOMPARE(answeringModals([&] { startKestrith(t.shell, {}, {}, {}, file); }, {pressOnBox(box, u"OK"_qs, where)}),
             opens ? 0 : 1);
    QVERIFY(t.isShown(Window::frmChoice));
    QCOMPARE(t.isShown(Window::frmCode), opens);
    if (!opens) {
        QCOMPARE(box.title, u"Open failed"_qs);
        QVERIFY2(box.text.contains(QDir::toNativeSeparators(file)), qPrintable(box.text));
        // Over the main menu, not where the script window would have opened.
        QVERIFY(t.shell.window(Window::frmChoice)->frameGeometry().contains(boxAt.center()));
        QCOMPARE(t.script(), QString());
    } else {
        FormWindow *window = t.shell.window(Window::frmCode);
        // The window system grants activation through events, so this polls instead of checking
        // once.
        QTRY_VERIFY(window->isActiveWindow());
        QCOMPARE(t.shell.scriptWindow()->scriptBytes(), bytes);
        QCOMPARE(t.control<QLineEdit>(Window::frmCode, "txtName")->text(), QDir::toNativeSeparators(file));
        QCOMPARE(answeringModals([&] { t.click(Window::frmCode, "cmdClose"); }, {}), 0);
        QVERIFY(!t.isShown(Window::frmCode));
    }
    // Holds for both rows: neither an unchanged file nor a refused one leaves anything to ask
    // about.
    QCOMPARE(answeringModals([&] { t.click(Window::frmChoice, "cmdQuit"); }, {}), 0);
    QCOMPARE(t.ends, 1);
    // Reads the file from disk again, to show that opening, refusing and quitting left its bytes
    // alone.
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), bytes);
}

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
