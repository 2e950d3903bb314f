#include "display_p.h"

#include <QtGlobal>

// An X11 or Wayland desktop says where it is in the environment; without
// either, and with no platform chosen, Qt would abort.
QString Desktop::missing()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QStringLiteral("no display is set (neither DISPLAY nor WAYLAND_DISPLAY); "
                              "start it from a desktop session.");
    return {};
}
