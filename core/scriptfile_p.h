#pragma once

// What saving and opening a script ask of the system they run on:
// scriptfile.cpp holds the steps every system shares, scriptfile_unix.cpp
// and scriptfile_win.cpp the system's own answers. Only those three include
// this.

#include "scriptfile.h"

#include <QCoreApplication>
#include <QFileDevice>

#include <optional>

class QFile;
class QSaveFile;

namespace ScriptFileParts {

// What these files say to the user, under the context its translations
// are kept by.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(ScriptFile)
};

// Shared by every system (scriptfile.cpp).

// "Could not save NAME: reason"; alsoQuoted are further names the reason
// quotes besides the file's own and its folder.
SaveOutcome failure(const QString &fileName, const QString &reason, const QStringList &alsoQuoted = {});
// Says in plain words why a file could not be opened or written.
QString reasonFor(const QString &fileName, const QFileDevice &file);
// The folder as the user named it, or the full path when the name had none.
QString folderOf(const QString &fileName);

// Each system's own.

// What the name points to now, links followed.
struct Existing
{
    bool exists = false;
    bool regular = false;
    bool folder = false;
    // Whether a new file may take its place with nothing lost: it has one
    // name, and no other program holds it in a way a rename would break.
    bool replaceable = true;
    // What the new file must be given to be the old one to its users: the
    // owner, group and mode on Linux, the attributes on Windows.
    quint32 owner = 0;
    quint32 group = 0;
    quint32 mode = 0;
    quint32 attributes = 0;
};
Existing existingAt(const QString &fileName);

// A reason to refuse the name before anything is written, seen on this
// system alone: a link that leads nowhere, a read-only file, a file another
// program keeps to itself (waited for briefly first).
std::optional<SaveOutcome> refusedAtOnce(const QString &fileName);

// Why an in-place write cannot begin although the file opened: another
// program is writing it. Empty when the file is the save's alone.
QString heldByAnother(QFile &file);
// A file that opens for writing but not for reading.
bool writableOnly(const QString &fileName);

// The file written aside made the old one (owner, mode), before it is put
// in place; false when it cannot be, and the save writes in place instead.
bool madeLike(QSaveFile &file, const Existing &old);
// After the new file is in place: what a rename does not carry over.
void keptAfterRename(const QString &fileName, const Existing &old);

// On the disk before this returns. False when the disk said it is not.
bool synced(QFileDevice &file);
// The names in a folder on the disk (a new file's name among them).
void syncFolder(const QString &folder);
// What the system says of its last fault, as a sentence.
QString systemError();

std::optional<FileStamp> stampOfOpen(QFileDevice &file);

// Opens a regular file for reading into file, without waiting on a pipe or
// device put in its place. The reason it cannot, or empty; size and stamp
// are the file's as opened.
QString openRegular(const QString &fileName, QFile &file, qint64 &size, std::optional<FileStamp> &stamp);

} // namespace ScriptFileParts
