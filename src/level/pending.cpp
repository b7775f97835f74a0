// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"
#include "level/mission.h"

// placeholder until missions lands
int32_t gPlayerInvisible = 0;

// placeholder until level objects and missions land.
void Mission_FireObjectTrigger(LEVEL_OBJECT*, int32_t) { PENDING_CALL(); }

// placeholder until level objects, missions, scripts and their objects land
#include "level/levelobj.h"
struct EXECUTOR {};
int32_t gUnlockAllDoors = 0;
MISSION_ROOT* gMissionRoot = nullptr;
EXECUTOR gScriptExecutor;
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
int32_t gAlarmLevel = 0;
uint32_t gAlarmStartFrame = 0;
uint8_t gAlarmFlashFinished = 0;
void Mission_Start(SCENE*, MISSION_ROOT*, int32_t) { PENDING_CALL(); }
void missionRelease(int32_t) { PENDING_CALL(); }
void missionStateStep() { PENDING_CALL(); }
void missionEndStep() { PENDING_CALL(); }
void missionEndDisplay() { PENDING_CALL(); }
void missionContinueScreen() { PENDING_CALL(); }
// Indices above 4 are lowered by 2.
int32_t missionLevelIndex(int32_t missionIndex, int32_t) {
  PENDING_CALL();
  return missionIndex > 4 ? missionIndex - 2 : missionIndex;
}
int32_t missionDefaultStartPoint(int32_t) {
  PENDING_CALL();
  return 0;
}
void scriptExecutorStep(EXECUTOR*) { PENDING_CALL(); }
void securityCameraStep() { PENDING_CALL(); }
void alarmSoundStep() { PENDING_CALL(); }
void securityReset() { PENDING_CALL(); }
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
void pickupApplyDamage(LEVEL_OBJECT*, LEVEL_OBJECT*, float, float) { PENDING_CALL(); }
void pickupStartHurtRumble(LEVEL_OBJECT*, float) { PENDING_CALL(); }
void destructBlowUpInRadius(int32_t, const xmathVector*, float) { PENDING_CALL(); }
void Mission_UpdateLevelGroups() { PENDING_CALL(); }
void levelGroupStopStreaming() { PENDING_CALL(); }
// --- called by rooms and level objects ---
#include "collision/roomneeds.h"
// placeholder until the mission start lands: the model as found
MODEL* Mission_GetModel(MODEL* model) {
  PENDING_CALL();
  return model;
}
// placeholder until the mission file lands: every room's level group counts as loaded
int32_t Mission_IsRoomLoaded(int32_t) {
  PENDING_CALL();
  return 1;
}

// placeholder until the lifts land
bool liftIsStandingOn(LEVEL_OBJECT*) {
  PENDING_CALL();
  return false;
}
// placeholder until triggers land
void Mission_FireTrigger(int32_t, void*) { PENDING_CALL(); }

// --- called by the characters' shared routines ---
#include "level/aineeds.h"
// placeholder until the mission data lands: entries name no placement and no object
bool Mission_EntryPlacement(void*, xmathMatrix*, int32_t*) {
  PENDING_CALL();
  return false;
}
LEVEL_OBJECT** Mission_EntryCreatedObject(void*) {
  PENDING_CALL();
  return nullptr;
}
LEVEL_OBJECT* Mission_CreateModelObject(int32_t, int32_t, void*, uint32_t) {
  PENDING_CALL();
  return nullptr;
}
// placeholder until the triggers land
void Mission_FireGroupTrigger(LEVEL_OBJECT*, int32_t) { PENDING_CALL(); }
// placeholder until the alarm level and alerts land
int32_t Mission_IsCharacterAlerted(LEVEL_OBJECT*) {
  PENDING_CALL();
  return 0;
}
// placeholder until the pickups land
void pickupCollect(LEVEL_OBJECT*) { PENDING_CALL(); }
void pickupUpdateInstant(LEVEL_OBJECT*) { PENDING_CALL(); }
// --- called by rooms and level objects (claw points, doors, destroy, the per-frame pass) ---
// placeholder until the script interpreter lands
void scriptClearTriggerResult(EXECUTOR*) { PENDING_CALL(); }
void scriptFireTrigger(EXECUTOR*, int32_t, void*) { PENDING_CALL(); }
// placeholder until the mission file lands: no mission object has a position
bool Mission_GetObjectPosition(const void*, xmathVector*) {
  PENDING_CALL();
  return false;
}
void Mission_ForgetCreatedObject(LEVEL_OBJECT*) { PENDING_CALL(); }
// placeholder until the destructibles land
void destructStandOnFloor(LEVEL_OBJECT*, NAVI_TRIANGLE*) { PENDING_CALL(); }
void destructRemoveFromRoom(LEVEL_OBJECT*) { PENDING_CALL(); }
// placeholder until the doors land: collision on, unlocked
uint32_t doorCollisionWord(const LEVEL_OBJECT*) {
  PENDING_CALL();
  return 0;
}
int32_t doorIsLocked(const LEVEL_OBJECT*) {
  PENDING_CALL();
  return 0;
}
// placeholder until the script tasks land
void taskWatchObject(LEVEL_OBJECT*) { PENDING_CALL(); }
// placeholder until kills, blasts and falls land: a fall ends at once
void levelObjectDropToFloor(LEVEL_OBJECT*, float) { PENDING_CALL(); }
int32_t levelObjectStepFall(LEVEL_OBJECT*) {
  PENDING_CALL();
  return 1;
}
// placeholder until the game commands land
void alarmCheckHunters() { PENDING_CALL(); }

// placeholder until the alarm level's alerts land
#include "ai/harekneeds.h"
void Mission_AlertCharactersNearHero() { PENDING_CALL(); }
