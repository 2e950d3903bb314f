#pragma once

#include "core/server.h"

#include <optional>

class Shell;

// Everything Kestrith does at start-up before it waits for the user: the
// application's name, icon and quit rule, the server to write for (server,
// or else the one remembered from the last run), and the main menu on screen.
void startKestrith(Shell &shell, std::optional<Server> server = {});
