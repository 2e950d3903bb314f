/*
 * Here case tells files apart, and Windows' limits refuse nothing.
 */
#include "filenames.h"

namespace FileNames {

Qt::CaseSensitivity systemCase()
{
    return Qt::CaseSensitive;
}

bool systemRefusesWindowsProblems()
{
    return false;
}

} // namespace FileNames
