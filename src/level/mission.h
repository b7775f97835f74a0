#pragma once
// Missions: flags the command line sets, and the triggers of level objects.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;

extern int32_t gPlayerInvisible;
// Fires the trigger of that type on the object's mission triggers.
void Mission_FireObjectTrigger(LEVEL_OBJECT* object, int32_t triggerType);

// ---- what the game flow uses of the missions, the scripts and the level objects ----
struct SCENE;
struct MISSION_ROOT;
struct EXECUTOR;

extern int32_t gUnlockAllDoors;  // doors open without their keys (the GOD option)
extern MISSION_ROOT* gMissionRoot;  // the loaded mission data
extern EXECUTOR gScriptExecutor;
extern int32_t gLevelSoundBank;     // the level's sound bank slot, -1 for none
extern uint32_t gMissionEffectsLoaded;
extern uint32_t gTaskCountdownActive;  // a script countdown runs
extern uint32_t gGunDebugSwitch;

// The alarm: per level 0..3 a colour scale, a flash period and a mask of missions without the flash.
struct ALARM_LEVEL {
  float r, g, b;
  float period;
  uint32_t missionMask;  // bit n: no flash in mission n
};
extern ALARM_LEVEL gAlarmTable[4];
extern int32_t gAlarmLevel;
extern uint32_t gAlarmStartFrame;    // mission frame at which the alarm started
extern uint8_t gAlarmFlashFinished;

void Mission_Start(SCENE* scene, MISSION_ROOT* missionBlock, int32_t firstStart);
void missionRelease(int32_t releaseMission);
void missionStateStep();
void missionEndStep();
void missionEndDisplay();
void missionContinueScreen();
int32_t missionLevelIndex(int32_t missionIndex, int32_t flag);
// The default start point of a mission number.
int32_t missionDefaultStartPoint(int32_t mission);
void scriptExecutorStep(EXECUTOR* executor);
void securityCameraStep();
void alarmSoundStep();
void securityReset();
void tasksReset();
void tasksStep();
void taskDrawCountdownTimer();
void minesUpdate();
void minesDraw();
void tripwireDraw();
void tripwireTestPlayer(LEVEL_OBJECT* object, int32_t room);
void forceFieldTest(LEVEL_OBJECT* object, int32_t room);
void forceFieldUpdateAll();
void gunDrawLaserSights();
void gunDebugDraw();
void pickupHeroActivate(int32_t flag);
void pickupApplyDamage(LEVEL_OBJECT* object, LEVEL_OBJECT* source, float damage, float amount);
void pickupStartHurtRumble(LEVEL_OBJECT* object, float strength);
void destructBlowUpInRadius(int32_t room, const xmathVector* position, float radius);
void Mission_UpdateLevelGroups();
void levelGroupStopStreaming();
// The fields of a level object that scene objects read and write.
struct SCENE_OBJECT;
SCENE_OBJECT** levelObjectSceneObject(LEVEL_OBJECT* levelObject);
uint32_t levelObjectFlags(LEVEL_OBJECT* levelObject);  // the first flag word
void levelObjectAddFlags(LEVEL_OBJECT* levelObject, uint32_t flags);
void levelObjectClearFlags(LEVEL_OBJECT* levelObject, uint32_t flags);
uint8_t levelObjectClass(LEVEL_OBJECT* levelObject);  // 0 for a character
// Moves the level object into the room's list (a worn object takes its wearer's room).
void levelObjectSetRoom(LEVEL_OBJECT* levelObject, int32_t room);
