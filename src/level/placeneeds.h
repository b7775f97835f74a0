#pragma once
// What placed objects and placed items call of modules not built yet; each is a recording
// placeholder in its owner's pending.cpp (the set pieces in bosses, the guns in
// level, lightning in psys, the placed-object kinds and the watched objects in ai).
#include <cstdint>

struct LEVEL_OBJECT;
struct ROOM;

// Set pieces of particular missions, each given the room, the placed item (108 bytes) and, where
// the item names one, its model name.
void arenaRegisterPiece(ROOM* room, const void* item, const void* values, uint32_t type);
void miscMissionObjectCreate(ROOM* room, const void* item, const char* model);
void voidArenaPostCreate(ROOM* room, const void* item);
void miscSceneObjectCreate(ROOM* room, const void* item, const char* model);
// The placed-object kind set-up of a new placed object, and the generic AI's list of at most 8
// watched placed objects.
void placedObjectInitKind(LEVEL_OBJECT* object);
void stateAiWatchPlacedObject(LEVEL_OBJECT* object);
// The set pieces' zone slots are emptied at mission start.
void zoneReset();
