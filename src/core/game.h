#pragma once
// Game flow: the game handler, the level-running flag and the per-frame game state.
#include <cstdint>

struct MAIN_HANDLER;
extern MAIN_HANDLER gGameHandler;      // flags 2
extern uint32_t gLevelRunning;         // the level-running flag
extern uint32_t gGameFlags;            // bit 1: leave-level request
extern uint32_t gMission;              // low 16 bits: the mission number
extern int32_t gStartPoint;
extern int32_t gScore;
extern int32_t gScoreShown;
extern int32_t gScoreExtra;            // the score word that follows the two above
extern int32_t gPlayerInvulnerable;
extern int32_t gUnlockAllDoors;
// Resets the per-frame danger level and the count of deferred prints.
void gameBeginFrame();
void gameResetCheats();
