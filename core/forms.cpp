/*
 * Builds two windows as constant tables, one row per control with its place, size, tab number and
 * font, and hands each out by reference. Each table is built on the first call and shared by later
 * callers, so the reference stays good until the program's static objects are destroyed.
 */
#include "forms.h"

namespace Design {

const Form &mainMenuForm()
{
    using enum Kind;
    // Rows follow the tab numbers, not the screen: cmdOres at the upper right is 0, cmdArmor at
    // the upper left is 6.
    static const Form form{
        "frmChoice", "Kestrith 1.0", 3150, 2760, Colour::MenuText, Placement::Centred,
        {
            // kind     name         text       left   top  width height tab font
            {Button, "cmdOres",   "&Ores",   1800,  120, 1215,  495, 0, verdana(9.75)},
            {Button, "cmdQuit",   "&Quit",    960, 2160, 1335,  495, 1, verdana(9.75)},
            {Button, "cmdOther",  "O&ther",  1800, 1440, 1215,  495, 2, verdana(9.75)},
            {Button, "cmdAxe",    "&Axe",     240, 1440, 1215,  495, 3, verdana(9.75)},
            {Button, "cmdSwords", "&Swords", 1800,  720, 1215,  495, 4, verdana(9.75)},
            {Button, "cmdBow",    "&Bow",     240,  720, 1215,  495, 5, verdana(9.75)},
            {Button, "cmdArmor",  "&Armor",   240,  105, 1215,  495, 6, verdana(9.75)},
        },
        {},
        {"Kestrith — Main menu"},
    };
    return form;
}

const Form &scriptWindowForm()
{
    using enum Kind;
    // The bottom row lines up with the script box: 120 + 6855 and 5160 + 1815 both end at 6975,
    // and txtName keeps a gap of 225 on either side. The names at the end repeat those of the
    // rows, so rename both together.
    static const Form form{
        "frmCode", "Kestrith 1.0 Code Window", 7155, 3600, Colour::Black, Placement::Centred,
        {
            // kind        name         text     left   top  width height tab font
            {ScriptBox, "txtScript", {},        120,  120, 6855, 2775, 0, verdana(8.25)},
            {Button,    "cmdSave",   "Save",    120, 3120, 1815,  255, 1, verdana(8.25, true)},
            {Button,    "cmdClose",  "Close",  5160, 3120, 1815,  255, 2, verdana(8.25, true)},
            {TextBox,   "txtName",   "*.scp",  2160, 3120, 2775,  285, 3},
        },
        {},
        {
            "Kestrith — Script",
            {},
            {
                // control     name
                {"txtScript", "Script"},
                {"txtName",   "File name"},
            },
        },
    };
    return form;
}

} // namespace Design
