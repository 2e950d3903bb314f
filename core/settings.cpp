#include "settings.h"

#include "appinfo.h"

#include <QSettings>

namespace {

struct Store : QSettings
{
    Store() : QSettings(QSettings::NativeFormat, QSettings::UserScope, AppInfo::name(), AppInfo::name()) {}
};

const QString serverKey = QStringLiteral("server");

} // namespace

Server rememberedServer()
{
    // A value this version does not know (edited by hand, or written by a
    // later version) falls back to the default rather than failing.
    return serverFromOption(Store().value(serverKey).toString()).value_or(defaultServer);
}

void rememberServer(Server server)
{
    Store().setValue(serverKey, nameOf(server).option.toString());
}

QString rememberedScriptsFolder()
{
    return Store().value(QStringLiteral("scripts")).toString();
}

void rememberScriptsFolder(const QString &folder)
{
    Store().setValue(QStringLiteral("scripts"), folder);
}
