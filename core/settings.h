#pragma once

// What Kestrith remembers between runs, in the platform's usual settings
// store (a .conf file under ~/.config on Linux, the registry on Windows).

#include "server.h"

#include <QString>

Server rememberedServer();
void rememberServer(Server server);

// The shard's scripts folder chosen last; empty for none.
QString rememberedScriptsFolder();
void rememberScriptsFolder(const QString &folder);
