#pragma once
// What building and unloading a level group calls of modules that are not built yet; each is a
// recording placeholder in its owner's pending.cpp (level objects' kinds here, the security
// cameras and projectiles in ai, the director cameras in camera, the effects in psys, the set
// pieces in bosses).
#include <cstdint>

struct LEVEL_GROUP;
struct LEVEL_OBJECT;
struct ROOM;

// Level objects (level/pending.cpp): each takes a room's record list and its count.
void liftCreate(ROOM* room, const void* records, int32_t count);
void doorCreate(ROOM* room, const void* records, int32_t count);
#include "level/crane.h"
void doorPairAndLink(LEVEL_GROUP* group);
void doorSetupPressurePads(LEVEL_OBJECT* object);
#include "level/mines.h"
#include "level/tripwire.h"
#include "level/destruct.h"      // destructibles
#include "level/missionplace.h"  // placed objects and placed items
// Characters and weapons (ai/pending.cpp).
void aiObjectInitSecurityCameras(LEVEL_GROUP* group);
void WepControl_KillInLevelGroup(LEVEL_GROUP* group);
void footprintsRemoveInGroup(LEVEL_GROUP* group);
// Effects (psys/ParticleManager.cpp, psys/effects.cpp).
void psysRemoveInGroup(LEVEL_GROUP* group);
void effectsReleaseGroupEffect(LEVEL_GROUP* group);
// Set pieces (bosses/pending.cpp).
void miscAiStopCoolants(LEVEL_GROUP* group);
void arenaRemoveGroupPieces(LEVEL_GROUP* group);
