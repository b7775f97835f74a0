// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"
#include "level/mission.h"


// placeholder until level objects, missions, scripts and their objects land
#include "level/levelobj.h"
int32_t gUnlockAllDoors = 0;
int32_t gLevelSoundBank = -1;
uint32_t gMissionEffectsLoaded = 0;
uint32_t gTaskCountdownActive = 0;
uint32_t gGunDebugSwitch = 0;
ALARM_LEVEL gAlarmTable[4] = {
    {1.0f, 1.0f, 1.0f, 1.0f, 0},
    {1.0f, 1.0f, 1.5f, 2.0f, 0},
    {1.5f, 1.5f, 1.0f, 1.0f, 0},
    {2.0f, 1.0f, 1.0f, 0.5f, 1u << 5},
};
uint8_t gAlarmFlashFinished = 0;
void missionStateStep() { PENDING_CALL(); }
void missionEndStep() { PENDING_CALL(); }
void missionEndDisplay() { PENDING_CALL(); }
void missionContinueScreen() { PENDING_CALL(); }
// Indices above 4 are lowered by 2.
int32_t missionLevelIndex(int32_t missionIndex, int32_t) {
  PENDING_CALL();
  return missionIndex > 4 ? missionIndex - 2 : missionIndex;
}
void alarmSoundStep() { PENDING_CALL(); }
void tasksReset() { PENDING_CALL(); }
void tasksStep() { PENDING_CALL(); }
void taskDrawCountdownTimer() { PENDING_CALL(); }
void minesUpdate() { PENDING_CALL(); }
void minesDraw() { PENDING_CALL(); }
void tripwireDraw() { PENDING_CALL(); }
void tripwireTestPlayer(LEVEL_OBJECT*, int32_t) { PENDING_CALL(); }
void forceFieldTest(LEVEL_OBJECT*, int32_t) { PENDING_CALL(); }
void forceFieldUpdateAll() { PENDING_CALL(); }
void gunDrawLaserSights() { PENDING_CALL(); }
void gunDebugDraw() { PENDING_CALL(); }
void pickupHeroActivate(int32_t) { PENDING_CALL(); }
void destructBlowUpInRadius(int32_t, const xmathVector*, float) { PENDING_CALL(); }
// --- called by rooms and level objects ---
#include "collision/roomneeds.h"


// --- called by the characters' shared routines ---
#include "level/aineeds.h"
// placeholder until the dropped dog tags land
void Mission_DropDogTag(LEVEL_OBJECT*) { PENDING_CALL(); }
// --- called by rooms and level objects (claw points, doors, destroy, the per-frame pass) ---
// placeholder until the destructibles land
void destructStandOnFloor(LEVEL_OBJECT*, NAVI_TRIANGLE*) { PENDING_CALL(); }
void destructRemoveFromRoom(LEVEL_OBJECT*) { PENDING_CALL(); }
// placeholder until the script tasks land
void taskWatchObject(LEVEL_OBJECT*) { PENDING_CALL(); }
// placeholder until the explosion and crate sounds land
void levelObjectPlayLandingSounds(LEVEL_OBJECT*) { PENDING_CALL(); }
// placeholder until the game commands land
void alarmCheckHunters() { PENDING_CALL(); }

// --- called by the navigation mesh and the collision pass ---
#include "collision/navineeds.h"
// placeholder until force fields land: no field holds a step
int32_t ffieldBlocksNavStep(const NAVI_TRIANGLE*, const NAVI_TRIANGLE*) {
  PENDING_CALL();
  return 0;
}
// --- called by the missions, the start and the game commands (level/missionneeds.h) ---
#include "level/Executor.h"
#include "level/missionneeds.h"
uint8_t gMissionLoading = 0;
// placeholder until the script tasks land
void taskStartCountdown(int32_t, int32_t, int32_t) { PENDING_CALL(); }
void taskStopCountdown() { PENDING_CALL(); }
void taskSetCountdownColour(int32_t) { PENDING_CALL(); }
// placeholder until the sentry guns land
void gunAlarmAll() { PENDING_CALL(); }
// placeholder until the mission end and objectives land
void Mission_End(int32_t) { PENDING_CALL(); }
void Mission_ShowNextObjective(int32_t) { PENDING_CALL(); }
// placeholder until the character and object commands land: the row takes its arguments
int32_t gameCommandPending(EXECUTOR*, SCRIPT_STEP*, const SCRIPT_WORD*) {
  PENDING_CALL();
  return 1;
}

// --- called by the generic AI ---
#include "ai/stateaineeds.h"
int32_t gMissionStartRunning = 0;
int32_t gLevelStartStateFlag = 0;
// --- called by route following ---
#include "ai/aimoveneeds.h"
// placeholder until vehicles land: no gunner, steering vehicles
void vehicleGunnerCheckSight(LEVEL_OBJECT*, void*) { PENDING_CALL(); }
void vehicleUpdateRotatingGun(LEVEL_OBJECT*, int32_t) { PENDING_CALL(); }
void vehicleUpdateRailTarget(LEVEL_OBJECT*, int32_t) { PENDING_CALL(); }
bool vehicleMovesStraight(const LEVEL_OBJECT*) {
  PENDING_CALL();
  return false;
}
// placeholder until the script tasks' helmet lands
void taskAttachHelmet(LEVEL_OBJECT*) { PENDING_CALL(); }

// --- called by line of sight ---
#include "collision/losneeds.h"
// placeholder until destructibles land: no wall stands across a segment
int32_t destructRoomWallBlocks(ROOM*, const xmathVector*, const xmathVector*, xmathVector*, xmathVector*) {
  PENDING_CALL();
  return 0;
}
// placeholder until the level objects' activation test lands: nothing is operable
#include "level/levelobj.h"
int32_t levelObjectHeroCanOperate(LEVEL_OBJECT*, LEVEL_OBJECT*) {
  PENDING_CALL();
  return 0;
}
// placeholder until the mission's gauge lands: empty
int32_t missionGaugeWord() {
  PENDING_CALL();
  return 0;
}
// --- called by the hero's fight ---
#include "ai/harekfightneeds.h"
// placeholder until the script tasks land: no task hears of the attack
void taskCharacterAttacked(LEVEL_OBJECT*, LEVEL_OBJECT*) { PENDING_CALL(); }

// --- called by level-group building and unloading (level/loadneeds.h) ---
#include "level/loadneeds.h"
// placeholder until the cranes land
void craneCreate(ROOM*, const void*, int32_t) { PENDING_CALL(); }
// placeholder until the destructibles land
void destructCreate(ROOM*, const void*, int32_t) { PENDING_CALL(); }
void destructGroupSetup(LEVEL_GROUP*) { PENDING_CALL(); }
// placeholder until the sentry guns land
void gunCreateAll(ROOM*, const void*, int32_t) { PENDING_CALL(); }
// placeholder until the sentry guns and destructibles of placed items land
#include "level/placeneeds.h"
void gunCreateFloorGun(ROOM*, const void*, const char*) { PENDING_CALL(); }
LEVEL_OBJECT* destructCreateFloorPart(ROOM*, const void*, uint16_t) {
  PENDING_CALL();
  return nullptr;
}
void destructCreateFromGpi(ROOM*, const void*) { PENDING_CALL(); }
// placeholder until the force fields land
void ffieldCreate(ROOM*, const void*, int32_t) { PENDING_CALL(); }
void ffieldRemoveForGroup(LEVEL_GROUP*) { PENDING_CALL(); }
// placeholder until the mines land
void mineRemoveForGroup(LEVEL_GROUP*) { PENDING_CALL(); }
// placeholder until the tripwires land
void tripwireRemoveForGroup(LEVEL_GROUP*) { PENDING_CALL(); }

// placeholder until the mission's end and the act pictures land: the front end's act pack is the
// title screen's, through the language file path the game installs
#include "frontend/frontend.h"
const char* Mission_LoadActTexturePack() {
  PENDING_CALL();
  return gFeLanguageFilePath ? gFeLanguageFilePath("TITLESCREEN.xpr") : nullptr;
}

// placeholders until the mission end lands: each act's level select offers its mission's first
// start point, and a start point has no objective text yet
const int32_t* Mission_GetLevelSelectStartPoints(int32_t act) {
  PENDING_CALL();
  static const int32_t kActs[6][MISSION_LEVEL_SELECT_POINTS + 1] = {
      {29, -1}, {55, -1}, {0, -1}, {16, -1}, {67, -1}, {79, -1}};
  static const int32_t kNone[1] = {-1};
  return act >= 1 && act <= 6 ? kActs[act - 1] : kNone;
}
const char* Mission_GetStartPointObjectiveText(int32_t, int32_t) {
  PENDING_CALL();
  return "";
}
// placeholder until the mission's objective table is read: no objectives, no titles
int32_t Mission_GetStartPointObjectives(MISSION_OBJECTIVE_ROW*, int32_t) {
  PENDING_CALL();
  return 0;
}
const char* Mission_GetTitleText() {
  PENDING_CALL();
  return nullptr;
}
const char* Mission_GetObjectiveText(int32_t) {
  PENDING_CALL();
  return nullptr;
}

// placeholder until the placed objects' usable-near query and the dialogue display land: nothing
// usable lies near a device, no dialogue is up
#include "level/securitystates.h"
int32_t Mission_HasUsableNear(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  PENDING_CALL();
  return 0;
}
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
// placeholder until the pickups' activate press lands: nothing in reach
int32_t pickupUseInRoom(ROOM*, int32_t, int32_t, int32_t) {
  PENDING_CALL();
  return 0;
}
void pickupSetKeyUses(int32_t, int32_t) { PENDING_CALL(); }
// placeholder until the script tasks' attachment pool lands
void taskAttachObject(LEVEL_OBJECT*, LEVEL_OBJECT*) { PENDING_CALL(); }

// --- called by the placed-object kinds (ai/kindneeds.h) ---
#include "ai/kindneeds.h"
// placeholder until the pickups' kind actions and fragile objects land
void placedKindAction(LEVEL_OBJECT*, int32_t, int32_t) { PENDING_CALL(); }
void pickupSetupFragileObject(LEVEL_OBJECT*) { PENDING_CALL(); }
// placeholder until the vehicles land
void vehicleSetUp(LEVEL_OBJECT*) { PENDING_CALL(); }
// placeholder until the level objects' end of the player's plasma bursts lands
#include "psys/effectsneeds.h"
void levelObjectPlasmaBurstsEnded() { PENDING_CALL(); }
// placeholder until the model classes' debris material is read: none (0)
int32_t levelObjectDebrisMaterial(LEVEL_OBJECT*) {
  PENDING_CALL();
  return 0;
}
