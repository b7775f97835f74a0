// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"

// placeholder until the bosses and the mission set pieces land
#include "bosses/bosses.h"
uint32_t gDrulmakActive = 0;
int32_t gVorsaad = 0;
void drulmakHudStep() { PENDING_CALL(); }
void drulmakArenaDraw() { PENDING_CALL(); }
void drulmakArenaDraw2() { PENDING_CALL(); }
void miscMissionObjectsDraw() { PENDING_CALL(); }
void gunshipDrawTargetMarker() { PENDING_CALL(); }

// placeholder until the Vorsaad fight lands
int32_t gVorsaadFightActive = 0;

// placeholder until the Vorsaad boss lands: his cape follows his teleport
#include "collision/roomneeds.h"
void vorsaadMoveCape(const xmathVector*) { PENDING_CALL(); }

// --- called by the navigation mesh ---
#include "collision/navineeds.h"
// placeholder until the Vorsaad battle lands: the arena holds nobody
int32_t vorsaadArenaHolds(const LEVEL_OBJECT*) {
  PENDING_CALL();
  return 0;
}
// placeholder until the rig gun and the helicopter land: neither is busy
#include "level/missionneeds.h"
int32_t rigGunIsBusy(LEVEL_OBJECT*) {
  PENDING_CALL();
  return 0;
}
int32_t heliIsReady(LEVEL_OBJECT*) {
  PENDING_CALL();
  return 1;
}
// ---- called by the generic AI's tables ----
#include "ai/Stateai.h"
#include "ai/stateaineeds.h"
// placeholder until the bosses land: their states the soldier tables reach, as empty records (the
// boss's own state hands the character back to his definition's first state)
const CONTROL_STATE bossType17State = {"bossType17State", 0, 0, 1, 1, nullptr, 0, 0, C_stateAiFallBackToDefault, 0, nullptr, 0};
const CONTROL_STATE bossLeadIn13102 = {"bossLeadIn13102", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
const CONTROL_STATE bossLeadOut13104 = {"bossLeadOut13104", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
int32_t bossFireAtHero(LEVEL_OBJECT*, const CONTROL_STATE*) {
  PENDING_CALL();
  return 0;
}
int32_t bossIsType25(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  PENDING_CALL();
  return 0;
}
int32_t bossIsType17(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  PENDING_CALL();
  return 0;
}
// placeholder until the misc mission objects land: the box is recorded by its index
#include <cstdio>
#include "level/mission.h"
void miscObjectRegisterBox(void* box) {
  PENDING_CALL();
  char text[64];
  std::snprintf(text, sizeof text, "miscObjectRegisterBox %d",
                int(missionIndexOf(gMissionRoot, MT_BBOX, missionOffsetOf(gMissionRoot, box))));
  pending::record(text);
}

// --- called by the floor height pass ---
#include "ai/heightneeds.h"
// placeholder until the Vorsaad battle lands: he never flies
uint32_t gVorsaadFlying = 0;

// --- called by the HUD ---
#include "bosses/bosses.h"
// placeholder until the Vorsaad battle lands: no magnetism
float gVorsaadMagnetism = 0.0f;
// placeholder until the Drulmak battle lands: an empty bar
float drulmakHudBarValue() {
  PENDING_CALL();
  return 0.0f;
}
void missionViewDrawOverlay() { PENDING_CALL(); }
// placeholder until the rig gun lands: none
RIG_GUN_HUD* rigGunHud() {
  PENDING_CALL();
  return nullptr;
}
void rigGunDrawTargetMarker() { PENDING_CALL(); }
// placeholder until mission 8's set piece lands: no counter
void mission8GaugeCounter(float* count, float* target) {
  PENDING_CALL();
  *count = 0.0f;
  *target = 0.0f;
}
// --- called by the melee hit test ---
#include "ai/meleeneeds.h"
// placeholder until the Drulmak battle lands: no creature
LEVEL_OBJECT* gDrulmak = nullptr;

// --- called by level-group unloading (level/loadneeds.h) ---
#include "level/loadneeds.h"
// placeholder until the misc mission objects and the creature arena land
void miscAiStopCoolants(LEVEL_GROUP*) { PENDING_CALL(); }
void arenaRemoveGroupPieces(LEVEL_GROUP*) { PENDING_CALL(); }

// --- called by the damage routine on the hero's death ---
// placeholder until the mounted gun and the turret set pieces land
void bossEndGunModeOnDeath() { PENDING_CALL(); }
void bossTurretOnPlayerDeath() { PENDING_CALL(); }

// --- called by the hero's hits ---
#include "ai/harekneeds.h"
// placeholder until the bosses land: their blows are ordinary, none holds or releases the hero
int32_t bossHeroBlow(LEVEL_OBJECT*) {
  PENDING_CALL();
  return BOSS_BLOW_NONE;
}
bool bossVorsaadHoldsHero() {
  PENDING_CALL();
  return false;
}
bool bossVorsaadReleasesHero() {
  PENDING_CALL();
  return false;
}
bool bossKelvamorrInSelfLoop(LEVEL_OBJECT*) {
  PENDING_CALL();
  return false;
}
void Vorsaad_PlayBossSound(int32_t) { PENDING_CALL(); }
// placeholders until the set pieces that placed items create land
#include "level/placeneeds.h"
void rigGunTurretCreate(ROOM*, const void*, const char*) { PENDING_CALL(); }
void arenaRegisterPiece(ROOM*, const void*, const void*, uint32_t) { PENDING_CALL(); }
void rigHeliCreate(ROOM*, const void*) { PENDING_CALL(); }
void rigKeepItem(ROOM*, const void*) { PENDING_CALL(); }
void rigSetPieceCreate(ROOM*, const void*, const char*, int32_t) { PENDING_CALL(); }
LEVEL_OBJECT* assaultCannonCreate(ROOM*, const void*) {
  PENDING_CALL();
  return nullptr;
}
LEVEL_OBJECT* autoFloorGunCreate(ROOM*, const void*) {
  PENDING_CALL();
  return nullptr;
}
void miscMissionObjectCreate(ROOM*, const void*, const char*) { PENDING_CALL(); }
void voidArenaPostCreate(ROOM*, const void*) { PENDING_CALL(); }
void miscSceneObjectCreate(ROOM*, const void*, const char*) { PENDING_CALL(); }

// --- called by the weapons' hits on the mounted hero and the turret gun's impacts ---
#include "ai/weaponneeds.h"
// placeholders until the oil-rig gun, the controllable droid and the tower targets land
void RigGun_OnHit() { PENDING_CALL(); }
void VoidDroid_FlashHit() { PENDING_CALL(); }
void VoidDroid_Destroy(float) { PENDING_CALL(); }
void rigTargetOilGunHit(LEVEL_OBJECT*, const xmathVector*) { PENDING_CALL(); }
// placeholder until the mission's water jets land
void waterJetsStartNear(int32_t, const xmathVector*, float) { PENDING_CALL(); }
// --- called by the placed-object kinds (ai/kindneeds.h) ---
#include "ai/kindneeds.h"
// placeholders until the set pieces' own set-ups land
void missionObjectSetUp(LEVEL_OBJECT*) { PENDING_CALL(); }
void setPieceSetUp(LEVEL_OBJECT*, int32_t) { PENDING_CALL(); }
// placeholder until the void arena lands: the hero is never on its mounted gun
uint32_t voidArenaIsHeroOnGun() {
  PENDING_CALL();
  return 0;
}
