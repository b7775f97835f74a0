#pragma once
// What rooms, portals and level objects call of Parts not built yet. Each is declared with just
// the signature used; the recording placeholders stand in the owners' pending.cpp.
#include <cstdint>

#include "core/gamestate.h"  // gToxicLevel
#include "core/xmath.h"
#include "level/mission.h"  // pickupApplyDamage

struct MODEL;
struct ROOM;
struct LEVEL_OBJECT;
struct NAVI_TRIANGLE;

// Navigation mesh (collision): the once-per-model preparation and the room id in its triangles;
// the triangle under a point within a band, and the nearest one.
void naviPrepareRoomMesh(ROOM* room);
NAVI_TRIANGLE* naviFindTriangleAtPoint(int32_t roomId, const xmathVector* point, float below, float above);
NAVI_TRIANGLE* naviFindNearestTriangle(int32_t roomId, const xmathVector* point);
void naviUpdateObjectOnMesh(LEVEL_OBJECT* object);
// Line of sight (collision): a segment against one room's geometry, from that room; 1 on a hit.
int32_t losTestRoomGeometry(int32_t roomId, const xmathVector* start, const xmathVector* end, xmathVector* hit);
// The collision pass over the level objects (collision).
void collisionUpdate();

// Missions (level): the model loader, whether a room's level group is loaded, triggers.
MODEL* Mission_GetModel(MODEL* model);
int32_t Mission_IsRoomLoaded(int32_t roomId);
void Mission_FireTrigger(int32_t triggerType, void* subject);
// Floor height (ai): the frame's floor contact reset.
void heightSetObjectFloor(LEVEL_OBJECT* object, float height, LEVEL_OBJECT* contact);
// The toxic meter (ai): exposure, the player's invulnerability and the HUD flags word.
extern float gToxicExposureTime;
extern int32_t gToxicMessageShown;
extern int32_t gPlayerInvulnerable;
extern uint32_t gHudFlags;
// Messages on screen (render): a text by id for a time.
void textAddMessage(int32_t textId, float seconds);
// Control states (ai): the current state's exit callback of a character being destroyed.
void controlStateExitOnDestroy(LEVEL_OBJECT* object);
