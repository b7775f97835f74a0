#pragma once
// What the missions, the start and the game commands call in other modules and subsystems that
// are not built yet; each is a recording placeholder in its owner's pending.cpp.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct LEVEL_GROUP;
struct MAIN_HANDLER;

#include "level/loadpart.h"  // level groups: load, unload, hide
extern uint8_t gMissionLoading;  // groups load synchronously while set
// Script tasks, the alarm, the mission end, objectives.
#include "level/tasks.h"  // the countdown
#include "level/missionalarm.h"
// The sentry guns: every gun not yet in alarm mode switches to it.
// Effects, the HUD and the pause menu, set pieces, the navigation mesh.
void effectsSensesOn(int32_t force);
void effectsSensesOff();
void hudRemoveBossModel();
void hudSetMode(int32_t value);
void pauseAddObjectiveMarker(const xmathVector* position, int32_t roomId, int32_t text);
void pauseAddMapMarker(const xmathVector* position, int32_t roomId, const int32_t values[4]);
MAIN_HANDLER* saveSavePointHandler();
int32_t saveIsWriting();
int32_t rigGunIsBusy(LEVEL_OBJECT* gun);
// Set pieces: a bounding box whose triggers report characters entering and leaving it.
void miscObjectRegisterBox(void* box);
// The set pieces' coolant points, watched boxes and curve riders forgotten (each mission start).
void miscAiMissionStart();
// Weapons: the weapon-type table filled from the mission, a soldier's weapon-list entry given to
// him at creation; a character brought back to life at full health.
void WepTypes_Init();
// The projectile pool emptied for the mission (ai/weapons.h).
void WepControl_Init();
void Weapon_GiveToSoldier(LEVEL_OBJECT* soldier, const void* entry);
void aiReviveCharacter(LEVEL_OBJECT* character);
// Script tasks: the hero's three helmet pieces.
void taskAttachHelmet(LEVEL_OBJECT* hero);
// The HUD's on-screen timer: three display fields and a duration, or back to its rest.
void hudStartTimer(int32_t high, int32_t middle, int32_t low, float seconds);
void hudResetTimer();
