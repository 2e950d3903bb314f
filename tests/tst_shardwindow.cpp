// The script window and the shard: its menu entries, the check before a save,
// the note on a file the server does not load, and hooking a saved file in.

#include "testsupport.h"

#include "core/settings.h"
#include "shard/shardwatcher.h"
#include "shardcopy.h"
#include "shell/findingmarks.h"
#include "shell/shardprompts.h"
#include "shell/startup.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Looks an action up by object name, not by its visible text, so a test can compare the text
// itself. A name that no action carries gives a null pointer, and the callers use the result
// unchecked.
QAction *entry(QMenu *menu, const char *name)
{
    return menu->findChild<QAction *>(QString::fromLatin1(name));
}

// The hook entry's text as the menu shows it now.
QString hookEntry(TestShell &t)
{
    QString text;
    withScriptMenu(t, [&](QMenu *menu) { text = entry(menu, "actHook")->text(); });
    return text;
}

// Polls while the event loop runs, since the index is not there the moment a folder is set. On a
// timeout the macro records the failure and returns from this helper, not from the test that
// called it.
void waitForIndex(TestShell &t)
{
    QTRY_VERIFY_WITH_TIMEOUT(t.shell.shard().index() != nullptr, 10000);
}

// The tests put a full path in this field, and cmdSave then writes to that path, so it must be set
// before the click.
void setName(TestShell &t, const QString &name)
{
    t.control<QLineEdit>(Window::frmCode, "txtName")->setText(name);
}

// A small shard: spheretables.scp loads items/ but not custom/, and
// items/base.scp defines what the texts below build on.
void makeSmallShard(const QString &folder)
{
    // Together with items/base.scp this makes two files, the number the menu's status line is
    // expected to show.
    writeFile(folder + u"/spheretables.scp"_qs, "[RESOURCES]\r\nitems/\r\n//custom/\r\n");
    writeFile(folder + u"/items/base.scp"_qs,
              "[ITEMDEF 019b7]\r\nDEFNAME=i_ore_iron\r\n\r\n[ITEMDEF 01bf2]\r\nDEFNAME=i_ingot_iron\r\n\r\n"
              "[ITEMDEF 01bf3]\r\nDEFNAME=i_ingot_gold\r\n\r\n[TYPEDEFS]\r\nt_ore 42\r\nt_ingot 63\r\n");
}

// The ID and TYPE used here are both defined in items/base.scp, so saved under custom/ the text
// gives one finding, that the file is not loaded, and none once custom/ is listed.
const QString fireOre = u"[ITEMDEF i_ore_fire]\r\nDEFNAME=i_ore_fire\r\nID=i_ore_iron\r\nTYPE=t_ore"_qs;

} // namespace

class TestShardWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void menuChoosesAndForgetsTheFolder();
    void menuByKeyboard();
    void aFolderWithoutTablesIsTakenWithANote();
    void folderProblems_data();
    void folderProblems();
    void saveAsksFirstListingTheFindings_data();
    void saveAsksFirstListingTheFindings();
    void noShardFolderNoQuestion();
    void aNameThatGivesNoScriptNameIsSaid();
    void successSaysTheLineToAdd();
    void hookIsOfferedForATextSavedIntoTheShard();
    void marksComeFromTheShard();
    void keysAreJudgedForTheWindowsServer();
    void anOpenedScriptIsCheckedAndMayBeHooked();

private:
    PrivateSettings m_settings;
    // Held in an optional because a QTemporaryDir cannot be assigned: emplace() destroys the old
    // one, which removes its folder, and makes a new one in its place.
    std::optional<QTemporaryDir> m_dir;
};

void TestShardWindow::initTestCase()
{
    // A failure here keeps Qt Test from running the test functions at all, so none of them runs
    // without valid private settings.
    QVERIFY(m_settings.isValid());
}

void TestShardWindow::init()
{
    // Must come before a test makes its shell: the chosen folder is remembered in the settings,
    // and one left by an earlier test would be picked up at startup.
    m_settings.clear();
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TestShardWindow::menuChoosesAndForgetsTheFolder()
{
    const QString shard = m_dir->filePath(u"my shard"_qs);
    makeSmallShard(shard);
    TestShell t;
    withScriptMenu(t, [&](QMenu *menu) {
        QCOMPARE(entry(menu, "shardStatus")->text(), u"No shard folder chosen"_qs);
        QVERIFY(!entry(menu, "shardStatus")->isEnabled());
        QCOMPARE(entry(menu, "actShardFolder")->text(), u"Shard scripts &folder…"_qs);
        QCOMPARE(entry(menu, "actNoShardFolder")->text(), u"&No shard folder"_qs);
        QVERIFY(!entry(menu, "actNoShardFolder")->isEnabled());
        QCOMPARE(entry(menu, "actHook")->text(), u"&Hook into the shard… (no shard folder chosen)"_qs);
        QVERIFY(!entry(menu, "actHook")->isEnabled());
    });

    // The dialog asks for folders only; the one chosen is read and remembered.
    bool foldersOnly = false;
    answeringModals([&] { t.shell.scriptWindow()->chooseShardFolder(); },
                    {[&](QWidget *modal) {
                        auto *dialog = qobject_cast<QFileDialog *>(modal);
                        QVERIFY(dialog);
                        foldersOnly = dialog->fileMode() == QFileDialog::Directory
                                      && dialog->testOption(QFileDialog::ShowDirsOnly);
                        dialog->setDirectory(shard);
                        static_cast<QDialog *>(dialog)->accept();
                    }});
    QVERIFY(foldersOnly);
    QCOMPARE(t.shell.shard().folder(), shard);
    QCOMPARE(rememberedScriptsFolder(), shard);
    waitForIndex(t);
    withScriptMenu(t, [&](QMenu *menu) {
        QCOMPARE(entry(menu, "shardStatus")->text(),
                 u"Shard: %1 (2 files)"_qs.arg(QDir::toNativeSeparators(shard)));
        QVERIFY(entry(menu, "actNoShardFolder")->isEnabled());
    });
    // Its access key forgets it, as choosing it does.
    withScriptMenu(t, [&](QMenu *menu) { QTest::keyClick(menu, Qt::Key_N); });
    QTRY_VERIFY(t.shell.shard().folder().isEmpty());
    t.shell.chooseScriptsFolder(shard);

    // Remembered for the next run, and forgotten with "No shard folder".
    {
        TestShell next;
        startKestrith(next.shell);
        QCOMPARE(next.shell.shard().folder(), shard);
    }
    t.shell.scriptWindow()->clearShardFolder();
    QVERIFY(t.shell.shard().folder().isEmpty());
    QVERIFY(rememberedScriptsFolder().isEmpty());
}

// A folder without spheretables.scp is taken with a note.
// The arrow keys reach every entry, the shard's status and a hook that is
// off included (they say which shard and why); the entries have access
// keys of their own.
void TestShardWindow::menuByKeyboard()
{
    TestShell t;
    QStringList reached;
    QStringList keys;
    withScriptMenu(t, [&](QMenu *menu) {
        const QList<QAction *> actions = menu->actions();
        for (qsizetype i = 0; i < actions.size(); ++i) {
            QTest::keyClick(menu, Qt::Key_Up);
            if (QAction *at = menu->activeAction(); at && !reached.contains(at->objectName()))
                reached.append(at->objectName());
        }
        for (QAction *a : actions)
            if (!a->isSeparator() && !a->text().isEmpty())
                keys.append(QKeySequence::mnemonic(a->text()).toString());
        auto *servers = menu->findChild<QMenu *>(u"serverMenu"_qs);
        QVERIFY(servers);
        for (QAction *a : {servers->menuAction(), entry(menu, "actShardFolder"), entry(menu, "actNoShardFolder"),
                           entry(menu, "actHook")})
            QVERIFY2(!QKeySequence::mnemonic(a->text()).isEmpty(), qPrintable(a->text()));
    });
    for (const char *name : {"shardStatus", "actShardFolder", "actNoShardFolder", "actHook"})
        QVERIFY2(reached.contains(QLatin1StringView(name)), qPrintable(reached.join(u", ")));
    keys.removeAll(QString());
    QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()).size(), keys.size());
}

// A folder without spheretables.scp is taken with a note.
void TestShardWindow::aFolderWithoutTablesIsTakenWithANote()
{
    const QString plain = m_dir->filePath(u"plain"_qs);
    QDir().mkpath(plain);
    TestShell t;
    SeenBox note;
    // Two boxes in turn: the folder dialog, then the note, which appears after the folder has been
    // accepted. The note is no refusal, so the folder is still set at the end.
    answeringModals([&] { t.shell.scriptWindow()->chooseShardFolder(); },
                    {[&](QWidget *modal) {
                         auto *dialog = qobject_cast<QFileDialog *>(modal);
                         QVERIFY(dialog);
                         dialog->setDirectory(plain);
                         static_cast<QDialog *>(dialog)->accept();
                     },
                     pressOnBox(note)});
    QVERIFY(note.shown);
    QVERIFY2(note.text.contains(u"holds no spheretables.scp"_qs), qPrintable(note.text));
    QVERIFY(note.informativeText.contains(u"cannot tell what the server loads"_qs));
    QCOMPARE(t.shell.shard().folder(), plain);
}

// An empty problem means the folder can be used.
void TestShardWindow::folderProblems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem");
    QTest::newRow("missing") << u"gone"_qs << u"It does not exist."_qs;
    QTest::newRow("a file") << u"a file"_qs << u"It is a file, not a folder."_qs;
    QTest::newRow("unreadable") << u"closed"_qs << u"Its files cannot be read (permission denied)."_qs;
    QTest::newRow("a folder") << u"open"_qs << QString();
}

void TestShardWindow::folderProblems()
{
    QFETCH(QString, name);
    QFETCH(QString, problem);
    writeFile(m_dir->filePath(u"a file"_qs), "x");
    QDir().mkpath(m_dir->filePath(u"open"_qs));
    QDir().mkpath(m_dir->filePath(u"closed"_qs));
    QFile::setPermissions(m_dir->filePath(u"closed"_qs), {});
#ifdef Q_OS_UNIX
    if (name == u"closed" && ::geteuid() == 0)
        QSKIP("root reads every folder");
#else
    if (name == u"closed")
        QSKIP("Windows has no permission bits that close a folder");
#endif
    QCOMPARE(ShardPrompts::folderProblem(m_dir->filePath(name)), problem);
}

void TestShardWindow::saveAsksFirstListingTheFindings_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("byKey"); // its access key, not a click
    QTest::newRow("Cancel") << u"Cancel"_qs << false;
    QTest::newRow("Save anyway") << u"Save anyway"_qs << false;
    QTest::newRow("Save anyway, Alt+S") << u"Save anyway"_qs << true;
}

// Gold, Iron and Copper are stock metals: their ores, ingots and region
// resources clash with the stock pack's, more than the question names.
void TestShardWindow::saveAsksFirstListingTheFindings()
{
    QFETCH(QString, answer);
    QFETCH(bool, byKey);
    ShardCopy copy;
    if (const QString why = copy.missing(); !why.isEmpty())
        QSKIP(qPrintable(why));
    TestShell t;
    t.shell.setScriptsFolder(copy.stock);
    waitForIndex(t);
    t.shell.showWindow(Window::frmCode);
    const QByteArray text = metalText(u"Gold"_qs) + "\r\n\r\n" + metalText(u"Iron"_qs) + "\r\n\r\n"
                            + metalText(u"Copper"_qs);
    t.shell.scriptWindow()->setScriptText(QString::fromUtf8(text));
    const QString target = m_dir->filePath(u"gold.scp"_qs);
    setName(t, target);
    const QList<Finding> findings = t.shell.scriptWindow()->findings(target);
    QVERIFY(findings.size() > 10);

    SeenBox question, success;
    const Answer byItsKey = [&question](QWidget *modal) {
        question = readBox(qobject_cast<QMessageBox *>(modal));
        QTest::keyClick(modal, Qt::Key_S, Qt::AltModifier);
    };
    answeringModals([&] { t.click(Window::frmCode, "cmdSave"); },
                    {byKey ? byItsKey : pressOnBox(question, answer), pressOnBox(success)});
    QCOMPARE(question.title, u"Check before saving"_qs);
    QCOMPARE(question.text, u"The shard check found %1 problems in this script."_qs.arg(findings.size()));
    QCOMPARE(question.buttonTexts, (QStringList{u"Save anyway"_qs, u"Cancel"_qs}));
    QCOMPARE(question.defaultButtonText, u"Cancel"_qs);
    const QStringList lines = question.informativeText.split(u'\n');
    QCOMPARE(lines.size(), 11);
    // About the whole file first (the test's folder is outside the shard), then in text order.
    QVERIFY2(lines.at(0).startsWith(u"gold.scp: "_qs) && lines.at(0).contains(u"never loads it"_qs),
             qPrintable(lines.at(0)));
    QCOMPARE(lines.at(1), u"gold.scp:2:10: `i_ore_gold` is already defined in %1:85: the server keeps this later one."_qs
                              .arg(QDir::toNativeSeparators(u"items/i_provisions_ore.scp"_qs)));
    QCOMPARE(lines.last(), u"and %1 more"_qs.arg(findings.size() - 10));
    if (answer == u"Cancel") {
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(!success.shown);
    } else {
        QCOMPARE(readFile(target), text);
        QCOMPARE(success.title, u"Great!"_qs);
    }
}

// The COLOR value is plainly not a number, yet with no shard folder the first box to appear must
// already be the success box.
void TestShardWindow::noShardFolderNoQuestion()
{
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    t.shell.scriptWindow()->setScriptText(u"[ITEMDEF i_x]\r\nCOLOR=not hex"_qs);
    const QString target = m_dir->filePath(u"x.scp"_qs);
    setName(t, target);
    SeenBox first;
    answeringModals([&] { t.click(Window::frmCode, "cmdSave"); }, {pressOnBox(first)});
    QCOMPARE(first.title, u"Great!"_qs);
    QVERIFY(QFileInfo::exists(target));
}

// The window writes the text of a name with no letter or digit, and the check says why it will not work.
void TestShardWindow::aNameThatGivesNoScriptNameIsSaid()
{
    const QString shard = m_dir->filePath(u"shard"_qs);
    makeSmallShard(shard);
    TestShell t;
    t.shell.setScriptsFolder(shard);
    waitForIndex(t);
    t.shell.showWindow(Window::frmOres);
    t.control<QLineEdit>(Window::frmOres, "txtName")->setText(u"!!!"_qs);
    t.click(Window::frmOres, "cmdGenerate");
    QVERIFY(t.script().contains(u"[ITEMDEF i_ore_]"_qs));
    // The path lies under items/, which the shard loads, and the file itself is not created: the
    // findings are worked out for a name, not read from disk.
    const QList<Finding> findings = t.shell.scriptWindow()->findings(shard + u"/items/x.scp"_qs);
    QVERIFY(std::any_of(findings.cbegin(), findings.cend(), [](const Finding &f) {
        return f.kind == Finding::Kind::Misread && f.message.contains(u"!!!"_qs);
    }));
    // Once edited by hand, the text is no longer the name's.
    t.scriptBox()->appendPlainText(u"// mine"_qs);
    // Other findings may remain after the edit, so the test looks for the name in the messages
    // instead of expecting an empty list.
    const QList<Finding> edited = t.shell.scriptWindow()->findings(shard + u"/items/x.scp"_qs);
    QVERIFY(std::none_of(edited.cbegin(), edited.cend(),
                         [](const Finding &f) { return f.message.contains(u"!!!"_qs); }));
}

// custom/ is commented out: saved anyway, the success box says which line to add.
void TestShardWindow::successSaysTheLineToAdd()
{
    const QString shard = m_dir->filePath(u"shard"_qs);
    makeSmallShard(shard);
    TestShell t;
    t.shell.setScriptsFolder(shard);
    waitForIndex(t);
    t.shell.showWindow(Window::frmCode);
    t.shell.scriptWindow()->setScriptText(fireOre);
    const QString target = shard + u"/custom/fire.scp"_qs;
    // makeSmallShard() creates no custom/ folder, so it is made here before the save.
    QDir().mkpath(QFileInfo(target).path());
    setName(t, target);
    SeenBox question, success;
    answeringModals([&] { t.click(Window::frmCode, "cmdSave"); },
                    {pressOnBox(question, u"Save anyway"_qs), pressOnBox(success)});
    // A single finding has its own wording, "one problem", where larger counts are given in
    // figures.
    QCOMPARE(question.text, u"The shard check found one problem in this script."_qs);
    QVERIFY2(question.informativeText.startsWith(u"fire.scp: "_qs), qPrintable(question.informativeText));
    QCOMPARE(success.title, u"Great!"_qs);
    QVERIFY2(success.informativeText.contains(u"custom/"_qs) && success.informativeText.contains(u"[RESOURCES]"_qs),
             qPrintable(success.informativeText));

    // With custom/ loaded there is nothing to say, and no question.
    writeFile(shard + u"/spheretables.scp"_qs, "[RESOURCES]\r\nitems/\r\ncustom/\r\n");
    // Has the shard looked at again at once, so the test does not depend on when the changed table
    // would be noticed.
    t.shell.shard().checkNow();
    // The index is tested first so that a moment without one is not taken for a script without
    // findings.
    QTRY_VERIFY_WITH_TIMEOUT(t.shell.shard().index() && t.shell.scriptWindow()->findings(target).isEmpty(), 10000);
    SeenBox only;
    answeringModals([&] { t.click(Window::frmCode, "cmdSave"); }, {pressOnBox(only)});
    QCOMPARE(only.title, u"Great!"_qs);
    QVERIFY(!only.informativeText.contains(u"[RESOURCES]"_qs));
}

// Hooking needs the text saved into the shard and unchanged since; afterwards
// the window shows the file with what the hook appended.
void TestShardWindow::hookIsOfferedForATextSavedIntoTheShard()
{
    ShardCopy copy;
    if (const QString why = copy.missing(); !why.isEmpty())
        QSKIP(qPrintable(why));
    const QString shard = m_dir->filePath(u"shard"_qs);
    copyTree(copy.stock, shard);
    TestShell t;
    t.shell.setScriptsFolder(shard);
    waitForIndex(t);
    t.shell.showWindow(Window::frmCode);
    t.shell.scriptWindow()->setScriptText(QString::fromUtf8(metalText(u"Fire"_qs)));
    QVERIFY(!t.shell.scriptWindow()->canHook());
    QCOMPARE(hookEntry(t), u"&Hook into the shard… (save the script into the shard first)"_qs);
    const QString outside = m_dir->filePath(u"fire.scp"_qs);
    QVERIFY(t.shell.scriptWindow()->save(outside).saved);
    QCOMPARE(hookEntry(t), u"&Hook into the shard… (the script is saved outside the shard)"_qs);

    const QString target = shard + u"/items/fire.scp"_qs;
    setName(t, target);
    QVERIFY(t.shell.scriptWindow()->save(target).saved);
    QVERIFY(t.shell.scriptWindow()->canHook());
    QCOMPARE(hookEntry(t), u"&Hook into the shard…"_qs);
    t.scriptBox()->appendPlainText(u"// edited"_qs);
    QVERIFY(!t.shell.scriptWindow()->canHook());
    QCOMPARE(hookEntry(t), u"&Hook into the shard… (the text changed since it was saved)"_qs);
    QVERIFY(t.shell.scriptWindow()->save(target).saved);

    SeenBox written;
    answeringModals(
        [&] {
            t.shell.scriptWindow()->hookIntoShard();
            // The changes are worked out off the window's thread: busy until the dialog is done.
            QVERIFY(t.shell.scriptWindow()->isHooking());
            QVERIFY(!t.shell.scriptWindow()->canHook());
            QTRY_VERIFY(!t.shell.scriptWindow()->isHooking() && written.shown);
        },
                    {[](QWidget *modal) {
                         auto *apply = modal->findChild<QPushButton *>(u"cmdApply"_qs);
                         QVERIFY(apply);
                         apply->click();
                     },
                     pressOnBox(written)});
    QVERIFY(written.shown);
    const QByteArray onDisk = readFile(target);
    QVERIFY(onDisk.contains("[REGIONTYPE r_default_rock t_rock]"));
    QCOMPARE(t.script().toUtf8(), onDisk);
    // The next save writes the same text and asks nothing.
    SeenBox again;
    answeringModals([&] { t.click(Window::frmCode, "cmdSave"); }, {pressOnBox(again)});
    QCOMPARE(again.title, u"Great!"_qs);
    QCOMPARE(readFile(target), onDisk);
}

// The marks in the text are the findings of the shard chosen, for the file
// named; with no shard folder there are none.
void TestShardWindow::marksComeFromTheShard()
{
    ShardCopy copy;
    if (const QString why = copy.missing(); !why.isEmpty())
        QSKIP(qPrintable(why));
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    t.shell.scriptWindow()->setScriptText(QString::fromUtf8(metalText(u"Gold"_qs)));
    const FindingMarks &marks = t.shell.scriptWindow()->findingMarks();
    t.shell.setScriptsFolder(copy.stock);
    QTRY_VERIFY_WITH_TIMEOUT(!marks.marks().isEmpty(), 10000);
    const FindingMarks::Mark &first = marks.marks().first();
    QCOMPARE(first.kind, Finding::Kind::Clash);
    QCOMPARE(first.place.selectedText(), u"i_ore_gold"_qs);
    QCOMPARE(first.message, u"`i_ore_gold` is already defined in %1:85: the server keeps this later one."_qs
                                .arg(QDir::toNativeSeparators(u"items/i_provisions_ore.scp"_qs)));

    // A file named inside the defining file is replaced, not clashed with.
    setName(t, copy.stock + u"/items/i_provisions_ore.scp"_qs);
    QTRY_VERIFY_WITH_TIMEOUT(std::none_of(marks.marks().cbegin(), marks.marks().cend(),
                                          [](const FindingMarks::Mark &m) { return m.place.selectedText() == u"i_ore_gold"; }),
                             5000);

    t.shell.setScriptsFolder({});
    QTRY_VERIFY_WITH_TIMEOUT(marks.marks().isEmpty(), 5000);
}

// The same keys, judged anew when another server is chosen: Source-X takes
// an item's combat props, the 55-era servers have none.
void TestShardWindow::keysAreJudgedForTheWindowsServer()
{
    const QString shard = m_dir->filePath(u"shard"_qs);
    makeSmallShard(shard);
    TestShell t;
    t.shell.chooseServerForRun(Server::SourceX);
    t.shell.setScriptsFolder(shard);
    waitForIndex(t);
    t.shell.showWindow(Window::frmCode);
    const FindingMarks &marks = t.shell.scriptWindow()->findingMarks();
    const auto marked = [&marks] {
        QStringList parts;
        for (const FindingMarks::Mark &m : marks.marks())
            parts.append(m.place.selectedText());
        return parts;
    };
    t.shell.scriptWindow()->setScriptText(u"[ITEMDEF i_kestrith_x]\r\nHITLEECHLIFE=5\r\nARMOUR=2"_qs);
    QTRY_COMPARE_WITH_TIMEOUT(marked(), QStringList{u"ARMOUR"_qs}, 5000);
    t.shell.chooseServerForRun(Server::Sphere55i);
    QTRY_COMPARE_WITH_TIMEOUT(marked(), (QStringList{u"HITLEECHLIFE"_qs, u"ARMOUR"_qs}), 5000);
}

// A script opened from the shard is marked at once, as the file it is, and
// may be hooked in as if this run had saved it.
void TestShardWindow::anOpenedScriptIsCheckedAndMayBeHooked()
{
    const QString shard = m_dir->filePath(u"shard"_qs);
    makeSmallShard(shard);
    const QString star = shard + u"/items/star.scp"_qs;
    writeFile(star, "[ITEMDEF i_ingot_star]\nDEFNAME=i_ingot_star\nID=i_ingot_iron\n");
    const QString gold = shard + u"/items/gold.scp"_qs;
    writeFile(gold, "[ITEMDEF i_ingot_gold]\nDEFNAME=i_ingot_gold\nID=i_ingot_iron\n");
    TestShell t;
    t.shell.setScriptsFolder(shard);
    waitForIndex(t);
    t.shell.showWindow(Window::frmCode);
    QVERIFY(t.shell.scriptWindow()->openFile(star));
    QCOMPARE(t.control<QLineEdit>(Window::frmCode, "txtName")->text(), QDir::toNativeSeparators(star));
    // Checked as the file it is: its own definitions are no clash.
    const QList<Finding> found = t.shell.scriptWindow()->findings(star);
    QVERIFY2(found.isEmpty(), qPrintable(found.value(0).message));
    QVERIFY(t.shell.scriptWindow()->canHook());
    withScriptMenu(t, [](QMenu *menu) { QVERIFY(entry(menu, "actHook")->isEnabled()); });

    // Another file's are, marked without a pause.
    QVERIFY(t.shell.scriptWindow()->openFile(gold));
    const FindingMarks &marks = t.shell.scriptWindow()->findingMarks();
    QTRY_VERIFY_WITH_TIMEOUT(!marks.marks().isEmpty(), FindingMarks::quietMs);
    QCOMPARE(marks.marks().first().kind, Finding::Kind::Clash);
    QCOMPARE(marks.marks().first().place.selectedText(), u"i_ingot_gold"_qs);
}

// Supplies main() with an application object and runs the private slots. The .moc include below is
// needed because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestShardWindow)
#include "tst_shardwindow.moc"
