// The findings marked on the script window's text: where each mark sits, how
// it looks and what its tooltip says, F8 and Shift+F8 through them, and the
// checks behind them: on the worker, a moment after typing stops, at once
// for a text the program sets, and a result for an outrun text dropped.

#include "shell/findingmarks.h"
#include "shell/pointeranswers.h"
#include "shell/textextras.h"
#include "shell/scripthighlighter.h"
#include "shell/scriptpalette.h"
#include "testsupport.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QHelpEvent>
#include <QScrollBar>
#include <QSemaphore>
#include <QTextBlock>
#include <QTextLayout>
#include <QSignalSpy>
#include <QThread>
#include <QToolTip>

#include <atomic>
#include <mutex>

namespace {

const QString text = u"[ITEMDEF i_ore_gold]\r\n"
                     u"DEFNAME=i_ore_gold\r\n"
                     u"RESOURCES=10 i_ingot_x\r\n"
                     u"SKILL_LO=90"_qs;

// One finding of each kind, each at a place of a different sort.
QList<Finding> eachKind()
{
    using K = Finding::Kind;
    return {
        {K::Misread, 4, 0, 0, u"SKILL_LO is not read by Source-X."_qs},        // the whole line
        {K::Clash, 2, 8, 10, u"i_ore_gold is defined in ores.scp:3."_qs},
        {K::NotLoaded, 0, 0, 0, u"custom/ is not loaded."_qs},                 // the whole file
        {K::Unknown, 3, 13, 9, u"Nothing defines i_ingot_x."_qs},
        {K::Note, 0, 0, 0, u"The shard has no spheretables.scp."_qs},          // about the shard
    };
}

FindingMarks &marksOf(TestShell &t)
{
    return t.shell.scriptWindow()->findingMarks();
}

QString tooltipAt(QPlainTextEdit *box, const QPoint &at)
{
    // A tooltip that is hidden lingers for a moment.
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return u"(still shown)"_qs;
    QHelpEvent help(QEvent::ToolTip, at, box->viewport()->mapToGlobal(at));
    QApplication::sendEvent(box->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// The middle of characters [position, position + length) of the box.
QPoint middleOf(QPlainTextEdit *box, int position, int length)
{
    QTextCursor c(box->document());
    c.setPosition(position);
    const QRect from = box->cursorRect(c);
    c.setPosition(position + length);
    const QRect to = box->cursorRect(c);
    return {(from.left() + to.left()) / 2, from.center().y()};
}

// A checker that the test lets through one call at a time, and that says in
// its one finding which text it was given.
struct GatedChecker
{
    QSemaphore entered, gate;
    std::atomic<int> calls = 0, returned = 0;
    std::atomic<bool> offMainThread = true;
    QThread *mainThread = QThread::currentThread();
    std::mutex mutex;
    QList<QElapsedTimer> callTimes;

    FindingMarks::Checker checker()
    {
        return [this](const QString &checked) {
            ++calls;
            if (QThread::currentThread() == mainThread)
                offMainThread = false;
            {
                const std::lock_guard lock(mutex);
                callTimes.append(QElapsedTimer());
                callTimes.last().start();
            }
            entered.release();
            gate.acquire();
            ++returned;
            return QList<Finding>{{Finding::Kind::Misread, 1, 0, 1, checked}};
        };
    }
};

// What a screen reader was told, as the events come.
struct Told
{
    QAccessible::Event type;
    QObject *object;
    QString description; // the object's, then
    int caret = -1;      // where a caret moved to
};
QList<Told> told;

void tell(QAccessibleEvent *event)
{
    Told t{event->type(), event->object(), {}};
    if (auto *w = qobject_cast<QWidget *>(event->object()))
        t.description = w->accessibleDescription();
    if (event->type() == QAccessible::TextCaretMoved)
        t.caret = static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition();
    told.append(t);
}

// The descriptions told for object, in order.
QStringList describedFor(const QObject *object)
{
    QStringList found;
    for (const Told &t : std::as_const(told))
        if (t.type == QAccessible::DescriptionChanged && t.object == object)
            found.append(t.description);
    return found;
}

} // namespace

class TestFindingMarks : public QObject
{
    Q_OBJECT
private slots:
    void eachKindMarked();
    void f8Order();
    void screenReaderTold();
    void marksSeenOnPixels_data();
    void marksSeenOnPixels();
    void outrunCheckDropped();
    void programTextCheckedAtOnce_data();
    void programTextCheckedAtOnce();
    void typingChecksAfterAPause();
    void colouringOutrunsNoCheck_data();
    void colouringOutrunsNoCheck();
    void marksAmongOtherExtras();
};

void TestFindingMarks::eachKindMarked()
{
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    QPlainTextEdit *box = t.scriptBox();
    QVERIFY(QTest::qWaitForWindowExposed(box->window()));
    t.shell.scriptWindow()->setScriptText(text);
    QSignalSpy marked(&marksOf(t), &FindingMarks::marked);
    marksOf(t).setChecker([](const QString &) { return eachKind(); });
    QVERIFY(marked.wait());

    struct Expected
    {
        QString part, message;
        bool red;
    };
    // In the order of the text; the note about the shard is no mark.
    const QList<Expected> expected = {
        {u"[ITEMDEF i_ore_gold]"_qs, u"custom/ is not loaded."_qs, false},
        {u"i_ore_gold"_qs, u"i_ore_gold is defined in ores.scp:3."_qs, true},
        {u"i_ingot_x"_qs, u"Nothing defines i_ingot_x."_qs, true},
        {u"SKILL_LO=90"_qs, u"SKILL_LO is not read by Source-X."_qs, false},
    };
    const QList<QTextEdit::ExtraSelection> shown = box->extraSelections();
    QCOMPARE(shown.size(), expected.size());
    QCOMPARE(marksOf(t).marks().size(), expected.size());
    const QColor base = box->palette().color(QPalette::Base);
    for (int i = 0; i < expected.size(); ++i) {
        const QTextEdit::ExtraSelection &s = shown.at(i);
        QCOMPARE(s.cursor.selectedText(), expected.at(i).part);
        QCOMPARE(s.format.underlineStyle(), QTextCharFormat::WaveUnderline);
        const QColor colour = s.format.underlineColor();
        QCOMPARE(colour, shown.at(expected.at(i).red ? 1 : 0).format.underlineColor());
        QVERIFY(ScriptPalette::contrast(colour, base) >= 3);
        if (expected.at(i).red)
            QVERIFY(colour.red() > 2 * colour.green() && colour.red() > 2 * colour.blue());
        else
            QVERIFY(colour.red() > colour.green() && colour.green() > 2 * colour.blue());
        // The tooltip over the middle of the part.
        const QPoint middle = middleOf(box, s.cursor.selectionStart(), int(s.cursor.selectedText().size()));
        QVERIFY2(tooltipAt(box, middle).contains(expected.at(i).message), qPrintable(expected.at(i).part));
    }
    QVERIFY(shown.at(1).format.underlineColor() != shown.at(0).format.underlineColor());
    // Beside a mark, on the amount "10", no tooltip.
    QCOMPARE(tooltipAt(box, middleOf(box, shown.at(2).cursor.selectionStart() - 3, 2)), QString());
    QCOMPARE(box->window()->accessibleDescription(),
             u"4 findings in the script; F8 goes to the next, Shift+F8 to the previous."_qs);

    // Until the next check, a mark moves with its text.
    QTextCursor typing(box->document()->findBlockByNumber(2));
    typing.insertText(u"  "_qs);
    QCOMPARE(box->extraSelections().at(2).cursor.selectedText(), u"i_ingot_x"_qs);

    marksOf(t).setChecker([](const QString &) { return QList<Finding>{}; });
    QVERIFY(marked.wait());
    QVERIFY(box->extraSelections().isEmpty());
    QCOMPARE(box->window()->accessibleDescription(), u"No findings in the script."_qs);
}

void TestFindingMarks::f8Order()
{
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    ScriptWindow *window = t.shell.scriptWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QSignalSpy marked(&marksOf(t), &FindingMarks::marked);
    marksOf(t).setChecker([](const QString &) { return eachKind(); });
    window->setScriptText(text);
    QVERIFY(marked.wait());
    QPlainTextEdit *box = t.scriptBox();
    const QList<FindingMarks::Mark> &marks = marksOf(t).marks();
    const auto start = [&](int i) { return marks.at(i).place.selectionStart(); };

    // From the Save button: the first press lands in the text.
    window->control<QWidget>(u"cmdSave"_qs)->setFocus();
    QCOMPARE(box->textCursor().position(), 0); // on the first mark, which F8 leaves behind
    const struct
    {
        Qt::KeyboardModifiers modifiers;
        int mark;
    } presses[] = {
        {Qt::NoModifier, 1},    {Qt::NoModifier, 2},    {Qt::NoModifier, 3},
        {Qt::NoModifier, 0},    // round to the first
        {Qt::ShiftModifier, 3}, // and back round to the last
        {Qt::ShiftModifier, 2}, {Qt::ShiftModifier, 1}, {Qt::ShiftModifier, 0},
    };
    for (const auto &press : presses) {
        QTest::keyClick(window->windowHandle(), Qt::Key_F8, press.modifiers);
        QCOMPARE(QApplication::focusWidget(), box);
        QCOMPARE(box->textCursor().position(), start(press.mark));
        QVERIFY(!box->textCursor().hasSelection());
        QCOMPARE(QToolTip::text(), marks.at(press.mark).message);
    }

    // Between two marks, by hand: the next and the previous from there.
    QTextCursor between = box->textCursor();
    between.setPosition(start(2) - 1);
    box->setTextCursor(between);
    QTest::keyClick(window->windowHandle(), Qt::Key_F8);
    QCOMPARE(box->textCursor().position(), start(2));
    box->setTextCursor(between);
    QTest::keyClick(window->windowHandle(), Qt::Key_F8, Qt::ShiftModifier);
    QCOMPARE(box->textCursor().position(), start(1));
}

void TestFindingMarks::screenReaderTold()
{
    // F8 reads out the finding it goes to, or that there is none; the caret
    // describes the findings it is on; the new count of findings is told as
    // it comes; the marked text carries its mark and message as attributes
    // a reader can ask for. What is described is read out where a reader
    // listens (tests/reader.sh runs this where one does, and the events
    // it is told are checked too).
    const bool listening = qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    ScriptWindow *window = t.shell.scriptWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QPlainTextEdit *box = t.scriptBox();
    if (listening)
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 5000);
    told.clear();
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(tell);
    const auto restore = qScopeGuard([before] { QAccessible::installUpdateHandler(before); });
    // The descriptions told, where a reader listens; as the widget has them
    // elsewhere.
    const auto toldFor = [&](QWidget *w, qsizetype last) {
        return listening ? describedFor(w).mid(describedFor(w).size() - last) : QStringList(int(last), w->accessibleDescription());
    };

    QSignalSpy marked(&marksOf(t), &FindingMarks::marked);
    QList<Finding> found;
    marksOf(t).setChecker([&found](const QString &) { return found; });
    window->setScriptText(text);
    QVERIFY(marked.wait());
    QCOMPARE(toldFor(window, 1), QStringList{u"No findings in the script."_qs});
    told.clear();
    for (int press = 0; press < 2; ++press)
        QTest::keyClick(window->windowHandle(), Qt::Key_F8);
    QCOMPARE(toldFor(box, 2), QStringList(2, u"No findings in the script."_qs));
    if (listening)
        QCOMPARE(describedFor(box).size(), 2); // once for each press

    found = eachKind();
    told.clear();
    marksOf(t).checkNow();
    QVERIFY(marked.wait());
    QCOMPARE(toldFor(window, 1),
             QStringList{u"4 findings in the script; F8 goes to the next, Shift+F8 to the previous."_qs});
    const QList<FindingMarks::Mark> &marks = marksOf(t).marks();
    // From the first mark: the second, then round from the first to the last.
    const struct
    {
        Qt::KeyboardModifiers modifiers;
        int mark;
        QString said;
    } presses[] = {
        {Qt::NoModifier, 1, u"Finding 2 of 4: i_ore_gold is defined in ores.scp:3."_qs},
        {Qt::ShiftModifier, 0, u"Finding 1 of 4: custom/ is not loaded."_qs},
        {Qt::ShiftModifier, 3, u"Finding 4 of 4: SKILL_LO is not read by Source-X."_qs},
    };
    for (const auto &press : presses) {
        told.clear();
        QTest::keyClick(window->windowHandle(), Qt::Key_F8, press.modifiers);
        const int at = marks.at(press.mark).place.selectionStart();
        QCOMPARE(box->textCursor().position(), at);
        if (listening)
            QVERIFY(std::ranges::any_of(told, [&](const Told &e) {
                return e.type == QAccessible::TextCaretMoved && e.object == box && e.caret == at;
            }));
        QCOMPARE(toldFor(box, 1), QStringList{press.said});
    }
    // The caret moved on by hand: onto the part "i_ingot_x" marks, then off
    // the marks.
    told.clear();
    QTextCursor c = box->textCursor();
    c.setPosition(marks.at(2).place.selectionStart() + 1);
    box->setTextCursor(c);
    QCOMPARE(toldFor(box, 1), QStringList{u"Nothing defines i_ingot_x."_qs});
    c.setPosition(marks.at(2).place.selectionStart() - 1);
    box->setTextCursor(c);
    QCOMPARE(toldFor(box, 1), QStringList{QString()});

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
    QVERIFY(iface && iface->textInterface() && iface->editableTextInterface());
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QVERIFY(iface->state().multiLine && iface->state().editable);
    QCOMPARE(iface->text(QAccessible::Value), QString(text).replace(u"\r\n"_qs, u"\n"_qs));
    QCOMPARE(iface->textInterface()->characterCount(), box->toPlainText().size());
    QCOMPARE(iface->textInterface()->text(0, 9), u"[ITEMDEF "_qs);
    QCOMPARE(iface->textInterface()->cursorPosition(), box->textCursor().position());
    int start = -1, end = -1;
    const FindingMarks::Mark &unknown = marks.at(2);
    const QString attributes = iface->textInterface()->attributes(unknown.place.selectionStart() + 2, &start, &end);
    for (const QString &attribute :
         {u"invalid:spelling;"_qs, u"text-underline-style:wave;"_qs, u"finding:Nothing defines i_ingot_x.;"_qs})
        QVERIFY2(attributes.contains(attribute), qPrintable(attributes));
    QCOMPARE(start, unknown.place.selectionStart());
    QCOMPARE(end, unknown.place.selectionEnd());
    // Before it on its line, "RESOURCES=10 ", nothing.
    QCOMPARE(iface->textInterface()->attributes(unknown.place.selectionStart() - 3, &start, &end), QString());
    QCOMPARE(start, marks.at(1).place.selectionEnd());
    QCOMPARE(end, unknown.place.selectionStart());
}

void TestFindingMarks::marksSeenOnPixels_data()
{
    QTest::addColumn<QColor>("base");
    QTest::newRow("the box as it comes") << QColor();
    QTest::newRow("dark") << QColor(0x1e, 0x1e, 0x1e);
}

void TestFindingMarks::marksSeenOnPixels()
{
    // Each wave stands at 3:1 from the box where it is drawn, as anything
    // that is not text must, and the last line's stays clear of the frame:
    // a text longer than the box, scrolled to its end.
    QFETCH(QColor, base);
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    QPlainTextEdit *box = t.scriptBox();
    QVERIFY(QTest::qWaitForWindowExposed(box->window()));
    if (base.isValid()) {
        QPalette p = box->palette();
        p.setColor(QPalette::Base, base);
        p.setColor(QPalette::Text, Qt::white);
        box->setPalette(p);
    }
    const int lines = 2 * box->viewport()->height() / box->fontMetrics().lineSpacing();
    t.shell.scriptWindow()->setScriptText(u"NAME=a\r\n"_qs.repeated(lines) + text);
    QSignalSpy marked(&marksOf(t), &FindingMarks::marked);
    marksOf(t).setChecker([lines](const QString &) {
        return QList<Finding>{{Finding::Kind::Unknown, lines + 3, 13, 9, u"Nothing defines i_ingot_x."_qs},
                              {Finding::Kind::Misread, lines + 4, 0, 0, u"SKILL_LO is not read."_qs}};
    });
    QVERIFY(marked.wait());
    box->moveCursor(QTextCursor::End);
    box->clearFocus();
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
    const QImage shown = box->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = box->palette().color(QPalette::Base).rgb() & 0xffffff;
    const double ratio = shown.devicePixelRatio();
    for (const QTextEdit::ExtraSelection &mark : box->extraSelections()) {
        // Below the marked text's glyphs, to the bottom of its line.
        QTextCursor c = mark.cursor;
        c.setPosition(mark.cursor.selectionStart());
        const QRect from = box->cursorRect(c);
        c.setPosition(mark.cursor.selectionEnd());
        const QRect to = box->cursorRect(c);
        const QTextLine line = c.block().layout()->lineAt(0);
        const int baseline = from.top() + int(line.ascent());
        const QRect under = QRectF(QPointF(from.left() + 2, baseline + 1) * ratio,
                                   QPointF(to.left() - 2, from.top() + line.height()) * ratio)
                                .toAlignedRect();
        // Along the whole wave: the strongest pixel of each column.
        int columns = 0, seen = 0, lowest = -1;
        for (int x = under.left(); x <= under.right(); ++x) {
            double strongest = 1;
            for (int y = under.top(); y <= under.bottom() && y < shown.height(); ++y)
                if ((shown.pixel(x, y) & 0xffffff) != background) {
                    strongest = std::max(strongest, ScriptPalette::contrast(QColor(shown.pixel(x, y)), QColor(background)));
                    lowest = std::max(lowest, y);
                }
            ++columns;
            seen += strongest >= 3;
        }
        const QByteArray what = mark.cursor.selectedText().toUtf8();
        QVERIFY2(seen >= columns * 9 / 10, what + ": " + QByteArray::number(seen) + " of " + QByteArray::number(columns));
        QVERIFY2(lowest >= 0 && lowest < shown.height() - 2 * ratio, what + ": " + QByteArray::number(lowest));
    }
}

void TestFindingMarks::outrunCheckDropped()
{
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    QPlainTextEdit *box = t.scriptBox();
    t.shell.scriptWindow()->setScriptText(u"NAME=a"_qs);
    GatedChecker gated;
    QSignalSpy marked(&marksOf(t), &FindingMarks::marked);
    marksOf(t).setChecker(gated.checker());
    QVERIFY(gated.entered.tryAcquire(1, 5000)); // checking "NAME=a"

    // Typed while it runs: its result is for a text no longer shown.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_B);
    // Two more checks asked for before the first ends: only the last runs.
    marksOf(t).checkNow();
    marksOf(t).checkNow();
    gated.gate.release(2);
    QVERIFY(gated.entered.tryAcquire(1, 5000));
    QTRY_COMPARE(gated.returned.load(), 2);
    // The wait above runs the event loop, so the result may already be in.
    QTRY_COMPARE(marked.size(), 1);
    QCOMPARE(gated.calls.load(), 2);
    QCOMPARE(marksOf(t).marks().size(), 1);
    QCOMPARE(marksOf(t).marks().constFirst().message, u"NAME=ab"_qs);
    QVERIFY(gated.offMainThread);

    // Typing while a check runs, then nothing: the outrun result never
    // shows, the one for the new text does.
    marksOf(t).checkNow();
    QVERIFY(gated.entered.tryAcquire(1, 5000));
    QTest::keyClick(box, Qt::Key_C);
    gated.gate.release();
    QTRY_COMPARE(gated.returned.load(), 3);
    QTRY_VERIFY(gated.entered.available() > 0); // the check after the pause
    gated.entered.acquire();
    QCOMPARE(marked.size(), 1);
    QCOMPARE(marksOf(t).marks().constFirst().message, u"NAME=ab"_qs);
    gated.gate.release();
    QVERIFY(marked.wait());
    QCOMPARE(marksOf(t).marks().constFirst().message, u"NAME=abc"_qs);
}

void TestFindingMarks::programTextCheckedAtOnce_data()
{
    QTest::addColumn<bool>("switchServer");
    QTest::newRow("a text set by the program") << false;
    QTest::newRow("a switch of server rewriting the text") << true;
}

void TestFindingMarks::programTextCheckedAtOnce()
{
    QFETCH(bool, switchServer);
    TestShell t;
    t.shell.setServer(Server::Sphere55i);
    t.shell.showWindow(Window::frmOres);
    t.click(Window::frmOres, "cmdGenerate");
    GatedChecker gated;
    marksOf(t).setChecker(gated.checker());
    QVERIFY(gated.entered.tryAcquire(1, 5000));
    gated.gate.release();
    QTRY_COMPARE(gated.returned.load(), 1);

    // No event loop runs in between, so no pause for typing could have
    // ended: the check started with the text.
    if (switchServer)
        t.shell.setServer(Server::SourceX);
    else
        t.shell.scriptWindow()->setScriptText(u"NAME=x"_qs);
    QVERIFY(gated.entered.tryAcquire(1, 5000));
    gated.gate.release();
    QTRY_COMPARE(gated.returned.load(), 2);
    QTRY_COMPARE(marksOf(t).marks().value(0).message, t.script());
}

void TestFindingMarks::typingChecksAfterAPause()
{
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    QPlainTextEdit *box = t.scriptBox();
    GatedChecker gated;
    gated.gate.release(100);
    marksOf(t).setChecker(gated.checker());
    QTRY_COMPARE(gated.returned.load(), 1);

    box->setFocus();
    QElapsedTimer lastKey;
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_C}) {
        QTest::keyClick(box, key);
        lastKey.start();
        QTest::qWait(100);
    }
    QTRY_COMPARE(gated.returned.load(), 2);
    const qint64 after = [&] {
        const std::lock_guard lock(gated.mutex);
        return lastKey.msecsTo(gated.callTimes.last());
    }();
    QVERIFY2(after >= FindingMarks::quietMs - 50, QByteArray::number(after));
    QTest::qWait(FindingMarks::quietMs * 2);
    QCOMPARE(gated.calls.load(), 2); // one check for the three keys
    QTRY_COMPARE(marksOf(t).marks().constFirst().message, u"abc"_qs);
}

// New colours change the look only: the check of a text is not dropped, and
// run again, because lines of it are coloured after it started.
void TestFindingMarks::colouringOutrunsNoCheck_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("recolour"); // colouring turned off and on again
    QTest::newRow("a long text, coloured in slices") << 1000 << false;
    QTest::newRow("colouring turned on again") << 20 << true;
}

void TestFindingMarks::colouringOutrunsNoCheck()
{
    QFETCH(int, lines);
    QFETCH(bool, recolour);
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    QPlainTextEdit *box = t.scriptBox();
    QVERIFY(QTest::qWaitForWindowExposed(box->window()));
    auto *highlighter = box->document()->findChild<ScriptHighlighter *>();
    GatedChecker gated;
    gated.gate.release(100);
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text.append(u"NAME={1 2} <x> // y"_qs);
    t.shell.scriptWindow()->setScriptText(text.join(u"\r\n"_qs));
    if (recolour) {
        QTest::qWait(50);
        highlighter->setColouring(false);
    }
    marksOf(t).setChecker(gated.checker());
    if (recolour)
        highlighter->setColouring(true);
    QTRY_COMPARE(gated.returned.load(), 1);
    QTest::qWait(FindingMarks::quietMs * 2);
    QCOMPARE(gated.calls.load(), 1);
    QCOMPARE(marksOf(t).marks().size(), 1);
}

// The marks are one kind of highlight and one answer of the box's tooltip
// among others: another kind set, or cleared, leaves the waves, and another
// answer stands beneath the finding's message, until its owner goes.
void TestFindingMarks::marksAmongOtherExtras()
{
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    QPlainTextEdit *box = t.scriptBox();
    QVERIFY(QTest::qWaitForWindowExposed(box->window()));
    t.shell.scriptWindow()->setScriptText(text);
    QSignalSpy marked(&marksOf(t), &FindingMarks::marked);
    marksOf(t).setChecker([](const QString &) { return eachKind(); });
    QVERIFY(marked.wait());
    const int waves = int(box->extraSelections().size());
    QCOMPARE(waves, 4);

    QTextEdit::ExtraSelection highlighted;
    highlighted.cursor = box->document()->find(u"RESOURCES"_qs);
    highlighted.format.setBackground(Qt::yellow);
    TextExtras &extras = TextExtras::of(box);
    extras.set(TextExtras::Kind::Uses, {highlighted});
    QCOMPARE(box->extraSelections().size(), waves + 1);
    QCOMPARE(box->extraSelections().constFirst().format.background().color(), QColor(Qt::yellow));
    // A new check replaces the waves and nothing else.
    marksOf(t).setChecker([](const QString &) { return eachKind().mid(1); });
    QVERIFY(marked.wait());
    QCOMPARE(box->extraSelections().size(), waves);
    QCOMPARE(box->extraSelections().constFirst().cursor.selectedText(), u"RESOURCES"_qs);
    extras.set(TextExtras::Kind::Uses, {});
    QCOMPARE(box->extraSelections().size(), waves - 1);
    QCOMPARE(extras.selections(TextExtras::Kind::Findings).size(), waves - 1);

    // A second answer, about the characters of "i_ingot": asked with the
    // character under the pointer, shown beneath the finding's.
    const int name = int(box->document()->find(u"i_ingot_x"_qs).selectionStart());
    auto owner = std::make_unique<QObject>();
    QList<int> asked;
    PointerAnswers::of(box).add(PointerAnswers::Rank::Names, owner.get(), [&](int position) {
        asked.append(position);
        if (position < name || position >= name + 7)
            return PointerAnswers::Answer{};
        return PointerAnswers::Answer{u"An ingot."_qs, name, name + 7};
    });
    QCOMPARE(tooltipAt(box, middleOf(box, name + 2, 1)), u"Nothing defines i_ingot_x.\nAn ingot."_qs);
    QCOMPARE(asked, QList<int>{name + 2});
    // Past "i_ingot" only the finding; beside the mark, neither.
    QCOMPARE(tooltipAt(box, middleOf(box, name + 8, 1)), u"Nothing defines i_ingot_x."_qs);
    QCOMPARE(tooltipAt(box, middleOf(box, name - 4, 1)), QString());
    // The keyboard's question, at the caret.
    QTextCursor caret(box->document());
    caret.setPosition(name + 1);
    box->setTextCursor(caret);
    QVERIFY(PointerAnswers::of(box).showAtCaret());
    QCOMPARE(QToolTip::text(), u"Nothing defines i_ingot_x.\nAn ingot."_qs);

    owner.reset();
    QCOMPARE(tooltipAt(box, middleOf(box, name + 2, 1)), u"Nothing defines i_ingot_x."_qs);
}

QTEST_MAIN(TestFindingMarks)
#include "tst_findingmarks.moc"
