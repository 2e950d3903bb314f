// Reading a shard's scripts folder against the least it can cost:
//   bench_shard PAIRS FOLDER   ShardIndex::read of FOLDER, against reading the
//                              bytes of the same .scp files into memory (the
//                              list of files made beforehand); both from the
//                              page cache, warmed by one run of each
// Prints one line "A_NS B_NS" per pair, A being Kestrith.

#include "shard/shardindex.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace {

volatile qsizetype sink = 0;

QStringList scriptFiles(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(u".scp", Qt::CaseInsensitive))
            files.append(path);
    }
    return files;
}

long long indexOnce(const QString &folder)
{
    QElapsedTimer t;
    t.start();
    const auto index = ShardIndex::read(folder);
    sink = sink + index->nameCount();
    return t.nsecsElapsed();
}

long long readOnce(const QStringList &files)
{
    QElapsedTimer t;
    t.start();
    for (const QString &path : files) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            sink = sink + f.readAll().size();
    }
    return t.nsecsElapsed();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_shard PAIRS FOLDER\n");
        return 2;
    }
    const int pairs = std::max(1, std::atoi(argv[1]));
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QStringList files = scriptFiles(folder);
    const auto index = ShardIndex::read(folder);
    if (files.isEmpty() || !index->error().isEmpty() || index->fileCount() != files.size()) {
        std::fprintf(stderr, "bench_shard: %s is no scripts folder to measure (%s)\n", argv[2],
                     qPrintable(index->error()));
        return 1;
    }
    std::fprintf(stderr, "bench_shard: %d files, %d names\n", index->fileCount(), index->nameCount());
    readOnce(files);
    for (int i = 0; i < pairs; ++i) {
        const long long a = indexOnce(folder);
        const long long b = readOnce(files);
        std::printf("%lld %lld\n", a, b);
    }
    return 0;
}
