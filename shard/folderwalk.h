#pragma once

// Listing a shard's scripts folder and reading its files. Every folder is
// known by its real place on disk: a folder named through a link is the
// folder itself, and one reached twice (directly and through a link inside
// the shard) is listed once. Only regular files, or links to them, are
// read: a device, FIFO or socket is refused at once, never opened for a
// read that would block or never end. A file name whose bytes are not UTF-8
// is kept as its bytes, to open it, and shown with each such byte written
// out (lat\xe9in.scp).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace FolderWalk {

struct File
{
    QString path;      // relative to the root, '/' between its parts, as shown
    QByteArray native; // the same path as the file system's bytes, to open it
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds since the epoch
    bool operator==(const File &) const = default;
};

struct Problem
{
    QString file; // relative to the root
    QString reason;
};

struct Listing
{
    QList<File> files; // sorted by path
    QStringList folders; // every folder listed, relative ("" for the root, else ending in '/')
    QList<Problem> problems;
    QString error; // why nothing could be listed at all
};

// Why folder cannot be listed at all (it does not exist, is a file or
// cannot be read), or empty.
QString folderProblem(const QString &folder);

// The real path of an existing file or folder; for one that does not exist
// yet, the real path of the nearest folder above it with the rest appended.
QString realPath(const QString &path);

// Every .scp file (any case) under root, at any depth. Past maxEntries files
// and folders the listing stops with an error.
Listing scripts(const QString &root, int maxEntries);

// A name as shown: UTF-8, with each byte that is not written as \xNN.
QString shownName(const QByteArray &bytes);

struct Read
{
    QByteArray bytes;
    qint64 size = 0;
    qint64 modified = 0;
    QString error; // empty when read; "not a regular file" for a device, FIFO or socket
};

// Reads a whole regular file. The path is as the file system spells it
// (FolderWalk::File::native below a root, or QFile::encodeName of a path).
Read readRegular(const QByteArray &path);
// The same, into a buffer kept from file to file.
void readRegular(const QByteArray &path, Read &into);

// "not a regular file" when path exists and is a device, FIFO or socket
// (or a link to one); empty otherwise (a missing file is left to the read).
QString notRegular(const QByteArray &path);

} // namespace FolderWalk
