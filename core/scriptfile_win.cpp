// Saving and opening a script on Windows: the Read-only attribute, files
// other programs keep open, the attributes a rename does not carry, and
// paths past MAX_PATH for the calls Qt does not make for us.

#include "scriptfile_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <io.h>
#include <windows.h>

#include <string>

namespace ScriptFileParts {

namespace {

// How long a file another program keeps to itself is waited for: long
// enough for an editor or a virus scanner to let go, short enough to wait
// for in a window.
constexpr int sharedWaitSteps = 20;
constexpr DWORD sharedWaitStepMs = 100;

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The path as the wide API takes it at any length: from MAX_PATH on it
// needs the \\?\ form, which takes only '\' and a whole path.
std::wstring apiPath(const QString &fileName)
{
    QString path = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()));
    if (path.size() >= MAX_PATH - 12 && !path.startsWith(u"\\\\?\\")) {
        if (path.startsWith(u"\\\\"))
            path = u"\\\\?\\UNC\\"_qs + path.sliced(2);
        else
            path = u"\\\\?\\"_qs + path;
    }
    return path.toStdWString();
}

HANDLE handleOf(QFileDevice &file)
{
    return HANDLE(_get_osfhandle(file.handle()));
}

HANDLE openExisting(const QString &fileName, DWORD access, DWORD flags = 0)
{
    return ::CreateFileW(apiPath(fileName).c_str(), access, shareAll, nullptr, OPEN_EXISTING, flags, nullptr);
}

bool sharingRefused(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

FileStamp stampFrom(const BY_HANDLE_FILE_INFORMATION &info)
{
    // FILETIME counts 100 ns from 1601.
    const qint64 ticks = (qint64(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    return {quint64(info.dwVolumeSerialNumber), (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
            (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow, (ticks - 116444736000000000LL) * 100};
}

std::optional<FileStamp> stampOfHandle(HANDLE h)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (h == INVALID_HANDLE_VALUE || ::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return stampFrom(info);
}

} // namespace

QString systemError()
{
    wchar_t *text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, ::GetLastError(), 0, reinterpret_cast<wchar_t *>(&text), 0,
                                          nullptr);
    QString said = length ? QString::fromWCharArray(text, int(length)).trimmed() : QString();
    ::LocalFree(text);
    if (said.isEmpty())
        said = Texts::tr("Windows gave no reason");
    return said.endsWith(u'.') ? said : said + u'.';
}

Existing existingAt(const QString &fileName)
{
    Existing e;
    // Links followed, as a save follows them.
    const HANDLE h = openExisting(fileName, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
    if (h == INVALID_HANDLE_VALUE)
        return e;
    e.exists = true;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(h, &info);
    e.folder = known && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    e.regular = known && !e.folder && ::GetFileType(h) == FILE_TYPE_DISK;
    e.attributes = known ? info.dwFileAttributes : 0;
    ::CloseHandle(h);
    // A program that holds the file open without letting it be deleted keeps
    // a rename from replacing it; the file is then written in place.
    bool renameRefused = false;
    const HANDLE probe = openExisting(fileName, DELETE);
    if (probe == INVALID_HANDLE_VALUE)
        renameRefused = sharingRefused(::GetLastError());
    else
        ::CloseHandle(probe);
    e.replaceable = known && info.nNumberOfLinks <= 1 && !renameRefused;
    return e;
}

std::optional<SaveOutcome> refusedAtOnce(const QString &fileName)
{
    const DWORD attributes = ::GetFileAttributesW(apiPath(fileName).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt; // a new file, or a folder: the usual reasons apply
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return failure(fileName, Texts::tr("The file is read-only (its Read-only attribute is set in its "
                                           "Properties); it was left as it was."));
    // An editor or a virus scanner often holds a file for a moment.
    for (int step = 0; step < sharedWaitSteps; ++step) {
        const HANDLE h = openExisting(fileName, GENERIC_READ | GENERIC_WRITE);
        if (h != INVALID_HANDLE_VALUE) {
            ::CloseHandle(h);
            return std::nullopt;
        }
        if (!sharingRefused(::GetLastError()))
            return std::nullopt;
        ::Sleep(sharedWaitStepMs);
    }
    return failure(fileName, Texts::tr("Another program has it open and lets no other program write it; close it "
                                       "there, then save again. It was left as it was."));
}

QString heldByAnother(QFile &file)
{
    OVERLAPPED whole{};
    if (!::LockFileEx(handleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                      &whole)
        && ::GetLastError() == ERROR_LOCK_VIOLATION)
        return Texts::tr("Another program is writing it; save again once it is done.");
    // The lock goes with the handle when the file is closed.
    return {};
}

bool writableOnly(const QString &)
{
    // Windows has no mode that lets a file be written but not read by the
    // same user that a save would meet.
    return false;
}

bool madeLike(QSaveFile &, const Existing &)
{
    return true;
}

void keptAfterRename(const QString &fileName, const Existing &old)
{
    // The new file has the folder's defaults; these are the old file's own.
    constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (!(old.attributes & kept))
        return;
    const std::wstring path = apiPath(fileName);
    const DWORD now = ::GetFileAttributesW(path.c_str());
    if (now != INVALID_FILE_ATTRIBUTES)
        ::SetFileAttributesW(path.c_str(), (now & ~FILE_ATTRIBUTE_NORMAL) | (old.attributes & kept));
}

bool synced(QFileDevice &file)
{
    if (::FlushFileBuffers(handleOf(file)))
        return true;
    // Such a handle cannot be flushed at all (a device): nothing is lost.
    const DWORD error = ::GetLastError();
    return error == ERROR_INVALID_FUNCTION || error == ERROR_INVALID_HANDLE;
}

void syncFolder(const QString &)
{
    // NTFS keeps a new name in its journal; Windows flushes no folder for
    // a program without the backup right.
}

std::optional<FileStamp> stampOfOpen(QFileDevice &file)
{
    return stampOfHandle(handleOf(file));
}

QString openRegular(const QString &fileName, QFile &file, qint64 &size, std::optional<FileStamp> &stamp)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return Texts::tr("There is no such file.");
    if (info.isDir())
        return Texts::tr("It is a folder, not a file.");
    if (!info.isFile())
        return Texts::tr("It is a device or a pipe, not a file.");
    file.setFileName(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    stamp = stampOfOpen(file);
    if (!stamp) {
        file.close();
        return Texts::tr("It is a device or a pipe, not a file.");
    }
    size = stamp->size;
    return {};
}

} // namespace ScriptFileParts

std::optional<FileStamp> stampOf(const QString &fileName)
{
    const HANDLE h = ScriptFileParts::openExisting(fileName, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
    const std::optional<FileStamp> stamp = ScriptFileParts::stampOfHandle(h);
    if (h != INVALID_HANDLE_VALUE)
        ::CloseHandle(h);
    return stamp;
}
