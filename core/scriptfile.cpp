#include "scriptfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// What this file says to the user, under the context its translations
// are kept by.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(ScriptFile)
};

QString absolutePath(const QString &fileName)
{
    return QFileInfo(fileName).absoluteFilePath();
}

// The folder as the user named it, or the full path when the name had none.
QString folderOf(const QString &fileName)
{
    const QFileInfo info(fileName);
    const bool named = QDir::fromNativeSeparators(fileName).contains(u'/');
    return QDir::toNativeSeparators(named ? info.path() : info.absolutePath());
}

// More names the reason quotes besides the file's own and its folder.
SaveOutcome failure(const QString &fileName, const QString &reason, const QStringList &alsoQuoted = {})
{
    SaveOutcome outcome;
    outcome.message = Texts::tr("Could not save \"%1\": %2").arg(QDir::toNativeSeparators(fileName), reason);
    outcome.path = absolutePath(fileName);
    outcome.quoted = QStringList{QDir::toNativeSeparators(fileName), folderOf(fileName)} + alsoQuoted;
    return outcome;
}

SaveOutcome success(const QString &fileName, std::optional<FileStamp> stamp)
{
    SaveOutcome outcome;
    outcome.saved = true;
    outcome.path = absolutePath(fileName);
    outcome.stamp = stamp;
    return outcome;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno)) + u'.';
}

// Says in plain words why a file could not be opened or written.
QString reasonFor(const QString &fileName, const QFileDevice &file)
{
    const QFileInfo info(fileName);
    if (info.isDir())
        return Texts::tr("It is a folder, not a file.");
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return Texts::tr("The folder \"%1\" does not exist.").arg(folderOf(fileName));
    if (!folder.isDir())
        return Texts::tr("\"%1\" is not a folder.").arg(folderOf(fileName));
    const QStorageInfo storage(folder.absoluteFilePath());
    if (storage.isValid() && storage.isReadOnly())
        return Texts::tr("The disk it is on is read-only.");
    if (info.exists() && !info.isWritable())
        return Texts::tr("The file is read-only or locked.");
    QString system = file.errorString();
    if (system.endsWith(u'.'))
        system.chop(1);
    if (!info.exists() && !folder.isWritable())
        return Texts::tr("The folder \"%1\" does not let a new file be made in it (%2).")
            .arg(folderOf(fileName), system);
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

#ifdef Q_OS_UNIX
FileStamp stampFrom(const struct stat &st)
{
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

std::optional<FileStamp> stampOfOpen(int fd)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return stampFrom(st);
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

// A symbolic link, at the name or on the way to it, that leads nowhere a file
// could be written: refused, since writing aside would put a file in the
// link's place, and a missing folder is best named as the link's.
std::optional<SaveOutcome> brokenLink(const QString &fileName)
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
#endif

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

// On the disk before this returns. One that cannot sync at all says EINVAL,
// which costs nothing.
bool synced(int fd)
{
#ifdef Q_OS_UNIX
    return ::fsync(fd) == 0 || errno == EINVAL;
#else
    Q_UNUSED(fd);
    return true;
#endif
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
    // Some file systems report a full disk only here.
    if (!synced(file.handle()))
        return systemError();
    return {};
}

// Makes a copy of the old text beside the file, on the disk before the file
// is touched, so that a crash while writing in place leaves the old text
// whole somewhere. False when the folder lets no copy be made there.
bool keepCopy(const QString &copyName, const QByteArray &old, QFileDevice::Permissions permissions)
{
    QFile copy(copyName);
    // Readable by its owner only until it has the file's own permissions.
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const bool written = copy.write(old) == old.size() && copy.flush() && synced(copy.handle());
    copy.setPermissions(permissions);
    copy.close();
    if (!written) {
        QFile::remove(copyName);
        return false;
    }
#ifdef Q_OS_UNIX
    // The copy's name must be on the disk too.
    const int folder = ::open(QFile::encodeName(QFileInfo(copyName).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
#endif
    return true;
}

#ifdef Q_OS_UNIX
// A file that opens for writing but not for reading.
bool writableOnly(const QString &fileName)
{
    const QByteArray name = QFile::encodeName(fileName);
    const int fd = ::open(name.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}
#endif

// For a file that cannot be replaced by a new one: its old text is kept in
// memory and written back if anything goes wrong, and in a copy beside it
// while the new text is being written.
SaveOutcome writeInPlace(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
#ifdef Q_OS_UNIX
        // "Permission denied" would hide that only reading it was refused.
        if (writableOnly(fileName))
            return failure(fileName,
                           Texts::tr("Its old text cannot be read, so it could not be kept safe while the file "
                                     "is written; it was left as it was."));
#endif
        return failure(fileName, reasonFor(fileName, file));
    }
#ifdef Q_OS_UNIX
    // Two saves into one file at once would mix their texts. A file system
    // without locks still saves.
    if (::flock(file.handle(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return failure(fileName, Texts::tr("Another program is writing it; save again once it is done."));
#endif
    const QByteArray old = file.readAll();
    if (file.error() != QFileDevice::NoError || old.size() != file.size())
        return failure(fileName,
                       Texts::tr("Its text could not be read to be kept safe, so it was left as it was (%1).")
                           .arg(file.error() != QFileDevice::NoError ? file.errorString()
                                                                     : Texts::tr("it changed while it was read")));
    // A copy from a write that never finished may hold the only whole old
    // text: the user decides what becomes of it.
    const QString copyName = keptCopyName(fileName);
    if (QFileInfo(copyName).exists() || QFileInfo(copyName).isSymLink()) {
        const QString shownCopy = QDir::toNativeSeparators(copyName);
        return failure(fileName,
                       Texts::tr("A save into it did not finish, and \"%1\" beside it holds its text from before. "
                                 "Compare the two, keep what you need and delete the copy, then save again.")
                           .arg(shownCopy),
                       {shownCopy});
    }
    const bool copied = keepCopy(copyName, old, file.permissions());

    const QString fault = overwrite(file, bytes, fileName);
    if (fault.isEmpty()) {
        if (copied)
            QFile::remove(copyName);
#ifdef Q_OS_UNIX
        return success(fileName, stampOfOpen(file.handle()));
#else
        return success(fileName, stampOf(fileName));
#endif
    }
    file.unsetError();
    const QString back = overwrite(file, old, fileName);
    if (back.isEmpty()) {
        if (copied)
            QFile::remove(copyName);
        return failure(fileName, fault);
    }
    if (copied) {
        const QString shownCopy = QDir::toNativeSeparators(copyName);
        return failure(fileName,
                       Texts::tr("%1 Its old text could not be written back either (%2); it is kept in \"%3\".")
                           .arg(fault, back, shownCopy),
                       {shownCopy});
    }
    return failure(fileName, Texts::tr("%1 Its old text could not be written back either: %2").arg(fault, back));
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
#ifdef Q_OS_UNIX
    // The rename keeps the inode, size and time.
    const std::optional<FileStamp> stamp = stampOfOpen(file.handle());
#endif
    if (!file.commit())
        return failure(fileName, reasonFor(fileName, file));
#ifdef Q_OS_UNIX
    return success(fileName, stamp);
#else
    return success(fileName, stampOf(fileName));
#endif
}

} // namespace

std::optional<FileStamp> stampOf(const QString &fileName)
{
#ifdef Q_OS_UNIX
    struct stat st{};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return stampFrom(st);
#else
    const QFileInfo info(fileName);
    if (!info.isFile())
        return std::nullopt;
    return FileStamp{0, 0, info.size(), info.lastModified().toMSecsSinceEpoch() * 1'000'000};
#endif
}

QString keptCopyName(const QString &fileName)
{
    // Not a .scp: a scripts folder loads every .scp in it.
    return QFileInfo(fileName).absoluteFilePath() + u".kestrith-backup"_qs;
}

QString makeFolderInShard(const QString &fileName, const QString &shardFolder)
{
    if (shardFolder.isEmpty() || fileName.contains(u'*') || fileName.contains(u'?'))
        return {};
    const QFileInfo folder(QFileInfo(fileName).absolutePath());
    if (folder.exists() || folder.isSymLink())
        return {};
    const QString parent = QFileInfo(folder.absolutePath()).canonicalFilePath();
    if (parent.isEmpty() || parent != QFileInfo(shardFolder).canonicalFilePath()
        || !QDir().mkdir(folder.absoluteFilePath()))
        return {};
    return folderOf(fileName);
}

SaveOutcome saveScript(const QString &fileName, const QString &text)
{
    return saveScriptBytes(fileName, text.toLocal8Bit());
}

SaveOutcome saveScriptBytes(const QString &fileName, const QByteArray &bytes)
{
    if (fileName.isEmpty())
        return {false, Texts::tr("Could not save the script: No file name was given."), {}, {}, {}};
    // "*.scp" is what the window offers before a name is typed; no name with
    // a wildcard is taken literally.
    if (fileName.contains(u'*') || fileName.contains(u'?'))
        return failure(fileName, Texts::tr("A file name cannot contain * or ?."));
    // Such a name looks like another one in every list of files.
    const QString base = QFileInfo(fileName).fileName();
    if (!base.isEmpty() && (base.front().isSpace() || base.back().isSpace()))
        return failure(fileName, Texts::tr("A file name cannot begin or end with a space."));
#ifdef Q_OS_UNIX
    if (std::optional<SaveOutcome> refused = brokenLink(fileName))
        return *refused;
#endif

    const Existing there = existingAt(fileName);
    if (there.folder)
        return failure(fileName, Texts::tr("It is a folder, not a file."));
    // Writing aside would replace the node with a file, and opening it could
    // wait for a reader forever: neither is saving.
    if (there.exists && !there.regular)
        return failure(fileName, Texts::tr("It is a device or a pipe, not a file."));

#ifdef Q_OS_UNIX
    // A new file would leave the other names with the old text.
    if (there.exists && there.st.st_nlink > 1)
        return writeInPlace(fileName, bytes);
#endif
    if (std::optional<SaveOutcome> outcome = writeAside(fileName, bytes, there))
        return *outcome;
    return writeInPlace(fileName, bytes);
}

QByteArray encodeScript(const QString &text, ScriptForm form)
{
    const QStringView end = form.lineEnd == ScriptForm::LineEnd::CrLf ? u"\r\n"
                            : form.lineEnd == ScriptForm::LineEnd::Lf ? u"\n"
                                                                      : u"\r";
    QString lines;
    lines.reserve(text.size());
    bool latin1 = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            lines += end;
            continue;
        }
        latin1 = latin1 && c.unicode() <= 0xff;
        lines += c;
    }
    if (form.encoding == ScriptForm::Encoding::Latin1 && latin1)
        return lines.toLatin1();
    // Half a surrogate pair is U+FFFD, as the window's own save writes it.
    return QStringEncoder(QStringEncoder::Utf8)(lines);
}

namespace {

// Why the text read from bytes would not be saved back as those bytes, in
// words a user can act on; empty when it would.
QString notKeptWhole(const QByteArray &bytes, const QString &text, ScriptForm form)
{
    // UTF-16 spells each ASCII character with a NUL beside it, always on the
    // same side; Notepad writes it with a mark ("Unicode" in its list).
    qsizetype nuls[2] = {0, 0};
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes.at(i) == '\0')
            ++nuls[i % 2];
    const bool utf16 = bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")
                       || ((nuls[0] == 0 || nuls[1] == 0) && (nuls[0] + nuls[1]) * 4 >= bytes.size());
    if (utf16 && nuls[0] + nuls[1] > 0)
        return Texts::tr("It is written in UTF-16, and Kestrith (like the server) reads scripts in UTF-8 or "
                         "Latin-1: save it as UTF-8 in another editor first.");
    if (nuls[0] + nuls[1] > 0)
        return Texts::tr("It holds NUL bytes, so it is not a script's text (it may be a binary file).");
    // A text box holds U+FDD0 and U+FDD1 as line breaks, as every line end.
    const bool breaks = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c.unicode() == 0xfdd0
               || c.unicode() == 0xfdd1;
    });
    if (breaks)
        return Texts::tr("It holds characters that the script window shows as line breaks (U+2028, U+2029, "
                         "U+FDD0 or U+FDD1), which a save would write as line ends.");
    if (encodeScript(text, form) == bytes)
        return {};
    const QByteArray one = form.lineEnd == ScriptForm::LineEnd::CrLf ? "\r\n"
                           : form.lineEnd == ScriptForm::LineEnd::Lf ? "\n"
                                                                     : "\r";
    if (bytes.count(one) * one.size() != bytes.count('\r') + bytes.count('\n'))
        return Texts::tr("Its lines end in more than one way (CR LF, LF or CR alone), and a save writes every "
                         "line end the same way: make them alike in another editor first.");
    return Texts::tr("A save would not write its bytes back as they are.");
}

} // namespace

OpenedScript openScript(const QString &fileName)
{
    OpenedScript opened;
    opened.path = absolutePath(fileName);
    const auto refuse = [&](const QString &reason) {
        opened.message = Texts::tr("Could not open \"%1\": %2").arg(QDir::toNativeSeparators(fileName), reason);
        return opened;
    };
    const auto tooBig = [&](qint64 size) {
        // In bytes, both: a file one byte over would read "50.0 MB" in MB.
        const QLocale locale;
        return refuse(Texts::tr("It is %1 bytes, and a script Kestrith opens is at most %2 bytes (%3 MB).")
                          .arg(locale.toString(size), locale.toString(largestOpenedScript))
                          .arg(largestOpenedScript / (1024 * 1024)));
    };
    if (fileName.isEmpty())
        return refuse(Texts::tr("No file name was given."));

    QFile file;
#ifdef Q_OS_UNIX
    // Looked at before it is opened, and opened without waiting, so that a
    // pipe put in its place meanwhile cannot hold the window: what is read is
    // checked again once open.
    struct stat st{};
    const QByteArray name = QFile::encodeName(fileName);
    if (::stat(name.constData(), &st) != 0)
        return refuse(errno == ENOENT ? Texts::tr("There is no such file.") : systemError());
    const auto kindProblem = [&](const struct stat &s) -> QString {
        if (S_ISDIR(s.st_mode))
            return Texts::tr("It is a folder, not a file.");
        if (!S_ISREG(s.st_mode))
            return Texts::tr("It is a device or a pipe, not a file.");
        return {};
    };
    if (const QString problem = kindProblem(st); !problem.isEmpty())
        return refuse(problem);
    if (st.st_size > largestOpenedScript)
        return tooBig(st.st_size);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return refuse(errno == EACCES ? Texts::tr("You may not read it.") : systemError());
    if (::fstat(fd, &st) != 0 || !kindProblem(st).isEmpty()) {
        const QString problem = kindProblem(st);
        ::close(fd);
        return refuse(problem.isEmpty() ? systemError() : problem);
    }
    // Back to blocking reads, now that it is known to be a file.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(file.errorString());
    }
    opened.stamp = stampFrom(st);
#else
    const QFileInfo info(fileName);
    if (!info.exists())
        return refuse(Texts::tr("There is no such file."));
    if (info.isDir())
        return refuse(Texts::tr("It is a folder, not a file."));
    if (!info.isFile())
        return refuse(Texts::tr("It is a device or a pipe, not a file."));
    if (info.size() > largestOpenedScript)
        return tooBig(info.size());
    file.setFileName(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    opened.stamp = stampOf(fileName);
#endif
    // It may have grown since it was looked at.
    const QByteArray bytes = file.read(largestOpenedScript + 1);
    if (file.error() != QFileDevice::NoError)
        return refuse(file.errorString());
    if (bytes.size() > largestOpenedScript)
        return tooBig(bytes.size());

    // A byte order mark is kept as a character, so that it is written back.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        text = QString::fromLatin1(bytes);
        opened.form.encoding = ScriptForm::Encoding::Latin1;
    }
    const auto end = std::find_if(bytes.cbegin(), bytes.cend(), [](char c) { return c == '\r' || c == '\n'; });
    if (end != bytes.cend() && *end == '\n')
        opened.form.lineEnd = ScriptForm::LineEnd::Lf;
    else if (end != bytes.cend() && (end + 1 == bytes.cend() || end[1] != '\n'))
        opened.form.lineEnd = ScriptForm::LineEnd::Cr;
    // A save writes the text back through encodeScript: a file it would not
    // give back byte for byte is refused now, not damaged later.
    if (const QString problem = notKeptWhole(bytes, text, opened.form); !problem.isEmpty())
        return refuse(problem);
    opened.text = std::move(text);
    return opened;
}
