#pragma once

// The shard's own names for hues: the [DEFNAME] lines whose name starts with
// "color" and whose value is one number (color_o_gold 045e in the stock
// items/i_provisions_ore.scp, the names of core/defs_hues.scp). A script's
// COLOR= may give one of them for the number; a range ({2 1001}, the
// server's random choice) names no one hue and is left out.

#include "shardindex.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

class ShardColours
{
public:
    struct Name
    {
        QString name; // as written
        int hue = 0;  // 0 for none (color_none)
        ShardIndex::Place place;
    };

    ShardColours() = default;
    // Reads the files of index that hold [DEFNAME] sections (blocking). Of
    // a name defined twice the one the server loads last holds; a file the
    // server does not load is left out, unless the folder has no
    // spheretables.scp to tell.
    explicit ShardColours(const ShardIndex &index);

    // Every name, by its name without regard to case.
    const QList<Name> &names() const { return m_names; }
    std::optional<int> hue(QStringView name) const;
    // The names the shard gives hue, in the order of names().
    QStringList namesOf(int hue) const;

private:
    QList<Name> m_names;
    QHash<QString, qsizetype> m_byName; // lower-cased, into m_names
};
