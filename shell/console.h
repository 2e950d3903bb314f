#pragma once

// The standard streams and the arguments, made ready before anything else
// runs, the way each system needs (console_unix.cpp, console_win.cpp).

#include <QString>

#include <optional>

namespace Console {

// Readies standard input, output and error for a command's bytes. Returns
// false when standard output was closed when the program started: it is then
// open on the null device, and a command's output would be lost.
bool prepareStandardStreams();

// The refusal, as one line, of the first argument that is no text in the
// system's encoding, read from the bytes main() was given. Windows hands Qt
// the arguments as UTF-16, never from these bytes: there every one is text.
std::optional<QString> refusedArgument(int argc, char *argv[]);

} // namespace Console
