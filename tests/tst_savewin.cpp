// Saving on Windows in Windows' own terms: the Read-only attribute, a file
// another program holds open (with and without leave to write or rename
// it), the attributes a rename does not carry, and a path past MAX_PATH.
// Built for Windows only; the same promises on Linux are tst_save's.

#include "core/scriptfile.h"
#include "testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

namespace {

const QByteArray oldText = "[ITEMDEF i_old]\r\nTYPE=t_normal";
const QString newText = u"[ITEMDEF i_new]\r\nTYPE=t_normal"_qs;

// A handle of another program's kind on the file, closed when it goes.
class Held
{
public:
    Held(const QString &path, DWORD share)
        : m_handle(::CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                                 GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr))
    {
    }
    ~Held()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_handle);
    }
    Q_DISABLE_COPY_MOVE(Held)
    bool isValid() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

DWORD attributesOf(const QString &path)
{
    return ::GetFileAttributesW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()));
}

bool setAttributes(const QString &path, DWORD attributes)
{
    return ::SetFileAttributesW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                                attributes);
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

class TestSaveWin : public QObject
{
    Q_OBJECT

private slots:
    void readOnlyRefused();
    void heldWithoutSharingRefused();
    void heldWithoutLeaveToRenameWrittenInPlace();
    void attributesKept();
    void longPath();
};

void TestSaveWin::readOnlyRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"starfire.scp"_qs);
    writeFile(path, oldText);
    QVERIFY(setAttributes(path, FILE_ATTRIBUTE_READONLY));
    const SaveOutcome outcome = saveScript(path, newText);
    setAttributes(path, FILE_ATTRIBUTE_NORMAL); // so that the folder can go
    QVERIFY(!outcome.saved);
    QVERIFY2(outcome.message.contains(u"read-only"_qs), qPrintable(outcome.message));
    QCOMPARE(readFile(path), oldText);
    QCOMPARE(entriesOf(dir.path()), QStringList{u"starfire.scp"_qs});
}

void TestSaveWin::heldWithoutSharingRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"starfire.scp"_qs);
    writeFile(path, oldText);
    SaveOutcome outcome;
    QElapsedTimer waited;
    {
        const Held editor(path, 0);
        QVERIFY(editor.isValid());
        waited.start();
        outcome = saveScript(path, newText);
    }
    QVERIFY(!outcome.saved);
    QVERIFY2(outcome.message.contains(u"Another program has it open"_qs), qPrintable(outcome.message));
    // Tried again for a while first, not refused at the first try.
    QVERIFY2(waited.elapsed() >= 1500, qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(readFile(path), oldText);
    QCOMPARE(entriesOf(dir.path()), QStringList{u"starfire.scp"_qs});
}

void TestSaveWin::heldWithoutLeaveToRenameWrittenInPlace()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"starfire.scp"_qs);
    writeFile(path, oldText);
    SaveOutcome outcome;
    {
        const Held editor(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
        QVERIFY(editor.isValid());
        outcome = saveScript(path, newText);
    }
    QVERIFY2(outcome.saved, qPrintable(outcome.message));
    QCOMPARE(readFile(path), newText.toUtf8());
    // No copy of the old text left beside it, and the stamp is the file's.
    QCOMPARE(entriesOf(dir.path()), QStringList{u"starfire.scp"_qs});
    QCOMPARE(outcome.stamp, stampOf(path));
}

void TestSaveWin::attributesKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"starfire.scp"_qs);
    writeFile(path, oldText);
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (!setAttributes(path, kept) || (attributesOf(path) & kept) != kept)
        QSKIP("this file system keeps no Hidden and System attributes");
    const SaveOutcome outcome = saveScript(path, newText);
    const DWORD after = attributesOf(path);
    setAttributes(path, FILE_ATTRIBUTE_NORMAL);
    QVERIFY2(outcome.saved, qPrintable(outcome.message));
    QCOMPARE(readFile(path), newText.toUtf8());
    QCOMPARE(after & kept, kept);
}

void TestSaveWin::longPath()
{
    QTemporaryDir dir;
    QString folder = dir.path();
    while (folder.size() < 300)
        folder += u"/a-folder-name-of-forty-characters-long-"_qs;
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + u"/starfire.scp"_qs;
    const SaveOutcome first = saveScript(path, newText);
    QVERIFY2(first.saved, qPrintable(first.message));
    // Again, over the file: the stamp and the attribute calls take the long form too.
    const SaveOutcome again = saveScript(path, newText + u"\r\nVALUE=1"_qs);
    QVERIFY2(again.saved, qPrintable(again.message));
    QVERIFY(again.stamp.has_value());
    QCOMPARE(again.stamp, stampOf(path));
    const OpenedScript opened = openScript(path);
    QVERIFY2(opened.text.has_value(), qPrintable(opened.message));
    QCOMPARE(*opened.text, newText + u"\r\nVALUE=1"_qs);
}

QTEST_GUILESS_MAIN(TestSaveWin)
#include "tst_savewin.moc"
