#pragma once

// The shard the windows write for: the index of the chosen scripts folder,
// read on another thread when the folder is chosen and read again whenever
// a check (off the caller's thread) finds a file added, removed or changed.
// The system tells of changes to the folders (and to the files, while there
// are few enough to watch each): a check follows each such notice, and the
// whole folder is looked at only every minute for what the notices miss
// (a file written in place in a large shard). Where the system cannot tell,
// it is looked at every couple of seconds. Only one read runs at a time, and
// a read that ends after another folder was chosen is dropped. Nothing here
// blocks the thread that owns the watcher.

#include "shardindex.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QString>
#include <QTimer>

#include <memory>

class ShardWatcher : public QObject
{
    Q_OBJECT
public:
    explicit ShardWatcher(QObject *parent = nullptr);
    ~ShardWatcher() override;

    // The folder to watch; empty for none. A new folder's index is null
    // until its first read is in.
    void setFolder(const QString &folder);
    QString folder() const { return m_folder; }

    // The folder's latest index; null with no folder or before its first read.
    std::shared_ptr<const ShardIndex> index() const { return m_index; }
    bool isReading() const { return m_busy; }

    // How often the folder is looked at for changes where the system cannot
    // tell of them (2 s unless changed); with its notices, every minute or this
    // often, whichever is longer.
    void setCheckInterval(int milliseconds);
    // Whether the system tells of changes to every folder of the shard.
    bool isNotified() const { return m_notified; }
    // Looks for changes now rather than at the next check.
    void checkNow();

    // For the command line, which has no event loop to wait in.
    static std::shared_ptr<const ShardIndex> readNow(const QString &folder) { return ShardIndex::read(folder); }

signals:
    // A new index is in (index()), or the folder was set to none.
    void indexChanged();

private:
    struct Channel;
    void start(bool onlyIfStale);
    void finished(const QString &folder, std::shared_ptr<const ShardIndex> index);
    void watch();
    void notice();

    QString m_folder;
    std::shared_ptr<const ShardIndex> m_index;
    bool m_busy = false;
    bool m_again = false; // the folder changed during a read: read again when it ends
    bool m_recheck = false; // a notice came during a read: check again when it ends
    QTimer m_timer;
    QTimer m_soon; // a check shortly after a notice, however many come at once
    int m_interval = 2000;
    QFileSystemWatcher *m_system = nullptr;
    QStringList m_watched;
    bool m_notified = false;
    std::shared_ptr<Channel> m_channel;
};
