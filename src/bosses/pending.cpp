// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"
#include "core/pendingf.h"

// placeholder until the bosses and the mission set pieces land
#include "bosses/bosses.h"

// placeholder until the Vorsaad fight lands: no boss throws
int32_t gVorsaadBallHitHero = 0;


// --- called by the navigation mesh ---
#include "collision/navineeds.h"
// placeholder until the rig gun lands: it is not busy
#include "level/missionneeds.h"
int32_t rigGunIsBusy(LEVEL_OBJECT*) {
  PENDING_CALL();
  return 0;
}
// ---- called by the generic AI's tables ----
#include "ai/Stateai.h"
#include "ai/stateaineeds.h"
// placeholder until the bosses land: their states the soldier tables reach, as empty records (the
// boss's own state hands the character back to his definition's first state)

// --- called by the floor height pass ---
#include "ai/heightneeds.h"

// --- called by the HUD ---
#include "bosses/bosses.h"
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

// --- called by level-group unloading (level/loadneeds.h) ---
#include "level/loadneeds.h"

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
// placeholders until the set pieces that placed items create land
#include "level/placeneeds.h"
void rigGunTurretCreate(ROOM*, const void*, const char*) { PENDING_CALL(); }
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

// --- called by the game commands (bosses/setpieces.h) ---
#include "bosses/setpieces.h"
// placeholders until the set pieces land: each records its name and what it was given
LEVEL_OBJECT* chaseHeldCharacter() {
  PENDING_CALL();
  return nullptr;
}
void freakSetTarget(LEVEL_OBJECT*, const void* target) { pending::recordf("freakSetTarget %s", target ? "record" : "none"); }
void arenaCreatePost(const void* v0, int32_t v1, int32_t v2, int32_t v3, int32_t v4, int32_t v5, int32_t v6, int32_t v7) { pending::recordf("arenaCreatePost %s %d %d %d %d %d %d %d", v0 ? "record" : "none", int(v1), int(v2), int(v3), int(v4), int(v5), int(v6), int(v7)); }
void rigGunSetUp(int32_t v0, int32_t v1, int32_t v2, const xmathVector* v3) { pending::recordf("rigGunSetUp %d %d %d %s", int(v0), int(v1), int(v2), v3 ? "point" : "none"); }
int32_t cubeSetUp(LEVEL_OBJECT* v0, int32_t v1, float v2, float v3) {
  pending::recordf("cubeSetUp %s %d %.2f %.2f", v0 ? "object" : "none", int(v1), double(v2), double(v3));
  return 0;
}
void rigGunSetPath(int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t v4) { pending::recordf("rigGunSetPath %d %d %d %d %d", int(v0), int(v1), int(v2), int(v3), int(v4)); }
int32_t droidFromPlaceholder(LEVEL_OBJECT* v0) {
  pending::recordf("droidFromPlaceholder %s", v0 ? "object" : "none");
  return 0;
}
void arenaSwitchGroup(int32_t v0, int32_t v1) { pending::recordf("arenaSwitchGroup %d %d", int(v0), int(v1)); }
void rigGunFireAt(LEVEL_OBJECT* v0, const xmathVector* v1, int32_t v2, int32_t v3) { pending::recordf("rigGunFireAt %s %s %d %d", v0 ? "object" : "none", v1 ? "point" : "none", int(v2), int(v3)); }
void rigGunStop(LEVEL_OBJECT* v0) { pending::recordf("rigGunStop %s", v0 ? "object" : "none"); }
void voidDroidCreate(int32_t v0, const void* v1) { pending::recordf("voidDroidCreate %d %s", int(v0), v1 ? "record" : "none"); }
void playerTurretSetTarget(int32_t v0) { pending::recordf("playerTurretSetTarget %d", int(v0)); }
void rigGunStart() { pending::recordf("rigGunStart"); }
int32_t playerTurretStart() {
  pending::recordf("playerTurretStart");
  return 0;
}
int32_t cubeSetActiveByName(const char* name, int32_t on) {
  pending::recordf("cubeSetActiveByName %s %d", name, int(on));
  return 0;
}
void voidBossStartStage(int32_t a, int32_t b) { pending::recordf("voidBossStartStage %d %d", int(a), int(b)); }
// placeholders until the gun sight test and the mission turrets land: no cone sees, the turrets'
// operations record their names
uint32_t voidArenaCanSeeTarget(LEVEL_OBJECT*, LEVEL_OBJECT*, int32_t, const xmathMatrix*, float, float, float) {
  PENDING_CALL();
  return 0;
}
void m3PlayerTurretSetEnabled(LEVEL_OBJECT*, int32_t enable) { pending::recordf("m3PlayerTurretSetEnabled %d", int(enable)); }
void m3TurretActivate(LEVEL_OBJECT*) { pending::recordf("m3TurretActivate"); }
void m3TurretDeactivate(LEVEL_OBJECT*) { pending::recordf("m3TurretDeactivate"); }
void m3TurretAimAtTarget(LEVEL_OBJECT*, MISSION_TURRET*) { pending::recordf("m3TurretAimAtTarget"); }
void m3TurretChooseState(LEVEL_OBJECT*, MISSION_TURRET*) { pending::recordf("m3TurretChooseState"); }

// --- called by the falling-object and stalactite rules (collision/objcollneeds.h) ---
#include "collision/objcollneeds.h"
// placeholders until the mission objects' stalactites land: no models are loaded, no stalactite
// is made (the call is recorded with its kind)
#include "bosses/drulmak_arena.h"
void stalactiteLoadModels() { PENDING_CALL(); }
LEVEL_OBJECT* stalactiteCreate(int32_t, const xmathVector*, const xmathVector*, float, DRULMAK_STALAG_MEMBER*, int32_t kind) {
  pending::recordf("stalactiteCreate %d", int(kind));
  return nullptr;
}
// placeholder until the creature's arena lands: its standing count is lowered as a stalactite goes
void drulmakArenaStalactiteGone() { PENDING_CALL(); }
// --- called by the hero's set-piece states (ai/harekseqneeds.h) ---
#include "ai/controlstate.h"
#include "ai/harekseqneeds.h"
#include "bosses/vorsaad.h"
#include "bosses/ladyvessalinth.h"
// placeholders until the bosses and set pieces land: each module's callback in a hero state is
// recorded and goes on; no module offers a state to grab into, none is ready, nothing carries him
#include "bosses/brontavex.h"
#include "bosses/drulmak.h"
#include "bosses/tolvoleader.h"
int32_t bossHeroStateCallback(int32_t module, int32_t step, LEVEL_OBJECT* hero, const CONTROL_STATE* state) {
  if (module == HAREK_SEQ_VORSAAD) return vorsaadHeroStateCallback(step, hero, state);
  if (module == HAREK_SEQ_DRULMAK) return drulmakHeroStateCallback(step, hero, state);
  if (module == HAREK_SEQ_SQUAD_LEADER) return tolvoHeroStateCallback(step, hero, state);
  if (module == HAREK_SEQ_BRONTAVEX) return brontavexHeroState(step, hero, state);
  pending::recordf("bossHeroStateCallback %d %d %s", int(module), int(step), state ? state->name : "none");
  return 1;
}
const CONTROL_STATE* bossHeroGrabState(int32_t module, int32_t which) {
  if (module == HAREK_SEQ_DRULMAK) return drulmakHeroGrabState(which);
  if (module == HAREK_SEQ_VESSALINTH) return vessalinthHeroGrabState(which);
  pending::recordf("bossHeroGrabState %d %d", int(module), int(which));
  return nullptr;
}
int32_t vessalinthHeroReady() {
  PENDING_CALL();
  return 0;
}
// the hold's escape comes after 10 s without the button
float drulmakEscapeLimit() {
  PENDING_CALL();
  return 10.0f;
}
void drulmakNoteEscape(float time, LEVEL_OBJECT*) { pending::recordf("drulmakNoteEscape %.2f", double(time)); }
int32_t drulmakChaseRoom() {
  PENDING_CALL();
  return 0;
}
LEVEL_OBJECT* setPieceHeroCarrier() {
  PENDING_CALL();
  return nullptr;
}
int32_t setPieceCarrierReleased() {
  PENDING_CALL();
  return 0;
}
LEVEL_OBJECT* setPieceFixedCharacter() {
  PENDING_CALL();
  return nullptr;
}
