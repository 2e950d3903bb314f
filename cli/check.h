#pragma once

// `kestrith check FILE... [--scripts DIR]`: the findings for scripts that
// already exist, one line each on standard output, so that an admin can
// check a whole folder of hand-written scripts. Also the choice of the shard
// that `generate` checks its text against.

#include "subcommand.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ShardIndex;

struct CheckRequest
{
    QStringList files;              // files, or folders for every .scp file under them
    std::optional<QString> scripts; // --scripts; else the remembered folder
};

using CheckCommand = Subcommand<CheckRequest>;

// arguments as QCoreApplication::arguments() gives them: the program, "check", ...
CheckCommand parseCheckCommand(const QStringList &arguments);

// Status 1 when there is any finding (a file that cannot be read is one),
// 0 when none, 2 on a bad --scripts folder.
CommandOutcome runCheck(const CheckRequest &request);

// The shard a command checks against: the --scripts folder for this run,
// else the one remembered from the window, else none.
struct ShardChoice
{
    std::shared_ptr<const ShardIndex> index; // null for none
    QString refusal; // a --scripts folder that is none: one line, without its line break
    QString warning; // a remembered folder that cannot be read, which is then left out
};
ShardChoice chooseShard(const std::optional<QString> &scripts);
