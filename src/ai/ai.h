#pragma once
// Characters: what the start-up clears.
#include <cstdint>

// Clears the AI message list.
void aiClearMessages();

// The player takes no damage (the GOD option).
extern int32_t gPlayerInvulnerable;

// ---- what the game flow uses of the characters ----
struct LEVEL_OBJECT;

// A character's AI block: the fields the game flow reads and writes.
struct AI_DATA {
  uint32_t flags = 0;         // AI_FLAG_*
  uint32_t flags2 = 0;        // the second flag word (bit 0x10: rage may not start outside the rage-capable states)
  int32_t state = 0;          // the current control state
  float hurt = 0.0f;          // above 0 while the character has just been hurt
  LEVEL_OBJECT* target = nullptr;   // the chosen target, null for none
  LEVEL_OBJECT* holding = nullptr;  // the character held, null for none
  LEVEL_OBJECT* carriedWeapon = nullptr;  // the weapon carried, null for none
  LEVEL_OBJECT* grabPartner = nullptr;    // the one grabbing or grabbed
  LEVEL_OBJECT* secondTarget = nullptr;
  uint32_t frameStamp = 0;    // mission frame of the last stamp
  uint32_t hitCounters[3] = {};  // per-frame hit counters
  int32_t volumeHit = 0;      // the last collision-volume test hit
  // ---- what the level-object passes and creation read and write ----
  int32_t pushFrames = 0;        // frames of push left
  float pushStep[2] = {};        // x and z added to the placement per push frame
  float arcTimer = 0.0f;         // electric arcs over the body while above 0
  float arcParameter = 0.0f;
  int32_t fightStyle = 0;
  uint32_t heroFlags = 0;        // bit 0x20000: the hero is spared the electrified floor
  uint32_t movementWord = 0;
  float velocity[3] = {};

  // ---- the control-state machine's fields ----
  const struct CONTROL_STATE_DEF* stateDef = nullptr;
  const struct CONTROL_STATE* currentState = nullptr;
  const struct CONTROL_STATE* returnState = nullptr;
  const struct COMBO_NODE* comboNode = nullptr;
  uint32_t charFlags = 0;             // bit 7 claws wanted out, bit 11 claw check pending
  uint8_t attackHookPending = 0;      // the hero's attack-hook byte
  uint32_t backgroundAnimId = 0xFFFFFFFF;
  uint32_t actionAnimId = 0xFFFFFFFF;
  int32_t backgroundAnim = -1;
  int32_t actionAnim = -1;
  float timeInState = 0.0f;
  float frameMotion[3] = {};
  float pendingMotion[3] = {};
  float motionYaw = 0.0f;
  float rootScaleH = 1.0f;
  float rootScaleV = 1.0f;
  float rootTurnTotal = 0.0f;
  float rootMoveTotal[3] = {};
  uint32_t aiFlags = 0;               // CS_AI_* and the other Parts' bits
  int16_t queueCount = 0;
  int16_t queueRead = 0;
  const struct CONTROL_STATE* moveQueue[5] = {};
  float alertTimer = 0.0f;
  const void* animSoundEvents = nullptr;   // CS_ANIM_SOUND_EVENT list, ended by a zeroed entry
  const void* animSoundCursor = nullptr;
  float floorEffect = 0.0f;
  float heightCorrection = 0.0f;
  float heightCorrectionTime = 0.0f;
};
enum : uint32_t {
  AI_FLAG_RAGE = 0x1,
  AI_FLAG_VOLUME_LOCK = 0x2,
  AI_FLAG_SPECIAL_FLOOR = 0x4,
  AI_FLAG_SPECIAL_STATE = 0x8,      // follows whether the hero is in his special control state
  AI_FLAG_SPECIAL_VIEW = 0x10,
  AI_FLAG_DEATH_ANIM_DONE = 0x20,
  AI_FLAG_FOLLOWS_FLOOR = 0x40,
};
// The hero's control states that the rage rule and the vitals name.
enum : int32_t {
  HAREK_STATE_HOLD_1 = 40,
  HAREK_STATE_HOLD_2 = 41,
  HAREK_STATE_RAGE_ENTRY = 42,
  HAREK_STATE_RAGE_1 = 43,
  HAREK_STATE_RAGE_2 = 44,
  HAREK_STATE_SPECIAL = 45,
};
extern float gPlayerAnimSpeed;
extern LEVEL_OBJECT* gControlStateTracked;  // the character the control-state module tracks

void controlStateResetModule();
void controlStateFrameReset();
void controlStatePlayerStep(LEVEL_OBJECT** object);
void controlStateSet(LEVEL_OBJECT* object, int32_t state, int32_t mode);
void aiDebugLines();
void heroSelectTarget();
void headLookUpdateAll();
void projectileSpawnStep();
void projectileUpdateAll();
void projectileReleaseAll();
void WepControl_DrawAll();
void cogUpdate();
void cogDraw();
bool harekIsInFightMode();
bool stateAiIsFightLocked(LEVEL_OBJECT* object);
int16_t harekIsAirborne(LEVEL_OBJECT* object);
void harekEndRage(int32_t flag);
int32_t harekGetSpecialViewMode(LEVEL_OBJECT* object);
void harekDrawEffects();
// The player's navigation refresh and special-floor bookkeeping of a frame.
void harekNavigationRefresh(LEVEL_OBJECT* object);
// Whether the hero is in the state that a STRIKE! prompt offers.
bool harekIsInStrikeState(LEVEL_OBJECT* object);
// The player character's room.
extern int32_t gPlayerRoom;
// The AI block of a level object as grabs and camera animations use it; null without one.
#include "render/sceneneeds.h"
AI_GRAB_FIELDS* levelObjectAiBlock(LEVEL_OBJECT* levelObject);
// The senses view's view cones: the security cameras' and a character's.
void securityDrawViewCones();
void aiDrawViewCone(LEVEL_OBJECT* levelObject);
