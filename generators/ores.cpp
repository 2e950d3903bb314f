// The ore editor: one metal under one name, written as its ore, the ingot it
// smelts into and the region resource that spreads the ore. It has no list:
// every press writes all three parts.

#include "editors.h"

using namespace Design;

// Describes the ore window and its script as one table, built on the first call and shared
// afterwards. The family gets an empty kind list, so it holds a single block for each server and
// generates it whatever the selection is. Both templates write the same three sections from the
// same eleven text boxes, and differ in key names, type names and the way ranges are written. The
// sections refer to one another through identifiers made from the name field, so those references
// must keep using the same prefix and the same {name:txtName} form as the definitions they point
// to.
const Editor &oresEditor()
{
    using enum Kind;
    // Used by the caption rows alone; the exit button gives its own red, and text boxes leave both
    // font and colour at the control type's defaults. The captions do not say which half a box
    // belongs to, but the layout does: the ore's boxes are on the left at 1800, the ingot's on the
    // right at 5280, and Line2 runs between them at 3720. Line1 at 3360 closes off the lower part,
    // which holds the skill range and the amounts. A moved box should stay on its side of these
    // lines.
    const Colour label = Colour::HighlightText;
    // Several names are close to each other, so check them before editing a template: txtVal and
    // txtMine belong to the ore, txtValue and txtMake to the ingot, and Text1 and Text2 are the
    // low and high amounts. A misspelt name gives an empty value, not an error. The suffixes (0)
    // and (1) are plain parts of the label names, not indexes, and do not follow one side:
    // lblColor(0) is the ore's, but lblSkillmake(0) is the ingot's. txtLow and txtHigh are each
    // written twice, in the ingot's TData lines and in the region's skill range, so one edit
    // changes both.
    static const Editor editor{
        Form{
            "frmOres", "Kestrith 1.0", 7140, 5220, Colour::Black, Placement::Centred,
            {
                // kind       name               text                  left   top  width height tab font
                {Label,  "lblOres(0)",      "Ores",               3240,  240,  975,  495,  0, verdana(20.25), label},
                {Button, "cmdFinish",       "I'm finished here!",  120, 4560, 1575,  615,  1, verdana(9.75)},
                {Label,  "lblName",         "Name",                240, 1080, 1215,  255,  2, verdana(12), label},
                {TextBox, "txtName",        "Fire",               1800, 1080, 1575,  285,  3},
                {Label,  "lblColor(0)",     "Color",               240, 1680, 1215,  255,  4, verdana(12), label},
                {TextBox, "txtColor",       "0077a",              1800, 1680, 1575,  285,  5},
                {Label,  "lblOres(1)",      "Ores",               1200,  480,  975,  375,  6, verdana(14.25), label},
                {Label,  "lblIngots",       "Ingots",             5160,  480,  975,  375,  7, verdana(14.25), label},
                {Label,  "lblColor(1)",     "Color",              4080, 1680,  975,  255,  8, verdana(12), label},
                {TextBox, "txtColor_ingot", "0077a",              5280, 1680, 1455,  285,  9},
                {Label,  "lblSkillmake(0)", "Skill To make",      4080, 2160,  975,  495, 10, verdana(12), label},
                {TextBox, "txtMake",        "100.0",              5280, 2280, 1455,  285, 11},
                {Label,  "lblValue(0)",     "Value",              4080, 2880,  975,  255, 12, verdana(12), label},
                {TextBox, "txtValue",       "10",                 5280, 2880, 1455,  285, 13},
                {Label,  "lblSkillmake(1)", "Skill To mine",       240, 2160, 1215,  495, 14, verdana(12), label},
                {TextBox, "txtMine",        "100.0",              1800, 2280, 1575,  285, 15},
                {TextBox, "txtVal",         "8",                  1800, 2880, 1575,  285, 16},
                {Label,  "lblValue(1)",     "Value",               240, 2880, 1215,  255, 17, verdana(12), label},
                {Button, "cmdGenerate",     "Generate Script",    1920, 4560, 5175,  615, 18, verdana(9.75)},
                {Label,  "lblLow",          "Skill Lo",            120, 3480, 1455,  255, 19, verdana(12), label},
                {Label,  "lblHigh",         "Skill High",          120, 3960, 1455,  375, 20, verdana(12), label},
                {TextBox, "txtLow",         "75.0",               1800, 3480, 1575,  285, 21},
                {TextBox, "txtHigh",        "100.0",              1800, 3960, 1575,  285, 22},
                {Label,  "lblALow",         "Amount Low",         3720, 3480, 1455,  255, 23, verdana(11.25), label},
                {Label,  "lblAHigh",        "Amount High",        3720, 3960, 1455,  255, 24, verdana(11.25), label},
                {TextBox, "Text1",          "1",                  5400, 3480, 1575,  285, 25},
                {TextBox, "Text2",          "5",                  5400, 3960, 1575,  285, 26},
                {ColouredButton, "cmdExit", "X",                  6720,  120,  255,  255, 27, msSansSerifBold(8.25), Colour::Red},
            },
            {
                {"Line1", 0, 3360, 7200, 3360, Colour::CaptionText},
                {"Line2", 3720, 3360, 3720, 840, Colour::CaptionText},
            },
            {
                "Kestrith — Ores",
                {
                    // label              field
                    {"lblName",         "txtName"},
                    {"lblColor(0)",     "txtColor"},
                    {"lblColor(1)",     "txtColor_ingot"},
                    {"lblSkillmake(0)", "txtMake"},
                    {"lblSkillmake(1)", "txtMine"},
                    {"lblValue(0)",     "txtValue"},
                    {"lblValue(1)",     "txtVal"},
                    {"lblLow",          "txtLow"},
                    {"lblHigh",         "txtHigh"},
                    {"lblALow",         "Text1"},
                    {"lblAHigh",        "Text2"},
                },
                {
                    // The ore and the ingot each have a "Color" and a "Value".
                    // control            name
                    {"txtColor",        "Ore color"},
                    {"txtColor_ingot",  "Ingot color"},
                    {"txtVal",          "Ore value"},
                    {"txtValue",        "Ingot value"},
                    {"cmdExit",         "Exit"},
                },
            },
        },
        Family{
            {},
            {
                // Sphere 55i
                {
                    "/////////////ORES SECTION/////////////",
                    "[ITEMDEF i_ore_{name:txtName}]",
                    "DEFNAME=i_ore_{name:txtName}",
                    "NAME={txtName} Ore",
                    "TYPE=42",
                    "ID=i_ore_iron",
                    "Value={txtVal}",
                    "SKILLMAKE=mining {txtMine}",
                    // The ore smelts into the ingot defined below, so TDATA1 names
                    // that ingot's identifier exactly.
                    "Tdata1=i_ingot_{name:txtName}",
                    "",
                    "ON=@CREATE",
                    "COLOR={txtColor}",
                    "",
                    "/////////////INGOT SECTION/////////////",
                    "[ITEMDEF i_ingot_{name:txtName}]",
                    "DEFNAME=i_ingot_{name:txtName}",
                    "NAME={txtName} Ingot",
                    "TYPE=63",
                    "ID=i_ingot_iron",
                    "Value={txtValue}",
                    "SKILLMAKE=mining {txtMake}",
                    "RESSOURCES=i_ore_{name:txtName}",
                    "TData1={txtLow}",
                    "Tdata2={txtHigh}",
                    "",
                    "ON=@CREATE",
                    "COLOR={txtColor_ingot}",
                    "",
                    "/////////////DISTRIBUTION/////////////",
                    "[REGIONRESOURCE mr_{name:txtName}]",
                    "SKILL_LO={txtLow}",
                    "SKILL_HI={txtHigh}",
                    "AMOUNT_LO={Text1}",
                    "AMOUNT_HI={Text2}",
                    "REAP=i_ore_{name:txtName}",
                    "REGEN=60*60*10",
                },
                // Sphere Source-X: ID= copies the base item's type, so TYPE=
                // follows it; the region reads each range as one "lo,hi" key.
                {
                    "/////////////ORES SECTION/////////////",
                    "[ITEMDEF i_ore_{name:txtName}]",
                    "DEFNAME=i_ore_{name:txtName}",
                    "NAME={txtName} Ore",
                    "ID=i_ore_iron",
                    "TYPE=t_ore",
                    "Value={txtVal}",
                    "SKILLMAKE=mining {txtMine}",
                    "Tdata1=i_ingot_{name:txtName}",
                    "",
                    "ON=@CREATE",
                    "COLOR={txtColor}",
                    "",
                    "/////////////INGOT SECTION/////////////",
                    "[ITEMDEF i_ingot_{name:txtName}]",
                    "DEFNAME=i_ingot_{name:txtName}",
                    "NAME={txtName} Ingot",
                    "ID=i_ingot_iron",
                    "TYPE=t_ingot",
                    "Value={txtValue}",
                    "SKILLMAKE=mining {txtMake}",
                    "RESOURCES=i_ore_{name:txtName}",
                    "TData1={txtLow}",
                    "Tdata2={txtHigh}",
                    "",
                    "ON=@CREATE",
                    "COLOR={txtColor_ingot}",
                    "",
                    "/////////////DISTRIBUTION/////////////",
                    "[REGIONRESOURCE mr_{name:txtName}]",
                    "SKILL={txtLow},{txtHigh}",
                    "AMOUNT={Text1},{Text2}",
                    "REAP=i_ore_{name:txtName}",
                    "REGEN=60*60*10",
                },
            },
        },
    };
    // The same object is returned each time and lives until the program ends. With the default
    // fields, the name gives i_ore_fire, i_ingot_fire and mr_fire, while the NAME= lines read
    // "fire Ore" and "fire Ingot", because the field is lower-cased and the literal text is not.
    // The region's ranges come out as SKILL_LO=75.0, SKILL_HI=100.0, AMOUNT_LO=1 and AMOUNT_HI=5
    // for Sphere 55i, and as SKILL=75.0,100.0 and AMOUNT=1,5 for Source-X. The REGEN product is
    // copied as text and not worked out here, and an empty string in a template becomes an empty
    // line.
    return editor;
}
