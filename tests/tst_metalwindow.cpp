// The whole-metal window: its text against the command line's, the family
// windows that feed it, the server and shard it shares with the script
// window, and the hook offered after a save.

#include "testsupport.h"

#include "cli/generate.h"
#include "core/settings.h"
#include "shard/shardwatcher.h"
#include "shardcopy.h"
#include "shell/metalwindow.h"
#include "shell/startup.h"

#include <QComboBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {

void waitForIndex(TestShell &t)
{
    QTRY_VERIFY_WITH_TIMEOUT(t.shell.shard().index() != nullptr, 10000);
}

// Typed, key by key where the keys exist.
void type(QLineEdit *field, const QString &text)
{
    field->selectAll();
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        QTest::keyClicks(field, text);
    else
        field->insert(text);
}

QStringList entriesOf(const QComboBox *box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries.append(box->itemText(i));
    return entries;
}

// Picks an entry as the user does: the list opened, the entry clicked.
void choose(QComboBox *box, const QString &entry)
{
    const int row = box->findText(entry);
    QVERIFY2(row >= 0, qPrintable(entry));
    box->showPopup();
    QAbstractItemView *view = box->view();
    QTRY_VERIFY(view->isVisible());
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(box->currentText(), entry);
}

// What `kestrith generate metal` writes to standard output for these options.
QByteArray commandLine(GenerateRequest r)
{
    r.family = u"metal"_qs;
    const CommandOutcome outcome = runGenerate(r);
    if (outcome.exitCode != 0)
        qWarning("generate: %s", qPrintable(outcome.error));
    return outcome.out;
}

} // namespace

class TestMetalWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void sameTextAsTheCommandLine_data();
    void sameTextAsTheCommandLine();
    void likeAShardMaterialAsTheCommandLine_data();
    void likeAShardMaterialAsTheCommandLine();
    void familyWindowsFeedTheMetal();
    void oreAndIngotColoursFollowTheColour();
    void serverIsTheScriptWindowsChoice();
    void shardBringsItsMaterialsAndItsServer();
    void shardServerIsNotTakenOverAChoice();
    void likeKeptThroughAnotherShard();
    void keyboardFillsAndGenerates();
    void namesTheServerCannotRead();
    void wholeNoteAndTheScriptBeside();
    void savedIntoTheShardAndOfferedForHooking();

private:
    PrivateSettings m_settings;
};

void TestMetalWindow::initTestCase()
{
    QVERIFY(m_settings.isValid());
}

void TestMetalWindow::init()
{
    m_settings.clear();
}

void TestMetalWindow::sameTextAsTheCommandLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<Server>("server");
    QTest::newRow("defaults, 55i") << u"Fire"_qs << u"0077a"_qs << Server::Sphere55i;
    QTest::newRow("defaults, Source-X") << u"Fire"_qs << u"0077a"_qs << Server::SourceX;
    QTest::newRow("two words, accented") << u"Dull Cöpper"_qs << u"0501"_qs << Server::SourceX;
}

void TestMetalWindow::sameTextAsTheCommandLine()
{
    QFETCH(QString, name);
    QFETCH(QString, colour);
    QFETCH(Server, server);
    TestShell t;
    t.shell.showWindow(Window::frmChoice);
    t.click(Window::frmChoice, "cmdOther");
    QVERIFY(t.isShown(Window::frmMetal));
    type(t.control<QLineEdit>(Window::frmMetal, "txtName"), name);
    type(t.control<QLineEdit>(Window::frmMetal, "txtColor"), colour);
    choose(t.control<QComboBox>(Window::frmMetal, "cboServer"), nameOf(server).title.toString());
    QCOMPARE(t.shell.server(), server);
    QCOMPARE(t.control<QComboBox>(Window::frmMetal, "cboLike")->currentText(), MetalWindow::fiveFamilies());
    t.click(Window::frmMetal, "cmdGenerate");
    QVERIFY(t.isShown(Window::frmCode));

    GenerateRequest r;
    r.name = name;
    r.colour = colour;
    r.server = server;
    const QByteArray expected = commandLine(r);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(t.shell.scriptWindow()->scriptBytes(), expected);

    // One step: Ctrl+Z takes the whole metal back.
    QTest::keyClick(t.scriptBox(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(t.script(), QString());
}

void TestMetalWindow::likeAShardMaterialAsTheCommandLine_data()
{
    QTest::addColumn<QString>("like");
    QTest::newRow("Golden") << u"Golden"_qs;
    QTest::newRow("Iron, the base material") << u"Iron"_qs;
}

void TestMetalWindow::likeAShardMaterialAsTheCommandLine()
{
    QFETCH(QString, like);
    ShardCopy copy;
    if (const QString why = copy.missing(); !why.isEmpty())
        QSKIP(qPrintable(why));
    TestShell t;
    t.shell.chooseServer(Server::SourceX);
    t.shell.setScriptsFolder(copy.stock);
    waitForIndex(t);
    t.shell.showWindow(Window::frmMetal);
    type(t.control<QLineEdit>(Window::frmMetal, "txtName"), u"Starfire"_qs);
    type(t.control<QLineEdit>(Window::frmMetal, "txtColor"), u"0488"_qs);
    choose(t.control<QComboBox>(Window::frmMetal, "cboLike"), like);
    t.click(Window::frmMetal, "cmdGenerate");

    GenerateRequest r;
    r.name = u"Starfire"_qs;
    r.colour = u"0488"_qs;
    r.like = like;
    r.server = Server::SourceX;
    r.scripts = copy.stock;
    const QByteArray expected = commandLine(r);
    QVERIFY(expected.contains("[ITEMDEF i_starfire_"));
    QCOMPARE(t.shell.scriptWindow()->scriptBytes(), expected);
}

// The families' other fields come from their windows as they stand: a
// window never opened gives its defaults.
void TestMetalWindow::familyWindowsFeedTheMetal()
{
    TestShell t;
    t.shell.showWindow(Window::frmChoice);
    t.click(Window::frmChoice, "cmdSwords");
    type(t.control<QLineEdit>(Window::frmSwords, "txtArm"), u"77"_qs);
    type(t.control<QLineEdit>(Window::frmSwords, "txtName"), u"Ignored"_qs); // the metal's name rules
    t.click(Window::frmSwords, "cmdFinish");
    t.click(Window::frmChoice, "cmdOther");
    t.click(Window::frmMetal, "cmdGenerate");
    QVERIFY(!t.shell.isCreated(Window::frmArmors));

    GenerateRequest r;
    r.name = u"Fire"_qs;
    r.colour = u"0077a"_qs;
    r.settings.append({u"swords"_qs, u"txtArm"_qs, u"77"_qs});
    r.server = t.shell.server();
    QCOMPARE(t.shell.scriptWindow()->scriptBytes(), commandLine(r));
    QVERIFY(t.script().contains(u"[ITEMDEF i_fire_katana]"));
    QVERIFY(!t.script().contains(u"ignored"));

    // A change of server rewrites the metal from the windows as they are now.
    type(t.control<QLineEdit>(Window::frmMetal, "txtName"), u"Gold"_qs);
    t.shell.chooseServer(t.shell.server() == Server::SourceX ? Server::Sphere55i : Server::SourceX);
    QVERIFY(t.script().contains(u"[ITEMDEF i_gold_katana]"));
}

void TestMetalWindow::oreAndIngotColoursFollowTheColour()
{
    TestShell t;
    t.shell.showWindow(Window::frmMetal);
    auto *colour = t.control<QLineEdit>(Window::frmMetal, "txtColor");
    auto *ore = t.control<QLineEdit>(Window::frmMetal, "txtColor_ore");
    auto *ingot = t.control<QLineEdit>(Window::frmMetal, "txtColor_ingot");
    type(colour, u"0501"_qs);
    QCOMPARE(ore->text(), u"0501"_qs);
    QCOMPARE(ingot->text(), u"0501"_qs);
    // Once given a colour of its own, a field keeps it.
    type(ore, u"0455"_qs);
    type(colour, u"0600"_qs);
    QCOMPARE(ore->text(), u"0455"_qs);
    QCOMPARE(ingot->text(), u"0600"_qs);

    t.click(Window::frmMetal, "cmdGenerate");
    const QString script = t.script();
    QVERIFY(script.contains(u"[ITEMDEF i_ore_fire]"));
    const QStringList blocks = script.split(u"\r\n\r\n["_qs);
    const auto blockOf = [&](QStringView header) {
        for (const QString &b : blocks)
            if (b.contains(header))
                return b;
        return QString();
    };
    QVERIFY(blockOf(u"ITEMDEF i_ore_fire]").contains(u"COLOR=0455"));
    QVERIFY(blockOf(u"ITEMDEF i_ingot_fire]").contains(u"COLOR=0600"));
    QVERIFY(blockOf(u"ITEMDEF i_fire_katana]").contains(u"COLOR=0600"));
}

// One server for every window, chosen in either and remembered.
void TestMetalWindow::serverIsTheScriptWindowsChoice()
{
    TestShell t;
    t.shell.setServer(Server::Sphere55i);
    t.shell.showWindow(Window::frmMetal);
    auto *servers = t.control<QComboBox>(Window::frmMetal, "cboServer");
    QCOMPARE(entriesOf(servers), (QStringList{u"Sphere Source-X"_qs, u"Sphere 55i"_qs}));
    QCOMPARE(servers->currentText(), u"Sphere 55i"_qs);
    choose(servers, u"Sphere Source-X"_qs);
    QCOMPARE(t.shell.server(), Server::SourceX);
    QCOMPARE(rememberedServer(), Server::SourceX);
    // The script text's menu chooses for the metal window too.
    t.shell.chooseServer(Server::Sphere55i);
    QCOMPARE(servers->currentText(), u"Sphere 55i"_qs);
}

// A shard folder chosen before any server: its materials join the list, and
// its item scripts (written for Source-X) set the server, said once.
void TestMetalWindow::shardBringsItsMaterialsAndItsServer()
{
    ShardCopy copy;
    if (const QString why = copy.missing(); !why.isEmpty())
        QSKIP(qPrintable(why));
    TestShell t;
    t.shell.setServer(Server::Sphere55i);
    t.shell.showWindow(Window::frmMetal);
    auto *like = t.control<QComboBox>(Window::frmMetal, "cboLike");
    auto *note = t.control<QLabel>(Window::frmMetal, "lblNote");
    QCOMPARE(entriesOf(like), QStringList{MetalWindow::fiveFamilies()});
    QVERIFY(note->text().isEmpty());

    t.shell.chooseScriptsFolder(copy.stock);
    QCOMPARE(t.control<QLineEdit>(Window::frmMetal, "txtFolder")->text(), QDir::toNativeSeparators(copy.stock));
    waitForIndex(t);
    const QStringList entries = entriesOf(like);
    QCOMPARE(entries.first(), MetalWindow::fiveFamilies());
    QCOMPARE(entries.mid(1), shardMaterials(*t.shell.shard().index()));
    QVERIFY(entries.contains(u"Iron"_qs) && entries.contains(u"Golden"_qs));
    QCOMPARE(t.shell.server(), Server::SourceX);
    QCOMPARE(t.control<QComboBox>(Window::frmMetal, "cboServer")->currentText(), u"Sphere Source-X"_qs);
    QVERIFY2(note->text().contains(u"Sphere Source-X"_qs), qPrintable(note->text()));
    QCOMPARE(rememberedServer(), Server::SourceX);

    // Said once: the server is now a choice made, which the shard read
    // again leaves alone.
    QVERIFY(t.shell.serverChosen());
    t.shell.chooseServer(Server::Sphere55i);
    QVERIFY(note->text().isEmpty()); // no longer true
    t.shell.setScriptsFolder({});
    t.shell.setScriptsFolder(copy.stock);
    waitForIndex(t);
    QTRY_VERIFY(like->count() > 1);
    QCOMPARE(t.shell.server(), Server::Sphere55i);
    QVERIFY(note->text().isEmpty());

    // The same when the shard was read before the window was first made.
    m_settings.clear();
    TestShell fresh;
    fresh.shell.setServer(Server::Sphere55i);
    fresh.shell.setScriptsFolder(copy.stock);
    waitForIndex(fresh);
    fresh.shell.showWindow(Window::frmMetal);
    QCOMPARE(fresh.shell.server(), Server::SourceX);
    QCOMPARE(fresh.control<QComboBox>(Window::frmMetal, "cboServer")->currentText(), u"Sphere Source-X"_qs);
    QVERIFY(fresh.control<QLabel>(Window::frmMetal, "lblNote")->text().contains(u"Sphere Source-X"_qs));
}

void TestMetalWindow::shardServerIsNotTakenOverAChoice()
{
    ShardCopy copy;
    if (const QString why = copy.missing(); !why.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(rememberServer(Server::Sphere55i)); // an earlier run's choice
    TestShell t;
    t.shell.setServer(rememberedServer());
    t.shell.showWindow(Window::frmMetal);
    t.shell.setScriptsFolder(copy.stock);
    waitForIndex(t);
    QTRY_VERIFY(t.control<QComboBox>(Window::frmMetal, "cboLike")->count() > 1);
    QCOMPARE(t.shell.server(), Server::Sphere55i);
    QVERIFY(t.control<QLabel>(Window::frmMetal, "lblNote")->text().isEmpty());

    // Nor over --server, given for one run.
    m_settings.clear();
    TestShell run;
    startKestrith(run.shell, Server::Sphere55i, copy.stock);
    waitForIndex(run);
    run.shell.showWindow(Window::frmMetal);
    QCOMPARE(run.shell.server(), Server::Sphere55i);
    QVERIFY(!serverRemembered());
}

// A material chosen in "Like" stays chosen when the shard folder changes to
// one that has it too, though the list is the first entry alone while the
// new shard is read; one that has it not falls back to the five families.
void TestMetalWindow::likeKeptThroughAnotherShard()
{
    ShardCopy copy;
    if (const QString why = copy.missing(); !why.isEmpty())
        QSKIP(qPrintable(why));
    QTemporaryDir dir;
    const QString other = dir.filePath(u"scripts"_qs);
    copyTree(copy.stock, other);
    const QString bare = dir.filePath(u"bare"_qs);
    QVERIFY(QDir().mkpath(bare));
    writeFile(bare + u"/spheretables.scp"_qs, "[RESOURCES]\r\n");
    TestShell t;
    t.shell.setScriptsFolder(copy.stock);
    waitForIndex(t);
    t.shell.showWindow(Window::frmMetal);
    auto *like = t.control<QComboBox>(Window::frmMetal, "cboLike");
    QTRY_VERIFY(like->count() > 1);
    choose(like, u"Golden"_qs);

    t.shell.setScriptsFolder(other);
    waitForIndex(t);
    QTRY_VERIFY(like->count() > 1);
    QCOMPARE(like->currentText(), u"Golden"_qs);

    t.shell.setScriptsFolder(bare);
    waitForIndex(t);
    QTRY_COMPARE(like->count(), 1);
    QCOMPARE(like->currentText(), MetalWindow::fiveFamilies());
}

// Each field is reached by its label's access key, and Return in any field
// generates, as a form's default button does; Return on another button does not.
void TestMetalWindow::keyboardFillsAndGenerates()
{
    TestShell t;
    t.shell.showWindow(Window::frmMetal);
    FormWindow *w = t.shell.window(Window::frmMetal);
    QVERIFY(QTest::qWaitForWindowActive(w));
    const std::pair<Qt::Key, const char *> keys[] = {
        {Qt::Key_N, "txtName"}, {Qt::Key_C, "txtColor"}, {Qt::Key_O, "txtColor_ore"}, {Qt::Key_I, "txtColor_ingot"},
        {Qt::Key_L, "cboLike"}, {Qt::Key_S, "cboServer"}, {Qt::Key_F, "txtFolder"}};
    for (const auto &[key, field] : keys) {
        QTest::keyClick(w, key, Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget(), t.control(Window::frmMetal, field));
    }
    QTest::keyClick(w, Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), t.control(Window::frmMetal, "txtName"));
    QTest::keyClicks(QApplication::focusWidget(), u"Ember"_qs);
    t.control<QPushButton>(Window::frmMetal, "cmdFinish")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!t.shell.isCreated(Window::frmCode) || t.script().isEmpty());

    for (const char *field : {"txtName", "cboLike"}) {
        t.shell.showWindow(Window::frmMetal);
        QVERIFY(QTest::qWaitForWindowActive(w));
        t.control(Window::frmMetal, field)->setFocus();
        t.shell.scriptWindow()->setScriptText({});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY2(t.script().contains(u"[ITEMDEF i_ingot_ember]"_qs), field);
    }
}

// The list of items left out is shown whole, the window growing for it with
// its buttons below, and can be copied; the script window opens beside the
// metal window, not over its fields, where the screen has the room.
void TestMetalWindow::wholeNoteAndTheScriptBeside()
{
    ShardCopy copy;
    if (const QString why = copy.missing(); !why.isEmpty())
        QSKIP(qPrintable(why));
    TestShell t;
    t.shell.chooseServer(Server::SourceX);
    t.shell.setScriptsFolder(copy.stock);
    waitForIndex(t);
    t.shell.showWindow(Window::frmMetal);
    FormWindow *w = t.shell.window(Window::frmMetal);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    choose(t.control<QComboBox>(Window::frmMetal, "cboLike"), u"Golden"_qs);
    t.click(Window::frmMetal, "cmdGenerate");

    auto *note = t.control<QLabel>(Window::frmMetal, "lblNote");
    QVERIFY(note->text().contains(u"i_war_fork_gold, i_mace_gold"_qs)); // far into a long list
    QVERIFY2(note->heightForWidth(note->width()) <= note->height(),
             qPrintable(u"%1 of %2 pixels shown"_qs.arg(note->height()).arg(note->heightForWidth(note->width()))));
    QVERIFY(note->geometry().bottom() < t.control(Window::frmMetal, "cmdGenerate")->geometry().top());
    QVERIFY(w->rect().contains(t.control(Window::frmMetal, "cmdGenerate")->geometry()));
    QVERIFY(note->textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(note->focusPolicy(), Qt::NoFocus);

    FormWindow *code = t.shell.window(Window::frmCode);
    QVERIFY(QTest::qWaitForWindowExposed(code));
    const QRect screen = w->screen()->availableGeometry();
    if (screen.width() < w->frameGeometry().width() + code->frameGeometry().width() + 8)
        QSKIP("the screen has no room for the two windows side by side");
    QVERIFY(!code->frameGeometry().intersects(w->frameGeometry()));
    QVERIFY(screen.contains(code->frameGeometry()));
}

// With a shard, the metal is named for its custom/ folder, and the box after
// its save offers to hook it in.
// A name the server would read otherwise is refused in a box that says why,
// and nothing is generated; one that makes script names too long for the
// server is generated and said under the fields, until a name that fits.
void TestMetalWindow::namesTheServerCannotRead()
{
    TestShell t;
    t.shell.showWindow(Window::frmMetal);
    auto *name = t.control<QLineEdit>(Window::frmMetal, "txtName");
    auto *generate = t.control<QPushButton>(Window::frmMetal, "cmdGenerate");
    for (const QString &typed : {u"Star//Fire"_qs, u"نجم"_qs}) {
        type(name, typed);
        const SeenBox box = clickExpectingBox(generate);
        QCOMPARE(box.title, u"No metal"_qs);
        QVERIFY2(box.text.contains(typed.contains(u'/') ? u"holds //"_qs : u"no Latin letter or digit"_qs),
                 qPrintable(box.text));
        QCOMPARE(t.script(), QString());
    }
    auto *note = t.control<QLabel>(Window::frmMetal, "lblNote");
    type(name, QString(110, u'a'));
    t.click(Window::frmMetal, "cmdGenerate");
    QVERIFY(!t.script().isEmpty());
    QVERIFY2(note->text().contains(u"… is 129 characters long"_qs), qPrintable(note->text()));
    type(name, u"Starfire"_qs);
    t.click(Window::frmMetal, "cmdGenerate");
    QCOMPARE(note->text(), QString());
}

void TestMetalWindow::savedIntoTheShardAndOfferedForHooking()
{
    ShardCopy copy;
    if (const QString why = copy.missing(); !why.isEmpty())
        QSKIP(qPrintable(why));
    QTemporaryDir dir;
    const QString shard = dir.filePath(u"scripts"_qs);
    copyTree(copy.stock, shard);
    QVERIFY(!QFileInfo::exists(shard + u"/custom"_qs)); // made by the save
    TestShell t;
    t.shell.chooseServer(Server::SourceX);
    t.shell.setScriptsFolder(shard);
    waitForIndex(t);
    t.shell.showWindow(Window::frmMetal);
    type(t.control<QLineEdit>(Window::frmMetal, "txtName"), u"Star Fire"_qs);
    t.click(Window::frmMetal, "cmdGenerate");
    const QString target = QDir(shard).filePath(u"custom/star_fire.scp"_qs);
    QCOMPARE(t.control<QLineEdit>(Window::frmCode, "txtName")->text(), QDir::toNativeSeparators(target));

    SeenBox notLoaded, success;
    bool hookShown = false;
    answeringModals(
        [&] {
            t.click(Window::frmCode, "cmdSave");
            // The hook is worked out off the window's thread; its dialog comes after.
            QTRY_VERIFY(hookShown);
        },
                    {pressOnBox(notLoaded, u"Save anyway"_qs), pressOnBox(success, u"Hook into the shard…"_qs),
                     [&](QWidget *modal) {
                         hookShown = modal->objectName() == u"frmHook";
                         modal->close();
                     }});
    QCOMPARE(success.title, u"Great!"_qs);
    QVERIFY2(success.buttonTexts.contains(u"Hook into the shard…"_qs), qPrintable(success.buttonTexts.join(u", ")));
    QVERIFY(hookShown);
    QCOMPARE(readFile(target), t.shell.scriptWindow()->scriptBytes());

    // A text of another editor is not offered it.
    t.shell.showWindow(Window::frmOres);
    t.click(Window::frmOres, "cmdGenerate");
    SeenBox question, plain;
    answeringModals(
        [&] {
            t.click(Window::frmCode, "cmdSave");
            // The hook is worked out off the window's thread; its dialog comes after.
            QTRY_VERIFY(hookShown);
        },
                    {pressOnBox(question, u"Save anyway"_qs), pressOnBox(plain)});
    QCOMPARE(plain.title, u"Great!"_qs);
    QVERIFY(!plain.buttonTexts.contains(u"Hook into the shard…"_qs));
}

QTEST_MAIN(TestMetalWindow)
#include "tst_metalwindow.moc"
