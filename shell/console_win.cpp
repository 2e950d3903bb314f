#include "console.h"

#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

// kestrith.com, the console program, has its console's streams (or the pipes
// and files cmd.exe and PowerShell give it). kestrith.exe, the window
// program, has none unless they were redirected; started from a console with
// a command, it writes to its parent's console, as far as a window program
// can (the console does not wait for it).
bool Console::prepareStandardStreams()
{
    if (GetStdHandle(STD_OUTPUT_HANDLE) == nullptr && AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (GetStdHandle(STD_OUTPUT_HANDLE) != nullptr) {
            std::freopen("CONOUT$", "w", stdout);
            std::freopen("CONOUT$", "w", stderr);
        }
    }
    // The script's CR LF go out as they are, not as CR CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    return true;
}

std::optional<QString> Console::refusedArgument(int, char *[])
{
    return std::nullopt;
}
