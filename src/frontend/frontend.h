#pragma once
// The front end: the menu handler, mission loading and the loading screen.
#include <cstdint>

struct MAIN_HANDLER;
extern MAIN_HANDLER gFrontEndHandler;   // flags 0
extern uint32_t gFeLoadingScreenOn;
extern uint32_t gFeLoadingScreenPrepared;
extern uint32_t gFeStartupWord;
// Names the mission file of the index, sets gMission and the default gStartPoint; returns the mission number.
uint32_t FE_LoadMission(int32_t index, int32_t continuing);
// The quick-load picture: loaded (gFeLoadingScreenPrepared set) and drawn while
// gFeLoadingScreenOn is set.
void FE_PrepareLoadingScreen();
void FE_DrawLoadingScreen();
// The start-up's language file path of a name ("data\\lang\\" + the language's folder and prefix +
// name), installed by the game at start-up; the front end names its language files through it.
extern const char* (*gFeLanguageFilePath)(const char* name);
// Restarts the attract countdown of the title menu.
void FE_MAIN_ResetAttractTimer();
