#include "scriptfile.h"

#include "filenames.h"
#include "scriptfile_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <optional>

using namespace ScriptFileParts;

namespace {

QString absolutePath(const QString &fileName)
{
    return QFileInfo(fileName).absoluteFilePath();
}

SaveOutcome success(const QString &fileName, std::optional<FileStamp> stamp)
{
    SaveOutcome outcome;
    outcome.saved = true;
    outcome.path = absolutePath(fileName);
    outcome.stamp = stamp;
    return outcome;
}

} // namespace

QString ScriptFileParts::folderOf(const QString &fileName)
{
    const QFileInfo info(fileName);
    const bool named = QDir::fromNativeSeparators(fileName).contains(u'/');
    return QDir::toNativeSeparators(named ? info.path() : info.absolutePath());
}

SaveOutcome ScriptFileParts::failure(const QString &fileName, const QString &reason, const QStringList &alsoQuoted)
{
    SaveOutcome outcome;
    outcome.message = Texts::tr("Could not save \"%1\": %2").arg(QDir::toNativeSeparators(fileName), reason);
    outcome.path = absolutePath(fileName);
    outcome.quoted = QStringList{QDir::toNativeSeparators(fileName), folderOf(fileName)} + alsoQuoted;
    return outcome;
}

QString ScriptFileParts::reasonFor(const QString &fileName, const QFileDevice &file)
{
    const QFileInfo info(fileName);
    if (info.isDir())
        return Texts::tr("It is a folder, not a file.");
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return Texts::tr("The folder \"%1\" does not exist.").arg(folderOf(fileName));
    if (!folder.isDir())
        return Texts::tr("\"%1\" is not a folder.").arg(folderOf(fileName));
    const QStorageInfo storage(folder.absoluteFilePath());
    if (storage.isValid() && storage.isReadOnly())
        return Texts::tr("The disk it is on is read-only.");
    if (info.exists() && !info.isWritable())
        return Texts::tr("The file is read-only or locked.");
    QString system = file.errorString();
    if (system.endsWith(u'.'))
        system.chop(1);
    if (!info.exists() && !folder.isWritable())
        return Texts::tr("The folder \"%1\" does not let a new file be made in it (%2).")
            .arg(folderOf(fileName), system);
    return system + u'.';
}

namespace {

// Writes all of bytes at the device's position; a fault comes back as its reason.
QString writeAll(QFileDevice &file, const QByteArray &bytes, const QString &fileName)
{
    // A write cut short is not reported as an error; the system said why.
    errno = 0;
    const qint64 written = file.write(bytes);
    if (written != bytes.size())
        return file.error() == QFileDevice::NoError && errno != 0 ? systemError() : reasonFor(fileName, file);
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return reasonFor(fileName, file);
    return {};
}

// The file's whole content becomes bytes, on the disk before this returns.
QString overwrite(QFile &file, const QByteArray &bytes, const QString &fileName)
{
    if (!file.seek(0))
        return reasonFor(fileName, file);
    if (QString fault = writeAll(file, bytes, fileName); !fault.isEmpty())
        return fault;
    if (!file.resize(bytes.size()))
        return reasonFor(fileName, file);
    // Some file systems report a full disk only here.
    if (!synced(file))
        return systemError();
    return {};
}

// Makes a copy of the old text beside the file, on the disk before the file
// is touched, so that a crash while writing in place leaves the old text
// whole somewhere. False when the folder lets no copy be made there.
bool keepCopy(const QString &copyName, const QByteArray &old, QFileDevice::Permissions permissions)
{
    QFile copy(copyName);
    // Readable by its owner only until it has the file's own permissions.
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const bool written = copy.write(old) == old.size() && copy.flush() && synced(copy);
    copy.setPermissions(permissions);
    copy.close();
    if (!written) {
        QFile::remove(copyName);
        return false;
    }
    // The copy's name must be on the disk too.
    syncFolder(QFileInfo(copyName).absolutePath());
    return true;
}

// For a file that cannot be replaced by a new one: its old text is kept in
// memory and written back if anything goes wrong, and in a copy beside it
// while the new text is being written.
SaveOutcome writeInPlace(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        // "Permission denied" would hide that only reading it was refused.
        if (writableOnly(fileName))
            return failure(fileName,
                           Texts::tr("Its old text cannot be read, so it could not be kept safe while the file "
                                     "is written; it was left as it was."));
        return failure(fileName, reasonFor(fileName, file));
    }
    // Two saves into one file at once would mix their texts.
    if (const QString held = heldByAnother(file); !held.isEmpty())
        return failure(fileName, held);
    const QByteArray old = file.readAll();
    if (file.error() != QFileDevice::NoError || old.size() != file.size())
        return failure(fileName,
                       Texts::tr("Its text could not be read to be kept safe, so it was left as it was (%1).")
                           .arg(file.error() != QFileDevice::NoError ? file.errorString()
                                                                     : Texts::tr("it changed while it was read")));
    // A copy from a write that never finished may hold the only whole old
    // text: the user decides what becomes of it.
    const QString copyName = keptCopyName(fileName);
    if (QFileInfo(copyName).exists() || QFileInfo(copyName).isSymLink()) {
        const QString shownCopy = QDir::toNativeSeparators(copyName);
        return failure(fileName,
                       Texts::tr("A save into it did not finish, and \"%1\" beside it holds its text from before. "
                                 "Compare the two, keep what you need and delete the copy, then save again.")
                           .arg(shownCopy),
                       {shownCopy});
    }
    const bool copied = keepCopy(copyName, old, file.permissions());

    const QString fault = overwrite(file, bytes, fileName);
    if (fault.isEmpty()) {
        if (copied)
            QFile::remove(copyName);
        return success(fileName, stampOfOpen(file));
    }
    file.unsetError();
    const QString back = overwrite(file, old, fileName);
    if (back.isEmpty()) {
        if (copied)
            QFile::remove(copyName);
        return failure(fileName, fault);
    }
    if (copied) {
        const QString shownCopy = QDir::toNativeSeparators(copyName);
        return failure(fileName,
                       Texts::tr("%1 Its old text could not be written back either (%2); it is kept in \"%3\".")
                           .arg(fault, back, shownCopy),
                       {shownCopy});
    }
    return failure(fileName, Texts::tr("%1 Its old text could not be written back either: %2").arg(fault, back));
}

// Writes a new file beside the old one and renames it over; nothing when the
// file has to be written in place instead.
std::optional<SaveOutcome> writeAside(const QString &fileName, const QByteArray &bytes, const Existing &there)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        // Most often a folder that lets no new file be made, while the file
        // itself may be written.
        if (there.exists)
            return std::nullopt;
        return failure(fileName, reasonFor(fileName, file));
    }
    if (there.exists && !madeLike(file, there)) {
        file.cancelWriting();
        return std::nullopt;
    }
    // A short write or a failed flush can go unreported by commit() (a full
    // disk can even leave an emptied file), so every step is checked and the
    // write is abandoned on the first fault.
    if (const QString fault = writeAll(file, bytes, fileName); !fault.isEmpty()) {
        file.cancelWriting();
        return failure(fileName, fault);
    }
    // The rename keeps the file's identity, size and time.
    const std::optional<FileStamp> stamp = stampOfOpen(file);
    if (!file.commit())
        return failure(fileName, reasonFor(fileName, file));
    if (there.exists)
        keptAfterRename(fileName, there);
    return success(fileName, stamp ? stamp : stampOf(fileName));
}

// The save itself, once the name is known to be one this system can write.
SaveOutcome saveChecked(const QString &fileName, const QByteArray &bytes)
{
    if (std::optional<SaveOutcome> refused = refusedAtOnce(fileName))
        return *refused;

    const Existing there = existingAt(fileName);
    if (there.folder)
        return failure(fileName, Texts::tr("It is a folder, not a file."));
    // Writing aside would replace the node with a file, and opening it could
    // wait for a reader forever: neither is saving.
    if (there.exists && !there.regular)
        return failure(fileName, Texts::tr("It is a device or a pipe, not a file."));

    // A new file would leave the other names with the old text.
    if (there.exists && !there.replaceable)
        return writeInPlace(fileName, bytes);
    if (std::optional<SaveOutcome> outcome = writeAside(fileName, bytes, there))
        return *outcome;
    return writeInPlace(fileName, bytes);
}

} // namespace

QString keptCopyName(const QString &fileName)
{
    // Not a .scp: a scripts folder loads every .scp in it.
    return QFileInfo(fileName).absoluteFilePath() + u".kestrith-backup"_qs;
}

QString makeFolderInShard(const QString &fileName, const QString &shardFolder)
{
    if (shardFolder.isEmpty() || fileName.contains(u'*') || fileName.contains(u'?'))
        return {};
    const QFileInfo folder(QFileInfo(fileName).absolutePath());
    if (folder.exists() || folder.isSymLink())
        return {};
    const QString parent = QFileInfo(folder.absolutePath()).canonicalFilePath();
    if (parent.isEmpty() || parent != QFileInfo(shardFolder).canonicalFilePath()
        || !QDir().mkdir(folder.absoluteFilePath()))
        return {};
    return folderOf(fileName);
}

SaveOutcome saveScript(const QString &fileName, const QString &text)
{
    return saveScriptBytes(fileName, text.toLocal8Bit());
}

SaveOutcome saveScriptBytes(const QString &fileName, const QByteArray &bytes)
{
    if (fileName.isEmpty())
        return {false, Texts::tr("Could not save the script: No file name was given."), {}, {}, {}, {}};
    // "*.scp" is what the window offers before a name is typed; no name with
    // a wildcard is taken literally.
    if (fileName.contains(u'*') || fileName.contains(u'?'))
        return failure(fileName, Texts::tr("A file name cannot contain * or ?."));
    // Such a name looks like another one in every list of files.
    const QString base = QFileInfo(fileName).fileName();
    if (!base.isEmpty() && (base.front().isSpace() || base.back().isSpace()))
        return failure(fileName, Texts::tr("A file name cannot begin or end with a space."));
    const QString foreign = FileNames::windowsProblem(fileName);
    if (!foreign.isEmpty() && FileNames::systemRefusesWindowsProblems())
        return failure(fileName, foreign + u' ' + Texts::tr("Choose another name."));
    SaveOutcome outcome = saveChecked(fileName, bytes);
    if (outcome.saved && !foreign.isEmpty())
        outcome.warning = Texts::tr("\"%1\" is saved, but a shard moved to Windows could not keep it: %2")
                              .arg(QDir::toNativeSeparators(fileName), foreign);
    return outcome;
}

QByteArray encodeScript(const QString &text, ScriptForm form)
{
    const QStringView end = form.lineEnd == ScriptForm::LineEnd::CrLf ? u"\r\n"
                            : form.lineEnd == ScriptForm::LineEnd::Lf ? u"\n"
                                                                      : u"\r";
    QString lines;
    lines.reserve(text.size());
    bool latin1 = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            lines += end;
            continue;
        }
        latin1 = latin1 && c.unicode() <= 0xff;
        lines += c;
    }
    if (form.encoding == ScriptForm::Encoding::Latin1 && latin1)
        return lines.toLatin1();
    // Half a surrogate pair is U+FFFD, as the window's own save writes it.
    return QStringEncoder(QStringEncoder::Utf8)(lines);
}

namespace {

// Why the text read from bytes would not be saved back as those bytes, in
// words a user can act on; empty when it would.
QString notKeptWhole(const QByteArray &bytes, const QString &text, ScriptForm form)
{
    // UTF-16 spells each ASCII character with a NUL beside it, always on the
    // same side; Notepad writes it with a mark ("Unicode" in its list).
    qsizetype nuls[2] = {0, 0};
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes.at(i) == '\0')
            ++nuls[i % 2];
    const bool utf16 = bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")
                       || ((nuls[0] == 0 || nuls[1] == 0) && (nuls[0] + nuls[1]) * 4 >= bytes.size());
    if (utf16 && nuls[0] + nuls[1] > 0)
        return Texts::tr("It is written in UTF-16, and Kestrith (like the server) reads scripts in UTF-8 or "
                         "Latin-1: save it as UTF-8 in another editor first.");
    if (nuls[0] + nuls[1] > 0)
        return Texts::tr("It holds NUL bytes, so it is not a script's text (it may be a binary file).");
    // A text box holds U+FDD0 and U+FDD1 as line breaks, as every line end.
    const bool breaks = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c.unicode() == 0xfdd0
               || c.unicode() == 0xfdd1;
    });
    if (breaks)
        return Texts::tr("It holds characters that the script window shows as line breaks (U+2028, U+2029, "
                         "U+FDD0 or U+FDD1), which a save would write as line ends.");
    if (encodeScript(text, form) == bytes)
        return {};
    const QByteArray one = form.lineEnd == ScriptForm::LineEnd::CrLf ? "\r\n"
                           : form.lineEnd == ScriptForm::LineEnd::Lf ? "\n"
                                                                     : "\r";
    if (bytes.count(one) * one.size() != bytes.count('\r') + bytes.count('\n'))
        return Texts::tr("Its lines end in more than one way (CR LF, LF or CR alone), and a save writes every "
                         "line end the same way: make them alike in another editor first.");
    return Texts::tr("A save would not write its bytes back as they are.");
}

} // namespace

OpenedScript openScript(const QString &fileName)
{
    OpenedScript opened;
    opened.path = absolutePath(fileName);
    const auto refuse = [&](const QString &reason) {
        opened.message = Texts::tr("Could not open \"%1\": %2").arg(QDir::toNativeSeparators(fileName), reason);
        return opened;
    };
    const auto tooBig = [&](qint64 size) {
        // In bytes, both: a file one byte over would read "50.0 MB" in MB.
        const QLocale locale;
        return refuse(Texts::tr("It is %1 bytes, and a script Kestrith opens is at most %2 bytes (%3 MB).")
                          .arg(locale.toString(size), locale.toString(largestOpenedScript))
                          .arg(largestOpenedScript / (1024 * 1024)));
    };
    if (fileName.isEmpty())
        return refuse(Texts::tr("No file name was given."));

    QFile file;
    qint64 size = 0;
    if (const QString problem = openRegular(fileName, file, size, opened.stamp); !problem.isEmpty())
        return refuse(problem);
    if (size > largestOpenedScript)
        return tooBig(size);
    // It may have grown since it was looked at.
    const QByteArray bytes = file.read(largestOpenedScript + 1);
    if (file.error() != QFileDevice::NoError)
        return refuse(file.errorString());
    if (bytes.size() > largestOpenedScript)
        return tooBig(bytes.size());

    // A byte order mark is kept as a character, so that it is written back.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        text = QString::fromLatin1(bytes);
        opened.form.encoding = ScriptForm::Encoding::Latin1;
    }
    const auto end = std::find_if(bytes.cbegin(), bytes.cend(), [](char c) { return c == '\r' || c == '\n'; });
    if (end != bytes.cend() && *end == '\n')
        opened.form.lineEnd = ScriptForm::LineEnd::Lf;
    else if (end != bytes.cend() && (end + 1 == bytes.cend() || end[1] != '\n'))
        opened.form.lineEnd = ScriptForm::LineEnd::Cr;
    // A save writes the text back through encodeScript: a file it would not
    // give back byte for byte is refused now, not damaged later.
    if (const QString problem = notKeptWhole(bytes, text, opened.form); !problem.isEmpty())
        return refuse(problem);
    opened.text = std::move(text);
    return opened;
}
