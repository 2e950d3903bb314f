#pragma once

// The four families picked from a list (armor, swords, axes and bows) write
// one block per item, of the same shape for each server, and their windows
// label the same fields. A family's file gives its kinds, its labels and what
// its block says differently: the TYPE=, the key its armor or damage field is
// written after, and any lines of its own after REQSTR=.

#include "script.h"
#include "core/design.h"

#include <initializer_list>

struct ListBlock
{
    KindText type;      // after TYPE=; {type} writes the kind's own
    KindText valueKey;  // the key the armor or damage field is written after
    QString valueField; // that field's text box
    QStringList ownLines55i = {};     // after REQSTR=, for Sphere 55i
    QStringList ownLinesSourceX = {}; // and for Sphere Source-X
};

// The block template for each server.
PerServer<QStringList> listBlock(const ListBlock &block);

// The label beside each field the block writes for every list family, then
// the family's own.
QList<Design::Buddy> listBuddies(std::initializer_list<Design::Buddy> own);
