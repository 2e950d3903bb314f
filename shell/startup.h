#pragma once

#include "core/server.h"

#include <QString>

#include <optional>

class Shell;

// Everything Kestrith does at start-up before it waits for the user: the
// application's name, icon and quit rule, the server to write for (server,
// or else the one remembered from the last run), the shard's scripts folder
// (scripts, or else the remembered one; read in the background), the game
// client's folder for this run (client; read when a colour is first shown),
// and the main menu on screen; then file, when given, opened in the script
// window, shown beside the menu where the screen has room (a file that
// cannot be opened is said in a box, and the main menu is all there is).
void startKestrith(Shell &shell, std::optional<Server> server = {}, std::optional<QString> scripts = {},
                   std::optional<QString> client = {}, std::optional<QString> file = {});
