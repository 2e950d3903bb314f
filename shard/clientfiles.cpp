#include "clientfiles.h"

#include "folderwalk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// What this file says to the user, under the context its translations
// are kept by.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(ClientFiles)
};

// A sphere.ini is a page of settings; anything this big is something else.
constexpr qint64 largestIni = 1024 * 1024;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A path from sphere.ini as this system spells it: a shard copied from
// Windows writes mul\ for mul/.
QString iniPath(QString value)
{
    if (QDir::separator() == u'/')
        value.replace(u'\\', u'/');
    return value;
}

struct Ini
{
    bool read = false;
    QString mulFiles;
    QString scpFiles;
};

// The [SPHERE] section's MulFiles= and ScpFiles=; keys in any case, a "//"
// comment cut off.
Ini readIni(const QString &path)
{
    Ini ini;
    const QByteArray native = QFile::encodeName(path);
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() > largestIni || !FolderWalk::notRegular(native).isEmpty())
        return ini;
    const FolderWalk::Read read = FolderWalk::readRegular(native);
    if (!read.error.isEmpty())
        return ini;
    ini.read = true;
    bool inSphere = false;
    for (QByteArray line : read.bytes.split('\n')) {
        if (const qsizetype comment = line.indexOf("//"); comment >= 0)
            line = line.left(comment);
        line = line.trimmed();
        if (line.startsWith('[')) {
            inSphere = line.compare("[SPHERE]", Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inSphere || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QString value = QString::fromLocal8Bit(line.mid(equals + 1).trimmed());
        if (key.compare("MulFiles", Qt::CaseInsensitive) == 0)
            ini.mulFiles = value;
        else if (key.compare("ScpFiles", Qt::CaseInsensitive) == 0)
            ini.scpFiles = value;
    }
    return ini;
}

QString folderFrom(const QString &base, const QString &value)
{
    return QDir::cleanPath(QDir(base).absoluteFilePath(iniPath(value)));
}

ClientFiles::Found fromFolder(const QString &folder, const QString &where)
{
    ClientFiles::Found found;
    const QString hues = ClientFiles::huesIn(folder);
    if (hues.isEmpty()) {
        found.said = !QFileInfo(folder).isDir()
            ? Texts::tr("The client files folder %1 (%2) does not exist.").arg(shown(folder), where)
            : Texts::tr("The client files folder %1 (%2) holds no hues.mul: choose the game client's own "
                        "folder.").arg(shown(folder), where);
        return found;
    }
    found.hues = HuesFile::read(hues);
    if (!found.hues->error().isEmpty()) {
        found.said = found.hues->error();
        found.hues.reset();
        return found;
    }
    found.said = Texts::tr("Hues from %1 (%2).").arg(shown(hues), where);
    return found;
}

} // namespace

namespace ClientFiles {

ServerIni serverIni(const QString &scriptsFolder)
{
    const QString scripts = FolderWalk::realPath(scriptsFolder);
    // The server's folder holds the scripts folder (ScpFiles=scripts/);
    // a sphere.ini in the scripts folder itself is the server's only when
    // ScpFiles= names that folder.
    const QStringList candidates{QDir::cleanPath(scripts + u"/.."_qs), QDir::cleanPath(scripts + u"/../.."_qs), scripts};
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const QString path = QDir(candidates.at(i)).filePath(u"sphere.ini"_qs);
        const Ini ini = readIni(path);
        if (!ini.read)
            continue;
        const bool names = !ini.scpFiles.isEmpty()
            && FolderWalk::realPath(folderFrom(candidates.at(i), ini.scpFiles)) == scripts;
        if (names || (i == 0 && ini.scpFiles.isEmpty()))
            return {path, ini.mulFiles, ini.scpFiles};
    }
    return {};
}

QString huesIn(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    // Copied from Windows, the name may be in any case (a name filter
    // matches without regard to it). The name is the one the disk spells,
    // so that the path shown is the file's own on Windows too.
    const QStringList named = dir.entryList({u"hues.mul"_qs}, QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    if (named.contains(u"hues.mul"_qs))
        return dir.filePath(u"hues.mul"_qs);
    return named.isEmpty() ? QString() : dir.filePath(named.first());
}

Found findHues(const QString &chosen, const QString &scriptsFolder)
{
    if (!chosen.isEmpty())
        return fromFolder(QDir(chosen).absolutePath(), Texts::tr("the folder chosen"));
    if (scriptsFolder.isEmpty())
        return {nullptr, Texts::tr("No hues: no client files folder is chosen, and no scripts folder to find one "
                                   "from.")};
    const ServerIni ini = serverIni(scriptsFolder);
    if (ini.path.isEmpty())
        return {nullptr, Texts::tr("No hues: there is no sphere.ini beside the scripts folder %1 to name the client's "
                                   "files; choose the client files folder.").arg(shown(scriptsFolder))};
    const QString iniFolder = QFileInfo(ini.path).absolutePath();
    if (!ini.mulFiles.isEmpty())
        return fromFolder(folderFrom(iniFolder, ini.mulFiles),
                          Texts::tr("MulFiles=%1 in %2").arg(ini.mulFiles, shown(ini.path)));
    const QString install = installFolder();
    if (install.isEmpty())
        return {nullptr, Texts::tr("No hues: %1 sets no MulFiles=; choose the client files folder.").arg(shown(ini.path))};
    return fromFolder(install, Texts::tr("the client's install folder in %1, as %2 sets no MulFiles=")
                                   .arg(installFolderSource(), shown(ini.path)));
}

} // namespace ClientFiles
