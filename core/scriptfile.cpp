#include "scriptfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ScriptFile", text);
}

QString absolutePath(const QString &fileName)
{
    return QFileInfo(fileName).absoluteFilePath();
}

SaveOutcome failure(const QString &fileName, const QString &reason)
{
    return {false, tr("Could not save \"%1\": %2").arg(QDir::toNativeSeparators(fileName), reason),
            absolutePath(fileName)};
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno)) + u'.';
}

// The folder as the user named it, or the full path when the name had none.
QString folderOf(const QString &fileName)
{
    const QFileInfo info(fileName);
    const bool named = QDir::fromNativeSeparators(fileName).contains(u'/');
    return QDir::toNativeSeparators(named ? info.path() : info.absolutePath());
}

// Says in plain words why a file could not be opened or written.
QString reasonFor(const QString &fileName, const QFileDevice &file)
{
    const QFileInfo info(fileName);
    if (info.isDir())
        return tr("It is a folder, not a file.");
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return tr("The folder \"%1\" does not exist.").arg(folderOf(fileName));
    if (!folder.isDir())
        return tr("\"%1\" is not a folder.").arg(folderOf(fileName));
    const QStorageInfo storage(folder.absoluteFilePath());
    if (storage.isValid() && storage.isReadOnly())
        return tr("The disk it is on is read-only.");
    if (info.exists() && !info.isWritable())
        return tr("The file is read-only or locked.");
    QString system = file.errorString();
    if (system.endsWith(u'.'))
        system.chop(1);
    if (!info.exists() && !folder.isWritable())
        return tr("The folder \"%1\" does not let a new file be made in it (%2).").arg(folderOf(fileName), system);
    return system + u'.';
}

// What the name points to now, symbolic links followed.
struct Existing
{
    bool exists = false;
    bool regular = false;
    bool folder = false;
#ifdef Q_OS_UNIX
    struct stat st{};
#endif
};

Existing existingAt(const QString &fileName)
{
    Existing e;
#ifdef Q_OS_UNIX
    if (::stat(QFile::encodeName(fileName).constData(), &e.st) != 0)
        return e;
    e.exists = true;
    e.regular = S_ISREG(e.st.st_mode);
    e.folder = S_ISDIR(e.st.st_mode);
#else
    const QFileInfo info(fileName);
    e.exists = info.exists();
    e.regular = info.isFile();
    e.folder = info.isDir();
#endif
    return e;
}

// Writes all of bytes at the device's position; a fault comes back as its reason.
QString writeAll(QFileDevice &file, const QByteArray &bytes, const QString &fileName)
{
    // A write cut short is not reported as an error; the system said why.
    errno = 0;
    const qint64 written = file.write(bytes);
    if (written != bytes.size())
        return file.error() == QFileDevice::NoError && errno != 0 ? systemError() : reasonFor(fileName, file);
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return reasonFor(fileName, file);
    return {};
}

// The file's whole content becomes bytes, on the disk before this returns.
QString overwrite(QFile &file, const QByteArray &bytes, const QString &fileName)
{
    if (!file.seek(0))
        return reasonFor(fileName, file);
    if (QString fault = writeAll(file, bytes, fileName); !fault.isEmpty())
        return fault;
    if (!file.resize(bytes.size()))
        return reasonFor(fileName, file);
#ifdef Q_OS_UNIX
    // Some file systems report a full disk only here. One that cannot sync
    // at all says EINVAL, which costs nothing.
    if (::fsync(file.handle()) != 0 && errno != EINVAL)
        return systemError();
#endif
    return {};
}

// For a file that cannot be replaced by a new one: its old text is kept in
// memory and written back if anything goes wrong.
SaveOutcome writeInPlace(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return failure(fileName, reasonFor(fileName, file));
    const QByteArray old = file.readAll();
    if (file.error() != QFileDevice::NoError || old.size() != file.size())
        return failure(fileName, tr("Its text could not be read to be kept safe, so it was left as it was (%1).")
                                     .arg(file.errorString()));
    const QString fault = overwrite(file, bytes, fileName);
    if (fault.isEmpty())
        return {true, {}, absolutePath(fileName)};
    file.unsetError();
    const QString back = overwrite(file, old, fileName);
    if (back.isEmpty())
        return failure(fileName, fault);
    return failure(fileName, tr("%1 Its old text could not be written back either: %2").arg(fault, back));
}

#ifdef Q_OS_UNIX
// Gives the file being written aside the old file's owner, group and mode.
bool keepOwnerAndMode(int fd, const struct stat &old)
{
    struct stat now{};
    if (::fstat(fd, &now) != 0)
        return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    const mode_t mode = old.st_mode & 07777;
    return (now.st_mode & 07777) == mode || ::fchmod(fd, mode) == 0;
}
#endif

// Writes a new file beside the old one and renames it over; nothing when the
// file has to be written in place instead.
std::optional<SaveOutcome> writeAside(const QString &fileName, const QByteArray &bytes, const Existing &there)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        // Most often a folder that lets no new file be made, while the file
        // itself may be written.
        if (there.exists)
            return std::nullopt;
        return failure(fileName, reasonFor(fileName, file));
    }
#ifdef Q_OS_UNIX
    if (there.exists && !keepOwnerAndMode(file.handle(), there.st)) {
        file.cancelWriting();
        return std::nullopt;
    }
#endif
    // A short write or a failed flush can go unreported by commit() (a full
    // disk can even leave an emptied file), so every step is checked and the
    // write is abandoned on the first fault.
    if (const QString fault = writeAll(file, bytes, fileName); !fault.isEmpty()) {
        file.cancelWriting();
        return failure(fileName, fault);
    }
    if (!file.commit())
        return failure(fileName, reasonFor(fileName, file));
    return SaveOutcome{true, {}, absolutePath(fileName)};
}

} // namespace

SaveOutcome saveScript(const QString &fileName, const QString &text)
{
    return saveScriptBytes(fileName, text.toLocal8Bit());
}

SaveOutcome saveScriptBytes(const QString &fileName, const QByteArray &bytes)
{
    if (fileName.isEmpty())
        return {false, tr("Could not save the script: No file name was given."), {}};
    // "*.scp" is what the window offers before a name is typed; no name with
    // a wildcard is taken literally.
    if (fileName.contains(u'*') || fileName.contains(u'?'))
        return failure(fileName, tr("A file name cannot contain * or ?."));
    // Such a name looks like another one in every list of files.
    const QString base = QFileInfo(fileName).fileName();
    if (!base.isEmpty() && (base.front().isSpace() || base.back().isSpace()))
        return failure(fileName, tr("A file name cannot begin or end with a space."));

    const Existing there = existingAt(fileName);
    if (there.folder)
        return failure(fileName, tr("It is a folder, not a file."));
    // Writing aside would replace the node with a file, and opening it could
    // wait for a reader forever: neither is saving.
    if (there.exists && !there.regular)
        return failure(fileName, tr("It is a device or a pipe, not a file."));

#ifdef Q_OS_UNIX
    // A new file would leave the other names with the old text.
    if (there.exists && there.st.st_nlink > 1)
        return writeInPlace(fileName, bytes);
#endif
    if (std::optional<SaveOutcome> outcome = writeAside(fileName, bytes, there))
        return *outcome;
    return writeInPlace(fileName, bytes);
}
