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
