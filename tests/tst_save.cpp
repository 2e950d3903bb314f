// Saving from the script window: exactly the shown text, the success box only
// once the file is complete, and every failure reported without touching the
// window or the file that was there.
// One file, long: every case is one save, from the window or from saveScript,
// and the table of targets keeps each row beside the set-up function it names.

#include "testfiles.h"
#include "testsupport.h"

#include "core/filenames.h"
#include "core/scriptfile.h"

Q_DECLARE_METATYPE(ScriptForm)

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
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
        // Set only after the flag is on, so a skipped test has nothing to take back. Without the
        // undo, the temporary folder could not be removed.
        undo.set(u"chattr"_qs, {u"-i"_qs, folder});
    } else {
        // Read and enter without write: files inside can still be opened by name, but no entry can
        // be made or removed.
        if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner))
            return u"the folder's permissions cannot be changed"_qs;
        // Gives the owner write permission again, which is needed to empty the folder at the end.
        undo.set(u"chmod"_qs, {u"700"_qs, folder});
    }
    return std::nullopt;
}

// Binds the folder onto itself, which turns it into a mount point, and then remounts that one
// read-only; the disk around it stays writable. The umount is registered between the two steps, so
// a remount that fails leaves no bind mount behind. An old file must be written before this call.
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
    // The failing texts are 64 * 1024 bytes, four times what this disk holds. The mount hides
    // whatever the folder held, so callers write the old file after this call, the reverse of
    // mountReadOnly.
    if (!run(u"mount"_qs, {u"-t"_qs, u"tmpfs"_qs, u"-o"_qs, u"size=16k"_qs, u"tmpfs"_qs, folder}))
        return u"mounting a tmpfs is not permitted here"_qs;
    undo.set(u"umount"_qs, {folder});
    return std::nullopt;
}

// Returns the node's data, or st_mode 0 if there is nothing to be found. A real node has its type
// in st_mode, so 0 cannot be mistaken for one. With followLinks false it describes a link itself,
// not what the link leads to.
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
    // System brings in FIFOs, sockets, device nodes and broken links, and Hidden brings in dot
    // files. Without them a leftover of a save could go unnoticed.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
}

// Works as another user until the test ends (for a file whose owner cannot be
// kept); needs root.
class OtherUser
{
public:
    OtherUser() = default;
    // Two copies would both believe that they have to switch back, and the first one destroyed
    // would end the other's turn as well.
    Q_DISABLE_COPY_MOVE(OtherUser)
    ~OtherUser()
    {
        // The cases after this one must not run as the other user.
        if (m_active && ::seteuid(0) != 0)
            qFatal("cannot work as root again");
    }
    // Changes the effective user alone. The real user stays root, which is what permits the way
    // back. If the switch is refused, m_active stays false and the destructor does nothing.
    bool become(uid_t uid)
    {
        m_active = ::seteuid(uid) == 0;
        return m_active;
    }
    void leave()
    {
        // m_active becomes false only if the switch back worked. After a failure it stays true, so
        // the destructor tries once more and ends the program if that fails too.
        if (m_active)
            m_active = ::seteuid(0) != 0;
    }

private:
    bool m_active = false;
};

// What goes wrong in failureSaysWhatFailedAndLosesNothing. Each value has a case in its switch
// that sets the name and builds the folder, file or mount it needs.
enum class Fault { LeadingSpace, TrailingSpace, OnlyASpace, MissingFolder,
                   Folder, NoPermission, ReadOnlyDisk, LockedFile, FullDisk, FullDiskShortText };


// What saveTargets saves into, as a set-up leaves it: the name saved, the
// text, and what to check afterwards. Its members are undone in reverse
// order: the other program's lock, then working as root again, then a mount
// or an attribute.
struct SaveScene
{
    explicit SaveScene(const QString &folder) : top(folder), folder(folder) {}
    Q_DISABLE_COPY_MOVE(SaveScene)

    QString top; // the test's folder, the current one
    bool root = geteuid() == 0;
    QByteArray old = "the file that was there\r\n";
    QString text = u"[ITEMDEF i_fire_arms]\r\nNAME=fire Arms"_qs;
    QString name = u"fire.scp"_qs;
    QString folder;           // where nothing may be left aside or taken away
    QString otherName = {};   // a second name of the same file
    bool sameFile = false;    // written in place: same inode afterwards
    QString reason = {};      // completed by a set-up that names a file
    QList<std::pair<QString, QByteArray>> untouched = {}; // other files and their bytes
    std::optional<QString> skip = {}; // why it cannot be set up here
    Undo undo;
    OtherUser otherUser;
    QFile otherWriter; // holds the lock another program would
};

// Each makes what a row saves into, in the current folder.
using SetUp = void (*)(SaveScene &);

void fifo(SaveScene &s)
{
    QCOMPARE(::mkfifo("fire.fifo", 0644), 0);
    s.name = u"fire.fifo"_qs;
}

void linkToFifo(SaveScene &s)
{
    QCOMPARE(::mkfifo("fire.fifo", 0644), 0);
    QVERIFY(QFile::link(u"fire.fifo"_qs, u"fire.scp"_qs));
    s.otherName = u"fire.fifo"_qs;
}

void deviceNode(SaveScene &s)
{
    if (!s.root) {
        s.skip = u"making a device node needs root"_qs;
        return;
    }
    // /dev/null's own numbers, in a folder of the test's.
    QCOMPARE(::mknod("fire.scp", S_IFCHR | 0666, makedev(1, 3)), 0);
}

void socketNode(SaveScene &)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "fire.scp");
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    QVERIFY(bound);
}

void foreignOwner(SaveScene &s)
{
    if (!s.root) {
        s.skip = u"a file owned by another user needs root"_qs;
        return;
    }
    writeFile(s.name, s.old);
    QCOMPARE(::chown("fire.scp", 65534, 65534), 0);
    QCOMPARE(::chmod("fire.scp", 0640), 0);
}

void readOnlyFile(SaveScene &s)
{
    writeFile(s.name, s.old);
    QCOMPARE(::chmod("fire.scp", 0444), 0);
}

// Root's file of the mode given, in a folder all may write, saved by nobody:
// the file aside could not be given root as its owner.
void rootsSharedFileSavedByNobody(SaveScene &s, mode_t mode)
{
    QCOMPARE(::chmod(QFile::encodeName(s.top).constData(), 0755), 0);
    QVERIFY(QDir().mkdir(u"shared"_qs));
    QCOMPARE(::chmod("shared", 0777), 0);
    s.folder = QDir(s.top).filePath(u"shared"_qs);
    s.name = u"shared/fire.scp"_qs;
    writeFile(s.name, s.old);
    QCOMPARE(::chmod("shared/fire.scp", mode), 0);
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody || !s.otherUser.become(nobody->pw_uid))
        s.skip = u"cannot work as nobody here"_qs;
}

void ownerCannotBeKept(SaveScene &s)
{
    if (!s.root) {
        s.skip = u"a file owned by another user needs root"_qs;
        return;
    }
    // Writable by all: written in place.
    rootsSharedFileSavedByNobody(s, 0666);
    s.sameFile = true;
}

void writeOnlyForTheSaver(SaveScene &s)
{
    if (!s.root) {
        s.skip = u"a file that its saver may write but not read needs another user's file, which needs root"_qs;
        return;
    }
    // 622: written in place only once its old text is read.
    rootsSharedFileSavedByNobody(s, 0622);
}

void hardLink(SaveScene &s)
{
    writeFile(s.name, s.old);
    QCOMPARE(::link("fire.scp", "other.scp"), 0);
    s.otherName = u"other.scp"_qs;
    s.sameFile = true;
}

void closedFolder(SaveScene &s, bool fileExists)
{
    s.folder = QDir(s.top).filePath(u"closed"_qs);
    QVERIFY(QDir().mkdir(s.folder));
    s.name = u"closed/fire.scp"_qs;
    if (fileExists) {
        writeFile(s.name, s.old);
        s.sameFile = true;
    }
    s.skip = closeFolder(s.folder, s.root, s.undo);
}

void closedFolderExistingFile(SaveScene &s)
{
    closedFolder(s, true);
}

void closedFolderNewFile(SaveScene &s)
{
    closedFolder(s, false);
}

void readOnlyBindMount(SaveScene &s)
{
    s.folder = QDir(s.top).filePath(u"ro"_qs);
    QVERIFY(QDir().mkdir(s.folder));
    s.name = u"ro/fire.scp"_qs;
    writeFile(s.name, s.old);
    s.skip = mountReadOnly(s.folder, s.root, s.undo);
}

void fullDisk(SaveScene &s)
{
    s.folder = QDir(s.top).filePath(u"small"_qs);
    QVERIFY(QDir().mkdir(s.folder));
    if ((s.skip = mountSmallDisk(s.folder, s.root, s.undo)))
        return;
    s.name = u"small/fire.scp"_qs;
    writeFile(s.name, s.old);
    s.text = QString(64 * 1024, u'x'); // more than the disk holds
}

void fullDiskHardLink(SaveScene &s)
{
    fullDisk(s);
    if (s.skip)
        return;
    // Written in place: the start of the old text is overwritten before the
    // disk runs out, and must be written back.
    QCOMPARE(::link("small/fire.scp", "small/other.scp"), 0);
    s.otherName = u"small/other.scp"_qs;
    s.sameFile = true;
}

void loopingLink(SaveScene &)
{
    QVERIFY(QFile::link(u"other.scp"_qs, u"fire.scp"_qs));
    QVERIFY(QFile::link(u"fire.scp"_qs, u"other.scp"_qs));
}

void linkIntoMissingFolder(SaveScene &)
{
    QVERIFY(QFile::link(u"nowhere/fire.scp"_qs, u"fire.scp"_qs));
}

void loopingFolderLink(SaveScene &s)
{
    QVERIFY(QFile::link(u"loop"_qs, u"loop"_qs));
    s.name = u"loop/fire.scp"_qs;
}

void linkToNewFile(SaveScene &s)
{
    QVERIFY(QDir().mkdir(u"real"_qs));
    QVERIFY(QFile::link(u"real/fire.scp"_qs, u"fire.scp"_qs));
    s.otherName = u"real/fire.scp"_qs;
}

void hardLinkBeingWritten(SaveScene &s)
{
    writeFile(s.name, s.old);
    QCOMPARE(::link("fire.scp", "other.scp"), 0);
    s.otherName = u"other.scp"_qs;
    s.otherWriter.setFileName(s.name);
    QVERIFY(s.otherWriter.open(QIODevice::ReadOnly));
    QCOMPARE(::flock(s.otherWriter.handle(), LOCK_EX | LOCK_NB), 0);
}

void leftoverCopy(SaveScene &s)
{
    writeFile(s.name, s.old);
    QCOMPARE(::link("fire.scp", "other.scp"), 0);
    s.otherName = u"other.scp"_qs;
    const QByteArray before = "the text before a save that was cut short";
    writeFile(keptCopyName(s.name), before);
    s.reason += keptCopyName(s.name) + u"\" beside it holds its text from before."_qs;
    s.untouched.append({keptCopyName(s.name), before});
}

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
Q_DECLARE_METATYPE(SetUp)
Q_DECLARE_METATYPE(Change)

class TestSave : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void savesExactlyTheShownText();
    void savedNameWindowsCannotKeepSaysSo();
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
    void undoBringsBackTheFileName();
    void anotherMetalOverAHookedOneOnlyOnPurpose();
    void wildcardOrEmptyNameOpensTheSaveDialog_data();
    void wildcardOrEmptyNameOpensTheSaveDialog();
    void saveDialogStartsWhereTheLastSaveWent();
    void saveDialogsOwnQuestionCounts();
    void ctrlSSaves();
    void openedAndSavedUnchangedIsTheSameBytes_data();
    void openedAndSavedUnchangedIsTheSameBytes();
    void editsOfAnOpenedFileKeepItsForm();
    void openRefusesWhatIsNoScript_data();
    void openRefusesWhatIsNoScript();
    void ctrlOOpensTheDialog();

private:
    // Presses Save with name in txtName, agrees if asked whether to replace
    // the file, and returns the box that reports the outcome.
    SeenBox save(TestShell &t, const QString &name, const std::function<void()> &whileOpen = {},
                 int *asked = nullptr)
    {
        t.control<QLineEdit>(Window::frmCode, "txtName")->setText(name);
        SeenBox result, question;
        int questions = 0;
        // Sorts the boxes by their buttons, which is why the same answer can be given twice. A box
        // with a Replace button is the question, and it is counted and agreed to. Anything else is
        // taken as the outcome and closed with OK, with whileOpen run on that one. So a question
        // followed by a result works, and so does a result alone.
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
        // Set anew by each call and not added up, so one variable can read 1 after a first save
        // and 0 after the next.
        if (asked)
            *asked = questions;
        return result;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previous;
    PrivateSettings m_settings; // the save dialog's history among them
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
    // Leaves the folder before it is deleted. Otherwise the process would stand in a folder that
    // is gone, and the next init would have no valid path to remember.
    QDir::setCurrent(m_previous);
    m_dir.reset();
}

void TestSave::savesExactlyTheShownText()
{
    TestShell t;
    t.shell.showWindow(Window::frmOres);
    t.click(Window::frmOres, "cmdGenerate");
    // Moves the cursor behind the generated text, so that the Return and the note are appended to
    // it.
    QTest::keyClick(t.scriptBox(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(t.scriptBox(), Qt::Key_Return);
    QTest::keyClicks(t.scriptBox(), u"; edited by hand"_qs);
    // The Return typed above has to appear as \r\n, like the line ends the generator writes.
    const QByteArray expected = readFile(QStringLiteral(KESTRITH_TEST_DATA "/ores_default.scp"))
        + "\r\n; edited by hand";
    // Compared before saving, so that a later difference in the file can be put down to the save.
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
    // Hidden files are listed too, so a temporary file left beside the script would fail the test.
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{u"fire"_qs});
    QCOMPARE(t.script().toUtf8(), expected);
    QCOMPARE(t.control<QLineEdit>(Window::frmCode, "txtName")->text(), u"fire"_qs);
    QVERIFY(t.isShown(Window::frmCode));
}

// Saved here, since a Linux shard may use the name, with Windows' reason
// beside where it went: the shard may be moved there.
void TestSave::savedNameWindowsCannotKeepSaysSo()
{
    TestShell t;
    t.shell.showWindow(Window::frmOres);
    t.click(Window::frmOres, "cmdGenerate");
    const SeenBox box = save(t, u"nul.scp"_qs);
    QCOMPARE(box.text, u"The file save was a success"_qs);
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY2(box.informativeText.startsWith(QDir::toNativeSeparators(m_dir->filePath(u"nul.scp"_qs))),
             qPrintable(box.informativeText));
    QVERIFY2(box.informativeText.contains(FileNames::windowsProblem(u"nul.scp"_qs)), qPrintable(box.informativeText));
    QCOMPARE(readFile(m_dir->filePath(u"nul.scp"_qs)), t.script().toUtf8());
}

void TestSave::replacesTheWholeFile()
{
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    // 5000 bytes against the 4 of the new text. A save that wrote over the start without cutting
    // the file would leave 4996 of them behind.
    writeFile(u"fire.scp"_qs, QByteArray(5000, 'x'));
    t.shell.scriptWindow()->setScriptText(u"A\r\nB"_qs);
    int asked = 0;
    QCOMPARE(save(t, u"fire.scp"_qs, {}, &asked).title, u"Great!"_qs);
    QCOMPARE(asked, 1); // a file this window did not write
    QCOMPARE(save(t, u"fire.scp"_qs, {}, &asked).title, u"Great!"_qs);
    QCOMPARE(asked, 0);
    QCOMPARE(readFile(u"fire.scp"_qs), QByteArray("A\r\nB"));

    // An empty script is still a script: the save must succeed and leave a file of 0 bytes.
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
    // Mode 640. A new file usually gets 644, so a save that makes a new file and forgets the old
    // mode would be noticed.
    const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(u"kept.scp"_qs, mode));
    QCOMPARE(save(t, u"kept.scp"_qs).title, u"Great!"_qs);
    // Qt also reports what the current user may do, in the bits of 0x0700. The mask keeps owner
    // (0x7000), group (0x0070) and other (0x0007) and drops those.
    const auto ownerGroupOther = QFile::Permissions(0x7077);
    QCOMPARE(QFile::permissions(u"kept.scp"_qs) & ownerGroupOther, mode);

    QVERIFY(QDir().mkdir(u"real"_qs));
    writeFile(u"real/target.scp"_qs, "old");
    QVERIFY(QFile::link(u"real/target.scp"_qs, u"link.scp"_qs));
    QCOMPARE(save(t, u"link.scp"_qs).title, u"Great!"_qs);
    // Two things can go wrong with a link: a plain file takes its place, which this line catches,
    // or the target keeps its old text, which the next one catches.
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
    // Root is stopped by the immutable flag and anyone else by the permission bits. The system
    // words the two refusals differently, so the expected reason depends on who runs the test.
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
    // The folder that is listed before and after the save. Cases that build a subfolder point it
    // there.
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
        // Has to happen before the mount becomes read-only.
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
        // Two ways to run out of space: 65536 bytes that can never fit in 16 KiB, or a short text
        // on a disk that the filler has used up.
        if (fault == Fault::FullDisk) {
            text = QString(64 * 1024, u'x'); // more than the disk holds
        } else {
            QFile filler(folder + u"/filler"_qs); // nothing left for even a short text
            QVERIFY(filler.open(QIODevice::WriteOnly));
            // QFile buffers what it is given and may notice a full disk only when it flushes, so
            // each KiB is flushed at once. The loop ends at the first one that does not fit.
            while (filler.write(QByteArray(1024, 'f')) == 1024 && filler.flush()) {
            }
        }
        name = u"small/fire.scp"_qs;
        break;
    }
    // Taken after the setup, so that the old file and the filler belong to the expected state.
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    TestShell t;
    t.shell.showWindow(Window::frmCode);
    t.shell.scriptWindow()->setScriptText(text);
    const SeenBox box = save(t, name);

    QVERIFY(box.shown);
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QList{QMessageBox::Ok});
    // The reason is looked for inside the text, as the name of the file and other words stand
    // around it.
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
    // Applies to the cases that put an old file there. In the others the comparison above has
    // already shown that no fire.scp appeared.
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
    // The wildcard is in the folder part, so the whole path has to be checked and not just the
    // last name.
    QTest::newRow("a wildcard folder") << "*/fire.scp" << "Could not save \"*/fire.scp\": A file name cannot contain * or ?.";
    QTest::newRow("only a space") << " " << "Could not save \" \": A file name cannot begin or end with a space.";
    QTest::newRow("a leading space") << " fire.scp" << "Could not save \" fire.scp\": A file name cannot begin or end with a space.";
    QTest::newRow("a trailing space") << "dir/fire.scp " << "Could not save \"dir/fire.scp \": A file name cannot begin or end with a space.";
    // A tab is refused with the same message as a space.
    QTest::newRow("a trailing tab") << "fire.scp\t" << "Could not save \"fire.scp\t\": A file name cannot begin or end with a space.";
}

void TestSave::refusesNamesNoOneMeansLiterally()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    // With the folder in place, the space at the end is the one thing left to refuse.
    if (name.startsWith(u"dir/"))
        QVERIFY(QDir().mkdir(u"dir"_qs));
    const SaveOutcome outcome = saveScript(name, u"NAME=fire"_qs);
    QVERIFY(!outcome.saved);
    QCOMPARE(outcome.message, message);
    QVERIFY(!QFileInfo::exists(name));
    // Catches a file made under another name, such as the given one with its spaces trimmed, which
    // the check by name would miss. The folder dir does not count, as only files are listed.
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestSave::saveTargets_data()
{
    QTest::addColumn<SetUp>("setUp");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("reason");
    const QString notAFile = u"It is a device or a pipe, not a file."_qs;
    const struct
    {
        const char *row;
        SetUp setUp;
        bool saved;
        QString reason;
    } rows[] = {
        {"FIFO", fifo, false, notAFile},
        {"symlink to a FIFO", linkToFifo, false, notAFile},
        {"device node", deviceNode, false, notAFile},
        {"socket", socketNode, false, notAFile},
        {"foreign owner nobody:nogroup 640", foreignOwner, true, {}},
        // Root may write it, and its mode stays; anyone else is refused.
        {"read-only file", readOnlyFile, geteuid() == 0, u"The file is read-only or locked."_qs},
        {"owner that cannot be kept", ownerCannotBeKept, true, {}},
        {"hard link", hardLink, true, {}},
        {"folder forbids new files, file exists", closedFolderExistingFile, true, {}},
        {"folder forbids new files, new file", closedFolderNewFile, false,
         u"The folder \"closed\" does not let a new file be made in it"_qs},
        {"read-only bind mount", readOnlyBindMount, false, u"The disk it is on is read-only."_qs},
        {"full disk", fullDisk, false, u"No space left on device."_qs},
        {"full disk, hard link", fullDiskHardLink, false, u"No space left on device."_qs},
        // Never a file in a link's place; the link and what is wrong are named.
        {"symlink that loops", loopingLink, false,
         u"It is a symbolic link that loops: following it never reaches a file."_qs},
        {"symlink into a missing folder", linkIntoMissingFolder, false,
         u"It is a symbolic link to \"nowhere/fire.scp\", and the folder \"nowhere\" does not exist."_qs},
        {"looping symlink as a folder on the way", loopingFolderLink, false,
         u"\"loop\" is a symbolic link that loops: following it never reaches a folder."_qs},
        {"symlink to a file yet to be made", linkToNewFile, true, {}},
        {"write-only for the saver (622), written in place", writeOnlyForTheSaver, false,
         u"Its old text cannot be read, so it could not be kept safe while the file is written; it was left as it was."_qs},
        {"hard link another program is writing", hardLinkBeingWritten, false,
         u"Another program is writing it; save again once it is done."_qs},
        {"hard link with a copy left by an unfinished save", leftoverCopy, false, u"A save into it did not finish, and \""_qs},
    };
    for (const auto &r : rows)
        QTest::newRow(r.row) << r.setUp << r.saved << r.reason;
}

// saveScript() on its own, as the window and the command line both call it:
// what is at the name afterwards, and what happened to its other names.
void TestSave::saveTargets()
{
    QFETCH(SetUp, setUp);
    QFETCH(bool, saved);
    QFETCH(QString, reason);
    SaveScene s(m_dir->path());
    s.reason = reason;
    setUp(s);
    if (QTest::currentTestFailed())
        return;
    if (s.skip)
        QSKIP(qPrintable(*s.skip));
    const QString &name = s.name;
    const struct stat before = statOf(name);
    const struct stat linkBefore = statOf(name, false);
    const QStringList entries = entriesOf(s.folder);

    const SaveOutcome outcome = saveScript(name, s.text);
    s.otherUser.leave(); // to read what is there now

    QCOMPARE(outcome.saved, saved);
    QCOMPARE(outcome.path, m_dir->filePath(name));
    if (!saved) {
        QVERIFY2(outcome.message.startsWith(QStringLiteral("Could not save \"") + name + u"\": "_qs), qPrintable(outcome.message));
        QVERIFY2(outcome.message.contains(s.reason), qPrintable(outcome.message));
    }
    QCOMPARE(entriesOf(s.folder), entries); // nothing left aside, nothing taken away
    const struct stat after = statOf(name);
    if (before.st_mode != 0) { // a link to a file yet to be made leads to one now
        QCOMPARE(after.st_mode, before.st_mode); // the same kind of node, the same mode
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
    }
    QCOMPARE(statOf(name, false).st_mode, linkBefore.st_mode); // a link stays a link
    if (S_ISCHR(before.st_mode))
        QCOMPARE(after.st_rdev, before.st_rdev);
    if (s.sameFile || !saved)
        QCOMPARE(after.st_ino, before.st_ino);
    const QByteArray expected = saved ? s.text.toUtf8() : s.old;
    if (S_ISREG(before.st_mode) || saved)
        QCOMPARE(readFile(name), expected);
    if (!s.otherName.isEmpty() && S_ISREG(statOf(s.otherName).st_mode)) {
        QCOMPARE(statOf(s.otherName).st_ino, after.st_ino);
        QCOMPARE(readFile(s.otherName), expected);
    }
    for (const auto &[file, bytes] : s.untouched)
        QCOMPARE(readFile(file), bytes);
}

// A save in place killed in the middle (its ftruncate held by a preloaded
// library, then kill -9) leaves the new text over the start of the old one;
// the old text is whole in the copy beside the file, which the next save
// leaves to the user. While it is held, it holds the file's lock.
void TestSave::crashInPlaceLeavesTheOldTextBeside()
{
    QByteArray old;
    // 10 lines of 12 bytes, 90 of 13 and 200 of 14 make 4090 bytes. The length matters: the part
    // beyond the new text shows later that the file was never cut.
    for (int i = 0; i < 300; ++i)
        old += "old line " + QByteArray::number(i) + "\r\n"; // longer than the new text
    writeFile(u"fire.scp"_qs, old);
    QCOMPARE(::link("fire.scp", "other.scp"), 0); // so it is written in place
    const QString copy = keptCopyName(u"fire.scp"_qs);
    // Fixes the name of the copy by hand once, since the other tests take whatever keptCopyName
    // gives.
    QCOMPARE(copy, m_dir->filePath(u"fire.scp.kestrith-backup"_qs));

    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps the child away from the settings of the user who runs the tests.
    env.insert(u"XDG_CONFIG_HOME"_qs, config.path());
    env.insert(u"LD_PRELOAD"_qs, QStringLiteral(HOLD_TRUNCATE_LIBRARY));
    // A file appearing here is the sign that the child is being held. It lies outside the test's
    // folder, so it does not show up in the list of entries at the end.
    env.insert(u"HOLD_FTRUNCATE_READY"_qs, config.filePath(u"held"_qs));
    // A sanitizer build would refuse a library loaded before its own.
    env.insert(u"ASAN_OPTIONS"_qs, env.value(u"ASAN_OPTIONS"_qs) + u":verify_asan_link_order=0"_qs);
    QProcess child;
    child.setProcessEnvironment(env);
    // The child inherits the current folder, so fire.scp is the file written above.
    child.start(QStringLiteral(KESTRITH_PROGRAM), {u"generate"_qs, u"ores"_qs, u"-o"_qs, u"fire.scp"_qs});
    QVERIFY(child.waitForStarted());
    // Ends on either event, so a child that fails early does not cost the full 20 seconds. The
    // next check tells the two apart and shows what the child printed.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(config.filePath(u"held"_qs)) || child.state() == QProcess::NotRunning,
                             20000);
    QVERIFY2(child.state() == QProcess::Running, child.readAllStandardError().constData());
    // A second writer meanwhile is refused, and changes nothing.
    const SaveOutcome meanwhile = saveScript(u"other.scp"_qs, u"NAME=second"_qs);
    // The second save went to other.scp, so its refusal shows that the lock is on the file and not
    // on one of its names.
    QVERIFY(!meanwhile.saved);
    QCOMPARE(meanwhile.message, u"Could not save \"other.scp\": Another program is writing it; save again once it is done."_qs);
    // kill() cannot be caught on Unix, so none of the child's own clean-up gets to run.
    child.kill();
    QVERIFY(child.waitForFinished());

    const QByteArray left = readFile(u"fire.scp"_qs);
    const QByteArray written = readFile(QStringLiteral(KESTRITH_TEST_DATA "/ores_default.scp"));
    // If the new text has n bytes, the first n are new and everything from byte n on is still old,
    // because the file had not been cut yet.
    QCOMPARE(left, written + old.mid(written.size()));
    QCOMPARE(readFile(copy), old);

    const SaveOutcome next = saveScript(u"fire.scp"_qs, u"NAME=fire"_qs);
    QVERIFY(!next.saved);
    QVERIFY2(next.message.contains(u"\""_qs + copy + u"\" beside it holds its text from before"_qs), qPrintable(next.message));
    // Neither file may change. A fresh copy made now would put the mixed text in place of the one
    // whole old text that is left.
    QCOMPARE(readFile(u"fire.scp"_qs), left);
    QCOMPARE(readFile(copy), old);

    // Once the user has dealt with it, saving goes on as before.
    QVERIFY(QFile::remove(copy));
    QVERIFY(saveScript(u"fire.scp"_qs, u"NAME=fire"_qs).saved);
    // Read through the second name: the save wrote in place again, so both names still lead to the
    // same file.
    QCOMPARE(readFile(u"other.scp"_qs), QByteArray("NAME=fire"));
    // A save that finishes takes its copy away again.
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
                if (const auto *shown = box->findChild<QLabel *>(QLatin1StringView(label))) // none when empty
                    seen.lines += shownLines(shown);
            for (QAbstractButton *b : box->buttons())
                if (const QString text = withoutAccessKey(b->text()); text == u"Replace"_qs || text == u"OK"_qs)
                    return b->click();
            box->close();
        };
    };
    Seen question, success, failure, notOpened;
    nameField->setText(deep + u'/' + file);
    QCOMPARE(answeringModals([&] { t.click(Window::frmCode, "cmdSave"); }, {look(question), look(success)}), 2);
    nameField->setText(deep + u"/missing/"_qs + file);
    QCOMPARE(answeringModals([&] { t.click(Window::frmCode, "cmdSave"); }, {look(failure)}), 1);
    QCOMPARE(answeringModals([&] { t.shell.scriptWindow()->openFile(deep + u"/missing-"_qs + file); },
                             {look(notOpened)}),
             1);
    QCOMPARE(notOpened.box.title, u"Open failed"_qs);
    QVERIFY2(notOpened.box.text.contains(QChar(0x2026))
                 && notOpened.box.text.endsWith(u"nnn.scp\": There is no such file."_qs),
             qPrintable(notOpened.box.text));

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
    for (const Seen *seen : {&question, &success, &failure, &notOpened}) {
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
    // A count of 1 shows that Cancel ended the matter: no box about a result came after the
    // question.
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
        // Reads the box anew, so the check of its text below cannot pass on what the first
        // question left behind.
        question = readBox(qobject_cast<QMessageBox *>(box));
        QTest::keyClick(box, Qt::Key_Return);
    };
    QCOMPARE(answeringModals([&] { QTest::mouseClick(saveButton, Qt::LeftButton); }, {pressReturn}), 1);
    QCOMPARE(question.text, u"Replace \"fire.scp\"?"_qs);
    QCOMPARE(readFile(u"fire.scp"_qs), QByteArray("old"));

    // Agreed this time, so a second box follows and reports the result.
    QCOMPARE(answeringModals([&] { QTest::mouseClick(saveButton, Qt::LeftButton); },
                             {pressOnBox(question, u"Replace"_qs), pressOnBox(result)}),
             2);
    QCOMPARE(result.title, u"Great!"_qs);
    QCOMPARE(readFile(u"fire.scp"_qs), QByteArray("NAME=fire"));

    // Written by this window now, also under another spelling of its name.
    t.shell.scriptWindow()->setScriptText(u"NAME=fire2"_qs);
    // This path has "/./" in it and is absolute, unlike the name used before. The window has to
    // recognise the file itself and not compare the typed text.
    t.control<QLineEdit>(Window::frmCode, "txtName")->setText(m_dir->filePath(u"./fire.scp"_qs));
    QCOMPARE(answeringModals([&] { QTest::mouseClick(saveButton, Qt::LeftButton); }, {pressOnBox(result)}), 1);
    QCOMPARE(result.title, u"Great!"_qs);
    QCOMPARE(readFile(u"fire.scp"_qs), QByteArray("NAME=fire2"));

    // A new file is never asked about, nor is it once written.
    int asked = -1;
    // asked starts at -1, a value that save never gives, so the 0 below is known to come from this
    // call.
    QCOMPARE(save(t, u"new.scp"_qs, {}, &asked).title, u"Great!"_qs);
    QCOMPARE(asked, 0);
    QCOMPARE(save(t, u"new.scp"_qs, {}, &asked).title, u"Great!"_qs);
    QCOMPARE(asked, 0);
    // Another window (a new run) asks again.
    TestShell next;
    // The file exists and was written by the other window, which counts for nothing here: this
    // window has not written it.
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

    // What the file must still hold after the user has pressed Cancel. The cases below change it
    // along with the file.
    QByteArray theirs = "NAME=mine";
    switch (change) {
    case Change::None:
        break;
    case Change::ReplacedByAnotherCopy: {
        TestShell other;
        other.shell.showWindow(Window::frmCode);
        other.shell.scriptWindow()->setScriptText(u"NAME=them"_qs);
        QCOMPARE(save(other, u"fire.scp"_qs, {}, &questions).title, u"Great!"_qs);
        // The second window is asked as well, since to it the file belongs to someone else.
        QCOMPARE(questions, 1);
        theirs = "NAME=them";
        break;
    }
    case Change::RewrittenSameSize: {
        const struct stat was = statOf(u"fire.scp"_qs);
        QFile f(u"fire.scp"_qs);
        // ReadWrite does not cut the file, so the inode and the size stay as they were.
        QVERIFY(f.open(QIODevice::ReadWrite));
        theirs = "NAME=them";
        // Both texts are 9 bytes long, and this keeps the size equal even if one of them is
        // edited. The size must not give the change away.
        theirs.resize(was.st_size, ' ');
        QCOMPARE(f.write(theirs), was.st_size);
        f.close();
        // Later than the save, whatever the file system's clock granularity.
        const struct timespec times[2] = {was.st_atim, {was.st_mtim.tv_sec + 2, was.st_mtim.tv_nsec}};
        QCOMPARE(::utimensat(AT_FDCWD, "fire.scp", times, 0), 0);
        // Makes sure that the file was rewritten and not replaced, so that this row differs from
        // the one with another copy.
        QCOMPARE(statOf(u"fire.scp"_qs).st_ino, was.st_ino);
        break;
    }
    case Change::Appended: {
        QFile f(u"fire.scp"_qs);
        QVERIFY(f.open(QIODevice::Append));
        // Ten bytes, two for \r\n and eight for the note, so the file grows from 9 to 19.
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
    // One box either way: the question, which is cancelled, or the success, which is closed with
    // OK.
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
    // Not the wording for a file the window never wrote, which says that it already exists.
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

// Each text goes with the file it was named for: undo and redo bring the
// name back with the text, and a file other than the one the window last
// opened or saved is asked about before it is replaced.
void TestSave::undoBringsBackTheFileName()
{
    writeFile(u"moonsilver.scp"_qs, "[ITEMDEF i_ingot_moonsilver]\r\nNAME=moonsilver Ingot");
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    ScriptWindow *window = t.shell.scriptWindow();
    auto *nameField = t.control<QLineEdit>(Window::frmCode, "txtName");
    QVERIFY(window->openFile(u"moonsilver.scp"_qs));
    const QString moonsilver = t.script();
    window->setScriptText(u"NAME=test"_qs, {}, u"test.scp"_qs); // as the metal window names its file
    QCOMPARE(nameField->text(), u"test.scp"_qs);

    QTest::keyClick(t.scriptBox(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(t.script(), moonsilver);
    QCOMPARE(nameField->text(), u"moonsilver.scp"_qs);
    QTest::keyClick(t.scriptBox(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(t.script(), u"NAME=test"_qs);
    QCOMPARE(nameField->text(), u"test.scp"_qs);
    int asked = -1;
    QCOMPARE(save(t, nameField->text(), {}, &asked).title, u"Great!"_qs);
    QCOMPARE(asked, 0);

    // A name typed over the one a text came with is the one undo goes back to.
    window->setScriptText(u"NAME=other"_qs);
    nameField->setText(u"other.scp"_qs);
    window->setScriptText(u"NAME=third"_qs, {}, u"third.scp"_qs);
    QTest::keyClick(t.scriptBox(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(nameField->text(), u"other.scp"_qs);
    QTest::keyClick(t.scriptBox(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(nameField->text(), u"test.scp"_qs);
    QTest::keyClick(t.scriptBox(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(t.script(), moonsilver);
    QCOMPARE(nameField->text(), u"moonsilver.scp"_qs);

    // Opened, but test.scp was saved since: the window holds another file now.
    t.scriptBox()->insertPlainText(u"x"_qs);
    SeenBox question;
    QCOMPARE(answeringModals([&] { t.click(Window::frmCode, "cmdSave"); }, {pressOnBox(question, u"Cancel"_qs)}), 1);
    QCOMPARE(question.title, u"Replace file"_qs);
    QCOMPARE(question.text, u"Replace \"moonsilver.scp\"?"_qs);
    QCOMPARE(readFile(u"moonsilver.scp"_qs), QByteArray("[ITEMDEF i_ingot_moonsilver]\r\nNAME=moonsilver Ingot"));
}

// A file that holds a metal hooked into the shard is replaced by another
// text only with "Replace Anyway", and then with no second question.
void TestSave::anotherMetalOverAHookedOneOnlyOnPurpose()
{
    const QByteArray hooked = "[ITEMDEF i_ingot_moonsilver]\r\nNAME=moonsilver Ingot\r\n\r\n"
                              "[REGIONTYPE r_default_rock t_rock]\r\nRESOURCES=2.0 mr_moonsilver";
    writeFile(u"moonsilver.scp"_qs, hooked);
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    t.shell.scriptWindow()->setScriptText(u"[ITEMDEF i_ingot_test]\r\nNAME=test Ingot"_qs);
    t.control<QLineEdit>(Window::frmCode, "txtName")->setText(u"moonsilver.scp"_qs);
    SeenBox refused;
    QCOMPARE(answeringModals([&] { t.click(Window::frmCode, "cmdSave"); }, {pressOnBox(refused, u"Cancel"_qs)}), 1);
    QCOMPARE(refused.title, u"Replace a hooked metal"_qs);
    QCOMPARE(refused.text, u"\"moonsilver.scp\" holds another metal, hooked into the shard (its ingot is "
                           "\"moonsilver Ingot\")."_qs);
    QVERIFY(refused.informativeText.startsWith(u"Saving this script over it takes away its "
                                               "[REGIONTYPE r_default_rock t_rock], "_qs));
    QCOMPARE(refused.defaultButtonText, u"Cancel"_qs);
    QCOMPARE(refused.buttonTexts.size(), 2);
    QCOMPARE(readFile(u"moonsilver.scp"_qs), hooked);

    SeenBox result;
    QCOMPARE(answeringModals([&] { t.click(Window::frmCode, "cmdSave"); },
                             {pressOnBox(refused, u"Replace Anyway"_qs), pressOnBox(result)}),
             2);
    QCOMPARE(result.title, u"Great!"_qs);
    QCOMPARE(readFile(u"moonsilver.scp"_qs), QByteArray("[ITEMDEF i_ingot_test]\r\nNAME=test Ingot"));
}

void TestSave::wildcardOrEmptyNameOpensTheSaveDialog_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");   // in the dialog; empty: cancel it
    QTest::addColumn<QString>("savedAs"); // in the current folder
    // The dialog adds .scp to a name without a suffix; the row with fire.txt shows that a given
    // suffix is kept.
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
    // Records what the dialog offers before it types or cancels, because the dialog is gone by the
    // time of the checks.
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
        // The name Qt gives to the input field of its own file dialog. A native dialog has no such
        // child, which is why initTestCase turns those off.
        auto *edit = dialog->findChild<QLineEdit *>(u"fileNameEdit"_qs);
        QVERIFY(edit);
        edit->clear();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    // In the cancelled row the second answer is never used, and the count is 1.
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
    // The name field takes over the full path of the chosen file, whatever was typed in the
    // dialog.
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
                        // Closed without a choice, as only the folder it starts in matters.
                        modal->close();
                    }});
    // The current folder is still the one above scripts, so this path can only come from the save
    // before.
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
        // Typed without a suffix, yet the question must come for fire.scp: the suffix has to be
        // added before the dialog looks for an existing file.
        QTest::keyClicks(edit, u"fire"_qs);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    const int opened = answeringModals([&] { t.click(Window::frmCode, "cmdSave"); },
                                       {inDialog, pressOnBox(dialogsQuestion, u"Yes"_qs), pressOnBox(result)});
    // The dialog, its own question and the result. If the window asked as well, its question would
    // stand where the result is expected.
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
    // Tried with the focus in each of the two text fields, since a field that has the focus sees
    // the key first and could keep it.
    for (QWidget *focus : {static_cast<QWidget *>(t.scriptBox()), static_cast<QWidget *>(nameField)}) {
        // A shortcut needs its window active; the box before took that away.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        focus->setFocus();
        SeenBox result;
        // The second round saves over the file this window has just written, so it too opens a
        // single box.
        QCOMPARE(answeringModals([&] { QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier); },
                                 {pressOnBox(result)}),
                 1);
        QCOMPARE(result.title, u"Great!"_qs);
    }
    QCOMPARE(readFile(u"fire.scp"_qs), QByteArray("NAME=fire"));
    QCOMPARE(t.script(), u"NAME=fire"_qs); // the key typed nothing
    QCOMPARE(nameField->text(), u"fire.scp"_qs);
}

void TestSave::openedAndSavedUnchangedIsTheSameBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ScriptForm>("form");
    const ScriptForm crlf, lf{ScriptForm::Encoding::Utf8, ScriptForm::LineEnd::Lf};
    const ScriptForm latin1{ScriptForm::Encoding::Latin1, ScriptForm::LineEnd::CrLf};
    QTest::newRow("CR LF") << QByteArray("[ITEMDEF i_fire]\r\nNAME=fire\r\n") << crlf;
    QTest::newRow("LF") << QByteArray("[ITEMDEF i_fire]\nNAME=fire\n\n") << lf;
    QTest::newRow("Latin-1") << QByteArray("[ITEMDEF i_fire]\r\nNAME=\xe9p\xe9" "e\r\n") << latin1;
    QTest::newRow("Latin-1, LF") << QByteArray("NAME=\xe9p\xe9" "e\nVALUE=1\n")
                                 << ScriptForm{ScriptForm::Encoding::Latin1, ScriptForm::LineEnd::Lf};
    QTest::newRow("no last line end") << QByteArray("[ITEMDEF i_fire]\r\nNAME=fire") << crlf;
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xef\xbb\xbfNAME=\xc3\xa9p\xc3\xa9" "e\r\n") << crlf;
    QTest::newRow("CR alone") << QByteArray("NAME=fire\rVALUE=1\r")
                              << ScriptForm{ScriptForm::Encoding::Utf8, ScriptForm::LineEnd::Cr};
    QTest::newRow("empty") << QByteArray() << crlf;
}

// What Save writes of a file opened and left as it was is that file.
void TestSave::openedAndSavedUnchangedIsTheSameBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ScriptForm, form);
    writeFile(u"old.scp"_qs, bytes);
    TestShell t;
    t.shell.showWindow(Window::frmOres);
    t.click(Window::frmOres, "cmdGenerate");
    QVERIFY(t.shell.scriptWindow()->openFile(u"old.scp"_qs));
    QCOMPARE(t.shell.scriptWindow()->scriptForm(), form);
    auto *nameField = t.control<QLineEdit>(Window::frmCode, "txtName");
    QCOMPARE(nameField->text(), u"old.scp"_qs);
    QCOMPARE(t.shell.scriptWindow()->scriptBytes(), bytes);

    // Saved back without a question: it is the file opened.
    int asked = 0;
    const SeenBox box = save(t, nameField->text(), {}, &asked);
    QCOMPARE(box.title, u"Great!"_qs);
    QCOMPARE(asked, 0);
    QCOMPARE(readFile(u"old.scp"_qs), bytes);

    // The ore text it replaced is one Ctrl+Z away, written as before; Redo
    // brings the file's form back with its text.
    QTest::keyClick(t.scriptBox(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(t.script().startsWith(u"/////////////ORES SECTION"_qs));
    QCOMPARE(t.shell.scriptWindow()->scriptForm(), ScriptForm{});
    QCOMPARE(t.shell.scriptWindow()->scriptBytes(), t.script().toUtf8());
    QTest::keyClick(t.scriptBox(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(t.shell.scriptWindow()->scriptBytes(), bytes);
}

// Lines typed into an opened file take its line end and its encoding; a
// character Latin-1 has no byte for makes the whole file UTF-8, losing none.
void TestSave::editsOfAnOpenedFileKeepItsForm()
{
    writeFile(u"lf.scp"_qs, "NAME=\xe9p\xe9" "e\nVALUE=1");
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    QVERIFY(t.shell.scriptWindow()->openFile(u"lf.scp"_qs));
    QTest::keyClick(t.scriptBox(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(t.scriptBox(), Qt::Key_Return);
    t.scriptBox()->insertPlainText(u"WEIGHT=\u00bd"_qs); // no key types it
    QCOMPARE(save(t, u"lf.scp"_qs).title, u"Great!"_qs);
    QCOMPARE(readFile(u"lf.scp"_qs), QByteArray("NAME=\xe9p\xe9" "e\nVALUE=1\nWEIGHT=\xbd"));

    t.scriptBox()->insertPlainText(u" \u2248"_qs);
    QCOMPARE(save(t, u"lf.scp"_qs).title, u"Great!"_qs);
    QCOMPARE(readFile(u"lf.scp"_qs), QByteArray("NAME=\xc3\xa9p\xc3\xa9" "e\nVALUE=1\nWEIGHT=\xc2\xbd \xe2\x89\x88"));

    // A generated text is the window's own again: UTF-8 with CR LF.
    t.shell.showWindow(Window::frmOres);
    t.click(Window::frmOres, "cmdGenerate");
    QCOMPARE(t.shell.scriptWindow()->scriptForm(), ScriptForm{});
    QVERIFY(t.shell.scriptWindow()->scriptBytes().contains("\r\n"));
}

void TestSave::openRefusesWhatIsNoScript_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << u"none.scp"_qs << u"There is no such file."_qs;
    QTest::newRow("folder") << u"folder.scp"_qs << u"It is a folder, not a file."_qs;
    QTest::newRow("FIFO") << u"fifo.scp"_qs << u"It is a device or a pipe, not a file."_qs;
    QTest::newRow("device") << u"/dev/null"_qs << u"It is a device or a pipe, not a file."_qs;
    const QLocale locale;
    QTest::newRow("over 50 MB") << u"big.scp"_qs
                                << u"It is %1 bytes, and a script Kestrith opens is at most %2 bytes (50 MB)."_qs.arg(
                                       locale.toString(largestOpenedScript + 1), locale.toString(largestOpenedScript));
    // Files a save would not give back byte for byte.
    const QString utf16 = u"It is written in UTF-16, and Kestrith (like the server) reads scripts in UTF-8 or "
                          "Latin-1: save it as UTF-8 in another editor first."_qs;
    QTest::newRow("UTF-16 with a mark") << u"utf16-mark.scp"_qs << utf16;
    QTest::newRow("UTF-16 big-endian with a mark") << u"utf16-be.scp"_qs << utf16;
    QTest::newRow("UTF-16 without a mark") << u"utf16.scp"_qs << utf16;
    QTest::newRow("binary") << u"binary.scp"_qs
                            << u"It holds NUL bytes, so it is not a script's text (it may be a binary file)."_qs;
    QTest::newRow("mixed line ends") << u"mixed.scp"_qs
                                     << u"Its lines end in more than one way (CR LF, LF or CR alone), and a save "
                                        "writes every line end the same way: make them alike in another editor first."_qs;
    QTest::newRow("line separator") << u"separator.scp"_qs
                                    << u"It holds characters that the script window shows as line breaks (U+2028, "
                                       "U+2029, U+FDD0 or U+FDD1), which a save would write as line ends."_qs;
}

// Refused with the reason, before anything is read: the window keeps its
// text, its name and its way of saving.
void TestSave::openRefusesWhatIsNoScript()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QVERIFY(QDir().mkdir(u"folder.scp"_qs));
    QCOMPARE(::mkfifo("fifo.scp", 0600), 0);
    {
        QFile big(u"big.scp"_qs);
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(largestOpenedScript + 1)); // sparse: no 50 MB written
    }
    const QString script = u"[ITEMDEF i_fire]\r\nNAME=fire \u00e9p\u00e9e\r\n"_qs;
    QByteArray le(reinterpret_cast<const char *>(script.utf16()), script.size() * 2);
    QByteArray be;
    for (qsizetype i = 0; i < le.size(); i += 2)
        be.append(le.at(i + 1)).append(le.at(i));
    writeFile(u"utf16-mark.scp"_qs, "\xff\xfe" + le);
    writeFile(u"utf16-be.scp"_qs, "\xfe\xff" + be);
    writeFile(u"utf16.scp"_qs, le);
    QByteArray binary("[ITEMDEF i_fire]\r\n");
    for (int i = 0; binary.size() < 20000; ++i)
        binary += char(i * 7 % 256);
    writeFile(u"binary.scp"_qs, binary);
    writeFile(u"mixed.scp"_qs, "[ITEMDEF i_fire]\r\nNAME=fire\nTYPE=t_ore\r\n");
    writeFile(u"separator.scp"_qs, "NAME=fire\xe2\x80\xa8" "Arms\r\n");
    TestShell t;
    t.shell.showWindow(Window::frmOres);
    t.click(Window::frmOres, "cmdGenerate");
    const QByteArray before = t.shell.scriptWindow()->scriptBytes();
    auto *nameField = t.control<QLineEdit>(Window::frmCode, "txtName");
    SeenBox box;
    bool opened = true;
    QCOMPARE(answeringModals([&] { opened = t.shell.scriptWindow()->openFile(name); }, {pressOnBox(box)}), 1);
    QVERIFY(!opened);
    QCOMPARE(box.title, u"Open failed"_qs);
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.text, u"Could not open \"%1\": %2"_qs.arg(name, reason));
    QCOMPARE(t.shell.scriptWindow()->scriptBytes(), before);
    QCOMPARE(nameField->text(), u"*.scp"_qs);
    QCOMPARE(t.shell.scriptWindow()->scriptForm(), ScriptForm{});
}

// Ctrl+O, or "Open…" in the text's menu, asks for a script as Save does.
void TestSave::ctrlOOpensTheDialog()
{
    writeFile(u"old.scp"_qs, "NAME=old\n");
    TestShell t;
    t.shell.showWindow(Window::frmCode);
    QWidget *window = t.shell.window(Window::frmCode);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    t.scriptBox()->setFocus();
    QStringList filters;
    bool opening = false;
    const Answer inDialog = [&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        filters = dialog->nameFilters();
        opening = dialog->acceptMode() == QFileDialog::AcceptOpen;
        auto *edit = dialog->findChild<QLineEdit *>(u"fileNameEdit"_qs);
        QVERIFY(edit);
        QTest::keyClicks(edit, u"old.scp"_qs);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    QCOMPARE(answeringModals([&] { QTest::keyClick(t.scriptBox(), Qt::Key_O, Qt::ControlModifier); }, {inDialog}), 1);
    QCOMPARE(filters, QStringList{u"Sphere scripts (*.scp)"_qs});
    QVERIFY(opening);
    QCOMPARE(t.script(), u"NAME=old\r\n"_qs);
    QCOMPARE(t.control<QLineEdit>(Window::frmCode, "txtName")->text(), QDir::toNativeSeparators(m_dir->filePath(u"old.scp"_qs)));

    // The menu shows the entry with its key.
    withScriptMenu(t, [](QMenu *menu) {
        auto *open = menu->findChild<QAction *>(u"actOpen"_qs);
        QVERIFY(open);
        QCOMPARE(open->text(), u"Open…"_qs);
        QCOMPARE(open->shortcut(), QKeySequence(QKeySequence::Open));
        QVERIFY(open->isEnabled());
    });
}

QTEST_MAIN(TestSave)
#include "tst_save.moc"
