#pragma once
// Placed objects (the mission-wide placed-object entries, each an instance of a model class),
// markers that only remember their navigation triangle, model objects made by model number
// during play, item kinds, and the placed items (GPI) of rooms with their creators.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_GROUP;
struct LEVEL_OBJECT;
struct MODEL;
struct NAVI_TRIANGLE;
struct ROOM;

// Model class flag bits read here.
constexpr uint32_t MODELCLASS_RECORD = 0x8;
constexpr uint32_t MODELCLASS_MARKER = 0x10;
constexpr uint32_t MODELCLASS_WATCHED = 0x80;
constexpr uint32_t MODELCLASS_NO_MODEL = 0x200;
constexpr uint32_t MODELCLASS_STEADY = 0x1000;
constexpr uint32_t MODELCLASS_NO_CAMERA_COLLIDE = 0x2000;
constexpr uint32_t MODELCLASS_OUT_OF_PLAY = 0x4000;
constexpr int32_t VLP_MAX = 6;
constexpr int32_t DOG_TAG_MODEL = 36;

// entry: a placed-object entry (or null); modelClass: a model class; placement: the mission
// object whose placement and identity the object takes, or a bare matrix for a model object.
LEVEL_OBJECT* Mission_CreatePlacedObject(const void* entry, const void* modelClass, int32_t roomId, MODEL* model,
                                         int32_t pickupKind, const void* missionObject,
                                         const xmathMatrix* matrix = nullptr);
void Mission_AttachPlacedObject(const void* entry, LEVEL_OBJECT* object, const void* modelClass, int32_t notOwn,
                                int32_t pickupKind);
void Mission_CreatePlacedObjects(LEVEL_GROUP* group);
// The object of the model class whose model name is model number n's; null (logged) when no
// class has it.
LEVEL_OBJECT* Mission_CreateModelObject(int32_t modelNumber, int32_t roomId, void* entry, const xmathMatrix* matrix);
// The item-kind entry naming the object; null when none.
const void* Mission_ApplyItemKind(LEVEL_OBJECT* object);
void Mission_CreateGPIs(ROOM* room, const void* items, int32_t count);
LEVEL_OBJECT* Mission_FindGPIObject(LEVEL_GROUP* group, const xmathVector* point, uint32_t type, float range);
bool Mission_IsCollectableKind(const LEVEL_OBJECT* object);
void Mission_RemoveGroupVLPs(LEVEL_GROUP* group);
void Mission_ForgetGroupGPIs(LEVEL_GROUP* group);
// The triangle under a placed-object entry that is a marker (null until its room is built).
NAVI_TRIANGLE* Mission_PlacedEntryTriangle(const void* entry);
// The created object of a placed item (null when none).
LEVEL_OBJECT* Mission_GPIObject(const void* item);
// The VLP list: type-0 placed items in mission order, with their rooms.
int32_t Mission_VLPCount();
const void* Mission_VLPItem(int32_t index, int32_t* roomId);
// Forgets the side records of placed objects and items (every mission start).
void Mission_ResetPlacedRecords();
// 1 when a character of the list within 2.0 of the object stands in a state that guards (its
// state's flag bit 7).
uint32_t Mission_IsObjectGuarded(const LEVEL_OBJECT* object);
