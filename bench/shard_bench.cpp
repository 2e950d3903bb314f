// Reading a shard's scripts folder against the least it can cost:
//   bench_shard PAIRS FOLDER   ShardIndex::read of FOLDER, against reading the
//                              bytes of the same .scp files into memory (the
//                              list of files made beforehand); both from the
//                              page cache, warmed by one run of each
// Prints one line "A_NS B_NS" per pair, A being Kestrith.
//   bench_shard idle FILES SECONDS
//                              a window's shard watcher on a made-up shard of
//                              FILES scripts, once its index is in: the
//                              process's CPU time over SECONDS of waiting, as
//                              percent of one core. Prints "PERCENT".
//   bench_shard hook MB FOLDER a script of about MB megabytes (a metal and
//                              item sections enough) in a copy of FOLDER's
//                              pack: the peak memory of the process while
//                              hooking it in (the plan, as the dialog makes
//                              it), against the file's size. Prints
//                              "PEAK_BYTES FILE_BYTES".
//   bench_shard check PAIRS FOLDER
//                              `kestrith check FOLDER --scripts FOLDER` (its
//                              own read of the shard included), against
//                              ShardIndex::read of FOLDER. One line "A_NS B_NS"
//                              per pair, A being the check.

#include "cli/check.h"
#include "shard/hook.h"
#include "shard/shardindex.h"
#include "shard/shardwatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The process's peak resident memory so far, in bytes.
qint64 peakRss()
{
    QFile f(u"/proc/self/status"_qs);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

int idle(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int files = std::max(1, std::atoi(argv[2]));
    const int seconds = std::max(1, std::atoi(argv[3]));
    QTemporaryDir dir;
    write(dir.filePath(u"spheretables.scp"_qs), "[RESOURCES]\r\nscripts/\r\n");
    for (int i = 0; i < files; ++i)
        write(dir.filePath(QStringLiteral("scripts/f%1/s%2.scp").arg(i / 100).arg(i)),
              QStringLiteral("[ITEMDEF i_bench_%1]\r\nNAME=bench\r\n").arg(i).toLatin1());
    ShardWatcher watcher;
    watcher.setFolder(dir.path());
    QEventLoop wait;
    QObject::connect(&watcher, &ShardWatcher::indexChanged, &wait, &QEventLoop::quit);
    wait.exec();
    std::fprintf(stderr, "bench_shard idle: %d files, %s\n", watcher.index()->fileCount(),
                 watcher.isNotified() ? "told of changes" : "looking every 2 s");
    const double before = cpuSeconds();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    std::printf("%.3f\n", (cpuSeconds() - before) * 100.0 / seconds);
    return 0;
}

int hook(char *argv[])
{
    const qint64 megabytes = std::max(1, std::atoi(argv[2]));
    const QString stock = QString::fromLocal8Bit(argv[3]);
    QTemporaryDir dir;
    const QString shard = dir.filePath(u"scripts"_qs);
    QDirIterator it(stock, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString copy = shard + u'/' + QDir(stock).relativeFilePath(file);
        QDir().mkpath(QFileInfo(copy).path());
        QFile::copy(file, copy);
    }
    // A metal (a region resource, its ore, its ingot, a sword made of it),
    // then as many other items as make the size, written a piece at a time.
    const QString path = shard + u"/custom/bench.scp"_qs;
    QDir().mkpath(shard + u"/custom"_qs);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    out.write("[REGIONRESOURCE mr_bench]\r\nREAP=i_ore_bench\r\nSKILL=60.0,100.0\r\nAMOUNT=1,3\r\n\r\n"
              "[ITEMDEF i_ore_bench]\r\nID=i_ore_iron\r\nNAME=bench ore\r\nTDATA1=i_ingot_bench\r\n\r\n"
              "[ITEMDEF i_ingot_bench]\r\nID=i_ingot_iron\r\nTYPE=t_ingot\r\nNAME=bench Ingot\r\n"
              "TDATA1=60.0\r\nTDATA2=100.0\r\n\r\n"
              "[ITEMDEF i_bench_longsword]\r\nID=i_longsword\r\nNAME=bench Longsword\r\n"
              "RESOURCES=14 i_ingot_bench\r\nSKILLMAKE=blacksmithing 70.0\r\n\r\n");
    const qint64 size = megabytes * 1024 * 1024;
    for (int i = 0; out.size() < size; ++i)
        out.write(QStringLiteral("[ITEMDEF i_bench_deco_%1]\r\nID=i_vase\r\nNAME=bench vase %1\r\nVALUE=12\r\n"
                                 "WEIGHT=3 // a vase to set on a table\r\n\r\n")
                      .arg(i)
                      .toLatin1());
    const qint64 fileBytes = out.size();
    out.close();
    const auto index = ShardIndex::read(shard);
    std::fprintf(stderr, "bench_shard hook: %lld bytes at the peak once the shard is read\n",
                 static_cast<long long>(peakRss()));
    QString error;
    const std::optional<Hook::Plan> plan = Hook::plan({path}, *index, Hook::defaultWeightTenths, &error);
    if (!plan) {
        std::fprintf(stderr, "bench_shard hook: %s\n", qPrintable(error));
        return 1;
    }
    std::fprintf(stderr, "bench_shard hook: %lld changes\n", static_cast<long long>(plan->changes.size()));
    std::printf("%lld %lld\n", static_cast<long long>(peakRss()), static_cast<long long>(fileBytes));
    return 0;
}

int check(char *argv[])
{
    const int pairs = std::max(1, std::atoi(argv[2]));
    const QString folder = QString::fromLocal8Bit(argv[3]);
    const auto checkOnce = [&folder] {
        QElapsedTimer t;
        t.start();
        const CommandOutcome outcome = runCheck({{folder}, folder});
        sink = sink + outcome.out.size();
        return t.nsecsElapsed();
    };
    std::fprintf(stderr, "bench_shard check: %lld bytes of findings\n",
                 static_cast<long long>(runCheck({{folder}, folder}).out.size()));
    indexOnce(folder);
    for (int i = 0; i < pairs; ++i) {
        const long long a = checkOnce();
        const long long b = indexOnce(folder);
        std::printf("%lld %lld\n", a, b);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "check") == 0)
        return check(argv);
    if (argc == 4 && std::strcmp(argv[1], "idle") == 0)
        return idle(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "hook") == 0)
        return hook(argv);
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
