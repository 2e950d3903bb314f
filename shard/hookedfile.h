#pragma once

// What a file of the shard holds of a hook: the sections through which the
// shard reaches its metal (the rock region type that lists its ore, the skill
// menu a stock menu links to, the crafting window's keys). Saving another
// metal's text over that file would take them away and leave the links to
// them pointing at nothing.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

struct HookedMetal
{
    QString name;         // the metal, as its ingot (else its first item) is named: "star-fire Ingot"
    QStringList sections; // the hooked sections' headers as written: "[REGIONTYPE r_default_rock t_rock]"
};

// The hooked metal fileText holds, when newText, saved over it, would
// replace that metal with something else. Nothing when fileText holds no
// hooked section, when newText keeps every one of them (the file's own text,
// edited), or when newText is the same metal again: the items both define
// carry the same names.
std::optional<HookedMetal> otherHookedMetal(QStringView fileText, QStringView newText);
