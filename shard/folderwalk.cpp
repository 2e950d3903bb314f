#include "folderwalk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QDateTime>
#include <QDirIterator>
#endif

namespace FolderWalk {

namespace {

// What this file says to the user, under the context its translations
// are kept by.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(ShardIndex)
};

[[maybe_unused]] bool isScript(const QByteArray &name) // (used by the POSIX walk only)
{
    return name.size() > 4 && name.right(4).toLower() == ".scp";
}

QString tooMany(const QString &root, int maxEntries)
{
    return Texts::tr("The folder %1 holds more than %2 files and folders: it is not a shard's scripts "
              "folder. Choose the folder that holds spheretables.scp.")
        .arg(QDir::toNativeSeparators(root))
        .arg(maxEntries);
}

} // namespace

QString shownName(const QByteArray &bytes)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Decode piece by piece: each byte that starts no valid sequence is written out.
    QString out;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const uchar c = uchar(bytes[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = n > 0 && i + n <= bytes.size();
        for (int k = 1; ok && k < n; ++k)
            ok = (uchar(bytes[i + k]) & 0xC0) == 0x80;
        if (ok) {
            QStringDecoder one(QStringDecoder::Utf8);
            const QString piece = one(bytes.mid(i, n));
            ok = !one.hasError();
            if (ok)
                out += piece;
        }
        if (!ok) {
            out += QStringLiteral("\\x%1").arg(c, 2, 16, QChar(u'0'));
            n = 1;
        }
        i += n;
    }
    return out;
}

// The symbolic link, the path itself or a folder on the way to it, whose
// links lead back to one another and never to a folder; empty when none does.
QString loopingLink(const QString &path)
{
    QString head = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!head.isEmpty()) {
        QSet<QString> seen;
        for (QString at = head; QFileInfo(at).isSymLink(); at = QFileInfo(at).symLinkTarget()) {
            if (seen.contains(at))
                return head;
            seen.insert(at);
        }
        const qsizetype slash = head.lastIndexOf(u'/');
        if (slash <= 0)
            break;
        head = head.left(slash);
    }
    return {};
}

QString folderProblem(const QString &folder)
{
    const QFileInfo top(folder);
    if (!top.exists()) {
        if (QString link = loopingLink(folder); !link.isEmpty()) {
            // Named as the folder is.
            if (!QDir::isAbsolutePath(folder))
                link = QDir::current().relativeFilePath(link);
            if (link == QDir::cleanPath(QDir::fromNativeSeparators(folder)))
                return Texts::tr("The folder %1 is a symbolic link that loops: following it never reaches a folder.")
                    .arg(QDir::toNativeSeparators(folder));
            return Texts::tr("The folder %1 cannot be reached: %2 is a symbolic link that loops, and following it "
                             "never reaches a folder.")
                .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(link));
        }
        return Texts::tr("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder));
    }
    if (!top.isDir())
        return Texts::tr("%1 is a file, not a folder.").arg(QDir::toNativeSeparators(folder));
    if (!top.isReadable() || !top.isExecutable())
        return Texts::tr("The folder %1 cannot be read (permission denied).").arg(QDir::toNativeSeparators(folder));
    return {};
}

QString realPath(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString head = absolute, tail;
    while (!head.isEmpty()) {
        const QString real = QFileInfo(head).canonicalFilePath();
        if (!real.isEmpty())
            return tail.isEmpty() ? real : QDir::cleanPath(real + u'/' + tail);
        const qsizetype slash = head.lastIndexOf(u'/');
        if (slash <= 0)
            break;
        tail = tail.isEmpty() ? head.mid(slash + 1) : head.mid(slash + 1) + u'/' + tail;
        head = head.left(slash);
    }
    return absolute;
}

#ifdef Q_OS_UNIX

namespace {

qint64 nanoseconds(const struct stat &st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

Listing scripts(const QString &root, int maxEntries)
{
    Listing l;
    if (l.error = folderProblem(root); !l.error.isEmpty())
        return l;
    const QByteArray base = QFile::encodeName(root) + '/';
    QSet<std::pair<quint64, quint64>> seen; // the folders listed, by device and inode
    struct stat st;
    if (::stat(base.constData(), &st) == 0)
        seen.insert({quint64(st.st_dev), quint64(st.st_ino)});
    // A link to a folder above the root (custom/up pointing at ..) holds the
    // root again, and files that are not under it at all: it is not followed.
    for (QString above = realPath(root); above.lastIndexOf(u'/') > 0;) {
        above.truncate(above.lastIndexOf(u'/'));
        if (::stat(QFile::encodeName(above).constData(), &st) == 0)
            seen.insert({quint64(st.st_dev), quint64(st.st_ino)});
    }
    if (::stat("/", &st) == 0)
        seen.insert({quint64(st.st_dev), quint64(st.st_ino)});
    // Relative folders, "" or ending in '/'. Folders reached through a link
    // come last, so that a folder reached both ways is listed by its own path.
    QList<QByteArray> pending{QByteArray()}, linked;
    int entries = 0;
    while (!pending.isEmpty() || !linked.isEmpty()) {
        const QByteArray rel = pending.isEmpty() ? linked.takeFirst() : pending.takeLast();
        if (!rel.isEmpty()) {
            if (::stat((base + rel).constData(), &st) != 0 || seen.contains({quint64(st.st_dev), quint64(st.st_ino)}))
                continue;
            seen.insert({quint64(st.st_dev), quint64(st.st_ino)});
        }
        DIR *dir = ::opendir((base + rel).constData());
        if (dir)
            l.folders.append(shownName(rel));
        if (!dir) {
            l.problems.append({shownName(rel), Texts::tr("the folder cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)))});
            continue;
        }
        const int at = ::dirfd(dir); // names looked up in the folder itself, not by their whole path
        while (const dirent *e = ::readdir(dir)) {
            const char *n = e->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            if (++entries > maxEntries) {
                ::closedir(dir);
                return {{}, {}, {}, tooMany(root, maxEntries)};
            }
            const QByteArray name(n);
            const bool script = isScript(name);
            // Most entries say what they are: only folders, links and scripts need a closer look.
            if (!script && e->d_type != DT_UNKNOWN && e->d_type != DT_DIR && e->d_type != DT_LNK)
                continue;
            const QByteArray path = rel + name;
            if (::fstatat(at, n, &st, 0) != 0) {
                struct stat link;
                if (script && ::fstatat(at, n, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode))
                    l.problems.append({shownName(path), Texts::tr("the link leads to nothing")});
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                struct stat link;
                if (::faccessat(at, n, R_OK | X_OK, 0) != 0)
                    l.problems.append({shownName(path) + u'/', Texts::tr("the folder cannot be read (permission denied)")});
                else if (e->d_type == DT_LNK
                         || (e->d_type == DT_UNKNOWN && ::fstatat(at, n, &link, AT_SYMLINK_NOFOLLOW) == 0
                             && S_ISLNK(link.st_mode)))
                    linked.append(path + '/');
                else
                    pending.append(path + '/');
                continue;
            }
            if (!isScript(name))
                continue;
            if (!S_ISREG(st.st_mode)) {
                l.problems.append({shownName(path), Texts::tr("not a regular file")});
                continue;
            }
            l.files.append({shownName(path), path, qint64(st.st_size), nanoseconds(st)});
        }
        ::closedir(dir);
    }
    std::sort(l.files.begin(), l.files.end(), [](const File &a, const File &b) { return a.path < b.path; });
    return l;
}

QString notRegular(const QByteArray &path)
{
    struct stat st;
    if (::stat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return Texts::tr("not a regular file");
    return {};
}

void readRegular(const QByteArray &path, Read &r)
{
    r.error.clear();
    r.size = r.modified = 0;
    // Opened without waiting, so that a FIFO named like a script cannot hold the reader.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        r.error = QString::fromLocal8Bit(std::strerror(errno));
        r.bytes.clear();
        return;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.error = S_ISDIR(st.st_mode) ? Texts::tr("a folder, not a file") : Texts::tr("not a regular file");
        ::close(fd);
        r.bytes.clear();
        return;
    }
    r.size = qint64(st.st_size);
    r.modified = nanoseconds(st);
    // It may grow between the two looks: read to the end.
    qsizetype have = 0;
    r.bytes.resize(std::max<qsizetype>(qsizetype(st.st_size) + 1, 4096));
    for (;;) {
        const ssize_t n = ::read(fd, r.bytes.data() + have, size_t(r.bytes.size() - have));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            r.error = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        if (n == 0)
            break;
        have += n;
        if (have == r.bytes.size())
            r.bytes.resize(r.bytes.size() * 2);
    }
    ::close(fd);
    r.bytes.resize(have);
}

#else

Listing scripts(const QString &root, int maxEntries)
{
    Listing l;
    if (l.error = folderProblem(root); !l.error.isEmpty())
        return l;
    // A link to a folder above the root holds the root again, and files that
    // are not under it at all: it is not followed.
    const QString rootPath = QFileInfo(root).canonicalFilePath();
    QSet<QString> seen{rootPath};
    for (QDir above(rootPath); above.cdUp();)
        seen.insert(above.canonicalPath());
    QList<QString> pending{QString()};
    int entries = 0;
    while (!pending.isEmpty()) {
        const QString rel = pending.takeLast();
        l.folders.append(rel);
        QDirIterator it(root + u'/' + rel, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            if (++entries > maxEntries)
                return {{}, {}, {}, tooMany(root, maxEntries)};
            const QFileInfo fi = it.nextFileInfo();
            const QString path = rel + fi.fileName();
            if (fi.isDir()) {
                const QString real = fi.canonicalFilePath();
                if (!fi.isReadable() || !fi.isExecutable())
                    l.problems.append({path + u'/', Texts::tr("the folder cannot be read (permission denied)")});
                else if (!seen.contains(real)) {
                    seen.insert(real);
                    pending.append(path + u'/');
                }
                continue;
            }
            if (!fi.fileName().endsWith(u".scp", Qt::CaseInsensitive))
                continue;
            if (fi.isSymLink() && !fi.exists())
                l.problems.append({path, Texts::tr("the link leads to nothing")});
            else if (!fi.isFile())
                l.problems.append({path, Texts::tr("not a regular file")});
            else
                l.files.append({path, QFile::encodeName(path), fi.size(),
                                fi.lastModified().toMSecsSinceEpoch() * 1000000});
        }
    }
    std::sort(l.files.begin(), l.files.end(), [](const File &a, const File &b) { return a.path < b.path; });
    return l;
}

QString notRegular(const QByteArray &path)
{
    const QFileInfo fi(QFile::decodeName(path));
    return fi.exists() && !fi.isFile() && !fi.isDir() ? Texts::tr("not a regular file") : QString();
}

void readRegular(const QByteArray &path, Read &r)
{
    r.error.clear();
    if (const QString why = notRegular(path); !why.isEmpty()) {
        r.error = why;
        return;
    }
    QFile f(QFile::decodeName(path));
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = f.errorString();
        return;
    }
    r.size = f.size();
    r.modified = f.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch() * 1000000;
    r.bytes = f.readAll();
}

#endif

Read readRegular(const QByteArray &path)
{
    Read r;
    readRegular(path, r);
    return r;
}

} // namespace FolderWalk
