// Listing and reading on POSIX systems: the folders by device and inode,
// each name looked up in its own folder, files opened without waiting.

#include "folderwalk_p.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FolderWalk {

namespace {

struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(ShardIndex)
};

bool isScript(const QByteArray &name)
{
    return name.size() > 4 && name.right(4).toLower() == ".scp";
}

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
                return {{}, {}, {}, tooManyEntries(root, maxEntries)};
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

} // namespace FolderWalk
