/*
 * Looks for the client's hues file and the shard's colour names when first asked, and keeps both
 * until something they depend on changes. file(), sharedFile() and said() share one search result,
 * so a search that finds no file is kept too and not repeated at each call. forget() drops that
 * result; a new shard index drops the names, and the file as well if the scripts folder is
 * another.
 */
#include "huesource.h"

#include "core/settings.h"
#include "shard/shardwatcher.h"

HueSource::HueSource(ShardWatcher &shard, QObject *parent) : QObject(parent), m_shard(shard)
{
    // A new index may be another folder (another sphere.ini) or new names.
    connect(&m_shard, &ShardWatcher::indexChanged, this, [this] {
        const bool otherFolder = m_found && m_foundFor != m_shard.folder();
        // Asked before the reset below, so that the loss of the names is announced even when there
        // is no index now.
        const bool hadNames = m_colours && !m_colours->names().isEmpty();
        if (otherFolder)
            m_found.reset();
        m_colours.reset();
        if (otherFolder || hadNames || m_shard.index())
            emit changed();
    });
}

HueSource::~HueSource() = default;

QString HueSource::clientFolder() const
{
    // An empty folder set for the run still wins over the remembered one.
    return m_runFolder ? *m_runFolder : rememberedClientFolder();
}

void HueSource::setClientFolderForRun(const QString &folder)
{
    m_runFolder = folder;
    forget();
}

bool HueSource::chooseClientFolder(const QString &folder)
{
    m_runFolder = folder;
    const bool kept = rememberClientFolder(folder);
    forget();
    return kept;
}

void HueSource::forget()
{
    m_found.reset();
    emit changed();
}

const HuesFile *HueSource::file()
{
    if (!m_found) {
        m_foundFor = m_shard.folder();
        m_found = ClientFiles::findHues(clientFolder(), m_foundFor);
    }
    return m_found->hues.get();
}

std::shared_ptr<const HuesFile> HueSource::sharedFile()
{
    file();
    return m_found->hues;
}

QString HueSource::said()
{
    file();
    return m_found->said;
}

const ShardColours &HueSource::colours()
{
    if (!m_colours) {
        const std::shared_ptr<const ShardIndex> index = m_shard.index();
        m_colours = index ? ShardColours(*index) : ShardColours();
    }
    return *m_colours;
}
