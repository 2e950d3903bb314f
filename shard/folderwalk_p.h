#pragma once

// What the listing and reading of folderwalk.h share between
// folderwalk.cpp, which holds the steps every system shares, and
// folderwalk_unix.cpp and folderwalk_win.cpp, each system's own walk and
// read. Only those three include this.

#include "folderwalk.h"

#include <QCoreApplication>

namespace FolderWalk {

// The refusal of a folder that holds more than maxEntries files and folders.
QString tooManyEntries(const QString &root, int maxEntries);

} // namespace FolderWalk
