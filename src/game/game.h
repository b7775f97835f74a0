#pragma once
// Game flow: the game handler, the level-running flag and the per-frame game state. The state
// words that lower layers read as well (the mission, the game flags, the start point, the world
// time) live in core/gamestate.h.
#include <cstdint>

#include "core/gamestate.h"

struct MAIN_HANDLER;
extern MAIN_HANDLER gGameHandler;      // flags 2
extern uint32_t gLevelRunning;         // the level-running flag
extern int32_t gScore;
extern int32_t gScoreShown;
extern int32_t gScoreExtra;            // the score word that follows the two above
extern int32_t gUnlockAllDoors;
// Resets the per-frame danger level and the count of deferred prints.
void gameBeginFrame();
void gameResetCheats();
