#pragma once

// The colours of the script box, chosen against its own background so that
// they read in a light palette and a dark one alike: the colour of each kind
// of token at 4.5:1 (WCAG contrast), the marks at 3:1 as anything that is
// not text, and selected text at 4.5:1 on the selection.

#include "shard/scriptlexer.h"

#include <QColor>
#include <QPalette>

#include <array>

namespace ScriptPalette {

double contrast(const QColor &a, const QColor &b);
// c moved towards black or white, whichever is further from against, just far
// enough to stand at ratio:1 from it.
QColor withContrast(const QColor &c, const QColor &against, double ratio);

using TokenColours = std::array<QColor, ScriptLexer::tokenCount>;
TokenColours tokenColours(const QColor &base);

// A finding's mark: red for a clash or an unknown name, amber for the rest.
QColor markColour(bool red, const QColor &base);

// palette with the selection's text readable on the selection, the
// selection itself kept where it can be (the focused frame is drawn in it).
QPalette withReadableSelection(const QPalette &palette);

} // namespace ScriptPalette
