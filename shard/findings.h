#pragma once

// What the server would make of a script before it is written: names that
// clash with the shard's, names used that nothing defines, values the server
// would misread, and a file it would never load. One pure function gives the
// list; the save question, the command line, `kestrith check` and the marks in
// the script window all read the same list.

#include "core/server.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class ShardIndex;

struct Finding
{
    enum class Kind {
        Clash,   // a name the text defines that another file of the shard defines
        Unknown, // a name the text uses that neither the shard nor the text defines
        Misread, // a value the server would read otherwise than meant
        NotLoaded, // the target file is one the server does not load
        Note,    // about the shard itself: no spheretables.scp, a file that could not be read
        HookedInPart, // the file holds part of its hook and lacks the rest (`kestrith check`)
    };
    Kind kind;
    int line = 0;   // 1-based line of the text; 0 when about the whole file
    int column = 0; // UTF-16 units from the start of the line
    int length = 0; // of the part of the line it is about; 0 when about the whole line or file
    QString message; // one sentence, with the shard's file and line where there is one
};

struct CheckTarget
{
    // The file the text is about to be written to (absolute or relative to
    // the current folder); empty when not known. A file being replaced does
    // not clash with itself, and a file the server does not load is said.
    QString path;
    // The name typed in the editor that generated the text, when it did:
    // one that gives no script name is said. Empty when not known.
    QString typedName;
    // Check the file as the shard has it: when the server does not load it,
    // say so and judge its values, but not what its names would clash with
    // once loaded (`kestrith check` of the whole scripts folder).
    bool asLoaded = false;
    // The server the text is for: its keys are judged by that server's
    // tables. Not judged when not known.
    std::optional<Server> server = std::nullopt;
};

// index may be null (no shard folder): then only values the server would
// misread are found, and the name (typedName).
QList<Finding> checkScript(const QString &text, const ShardIndex *index, const CheckTarget &target);
// The same for a file's bytes (UTF-8, or Latin-1 when they are not), read a
// section at a time: a large file (over 2 MB) costs its bytes and what it
// defines, a smaller one is read once.
QList<Finding> checkScriptBytes(const QByteArray &bytes, const ShardIndex *index, const CheckTarget &target);

// The finding as one line that a user and an editor both read, in the form
// compilers use: "FILE:LINE:COLUMN: message" (the column counted from 1),
// "FILE:LINE: message" for a whole line, "FILE: message" for the whole file.
// Characters that would break the line are written out (FieldText::shown).
QString findingLine(const Finding &finding, const QString &fileName);
