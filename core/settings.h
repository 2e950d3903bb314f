#pragma once

// What Kestrith remembers between runs, in the platform's usual settings
// store (a .conf file under ~/.config on Linux, the registry on Windows).

#include "server.h"

Server rememberedServer();
void rememberServer(Server server);
