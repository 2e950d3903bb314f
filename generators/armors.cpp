// The armor editor: one piece of plate armor, or the full set of six pieces,
// all sharing one name, colour and set of values.

#include "editors.h"
#include "listblock.h"

using namespace Design;

// Describes the plate armor window as data and hands out one shared, read-only description of it.
// The Form half lays out the controls with their starting texts, and the Family half lists the
// pieces, the script block they share and the entry for the whole set. The halves meet only
// through control names: the block takes its armor value from txtArm, a box the Form declares. The
// description is built on the first call, and later calls return the same object.
const Editor &armorsEditor()
{
    using enum Kind;
    // Every label takes this colour because the form behind them is black. It is read only while
    // the static below is initialised, so it has no effect on later calls.
    const Colour label = Colour::White;
    // Control names are plain strings the compiler does not match up: renaming txtArm means
    // changing its row, the listBuddies pair and the ListBlock together. Rows stand in tab order,
    // so a control added in the middle shifts the numbers after it. A piece's texts are
    // independent, as "Leggings" goes with "_legs", " Legs" and i_platemail_leggings. Suffixes
    // bring their own '_' and display texts their own space.
    static const Editor editor{
        Form{
            "frmArmors", "Kestrith 1.0", 7170, 5250, Colour::Black, Placement::Centred,
            {
                // kind       name               text                    left   top  width height tab font
                {Label,  "lblArmor",        "Armors",               2880,  240, 1575,  615,  0, verdana(20.25), label},
                {Button, "cmdFinish",       "I'm finished here!",    120, 4560, 1575,  615,  1, verdana(9.75)},
                {TextBox, "txtArm",         "100",                  5280, 1320, 1695,  285,  2},
                {TextBox, "txtSkill",       "90.0",                 5280, 2040, 1695,  285,  3},
                {TextBox, "txtName",        "Fire",                 1680, 1320, 1815,  285,  4},
                {TextBox, "txtColor",       "0077a",                1680, 2040, 1815,  285,  5},
                {Label,  "lblName",         "Name",                  120, 1320, 1335,  255,  6, verdana(12), label},
                {Label,  "lblColor",        "Color",                 120, 2040, 1335,  255,  7, verdana(12), label},
                {Label,  "lblArm",          "Armor",                3720, 1320, 1335,  255,  8, verdana(12), label},
                {Label,  "lblSkillmake",    "Skill To make",        3720, 1920, 1335,  495,  9, verdana(12), label},
                {Label,  "lblStr",          "Strenght Required",     120, 2640, 1335,  615, 10, verdana(12), label},
                {TextBox, "TxtStr",         "80",                   1680, 2760, 1815,  285, 11},
                {Label,  "lblRessources",   "Ressources",           3720, 2760, 1335,  255, 12, verdana(11.25), label},
                {TextBox, "txtRessources",  "10  i_ingot_fire",     5280, 2760, 1695,  285, 13},
                {TextBox, "txtHits",        "{100 120}",            1680, 3480, 1815,  285, 14},
                {Label,  "lblHitpoints",    "HitPoints",             120, 3480, 1335,  255, 15, verdana(12), label},
                {Button, "cmdGenerate",     "Generate Script",      1920, 4560, 5175,  615, 16, verdana(9.75)},
                {ColouredButton, "cmdExit", "X",                    6840,  120,  255,  255, 17, msSansSerifBold(8.25), Colour::Red},
                {SortedList, "List1",       {},                     3720, 3240, 3255,  840, 18},
            },
            {},
            {
                "Kestrith — Armor",
                listBuddies({{"lblArm", "txtArm"}}),
                {
                    // control    name
                    {"List1",   "Armor piece"},
                    {"cmdExit", "Exit"},
                },
            },
        },
        Family{
            {
                // entry      suffix      display     ID line
                {"Arms",     "_arms",    " Arms",    "ID=i_platemail_arms"},
                {"Leggings", "_legs",    " Legs",    "ID=i_platemail_leggings"},
                {"Gloves",   "_gloves",  " Gloves",  "ID=i_platemail_gloves"},
                {"Gorget",   "_gorget",  " Gorget",  "ID=i_platemail_gorget"},
                {"Helmet",   "_helmet",  " Helmet",  "ID=i_helm_closed"},
                {"Chest",    "_chest",   " Chest",   "ID=i_platemail_chest"},
            },
            listBlock(ListBlock{"t_armor", "ARMOR", u"txtArm"_qs}),
            "Full Armor",
        },
    };
    // The reference stays valid after the return because the object is static, and const keeps one
    // caller from changing it for the next.
    return editor;
}
