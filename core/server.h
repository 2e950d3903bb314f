#pragma once

// The two Sphere servers Kestrith writes for. 55i is the version the scripts
// were first designed for; Source-X is the maintained server most shards run
// today, which spells some keys differently and has no dexterity requirement.

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

enum class Server { Sphere55i, SourceX };

struct ServerName
{
    Server server;
    QStringView option; // on the command line and in the settings file
    QStringView title;  // in the script window's menu
};

inline constexpr std::array<ServerName, 2> serverNames{{
    {Server::Sphere55i, u"55i", u"Sphere 55i"},
    {Server::SourceX, u"source-x", u"Sphere Source-X"},
}};

inline constexpr Server defaultServer = Server::Sphere55i;

// In any case: "SOURCE-X" is no other server.
inline std::optional<Server> serverFromOption(QStringView option)
{
    for (const ServerName &n : serverNames)
        if (n.option.compare(option, Qt::CaseInsensitive) == 0)
            return n.server;
    return std::nullopt;
}

inline const ServerName &nameOf(Server server)
{
    for (const ServerName &n : serverNames)
        if (n.server == server)
            return n;
    Q_UNREACHABLE();
}
