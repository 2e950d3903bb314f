#pragma once

// What only the system knows about its display, before Qt is asked to open
// one (display_unix.cpp, display_win.cpp).

#include <QString>

namespace Desktop {

// Why no display can be there at all, as one sentence; empty when one may.
QString missing();

} // namespace Desktop
