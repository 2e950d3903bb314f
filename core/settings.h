#pragma once

// What Kestrith remembers between runs, in the platform's usual settings
// store (a .conf file under ~/.config on Linux, the registry on Windows), or
// in kestrith.ini beside the program when that file exists (a portable copy).
// A value it does not know, or a file over 1 MB, is said in one line on
// standard error and read as the default.

#include "server.h"

#include <QString>

Server rememberedServer();
// Whether a server was ever chosen (and kept) in an earlier run or this one.
bool serverRemembered();
// False when the choice could not be kept for the next run.
bool rememberServer(Server server);

// Why a choice made now would hold for this run only, naming the settings
// file ("… is read-only"); empty when it would be remembered.
QString settingsNotKept();

// The shard's scripts folder chosen last; empty for none.
QString rememberedScriptsFolder();
// False when the choice could not be kept for the next run.
bool rememberScriptsFolder(const QString &folder);

// The game client's folder chosen last, for the hues; empty for none.
QString rememberedClientFolder();
// False when the choice could not be kept for the next run.
bool rememberClientFolder(const QString &folder);
