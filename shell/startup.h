#pragma once

class Shell;

// Everything Kestrith does at start-up before it waits for the user: the
// application's name, icon and quit rule, and the main menu on screen.
void startKestrith(Shell &shell);
