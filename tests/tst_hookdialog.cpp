// The "Hook into the shard" dialog on a copy of the stock pack: its rows and
// preview, the weight, Apply, Cancel and a write that fails.

#include "core/fieldtext.h"
#include "shardcopy.h"
#include "shell/hookdialog.h"
#include "testsupport.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// Drives HookDialog with real key presses and clicks, and checks its rows, preview, weight field,
// message boxes and the files it leaves on disk. The tests that open the dialog go the same way:
// m_copy.with puts a fire script in the shard copy, m_copy.plan works out the changes, and the
// dialog is built on that plan and shown. Input is sent once the window is exposed, since
// visibility checks need a shown window. All tests share m_copy, and each calls with() before it
// plans, reads or compares anything.
class TestHookDialog : public QObject
{
    Q_OBJECT

private:
    ShardCopy m_copy;

    // Searches by type and object name at any depth below the dialog. A missing control ends the
    // whole program through qFatal, so callers use the result without a null check; a control that
    // may be absent has to be looked up with findChild itself, as nothingToHook does.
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
        list->setFocus();
        // Space acts on the current item, so the row has to be current before the key is sent. Two
        // calls for the same row cancel each other out.
        list->setCurrentItem(list->topLevelItem(row));
        QTest::keyClick(list, Qt::Key_Space);
    }

    // Compares the whole text of column 0 and gives the first match, or -1 if there is none.
    // topLevelItem(-1) is null, so a caller that is not sure of the text must check the result
    // first.
    static int rowOf(QTreeWidget *list, const QString &purpose)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == purpose)
                return i;
        return -1;
    }

private slots:
    void initTestCase()
    {
        // missing() gives a reason or an empty string. A QSKIP here skips all the test functions,
        // so one reason stands for the whole run.
        if (const QString why = m_copy.missing(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }

    void rowsAndPreview()
    {
        const QString fire = m_copy.with(metalText(u"Fire"_qs));
        const Hook::Plan plan = m_copy.plan({fire});
        HookDialog dialog(plan);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *list = child<QTreeWidget>(dialog, "lstChanges");
        // Has to hold before the loop, because topLevelItem gives null for a row past the end.
        QCOMPARE(list->topLevelItemCount(), plan.changes.size());
        for (int i = 0; i < plan.changes.size(); ++i) {
            const Hook::Change &c = plan.changes.at(i);
            const QTreeWidgetItem *row = list->topLevelItem(i);
            QCOMPARE(row->text(0), c.purpose);
            QCOMPARE(row->text(1), QString::number(c.afterLine));
            QCOMPARE(row->text(2), c.shownFile);
            QCOMPARE(row->checkState(0), c.ticked ? Qt::Checked : Qt::Unchecked);
        }
        QCOMPARE(list->topLevelItem(0)->text(0), u"Players can mine fire ore"_qs);

        // The preview shows the current row's lines exactly.
        auto *preview = child<QPlainTextEdit>(dialog, "txtPreview");
        // Change 3 is looked up by its purpose and then compared through link, so the row, the
        // preview and the label are all held against the same entry of the plan.
        const int link = rowOf(list, plan.changes.at(3).purpose);
        list->setFocus();
        list->setCurrentItem(list->topLevelItem(link));
        QCOMPARE(preview->toPlainText(), plan.changes.at(link).lines.join(u'\n'));
        QCOMPARE(child<QLabel>(dialog, "lblPreview")->text(),
                 u"&Lines added to %1 after line %2:"_qs.arg(plan.changes.at(link).shownFile).arg(plan.changes.at(link).afterLine));
        // Home makes row 0 current, so the preview must follow the keyboard as well as
        // setCurrentItem. The expected text begins with a line break because the first line of
        // that change is empty.
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(preview->toPlainText(), u"\n[REGIONTYPE r_default_rock t_rock]\nRESOURCES=2.0 mr_fire"_qs);

        // The region types to edit by hand, and the Redefinition warning.
        QVERIFY(child<QLabel>(dialog, "lblNotes")->text().contains(u"By hand: r_dungeon (core/regiontypes.scp:28)"_qs));
        QVERIFY(child<QLabel>(dialog, "lblWeightNote")->text().contains(u"\"Redefinition\" warning"_qs));
    }

    void weight_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("line"); // empty: refused
        // A whole number gains a decimal: 5 typed becomes 5.0 in the line, while 0.5 in the next
        // row stays as typed.
        QTest::newRow("whole") << u"5"_qs << u"RESOURCES=5.0 mr_fire"_qs;
        QTest::newRow("tenth") << u"0.5"_qs << u"RESOURCES=0.5 mr_fire"_qs;
        // Refused for its second decimal although it is above zero; the row after it is refused
        // for being zero.
        QTest::newRow("two decimals") << u"0.25"_qs << QString();
        QTest::newRow("zero") << u"0"_qs << QString();
    }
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
        // Selects the preset 2.0 so that the first key replaces it instead of adding to it.
        weight->selectAll();
        QTest::keyClicks(weight, typed);
        auto *apply = child<QPushButton>(dialog, "cmdApply");
        // The expected line doubles as the verdict: empty means that Apply is off and the problem
        // label shows, filled means the reverse.
        QCOMPARE(apply->isEnabled(), !line.isEmpty());
        QCOMPARE(child<QLabel>(dialog, "lblWeightProblem")->isVisible(), line.isEmpty());
        if (!line.isEmpty()) {
            QCOMPARE(child<QPlainTextEdit>(dialog, "txtPreview")->toPlainText().split(u'\n').last(), line);
            // The preview could be right while the plan kept the old weight, so the dialog's own
            // plan is compared too. The RESOURCES line is the last line of change 0.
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
        // rowOf gives -1 for a text that is not there, and toggle would then work on a null item.
        QVERIFY(spooky >= 0 && window >= 0);
        toggle(list, spooky);
        toggle(list, window);
        QCOMPARE(list->topLevelItem(spooky)->checkState(0), Qt::Checked);
        QCOMPARE(list->topLevelItem(window)->checkState(0), Qt::Unchecked);

        SeenBox seen;
        // Lines wrap where the box is narrower, but never inside a path.
        QString shown;
        // Runs while the box is open and takes its text directly. The path check below looks for
        // the heldTogether form in it, whereas seen.text is compared with plain paths.
        const auto keepText = [&] { shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())->text(); };
        answeringModals([&] { QTest::mouseClick(child<QPushButton>(dialog, "cmdApply"), Qt::LeftButton); },
                        {pressOnBox(seen, u"OK"_qs, keepText)});
        QVERIFY(seen.shown);
        QCOMPARE(seen.icon, QMessageBox::Information);
        QVERIFY2(seen.text.startsWith(u"Written:\n"_qs), qPrintable(seen.text));
        QVERIFY(seen.text.contains(u"Players can mine fire ore in r_spooky (custom/fire.scp, after line 390)"_qs));
        QVERIFY(!seen.text.contains(u"crafting window"_qs));
        QCOMPARE(seen.text.count(u'\n'), 4); // both rock types, the menu, the link
        for (const QString &path : {u"custom/fire.scp"_qs, legacyMenus})
            QVERIFY2(shown.contains(FieldText::heldTogether(QDir::toNativeSeparators(path))), qPrintable(path));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Tested before it is dereferenced: outcome() stays empty after Cancel and after a failed
        // write.
        QVERIFY(dialog.outcome() && dialog.outcome()->ok);

        const QByteArray written = readFile(fire);
        // The preview joins the lines with a bare line feed, but the file must get \r\n.
        QVERIFY(written.contains("[REGIONTYPE r_spooky t_rock]\r\nRESOURCES=2.0 mr_fire"));
        QVERIFY(!written.contains("[DEFNAME"));
        QVERIFY(readFile(m_copy.shard + u'/' + legacyMenus).contains("SKILLMENU=sm_fire_armor"));
    }

    void cancelWritesNothing()
    {
        const QString fire = m_copy.with(metalText(u"Fire"_qs));
        // Taken after m_copy.with, so that the script put there does not count as a difference.
        const auto before = tree(m_copy.shard);
        HookDialog dialog(m_copy.plan({fire}));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(child<QPushButton>(dialog, "cmdCancel"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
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
        // Set once chattr +i has worked, so the skip above leaves nothing to put back. An
        // immutable file could be neither changed nor deleted later.
        undo.set(u"chattr"_qs, {u"-i"_qs, menus});
        const auto before = tree(m_copy.shard);
        HookDialog dialog(m_copy.plan({fire}));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        SeenBox seen;
        answeringModals([&] { QTest::mouseClick(child<QPushButton>(dialog, "cmdApply"), Qt::LeftButton); },
                        {pressOnBox(seen)});
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QVERIFY2(seen.text.startsWith(u"Could not save \""_qs + menus + u"\": "_qs), qPrintable(seen.text));
        // The system's own reason stands in the middle and varies, so the start and the end are
        // compared and the rest is left open.
        QVERIFY2(seen.text.endsWith(u"The files written before it have their old text back."_qs), qPrintable(seen.text));
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.outcome());
        // Holds the message to its word on disk: files written before the failure must equal the
        // snapshot too.
        QCOMPARE(differing(before, tree(m_copy.shard)), QStringList());
    }

    // After a hook: no rows, Apply off, and the reason said.
    void nothingToHook()
    {
        const QString fire = m_copy.with(metalText(u"Fire"_qs));
        // Hooks the script without a dialog, so that the next plan for the same file finds its
        // work already done.
        QVERIFY(Hook::apply(m_copy.plan({fire})).ok);
        HookDialog dialog(m_copy.plan({fire}));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(!child<QTreeWidget>(dialog, "lstChanges")->isVisible());
        QVERIFY(!child<QPushButton>(dialog, "cmdApply")->isEnabled());
        // The weight field must not exist at all here, whereas the list exists and is hidden.
        // child() would end the program on the null result.
        QVERIFY(!dialog.findChild<QLineEdit *>(u"txtWeight"_qs));
        QVERIFY(child<QLabel>(dialog, "lblNotes")->text().contains(
            u"Nothing to hook in custom/fire.scp: everything it defines is already reachable in the shard."_qs));
    }

    // run() on a file outside the shard: one box that says why, no dialog.
    void runRefusesAFileOutside()
    {
        m_copy.with(metalText(u"Fire"_qs));
        const QString outside = m_copy.dir->filePath(u"outside.scp"_qs);
        // The same text hooks without trouble in the other tests, so the place of the file is what
        // gets it refused.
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

QTEST_MAIN(TestHookDialog)
#include "tst_hookdialog.moc"
