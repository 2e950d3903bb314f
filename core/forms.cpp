/*
 * Holds three window designs as constant tables. Each function builds its table on the first call
 * and returns that same one ever after, so references to it, and pointers from control(), stay
 * valid while the program runs. Buddies, accessible names and stretches refer to controls by name
 * in plain strings: a control renamed in its row must be renamed in those lists too, as the
 * compiler will not notice.
 */
#include "forms.h"

namespace Design {

// This form gives no stretches, so resizable() is false and the window keeps its designed size.
const Form &mainMenuForm()
{
    using enum Kind;
    // Fields are filled by position, so the empty braces after the controls hold the place of the
    // lines. Sizes are in twips: a button of 1215 by 495 is 81 by 33 pixels, the window 210 by
    // 184.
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

// No label stands beside the two text controls, so they have no buddy and get their accessible
// names directly. txtName gives no font and takes the toolkit's default.
const Form &scriptWindowForm()
{
    using enum Kind;
    // The stretches keep the gaps as the window grows. Made 300 twips wider, txtName ends at 5235
    // instead of 4935 and cmdClose starts at 5460 instead of 5160, still 225 apart. Extra height
    // goes to txtScript, and the bottom row moves down with the edge.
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
        {
            // control   follows the window's
            {"txtScript", GrowX | GrowY},
            {"cmdSave",   MoveY},
            {"txtName",   MoveY | GrowX},
            {"cmdClose",  MoveX | MoveY},
        },
    };
    return form;
}

// A whole metal in one press: the editors' look, one field a row, the
// shard's choices at the bottom, above the editors' two buttons.
const Form &metalWindowForm()
{
    using enum Kind;
    // Labels are transparent and lie on the black background, so their text has to be light.
    const Colour label = Colour::White;
    // Each field's label is its buddy, so the label's access key leads to the field; the letters
    // N, C, O, I, L, S and F are each used once, and a new label needs another. cmdFolder and
    // cmdExit are named outright, since "Choose…" and "X" say too little when read out. txtFolder
    // grows while cmdFolder moves, which keeps their gap of 105 twips and the common right edge at
    // 6975. Extra height goes to lblNote, and the two buttons below it move down.
    static const Form form{
        "frmMetal", "Kestrith 1.0 Whole Metal", 7140, 5775, Colour::Black, Placement::Centred,
        {
            // kind       name               text                  left   top  width height tab font
            {TextBox, "txtName",         "Fire",               2040, 1080, 4935,  285,  0},
            {TextBox, "txtColor",        "0077a",              2040, 1560, 4935,  285,  1},
            {TextBox, "txtColor_ore",    "0077a",              2040, 2040, 4935,  285,  2},
            {TextBox, "txtColor_ingot",  "0077a",              2040, 2520, 4935,  285,  3},
            {DropDown, "cboLike",        {},                   2040, 3000, 4935,  330,  4},
            {DropDown, "cboServer",      {},                   2040, 3480, 4935,  330,  5},
            {TextBox, "txtFolder",       {},                   2040, 3960, 3495,  285,  6},
            {Button, "cmdFolder",        "Choose…",            5640, 3945, 1335,  315,  7, verdana(9.75)},
            {Button, "cmdGenerate",      "Generate Script",    1920, 5040, 5175,  615,  8, verdana(9.75)},
            {Button, "cmdFinish",        "I'm finished here!",  120, 5040, 1575,  615,  9, verdana(9.75)},
            {ColouredButton, "cmdExit",  "X",                  6720,  120,  255,  255, 10, msSansSerifBold(8.25), Colour::Red},
            {Label,  "lblMetal",         "Whole Metal",        1800,  240, 3540,  495, 11, verdana(20.25), label},
            {Label,  "lblName",          "&Name",               120, 1080, 1815,  255, 12, verdana(12), label},
            {Label,  "lblColor",         "&Colour",             120, 1560, 1815,  255, 13, verdana(12), label},
            {Label,  "lblColor_ore",     "&Ore colour",         120, 2040, 1815,  255, 14, verdana(12), label},
            {Label,  "lblColor_ingot",   "&Ingot colour",       120, 2520, 1815,  255, 15, verdana(12), label},
            {Label,  "lblLike",          "&Like",               120, 3030, 1815,  255, 16, verdana(12), label},
            {Label,  "lblServer",        "&Server",             120, 3510, 1815,  255, 17, verdana(12), label},
            {Label,  "lblFolder",        "Shard &folder",       120, 3960, 1815,  255, 18, verdana(12), label},
            // What the window took from the shard on its own, said once.
            {Label,  "lblNote",          {},                    120, 4440, 6855,  495, 19, verdana(9.75), label},
        },
        {},
        {
            "Kestrith — Whole metal",
            {
                // label             field
                {"lblName",        "txtName"},
                {"lblColor",       "txtColor"},
                {"lblColor_ore",   "txtColor_ore"},
                {"lblColor_ingot", "txtColor_ingot"},
                {"lblLike",        "cboLike"},
                {"lblServer",      "cboServer"},
                {"lblFolder",      "txtFolder"},
            },
            {
                // control         name
                {"cmdFolder",      "Choose the shard folder…"},
                {"cmdExit",        "Exit"},
            },
        },
        {
            // control         follows the window's
            {"txtName",        GrowX},
            {"txtColor",       GrowX},
            {"txtColor_ore",   GrowX},
            {"txtColor_ingot", GrowX},
            {"cboLike",        GrowX},
            {"cboServer",      GrowX},
            {"txtFolder",      GrowX},
            {"cmdFolder",      MoveX},
            {"cmdExit",        MoveX},
            {"lblNote",        GrowX | GrowY},
            {"cmdGenerate",    MoveY | GrowX},
            {"cmdFinish",      MoveY},
        },
    };
    return form;
}

} // namespace Design
