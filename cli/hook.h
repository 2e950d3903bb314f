#pragma once

// `kestrith hook FILE... --scripts DIR`: the changes that make what the files
// define reachable in the shard, as a unified diff; without --dry-run they
// are then written, all or none.

#include "subcommand.h"

#include <QString>
#include <QStringList>

#include <optional>

struct HookRequest
{
    QStringList files;
    QString scripts;       // the shard's scripts folder
    std::optional<int> weightTenths; // --weight; else the model's (a metal like a material) or 2.0
    bool dryRun = false;
    QString typedName = {}; // generate --hook: the --name given, for the captions
};

using HookCommand = Subcommand<HookRequest>;

// arguments as QCoreApplication::arguments() gives them: the program, "hook", ...
HookCommand parseHookCommand(const QStringList &arguments);

// Why `generate --hook` cannot hook file into the folder scripts, before
// anything is written: no -o, no --scripts, a folder that is not one, a file
// outside it. Empty when it can.
QString hookRefusal(const QString &file, const QString &scripts);

// Status 0 when hooked (or nothing to hook, or a dry run), 1 when a write
// failed and nothing was changed, 2 on bad input.
CommandOutcome runHook(const HookRequest &request);
