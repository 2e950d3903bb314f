#include "clientfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace {

struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(ClientFiles)
};

// The keys the server reads, in its order, under HKEY_LOCAL_MACHINE.
const char *const clientKeys[] = {
    "Software\\Origin Worlds Online\\Ultima Online\\1.0",
    "Software\\Origin Worlds Online\\Ultima Online Third Dawn\\1.0",
    "Software\\Origin Worlds Online\\Ultima Online\\KR Legacy Beta",
    "Software\\Electronic Arts\\EA Games\\Ultima Online Stygian Abyss Classic",
    "Software\\Electronic Arts\\EA Games\\Ultima Online Classic",
};

} // namespace

namespace ClientFiles {

QString installFolder()
{
    // The client's installer writes the 32-bit view; a 64-bit server reads
    // the 64-bit one. Either may hold the keys.
    for (const QSettings::Format view : {QSettings::Registry32Format, QSettings::Registry64Format}) {
        for (const char *key : clientKeys) {
            const QSettings registry(u"HKEY_LOCAL_MACHINE\\"_qs + QString::fromLatin1(key), view);
            if (registry.childKeys().isEmpty())
                continue;
            // ExePath names the client's program; the folder is what holds it.
            const QString exe = registry.value(u"ExePath"_qs).toString();
            if (!exe.isEmpty())
                return QDir::fromNativeSeparators(exe).section(u'/', 0, -2);
            const QString folder = registry.value(u"InstallDir"_qs).toString();
            if (!folder.isEmpty())
                return QDir::fromNativeSeparators(folder);
            // The server stops at the first key it can open.
            break;
        }
    }
    return {};
}

QString installFolderSource()
{
    return Texts::tr("the registry");
}

} // namespace ClientFiles
