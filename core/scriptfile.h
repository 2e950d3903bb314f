#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What tells one version of a file from another without reading it: which
// file it is (device and inode), its size and when it was last written.
struct FileStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modified = 0; // nanoseconds since the epoch
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// The stamp of the regular file the name points to now (links followed), or
// nothing when there is none.
std::optional<FileStamp> stampOf(const QString &fileName);

struct SaveOutcome
{
    bool saved = false;
    QString message;    // what failed and why, when not saved
    QString path;       // the full path of the file named, once there is a name
    QStringList quoted; // the names the message quotes, so that a window can shorten them
    std::optional<FileStamp> stamp; // the file as the save left it
    QString warning; // saved, but a name Windows could not give a file (see FileNames)
};

// The name of the copy of a file's old text that an in-place write keeps
// beside it until the new text is on the disk.
QString keptCopyName(const QString &fileName);

// Writes text to the file named fileName (relative names are in the current
// directory), creating it or replacing its whole content. Whatever fails, the
// file that was there keeps its old text:
// - a new file, or one with a single name whose owner can be kept, is written
//   aside and put in place only once complete (owner, group and mode kept);
// - a file with several names, one whose owner cannot be kept, or one in a
//   folder that lets no new file be made, is written in place, under a lock,
//   with its old text held in memory and written back on any fault, and kept
//   in a copy beside it (keptCopyName) while the folder allows one; a copy
//   left by a write that never finished is never overwritten;
// - a name that is not a regular file (a folder, a pipe, a device), or a
//   symbolic link that leads nowhere it could be written, is refused before
//   anything is written, as are names no one means literally: empty, with *
//   or ?, or beginning or ending with a space, and on Windows the names it
//   cannot give a file (FileNames::windowsProblem); elsewhere those are saved
//   with a warning.
// The message says why, in words a user can act on; the window and the
// command line both show it as it is.
SaveOutcome saveScript(const QString &fileName, const QString &text);

// Makes the folder fileName goes in when it is missing and lies directly in
// shardFolder, as the custom/ a stock pack leaves out, so that a save there
// can go on. The folder made (as fileName names it), or empty when none was.
QString makeFolderInShard(const QString &fileName, const QString &shardFolder);

// The same save for bytes that are already encoded: a file of the shard
// edited in place keeps its own encoding, whatever it is.
SaveOutcome saveScriptBytes(const QString &fileName, const QByteArray &bytes);

// How a script file spells its text: the encoding and the line end it was
// read with, so that a save writes it back the same way.
struct ScriptForm
{
    enum class Encoding { Utf8, Latin1 };
    enum class LineEnd { CrLf, Lf, Cr };
    Encoding encoding = Encoding::Utf8;
    LineEnd lineEnd = LineEnd::CrLf;
    friend bool operator==(const ScriptForm &, const ScriptForm &) = default;
};

// text's bytes in form. Every line end in text (CR LF, LF, CR, U+2028 and
// U+2029) is written as form's. A text Latin-1 cannot spell is written as
// UTF-8 whole, rather than lose characters.
QByteArray encodeScript(const QString &text, ScriptForm form);

// The largest script Open reads.
constexpr qint64 largestOpenedScript = 50LL * 1024 * 1024;

struct OpenedScript
{
    std::optional<QString> text; // nothing when refused
    ScriptForm form;             // as the file spells it
    QString path;                // the full path
    QString message;             // why it was refused, in words a user can act on
    std::optional<FileStamp> stamp;
};

// Reads a script file as it is: UTF-8, or Latin-1 when its bytes are not
// valid UTF-8; its line end is the first one in it (CR LF when it has none).
// A folder, a device, a pipe or a file over largestOpenedScript is refused
// before it is read; a file that encodeScript would not give back byte for
// byte (UTF-16, NUL bytes, mixed line ends) once read.
OpenedScript openScript(const QString &fileName);
