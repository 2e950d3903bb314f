// What a screen reader and a keyboard user get: every window and every control
// named through QAccessible, lists that start at their first entry, and a
// focus indicator that can be seen on every control.

#include "shell/formwindow.h"
#include "shell/hookdialog.h"
#include "testsupport.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeWidget>

#include <cmath>

using namespace Design;

Q_DECLARE_METATYPE(Window)

namespace {

const QList<std::pair<const char *, Window>> allWindows = {
    {"frmChoice", Window::frmChoice}, {"frmCode", Window::frmCode},     {"frmOres", Window::frmOres},
    {"frmArmors", Window::frmArmors}, {"frmSwords", Window::frmSwords}, {"frmAxes", Window::frmAxes},
    {"frmBow", Window::frmBow},       {"frmMetal", Window::frmMetal},
};

QString accessibleName(QObject *o)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(o);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The window's controls that Tab stops at, in the order it does.
QList<QWidget *> tabChain(FormWindow *w)
{
    QList<QWidget *> chain;
    QWidget *first = nullptr;
    for (QWidget *n = w->nextInFocusChain(); n != first && n != w; n = n->nextInFocusChain()) {
        if (n->parentWidget() != w || !(n->focusPolicy() & Qt::TabFocus))
            continue;
        if (!first)
            first = n;
        chain.append(n);
    }
    return chain;
}

QRect designRect(const Control &c)
{
    return {pixels(c.left), pixels(c.top), pixels(c.width), pixels(c.height)};
}

// The label a sighted user reads as the field's: the nearest one to its left
// that shares some of its height.
const Control *labelBeside(const Form &form, const Control &field)
{
    const QRect f = designRect(field);
    const Control *best = nullptr;
    for (const Control &c : form.controls) {
        const QRect l = designRect(c);
        if (c.kind != Kind::Label || l.left() >= f.left() || l.bottom() < f.top() || l.top() > f.bottom())
            continue;
        if (!best || l.left() > designRect(*best).left())
            best = &c;
    }
    return best;
}

void showActive(FormWindow *w)
{
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Moves the focus to target with the keys a keyboard user presses: Tab, and
// from the option that Tab stops at, Down to the other.
void keyTo(FormWindow *w, QWidget *target)
{
    for (int i = 0; i < 64 && QApplication::focusWidget() != target; ++i) {
        QWidget *at = QApplication::focusWidget();
        const bool inGroup = qobject_cast<QRadioButton *>(at) && qobject_cast<QRadioButton *>(target);
        QTest::keyClick(at ? at : w, inGroup ? Qt::Key_Down : Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), target);
}

double luminance(QRgb c)
{
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The pixels of a focus indicator: those that taking the focus changed to a
// colour the eye can tell from the old one, and that stand out at 3:1 or
// better from every unchanged pixel beside them.
int indicatorPixels(const QImage &before, const QImage &after)
{
    int count = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            const QRgb now = after.pixel(x, y);
            if (contrast(now, before.pixel(x, y)) < 1.5)
                continue;
            bool standsOut = true;
            for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                const QPoint q(x + d.x(), y + d.y());
                if (after.valid(q) && after.pixel(q) == before.pixel(q) && contrast(now, after.pixel(q)) < 3)
                    standsOut = false;
            }
            count += standsOut;
        }
    return count;
}

QImage grabAround(FormWindow *w, const QRect &r)
{
    return w->grab(r.adjusted(-1, -1, 1, 1)).toImage().convertToFormat(QImage::Format_RGB32);
}

// Enough indicator to be seen: a quarter of the outline of what it marks,
// which a ring round a caption or an edge gives and a text caret does not.
void verifyVisibleFocus(const QImage &before, const QImage &after, const QRect &marked, const QString &where)
{
    const int seen = indicatorPixels(before, after);
    const int needed = (marked.width() + marked.height()) / 2;
    QVERIFY2(seen >= needed, qPrintable(u"%1: %2 indicator pixels, %3 needed"_qs.arg(where).arg(seen).arg(needed)));
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void windowsNamed_data();
    void windowsNamed();
    void everyControlNamed_data();
    void everyControlNamed();
    void namesOfTheirOwn_data();
    void namesOfTheirOwn();
    void firstKeySelectsFirstEntry_data();
    void firstKeySelectsFirstEntry();
    void listKeepsItsEntryOnFocus();
    void bowListShowsEveryEntry();
    void focusVisibleOnEveryControl_data();
    void focusVisibleOnEveryControl();
    void focusVisibleOnCurrentEntry_data();
    void focusVisibleOnCurrentEntry();
    void focusVisibleOnProposedChange_data();
    void focusVisibleOnProposedChange();
};

void TestAccessibility::initTestCase()
{
    // A steady caret, so that two pictures of one state are the same.
    QApplication::setCursorFlashTime(0);
}

void TestAccessibility::windowsNamed_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<QString>("name");
    QTest::newRow("frmChoice") << Window::frmChoice << u"Kestrith — Main menu"_qs;
    QTest::newRow("frmCode") << Window::frmCode << u"Kestrith — Script"_qs;
    QTest::newRow("frmOres") << Window::frmOres << u"Kestrith — Ores"_qs;
    QTest::newRow("frmArmors") << Window::frmArmors << u"Kestrith — Armor"_qs;
    QTest::newRow("frmSwords") << Window::frmSwords << u"Kestrith — Swords"_qs;
    QTest::newRow("frmAxes") << Window::frmAxes << u"Kestrith — Axes"_qs;
    QTest::newRow("frmBow") << Window::frmBow << u"Kestrith — Bows"_qs;
    QTest::newRow("frmMetal") << Window::frmMetal << u"Kestrith — Whole metal"_qs;
}

void TestAccessibility::windowsNamed()
{
    QFETCH(Window, window);
    QFETCH(QString, name);
    TestShell t;
    FormWindow *w = t.shell.window(window);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->role(), QAccessible::Window); // announced as a window, not a filler
    QCOMPARE(w->windowTitle(), w->form().caption); // what is seen stays as designed
}

void TestAccessibility::everyControlNamed_data()
{
    QTest::addColumn<Window>("window");
    for (const auto &[row, window] : allWindows)
        QTest::newRow(row) << window;
}

void TestAccessibility::everyControlNamed()
{
    QFETCH(Window, window);
    TestShell t;
    FormWindow *w = t.shell.window(window);
    const Form &form = w->form();

    QHash<QString, QString> seen; // name -> control
    const QList<QWidget *> chain = tabChain(w);
    QVERIFY(!chain.isEmpty());
    for (QWidget *c : chain) {
        const QString name = accessibleName(c);
        QVERIFY2(!name.trimmed().isEmpty(), qPrintable(c->objectName()));
        QVERIFY2(!seen.contains(name), qPrintable(u"%1 and %2 are both \"%3\""_qs.arg(seen.value(name), c->objectName(), name)));
        seen.insert(name, c->objectName());
    }

    for (const Control &field : form.controls) {
        if (field.kind != Kind::TextBox && field.kind != Kind::DropDown)
            continue;
        // The label beside the field is the one a screen reader relates it to.
        // (A drop-down list is read out by its entry, with its label beside.)
        const Control *label = labelBeside(form, field);
        if (!label)
            continue; // the script window's file name has no label
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w->control(field.name));
        const auto labels = iface->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->object(), w->control(label->name));
        if (field.kind == Kind::TextBox && w->control(field.name)->accessibleName().isEmpty())
            QCOMPARE(iface->text(QAccessible::Name), Form::withoutAccessKey(label->text));
    }

    // A buddy turns a label's "&" into an access key: the keys of a window's
    // labels take their fields, each its own and none a button's.
    QHash<QChar, QString> keys;
    const auto keyOf = [](const QString &text) {
        const qsizetype at = text.indexOf(u'&');
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    for (const QAbstractButton *button : w->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
        if (const QChar key = keyOf(button->text()); !key.isNull())
            keys.insert(key, button->objectName());
    for (const QLabel *label : w->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        const QChar key = keyOf(label->text());
        if (key.isNull())
            continue;
        QVERIFY2(label->buddy(), qPrintable(label->objectName() + u" has an access key and no field"_qs));
        QVERIFY2(!keys.contains(key), qPrintable(label->objectName() + u" shares its key with "_qs + keys.value(key)));
        keys.insert(key, label->objectName());
    }
}

void TestAccessibility::namesOfTheirOwn_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    // Two labels read "Color" and two "Value": the ore's and the ingot's.
    QTest::newRow("ore color") << Window::frmOres << u"txtColor"_qs << u"Ore color"_qs;
    QTest::newRow("ingot color") << Window::frmOres << u"txtColor_ingot"_qs << u"Ingot color"_qs;
    QTest::newRow("ore value") << Window::frmOres << u"txtVal"_qs << u"Ore value"_qs;
    QTest::newRow("ingot value") << Window::frmOres << u"txtValue"_qs << u"Ingot value"_qs;
    QTest::newRow("ore skill") << Window::frmOres << u"txtMine"_qs << u"Skill To mine"_qs;
    QTest::newRow("ingot skill") << Window::frmOres << u"txtMake"_qs << u"Skill To make"_qs;
    QTest::newRow("file name") << Window::frmCode << u"txtName"_qs << u"File name"_qs;
    QTest::newRow("script") << Window::frmCode << u"txtScript"_qs << u"Script"_qs;
    QTest::newRow("save") << Window::frmCode << u"cmdSave"_qs << u"Save"_qs;
    QTest::newRow("menu button, no ampersand") << Window::frmChoice << u"cmdOther"_qs << u"Other"_qs;
    for (Window w : {Window::frmOres, Window::frmArmors, Window::frmSwords, Window::frmAxes, Window::frmBow})
        QTest::addRow("exit %d", int(w)) << w << u"cmdExit"_qs << u"Exit"_qs;
    QTest::newRow("arrow yes") << Window::frmBow << u"Option1"_qs << u"Arrow Needed? Yes"_qs;
    QTest::newRow("arrow no") << Window::frmBow << u"Option2"_qs << u"Arrow Needed? No"_qs;
    QTest::newRow("dexterity") << Window::frmBow << u"txtDex"_qs << u"Dexterity Required"_qs;
    // The sword's txtArm is written after DAMAGE=, the armor's after ARMOR=;
    // each is named after the label beside it.
    QTest::newRow("sword damage") << Window::frmSwords << u"txtArm"_qs << u"Damage"_qs;
    QTest::newRow("armor") << Window::frmArmors << u"txtArm"_qs << u"Armor"_qs;
    QTest::newRow("bow list") << Window::frmBow << u"List1"_qs << u"Bow kind"_qs;
    QTest::newRow("armor list") << Window::frmArmors << u"List1"_qs << u"Armor piece"_qs;
    QTest::newRow("sword list") << Window::frmSwords << u"List1"_qs << u"Sword kind"_qs;
    QTest::newRow("axe list") << Window::frmAxes << u"List1"_qs << u"Axe kind"_qs;
    // The metal window's fields, each named after the label beside it.
    QTest::newRow("metal name") << Window::frmMetal << u"txtName"_qs << u"Name"_qs;
    QTest::newRow("metal colour") << Window::frmMetal << u"txtColor"_qs << u"Colour"_qs;
    QTest::newRow("metal ore colour") << Window::frmMetal << u"txtColor_ore"_qs << u"Ore colour"_qs;
    QTest::newRow("metal ingot colour") << Window::frmMetal << u"txtColor_ingot"_qs << u"Ingot colour"_qs;
    QTest::newRow("metal shard folder") << Window::frmMetal << u"txtFolder"_qs << u"Shard folder"_qs;
    QTest::newRow("metal generate") << Window::frmMetal << u"cmdGenerate"_qs << u"Generate Script"_qs;
}

void TestAccessibility::namesOfTheirOwn()
{
    QFETCH(Window, window);
    QFETCH(QString, control);
    QFETCH(QString, name);
    TestShell t;
    QWidget *c = t.shell.window(window)->control(control);
    QVERIFY(c);
    QCOMPARE(accessibleName(c), name);
}

void TestAccessibility::firstKeySelectsFirstEntry_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("byTab"); // else the window hands it the focus
    for (Window w : {Window::frmArmors, Window::frmSwords, Window::frmAxes, Window::frmBow}) {
        QTest::addRow("%d down after tab", int(w)) << w << int(Qt::Key_Down) << true;
        QTest::addRow("%d home after tab", int(w)) << w << int(Qt::Key_Home) << true;
    }
    QTest::newRow("down after setFocus") << Window::frmBow << int(Qt::Key_Down) << false;
    QTest::newRow("home after setFocus") << Window::frmAxes << int(Qt::Key_Home) << false;
}

void TestAccessibility::firstKeySelectsFirstEntry()
{
    QFETCH(Window, window);
    QFETCH(int, key);
    QFETCH(bool, byTab);
    TestShell t;
    FormWindow *w = t.shell.window(window);
    showActive(w);
    auto *list = w->control<QListWidget>(u"List1"_qs);
    if (byTab)
        keyTo(w, list);
    else
        list->setFocus();
    QVERIFY(list->hasFocus());
    QCOMPARE(list->currentItem(), nullptr);
    QVERIFY(list->selectedItems().isEmpty());

    QTest::keyClick(list, Qt::Key(key));
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem *>{list->item(0)});
    QCOMPARE(list->currentRow(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem *>{list->item(1)});
}

void TestAccessibility::listKeepsItsEntryOnFocus()
{
    // Once something is chosen, coming back to the list carries on from it.
    TestShell t;
    FormWindow *w = t.shell.window(Window::frmBow);
    showActive(w);
    auto *list = w->control<QListWidget>(u"List1"_qs);
    keyTo(w, list);
    QTest::keyClick(list, Qt::Key_End);
    QCOMPARE(list->currentRow(), 2);
    QTest::keyClick(list, Qt::Key_Tab);
    QVERIFY(!list->hasFocus());
    keyTo(w, list);
    QCOMPARE(list->currentRow(), 2);
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem *>{list->item(1)});

    // A window shown again gives the list back its entry, not a new one.
    w->hide();
    showActive(w);
    list->setFocus();
    QCOMPARE(list->currentRow(), 1);
}

void TestAccessibility::bowListShowsEveryEntry()
{
    TestShell t;
    FormWindow *w = t.shell.window(Window::frmBow);
    showActive(w);
    auto *list = w->control<QListWidget>(u"List1"_qs);
    QCOMPARE(list->geometry(), QRect(pixels(3960), pixels(3240), pixels(3015), 43)); // the box as designed
    QVERIFY(!list->verticalScrollBar()->isVisible());
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    for (int i = 0; i < list->count(); ++i) {
        const QRect row = list->visualItemRect(list->item(i));
        QVERIFY2(list->viewport()->rect().contains(row), qPrintable(list->item(i)->text()));
        QVERIFY(QFontMetrics(list->font()).height() <= row.height()); // no text cut off
    }
}

void TestAccessibility::focusVisibleOnEveryControl_data()
{
    QTest::addColumn<Window>("window");
    for (const auto &[row, window] : allWindows)
        QTest::newRow(row) << window;
}

void TestAccessibility::focusVisibleOnEveryControl()
{
    QFETCH(Window, window);
    TestShell t;
    FormWindow *w = t.shell.window(window);
    // Empty fields: Tab selects a field's whole text, and the highlight would
    // hide whether the field itself shows the focus.
    for (QLineEdit *e : w->findChildren<QLineEdit *>())
        e->clear();
    showActive(w);
    for (QWidget *c : tabChain(w)) {
        keyTo(w, c);
        const QImage focused = grabAround(w, c->geometry());
        QTest::keyClick(c, Qt::Key_Tab);
        QVERIFY(!c->hasFocus());
        verifyVisibleFocus(grabAround(w, c->geometry()), focused, c->rect(), c->objectName());
    }
}

void TestAccessibility::focusVisibleOnCurrentEntry_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<bool>("selected");
    QTest::newRow("bow, selected") << Window::frmBow << true;
    QTest::newRow("bow, not selected") << Window::frmBow << false;
    QTest::newRow("armor, selected") << Window::frmArmors << true;
    QTest::newRow("axe, not selected") << Window::frmAxes << false;
}

void TestAccessibility::focusVisibleOnCurrentEntry()
{
    QFETCH(Window, window);
    QFETCH(bool, selected);
    TestShell t;
    FormWindow *w = t.shell.window(window);
    showActive(w);
    auto *list = w->control<QListWidget>(u"List1"_qs);
    keyTo(w, list);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    if (!selected)
        QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(list->item(1)->isSelected(), selected);
    const QRect entry(list->viewport()->mapTo(w, list->visualItemRect(list->item(1)).topLeft()),
                      list->visualItemRect(list->item(1)).size());
    const QImage focused = grabAround(w, entry);
    QTest::keyClick(list, Qt::Key_Tab);
    QVERIFY(!list->hasFocus());
    QCOMPARE(list->currentRow(), 1);
    const QImage unfocused = grabAround(w, entry);
    verifyVisibleFocus(unfocused, focused, entry, u"current entry"_qs);
}

void TestAccessibility::focusVisibleOnProposedChange_data()
{
    QTest::addColumn<bool>("selected");
    QTest::newRow("selected") << true;
    QTest::newRow("not selected") << false;
}

// The hook dialog's current row, focused or not, ticked or not.
void TestAccessibility::focusVisibleOnProposedChange()
{
    QFETCH(bool, selected);
    Hook::Plan plan;
    for (const QString &purpose : {u"Players can mine fire ore"_qs, u"The smith's menu lists the fire armor"_qs}) {
        Hook::Change change;
        change.kind = Hook::Change::Kind::SkillMenu;
        change.purpose = purpose;
        change.shownFile = u"custom/fire.scp"_qs;
        change.afterLine = 12;
        change.lines = {QString(), u"[SKILLMENU sm_fire_armor]"_qs};
        change.ticked = plan.changes.isEmpty();
        plan.changes.append(change);
    }
    HookDialog dialog(plan);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *list = dialog.findChild<QTreeWidget *>(u"lstChanges"_qs);
    QTRY_VERIFY(list->hasFocus());
    for (int row = 0; row < 2; ++row) {
        list->setCurrentItem(list->topLevelItem(row));
        if (!selected)
            list->clearSelection();
        QCOMPARE(list->topLevelItem(row)->isSelected(), selected);
        const QRect cell = list->visualItemRect(list->topLevelItem(row));
        const QRect entry(list->viewport()->mapTo(&dialog, QPoint(0, cell.top())),
                          QSize(list->viewport()->width(), cell.height()));
        const QImage focused = dialog.grab(entry.adjusted(-1, -1, 1, 1)).toImage().convertToFormat(QImage::Format_RGB32);
        QTest::keyClick(list, Qt::Key_Tab);
        QVERIFY(!list->hasFocus());
        const QImage unfocused = dialog.grab(entry.adjusted(-1, -1, 1, 1)).toImage().convertToFormat(QImage::Format_RGB32);
        verifyVisibleFocus(unfocused, focused, entry, u"row %1"_qs.arg(row));
        list->setFocus();
    }
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
