#pragma once

#include "core/design.h"

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

namespace Design {

// The one place where the design's system colours meet the palette.
QPalette::ColorRole paletteRole(Colour colour);
QColor colourOf(Colour colour);

QFont fontOf(const Font &font, const QFont &base);

// Gives window the caption, fixed client size, background and icon of form,
// and creates each of its controls and lines as a child named after it.
// Controls take the keyboard focus in TabIndex order, starting at the lowest.
void buildForm(QWidget *window, const Form &form);

} // namespace Design
