// Saving from the script window: exactly the shown text, the success box only
// once the file is complete, and every failure reported without touching the
// window or the file that was there.

#include "testfiles.h"
#include "testsupport.h"

#include "core/scriptfile.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextLayout>

#include <cstring>
#include <optional>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Ways to make a folder refuse what a save needs. Each returns why it cannot
// be done here (the test then skips), or nothing; undo puts things back.
std::optional<QString> closeFolder(const QString &folder, bool root, Undo &undo)
{
    if (root) {
        // Root passes permission bits; an immutable folder still refuses.
        if (!run(u"chattr"_qs, {u"+i"_qs, folder}))
            return u"chattr +i does not work here (needs e2fsprogs and an ext4-like file system)"_qs;
        undo.set(u"chattr"_qs, {u"-i"_qs, folder});
    } else {
        if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner))
            return u"the folder's permissions cannot be changed"_qs;
        undo.set(u"chmod"_qs, {u"700"_qs, folder});
    }
    return std::nullopt;
}

std::optional<QString> mountReadOnly(const QString &folder, bool root, Undo &undo)
{
    if (!root)
        return u"a read-only mount needs root"_qs;
    if (!run(u"mount"_qs, {u"--bind"_qs, folder, folder}))
        return u"mount --bind is not permitted here"_qs;
    undo.set(u"umount"_qs, {folder});
    if (!run(u"mount"_qs, {u"-o"_qs, u"remount,bind,ro"_qs, folder}))
        return u"a bind mount cannot be made read-only here"_qs;
    return std::nullopt;
}

// A disk of 16 KiB, so that a long text fills it.
std::optional<QString> mountSmallDisk(const QString &folder, bool root, Undo &undo)
{
    if (!root)
        return u"a full disk is simulated with a small tmpfs, which needs root"_qs;
    if (!run(u"mount"_qs, {u"-t"_qs, u"tmpfs"_qs, u"-o"_qs, u"size=16k"_qs, u"tmpfs"_qs, folder}))
        return u"mounting a tmpfs is not permitted here"_qs;
    undo.set(u"umount"_qs, {folder});
    return std::nullopt;
}

struct stat statOf(const QString &path, bool followLinks = true)
{
    struct stat st{};
    const QByteArray name = QFile::encodeName(path);
    if ((followLinks ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0)
        st.st_mode = 0;
    return st;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
}

// Works as another user until the test ends (for a file whose owner cannot be
// kept); needs root.
class OtherUser
{
public:
    OtherUser() = default;
    Q_DISABLE_COPY_MOVE(OtherUser)
    ~OtherUser()
    {
        // The cases after this one must not run as the other user.
        if (m_active && ::seteuid(0) != 0)
            qFatal("cannot work as root again");
    }
    bool become(uid_t uid)
    {
        m_active = ::seteuid(uid) == 0;
        return m_active;
    }
    void leave()
    {
        if (m_active)
            m_active = ::seteuid(0) != 0;
    }

private:
    bool m_active = false;
};

enum class Fault { LeadingSpace, TrailingSpace, OnlyASpace, MissingFolder,
                   Folder, NoPermission, ReadOnlyDisk, LockedFile, FullDisk, FullDiskShortText };

enum class Target { Fifo, LinkToFifo, DeviceNode, Socket, ForeignOwner, ReadOnlyFile, OwnerCannotBeKept, HardLink,
                    ClosedFolderExistingFile, ClosedFolderNewFile, ReadOnlyBindMount, FullDisk, FullDiskHardLink,
                    LoopingLink, LinkIntoMissingFolder, LoopingFolderLink, LinkToNewFile, WriteOnlyForTheSaver,
                    HardLinkBeingWritten, LeftoverCopy };

// What happens to a saved file before the window saves it again.
enum class Change { None, ReplacedByAnotherCopy, RewrittenSameSize, Appended, Removed };

// The lines a label shows its text in, laid out at its width as it paints.
struct ShownLine
{
    QString text;
    bool fits;  // within the label's width
    bool last;  // of its label
};

QList<ShownLine> shownLines(const QLabel *label)
{
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    const int width = label->contentsRect().width() - 2 * label->margin();
    QList<ShownLine> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append({label->text().mid(line.textStart(), line.textLength()),
                      line.naturalTextWidth() <= width, false});
    }
    layout.endLayout();
    if (!lines.isEmpty())
        lines.last().last = true;
    return lines;
}

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(Change)

class TestSave : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void savesExactlyTheShownText();
    void replacesTheWholeFile();
    void keepsPermissionsAndLinks();
    void failureSaysWhatFailedAndLosesNothing_data();
    void failureSaysWhatFailedAndLosesNothing();
    void refusesNamesNoOneMeansLiterally_data();
    void refusesNamesNoOneMeansLiterally();
    void saveTargets_data();
    void saveTargets();
    void crashInPlaceLeavesTheOldTextBeside();
    void longPathsAreCutAndKeptOnOneLine();
    void asksOnceBeforeReplacing();
    void asksAgainWhenChangedSinceSaved_data();
    void asksAgainWhenChangedSinceSaved();
    void wildcardOrEmptyNameOpensTheSaveDialog_data();
    void wildcardOrEmptyNameOpensTheSaveDialog();
    void saveDialogStartsWhereTheLastSaveWent();
    void saveDialogsOwnQuestionCounts();
    void ctrlSSaves();

private:
    // Presses Save with name in txtName, agrees if asked whether to replace
    // the file, and returns the box that reports the outcome.
    SeenBox save(TestShell &t, const QString &name, const std::function<void()> &whileOpen = {},
                 int *asked = nullptr)
    {
        t.control<QLineEdit>(Window::frmCode, "txtName")->setText(name);
        SeenBox result, question;
        int questions = 0;
        const Answer answer = [&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (box && readBox(box).buttonTexts.contains(u"Replace"_qs)) {
                ++questions;
                pressOnBox(question, u"Replace"_qs)(modal);
            } else {
                pressOnBox(result, u"OK"_qs, whileOpen)(modal);
            }
        };
        answeringModals([&] { t.click(Window::frmCode, "cmdSave"); }, {answer, answer});
        if (asked)
            *asked = questions;
        return result;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previous;
};

void TestSave::initTestCase()
{
    // The dialog must be one the test can drive, whatever the desktop.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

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
    QCOMPARE(box.informativeText, QDir::toNativeSeparators(m_dir->filePath(u"fire"_qs))); // where it went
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
    int asked = 0;
    QCOMPARE(save(t, u"fire.scp"_qs, {}, &asked).title, u"Great!"_qs);
    QCOMPARE(asked, 1); // a file this window did not write
    QCOMPARE(save(t, u"fire.scp"_qs, {}, &asked).title, u"Great!"_qs);
    QCOMPARE(asked, 0);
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
    QTest::newRow("begins with a space") << Fault::LeadingSpace << "cannot begin or end with a space";
    QTest::newRow("ends with a space") << Fault::TrailingSpace << "cannot begin or end with a space";
    QTest::newRow("only a space") << Fault::OnlyASpace << "cannot begin or end with a space";
    QTest::newRow("missing folder") << Fault::MissingFolder << "The folder \"nowhere\" does not exist";
    QTest::newRow("a folder") << Fault::Folder << "It is a folder";
    QTest::newRow("new file, folder forbids it")
        << Fault::NoPermission
        << (u"The folder \"closed\" does not let a new file be made in it ("_qs
            + (geteuid() == 0 ? u"Operation not permitted)"_qs : u"Permission denied)"_qs));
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
    case Fault::LeadingSpace: name = u" fire.scp"_qs; break;
    case Fault::TrailingSpace: name = u"fire.scp "_qs; break;
    case Fault::OnlyASpace: name = u" "_qs; break;
    case Fault::MissingFolder: name = u"nowhere/fire.scp"_qs; break;
    case Fault::Folder:
        QVERIFY(QDir().mkdir(u"adir"_qs));
        name = u"adir"_qs;
        break;
    case Fault::NoPermission:
        // An existing file there is written in place (see saveTargets); a new
        // one cannot be made.
        folder = m_dir->filePath(u"closed"_qs);
        QVERIFY(QDir().mkdir(folder));
        if (const auto why = closeFolder(folder, root, undo))
            QSKIP(qPrintable(*why));
        name = u"closed/fire.scp"_qs;
        break;
    case Fault::ReadOnlyDisk:
        folder = m_dir->filePath(u"ro"_qs);
        QVERIFY(QDir().mkdir(folder));
        writeFile(folder + u"/fire.scp"_qs, old);
        if (const auto why = mountReadOnly(folder, root, undo))
            QSKIP(qPrintable(*why));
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
        folder = m_dir->filePath(u"small"_qs);
        QVERIFY(QDir().mkdir(folder));
        if (const auto why = mountSmallDisk(folder, root, undo))
            QSKIP(qPrintable(*why));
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
    if (!name.isEmpty()) {
        QVERIFY2(box.text.contains(u'"' + name + u'"'), qPrintable(box.text));
        QCOMPARE(box.informativeText, QDir::toNativeSeparators(m_dir->filePath(name)));
    }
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

void TestSave::refusesNamesNoOneMeansLiterally_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // The window opens its save dialog for the first three; a command line
    // gets them as they are.
    QTest::newRow("empty") << "" << "Could not save the script: No file name was given.";
    QTest::newRow("the *.scp placeholder") << "*.scp" << "Could not save \"*.scp\": A file name cannot contain * or ?.";
    QTest::newRow("a question mark") << "fire?.scp" << "Could not save \"fire?.scp\": A file name cannot contain * or ?.";
    QTest::newRow("a wildcard folder") << "*/fire.scp" << "Could not save \"*/fire.scp\": A file name cannot contain * or ?.";
    QTest::newRow("only a space") << " " << "Could not save \" \": A file name cannot begin or end with a space.";
    QTest::newRow("a leading space") << " fire.scp" << "Could not save \" fire.scp\": A file name cannot begin or end with a space.";
    QTest::newRow("a trailing space") << "dir/fire.scp " << "Could not save \"dir/fire.scp \": A file name cannot begin or end with a space.";
    QTest::newRow("a trailing tab") << "fire.scp\t" << "Could not save \"fire.scp\t\": A file name cannot begin or end with a space.";
}

void TestSave::refusesNamesNoOneMeansLiterally()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    if (name.startsWith(u"dir/"))
        QVERIFY(QDir().mkdir(u"dir"_qs));
    const SaveOutcome outcome = saveScript(name, u"NAME=fire"_qs);
    QVERIFY(!outcome.saved);
    QCOMPARE(outcome.message, message);
    QVERIFY(!QFileInfo::exists(name));
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestSave::saveTargets_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("reason");
    const QString notAFile = u"It is a device or a pipe, not a file."_qs;
    QTest::newRow("FIFO") << Target::Fifo << false << notAFile;
    QTest::newRow("symlink to a FIFO") << Target::LinkToFifo << false << notAFile;
    QTest::newRow("device node") << Target::DeviceNode << false << notAFile;
    QTest::newRow("socket") << Target::Socket << false << notAFile;
    QTest::newRow("foreign owner nobody:nogroup 640") << Target::ForeignOwner << true << QString();
    // Root may write it, and its mode stays; anyone else is refused.
    QTest::newRow("read-only file") << Target::ReadOnlyFile << (geteuid() == 0)
                                    << u"The file is read-only or locked."_qs;
    QTest::newRow("owner that cannot be kept") << Target::OwnerCannotBeKept << true << QString();
    QTest::newRow("hard link") << Target::HardLink << true << QString();
    QTest::newRow("folder forbids new files, file exists") << Target::ClosedFolderExistingFile << true << QString();
    QTest::newRow("folder forbids new files, new file")
        << Target::ClosedFolderNewFile << false << u"The folder \"closed\" does not let a new file be made in it"_qs;
    QTest::newRow("read-only bind mount") << Target::ReadOnlyBindMount << false << u"The disk it is on is read-only."_qs;
    QTest::newRow("full disk") << Target::FullDisk << false << u"No space left on device."_qs;
    QTest::newRow("full disk, hard link") << Target::FullDiskHardLink << false << u"No space left on device."_qs;
    // Never a file in a link's place; the link and what is wrong are named.
    QTest::newRow("symlink that loops") << Target::LoopingLink << false
                                        << u"It is a symbolic link that loops: following it never reaches a file."_qs;
    QTest::newRow("symlink into a missing folder")
        << Target::LinkIntoMissingFolder << false
        << u"It is a symbolic link to \"nowhere/fire.scp\", and the folder \"nowhere\" does not exist."_qs;
    QTest::newRow("looping symlink as a folder on the way")
        << Target::LoopingFolderLink << false
        << u"\"loop\" is a symbolic link that loops: following it never reaches a folder."_qs;
    QTest::newRow("symlink to a file yet to be made") << Target::LinkToNewFile << true << QString();
    QTest::newRow("write-only for the saver (622), written in place")
        << Target::WriteOnlyForTheSaver << false
        << u"Its old text cannot be read, so it could not be kept safe while the file is written; it was left as it was."_qs;
    QTest::newRow("hard link another program is writing")
        << Target::HardLinkBeingWritten << false << u"Another program is writing it; save again once it is done."_qs;
    QTest::newRow("hard link with a copy left by an unfinished save")
        << Target::LeftoverCopy << false << u"A save into it did not finish, and \""_qs;
}

// saveScript() on its own, as the window and the command line both call it:
// what is at the name afterwards, and what happened to its other names.
void TestSave::saveTargets()
{
    QFETCH(Target, target);
    QFETCH(bool, saved);
    QFETCH(QString, reason);
    const bool root = geteuid() == 0;
    const QByteArray old = "the file that was there\r\n";
    QString text = u"[ITEMDEF i_fire_arms]\r\nNAME=fire Arms"_qs;
    QString name = u"fire.scp"_qs;
    QString folder = m_dir->path();
    QString otherName; // a second name of the same file
    bool sameFile = false; // written in place: same inode afterwards
    Undo undo;
    OtherUser otherUser;
    QFile otherWriter; // holds the lock another program would
    // Root's file of the mode given, in a folder all may write, saved by
    // nobody: the file aside could not be given root as its owner.
    const auto rootsSharedFile = [&](mode_t mode) {
        QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
        QVERIFY(QDir().mkdir(u"shared"_qs));
        QCOMPARE(::chmod("shared", 0777), 0);
        folder = m_dir->filePath(u"shared"_qs);
        name = u"shared/fire.scp"_qs;
        writeFile(name, old);
        QCOMPARE(::chmod("shared/fire.scp", mode), 0);
    };

    switch (target) {
    case Target::Fifo:
    case Target::LinkToFifo:
        QCOMPARE(::mkfifo("fire.fifo", 0644), 0);
        if (target == Target::LinkToFifo) {
            QVERIFY(QFile::link(u"fire.fifo"_qs, u"fire.scp"_qs));
            otherName = u"fire.fifo"_qs;
        } else {
            name = u"fire.fifo"_qs;
        }
        break;
    case Target::DeviceNode:
        if (!root)
            QSKIP("making a device node needs root");
        // /dev/null's own numbers, in a folder of the test's.
        QCOMPARE(::mknod("fire.scp", S_IFCHR | 0666, makedev(1, 3)), 0);
        break;
    case Target::Socket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, "fire.scp");
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        QVERIFY(bound);
        break;
    }
    case Target::ForeignOwner:
        if (!root)
            QSKIP("a file owned by another user needs root");
        writeFile(name, old);
        QCOMPARE(::chown("fire.scp", 65534, 65534), 0);
        QCOMPARE(::chmod("fire.scp", 0640), 0);
        break;
    case Target::ReadOnlyFile:
        writeFile(name, old);
        QCOMPARE(::chmod("fire.scp", 0444), 0);
        break;
    case Target::OwnerCannotBeKept: {
        if (!root)
            QSKIP("a file owned by another user needs root");
        // Writable by all: written in place.
        rootsSharedFile(0666);
        if (QTest::currentTestFailed())
            return;
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody || !otherUser.become(nobody->pw_uid))
            QSKIP("cannot work as nobody here");
        sameFile = true;
        break;
    }
    case Target::HardLink:
        writeFile(name, old);
        QCOMPARE(::link("fire.scp", "other.scp"), 0);
        otherName = u"other.scp"_qs;
        sameFile = true;
        break;
    case Target::ClosedFolderExistingFile:
    case Target::ClosedFolderNewFile:
        folder = m_dir->filePath(u"closed"_qs);
        QVERIFY(QDir().mkdir(folder));
        name = u"closed/fire.scp"_qs;
        if (target == Target::ClosedFolderExistingFile) {
            writeFile(name, old);
            sameFile = true;
        }
        if (const auto why = closeFolder(folder, root, undo))
            QSKIP(qPrintable(*why));
        break;
    case Target::ReadOnlyBindMount:
        folder = m_dir->filePath(u"ro"_qs);
        QVERIFY(QDir().mkdir(folder));
        name = u"ro/fire.scp"_qs;
        writeFile(name, old);
        if (const auto why = mountReadOnly(folder, root, undo))
            QSKIP(qPrintable(*why));
        break;
    case Target::FullDisk:
    case Target::FullDiskHardLink:
        folder = m_dir->filePath(u"small"_qs);
        QVERIFY(QDir().mkdir(folder));
        if (const auto why = mountSmallDisk(folder, root, undo))
            QSKIP(qPrintable(*why));
        name = u"small/fire.scp"_qs;
        writeFile(name, old);
        if (target == Target::FullDiskHardLink) {
            // Written in place: the start of the old text is overwritten
            // before the disk runs out, and must be written back.
            QCOMPARE(::link("small/fire.scp", "small/other.scp"), 0);
            otherName = u"small/other.scp"_qs;
            sameFile = true;
        }
        text = QString(64 * 1024, u'x'); // more than the disk holds
        break;
    case Target::LoopingLink:
        QVERIFY(QFile::link(u"other.scp"_qs, u"fire.scp"_qs));
        QVERIFY(QFile::link(u"fire.scp"_qs, u"other.scp"_qs));
        break;
    case Target::LinkIntoMissingFolder:
        QVERIFY(QFile::link(u"nowhere/fire.scp"_qs, u"fire.scp"_qs));
        break;
    case Target::LoopingFolderLink:
        QVERIFY(QFile::link(u"loop"_qs, u"loop"_qs));
        name = u"loop/fire.scp"_qs;
        break;
    case Target::LinkToNewFile:
        QVERIFY(QDir().mkdir(u"real"_qs));
        QVERIFY(QFile::link(u"real/fire.scp"_qs, u"fire.scp"_qs));
        otherName = u"real/fire.scp"_qs;
        break;
    case Target::WriteOnlyForTheSaver: {
        if (!root)
            QSKIP("a file that its saver may write but not read needs another user's file, which needs root");
        // 622: written in place only once its old text is read.
        rootsSharedFile(0622);
        if (QTest::currentTestFailed())
            return;
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody || !otherUser.become(nobody->pw_uid))
            QSKIP("cannot work as nobody here");
        break;
    }
    case Target::HardLinkBeingWritten:
    case Target::LeftoverCopy:
        writeFile(name, old);
        QCOMPARE(::link("fire.scp", "other.scp"), 0);
        otherName = u"other.scp"_qs;
        if (target == Target::HardLinkBeingWritten) {
            otherWriter.setFileName(name);
            QVERIFY(otherWriter.open(QIODevice::ReadOnly));
            QCOMPARE(::flock(otherWriter.handle(), LOCK_EX | LOCK_NB), 0);
        } else {
            writeFile(keptCopyName(name), "the text before a save that was cut short");
            reason += keptCopyName(name) + u"\" beside it holds its text from before."_qs;
        }
        break;
    }
    const struct stat before = statOf(name);
    const struct stat linkBefore = statOf(name, false);
    const QStringList entries = entriesOf(folder);

    const SaveOutcome outcome = saveScript(name, text);
    otherUser.leave(); // to read what is there now

    QCOMPARE(outcome.saved, saved);
    QCOMPARE(outcome.path, m_dir->filePath(name));
    if (!saved) {
        QVERIFY2(outcome.message.startsWith(QStringLiteral("Could not save \"") + name + u"\": "_qs), qPrintable(outcome.message));
        QVERIFY2(outcome.message.contains(reason), qPrintable(outcome.message));
    }
    QCOMPARE(entriesOf(folder), entries); // nothing left aside, nothing taken away
    const struct stat after = statOf(name);
    if (before.st_mode != 0) { // a link to a file yet to be made leads to one now
        QCOMPARE(after.st_mode, before.st_mode); // the same kind of node, the same mode
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
    }
    QCOMPARE(statOf(name, false).st_mode, linkBefore.st_mode); // a link stays a link
    if (S_ISCHR(before.st_mode))
        QCOMPARE(after.st_rdev, before.st_rdev);
    if (sameFile || !saved)
        QCOMPARE(after.st_ino, before.st_ino);
    const QByteArray expected = saved ? text.toUtf8() : old;
    if (S_ISREG(before.st_mode) || saved)
        QCOMPARE(readFile(name), expected);
    if (!otherName.isEmpty() && S_ISREG(statOf(otherName).st_mode)) {
        QCOMPARE(statOf(otherName).st_ino, after.st_ino);
        QCOMPARE(readFile(otherName), expected);
    }
    if (target == Target::LeftoverCopy)
        QCOMPARE(readFile(keptCopyName(name)), QByteArray("the text before a save that was cut short"));
}

// A save in place killed in the middle (its ftruncate held by a preloaded
// library, then kill -9) leaves the new text over the start of the old one;
// the old text is whole in the copy beside the file, which the next save
// leaves to the user. While it is held, it holds the file's lock.
void TestSave::crashInPlaceLeavesTheOldTextBeside()
{
    QByteArray old;
    for (int i = 0; i < 300; ++i)
        old += "old line " + QByteArray::number(i) + "\r\n"; // longer than the new text
    writeFile(u"fire.scp"_qs, old);
    QCOMPARE(::link("fire.scp", "other.scp"), 0); // so it is written in place
    const QString copy = keptCopyName(u"fire.scp"_qs);
    QCOMPARE(copy, m_dir->filePath(u"fire.scp.kestrith-backup"_qs));

    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_qs, config.path());
    env.insert(u"LD_PRELOAD"_qs, QStringLiteral(HOLD_TRUNCATE_LIBRARY));
    env.insert(u"HOLD_FTRUNCATE_READY"_qs, config.filePath(u"held"_qs));
    // A sanitizer build would refuse a library loaded before its own.
    env.insert(u"ASAN_OPTIONS"_qs, env.value(u"ASAN_OPTIONS"_qs) + u":verify_asan_link_order=0"_qs);
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(KESTRITH_PROGRAM), {u"generate"_qs, u"ores"_qs, u"-o"_qs, u"fire.scp"_qs});
    QVERIFY(child.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(config.filePath(u"held"_qs)) || child.state() == QProcess::NotRunning,
                             20000);
    QVERIFY2(child.state() == QProcess::Running, child.readAllStandardError().constData());
    // A second writer meanwhile is refused, and changes nothing.
    const SaveOutcome meanwhile = saveScript(u"other.scp"_qs, u"NAME=second"_qs);
    QVERIFY(!meanwhile.saved);
    QCOMPARE(meanwhile.message, u"Could not save \"other.scp\": Another program is writing it; save again once it is done."_qs);
    child.kill();
    QVERIFY(child.waitForFinished());

    const QByteArray left = readFile(u"fire.scp"_qs);
    const QByteArray written = readFile(QStringLiteral(KESTRITH_TEST_DATA "/ores_default.scp"));
    QCOMPARE(left, written + old.mid(written.size()));
    QCOMPARE(readFile(copy), old);

    const SaveOutcome next = saveScript(u"fire.scp"_qs, u"NAME=fire"_qs);
    QVERIFY(!next.saved);
    QVERIFY2(next.message.contains(u"\""_qs + copy + u"\" beside it holds its text from before"_qs), qPrintable(next.message));
    QCOMPARE(readFile(u"fire.scp"_qs), left);
    QCOMPARE(readFile(copy), old);

    // Once the user has dealt with it, saving goes on as before.
    QVERIFY(QFile::remove(copy));
    QVERIFY(saveScript(u"fire.scp"_qs, u"NAME=fire"_qs).saved);
    QCOMPARE(readFile(u"other.scp"_qs), QByteArray("NAME=fire"));
    QCOMPARE(entriesOf(m_dir->path()), (QStringList{u"fire.scp"_qs, u"other.scp"_qs}));
}

// Each box that names a long path cuts it in the middle, so that its start
// and the file's own name stay readable, keeps it on one line (never broken
// at a slash) and fits the screen.
void TestSave::longPathsAreCutAndKeptOnOneLine()
{
    QString deep = m_dir->path();
    for (int i = 0; i < 12; ++i)
        deep += u"/folder-of-scripts-"_qs + QString::number(i);
    QVERIFY(QDir().mkpath(deep));
    // A name with nowhere to break a line made a box wider than the screen.
    const QString file = QString(200, u'n') + u".scp"_qs;
    writeFile(deep + u'/' + file, "old");
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    t.shell.scriptWindow()->setScriptText(u"NAME=fire"_qs);
    auto *nameField = t.control<QLineEdit>(Window::frmCode, "txtName");

    struct Seen
    {
        SeenBox box;
        QList<ShownLine> lines; // of the text, then of the informative text
        int width = 0;
        int screenWidth = 0;
    };
    const auto look = [](Seen &seen) -> Answer {
        return [&seen](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box) {
                modal->close();
                return;
            }
            seen.box = readBox(box);
            seen.width = box->frameGeometry().width();
            seen.screenWidth = box->screen()->availableGeometry().width();
            for (const char *label : {"qt_msgbox_label", "qt_msgbox_informativelabel"})
                seen.lines += shownLines(box->findChild<QLabel *>(QLatin1StringView(label)));
            for (QAbstractButton *b : box->buttons())
                if (const QString text = withoutAccessKey(b->text()); text == u"Replace"_qs || text == u"OK"_qs)
                    return b->click();
            box->close();
        };
    };
    Seen question, success, failure;
    nameField->setText(deep + u'/' + file);
    QCOMPARE(answeringModals([&] { t.click(Window::frmCode, "cmdSave"); }, {look(question), look(success)}), 2);
    nameField->setText(deep + u"/missing/"_qs + file);
    QCOMPARE(answeringModals([&] { t.click(Window::frmCode, "cmdSave"); }, {look(failure)}), 1);

    QCOMPARE(question.box.title, u"Replace file"_qs);
    QCOMPARE(success.box.title, u"Great!"_qs);
    QCOMPARE(failure.box.title, u"Save failed"_qs);
    const QChar cut(0x2026);
    QVERIFY2(question.box.text.startsWith(u"Replace \"nnn"_qs) && question.box.text.contains(cut)
                 && question.box.text.endsWith(u"nnn.scp\"?"_qs),
             qPrintable(question.box.text));
    QVERIFY2(question.box.informativeText.startsWith(u"It already exists in /"_qs)
                 && question.box.informativeText.contains(cut) && question.box.informativeText.endsWith(u"-11"_qs),
             qPrintable(question.box.informativeText));
    QVERIFY(success.box.informativeText.contains(cut));
    QVERIFY(success.box.informativeText.endsWith(u"nnn.scp"_qs));
    // The main text too: the name and the missing folder, each cut.
    QCOMPARE(failure.box.text.count(cut), 2);
    QVERIFY2(failure.box.text.startsWith(u"Could not save \"/"_qs)
                 && failure.box.text.contains(u"nnn.scp\": The folder \"/"_qs)
                 && failure.box.text.endsWith(u"/missing\" does not exist."_qs),
             qPrintable(failure.box.text));
    QVERIFY(failure.box.informativeText.contains(cut));
    for (const Seen *seen : {&question, &success, &failure}) {
        QVERIFY2(seen->width <= seen->screenWidth, qPrintable(seen->box.title));
        for (const ShownLine &line : seen->lines) {
            QVERIFY2(line.fits, qPrintable(line.text));
            // The paths hold no space: a line that ends elsewhere broke one.
            if (!line.last)
                QVERIFY2(line.text.endsWith(u' '), qPrintable(line.text));
        }
    }
}

// A file the window did not write is replaced only once the user agrees,
// and then without asking again in this run.
void TestSave::asksOnceBeforeReplacing()
{
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    t.shell.scriptWindow()->setScriptText(u"NAME=fire"_qs);
    writeFile(u"fire.scp"_qs, "old");
    auto *saveButton = t.control<QAbstractButton>(Window::frmCode, "cmdSave");
    t.control<QLineEdit>(Window::frmCode, "txtName")->setText(u"fire.scp"_qs);

    SeenBox question, result;
    QCOMPARE(answeringModals([&] { QTest::mouseClick(saveButton, Qt::LeftButton); },
                             {pressOnBox(question, u"Cancel"_qs)}),
             1);
    QCOMPARE(question.title, u"Replace file"_qs);
    QCOMPARE(question.text, u"Replace \"fire.scp\"?"_qs);
    QCOMPARE(question.informativeText, QStringLiteral("It already exists in ") + QDir::toNativeSeparators(m_dir->path()));
    QCOMPARE(question.buttonTexts, (QStringList{u"Replace"_qs, u"Cancel"_qs}));
    QCOMPARE(question.defaultButtonText, u"Cancel"_qs);
    QCOMPARE(readFile(u"fire.scp"_qs), QByteArray("old"));

    // Return takes the default: still not replaced, and asked again.
    const Answer pressReturn = [&](QWidget *box) {
        question = readBox(qobject_cast<QMessageBox *>(box));
        QTest::keyClick(box, Qt::Key_Return);
    };
    QCOMPARE(answeringModals([&] { QTest::mouseClick(saveButton, Qt::LeftButton); }, {pressReturn}), 1);
    QCOMPARE(question.text, u"Replace \"fire.scp\"?"_qs);
    QCOMPARE(readFile(u"fire.scp"_qs), QByteArray("old"));

    QCOMPARE(answeringModals([&] { QTest::mouseClick(saveButton, Qt::LeftButton); },
                             {pressOnBox(question, u"Replace"_qs), pressOnBox(result)}),
             2);
    QCOMPARE(result.title, u"Great!"_qs);
    QCOMPARE(readFile(u"fire.scp"_qs), QByteArray("NAME=fire"));

    // Written by this window now, also under another spelling of its name.
    t.shell.scriptWindow()->setScriptText(u"NAME=fire2"_qs);
    t.control<QLineEdit>(Window::frmCode, "txtName")->setText(m_dir->filePath(u"./fire.scp"_qs));
    QCOMPARE(answeringModals([&] { QTest::mouseClick(saveButton, Qt::LeftButton); }, {pressOnBox(result)}), 1);
    QCOMPARE(result.title, u"Great!"_qs);
    QCOMPARE(readFile(u"fire.scp"_qs), QByteArray("NAME=fire2"));

    // A new file is never asked about, nor is it once written.
    int asked = -1;
    QCOMPARE(save(t, u"new.scp"_qs, {}, &asked).title, u"Great!"_qs);
    QCOMPARE(asked, 0);
    QCOMPARE(save(t, u"new.scp"_qs, {}, &asked).title, u"Great!"_qs);
    QCOMPARE(asked, 0);
    // Another window (a new run) asks again.
    TestShell next;
    next.shell.showWindow(Window::frmCode);
    QCOMPARE(save(next, u"new.scp"_qs, {}, &asked).title, u"Great!"_qs);
    QCOMPARE(asked, 1);
}

void TestSave::asksAgainWhenChangedSinceSaved_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("asked");
    QTest::newRow("unchanged") << Change::None << false;
    QTest::newRow("replaced by another copy of Kestrith") << Change::ReplacedByAnotherCopy << true;
    QTest::newRow("rewritten in place, same size, later") << Change::RewrittenSameSize << true;
    QTest::newRow("appended to in place") << Change::Appended << true;
    QTest::newRow("removed: a new file") << Change::Removed << false;
}

// A file this window wrote is asked about again once another program has
// written it or put another file in its place, and never overwritten
// silently.
void TestSave::asksAgainWhenChangedSinceSaved()
{
    QFETCH(Change, change);
    QFETCH(bool, asked);
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    t.shell.scriptWindow()->setScriptText(u"NAME=mine"_qs);
    int questions = -1;
    QCOMPARE(save(t, u"fire.scp"_qs, {}, &questions).title, u"Great!"_qs);
    QCOMPARE(questions, 0);

    QByteArray theirs = "NAME=mine";
    switch (change) {
    case Change::None:
        break;
    case Change::ReplacedByAnotherCopy: {
        TestShell other;
        other.shell.showWindow(Window::frmCode);
        other.shell.scriptWindow()->setScriptText(u"NAME=them"_qs);
        QCOMPARE(save(other, u"fire.scp"_qs, {}, &questions).title, u"Great!"_qs);
        QCOMPARE(questions, 1);
        theirs = "NAME=them";
        break;
    }
    case Change::RewrittenSameSize: {
        const struct stat was = statOf(u"fire.scp"_qs);
        QFile f(u"fire.scp"_qs);
        QVERIFY(f.open(QIODevice::ReadWrite));
        theirs = "NAME=them";
        theirs.resize(was.st_size, ' ');
        QCOMPARE(f.write(theirs), was.st_size);
        f.close();
        // Later than the save, whatever the file system's clock granularity.
        const struct timespec times[2] = {was.st_atim, {was.st_mtim.tv_sec + 2, was.st_mtim.tv_nsec}};
        QCOMPARE(::utimensat(AT_FDCWD, "fire.scp", times, 0), 0);
        QCOMPARE(statOf(u"fire.scp"_qs).st_ino, was.st_ino);
        break;
    }
    case Change::Appended: {
        QFile f(u"fire.scp"_qs);
        QVERIFY(f.open(QIODevice::Append));
        QCOMPARE(f.write("\r\n; theirs"), 10);
        theirs += "\r\n; theirs";
        break;
    }
    case Change::Removed:
        QVERIFY(QFile::remove(u"fire.scp"_qs));
        theirs.clear();
        break;
    }

    t.shell.scriptWindow()->setScriptText(u"NAME=mine again"_qs);
    SeenBox first;
    QCOMPARE(answeringModals([&] { t.click(Window::frmCode, "cmdSave"); },
                             {pressOnBox(first, asked ? u"Cancel"_qs : u"OK"_qs)}),
             1);
    if (!asked) {
        QCOMPARE(first.title, u"Great!"_qs);
        QCOMPARE(readFile(u"fire.scp"_qs), QByteArray("NAME=mine again"));
        return;
    }
    QCOMPARE(first.title, u"Replace file"_qs);
    QCOMPARE(first.text, u"Replace \"fire.scp\"?"_qs);
    QCOMPARE(first.informativeText, u"It is in "_qs + QDir::toNativeSeparators(m_dir->path())
                                        + u", and it changed since you saved it."_qs);
    QCOMPARE(first.defaultButtonText, u"Cancel"_qs);
    QCOMPARE(readFile(u"fire.scp"_qs), theirs);
    // Agreed once, it is this window's again.
    QCOMPARE(save(t, u"fire.scp"_qs, {}, &questions).title, u"Great!"_qs);
    QCOMPARE(questions, 1);
    QCOMPARE(readFile(u"fire.scp"_qs), QByteArray("NAME=mine again"));
    QCOMPARE(save(t, u"fire.scp"_qs, {}, &questions).title, u"Great!"_qs);
    QCOMPARE(questions, 0);
}

void TestSave::wildcardOrEmptyNameOpensTheSaveDialog_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");   // in the dialog; empty: cancel it
    QTest::addColumn<QString>("savedAs"); // in the current folder
    QTest::newRow("the *.scp placeholder") << "*.scp" << "fire" << "fire.scp";
    QTest::newRow("empty") << "" << "fire" << "fire.scp";
    QTest::newRow("a question mark") << "fire?.scp" << "fire.scp" << "fire.scp";
    QTest::newRow("a suffix of its own") << "*" << "fire.txt" << "fire.txt";
    QTest::newRow("cancelled") << "*.scp" << "" << "";
}

void TestSave::wildcardOrEmptyNameOpensTheSaveDialog()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, savedAs);
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    t.shell.scriptWindow()->setScriptText(u"NAME=fire"_qs);
    auto *nameField = t.control<QLineEdit>(Window::frmCode, "txtName");
    nameField->setText(name);

    QStringList filters;
    QString directory;
    bool saving = false;
    SeenBox result;
    const Answer inDialog = [&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        filters = dialog->nameFilters();
        directory = dialog->directory().absolutePath();
        saving = dialog->acceptMode() == QFileDialog::AcceptSave;
        if (typed.isEmpty()) {
            dialog->reject();
            return;
        }
        auto *edit = dialog->findChild<QLineEdit *>(u"fileNameEdit"_qs);
        QVERIFY(edit);
        edit->clear();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    const int opened = answeringModals([&] { t.click(Window::frmCode, "cmdSave"); }, {inDialog, pressOnBox(result)});

    QCOMPARE(filters, QStringList{u"Sphere scripts (*.scp)"_qs});
    QCOMPARE(directory, QDir::currentPath());
    QVERIFY(saving);
    if (savedAs.isEmpty()) {
        QCOMPARE(opened, 1); // nothing after the dialog
        QCOMPARE(nameField->text(), name);
        QCOMPARE(entriesOf(m_dir->path()), QStringList());
        return;
    }
    QCOMPARE(opened, 2);
    QCOMPARE(result.title, u"Great!"_qs);
    const QString path = QDir::toNativeSeparators(m_dir->filePath(savedAs));
    QCOMPARE(nameField->text(), path);
    QCOMPARE(result.informativeText, path);
    QCOMPARE(entriesOf(m_dir->path()), QStringList{savedAs});
    QCOMPARE(readFile(savedAs), QByteArray("NAME=fire"));
}

void TestSave::saveDialogStartsWhereTheLastSaveWent()
{
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    QVERIFY(QDir().mkdir(u"scripts"_qs));
    QCOMPARE(save(t, u"scripts/fire.scp"_qs).title, u"Great!"_qs);
    t.control<QLineEdit>(Window::frmCode, "txtName")->setText(u"*.scp"_qs);
    QString directory;
    answeringModals([&] { t.click(Window::frmCode, "cmdSave"); }, {[&](QWidget *modal) {
                        if (auto *dialog = qobject_cast<QFileDialog *>(modal))
                            directory = dialog->directory().absolutePath();
                        modal->close();
                    }});
    QCOMPARE(directory, m_dir->filePath(u"scripts"_qs));
}

// Choosing an existing file in the dialog asks there; the window does not ask
// a second time.
void TestSave::saveDialogsOwnQuestionCounts()
{
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    t.shell.scriptWindow()->setScriptText(u"NAME=fire"_qs);
    writeFile(u"fire.scp"_qs, "old");
    t.control<QLineEdit>(Window::frmCode, "txtName")->setText(u"*.scp"_qs);
    SeenBox dialogsQuestion, result;
    const Answer inDialog = [](QWidget *modal) {
        auto *edit = modal->findChild<QLineEdit *>(u"fileNameEdit"_qs);
        QVERIFY(edit);
        QTest::keyClicks(edit, u"fire"_qs);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    const int opened = answeringModals([&] { t.click(Window::frmCode, "cmdSave"); },
                                       {inDialog, pressOnBox(dialogsQuestion, u"Yes"_qs), pressOnBox(result)});
    QCOMPARE(opened, 3);
    QVERIFY2(dialogsQuestion.text.contains(u"already exists"), qPrintable(dialogsQuestion.text));
    QCOMPARE(result.title, u"Great!"_qs);
    QCOMPARE(readFile(u"fire.scp"_qs), QByteArray("NAME=fire"));
}

void TestSave::ctrlSSaves()
{
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    QWidget *window = t.shell.window(Window::frmCode);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    t.shell.scriptWindow()->setScriptText(u"NAME=fire"_qs);
    auto *nameField = t.control<QLineEdit>(Window::frmCode, "txtName");
    nameField->setText(u"fire.scp"_qs);
    for (QWidget *focus : {static_cast<QWidget *>(t.scriptBox()), static_cast<QWidget *>(nameField)}) {
        // A shortcut needs its window active; the box before took that away.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        focus->setFocus();
        SeenBox result;
        QCOMPARE(answeringModals([&] { QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier); },
                                 {pressOnBox(result)}),
                 1);
        QCOMPARE(result.title, u"Great!"_qs);
    }
    QCOMPARE(readFile(u"fire.scp"_qs), QByteArray("NAME=fire"));
    QCOMPARE(t.script(), u"NAME=fire"_qs); // the key typed nothing
    QCOMPARE(nameField->text(), u"fire.scp"_qs);
}

QTEST_MAIN(TestSave)
#include "tst_save.moc"
