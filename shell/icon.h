#pragma once

#include <QIcon>

// Kestrith's icon, at 16x16 and 32x32 in the 16 standard colours: a red disc
// with a dark red rim, a white diagonal cross and a grey shadow.
QIcon kestrithIcon();
QImage kestrithIconImage(int size);
