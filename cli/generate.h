#pragma once

// `kestrith generate`: any family's script, or a whole metal, written with no
// window and no display, from the same families and the same save code as
// the windows. Each family starts from its window's default texts.

#include "subcommand.h"
#include "core/server.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class ShardIndex;

struct GenerateRequest
{
    struct Setting
    {
        QString family; // one family's word, or empty for every family
        QString field;  // a field's design name
        QString value;
    };

    QString family;                // ores, armor, swords, axes, bows or metal
    QString entry;                 // the list entry, exactly as shown; empty for none
    bool list = false;             // --list: describe the families instead
    std::optional<QString> name;   // every family's txtName
    std::optional<QString> colour; // every family's colour fields
    std::optional<QString> oreColour;   // --ore-color: the ores' txtColor
    std::optional<QString> ingotColour; // --ingot-color: the ores' txtColor_ingot
    QString like; // --like: a metal made like this material of the shard's blacksmithing
    QList<Setting> settings;       // --set, in the order given
    std::optional<bool> arrow;     // the bow editor's "Yes"
    std::optional<Server> server;  // for this run; else the remembered one
    std::optional<QString> outputFile; // -o; without it the text goes to standard output
    bool hook = false;              // --hook: hook the saved file into the shard (cli/hook.h)
    // --scripts: the shard's scripts folder, to check the text against and to
    // hook into; without it the text is checked against the folder remembered
    // from the window (--hook needs it named).
    std::optional<QString> scripts;
    bool allowRedefine = false; // --allow-redefine: names the shard defines do not stop the write
    bool force = false;         // --force: -o may replace a file holding another hooked metal
    std::optional<int> weightTenths; // --weight, for --hook
};

// Builds the script (or the listing), checks it against the shard when there
// is one, and, with an output file, saves it. Every finding is one line on
// standard error, "kestrith generate: warning: FILE:LINE:COLUMN: message";
// a name the shard already defines is an "error:" and nothing is written
// (status 2), unless allowRedefine. An -o file that holds another metal
// hooked into the shard is not replaced (status 2), unless force.
CommandOutcome runGenerate(const GenerateRequest &request);

// The script text alone, as the windows would write it; nothing when the
// request is refused, with the reason in *error. A metal made like a
// material needs the shard; *note then names the items left out.
std::optional<QString> generateScript(const GenerateRequest &request, Server server, QString *error,
                                      const ShardIndex *shard = nullptr, QString *note = nullptr);
