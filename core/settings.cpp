#include "settings.h"

#include "appinfo.h"
#include "fieldtext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cstdio>
#include <memory>
#include <utility>

namespace {

// What this file says to the user, under the context its translations
// are kept by.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(Settings)
};

// A kestrith.ini beside the program makes it portable: its settings are
// kept in that file, wherever the folder is carried, and the user's store is
// left alone. Empty when there is none (or no program yet to be beside).
QString portableFile()
{
    if (!QCoreApplication::instance())
        return {};
    const QString file = QCoreApplication::applicationDirPath() + QStringLiteral("/kestrith.ini");
    return QFileInfo::exists(file) ? file : QString();
}

// That file, or else the platform's own store (a file on Linux, the registry
// under the user's key on Windows) unless a test asked for a file of its own.
std::unique_ptr<QSettings> openStore()
{
    if (const QString portable = portableFile(); !portable.isEmpty())
        return std::make_unique<QSettings>(portable, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::defaultFormat(), QSettings::UserScope, AppInfo::name(),
                                       AppInfo::name());
}

const QString serverKey = QStringLiteral("server");
const QString scriptsKey = QStringLiteral("scripts");
const QString clientKey = QStringLiteral("client");

// Kestrith writes a few short lines; a file this big is something else, and
// would be read whole at every start.
constexpr qint64 largestStore = 1024 * 1024;

void say(const QString &line)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(AppInfo::executable()), qPrintable(FieldText::shown(line)));
    std::fflush(stderr);
}

// The store's file, found without reading it (a QSettings reads its whole
// file as soon as it is made): one made without the application's name
// names the organisation's file, which lies beside the application's folder.
QString storeFile()
{
    if (const QString portable = portableFile(); !portable.isEmpty())
        return portable;
    const QSettings organisation(QSettings::defaultFormat(), QSettings::UserScope, AppInfo::name(), QString());
    const QFileInfo file(organisation.fileName());
    return file.dir().filePath(AppInfo::name() + u'/' + file.fileName()); // the two names are the same
}

bool storeTooBig()
{
    const QFileInfo file(storeFile());
    return file.isFile() && file.size() > largestStore;
}

// Whether the store may be read: not when it is too big, which is said
// once per run.
bool storeReadable()
{
    if (!storeTooBig())
        return true;
    static bool said = false;
    if (!std::exchange(said, true))
        say(Texts::tr("%1 is over 1 MB, too big to be Kestrith's settings; it is ignored.")
                .arg(QDir::toNativeSeparators(storeFile())));
    return false;
}

} // namespace

Server rememberedServer()
{
    if (!storeReadable())
        return defaultServer;
    const auto store = openStore();
    if (!store->contains(serverKey))
        return defaultServer;
    // "a,b" reads as a list; it is shown as it was written.
    const QVariant value = store->value(serverKey);
    const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString();
    if (const auto server = serverFromOption(text))
        return *server;
    // Edited by hand, or written by a later version: the default, said.
    say(Texts::tr("%1: server=%2 is neither 55i nor source-x; writing for %3.")
            .arg(QDir::toNativeSeparators(store->fileName()), text, nameOf(defaultServer).option.toString()));
    return defaultServer;
}

bool serverRemembered()
{
    return storeReadable() && openStore()->contains(serverKey);
}

bool rememberServer(Server server)
{
    if (!settingsNotKept().isEmpty())
        return false;
    const auto store = openStore();
    store->setValue(serverKey, nameOf(server).option.toString());
    store->sync();
    return store->status() == QSettings::NoError;
}

QString settingsNotKept()
{
    const QString name = storeFile();
    const QFileInfo file(name);
    const QString shown = QDir::toNativeSeparators(name);
    if (file.isDir())
        return Texts::tr("%1 is a folder").arg(shown);
    if (file.exists() && !file.isReadable())
        return Texts::tr("%1 cannot be read").arg(shown);
    if (file.exists() && !file.isWritable())
        return Texts::tr("%1 is read-only").arg(shown);
    if (storeTooBig())
        return Texts::tr("%1 is over 1 MB").arg(shown);
    if (!openStore()->isWritable())
        return Texts::tr("%1 cannot be written").arg(shown);
    return {};
}

namespace {

QString rememberedFolder(const QString &key)
{
    if (!storeReadable())
        return {};
    // A path with a comma, written by hand without quotes, reads as a list.
    const QVariant value = openStore()->value(key);
    return value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString();
}

bool rememberFolder(const QString &key, const QString &folder)
{
    if (!settingsNotKept().isEmpty())
        return false;
    const auto store = openStore();
    if (folder.isEmpty())
        store->remove(key);
    else
        store->setValue(key, folder);
    store->sync();
    return store->status() == QSettings::NoError;
}

} // namespace

QString rememberedScriptsFolder()
{
    return rememberedFolder(scriptsKey);
}

bool rememberScriptsFolder(const QString &folder)
{
    return rememberFolder(scriptsKey, folder);
}

QString rememberedClientFolder()
{
    return rememberedFolder(clientKey);
}

bool rememberClientFolder(const QString &folder)
{
    return rememberFolder(clientKey, folder);
}
