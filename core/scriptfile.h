#pragma once

#include <QString>

struct SaveOutcome
{
    bool saved = false;
    QString message; // what failed and why, when not saved
};

// Writes text to the file named fileName (relative names are in the current
// directory), creating it or replacing its whole content. The file is written
// aside and put in place only once complete, so a failed save leaves an
// existing file exactly as it was.
SaveOutcome saveScript(const QString &fileName, const QString &text);
