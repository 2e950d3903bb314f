#pragma once

// The five editor windows. Each is one design table (its window) and one
// family (its item kinds and block template); the shell builds the window from
// the table and calls the family on "Generate Script".

#include "script.h"
#include "core/design.h"

struct Editor
{
    Design::Form form;
    Family family;
};

const Editor &oresEditor();
const Editor &armorsEditor();
const Editor &swordsEditor();
const Editor &axesEditor();
const Editor &bowEditor();

// The inputs of a freshly created window: every text box's default text and
// every option button's initial state, with nothing selected in the list.
Inputs defaultInputs(const Design::Form &form);
