#pragma once

// The hues the windows show: the client's hues file, found as the command
// line finds it (the folder chosen, else the server's sphere.ini beside the
// shard's scripts folder), and the shard's own colour names. Both are read
// on first use, not at start-up, and read again when the client folder or
// the scripts folder changes.

#include "shard/clientfiles.h"
#include "shard/shardcolours.h"

#include <QObject>

#include <memory>
#include <optional>

class ShardWatcher;

class HueSource : public QObject
{
    Q_OBJECT
public:
    explicit HueSource(ShardWatcher &shard, QObject *parent = nullptr);
    ~HueSource() override;

    // The client folder the user chose: for this run (--client), or the
    // one remembered; empty for none.
    QString clientFolder() const;
    void setClientFolderForRun(const QString &folder);
    // The user's choice: remembered for the next run; false when it could
    // not be. Empty forgets it.
    bool chooseClientFolder(const QString &folder);

    // The file, or null when there is none (said() says why). Reads it on
    // first asking.
    const HuesFile *file();
    // The same, kept alive by whoever holds it past a change of folder.
    std::shared_ptr<const HuesFile> sharedFile();
    // Where the file was found, or why there is none, as one sentence.
    QString said();

    // The shard's colour names; none until the shard's index is in.
    const ShardColours &colours();

signals:
    // Another file, or other colour names: what shows a hue shows it anew.
    void changed();

private:
    void forget();

    ShardWatcher &m_shard;
    std::optional<QString> m_runFolder;
    std::optional<ClientFiles::Found> m_found;
    QString m_foundFor; // the scripts folder m_found was found from
    std::optional<ShardColours> m_colours;
};
