#pragma once
// The game's wiring of the layers: lower layers reach the subsystems above them only through
// hooks, and this installs every one of them. The start-up sequence runs it first; tests run it
// so that the lower layers behave as they do in the program.
void gameInstallHooks();
