// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"
#include "frontend/frontend.h"
#include "frontend/savegame.h"
#include "core/main.h"

// placeholder until saving lands
HISCORE_TABLE gHiscoreTable = {};
char gEnteredInitials[3] = {};
uint8_t gCurrentSave[144] = {};
int32_t SAVE_StartUp() {
  PENDING_CALL();
  return 1;
}

// placeholder until the front end lands
MAIN_HANDLER gFrontEndHandler = {0, nullptr, nullptr, nullptr, nullptr, nullptr};
uint32_t gFeLoadingScreenOn = 0;
uint32_t gFeLoadingScreenPrepared = 0;
uint32_t gFeStartupWord = 0;
uint32_t FE_LoadMission(int32_t, int32_t) {
  PENDING_CALL();
  return 0;
}
void FE_PrepareLoadingScreen() { PENDING_CALL(); }
void FE_DrawLoadingScreen() { PENDING_CALL(); }

// placeholder until the title menu lands: its attract countdown.
void FE_MAIN_ResetAttractTimer() { PENDING_CALL(); }

// placeholder until the HUD lands: its flags word (bit 6 the hazard warning)
#include "collision/roomneeds.h"
uint32_t gHudFlags = 0;
