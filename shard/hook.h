#pragma once

// Hooking a script into the shard: a metal that loads without an error is
// still out of every player's reach until a rock region type lists its ore,
// a skill menu lists its items and the crafting window knows its ingot.
// plan() works out those changes from the script files (already saved into
// the shard) and the shard's index, without writing anything; the dialog and
// `kestrith hook` show them, and apply() writes the ones the user kept.
//
// Every change adds whole lines, but for the one that enables a commented
// line of [RESOURCES] (//custom/), which takes its // off, and those that
// respell a caption, each in place. The shard's own files are edited as
// bytes, so that their encoding and line ends stay as they were and every
// other byte is unchanged.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

class ShardIndex;

namespace Hook {

struct Change
{
    enum class Kind {
        Mining,         // a rock region type lists the region resource
        SkillMenu,      // a new skill menu lists the blacksmith-made items
        Link,           // the coloured metals' skill menu links that menu
        CraftingWindow, // the crafting window's material and category keys
        Load,           // spheretables.scp's [RESOURCES] loads the file
        // A caption an earlier hook wrote with another spelling of the
        // metal's name ("Star-fire Armor"), in the spelling typed now.
        Caption,
    };
    Kind kind = Kind::Mining;
    QString purpose;   // what it makes possible: "Players can mine fire ore"
    QString file;      // absolute
    QString shownFile; // relative to the shard's folder, with '/'
    int afterLine = 0; // the lines go after this line of the file as it is now
    // When not 0, the line (1-based) the lines stand in for: afterLine is
    // the one before it.
    int replaces = 0;
    QStringList lines; // exactly the lines added, without their line ends
    bool ticked = true;
    QString resource;  // Mining: the region resource, whose weight is asked
};

struct Plan
{
    QList<Change> changes;
    QStringList byHand; // what only a hand edit can do, one sentence each
    QStringList notes;  // one sentence each: nothing to hook, a file the server does not load
    // One sentence for each file that holds part of its hook (a hook cut
    // short, or rows left unticked) and lacks the rest: what is missing.
    QStringList partly;
    int weightTenths = 20;
    // Each file's bytes as the plan was made from them: apply() writes
    // nothing when one has changed since.
    QHash<QString, QByteArray> originals;
    QStringList hooked; // the files being hooked (absolute), which apply() writes first
};

constexpr int defaultWeightTenths = 20; // 2.0, the stock weight of gold
constexpr int maxWeightTenths = 9999999; // 999999.9: six digits before the point

// The weight as the server must read it: always one decimal ("2.0").
QString weightText(int tenths);
// "2", "2.0", "0.5": tenths above zero, up to maxWeightTenths; nothing for anything else.
std::optional<int> parseWeight(QStringView text);

// The changes that make what the files define reachable. A file that cannot
// be read, or that lies outside the shard's folder, is refused with the
// reason in *error. Without a weight, a metal made like one of the shard's
// materials is mined where its model is, at its model's weight in each rock
// region type; any other at defaultWeightTenths. typedName, the metal's name
// as the user typed it ("Star-Fire"), is how the captions write it when it
// is the name of a metal hooked; else the ingot's name is, each word
// capitalised. The captions a hook of the metal wrote before in another
// spelling of typedName (its script name the same) are changed to it.
std::optional<Plan> plan(const QStringList &files, const ShardIndex &index, std::optional<int> weightTenths,
                         QString *error, const QString &typedName = {});

// Rewrites the region type lines for another weight.
void setWeight(Plan &plan, int tenths);

// The ticked changes as a unified diff, file by file, with the files' own
// bytes (a shard file's line ends and encoding included), so that `patch -p1`
// in the shard's folder makes them.
QByteArray unifiedDiff(const Plan &plan);

struct Outcome
{
    bool ok = false;
    QStringList written; // the files written, as shown (relative to the shard's folder)
    QString message;     // on a failure: the file, the reason, and what was put back
};

// Writes the ticked changes with the safe save, all or none: on a failure,
// the files already written get their old bytes back. The files being hooked
// are written first: a hook cut short (the program killed, the power cut)
// leaves each file whole, the old or the new, and a metal hooked in part,
// which the next plan says (Plan::partly) and completes.
Outcome apply(const Plan &plan);

} // namespace Hook
