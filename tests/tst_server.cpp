// Choosing the server: the script window's menu, what a switch does to the
// text, and the choice kept for the next run (in a settings folder of the
// test's own).

#include "core/settings.h"
#include "shell/startup.h"
#include "testfiles.h"
#include "testsupport.h"

#include <QAccessible>
#include <QActionGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Opens the script text's menu, hands the "Server" submenu's actions to
// look, and closes the menu.
void withServerMenu(TestShell &t, Opening opening, const std::function<void(QList<QAction *>)> &look)
{
    bool seen = false;
    withScriptMenu(
        t,
        [&](QMenu *menu) {
            if (auto *servers = menu->findChild<QMenu *>(u"serverMenu"_qs)) {
                seen = withoutAccessKey(servers->title()) == u"Server";
                look(servers->actions());
            }
        },
        opening);
    QVERIFY(seen);
}

void generate(TestShell &t, Window editor, const QString &entry)
{
    t.shell.showWindow(editor);
    auto *list = t.control<QListWidget>(editor, "List1");
    list->findItems(entry, Qt::MatchExactly).first()->setSelected(true);
    t.click(editor, "cmdGenerate");
}

QString expected(const Editor &e, const QString &entry, Server server)
{
    Inputs in = defaultInputs(e.form);
    in.selected = entry;
    return e.family.generate(in, server).value();
}

} // namespace

// How the settings file is kept from being written in a row of the test.
enum class Blocked { Folder, ReadOnly, Unreadable, TooBig };

Q_DECLARE_METATYPE(Opening)
Q_DECLARE_METATYPE(Blocked)

class TestServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void menuOffersBothServers_data();
    void menuOffersBothServers();
    void switchRewritesAnUneditedText();
    void switchLeavesAnEditedTextAlone();
    void choiceSurvivesARestart();
    void menuSaysWhenTheChoiceCannotBeKept_data();
    void menuSaysWhenTheChoiceCannotBeKept();

private:
    PrivateSettings m_settings;
};

void TestServer::initTestCase()
{
    QVERIFY(m_settings.isValid());
}

void TestServer::init()
{
    m_settings.clear();
    QCOMPARE(rememberedServer(), Server::Sphere55i); // the first run's choice
}

void TestServer::menuOffersBothServers_data()
{
    QTest::addColumn<Opening>("opening");
    QTest::newRow("right button") << Opening::RightButton;
    QTest::newRow("Shift+F10") << Opening::ShiftF10;
}

void TestServer::menuOffersBothServers()
{
    QFETCH(Opening, opening);
    TestShell t;
    withServerMenu(t, opening, [](const QList<QAction *> &actions) {
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0)->text(), u"Sphere 55i"_qs);
        QCOMPARE(actions.at(1)->text(), u"Sphere Source-X"_qs);
        for (QAction *a : actions) {
            QVERIFY(a->isCheckable());
            QVERIFY(a->actionGroup() && a->actionGroup()->isExclusive());
        }
        QVERIFY(actions.at(0)->isChecked());
        QVERIFY(!actions.at(1)->isChecked());
        // A screen reader gets a radio group: both can be chosen, one is.
        QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(actions.at(0)->associatedObjects().constLast());
        QVERIFY(menu);
        QCOMPARE(menu->childCount(), 2);
        for (int i = 0; i < 2; ++i) {
            QAccessibleInterface *choice = menu->child(i);
            QCOMPARE(choice->role(), QAccessible::RadioButton);
            QCOMPARE(choice->text(QAccessible::Name), actions.at(i)->text());
            QVERIFY(choice->state().checkable);
            QCOMPARE(bool(choice->state().checked), i == 0);
        }
        actions.at(1)->trigger();
    });
    QCOMPARE(t.shell.server(), Server::SourceX);
    QCOMPARE(rememberedServer(), Server::SourceX);
    withServerMenu(t, opening, [](const QList<QAction *> &actions) {
        QVERIFY(actions.at(1)->isChecked()); // the menu shows the choice made
        QVERIFY(!actions.at(0)->isChecked());
    });
}

void TestServer::switchRewritesAnUneditedText()
{
    TestShell t;
    generate(t, Window::frmAxes, u"PickAxe"_qs);
    const QString for55i = expected(axesEditor(), u"PickAxe"_qs, Server::Sphere55i);
    QCOMPARE(t.script(), for55i);

    t.shell.chooseServer(Server::SourceX);
    QCOMPARE(t.script(), expected(axesEditor(), u"PickAxe"_qs, Server::SourceX));

    // From the editor's values as they are at the switch.
    t.control<QLineEdit>(Window::frmAxes, "txtName")->setText(u"Gold"_qs);
    t.shell.chooseServer(Server::Sphere55i);
    QVERIFY(t.script().startsWith(u"[ITEMDEF i_gold_pickaxe]\r\n"));
    QVERIFY(t.script().contains(u"\r\nTYPE=13\r\nID=i_pickaxe\r\n"));

    // The rewrite is one step back, like any new text.
    t.scriptBox()->setFocus();
    QTest::keyClick(t.scriptBox(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(t.script(), expected(axesEditor(), u"PickAxe"_qs, Server::SourceX));
}

void TestServer::switchLeavesAnEditedTextAlone()
{
    TestShell t;
    generate(t, Window::frmBow, u"Heavy Crossbow"_qs);
    t.scriptBox()->setFocus();
    t.scriptBox()->moveCursor(QTextCursor::End);
    QTest::keyClicks(t.scriptBox(), u" ; checked by hand"_qs);
    const QString edited = t.script();

    t.shell.chooseServer(Server::SourceX);
    QCOMPARE(t.script(), edited);
    // The choice applies from the next press.
    t.click(Window::frmBow, "cmdGenerate");
    QCOMPARE(t.script(), expected(bowEditor(), u"Heavy Crossbow"_qs, Server::SourceX));

    // A text that no press wrote (or that was typed over) is never rewritten.
    t.scriptBox()->selectAll();
    QTest::keyClicks(t.scriptBox(), u"mine"_qs);
    t.shell.chooseServer(Server::Sphere55i);
    QCOMPARE(t.script(), u"mine"_qs);
}

void TestServer::choiceSurvivesARestart()
{
    {
        TestShell first;
        startKestrith(first.shell);
        QCOMPARE(first.shell.server(), Server::Sphere55i);
        first.shell.chooseServer(Server::SourceX);
    }
    {
        TestShell second;
        startKestrith(second.shell);
        QCOMPARE(second.shell.server(), Server::SourceX);
    }
    {
        // --server holds for its run only.
        TestShell once;
        startKestrith(once.shell, Server::Sphere55i);
        QCOMPARE(once.shell.server(), Server::Sphere55i);
    }
    QCOMPARE(rememberedServer(), Server::SourceX);

    // A value written by hand that this version does not know falls back to 55i.
    QSettings(QSettings::defaultFormat(), QSettings::UserScope, u"Kestrith"_qs, u"Kestrith"_qs)
        .setValue(u"server"_qs, u"sphere-x"_qs);
    QCOMPARE(rememberedServer(), Server::Sphere55i);
}

void TestServer::menuSaysWhenTheChoiceCannotBeKept_data()
{
    QTest::addColumn<Blocked>("blocked");
    QTest::addColumn<QString>("why"); // %1: the file's name
    QTest::newRow("a folder in its place") << Blocked::Folder << u"%1 is a folder"_qs;
    QTest::newRow("read-only") << Blocked::ReadOnly << u"%1 is read-only"_qs;
    QTest::newRow("unreadable") << Blocked::Unreadable << u"%1 cannot be read"_qs;
    QTest::newRow("over 1 MB") << Blocked::TooBig << u"%1 is over 1 MB"_qs;
}

void TestServer::menuSaysWhenTheChoiceCannotBeKept()
{
    QFETCH(Blocked, blocked);
    QFETCH(QString, why);
#ifdef Q_OS_UNIX
    const bool root = geteuid() == 0;
#else
    const bool root = false;
#endif
    // Kestrith.conf; on Windows, where the tests' settings are an INI file
    // in place of the registry, Kestrith.ini.
    const QString path = QSettings(QSettings::defaultFormat(), QSettings::UserScope, u"Kestrith"_qs, u"Kestrith"_qs)
                             .fileName();
    QVERIFY2(path.startsWith(m_settings.path()), qPrintable(path));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    why = why.arg(QFileInfo(path).fileName());
    QByteArray text = "[General]\nserver=55i\n";
    if (blocked == Blocked::TooBig)
        text += QByteArray(1 << 20, ';');
    Undo undo;
    if (blocked == Blocked::Folder) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        if (blocked == Blocked::Unreadable) {
#ifdef Q_OS_WIN
            QSKIP("Windows takes reading away in a file's access list, which QFile::setPermissions leaves alone");
#endif
            if (root)
                QSKIP("root reads any file");
            QVERIFY(file.setPermissions(QFile::WriteOwner));
        } else if (blocked == Blocked::ReadOnly) {
            // Root writes a file whatever its mode, but not an immutable one.
            if (!root)
                QVERIFY(file.setPermissions(QFile::ReadOwner));
            else if (!run(u"chattr"_qs, {u"+i"_qs, path}))
                QSKIP("chattr +i does not work here");
            else
                undo.set(u"chattr"_qs, {u"-i"_qs, path});
        }
    }

    TestShell t;
    QString note;
    withServerMenu(t, Opening::RightButton, [&note](const QList<QAction *> &actions) {
        for (QAction *a : actions)
            if (!a->isSeparator() && !a->isEnabled())
                note = a->text();
        actions.at(1)->trigger();
    });
    QVERIFY2(note.startsWith(u"The choice holds for this run only: "), qPrintable(note));
    QVERIFY2(note.contains(why), qPrintable(note));
    QVERIFY2(note.contains(QDir::toNativeSeparators(path)), qPrintable(note)); // the whole path, to mend it
    QCOMPARE(t.shell.server(), Server::SourceX); // for this run
    // The file is as it was.
    if (blocked == Blocked::Folder) {
        QVERIFY(QFileInfo(path).isDir());
    } else {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), text);
    }
}

QTEST_MAIN(TestServer)
#include "tst_server.moc"
