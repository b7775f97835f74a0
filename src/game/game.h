#pragma once
// Game flow: the game handler on the main loop's stack and the flow of one level: the
// game-state reset, the level initialisation that starts every module in a fixed order, the
// game scene whose creation starts the mission, the per-frame order in which the game drives
// the modules, the player's vitals, the overlays it pushes (pause, message box, strike screen,
// game over), leaving a level and the level shutdown. Main thread only.
//
// The state words that lower layers read or write as well (the mission, the game flags, the
// start point, the world time, the cheats, the score, the player's statistics) live in
// core/gamestate.h.
#include <cstdint>

#include "core/gamestate.h"

struct MAIN_HANDLER;
struct SCENE;

extern MAIN_HANDLER gGameHandler;  // flags 2: does not freeze the world, counts down timed destruction
extern SCENE* gGameScene;          // the game scene, set by its creation event

// Tuning values (inspector items); the two delays that the damage code reads are in
// core/gamestate.h.
extern float gHealthHealSpeed;       // "Health Heal Speed", 15.0 per second
extern float gHealthSegment1Slowdown;  // "Health SEGMENT1 HEALING SLOWDOWN", 2.0 (at most a third)
extern float gHealthSegment2Slowdown;  // "Health SEGMENT2 HEALING SLOWDOWN", 1.5 (at most two thirds)
extern float gRageHealSpeed;         // "Rage Heal Speed", 1.0 per second

// Fall damage: no damage below the first time, full damage from the second.
inline constexpr float kFallDamageMinTime = 0.8f;
inline constexpr float kFallDamageFullTime = 1.35f;
inline constexpr float kFallDamage = 60.0f;
inline constexpr float kFallDamageSecond = 10.0f;

// The one-time hints and their bits in gInfoDialogsShown.
enum : uint32_t {
  HINT_RAGE = 0x2,          // text 377
  HINT_STRIKE = 0x4,        // text 378
  HINT_STEALTH = 0x8,       // text 379
  HINT_SENSES = 0x10,       // text 380
  HINT_HEALING = 0x20,      // text 381
  HINT_WALL_END = 0x40,     // text 382
  HINT_GRAB = 0x2000,       // text 389
};

// ---- the level ----
void gameLevelInit(int32_t firstStart);
void gameResetState();
void gameResetCheats();
void gameBeginFrame();
void gameLevelShutdown(int32_t releaseMission);
void gameLeaveLevel();
// The level shut down and started again at its start point, the music kept playing.
void gameRestartLevel();
void gameRefreshVisibility();

// ---- the handler's callbacks ----
void gameEnter(int32_t resumed);
void gamePreUpdate();
void gameUpdate();
void gameDraw();
void gameLeave(int32_t covered);
int32_t gameSceneCallback(SCENE* scene, uint32_t event, uint32_t argument);

// ---- the steps of a frame ----
void gameWorldUpdate();
void gamePostCameraUpdate();
void gamePlayerVitals();
void gameHealthRegen();
void gameRageUpdate();
void gameFallDamage();
void gameHeartbeatRumble();
void gameMission1Hints();
void gameAlarmLighting();
void gameOverlayChecks();
void gamePauseCheck();
void gamePlayerVolumeCheck();
// The share of the full fall damage for a rising airborne time: 0 below the minimum, 1 from the full time.
float gameFallDamageFraction(float fallTime);

// The level-list index that leaving for the next mission loads: that of gMission - 1 (mission
// numbers above 5 use the index two lower).
int32_t gameMissionLevelIndex();

// The flow's own per-level state, for tests.
struct GAME_FLOW_STATE {
  int32_t firstStart;         // the argument of the last level initialisation
  uint32_t levelStarted;      // the level-start flag
  uint8_t directorCamFrame;   // gamePreUpdate ran the director camera this frame
  float heartbeatOn;          // seconds left of the current rumble pulse
  float heartbeatOff;         // seconds left of the gap after it
  float playerTuning;         // the player's tuning value set by the vitals (read by the characters)
  float previousHeight;       // the player's height in the previous frame (fall timing)
};
GAME_FLOW_STATE& gameFlowState();
