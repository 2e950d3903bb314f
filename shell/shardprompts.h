#pragma once

// The script window's questions about the shard: which scripts folder to
// check against, and whether to save a script the check found problems in.

#include "shard/findings.h"

#include <QList>
#include <QString>

#include <optional>

class QWidget;
class ShardWatcher;

namespace ShardPrompts {

// Asks for the shard's scripts folder, starting at current. Nothing when the
// user cancels, or chooses what is not a folder Kestrith can read (said in
// a box). A folder without spheretables.scp is taken, with a note that
// Kestrith cannot tell what the server loads.
std::optional<QString> askFolder(QWidget *parent, const QString &current);

// Why folder cannot be the shard's scripts folder (it does not exist, is a
// file, cannot be read), or empty when it can.
QString folderProblem(const QString &folder);

// The question before a save that has findings: the first ten, each with its
// file and line, then how many more. True for "Save anyway"; Cancel is the
// default and writes nothing.
bool saveAnyway(QWidget *parent, const QString &fileName, const QList<Finding> &findings);

// What the menu says of the shard: the folder and how far its reading is.
QString status(const ShardWatcher &shard);

} // namespace ShardPrompts
