/*
 * Here case is ignored, and names windowsProblem() finds are refused.
 */
#include "filenames.h"

namespace FileNames {

Qt::CaseSensitivity systemCase()
{
    return Qt::CaseInsensitive;
}

bool systemRefusesWindowsProblems()
{
    return true;
}

} // namespace FileNames
