#pragma once

// Who Kestrith is to the system: its name, version and application id (the
// id names the desktop entry, the AppStream metainfo and the icon).

#include <QString>

namespace AppInfo {
inline QString name() { return QStringLiteral("Kestrith"); }
inline QString executable() { return QStringLiteral("kestrith"); }
inline QString version() { return QStringLiteral(KESTRITH_VERSION); }
inline QString id() { return QStringLiteral(KESTRITH_APP_ID); }
} // namespace AppInfo
