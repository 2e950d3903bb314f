#include "shardwatcher.h"

#include <QMutex>
#include <QThreadPool>

// The reading thread hands its result back through the channel, which
// outlives the watcher: once the watcher is gone the result is dropped,
// and the watcher's destructor never waits for a read to end.
struct ShardWatcher::Channel
{
    QMutex mutex;
    ShardWatcher *watcher = nullptr;
};

ShardWatcher::ShardWatcher(QObject *parent) : QObject(parent), m_channel(std::make_shared<Channel>())
{
    m_channel->watcher = this;
    m_timer.setInterval(2000);
    connect(&m_timer, &QTimer::timeout, this, &ShardWatcher::checkNow);
}

ShardWatcher::~ShardWatcher()
{
    QMutexLocker lock(&m_channel->mutex);
    m_channel->watcher = nullptr;
}

void ShardWatcher::setFolder(const QString &folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    const bool had = m_index != nullptr;
    m_index.reset();
    if (folder.isEmpty()) {
        m_timer.stop();
        m_again = false;
        if (had)
            emit indexChanged();
        return;
    }
    m_timer.start();
    if (m_busy)
        m_again = true;
    else
        start(false);
    if (had)
        emit indexChanged();
}

void ShardWatcher::checkNow()
{
    if (!m_busy && !m_folder.isEmpty())
        start(m_index != nullptr);
}

void ShardWatcher::start(bool onlyIfStale)
{
    m_busy = true;
    m_again = false;
    const QString folder = m_folder;
    const std::shared_ptr<const ShardIndex> current = onlyIfStale ? m_index : nullptr;
    const std::shared_ptr<Channel> channel = m_channel;
    QThreadPool::globalInstance()->start([folder, current, channel] {
        std::shared_ptr<const ShardIndex> index;
        if (!current || current->isStale())
            index = ShardIndex::read(folder);
        QMutexLocker lock(&channel->mutex);
        if (ShardWatcher *w = channel->watcher)
            QMetaObject::invokeMethod(w, [w, folder, index] { w->finished(folder, index); }, Qt::QueuedConnection);
    });
}

void ShardWatcher::finished(const QString &folder, std::shared_ptr<const ShardIndex> index)
{
    m_busy = false;
    if (folder == m_folder && !m_again && index) {
        m_index = std::move(index);
        emit indexChanged();
    }
    if (m_again && !m_folder.isEmpty())
        start(false);
}
