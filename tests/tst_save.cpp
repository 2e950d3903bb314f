// Saving from the script window: exactly the shown text, the success box only
// once the file is complete, and every failure reported without touching the
// window or the file that was there.

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Undoes a mount or an attribute when the test ends, whatever its outcome.
class Undo
{
public:
    Undo() = default;
    Q_DISABLE_COPY_MOVE(Undo)
    ~Undo()
    {
        if (!m_program.isEmpty())
            run(m_program, m_args);
    }
    void set(const QString &program, const QStringList &args)
    {
        m_program = program;
        m_args = args;
    }

private:
    QString m_program;
    QStringList m_args;
};

enum class Fault { EmptyName, Placeholder, QuestionMark, MissingFolder, Folder, NoPermission,
                   ReadOnlyDisk, LockedFile, FullDisk, FullDiskShortText };

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestSave : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void savesExactlyTheShownText();
    void replacesTheWholeFile();
    void keepsPermissionsAndLinks();
    void failureSaysWhatFailedAndLosesNothing_data();
    void failureSaysWhatFailedAndLosesNothing();

private:
    SeenBox save(TestShell &t, const QString &name, const std::function<void()> &whileOpen = {})
    {
        t.control<QLineEdit>(Window::frmCode, "txtName")->setText(name);
        return clickExpectingBox(t.control<QAbstractButton>(Window::frmCode, "cmdSave"), whileOpen);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previous;
};

void TestSave::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestSave::cleanup()
{
    QDir::setCurrent(m_previous);
    m_dir.reset();
}

void TestSave::savesExactlyTheShownText()
{
    TestShell t;
    t.shell.showWindow(Window::frmOres);
    t.click(Window::frmOres, "cmdGenerate");
    QTest::keyClick(t.scriptBox(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(t.scriptBox(), Qt::Key_Return);
    QTest::keyClicks(t.scriptBox(), u"; edited by hand"_qs);
    const QByteArray expected = readFile(QStringLiteral(KESTRITH_TEST_DATA "/ores_default.scp"))
        + "\r\n; edited by hand";
    QCOMPARE(t.script().toUtf8(), expected);

    QByteArray atSuccessBox;
    const SeenBox box = save(t, u"fire"_qs, [&] { atSuccessBox = readFile(u"fire"_qs); });
    QCOMPARE(box.title, u"Great!"_qs);
    QCOMPARE(box.text, u"The file save was a success"_qs);
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.buttons, QList{QMessageBox::Ok});
    QCOMPARE(atSuccessBox, expected); // complete before the box appears
    QCOMPARE(readFile(m_dir->filePath(u"fire"_qs)), expected); // no BOM, no extension, in the current folder
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{u"fire"_qs});
    QCOMPARE(t.script().toUtf8(), expected);
    QCOMPARE(t.control<QLineEdit>(Window::frmCode, "txtName")->text(), u"fire"_qs);
    QVERIFY(t.isShown(Window::frmCode));
}

void TestSave::replacesTheWholeFile()
{
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    writeFile(u"fire.scp"_qs, QByteArray(5000, 'x'));
    t.shell.scriptWindow()->setScriptText(u"A\r\nB"_qs);
    QCOMPARE(save(t, u"fire.scp"_qs).title, u"Great!"_qs);
    QCOMPARE(save(t, u"fire.scp"_qs).title, u"Great!"_qs);
    QCOMPARE(readFile(u"fire.scp"_qs), QByteArray("A\r\nB"));

    t.shell.scriptWindow()->setScriptText({});
    QCOMPARE(save(t, u"fire.scp"_qs).title, u"Great!"_qs);
    QCOMPARE(readFile(u"fire.scp"_qs), QByteArray());
}

void TestSave::keepsPermissionsAndLinks()
{
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    t.shell.scriptWindow()->setScriptText(u"NAME=fire"_qs);

    writeFile(u"kept.scp"_qs, "old");
    const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(u"kept.scp"_qs, mode));
    QCOMPARE(save(t, u"kept.scp"_qs).title, u"Great!"_qs);
    const auto ownerGroupOther = QFile::Permissions(0x7077);
    QCOMPARE(QFile::permissions(u"kept.scp"_qs) & ownerGroupOther, mode);

    QVERIFY(QDir().mkdir(u"real"_qs));
    writeFile(u"real/target.scp"_qs, "old");
    QVERIFY(QFile::link(u"real/target.scp"_qs, u"link.scp"_qs));
    QCOMPARE(save(t, u"link.scp"_qs).title, u"Great!"_qs);
    QVERIFY(QFileInfo(u"link.scp"_qs).isSymLink());
    QCOMPARE(readFile(u"real/target.scp"_qs), QByteArray("NAME=fire"));
}

void TestSave::failureSaysWhatFailedAndLosesNothing_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty name") << Fault::EmptyName << "No file name was given";
    QTest::newRow("the *.scp placeholder") << Fault::Placeholder << "cannot contain * or ?";
    QTest::newRow("a question mark") << Fault::QuestionMark << "cannot contain * or ?";
    QTest::newRow("missing folder") << Fault::MissingFolder << "The folder \"nowhere\" does not exist";
    QTest::newRow("a folder") << Fault::Folder << "It is a folder";
    QTest::newRow("no permission") << Fault::NoPermission << (geteuid() == 0 ? "Operation not permitted" : "Permission denied");
    QTest::newRow("read-only disk") << Fault::ReadOnlyDisk << "read-only";
    QTest::newRow("locked file") << Fault::LockedFile << "read-only or locked";
    QTest::newRow("full disk") << Fault::FullDisk << "No space left on device";
    QTest::newRow("full disk, short text") << Fault::FullDiskShortText << "No space left on device";
}

void TestSave::failureSaysWhatFailedAndLosesNothing()
{
    QFETCH(Fault, fault);
    QFETCH(QString, reason);
    const bool root = geteuid() == 0;
    const QByteArray old = "the file that was there\r\n";
    QString text = u"[ITEMDEF i_fire_arms]\r\nNAME=fire Arms"_qs;
    QString name;
    QString folder = m_dir->path();
    Undo undo;

    switch (fault) {
    case Fault::EmptyName: break;
    case Fault::Placeholder: name = u"*.scp"_qs; break;
    case Fault::QuestionMark: name = u"fire?.scp"_qs; break;
    case Fault::MissingFolder: name = u"nowhere/fire.scp"_qs; break;
    case Fault::Folder:
        QVERIFY(QDir().mkdir(u"adir"_qs));
        name = u"adir"_qs;
        break;
    case Fault::NoPermission:
        folder = m_dir->filePath(u"closed"_qs);
        QVERIFY(QDir().mkdir(folder));
        writeFile(folder + u"/fire.scp"_qs, old);
        if (root) {
            // Root passes permission bits; an immutable folder still refuses.
            if (!run(u"chattr"_qs, {u"+i"_qs, folder}))
                QSKIP("chattr +i does not work here (needs e2fsprogs and an ext4-like file system)");
            undo.set(u"chattr"_qs, {u"-i"_qs, folder});
        } else {
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
        name = u"closed/fire.scp"_qs;
        break;
    case Fault::ReadOnlyDisk:
        if (!root)
            QSKIP("a read-only mount needs root");
        folder = m_dir->filePath(u"ro"_qs);
        QVERIFY(QDir().mkdir(folder));
        writeFile(folder + u"/fire.scp"_qs, old);
        if (!run(u"mount"_qs, {u"--bind"_qs, folder, folder}))
            QSKIP("mount --bind is not permitted here");
        undo.set(u"umount"_qs, {folder});
        QVERIFY(run(u"mount"_qs, {u"-o"_qs, u"remount,bind,ro"_qs, folder}));
        name = u"ro/fire.scp"_qs;
        break;
    case Fault::LockedFile:
        if (!root)
            QSKIP("an immutable file needs root");
        writeFile(u"fire.scp"_qs, old);
        if (!run(u"chattr"_qs, {u"+i"_qs, m_dir->filePath(u"fire.scp"_qs)}))
            QSKIP("chattr +i does not work here (needs e2fsprogs and an ext4-like file system)");
        undo.set(u"chattr"_qs, {u"-i"_qs, m_dir->filePath(u"fire.scp"_qs)});
        name = u"fire.scp"_qs;
        break;
    case Fault::FullDisk:
    case Fault::FullDiskShortText:
        if (!root)
            QSKIP("a full disk is simulated with a small tmpfs, which needs root");
        folder = m_dir->filePath(u"small"_qs);
        QVERIFY(QDir().mkdir(folder));
        if (!run(u"mount"_qs, {u"-t"_qs, u"tmpfs"_qs, u"-o"_qs, u"size=16k"_qs, u"tmpfs"_qs, folder}))
            QSKIP("mounting a tmpfs is not permitted here");
        undo.set(u"umount"_qs, {folder});
        writeFile(folder + u"/fire.scp"_qs, old);
        if (fault == Fault::FullDisk) {
            text = QString(64 * 1024, u'x'); // more than the disk holds
        } else {
            QFile filler(folder + u"/filler"_qs); // nothing left for even a short text
            QVERIFY(filler.open(QIODevice::WriteOnly));
            while (filler.write(QByteArray(1024, 'f')) == 1024 && filler.flush()) {
            }
        }
        name = u"small/fire.scp"_qs;
        break;
    }
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    TestShell t;
    t.shell.showWindow(Window::frmCode);
    t.shell.scriptWindow()->setScriptText(text);
    const SeenBox box = save(t, name);

    QVERIFY(box.shown);
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QList{QMessageBox::Ok});
    QVERIFY2(box.text.contains(reason), qPrintable(box.text));
    if (!name.isEmpty())
        QVERIFY2(box.text.contains(u'"' + name + u'"'), qPrintable(box.text));
    QCOMPARE(t.script(), text);
    QCOMPARE(t.control<QLineEdit>(Window::frmCode, "txtName")->text(), name);
    QVERIFY(t.isShown(Window::frmCode));
    // The folder is as it was: the old file intact, nothing left half-written.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    if (before.contains(u"fire.scp"_qs))
        QCOMPARE(readFile(folder + u"/fire.scp"_qs), old);
    if (fault == Fault::NoPermission && !root)
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QTEST_MAIN(TestSave)
#include "tst_save.moc"
