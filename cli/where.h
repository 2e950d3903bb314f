#pragma once

// `kestrith where NAME [--scripts DIR]`: where the shard defines a name (the
// definition the server keeps first, then the others) and every place that
// uses it, one line each, as FILE:LINE and FILE:LINE:COLUMN.

#include "subcommand.h"

#include <QString>

#include <optional>

struct WhereRequest
{
    QString name;
    std::optional<QString> scripts; // --scripts; else the remembered folder
};

using WhereCommand = Subcommand<WhereRequest>;

// arguments as QCoreApplication::arguments() gives them: the program, "where", ...
WhereCommand parseWhereCommand(const QStringList &arguments);

// Status 0 when the shard defines the name, 1 when nothing does, 2 without
// a usable shard.
CommandOutcome runWhere(const WhereRequest &request);
