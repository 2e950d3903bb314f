#pragma once

// The order in which the server loads a shard's files. spheretables.scp is
// read first; then its [RESOURCES] entries in order: a file ("core/defs.scp",
// or "core/defs", which means core/defs.scp), or a folder ("custom/"), which
// loads the .scp files directly in it, not its sub-folders, sorted by their
// bytes, leaving out names that start with '.'. A file whose name (without
// its folder, in any case) is that of a file already loaded is not loaded
// again: the server takes it for the same file. Paths compare as the file
// system does: case matters on Linux; on Windows "Custom/Starfire" names
// custom/starfire.scp, and "items/" the folder spelled Items/. A folder's
// files load in the bytes of their names as the disk spells them either way.

#include <QByteArray>
#include <QList>
#include <QString>

#include "core/filenames.h"

namespace LoadOrder {

struct Entry
{
    QString entry; // as written in [RESOURCES]
    int line = 0;
};

struct Place
{
    int order = -1;      // 0 for spheretables.scp, then 1, 2, ...; -1 when not loaded
    int shadowedBy = -1; // named by an entry, but a file of the same name loaded first: that file
};

// One place for each of files (paths relative to the scripts folder, as the
// file system spells them, '/' between parts).
QList<Place> places(const QList<QByteArray> &files, const QList<Entry> &entries,
                    Qt::CaseSensitivity names = FileNames::systemCase());

// An entry as the server reads its path: '\' as '/', without a leading "./".
QString normalized(QString entry);

} // namespace LoadOrder
