#pragma once

// A whole metal in one text: the one `kestrith generate metal` writes and the
// one the metal window puts into the script window, so that the two agree
// byte for byte.
//
// Made two ways:
//  - Kestrith's five families (like empty): the ore text, the full armor set,
//    every sword, every axe and every bow, each family's other fields as its
//    window holds them (or its defaults);
//  - like one of the shard's blacksmithing materials ("Golden", "Iron"): the
//    ore text, then a copy of every item the shard's blacksmiths make from
//    that material's ingot, with the material's words replaced by the metal's.

#include "core/server.h"
#include "generators/script.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

class ShardIndex;

struct MetalRequest
{
    QString name = u"Fire"_qs;     // the metal's name as typed; its name form makes the script names
    QString colour = u"0077a"_qs;  // the items' hue
    QString oreColour;             // empty: colour
    QString ingotColour;           // empty: colour
    QString like;                  // empty: Kestrith's five families; else a shard material ("Golden")
    Server server = defaultServer;
    // A family's word (metalFamilies()) -> that family window's inputs as they
    // stand; a family missing here uses its window's defaults. Name and
    // colours always come from the fields above.
    QHash<QString, Inputs> windows;
};

struct MetalOutcome
{
    std::optional<QString> text; // nothing when refused
    QString error;               // refused: why, one line (a "like" refusal lists the materials)
    // like: the model material's items left out (not made of its ingot by a
    // blacksmith, or not defined in the shard), by their script names; and the
    // one line that names them ("Left out of the items Golden makes, ..."),
    // empty when none.
    QStringList leftOut;
    QString leftOutLine;
    // The longest script name of the text when the server would refuse it
    // as too long: which, and how long. Empty when none is.
    QString tooLongLine;
};

// The family words, in the main menu's order: ores, armor, swords, axes, bows.
const QStringList &metalFamilies();

struct Editor;
// A family's editor by its word; nothing for another word.
const Editor *familyEditor(const QString &word);
// A family's list entries in the order its window shows them.
QStringList shownEntries(const Editor &editor);

// The metal's text, CR LF between lines and none at the end. shard is needed
// for like (refused without one) and read for nothing else. A name with no
// letter or digit is refused.
MetalOutcome makeMetal(const MetalRequest &request, const ShardIndex *shard);

// The shard's blacksmithing materials by their names
// (blacksmithing_material_<m>_name: "Iron", "Dull Copper", ... "Golden"), in
// the shard's order; empty when it has none.
QStringList shardMaterials(const ShardIndex &shard);
