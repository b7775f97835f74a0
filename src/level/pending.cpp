// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"
#include "core/gamestate.h"
#include "core/pendingf.h"
#include "level/mission.h"


// placeholder until level objects, missions, scripts and their objects land
#include "level/levelobj.h"
int32_t gUnlockAllDoors = 0;
int32_t gLevelSoundBank = -1;
uint32_t gMissionEffectsLoaded = 0;
ALARM_LEVEL gAlarmTable[4] = {
    {1.0f, 1.0f, 1.0f, 1.0f, 0},
    {1.0f, 1.0f, 1.5f, 2.0f, 0},
    {1.5f, 1.5f, 1.0f, 1.0f, 0},
    {2.0f, 1.0f, 1.0f, 0.5f, 1u << 5},
};
uint8_t gAlarmFlashFinished = 0;
// --- called by rooms and level objects ---
#include "collision/roomneeds.h"


// --- called by the characters' shared routines ---
#include "level/aineeds.h"
// --- called by rooms and level objects (claw points, doors, destroy, the per-frame pass) ---
// placeholder until the game commands land
void alarmCheckHunters() { PENDING_CALL(); }

// --- called by the navigation mesh and the collision pass ---
#include "collision/navineeds.h"
// --- called by the missions, the start and the game commands (level/missionneeds.h) ---
#include "level/Executor.h"
#include "level/missionneeds.h"
uint8_t gMissionLoading = 0;

// --- called by the generic AI ---
#include "ai/stateaineeds.h"
int32_t gMissionStartRunning = 0;
int32_t gLevelStartStateFlag = 0;
// --- called by route following ---
#include "ai/aimoveneeds.h"

// --- called by line of sight ---
#include "collision/losneeds.h"
// placeholder until the mission's gauge lands: empty
int32_t missionGaugeWord() {
  PENDING_CALL();
  return 0;
}
// --- called by the hero's fight ---
#include "ai/harekfightneeds.h"

// --- called by level-group building and unloading (level/loadneeds.h) ---
#include "level/loadneeds.h"


// placeholder until the dialogue display lands: no dialogue is up
#include "level/securitystates.h"
int32_t securityDialogueUp(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  PENDING_CALL();
  return 0;
}
int32_t securityMarkDialogue(LEVEL_OBJECT*, const CONTROL_STATE*) {
  PENDING_CALL();
  return 1;
}

// --- called by the game effects (psys/effectsneeds.h) ---
#include "psys/effectsneeds.h"
// --- called by the doors (level/door.cpp) ---
#include "level/kindneeds.h"
#include "level/pickupuse.h"

// --- called by the placed-object kinds (ai/kindneeds.h) ---
#include "ai/kindneeds.h"

// --- called by the character and object commands (level/commandneeds.h) ---
#include "level/commandneeds.h"
// placeholders until the mission module lands
void Mission_SetCarriedRecord(void*, void* carried) {
  pending::recordf("Mission_SetCarriedRecord %s", carried ? "record" : "none");
}
// placeholder until the security cameras' watch entries land
void securityCameraAddWatch(LEVEL_OBJECT*, const char* entry, int32_t bit, int32_t hook) { pending::recordf("securityCameraAddWatch %s %d %d", entry ? entry : "none", int(bit), int(hook)); }
// placeholder until the level objects' end of the player's plasma bursts lands
#include "psys/effectsneeds.h"
void levelObjectPlasmaBurstsEnded() { PENDING_CALL(); }

// placeholder until the level objects' shake record lands: the strength is recorded
void levelObjectShake(LEVEL_OBJECT*, float strength) { pending::recordf("levelObjectShake %.3f", double(strength)); }

// placeholder until the vehicles' damaged parts land: the part struck is recorded
#include "level/vehicle.h"
void vehicleClawPartHit(LEVEL_OBJECT*, int32_t bone, const xmathVector*) {
  pending::recordf("vehicleClawPartHit %d", int(bone));
}
// placeholder until the electric walls land: the quad drawn is recorded
void electricWallDrawQuad(const xmathVector*, uint32_t inner, uint32_t outer, const CAMERA*) {
  pending::recordf("electricWallDrawQuad %08x %08x", unsigned(inner), unsigned(outer));
}
