#pragma once
// The entry point and the graphics start-up of the start-up sequence.
#include "host/win32.h"

// Opens the window, reads the settings file and the archives, runs mainGameEntry, then closes
// the window and the archives; returns the game's exit code (1 without a window).
int WinMain(HINSTANCE instance, HINSTANCE previous, char* commandLine, int show);
// Starts the asynchronous reader and the Direct3D back end (a missing 3D device ends the
// program with a message box), clears and presents once, and sets the default states.
void pc_graphics_startup();
