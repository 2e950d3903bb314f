#pragma once

// Which server a shard's item scripts are written for, told by the keys they
// use: `RESOURCES=` and `t_` type names are Source-X's; `RESSOURCES=` and
// numbered types are 55i's.

#include "core/server.h"

#include <QString>

#include <optional>

// Reads the .scp files under folder (its items/ first) until the keys tell,
// at most a few megabytes; nothing when they do not. Blocking.
std::optional<Server> serverOfScripts(const QString &folder);
