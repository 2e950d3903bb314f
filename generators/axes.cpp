// The axe editor: one of nine axe kinds, all from one template.

#include "editors.h"
#include "listblock.h"

using namespace Design;

// Describes the axe window as data: a Form with the controls and their starting texts, and a
// Family with the axe kinds and the script block they are all written from. What differs between
// kinds stands in the Family's rows, while the values typed in the boxes serve whichever kind is
// chosen. Unlike the armor editor, the Family ends after the block and names no entry for a full
// set. The one description is built on the first call and shared by later ones.
const Editor &axesEditor()
{
    using enum Kind;
    // White for the labels, to be readable on the black form; the Exit button brings its own red
    // and the other controls name no colour.
    const Colour label = Colour::White;
    // The pairs in the ListBlock hold a spelling for each server, Source-X second: its {type}
    // stands for the last column of the rows, so PickAxe gives t_weapon_mace_pick where the other
    // kinds give t_weapon_axe. A new kind needs that column too. Suffixes are written out, not
    // derived from the entry: ScriptName::of would turn "Executionner's Axe" into
    // "executionner_s_axe", while the row says "_executionner_axe". Changing one alters the names
    // scripts use. In the layout, the right column ends at 6975 (5400 + 1575, and 3960 + 3015 for
    // the list), inside the form's 7140.
    static const Editor editor{
        Form{
            "frmAxes", "Kestrith 1.0", 7140, 5220, Colour::Black, Placement::Centred,
            {
                // kind       name               text                    left   top  width height tab font
                {Label,  "lblAxe",          "Axes",                 2880,  240, 1215,  615,  0, verdana(20.25), label},
                {Button, "cmdFinish",       "I'm finished here!",    120, 4560, 1575,  615,  1, verdana(9.75)},
                {Label,  "lblName",         "Name",                  240, 1200, 1335,  255,  2, verdana(12), label},
                {Label,  "lblColor",        "Color",                 240, 1920, 1335,  255,  3, verdana(12), label},
                {Label,  "lblStr",          "Strenght Required",     240, 2520, 1335,  615,  4, verdana(12), label},
                {Label,  "lblSkillmake",    "Skill To make",        3960, 1080, 1455,  495,  5, verdana(12), label},
                {Label,  "lblRessources",   "Ressources",           3960, 1920, 1455,  255,  6, verdana(11.25), label},
                {TextBox, "txtName",        "Fire",                 1800, 1200, 1815,  285,  7},
                {TextBox, "txtColor",       "0077a",                1800, 1920, 1815,  285,  8},
                {TextBox, "TxtStr",         "70",                   1800, 2640, 1815,  285,  9},
                {Label,  "lblHitpoints",    "HitPoints",            3960, 2640, 1335,  255, 10, verdana(12), label},
                {TextBox, "txtHits",        "{100 120}",            5400, 2640, 1575,  285, 11},
                {TextBox, "txtSkill",       "90.0",                 5400, 1200, 1575,  285, 12},
                {TextBox, "txtRessources",  "15  i_ingot_fire",     5400, 1920, 1575,  285, 13},
                {Button, "cmdGenerate",     "Generate Script",      1920, 4560, 5175,  615, 14, verdana(9.75)},
                {Label,  "lblDam",          "Damage",                240, 3360, 1335,  375, 15, verdana(12), label},
                {TextBox, "txtDam",         "30,40",                1800, 3360, 1815,  285, 16},
                {ColouredButton, "cmdExit", "X",                    6720,  120,  255,  255, 17, msSansSerifBold(8.25), Colour::Red},
                {List,   "List1",           {},                     3960, 3120, 3015,  840, 18},
            },
            {},
            {
                "Kestrith — Axes",
                listBuddies({{"lblDam", "txtDam"}}),
                {
                    // control    name
                    {"List1",   "Axe kind"},
                    {"cmdExit", "Exit"},
                },
            },
        },
        Family{
            {
                // entry                suffix                 display                 ID line                  Source-X type
                {"War Axe",            "_war_axe",            " War Axe",             "ID=i_axe_war",          "t_weapon_axe"},
                {"Large Battle Axe",   "_large_battle_axe",   " Large Battle Axe",    "ID=i_axe_battle_large", "t_weapon_axe"},
                {"Two Handed Axe",     "_two_handed_axe",     " Two Handed Axe",      "ID=i_axe_two_hand",     "t_weapon_axe"},
                {"PickAxe",            "_pickaxe",            " Pickaxe",             "ID=i_pickaxe",          "t_weapon_mace_pick"},
                {"Hatchet",            "_hatchet",            " Hatchet",             "ID=i_hatchet",          "t_weapon_axe"},
                {"Executionner's Axe", "_executionner_axe",   " Executionner's Axe",  "ID=i_axe_exec",         "t_weapon_axe"},
                {"Battle Axe",         "_battle_axe",         " Battle Axe",          "ID=i_axe_battle",       "t_weapon_axe"},
                {"Axe",                "_axe",                " Axe",                 "ID=i_axe",              "t_weapon_axe"},
                {"Double Axe",         "_double_axe",         " Double Axe",          "ID=i_axe_double",       "t_weapon_axe"},
            },
            listBlock(ListBlock{{"13", "{type}"}, {"DAMAGE", "DAM"}, u"txtDam"_qs}),
        },
    };
    // Callers get a reference to the static itself, not a copy, so it can be kept for as long as
    // the program runs normally, until statics are destroyed at exit.
    return editor;
}
