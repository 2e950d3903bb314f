// The "Hook into the shard" dialog on a copy of the stock pack: its rows and
// preview, the weight, Apply, Cancel and a write that fails; and the dialog
// from the keyboard and as a screen reader gets it.

#include "shardcopy.h"
#include "shell/hookdialog.h"
#include "testsupport.h"

#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTextLayout>
#include <QTreeWidget>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// The accessibility events Qt sends while one of these lives, each as it was
// when sent. Qt sends them only where a screen reader's bus is listening
// (reader.sh starts one); elsewhere the checks that need them skip.
class ReaderEvents
{
public:
    // Each event is kept as copied values, not as a pointer to its interface, so a test can still
    // read the old state after the row has changed again.
    struct Event
    {
        QAccessible::Event type;
        QAccessible::Role role;
        QString name;
        QAccessible::State changed; // of a state change
        // The state after the change. changed.checked tells that the tick flipped, checked here
        // tells which way it went.
        QAccessible::State state;
    };
    // The list is set before the handler goes in, so the first event already has somewhere to go.
    // Only one of these may live at a time: s_events is shared, and a second one would take over
    // the recording.
    ReaderEvents()
    {
        s_events = &m_events;
        QAccessible::installUpdateHandler(&ReaderEvents::record);
    }
    // Done in the opposite order to the constructor: the handler comes out while the list still
    // exists, so no event is written to a list that is gone.
    ~ReaderEvents()
    {
        QAccessible::installUpdateHandler(nullptr);
        s_events = nullptr;
    }
    // Static with no arguments, so that QTest::qWaitFor can take it as its condition. It asks Qt,
    // not the list, and needs no object.
    static bool listening() { return QAccessible::isActive(); }
    // The copies keep the order in which the events were sent, so last() on the result is the
    // latest one.
    QList<Event> of(QAccessible::Event type) const
    {
        QList<Event> found;
        for (const Event &e : m_events)
            if (e.type == type)
                found.append(e);
        return found;
    }
    void clear() { m_events.clear(); }

private:
    // Qt takes a plain function pointer here, with no object passed along. That is why this is
    // static and finds its list through s_events.
    static void record(QAccessibleEvent *event)
    {
        QAccessibleInterface *iface = event->accessibleInterface();
        // An event whose object has no accessible interface has no name or role to compare, so it
        // is left out.
        if (!s_events || !iface)
            return;
        Event e{event->type(), iface->role(), iface->text(QAccessible::Name), {}, iface->state()};
        // The cast holds only for this event type, so the type is checked first. For other types
        // changed stays empty, with no flag set.
        if (event->type() == QAccessible::StateChanged)
            e.changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
        s_events->append(e);
    }
    QList<Event> m_events;
    static inline QList<Event> *s_events = nullptr;
};

// Takes the row number as the child index, which rowsReadAsCheckBoxes checks for each row. Null if
// the list has no interface.
QAccessibleInterface *rowOfList(QTreeWidget *list, int row)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(list);
    return iface ? iface->child(row) : nullptr;
}

} // namespace

// Each test puts its own metal file into the one shared shard copy and builds its own dialog on a
// plan made from it. Several tests really write to the shard while later ones expect the full set
// of changes on offer, so they all count on m_copy.with() to start from a shard that is not yet
// hooked.
class TestHookDialog : public QObject
{
    Q_OBJECT

private:
    ShardCopy m_copy;

    // Finds a control by its object name and type, so renaming one in the dialog, or changing its
    // class, ends the run here. It uses qFatal because QVERIFY returns without a value and cannot
    // be used in a function that returns a pointer; callers therefore never get null.
    template<typename T>
    static T *child(const HookDialog &dialog, const char *name)
    {
        T *c = dialog.findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }

    // Makes row the current one and toggles its tick with the space bar.
    static void toggle(QTreeWidget *list, int row)
    {
        // The tick is changed by a real key press rather than by setCheckState, so the list's own
        // key handling is tested too. Space acts on the current item, so that has to be set first.
        list->setFocus();
        list->setCurrentItem(list->topLevelItem(row));
        QTest::keyClick(list, Qt::Key_Space);
    }

    // Compares the whole text of the first column and returns the first match, or -1.
    // topLevelItem(-1) is null, so a reworded purpose shows up as a missing row.
    static int rowOf(QTreeWidget *list, const QString &purpose)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == purpose)
                return i;
        return -1;
    }

    // Shown and active, with the focus where opening it puts it.
    static void open(HookDialog &dialog)
    {
        dialog.show();
        // A QVERIFY that fails in here returns from open() only: the test is marked as failed, but
        // its next lines still run.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Activation is a request to the window system and is answered later, so the next two
        // checks poll. Until the window is active, QApplication::focusWidget() can be null.
        dialog.activateWindow();
        QTRY_VERIFY(dialog.isActiveWindow());
        QTRY_VERIFY(QApplication::focusWidget());
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips every test of the class, so none runs without the stock
        // pack to copy.
        if (const QString why = m_copy.missing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        // Where reader.sh started a bus, Qt takes a moment to find it; the
        // checks of the events skip if it never does.
        if (qEnvironmentVariableIsSet("KESTRITH_READER") && !QTest::qWaitFor(&ReaderEvents::listening, 10000))
            qWarning("reader.sh started a bus, but Qt never found it listening");
    }

    // A metal hooked in part (its link left unticked, as a hook cut short
    // leaves it) is said first when the dialog opens, with only the link to write.
    void saysAFileHookedInPart()
    {
        const QString fire = m_copy.with(metalText(u"Fire"_qs));
        Hook::Plan first = m_copy.plan({fire});
        // Only takes ticks away: a row that the plan left unticked stays so. Every other ticked
        // change is then written, and only the link is left out.
        for (Hook::Change &c : first.changes)
            c.ticked = c.ticked && c.kind != Hook::Change::Kind::Link;
        QVERIFY(Hook::apply(first).ok);
        // The plan is made again after the write, so it sees the shard as it now is and not as it
        // was for the first plan.
        const Hook::Plan plan = m_copy.plan({fire});
        HookDialog dialog(plan);
        open(dialog);
        const QString intro = child<QLabel>(dialog, "lblIntro")->text();
        QVERIFY2(intro.startsWith(QDir::toNativeSeparators(u"custom/fire.scp"_qs) + u" is hooked in part: the link in "_qs + QDir::toNativeSeparators(legacyMenus)
                                      + u" is missing"_qs),
                 qPrintable(intro));
        auto *list = child<QTreeWidget>(dialog, "lstChanges");
        // Collects the File column of the ticked rows. Comparing the whole list proves both that
        // the link is ticked and that no other row is.
        QStringList ticked;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
                ticked.append(list->topLevelItem(i)->text(2));
        QCOMPARE(ticked, QStringList{QDir::toNativeSeparators(legacyMenus)});
    }

    // Each dialog opens centred on its window, the second as the first; the
    // File column cuts a long path in its middle, keeping the file's name.
    void centredOnItsWindow()
    {
        const QString fire = m_copy.with(metalText(u"Fire"_qs));
        QWidget window;
        // Off the screen's centre, where the dialog still fits once centred on it.
        QRect place(0, 0, 500, 400);
        place.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center() + QPoint(12, 9));
        window.setGeometry(place);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The dialog is built and destroyed within each pass, so the second one has to find its
        // place afresh.
        for (int time = 0; time < 2; ++time) {
            HookDialog dialog(m_copy.plan({fire}), &window);
            open(dialog);
            const QPoint off = dialog.frameGeometry().center() - window.frameGeometry().center();
            // Frame geometries include the title bars and borders. The allowance is the two
            // offsets added up: 25 across and 10 down makes 35 and passes, 25 and 20 makes 45 and
            // fails.
            QVERIFY2(off.manhattanLength() <= 40, qPrintable(u"%1, %2"_qs.arg(off.x()).arg(off.y())));
            QCOMPARE(child<QTreeWidget>(dialog, "lstChanges")->textElideMode(), Qt::ElideMiddle);
        }
    }

    void rowsAndPreview()
    {
        const QString fire = m_copy.with(metalText(u"Fire"_qs));
        const Hook::Plan plan = m_copy.plan({fire});
        HookDialog dialog(plan);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *list = child<QTreeWidget>(dialog, "lstChanges");
        // The rows stand in the order of plan.changes, one for each. Later checks rely on this
        // when they use one index for both.
        QCOMPARE(list->topLevelItemCount(), plan.changes.size());
        for (int i = 0; i < plan.changes.size(); ++i) {
            const Hook::Change &c = plan.changes.at(i);
            const QTreeWidgetItem *row = list->topLevelItem(i);
            QCOMPARE(row->text(0), c.purpose);
            QCOMPARE(row->text(1), QString::number(c.replaces > 0 ? c.replaces : c.afterLine));
            QCOMPARE(row->text(2), QDir::toNativeSeparators(c.shownFile));
            QCOMPARE(row->checkState(0), c.ticked ? Qt::Checked : Qt::Unchecked);
        }
        QCOMPARE(list->topLevelItem(0)->text(0), u"Players can mine fire ore"_qs);

        // The preview shows the current row's lines exactly.
        auto *preview = child<QPlainTextEdit>(dialog, "txtPreview");
        const int link = rowOf(list, plan.changes.at(3).purpose);
        list->setFocus();
        list->setCurrentItem(list->topLevelItem(link));
        QCOMPARE(preview->toPlainText(), plan.changes.at(link).lines.join(u'\n'));
        // text() gives the caption with its ampersand, which marks the shortcut letter, so the
        // expected text needs it as well.
        QCOMPARE(child<QLabel>(dialog, "lblPreview")->text(),
                 u"&Lines added to %1 after line %2:"_qs.arg(QDir::toNativeSeparators(plan.changes.at(link).shownFile))
                     .arg(plan.changes.at(link).afterLine));
        // The custom/ line, enabled in place, by its own number.
        const int load = rowOf(list, u"The server loads custom/fire.scp: line 154 of spheretables.scp, //custom/, loses its //"_qs);
        QVERIFY(load >= 0);
        QCOMPARE(list->topLevelItem(load)->checkState(0), Qt::Checked);
        list->setCurrentItem(list->topLevelItem(load));
        QCOMPARE(child<QLabel>(dialog, "lblPreview")->text(), u"&Line 154 of spheretables.scp becomes:"_qs);
        QCOMPARE(preview->toPlainText(), u"custom/"_qs);
        // Home goes to the first row. Its first added line is empty, which sets the new section
        // apart from the text above it, so the expected preview starts with a line break.
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(preview->toPlainText(), u"\n[REGIONTYPE r_default_rock t_rock]\nRESOURCES=2.0 mr_fire"_qs);

        // The region types to edit by hand, and the Redefinition warning.
        QVERIFY(child<QLabel>(dialog, "lblNotes")->text().contains(u"By hand: r_dungeon ("_qs + QDir::toNativeSeparators(u"core/regiontypes.scp"_qs) + u":28)"_qs));
        QVERIFY(child<QLabel>(dialog, "lblWeightNote")->text().contains(u"\"Redefinition\" warning"_qs));
    }

    // A caption the metal's name respells, hooked again as typed: a ticked
    // row of its own, shown by its line's number and what that line becomes.
    void captionRespelt()
    {
        // The metal is first hooked under this spelling. Planning it again with another caption
        // then leaves the link's wording as something to change.
        const QString file = m_copy.with(metalText(u"Star-fire"_qs));
        QVERIFY(Hook::apply(m_copy.plan({file})).ok);
        HookDialog dialog(m_copy.plan({file}, std::nullopt, u"Star-Fire"_qs));
        open(dialog);
        auto *list = child<QTreeWidget>(dialog, "lstChanges");
        QCOMPARE(list->topLevelItemCount(), 3);
        const int link = rowOf(list, u"The link to sm_star_fire_armor in sm_colored_armor reads \"Star-Fire Armor\", "
                                     "as typed (it was \"Star-fire Armor\")"_qs);
        QVERIFY(link >= 0);
        // A line changed in place, so the number is that of the link's own line, 292, and the
        // preview says "becomes" rather than "added".
        QCOMPARE(list->topLevelItem(link)->text(1), u"292"_qs);
        QCOMPARE(list->topLevelItem(link)->checkState(0), Qt::Checked);
        list->setFocus();
        list->setCurrentItem(list->topLevelItem(link));
        QCOMPARE(child<QLabel>(dialog, "lblPreview")->text(), u"&Line 292 of %1 becomes:"_qs.arg(QDir::toNativeSeparators(legacyMenus)));
        QCOMPARE(child<QPlainTextEdit>(dialog, "txtPreview")->toPlainText(), u"ON=i_decorative_armor Star-Fire Armor"_qs);
    }

    void weight_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("line"); // empty: refused
        // A whole number gets one decimal when written: 5 becomes 5.0.
        QTest::newRow("whole") << u"5"_qs << u"RESOURCES=5.0 mr_fire"_qs;
        QTest::newRow("tenth") << u"0.5"_qs << u"RESOURCES=0.5 mr_fire"_qs;
        // Refused for its second decimal alone: 0.5 in the row above shows that weights below one
        // are accepted.
        QTest::newRow("two decimals") << u"0.25"_qs << QString();
        QTest::newRow("zero") << u"0"_qs << QString();
        QTest::newRow("not a number") << u"x"_qs << QString();
    }
    // Runs once for each row of weight_data. An empty line turns the expectations round: Apply is
    // disabled, the problem is shown, and the preview is not compared.
    void weight()
    {
        QFETCH(QString, typed);
        QFETCH(QString, line);
        const QString fire = m_copy.with(metalText(u"Fire"_qs));
        HookDialog dialog(m_copy.plan({fire}));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *weight = child<QLineEdit>(dialog, "txtWeight");
        QCOMPARE(weight->text(), u"2.0"_qs);
        auto *note = child<QLabel>(dialog, "lblWeightNote");
        // Kept from before the typing, to show below that the problem's appearing does not push
        // the note aside.
        const QRect noteWas = note->geometry();
        // With everything selected, the typed keys replace the 2.0 instead of being added to it.
        weight->selectAll();
        QTest::keyClicks(weight, typed);
        auto *apply = child<QPushButton>(dialog, "cmdApply");
        QCOMPARE(apply->isEnabled(), !line.isEmpty());
        auto *problem = child<QLabel>(dialog, "lblWeightProblem");
        QCOMPARE(problem->isVisible(), line.isEmpty());
        // A reader hears the problem with the field; nothing moves.
        QAccessibleInterface *field = QAccessible::queryAccessibleInterface(weight);
        QCOMPARE(field->text(QAccessible::Description), line.isEmpty() ? problem->text() : QString());
        // Layout changes are carried out by posted events. Without this the note would be measured
        // before it had any chance to move.
        QCoreApplication::processEvents();
        QCOMPARE(note->geometry(), noteWas);
        if (!line.isEmpty()) {
            // The first row is current when the dialog opens, and the RESOURCES line is the last
            // of its lines.
            QCOMPARE(child<QPlainTextEdit>(dialog, "txtPreview")->toPlainText().split(u'\n').last(), line);
            // The plan is checked as well as the preview, so that what is shown and what would be
            // written carry the same weight.
            QCOMPARE(dialog.plan().changes.at(0).lines.last(), line);
        }
    }

    // Apply writes the ticked rows (here: the unticked r_spooky ticked, the
    // crafting window unticked) and lists them.
    void apply()
    {
        const QString fire = m_copy.with(metalText(u"Fire"_qs));
        HookDialog dialog(m_copy.plan({fire}));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *list = child<QTreeWidget>(dialog, "lstChanges");
        const int spooky = rowOf(list, u"Players can mine fire ore in r_spooky"_qs);
        const int window = rowOf(list, u"The crafting window offers fire as material 16, where the shard turns it on"_qs);
        // Both indices are checked before use, as toggle() would otherwise work on a row that does
        // not exist.
        QVERIFY(spooky >= 0 && window >= 0);
        toggle(list, spooky);
        toggle(list, window);
        QCOMPARE(list->topLevelItem(spooky)->checkState(0), Qt::Checked);
        QCOMPARE(list->topLevelItem(window)->checkState(0), Qt::Unchecked);

        SeenBox seen;
        // Lines wrap where the box is narrower, but never inside a path.
        // The paths hold no space: a line that ends elsewhere broke one.
        QStringList brokenLines{u"not looked at"_qs};
        // QLabel does not tell where it wraps, so this lays the text out again with the label's
        // own font, width and wrap mode. It has to run while the box is open, because the label
        // goes with it.
        const auto lookAtLines = [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // A failure here returns from the lambda only. The list then still holds its first
            // entry, and the comparison with an empty list fails too.
            QVERIFY(box);
            auto *label = box->findChild<QLabel *>(u"qt_msgbox_label"_qs);
            QVERIFY(label && label->text() == box->text());
            brokenLines.clear();
            // Each paragraph gets its own layout, because a QTextLayout does not treat a newline
            // character as the end of a line.
            for (const QString &paragraph : label->text().split(u'\n')) {
                QTextLayout layout(paragraph, label->font());
                QTextOption option;
                option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
                layout.setTextOption(option);
                layout.beginLayout();
                QList<QTextLine> lines;
                // The width is set on each line before the next one is made, since the next line
                // starts where this one ended. createLine() gives an invalid line once the text is
                // used up.
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    line.setLineWidth(label->contentsRect().width());
                    lines.append(line);
                }
                layout.endLayout();
                // The last line is left out, since it ends with its paragraph and not at a wrap. A
                // line wrapped at a space includes that space in its length; one broken after the
                // slash of "custom/" ends in the slash and is recorded.
                for (qsizetype i = 0; i + 1 < lines.size(); ++i)
                    if (const QString shown = paragraph.mid(lines.at(i).textStart(), lines.at(i).textLength());
                        !shown.endsWith(u' '))
                        brokenLines.append(shown);
            }
        };
        // The box opens while the click is being handled, so its answer has to be given along with
        // the click.
        answeringModals([&] { QTest::mouseClick(child<QPushButton>(dialog, "cmdApply"), Qt::LeftButton); },
                        {pressOnBox(seen, u"OK"_qs, lookAtLines)});
        QVERIFY(seen.shown);
        QCOMPARE(seen.icon, QMessageBox::Information);
        QVERIFY2(seen.text.startsWith(u"Written:\n"_qs), qPrintable(seen.text));
        QVERIFY(seen.text.contains(u"Players can mine fire ore in r_spooky ("_qs + QDir::toNativeSeparators(u"custom/fire.scp"_qs)
                                   + u", after line 390)"_qs));
        QVERIFY(!seen.text.contains(u"crafting window"_qs));
        // The heading is followed by five entries, each on a new line, with no line break at the
        // end: six lines, five breaks.
        QCOMPARE(seen.text.count(u'\n'), 5); // both rock types, the menu, the link, the custom/ line
        QVERIFY2(seen.text.contains(u"(spheretables.scp, line 154)"_qs), qPrintable(seen.text));
        QCOMPARE(brokenLines, QStringList());
        // The paths as they are, for a reader and a copy.
        for (const QString &path : {u"custom/fire.scp"_qs, legacyMenus})
            QVERIFY2(seen.text.contains(u'(' + QDir::toNativeSeparators(path) + u", after line"_qs), qPrintable(path));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.outcome() && dialog.outcome()->ok);

        // The file itself is read back, so the test does not rest on what the box claims was
        // written. The added lines end in CRLF.
        const QByteArray written = readFile(fire);
        QVERIFY(written.contains("[REGIONTYPE r_spooky t_rock]\r\nRESOURCES=2.0 mr_fire"));
        QVERIFY(!written.contains("[DEFNAME"));
        QVERIFY(readFile(m_copy.shard + u'/' + legacyMenus).contains("SKILLMENU=sm_fire_armor"));
    }

    void cancelWritesNothing()
    {
        const QString fire = m_copy.with(metalText(u"Fire"_qs));
        // Taken after the metal file was put in, so that the file counts as part of the old state
        // and only what the dialog does could differ.
        const auto before = tree(m_copy.shard);
        HookDialog dialog(m_copy.plan({fire}));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(child<QPushButton>(dialog, "cmdCancel"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // No outcome at all, as opposed to one whose ok is false: nothing was tried.
        QVERIFY(!dialog.outcome());
        QCOMPARE(differing(before, tree(m_copy.shard)), QStringList());
    }

    // A failed write names the file and the reason, changes nothing, and
    // leaves the dialog open.
    void failedWrite()
    {
#ifdef Q_OS_UNIX
        if (geteuid() != 0)
            QSKIP("an immutable file needs root (chattr +i)");
#endif
        const QString fire = m_copy.with(metalText(u"Fire"_qs));
        const QString menus = m_copy.shard + u'/' + legacyMenus;
        Undo undo;
        if (!run(u"chattr"_qs, {u"+i"_qs, menus}))
            QSKIP("chattr +i does not work here (needs e2fsprogs and an ext4-like file system)");
        // Set only once chattr +i has worked, so a skip leaves no flag to take off.
        undo.set(u"chattr"_qs, {u"-i"_qs, menus});
        // The menus file cannot be written from here on, but the metal file can. Comparing the
        // whole tree at the end therefore also covers what was written before the failure and had
        // to be put back.
        const auto before = tree(m_copy.shard);
        HookDialog dialog(m_copy.plan({fire}));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        SeenBox seen;
        answeringModals([&] { QTest::mouseClick(child<QPushButton>(dialog, "cmdApply"), Qt::LeftButton); },
                        {pressOnBox(seen)});
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QVERIFY2(seen.text.startsWith(u"Could not save \""_qs + menus + u"\": "_qs), qPrintable(seen.text));
        QVERIFY2(seen.text.endsWith(u"The files written before it have their old text back."_qs), qPrintable(seen.text));
        QVERIFY(dialog.isVisible());
        // The failure leaves no outcome, so the dialog is in the same state as before Apply was
        // pressed.
        QVERIFY(!dialog.outcome());
        QCOMPARE(differing(before, tree(m_copy.shard)), QStringList());
    }

    // After a hook there is nothing to tick: a box says so, and no dialog opens.
    void nothingToHook()
    {
        const QString fire = m_copy.with(metalText(u"Fire"_qs));
        QVERIFY(Hook::apply(m_copy.plan({fire})).ok);
        // Read after the hook was applied; an index from before it would still show everything as
        // left to do.
        const auto index = ShardIndex::read(m_copy.shard);
        SeenBox seen;
        std::optional<Hook::Outcome> outcome;
        // answeringModals returns how many modal windows opened. Exactly one means that the box
        // came up and no dialog before or after it.
        QCOMPARE(answeringModals([&] { outcome = HookDialog::run(nullptr, fire, *index); }, {pressOnBox(seen)}), 1);
        QVERIFY(seen.shown);
        QVERIFY(!outcome);
        QCOMPARE(seen.icon, QMessageBox::Information);
        QCOMPARE(seen.title, u"Hook into the shard"_qs);
        QVERIFY2(seen.text.contains(
                     u"Nothing to hook in "_qs + QDir::toNativeSeparators(u"custom/fire.scp"_qs)
                     + u": everything it defines is already reachable in the shard."_qs),
                 qPrintable(seen.text));
    }

    // Return in the list or the weight writes nothing, whichever row is
    // current; Apply is pressed on purpose.
    void returnWritesNothing()
    {
        const QString fire = m_copy.with(metalText(u"Fire"_qs));
        const auto before = tree(m_copy.shard);
        HookDialog dialog(m_copy.plan({fire}));
        open(dialog);
        auto *list = child<QTreeWidget>(dialog, "lstChanges");
        QCOMPARE(QApplication::focusWidget(), list);
        const int spooky = rowOf(list, u"Players can mine fire ore in r_spooky"_qs);
        QCOMPARE(list->topLevelItem(spooky)->checkState(0), Qt::Unchecked);
        // No answers are given, as no box is expected. The count returned is the check: a key that
        // set off Apply would open one.
        const int opened = answeringModals(
            [&] {
                QTest::keyClick(list, Qt::Key_Return);
                QTest::keyClick(list, Qt::Key_Down);
                // Return has been tried on ticked rows near the top; this puts an unticked one
                // under the keypad's Enter.
                list->setCurrentItem(list->topLevelItem(spooky));
                QTest::keyClick(list, Qt::Key_Enter);
                // Past the buttons, which take Return while they have the focus, and back.
                QTest::keyClick(list, Qt::Key_Tab);
                QVERIFY(dialog.focusWidget() != list);
                QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
                QCOMPARE(dialog.focusWidget(), list);
                // A button can become the dialog's default while it has the focus. Pressing Return
                // again after the trip there and back shows that none has stayed the default.
                QTest::keyClick(list, Qt::Key_Return);
                auto *weight = child<QLineEdit>(dialog, "txtWeight");
                weight->setFocus();
                QTest::keyClick(weight, Qt::Key_Return);
                // Gives a box that opens with a delay time to appear before the modal windows are
                // counted.
                QTest::qWait(50);
            },
            {});
        QCOMPARE(opened, 0);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.outcome());
        QCOMPARE(differing(before, tree(m_copy.shard)), QStringList());
    }

    void applyOnPurpose_data()
    {
        // Key and modifiers travel as one value and are taken apart again for keyClick.
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<bool>("fromButton"); // the key pressed on Apply itself
        QTest::newRow("Alt+A") << (Qt::ALT | Qt::Key_A) << false;
        QTest::newRow("Return on Apply") << QKeyCombination(Qt::Key_Return) << true;
        QTest::newRow("Space on Apply") << QKeyCombination(Qt::Key_Space) << true;
    }
    void applyOnPurpose()
    {
        QFETCH(QKeyCombination, key);
        QFETCH(bool, fromButton);
        const QString fire = m_copy.with(metalText(u"Fire"_qs));
        HookDialog dialog(m_copy.plan({fire}));
        open(dialog);
        auto *apply = child<QPushButton>(dialog, "cmdApply");
        // Alt+A is pressed wherever the focus is on opening, to show that the shortcut works from
        // there. The other rows move on to the button first.
        QWidget *at = dialog.focusWidget();
        if (fromButton) {
            // The limit of eight makes a button that Tab cannot reach fail the comparison below
            // instead of looping for ever.
            for (int i = 0; i < 8 && dialog.focusWidget() != apply; ++i)
                QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
            QCOMPARE(dialog.focusWidget(), apply);
            at = apply;
        }
        SeenBox seen;
        answeringModals(
            [&] {
                QTest::keyClick(at, key.key(), key.keyboardModifiers());
                // A button pressed through its shortcut clicks after a short animation and not at
                // once, so the outcome is waited for. The wait is inside the lambda because the
                // box must be answered meanwhile.
                QTRY_VERIFY(dialog.outcome());
            },
            {pressOnBox(seen)});
        QVERIFY(seen.shown);
        QVERIFY(dialog.outcome()->ok);
        QVERIFY(readFile(fire).contains("[REGIONTYPE r_default_rock t_rock]"));
    }

    // Each row is a check box to a reader: named after what it makes
    // possible, described by where it goes, checkable whether ticked or
    // not, and Space says that it changed.
    void rowsReadAsCheckBoxes()
    {
        const QString fire = m_copy.with(metalText(u"Fire"_qs));
        const Hook::Plan plan = m_copy.plan({fire});
        HookDialog dialog(plan);
        open(dialog);
        auto *list = child<QTreeWidget>(dialog, "lstChanges");
        // Equal counts mean that the header and the other columns are not children of their own: a
        // reader meets one item for each change.
        QCOMPARE(QAccessible::queryAccessibleInterface(list)->childCount(), plan.changes.size());
        for (int i = 0; i < plan.changes.size(); ++i) {
            QAccessibleInterface *row = rowOfList(list, i);
            QVERIFY(row);
            QCOMPARE(row->role(), QAccessible::CheckBox);
            QCOMPARE(row->text(QAccessible::Name), plan.changes.at(i).purpose);
            const Hook::Change &c = plan.changes.at(i);
            QCOMPARE(row->text(QAccessible::Description),
                     c.replaces > 0 ? u"Line %1 of %2"_qs.arg(c.replaces).arg(QDir::toNativeSeparators(c.shownFile))
                                    : u"After line %1 of %2"_qs.arg(c.afterLine).arg(QDir::toNativeSeparators(c.shownFile)));
            QVERIFY(row->state().checkable);
            // The flags of QAccessible::State are bit-fields, while QCOMPARE wants both sides of
            // one type.
            QCOMPARE(bool(row->state().checked), plan.changes.at(i).ticked);
            QCOMPARE(QAccessible::queryAccessibleInterface(list)->indexOfChild(row), i);
        }

        const int spooky = rowOf(list, u"Players can mine fire ore in r_spooky"_qs);
        // Made only once the dialog is open, so the events of its opening are not in the list.
        ReaderEvents events;
        toggle(list, spooky);
        QVERIFY(rowOfList(list, spooky)->state().checked);
        toggle(list, spooky);
        QVERIFY(!rowOfList(list, spooky)->state().checked);
        // The skip comes after the checks of the row's state, which need no bus and so run
        // everywhere.
        if (!ReaderEvents::listening())
            QSKIP("no screen reader's bus to send the events to (reader.sh starts one)");
        QList<bool> told;
        // State changes are also sent for other flags, such as focus, so only those that touched
        // the tick are counted.
        for (const ReaderEvents::Event &e : events.of(QAccessible::StateChanged))
            if (e.changed.checked) {
                QCOMPARE(e.role, QAccessible::CheckBox);
                QCOMPARE(e.name, u"Players can mine fire ore in r_spooky"_qs);
                told.append(e.state.checked);
            }
        // One event for each press, in order: ticked, then unticked. A missing event or a repeated
        // one fails the comparison.
        QCOMPARE(told, QList<bool>({true, false}));
    }

    // Opening the dialog reads out the row the focus is on; each Down the
    // next one.
    void focusedRowAnnounced()
    {
        if (!ReaderEvents::listening())
            QSKIP("no screen reader's bus to send the events to (reader.sh starts one)");
        const QString fire = m_copy.with(metalText(u"Fire"_qs));
        const Hook::Plan plan = m_copy.plan({fire});
        // Made before the dialog, so that the focus event sent on opening is caught.
        ReaderEvents events;
        HookDialog dialog(plan);
        open(dialog);
        auto *list = child<QTreeWidget>(dialog, "lstChanges");
        QCOMPARE(QApplication::focusWidget(), list);
        // Gives an empty name until a focus event has come, so QTRY_COMPARE can call it again and
        // again while it waits.
        const auto lastFocus = [&events] {
            const QList<ReaderEvents::Event> focus = events.of(QAccessible::Focus);
            return focus.isEmpty() ? QString() : focus.last().name;
        };
        QTRY_COMPARE(lastFocus(), plan.changes.at(0).purpose);
        // The role shows that the row was announced and not the list around it.
        QCOMPARE(events.of(QAccessible::Focus).last().role, QAccessible::CheckBox);
        QTest::keyClick(list, Qt::Key_Down);
        QTRY_COMPARE(lastFocus(), plan.changes.at(1).purpose);
        QCOMPARE(list->currentItem(), list->topLevelItem(1));
    }

    // The row keeps being current, but not focused, once the focus moves on.
    void focusLeavesTheRow()
    {
        const QString fire = m_copy.with(metalText(u"Fire"_qs));
        HookDialog dialog(m_copy.plan({fire}));
        open(dialog);
        auto *list = child<QTreeWidget>(dialog, "lstChanges");
        QCOMPARE(QApplication::focusWidget(), list);
        QTRY_VERIFY(rowOfList(list, 0)->state().focused);
        QTest::keyClick(list, Qt::Key_Tab);
        QVERIFY(!list->hasFocus());
        QCOMPARE(list->currentItem(), list->topLevelItem(0));
        QVERIFY(!rowOfList(list, 0)->state().focused);
        // Selected is what tells a reader which row is current while the focus is elsewhere.
        QVERIFY(rowOfList(list, 0)->state().selected);
        for (int i = 1; i < list->topLevelItemCount(); ++i)
            QVERIFY(!rowOfList(list, i)->state().focused);
    }

    // run() on a file outside the shard: one box that says why, no dialog.
    void runRefusesAFileOutside()
    {
        // Called to prepare the shard; the path it returns is not needed here.
        m_copy.with(metalText(u"Fire"_qs));
        const QString outside = m_copy.dir->filePath(u"outside.scp"_qs);
        // The same text as the metal file inside the shard, so that only the place of the file can
        // be the reason for refusing it.
        writeFile(outside, metalText(u"Fire"_qs));
        const auto index = ShardIndex::read(m_copy.shard);
        SeenBox seen;
        std::optional<Hook::Outcome> outcome;
        answeringModals([&] { outcome = HookDialog::run(nullptr, outside, *index); }, {pressOnBox(seen)});
        QVERIFY(!outcome);
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QVERIFY(seen.text.contains(u"is not in the shard's scripts folder"_qs));
    }
};

// The class with Q_OBJECT is defined in this .cpp and not in a header, so the code moc generates
// for it has to be included below the class.
QTEST_MAIN(TestHookDialog)
#include "tst_hookdialog.moc"
