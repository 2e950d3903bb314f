// Listing and reading on Windows, through Qt's file classes: a folder is
// known by its canonical path, and names are matched without case.

#include "folderwalk_p.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace FolderWalk {

namespace {

struct Texts
{
    // The same context as in folderwalk.cpp, so both files' messages are looked up together.
    Q_DECLARE_TR_FUNCTIONS(ShardIndex)
};

} // namespace

Listing scripts(const QString &root, int maxEntries)
{
    Listing l;
    if (l.error = folderProblem(root); !l.error.isEmpty())
        return l;
    // A link to a folder above the root holds the root again, and files that
    // are not under it at all: it is not followed.
    const QString rootPath = QFileInfo(root).canonicalFilePath();
    // Holds canonical paths, so a folder is recognised whichever link leads to it.
    QSet<QString> seen{rootPath};
    // cdUp() fails at the top of the drive, which ends the loop.
    for (QDir above(rootPath); above.cdUp();)
        seen.insert(above.canonicalPath());
    QList<QString> pending{QString()};
    int entries = 0;
    while (!pending.isEmpty()) {
        // rel is empty or ends in '/', so names are appended to it as they are.
        const QString rel = pending.takeLast();
        l.folders.append(rel);
        QDirIterator it(root + u'/' + rel, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            // Counted before any filtering, so folders and files of other kinds use up the limit
            // too. With a limit of 100, the 101st entry drops all that was gathered and leaves
            // only the error.
            if (++entries > maxEntries)
                return {{}, {}, {}, tooManyEntries(root, maxEntries)};
            const QFileInfo fi = it.nextFileInfo();
            const QString path = rel + fi.fileName();
            if (fi.isDir()) {
                const QString real = fi.canonicalFilePath();
                if (!fi.isReadable() || !fi.isExecutable())
                    l.problems.append({path + u'/', Texts::tr("the folder cannot be read (permission denied)")});
                else if (!seen.contains(real)) {
                    // Marked when queued, not when listed, so two links to one folder met before
                    // it is walked queue it once. The path met first names it.
                    seen.insert(real);
                    pending.append(path + u'/');
                }
                continue;
            }
            if (!fi.fileName().endsWith(u".scp", Qt::CaseInsensitive))
                continue;
            // exists() follows the link. Asked before isFile(), which is false for a dangling link
            // too and would give the wrong reason.
            if (fi.isSymLink() && !fi.exists())
                l.problems.append({path, Texts::tr("the link leads to nothing")});
            else if (!fi.isFile())
                l.problems.append({path, Texts::tr("not a regular file")});
            else
                l.files.append({path, QFile::encodeName(path), fi.size(),
                                fi.lastModified().toMSecsSinceEpoch() * 1000000});
        }
    }
    // The walk takes the newest folder first, so the order by path comes only from this sort.
    std::sort(l.files.begin(), l.files.end(), [](const File &a, const File &b) { return a.path < b.path; });
    return l;
}

QString notRegular(const QByteArray &path)
{
    const QFileInfo fi(QFile::decodeName(path));
    // A folder gives an empty answer as well.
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
    // Missing files and folders pass the check above and are reported here, in Qt's words.
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = f.errorString();
        return;
    }
    r.size = f.size();
    // Milliseconds scaled to nanoseconds, as in scripts(), so both times can be compared.
    r.modified = f.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch() * 1000000;
    r.bytes = f.readAll();
}

} // namespace FolderWalk
