#include "scriptfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ScriptFile", text);
}

SaveOutcome failure(const QString &fileName, const QString &reason)
{
    return {false, tr("Could not save \"%1\": %2").arg(QDir::toNativeSeparators(fileName), reason)};
}

// Says in plain words why a file could not be opened or written.
QString reasonFor(const QString &fileName, const QSaveFile &file)
{
    const QFileInfo info(fileName);
    if (info.isDir())
        return tr("It is a folder, not a file.");
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return tr("The folder \"%1\" does not exist.").arg(QDir::toNativeSeparators(info.path()));
    if (!folder.isDir())
        return tr("\"%1\" is not a folder.").arg(QDir::toNativeSeparators(info.path()));
    const QStorageInfo storage(folder.absoluteFilePath());
    if (storage.isValid() && storage.isReadOnly())
        return tr("The disk it is on is read-only.");
    if (info.exists() && file.errorString().contains(u"not writable"))
        return tr("The file is read-only or locked.");
    const QString system = file.errorString();
    return system.endsWith(u'.') ? system : system + u'.';
}

} // namespace

SaveOutcome saveScript(const QString &fileName, const QString &text)
{
    if (fileName.isEmpty())
        return {false, tr("Could not save the script: No file name was given.")};
    // "*.scp" is what the window offers before a name is typed; no name with
    // a wildcard is taken literally.
    if (fileName.contains(u'*') || fileName.contains(u'?'))
        return failure(fileName, tr("A file name cannot contain * or ?."));

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return failure(fileName, reasonFor(fileName, file));

    // A short write or a failed flush can go unreported by commit() (a full
    // disk can even leave an emptied file), so every step is checked and the
    // write is abandoned on the first fault.
    const QByteArray bytes = text.toLocal8Bit();
    errno = 0;
    const qint64 written = file.write(bytes);
    if (written != bytes.size()) {
        // A write cut short is not reported as an error; the system said why.
        const QString reason = file.error() == QFileDevice::NoError && errno != 0
            ? QString::fromLocal8Bit(std::strerror(errno)) + u'.'
            : reasonFor(fileName, file);
        file.cancelWriting();
        return failure(fileName, reason);
    }
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        const QString reason = reasonFor(fileName, file);
        file.cancelWriting();
        return failure(fileName, reason);
    }
    if (!file.commit())
        return failure(fileName, reasonFor(fileName, file));
    return {true, {}};
}
