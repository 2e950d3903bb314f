#include "shardwatcher.h"

#include <QMutex>

#include <algorithm>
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
    m_timer.setInterval(m_interval);
    connect(&m_timer, &QTimer::timeout, this, &ShardWatcher::checkNow);
    m_soon.setSingleShot(true);
    m_soon.setInterval(100);
    connect(&m_soon, &QTimer::timeout, this, [this] {
        if (m_busy)
            m_recheck = true;
        else
            checkNow();
    });
}

namespace {

// Past this many folders and files only the folders are watched, and past
// it in folders alone none: each watch takes a little of a limited resource
// of the system, shared with every other program.
constexpr int watchBudget = 4096;
// How often a watched folder is still looked at whole.
constexpr int notifiedInterval = 60000;

} // namespace

void ShardWatcher::setCheckInterval(int milliseconds)
{
    m_interval = milliseconds;
    m_timer.setInterval(m_notified ? std::max(milliseconds, notifiedInterval) : milliseconds);
}

void ShardWatcher::notice()
{
    if (!m_soon.isActive())
        m_soon.start();
}

void ShardWatcher::watch()
{
    QStringList paths;
    if (m_index && m_index->error().isEmpty()) {
        const QString root = m_index->folder();
        for (const QString &f : m_index->folders())
            paths.append(f.isEmpty() ? root : root + u'/' + f.chopped(1));
        if (paths.size() <= watchBudget) {
            const QStringList files = m_index->files();
            if (paths.size() + files.size() <= watchBudget)
                for (const QString &f : files)
                    paths.append(root + u'/' + f);
        } else {
            paths.clear();
        }
    }
    if (paths != m_watched) {
        if (m_system) {
            if (const QStringList old = m_system->files() + m_system->directories(); !old.isEmpty())
                m_system->removePaths(old);
        }
        m_notified = false;
        if (!paths.isEmpty()) {
            if (!m_system) {
                m_system = new QFileSystemWatcher(this);
                connect(m_system, &QFileSystemWatcher::directoryChanged, this, &ShardWatcher::notice);
                connect(m_system, &QFileSystemWatcher::fileChanged, this, &ShardWatcher::notice);
            }
            (void)m_system->addPaths(paths); // what cannot be watched is looked at once a minute
            // Every folder watched: a file added, removed or renamed is told.
            const QStringList folders = m_system->directories();
            m_notified = !folders.isEmpty() && folders.size() == m_index->folders().size();
        }
        m_watched = paths;
    }
    m_timer.setInterval(m_notified ? std::max(m_interval, notifiedInterval) : m_interval);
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
        watch();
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
    m_recheck = false;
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
        watch();
        emit indexChanged();
    }
    if (m_again && !m_folder.isEmpty())
        start(false);
    else if (m_recheck && !m_folder.isEmpty()) {
        m_recheck = false;
        start(m_index != nullptr);
    }
}
