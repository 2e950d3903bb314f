#pragma once

// Kestrith's command line, read before any window or display is touched so
// that --help, --version and a bad option work anywhere, a terminal without a
// display included.

#include "core/server.h"
#include "check.h"
#include "generate.h"
#include "hook.h"
#include "where.h"
#include "hue.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct CommandLine
{
    enum class Action {
        RunWindows, // start on the main menu
        Print,      // print output to standard output and end with status 0
        Refuse,     // print error to standard error and end with status 2
        Generate,   // run `kestrith generate` with the request below
        Hook,       // run `kestrith hook` with the request below
        Check,      // run `kestrith check` with the request below
        Where,      // run `kestrith where` with the request below
        Hue,        // run `kestrith hue` with the request below
    };
    Action action = Action::RunWindows;
    QString output;                // Print: the text, ending in a line break
    QString error;                 // Refuse: one line, ending in a line break
    std::optional<Server> server;  // --server, for this run only
    std::optional<QString> scripts; // --scripts: the shard's scripts folder, for this run only
    std::optional<QString> client;  // --client: the game client's folder, for this run only
    std::optional<QString> file;    // RunWindows: the script to open in the script window, absolute
    GenerateRequest generate;
    HookRequest hook;
    CheckRequest check;
    WhereRequest where;
    HueRequest hue;
};

// arguments as QCoreApplication::arguments() gives them, the program first.
CommandLine parseCommandLine(const QStringList &arguments);

// The refusal of the first argument (the program's own name aside) whose
// bytes are not text in the system's encoding, as one line. Checked on the
// raw bytes: QCoreApplication::arguments() turns such bytes into U+FFFD, and a
// file name made from them names another file.
std::optional<QString> undecodableArgument(const QList<QByteArray> &arguments);

constexpr int exitBadUsage = 2;
