// The sword editor: one of seven sword kinds. Its "Damage" field keeps the
// name txtArm it was designed with (as the armor editor's field is named); its
// value is written after DAMAGE= (DAM= for Source-X).

#include "editors.h"
#include "listblock.h"

using namespace Design;

// Joins the window to its script data by plain strings, so a rename has to be made everywhere at
// once: txtArm stands in the form row, in the label pair given to listBuddies and in the
// ListBlock. A press writes one kind, as the family is given no full set entry. Entries are
// matched whole, so "LongSword" is never taken for "LongSword B" whatever their order. Those two
// share the display text " Long Sword" and are told apart only by suffix and ID line, so each
// suffix must stay unique. An ID line given once, as here, serves both servers.
const Editor &swordsEditor()
{
    using enum Kind;
    // Read only while the static below is being built, on the first call. Every Label row passes
    // it, so a change here recolours all the captions together, while the cmdExit button keeps its
    // own red.
    const Colour label = Colour::White;
    static const Editor editor{
        Form{
            "frmSwords", "Kestrith 1.1", 7140, 5220, Colour::Black, Placement::Centred,
            {
                // kind       name               text                    left   top  width height tab font
                {Label,  "lblSword",        "Swords",               2520,  120, 1935,  615,  0, verdana(20.25), label},
                {Button, "cmdFinish",       "I'm finished here!",    120, 4560, 1575,  615,  1, verdana(9.75)},
                {ColouredButton, "cmdExit", "X",                    6720,  120,  255,  255,  2, msSansSerifBold(8.25), Colour::Red},
                {SortedList, "List1",       {},                     3720, 3120, 3255,  840,  3},
                {TextBox, "txtHits",        "{100 120}",            1680, 3240, 1815,  285,  4},
                {TextBox, "txtRessources",  "10  i_ingot_fire",     5280, 2520, 1695,  285,  5},
                {TextBox, "TxtStr",         "80",                   1680, 2520, 1815,  285,  6},
                {TextBox, "txtColor",       "0077a",                1680, 1800, 1815,  285,  7},
                {TextBox, "txtName",        "Fire",                 1680, 1080, 1815,  285,  8},
                {TextBox, "txtSkill",       "90.0",                 5280, 1800, 1695,  285,  9},
                {TextBox, "txtArm",         "100",                  5280, 1080, 1695,  285, 10},
                {Label,  "lblHitpoints",    "HitPoints",             120, 3240, 1335,  255, 11, verdana(12), label},
                {Label,  "lblRessources",   "Ressources",           3720, 2520, 1335,  255, 12, verdana(11.25), label},
                {Label,  "lblStr",          "Strenght Required",     120, 2400, 1335,  615, 13, verdana(12), label},
                {Label,  "lblSkillmake",    "Skill To make",        3720, 1680, 1335,  495, 14, verdana(12), label},
                {Label,  "lblArm",          "Damage",               3720, 1080, 1335,  255, 15, verdana(12), label},
                {Label,  "lblColor",        "Color",                 120, 1800, 1335,  255, 16, verdana(12), label},
                {Label,  "lblName",         "Name",                  120, 1080, 1335,  255, 17, verdana(12), label},
                {Button, "cmdGenerate",     "Generate Script",      1920, 4560, 5175,  615, 18, verdana(9.75)},
            },
            {},
            {
                "Kestrith — Swords",
                listBuddies({{"lblArm", "txtArm"}}),
                {
                    // control    name
                    {"List1",   "Sword kind"},
                    {"cmdExit", "Exit"},
                },
            },
        },
        Family{
            {
                // entry          suffix            display          ID line
                {"Scimitar",     "_scimitar",      " Scimitar",     "ID=i_scimitar"},
                {"LongSword B",  "_long_sword_b",  " Long Sword",   "ID=i_sword_long_b"},
                {"LongSword",    "_long_sword",    " Long Sword",   "ID=i_sword_long"},
                {"Viking Sword", "_viking_sword",  " Viking Sword", "ID=i_sword_viking"},
                {"Katana",       "_katana",        " Katana",       "ID=i_katana"},
                {"Cutlass",      "_cutlass",       " Cutlass",      "ID=i_cutlass"},
                {"Broad Sword",  "_broad_sword",   " Broad Sword",  "ID=i_sword_broad"},
            },
            listBlock(ListBlock{{"13", "t_weapon_sword"}, {"DAMAGE", "DAM"}, u"txtArm"_qs}),
        },
    };
    // The same object is returned on every call and lives until the program ends, so callers may
    // keep the reference. It is const and shared by all of them: what the user types belongs in
    // Inputs, not here.
    return editor;
}
