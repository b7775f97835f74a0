// Placeholders of the game flow, which is not built yet.
#include "core/main.h"
#include "core/pending.h"
#include "game/game.h"

// placeholder until game flow lands
MAIN_HANDLER gGameHandler = {2, nullptr, nullptr, nullptr, nullptr, nullptr};
uint32_t gLevelRunning = 0;
int32_t gScore = 0;
int32_t gScoreShown = 0;
int32_t gScoreExtra = 0;
int32_t gUnlockAllDoors = 0;
void gameBeginFrame() { PENDING_CALL(); }
void gameResetCheats() { PENDING_CALL(); }
