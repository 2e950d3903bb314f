#pragma once

// The standard streams, made ready before anything else runs, the way each
// system needs (console_unix.cpp, console_win.cpp).
namespace Console {

// Readies standard input, output and error for a command's bytes. Returns
// false when standard output was closed when the program started: it is then
// open on the null device, and a command's output would be lost.
bool prepareStandardStreams();

} // namespace Console
