#pragma once
// What the placed-object kind initialisers call of modules not built yet; each is a recording
// placeholder in its owner's pending.cpp (the pickups and vehicles in level, the hero's hit
// effect in psys, the set pieces in bosses).
#include <cstdint>

struct LEVEL_OBJECT;

// The pickups' action of a kind on an object (7: the kill, with its argument).
void placedKindAction(LEVEL_OBJECT* object, int32_t action, int32_t argument);
// The pickups' fragile-object set-up: its sound, its use and its hit callbacks.
void pickupSetupFragileObject(LEVEL_OBJECT* object);
// Resting pickups' per-frame function.
void pickupUpdateInstant(LEVEL_OBJECT* object);
// An effect of that many seconds on the hero's hit-effect slot.
void placedHeroHitEffect(float seconds);
// The set pieces' mission-object set-up, and their two other set-ups (kinds 32 and 34).
void missionObjectSetUp(LEVEL_OBJECT* object);
void setPieceSetUp(LEVEL_OBJECT* object, int32_t kind);
// The kind a placed object's initialiser is chosen by: its placed entry's item kind, else its
// pickup kind; -1 for none (255, a character's).
int32_t placedObjectKindOf(LEVEL_OBJECT* object);
