// The bow editor: a bow, crossbow or heavy crossbow, with or without arrows.
// Only the "Yes" option button is read: when it is not selected, "No" is.

#include "editors.h"
#include "listblock.h"

using namespace Design;

// The editor is built on the first call and the same object is handed out on each later one, so
// the table is set up once however often a caller asks. families() in metal.cpp keeps this
// function's address and calls it when a metal is made. That path also ties the table to fixed
// names: metalInputs writes into txtName and txtColor, and swaps the part of txtRessources from
// "i_ingot_" on only while the field still holds its default, here "15  i_ingot_fire".
const Editor &bowEditor()
{
    using enum Kind;
    // Read only while the static below is initialised, so it has no effect after the first call.
    // Each Label row passes it last, after its font.
    const Colour label = Colour::White;
    // The two option rows give {} in the font's place so that this colour lands in the position
    // after it.
    const Colour option = Colour::HighlightText;
    // Control names are the link between the parts: the block's placeholders, the buddies and the
    // spoken names repeat them as plain strings, so a renamed control must be renamed in each,
    // case included (TxtStr). In the paired texts 55i comes first and Source-X second. With
    // Crossbow, Yes and the default damage, 55i gets TYPE=15, DAMAGE=30,40 and TDATA3=i_arrow,
    // while Source-X gets TYPE=t_weapon_xbow, DAM=30,40, TDATA3=i_xbolt and TDATA4=i_xbolt_x. With
    // No, TDATA3 is 0 but TDATA4 is still written. The list is a List, not a SortedList, so
    // shownEntries leaves its order alone.
    static const Editor editor{
        Form{
            "frmBow", "Kestrith 1.0", 7140, 5220, Colour::Black, Placement::SystemDefault,
            {
                // kind       name               text                    left   top  width height tab font
                {Label,  "lblBow",          "Bows",                 3000,  240, 1095,  615,  0, verdana(20.25), label},
                {Button, "cmdFinish",       "I'm finished here!",    120, 4560, 1575,  615,  1, verdana(9.75)},
                {Label,  "lblName",         "Name",                  120,  960, 1335,  255,  2, verdana(12), label},
                {Label,  "lblColor",        "Color",                 120, 1560, 1335,  255,  3, verdana(12), label},
                {Label,  "lblStr",          "Strenght Required",     120, 2040, 1335,  615,  4, verdana(12), label},
                {Label,  "lblDam",          "Damage",               3840, 2760, 1335,  375,  5, verdana(12), label},
                {Label,  "lblSkillmake",    "Skill To make",        3840,  960, 1335,  495,  6, verdana(12), label},
                {Label,  "lblRessources",   "Ressources",           3840, 1560, 1335,  255,  7, verdana(11.25), label},
                {Label,  "lblHitpoints",    "HitPoints",            3840, 2160, 1335,  255,  8, verdana(12), label},
                {TextBox, "txtName",        "Fire",                 1800,  960, 1815,  285,  9},
                {TextBox, "txtColor",       "0077a",                1800, 1560, 1815,  285, 10},
                {TextBox, "TxtStr",         "70",                   1800, 2160, 1815,  285, 11},
                {TextBox, "txtDam",         "30,40",                5400, 2760, 1575,  285, 12},
                {TextBox, "txtSkill",       "90.0",                 5400,  960, 1575,  285, 13},
                {TextBox, "txtRessources",  "15  i_ingot_fire",     5400, 1560, 1575,  285, 14},
                {TextBox, "txtHits",        "{100 120}",            5400, 2160, 1575,  285, 15},
                {Button, "cmdGenerate",     "Generate Script",      1920, 4560, 5175,  615, 16, verdana(9.75)},
                {Label,  "lblDex",          "Dexterity Required",    120, 2640, 1335,  615, 17, verdana(12), label},
                {TextBox, "txtDex",         "70",                   1800, 2760, 1815,  285, 18},
                {Label,  "lblArrow",        "Arrow Needed?",         120, 3360, 1335,  615, 19, verdana(12), label},
                {ColouredButton, "cmdExit", "X",                    6720,  120,  255,  255, 20, msSansSerifBold(8.25), Colour::Red},
                {CheckedOption, "Option1",  "Yes",                  2160, 3240,  855,  375, 21, {}, option},
                {Option, "Option2",         "No",                   2160, 3600,  855,  375, 22, {}, option},
                {List,   "List1",           {},                     3960, 3240, 3015,  645, 23},
            },
            {},
            {
                "Kestrith — Bows",
                listBuddies({{"lblDex", "txtDex"}, {"lblDam", "txtDam"}}),
                {
                    // The options' own captions say only "Yes" and "No".
                    // control    name
                    {"Option1", "Arrow Needed? Yes"},
                    {"Option2", "Arrow Needed? No"},
                    {"List1",   "Bow kind"},
                    {"cmdExit", "Exit"},
                },
            },
        },
        Family{
            {
                // entry            suffix              display             ID line: 55i, Source-X                  Source-X type     ammunition
                {"Bow",            "_bow",             " Bow",             "ID=i_bow",                               "t_weapon_bow",  "i_arrow"},
                {"Crossbow",       "_crossbow",        " Crossbow",        "ID=i_crossbow",                          "t_weapon_xbow", "i_xbolt"},
                {"Heavy Crossbow", "_crossbow_heavy",  " Heavy Crossbow",  {"ID=i_bow", "ID=i_crossbow_heavy"},      "t_weapon_xbow", "i_xbolt"},
            },
            // Sphere 55i: every kind fires arrows. Source-X has no dexterity
            // requirement, so the Dexterity field is not written there; its
            // TDATA4 names the ammunition's flying animation.
            listBlock(ListBlock{
                {"15", "{type}"},
                {"DAMAGE", "DAM"},
                u"txtDam"_qs,
                {u"REQDEX={txtDex}"_qs, u"TDATA3={Option1?i_arrow:0}"_qs, u"TDATA4=i_arrow"_qs},
                {u"TDATA3={Option1?{ammo}:0}"_qs, u"TDATA4={ammo}_x"_qs},
            }),
        },
    };
    // The static lives until the program ends, so familyEditor can hand out its address. It is
    // const and shared: what a user types belongs in an Inputs, not here.
    return editor;
}
