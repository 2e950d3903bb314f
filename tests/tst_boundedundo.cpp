// The bounded undo on a bare text box: each text set is one step undo takes
// back with how a save spells it, only the last texts are held, and hand
// edits between two texts survive the letting go as one step.

#include "heapinuse.h"
#include "shell/boundedundo.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

namespace {

constexpr int kept = 10; // letting go starts past 15 texts held

using Encoding = ScriptForm::Encoding;
using LineEnd = ScriptForm::LineEnd;

// None of them the form of an empty box, so that a step that brings back
// the wrong form shows.
ScriptForm formOf(int i)
{
    static const ScriptForm forms[] = {
        {Encoding::Latin1, LineEnd::Lf}, {Encoding::Utf8, LineEnd::Cr}, {Encoding::Latin1, LineEnd::CrLf}};
    return forms[i % 3];
}

// A text of two lines, so that the box's raw text (paragraph separators)
// differs from the text given.
QString textOf(int i)
{
    return QStringLiteral("NAME=t%1\nTYPE=t_armor").arg(i);
}

// What the box shows and how a save would spell it.
struct Shown
{
    QString text;
    ScriptForm form;
    friend bool operator==(const Shown &, const Shown &) = default;
};

char *toString(const Shown &shown)
{
    return QTest::toString(QStringLiteral("%1 (%2, %3)")
                               .arg(shown.text)
                               .arg(int(shown.form.encoding))
                               .arg(int(shown.form.lineEnd)));
}

struct Box
{
    QPlainTextEdit edit;
    BoundedUndo undo{*edit.document(), kept};
    QList<Shown> history; // every text shown, oldest first

    Shown now() const { return {edit.toPlainText(), undo.form}; }
    void set(const QString &text, ScriptForm form)
    {
        const QString raw = undo.setText(text, form);
        QCOMPARE(raw, edit.document()->toRawText());
        history.append({text, form});
    }
    void set(int i) { set(textOf(i), formOf(i)); }
    void edited(int at, const QString &typed)
    {
        QTextCursor cursor(edit.document());
        cursor.setPosition(at);
        cursor.insertText(typed);
        history.append({edit.toPlainText(), undo.form});
    }
};

// Undoes while it can; each step must show the text before, with its form.
// Returns the steps taken.
int walkBack(Box &box, const QList<Shown> &expected)
{
    int steps = 0;
    while (box.edit.document()->isUndoAvailable()) {
        box.edit.undo();
        ++steps;
        if (steps >= expected.size()) {
            qWarning("undone past the texts held");
            return -1;
        }
        if (box.now() != expected.at(expected.size() - 1 - steps)) {
            qWarning("undo step %d shows %s", steps, toString(box.now()));
            return -1;
        }
    }
    return steps;
}

} // namespace

class TestBoundedUndo : public QObject
{
    Q_OBJECT
private slots:
    void undoAndRedoWalkTheTextsHeld_data();
    void undoAndRedoWalkTheTextsHeld();
    void handEditsBetweenTextsAreOneStep();
    void stepsUndoneAndReplacedAreNotLaidDownAgain();
    void memoryStaysFlat();
};

void TestBoundedUndo::undoAndRedoWalkTheTextsHeld_data()
{
    QTest::addColumn<int>("texts"); // set, one after another
    QTest::newRow("one") << 1;
    QTest::newRow("fewer than kept") << kept - 1;
    QTest::newRow("as many as held before letting go") << kept + kept / 2;
    QTest::newRow("one more: the oldest let go") << kept + kept / 2 + 1;
    QTest::newRow("many") << 10 * kept + 3;
}

void TestBoundedUndo::undoAndRedoWalkTheTextsHeld()
{
    QFETCH(int, texts);
    Box box;
    box.history.append({QString(), ScriptForm{}});
    for (int i = 0; i < texts; ++i)
        box.set(i);
    const QList<Shown> shown = box.history;

    const int steps = walkBack(box, shown);
    QVERIFY(steps > 0);
    if (texts <= kept + kept / 2) {
        QCOMPARE(steps, texts); // nothing let go: back to the empty box
    } else {
        QVERIFY2(steps >= kept && steps <= kept + kept / 2, qPrintable(QString::number(steps)));
    }

    // And forward again to the last text, each with its form.
    for (int step = steps - 1; step >= 0; --step) {
        QVERIFY(box.edit.document()->isRedoAvailable());
        box.edit.redo();
        QCOMPARE(box.now(), shown.at(shown.size() - 1 - step));
    }
    QVERIFY(!box.edit.document()->isRedoAvailable());
}

void TestBoundedUndo::handEditsBetweenTextsAreOneStep()
{
    Box box;
    for (int i = 0; i < kept; ++i)
        box.set(i);
    box.set(100);
    // Two edits the box undoes one by one, made into one step by the time
    // the older texts are let go.
    box.edited(0, u"; first\n"_qs);
    box.history.removeLast();
    box.edited(int(box.edit.toPlainText().size()), u"\n; second"_qs);
    for (int i = 101; i <= 105; ++i)
        box.set(i);

    const int steps = walkBack(box, box.history);
    QVERIFY(steps > 0);
    // The last kept texts, the edited one among them, and the text before
    // the oldest of them.
    QCOMPARE(steps, kept + 1);
    QVERIFY(box.now().text.startsWith(u"NAME=t5\n"_qs));
}

void TestBoundedUndo::stepsUndoneAndReplacedAreNotLaidDownAgain()
{
    Box box;
    for (int i = 0; i < 12; ++i)
        box.set(i);
    for (int i = 0; i < 5; ++i)
        box.edit.undo();
    box.history.resize(box.history.size() - 5);
    // Enough new texts for the oldest to be let go: the five undone must not
    // come back.
    for (int i = 100; i < 109; ++i)
        box.set(i);

    const int steps = walkBack(box, box.history);
    QCOMPARE(steps, kept);
    QCOMPARE(box.now().text, textOf(5));
}

void TestBoundedUndo::memoryStaysFlat()
{
    QPlainTextEdit edit;
    BoundedUndo undo(*edit.document(), 100);
    QString lines;
    for (int i = 0; i < 100; ++i)
        lines += QStringLiteral("NAME=line %1 of a longer text\n").arg(i);
    int set = 0;
    const auto setTexts = [&](int n) {
        for (int i = 0; i < n; ++i)
            undo.setText(QString::number(set++) + u'\n' + lines, {});
    };
    setTexts(200);
    const std::optional<qint64> before = heapInUse();
    if (!before)
        QSKIP("no measure of the heap here");
    setTexts(1800); // some 10 MB of text held, were nothing let go
    const qint64 growth = *heapInUse() - *before;
    QVERIFY2(growth < 2 * 1024 * 1024, qPrintable(QString::number(growth)));
    QCOMPARE(edit.toPlainText(), QString::number(set - 1) + u'\n' + lines);
}

QTEST_MAIN(TestBoundedUndo)
#include "tst_boundedundo.moc"
