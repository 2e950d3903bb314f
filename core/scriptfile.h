#pragma once

#include <QByteArray>
#include <QString>

struct SaveOutcome
{
    bool saved = false;
    QString message; // what failed and why, when not saved
    QString path;    // the full path of the file named, once there is a name
};

// Writes text to the file named fileName (relative names are in the current
// directory), creating it or replacing its whole content. Whatever fails, the
// file that was there keeps its old text:
// - a new file, or one with a single name whose owner can be kept, is written
//   aside and put in place only once complete (owner, group and mode kept);
// - a file with several names, one whose owner cannot be kept, or one in a
//   folder that lets no new file be made, is written in place with its old
//   text held in memory and written back on any fault;
// - a name that is not a regular file (a folder, a pipe, a device) is refused
//   before anything is written, as are names no one means literally: empty,
//   with * or ?, or beginning or ending with a space.
// The message says why, in words a user can act on; the window and the
// command line both show it as it is.
SaveOutcome saveScript(const QString &fileName, const QString &text);

// The same save for bytes that are already encoded: a file of the shard
// edited in place keeps its own encoding, whatever it is.
SaveOutcome saveScriptBytes(const QString &fileName, const QByteArray &bytes);
