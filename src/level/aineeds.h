#pragma once
// What the characters' shared routines call of the mission data, the pickups and the triggers.
// Each is declared with just the signature used; until their modules are in the tree the
// recording placeholders stand in level/pending.cpp.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;

// A mission entry's placement and room; false when the entry names none.
bool Mission_EntryPlacement(void* entry, xmathMatrix* placement, int32_t* room);
// The created-object word of a mission entry's object, null when it has none.
LEVEL_OBJECT** Mission_EntryCreatedObject(void* entry);
// Makes an item of the mission's model class in a room for a carrier's entry; null on failure.
#include "level/missionplace.h"  // Mission_CreateModelObject
void Mission_FireGroupTrigger(LEVEL_OBJECT* object, int32_t triggerType);
#include "level/missionalarm.h"  // whether the mission counts a character as alerted
// Pickups: collected by the hero at once, and the resting pickup's per-frame function.
void pickupCollect(LEVEL_OBJECT* item);
void pickupUpdateInstant(LEVEL_OBJECT* item);
// A dog tag dropped where a character died.
void Mission_DropDogTag(LEVEL_OBJECT* character);
