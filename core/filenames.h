#pragma once

// What a file system makes of a name. Shards move between Linux and Windows,
// so the names Windows cannot give a file are known on both: Windows refuses
// to save them, Linux saves them and says so.

#include <QString>
#include <QtGlobal>

namespace FileNames {

// How this system compares file names: case matters on Linux, not on Windows
// (nor for the server there, which asks the file system).
Qt::CaseSensitivity systemCase();

// Whether this system itself refuses the names windowsProblem() finds.
bool systemRefusesWindowsProblems();

// Why Windows could not save a file named fileName (its last part, after the
// last '/' or '\'), in a sentence for the user; empty when it could. A device
// name (con, prn, aux, nul, com1-com9, lpt1-lpt9, with any extension and in
// any case) would write to the device, a dot at the end is dropped (the file
// would be another one), and < > : " | and control characters are refused.
QString windowsProblem(const QString &fileName);

} // namespace FileNames
