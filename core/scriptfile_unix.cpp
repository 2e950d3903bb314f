// Saving and opening a script on Linux and other POSIX systems: owners and
// modes, hard links, symbolic links, flock and fsync.

#include "scriptfile_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ScriptFileParts {

namespace {

FileStamp stampFrom(const struct stat &st)
{
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// What a symbolic link says, made a path from the current folder.
QString linkTarget(const QString &link)
{
    const QByteArray name = QFile::encodeName(link);
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(name.constData(), target.data(), target.size());
    if (length < 0 || length == target.size())
        return {};
    const QString text = QFile::decodeName(target.left(length));
    return QDir::isAbsolutePath(text) ? QDir::cleanPath(text)
                                      : QDir::cleanPath(QFileInfo(link).path() + u'/' + text);
}

} // namespace

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno)) + u'.';
}

Existing existingAt(const QString &fileName)
{
    Existing e;
    struct stat st{};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return e;
    e.exists = true;
    e.regular = S_ISREG(st.st_mode);
    e.folder = S_ISDIR(st.st_mode);
    e.replaceable = st.st_nlink <= 1;
    e.owner = st.st_uid;
    e.group = st.st_gid;
    e.mode = st.st_mode & 07777;
    return e;
}

// A symbolic link, at the name or on the way to it, that leads nowhere a file
// could be written: refused, since writing aside would put a file in the
// link's place, and a missing folder is best named as the link's.
std::optional<SaveOutcome> refusedAtOnce(const QString &fileName)
{
    struct stat st{};
    if (::stat(QFile::encodeName(fileName).constData(), &st) == 0)
        return std::nullopt;
    const int fault = errno;
    if (fault == ELOOP) {
        // The first part of the name that loops is the link to name.
        const QStringList parts = QDir::fromNativeSeparators(fileName).split(u'/');
        QString prefix;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            prefix += (i == 0 ? QString() : u"/"_qs) + parts.at(i);
            if (prefix.isEmpty() || i + 1 == parts.size())
                continue;
            if (::stat(QFile::encodeName(prefix).constData(), &st) != 0 && errno == ELOOP) {
                const QString link = QDir::toNativeSeparators(prefix);
                return failure(
                    fileName,
                    Texts::tr("\"%1\" is a symbolic link that loops: following it never reaches a folder.").arg(link),
                    {link});
            }
        }
        return failure(fileName, Texts::tr("It is a symbolic link that loops: following it never reaches a file."));
    }
    if (::lstat(QFile::encodeName(fileName).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return std::nullopt; // no link at the name: the usual reasons apply
    // Follow the chain to the name that is missing.
    QString target = fileName;
    for (int hops = 0; hops < 64; ++hops) {
        if (::lstat(QFile::encodeName(target).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        const QString next = linkTarget(target);
        if (next.isEmpty())
            break;
        target = next;
    }
    const QString shown = QDir::toNativeSeparators(target);
    const QFileInfo info(target);
    const QString folder = QDir::toNativeSeparators(info.path());
    if (fault == ENOENT && !QFileInfo::exists(info.path()))
        return failure(fileName, Texts::tr("It is a symbolic link to \"%1\", and the folder \"%2\" does not exist.")
                                     .arg(shown, folder), {shown, folder});
    if (fault == ENOENT)
        return std::nullopt; // a link to a file yet to be made: the file is made
    return failure(fileName, Texts::tr("It is a symbolic link to \"%1\", which cannot be reached: %2")
                                 .arg(shown, QString::fromLocal8Bit(std::strerror(fault)) + u'.'), {shown});
}

QString heldByAnother(QFile &file)
{
    // A file system without locks still saves.
    if (::flock(file.handle(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return Texts::tr("Another program is writing it; save again once it is done.");
    return {};
}

bool writableOnly(const QString &fileName)
{
    const QByteArray name = QFile::encodeName(fileName);
    const int fd = ::open(name.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool madeLike(QSaveFile &file, const Existing &old)
{
    const int fd = file.handle();
    struct stat now{};
    if (::fstat(fd, &now) != 0)
        return false;
    if ((now.st_uid != old.owner || now.st_gid != old.group) && ::fchown(fd, old.owner, old.group) != 0)
        return false;
    return (now.st_mode & 07777) == old.mode || ::fchmod(fd, mode_t(old.mode)) == 0;
}

void keptAfterRename(const QString &, const Existing &)
{
    // The owner, group and mode went with the file renamed.
}

bool synced(QFileDevice &file)
{
    // One that cannot sync at all says EINVAL, which costs nothing.
    return ::fsync(file.handle()) == 0 || errno == EINVAL;
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

std::optional<FileStamp> stampOfOpen(QFileDevice &file)
{
    struct stat st{};
    if (::fstat(file.handle(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return stampFrom(st);
}

QString openRegular(const QString &fileName, QFile &file, qint64 &size, std::optional<FileStamp> &stamp)
{
    // Looked at before it is opened, and opened without waiting, so that a
    // pipe put in its place meanwhile cannot hold the window: what is read is
    // checked again once open.
    struct stat st{};
    const QByteArray name = QFile::encodeName(fileName);
    if (::stat(name.constData(), &st) != 0)
        return errno == ENOENT ? Texts::tr("There is no such file.") : systemError();
    const auto kindProblem = [&](const struct stat &s) -> QString {
        if (S_ISDIR(s.st_mode))
            return Texts::tr("It is a folder, not a file.");
        if (!S_ISREG(s.st_mode))
            return Texts::tr("It is a device or a pipe, not a file.");
        return {};
    };
    if (const QString problem = kindProblem(st); !problem.isEmpty())
        return problem;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES ? Texts::tr("You may not read it.") : systemError();
    if (::fstat(fd, &st) != 0 || !kindProblem(st).isEmpty()) {
        const QString problem = kindProblem(st);
        ::close(fd);
        return problem.isEmpty() ? systemError() : problem;
    }
    // Back to blocking reads, now that it is known to be a file.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    size = st.st_size;
    stamp = stampFrom(st);
    return {};
}

} // namespace ScriptFileParts

std::optional<FileStamp> stampOf(const QString &fileName)
{
    struct stat st{};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return ScriptFileParts::stampFrom(st);
}
