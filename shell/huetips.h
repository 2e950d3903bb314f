#pragma once

// The script box's word on a colour: with the pointer (or the keyboard's
// question) on a COLOR= value, a number or one of the shard's colour names,
// the hue's ramp and name join the box's tooltip. Nothing is said without a
// hues file, or of a value that names no hue.

#include <QString>

class HueSource;
class QPlainTextEdit;

namespace HueTips {

// Adds the answer to edit's chain of tooltip answers, for as long as edit lives.
void attach(QPlainTextEdit *edit, HueSource &hues);

// What the tooltip says of value, the text of a COLOR= value: rich text
// with the ramp as a row of cells; empty when there is nothing to say.
QString about(const QString &value, HueSource &hues);

} // namespace HueTips
