#pragma once

// Where the game client's files are, for the hues: the server never opens
// hues.mul, so the folder it reads its maps from (MulFiles= in sphere.ini)
// may lack it, and the admin may have to name the client's folder.
//
// In order: the folder the user chose (--client, or remembered from the
// script window); the MulFiles= of the sphere.ini in the folder above the
// scripts folder, taken from that folder as the server takes it; with no
// MulFiles=, the client's install folder where the server itself would
// look for it (the registry on Windows; nowhere elsewhere).

#include "hues.h"

#include <QString>

#include <memory>

namespace ClientFiles {

// The settings of the server's sphere.ini that name folders.
struct ServerIni
{
    QString path;     // the file; empty when none was found
    QString mulFiles; // MulFiles= as written; empty when unset
    QString scpFiles; // ScpFiles= as written
};
// The sphere.ini beside the scripts folder: in the folder above it, or in
// the one above that when ScpFiles= names a folder two deep.
ServerIni serverIni(const QString &scriptsFolder);

// The client's install folder as the server reads it on this system;
// empty where there is none to read (every system but Windows).
QString installFolder();
// Where installFolder() looked, for a message ("the registry").
QString installFolderSource();

// The hues file in folder, its name in any case (Hues.mul); empty when the
// folder holds none.
QString huesIn(const QString &folder);

struct Found
{
    std::shared_ptr<const HuesFile> hues; // null when no file was read, or it is no hues file
    QString said; // where the file was found, or why there is none, as one sentence
};
// chosen: the user's folder, empty for none; scriptsFolder: the shard's,
// empty for none. Blocking: reads the file.
Found findHues(const QString &chosen, const QString &scriptsFolder);

} // namespace ClientFiles
