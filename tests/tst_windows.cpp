// Every window against its design table: every control by name, with its
// kind, geometry, text, font, colours and place in the tab order.

#include "generators/editors.h"
#include "shell/designbutton.h"
#include "shell/formbuilder.h"
#include "core/forms.h"
#include "shell/icon.h"
#include "testsupport.h"

#include <QClipboard>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>

using namespace Design;

// Rows of test data hold a Window as a metatype value, which addColumn and QFETCH below both need.
// The macro has to stand at global scope, outside the unnamed namespace that follows.
Q_DECLARE_METATYPE(Window)

namespace {

// The generator windows keep their form inside their Editor record; the other three have a form
// function of their own. With no default label, a compiler can warn when a new Window value has no
// case here.
const Form &formOf(Window w)
{
    switch (w) {
    case Window::frmChoice: return mainMenuForm();
    case Window::frmCode: return scriptWindowForm();
    case Window::frmMetal: return metalWindowForm();
    case Window::frmOres: return oresEditor().form;
    case Window::frmArmors: return armorsEditor().form;
    case Window::frmSwords: return swordsEditor().form;
    case Window::frmAxes: return axesEditor().form;
    case Window::frmBow: return bowEditor().form;
    }
    // Reaching this point is undefined behaviour, so callers must pass one of the values listed
    // above.
    Q_UNREACHABLE();
}

// Gives null for frmChoice, frmCode and frmMetal. listsHoldTheirEntries uses the result unchecked,
// so its rows may name only windows that have a case here.
const Editor *editorOf(Window w)
{
    switch (w) {
    case Window::frmOres: return &oresEditor();
    case Window::frmArmors: return &armorsEditor();
    case Window::frmSwords: return &swordsEditor();
    case Window::frmAxes: return &axesEditor();
    case Window::frmBow: return &bowEditor();
    default: return nullptr;
    }
}

QRect designRect(const Control &c)
{
    // The four numbers are converted one by one, so the right edge is the converted left plus the
    // converted width, not the conversion of their sum.
    return {pixels(c.left), pixels(c.top), pixels(c.width), pixels(c.height)};
}

// The casts pick the widget class at run time. A list or drop-down matches none of them and gives
// an empty string, so the design table must hold an empty text for such a control to pass.
QString textOf(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w)) return l->text();
    // The common base class serves radio buttons and push buttons alike.
    if (auto *b = qobject_cast<const QAbstractButton *>(w)) return b->text();
    if (auto *e = qobject_cast<const QLineEdit *>(w)) return e->text();
    if (auto *t = qobject_cast<const QPlainTextEdit *>(w)) return t->toPlainText();
    return {};
}

// Turns the result of a cast into yes or no. Some kinds share a widget class and are told apart
// elsewhere: a checked option by isChecked in everyControlAsDesigned, a sorted list by the order
// of entries in listsHoldTheirEntries.
bool hasKind(const QWidget *w, Kind kind)
{
    switch (kind) {
    case Kind::Label: return qobject_cast<const QLabel *>(w);
    case Kind::Button: {
        // Plain and coloured buttons are the same class; only a valid face colour marks the second
        // kind. A plain button that was given a face therefore fails here.
        auto *b = qobject_cast<const DesignButton *>(w);
        return b && !b->face().isValid();
    }
    case Kind::ColouredButton: {
        auto *b = qobject_cast<const DesignButton *>(w);
        return b && b->face().isValid();
    }
    case Kind::TextBox: return qobject_cast<const QLineEdit *>(w);
    case Kind::ScriptBox: return qobject_cast<const QPlainTextEdit *>(w);
    case Kind::List:
    case Kind::SortedList: return qobject_cast<const QListWidget *>(w);
    case Kind::Option:
    case Kind::CheckedOption: return qobject_cast<const QRadioButton *>(w);
    case Kind::DropDown: return qobject_cast<const QComboBox *>(w);
    }
    return false;
}

// Reads the rows from top to bottom, so comparing the result checks the order of the entries as
// well as their text.
QStringList entriesOf(const QListWidget *list)
{
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries.append(list->item(i)->text());
    return entries;
}

} // namespace

// QtTest runs initTestCase first and skips the rest if it fails. A slot ending in _data supplies
// the rows for the slot of the same name, which then runs once per row. The tests that need
// windows build their own TestShell each time, so a resized window or an edited field does not
// carry over to the next run.
class TestWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyControlAsDesigned_data();
    void everyControlAsDesigned();
    void listsHoldTheirEntries_data();
    void listsHoldTheirEntries();
    void fieldsStaySingleLine();
    void iconIsSixteenColours();
    void resizableWindowsGrowTheirText_data();
    void resizableWindowsGrowTheirText();
};

void TestWindows::initTestCase()
{
    // The design's point sizes are meant at 96 dots per inch, and a missing
    // font would make every size check meaningless.
    QCOMPARE(qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch()), 96);
    QVERIFY(!QFontInfo(QFont(u"Verdana"_qs)).family().isEmpty());
}

// These rows match the cases of formOf. A window added there is not checked until it also has a
// row here.
void TestWindows::everyControlAsDesigned_data()
{
    QTest::addColumn<Window>("window");
    QTest::newRow("frmChoice") << Window::frmChoice;
    QTest::newRow("frmCode") << Window::frmCode;
    QTest::newRow("frmOres") << Window::frmOres;
    QTest::newRow("frmArmors") << Window::frmArmors;
    QTest::newRow("frmSwords") << Window::frmSwords;
    QTest::newRow("frmAxes") << Window::frmAxes;
    QTest::newRow("frmBow") << Window::frmBow;
    QTest::newRow("frmMetal") << Window::frmMetal;
}

// Walks the design table and looks up the real widget for each entry, first the window itself,
// then its controls, its lines and last the tab order. A failed check returns at once, which is
// why later lines can use pointers that were verified earlier.
void TestWindows::everyControlAsDesigned()
{
    QFETCH(Window, window);
    TestShell t;
    const Form &form = formOf(window);
    FormWindow *w = t.shell.window(window);

    QCOMPARE(w->objectName(), form.name);
    QCOMPARE(w->windowTitle(), form.caption);
    QCOMPARE(w->minimumSize(), QSize(pixels(form.width), pixels(form.height)));
    // The window opens at its designed size, which is also the smallest it may become.
    QCOMPARE(w->size(), w->minimumSize());
    // A fixed window has equal minimum and maximum sizes; a resizable one keeps Qt's default
    // maximum, which means no limit.
    if (!form.resizable())
        QCOMPARE(w->maximumSize(), w->minimumSize());
    else
        QCOMPARE(w->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QCOMPARE(w->palette().color(QPalette::Window), colourOf(form.background));
    QVERIFY(w->autoFillBackground());
    QVERIFY(!w->windowIcon().isNull());

    // Collects the controls that are not labels, as pointers into the form's own table, for the
    // tab order check at the end.
    QList<const Control *> focusable;
    for (const Control &c : form.controls) {
        const QString where = form.name + u'.' + c.name;
        QWidget *widget = w->control(c.name);
        QVERIFY2(widget, qPrintable(where));
        QVERIFY2(hasKind(widget, c.kind), qPrintable(where));
        QCOMPARE(textOf(widget), c.text);

        const QRect design = designRect(c);
        if (c.kind == Kind::Label) {
            // A label keeps its place and width and shows all of its text.
            QCOMPARE(widget->pos(), design.topLeft());
            QCOMPARE(widget->width(), design.width());
            // The designed height is only a lower limit, because the text may need more lines with
            // the font in use. heightForWidth then tells whether the text fits at the label's
            // fixed width.
            QVERIFY2(widget->height() >= design.height(), qPrintable(where));
            QVERIFY2(widget->heightForWidth(widget->width()) <= widget->height(), qPrintable(where));
            QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
            QCOMPARE(widget->palette().color(QPalette::WindowText), colourOf(c.colour));
            // What it gained in height covers no other control (the design's
            // own one-pixel overlaps of a label's edge aside).
            const QRect grown(design.bottomLeft() + QPoint(0, 1), widget->geometry().bottomRight());
            // The strip starts one row below the design because bottomLeft is inclusive. A label
            // designed at top 10 with height 13 ends at row 22; grown to height 15 it ends at row
            // 24, so the strip is rows 23 and 24. An empty intersection has width 0 and passes.
            for (const Control &other : form.controls)
                if (&other != &c && widget->height() > design.height())
                    QVERIFY2(grown.intersected(designRect(other)).width() <= 1,
                             qPrintable(where + u" covers "_qs + other.name));
        } else {
            QCOMPARE(widget->geometry(), design);
            focusable.append(&c);
        }

        const QFont font = widget->font();
        // Lists come before the general default-font case because their font may have been reduced
        // and need not equal the application's font.
        if (c.font.isDefault() && qobject_cast<QListWidget *>(widget)) {
            // A list's rows are the design's: the default font, made smaller
            // when its line is taller than a row.
            QCOMPARE(font.family(), QApplication::font(widget).family());
            QVERIFY(QFontMetrics(font).height() <= pixels(listRowTwips));
            // QFontInfo gives the size of the font really used, so the two compare in pixels
            // however each size was set.
            QVERIFY(QFontInfo(font).pixelSize() <= QFontInfo(QApplication::font(widget)).pixelSize());
        } else if (c.font.isDefault()) {
            // Asking for the widget's own class matters, since Qt can hold a different default
            // font for each widget class.
            QCOMPARE(font, QApplication::font(widget));
        } else {
            QCOMPARE(font.family(), c.font.family);
            QCOMPARE(font.pointSizeF(), c.font.points);
            QCOMPARE(font.bold(), c.font.bold);
            // A point is 1/72 inch, so at 96 dots per inch 9 points give 9 * 96 / 72 = 12 pixels.
            // This relies on the resolution checked in initTestCase.
            QCOMPARE(QFontInfo(font).pixelSize(), qRound(c.font.points * 96 / 72));
        }
        if (c.kind == Kind::ColouredButton)
            QCOMPARE(static_cast<DesignButton *>(widget)->face(), colourOf(c.colour));
        if (c.kind == Kind::Option || c.kind == Kind::CheckedOption) {
            auto *option = static_cast<QRadioButton *>(widget);
            QCOMPARE(option->isChecked(), c.kind == Kind::CheckedOption);
            QCOMPARE(option->palette().color(QPalette::WindowText), colourOf(c.colour));
            QCOMPARE(option->palette().color(option->backgroundRole()), colourOf(Colour::ButtonText));
            // A child widget paints its palette's background only with this flag set; without it
            // the colour checked above would not show.
            QVERIFY(option->autoFillBackground());
        }
    }

    for (const Line &l : form.lines) {
        QWidget *line = w->control(l.name);
        QVERIFY2(line, qPrintable(l.name));
        const QRect r = line->geometry();
        // The ends of a line may be given in either order, so the smaller coordinate is its left
        // or top. With x1 = 600 and x2 = 120 it starts at pixels(120) and is pixels(480) long. The
        // longer side is the length and the shorter one the thickness, so one check serves
        // horizontal and vertical lines.
        QCOMPARE(r.topLeft(), QPoint(pixels(std::min(l.x1, l.x2)), pixels(std::min(l.y1, l.y2))));
        QCOMPARE(std::max(r.width(), r.height()), pixels(std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1))));
        QCOMPARE(std::min(r.width(), r.height()), 1);
        QCOMPARE(line->palette().color(QPalette::Window), colourOf(l.colour));
    }

    // Tab moves through the controls in TabIndex order and starts at the first.
    std::ranges::stable_sort(focusable, {}, &Control::tabIndex);
    // Needs at least one control that is not a label, as first() may not be called on an empty
    // list.
    QWidget *first = w->control(focusable.first()->name);
    QCOMPARE(w->focusWidget(), first);
    // Qt's focus chain is a ring that also passes through the window, the labels and the inner
    // parts of controls, such as a list's viewport. Only direct children of the window that accept
    // Tab count as stops. The test against the starting widget ends the loop when there is no
    // other stop.
    const auto nextByTab = [w](QWidget *from) {
        QWidget *n = from;
        do
            n = n->nextInFocusChain();
        while (n != from && !(n->parentWidget() == w && (n->focusPolicy() & Qt::TabFocus)));
        return n;
    };
    QWidget *at = first;
    // The step follows the comparison, so after the last control the walk has moved on once more.
    // With three controls it compares the first, second and third and ends on the first again,
    // which shows that no extra stop lies between the last and the first.
    for (const Control *c : focusable) {
        QCOMPARE(at->objectName(), c->name);
        at = nextByTab(at);
    }
    QCOMPARE(at, first);
}

void TestWindows::listsHoldTheirEntries_data()
{
    // The expected entries are in the order shown on screen, which for a sorted list need not be
    // the order of the design.
    QTest::addColumn<Window>("window");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("rows"); // whole rows in the box, as designed
    QTest::newRow("armor, sorted") << Window::frmArmors
        << QStringList{"Arms", "Chest", "Full Armor", "Gloves", "Gorget", "Helmet", "Leggings"} << 4;
    QTest::newRow("swords, sorted") << Window::frmSwords
        << QStringList{"Broad Sword", "Cutlass", "Katana", "LongSword", "LongSword B", "Scimitar", "Viking Sword"} << 4;
    QTest::newRow("axes, design order") << Window::frmAxes
        << QStringList{"War Axe", "Large Battle Axe", "Two Handed Axe", "PickAxe", "Hatchet",
                       "Executionner's Axe", "Battle Axe", "Axe", "Double Axe"} << 4;
    QTest::newRow("bows, design order") << Window::frmBow << QStringList{"Bow", "Crossbow", "Heavy Crossbow"} << 3;
}

void TestWindows::listsHoldTheirEntries()
{
    QFETCH(Window, window);
    QFETCH(QStringList, shown);
    TestShell t;
    auto *list = t.control<QListWidget>(window, "List1");
    QCOMPARE(entriesOf(list), shown);
    QVERIFY(list->selectedItems().isEmpty());
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    // Only the counts are compared, because a sorted list may show the family's entries in another
    // order.
    QCOMPARE(shown.size(), editorOf(window)->family.listEntries().size());

    // The rows fit the box rather than the box the rows: it shows as many
    // whole entries as it was designed to, each with all of its text.
    t.shell.showWindow(window);
    // The viewport gets its final size, and the scroll bars their visibility, only once the window
    // has been shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(t.shell.window(window)));
    QFETCH(int, rows);
    const int rowHeight = list->visualItemRect(list->item(0)).height();
    QVERIFY(QFontMetrics(list->font()).height() <= rowHeight);
    // Whole-number division drops a row that is cut off at the bottom: a viewport of 57 pixels
    // with rows of 13 counts as 4.
    QCOMPARE(list->viewport()->height() / rowHeight, rows);
    // Seven armor entries in 4 rows need the scroll bar; three bows in 3 rows must not have one.
    QCOMPARE(list->verticalScrollBar()->isVisible(), shown.size() > rows);
    QVERIFY(!list->horizontalScrollBar()->isVisible());
}

// Tries the three ways text gets into a field here, by setText, insert and paste, and then
// generates a script from the pasted name.
void TestWindows::fieldsStaySingleLine()
{
    TestShell t;
    auto *name = t.control<QLineEdit>(Window::frmOres, "txtName");
    name->setText(u"Dark\r\nFire\nX\rY"_qs);
    // A carriage return with its line feed becomes one space, not two, and either of them alone
    // also becomes one.
    QCOMPARE(name->text(), u"Dark Fire X Y"_qs);

    name->clear();
    name->insert(u"a\nb"_qs);
    QCOMPARE(name->text(), u"a b"_qs);
    // The cursor ends after the inserted text as it was stored, with the break counted as one
    // character.
    QCOMPARE(name->cursorPosition(), 3);

    name->clear();
    // This replaces whatever the system clipboard held before the test ran.
    QApplication::clipboard()->setText(u"Pasted\r\nName"_qs);
    name->paste();
    QCOMPARE(name->text(), u"Pasted Name"_qs);

    // The field still holds the pasted name, and inputs() reads it from there. The cast relies on
    // frmOres being an editor window.
    auto *editor = static_cast<EditorWindow *>(t.shell.window(Window::frmOres));
    const QString script = *oresEditor().family.generate(editor->inputs(), Server::Sphere55i);
    // Splitting gives one piece more than there are line breaks, so a break let through from the
    // name would change the count.
    QCOMPARE(script.split(u"\r\n"_qs).size(), 36);
    // The name goes into the script in lower case, with its space turned into an underscore in the
    // ITEMDEF line but kept in the NAME line.
    QVERIFY(script.contains(u"[ITEMDEF i_ore_pasted_name]"));
    QVERIFY(script.contains(u"NAME=pasted name Ore"));
}

void TestWindows::iconIsSixteenColours()
{
    // Colours are written without their alpha byte, so pixels are masked with 0xffffff before they
    // are compared with these.
    const QList<QRgb> vga = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xc0c0c0,
                             0x808080, 0xff0000, 0x00ff00, 0xffff00, 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff};
    for (int size : {16, 32}) {
        const QImage image = kestrithIconImage(size);
        QCOMPARE(image.size(), QSize(size, size));
        QSet<QRgb> used;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (qAlpha(image.pixel(x, y)) != 0) {
                    // A pixel is either clear or fully opaque; a smoothed edge with partial alpha
                    // would fail here.
                    QCOMPARE(qAlpha(image.pixel(x, y)), 255);
                    used.insert(image.pixel(x, y) & 0xffffff);
                }
        // The exact set is compared next, but this loop names a stray colour in hexadecimal when
        // it fails.
        for (QRgb c : used)
            QVERIFY2(vga.contains(c), qPrintable(QString::number(c, 16)));
        // Red disc, dark red rim, white cross, grey shadow; the corners are clear.
        QCOMPARE(used, (QSet<QRgb>{0xff0000, 0x800000, 0xffffff, 0x808080}));
        // The product is cut to a whole number, giving pixel 7 of 16 and pixel 14 of 32, just up
        // and left of the middle, where the cross is white.
        QCOMPARE(image.pixel(size * 0.46, size * 0.46) & 0xffffff, 0xffffffu);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        // The shadow lies along the lower right edge only.
        bool shadowLowerRight = false;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (qAlpha(image.pixel(x, y)) && (image.pixel(x, y) & 0xffffff) == 0x808080) {
                    // Points with x + y equal to the size lie on the diagonal from lower left to
                    // upper right. At size 16, (10, 7) lies beyond it and passes, while (8, 8)
                    // does not.
                    QVERIFY(x + y > size);
                    shadowLowerRight = true;
                }
        QVERIFY(shadowLowerRight);
    }
    const QList<QSize> sizes = kestrithIcon().availableSizes();
    QVERIFY(sizes.contains(QSize(16, 16)));
    QVERIFY(sizes.contains(QSize(32, 32)));
}

void TestWindows::resizableWindowsGrowTheirText_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<QString>("grows"); // the control that takes the room
    QTest::newRow("frmCode") << Window::frmCode << u"txtScript"_qs;
    QTest::newRow("frmMetal") << Window::frmMetal << u"lblNote"_qs;
}

// Made larger, or maximised, a resizable window gives the room to its text;
// the controls on its right and bottom stay beside those edges, and no two
// controls come to overlap that did not at the designed size.
void TestWindows::resizableWindowsGrowTheirText()
{
    QFETCH(Window, window);
    QFETCH(QString, grows);
    TestShell t;
    const Form &form = formOf(window);
    QVERIFY(form.resizable());
    t.shell.showWindow(window);
    FormWindow *w = t.shell.window(window);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Taken after the window is exposed and before it is resized, so these are the settled places
    // that both passes below compare with.
    QHash<QString, QRect> designed;
    for (const Control &c : form.controls)
        designed.insert(c.name, w->control(c.name)->geometry());
    const QSize designedSize = w->size();

    // Both passes measure against the designed geometry, not against the pass before, so errors
    // cannot add up unseen.
    for (const bool maximised : {false, true}) {
        if (maximised)
            w->showMaximized();
        else
            w->resize(designedSize + QSize(300, 200));
        // The window system may apply a new size later, so the check is repeated until it holds or
        // times out.
        QTRY_VERIFY(w->width() > designedSize.width() && w->height() > designedSize.height());
        // Measured from the size the window really got, since a maximised size depends on the
        // screen.
        const QSize more = w->size() - designedSize;
        const QRect text = w->control(grows)->geometry();
        QCOMPARE(text.size(), designed.value(grows).size() + more);
        for (const Control &c : form.controls) {
            const QRect now = w->control(c.name)->geometry();
            // In a window designed 500 wide, a control spanning 400 to 479 must span up to 779
            // once the window is 800 wide, so that both gaps are 21. Heights work the same way.
            const QRect was = designed.value(c.name);
            const QString where = c.name;
            // On the right half, a control keeps to the right edge.
            if (was.left() > designedSize.width() / 2)
                QVERIFY2(designedSize.width() - was.right() == w->width() - now.right(), qPrintable(where));
            else
                QVERIFY2(now.left() == was.left(), qPrintable(where));
            // Below the growing text, a control keeps to the bottom.
            if (was.top() > designed.value(grows).bottom())
                QVERIFY2(designedSize.height() - was.bottom() == w->height() - now.bottom(), qPrintable(where));
            else
                QVERIFY2(now.top() == was.top(), qPrintable(where));
            QVERIFY2(now.width() >= was.width() && now.height() >= was.height(), qPrintable(where));
            // Pairs that already overlapped in the design are left out.
            for (const Control &other : form.controls)
                if (&other != &c && !was.intersects(designed.value(other.name)))
                    QVERIFY2(!now.intersects(w->control(other.name)->geometry()),
                             qPrintable(where + u" covers "_qs + other.name));
        }
    }
}

// Creates the QApplication that widgets, fonts and the clipboard need, then runs the test slots.
QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
