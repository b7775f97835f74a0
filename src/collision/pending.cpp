// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "collision/collision.h"
#include "core/pending.h"

// placeholder until the player's position lands
const float* snd_player_position() {
  PENDING_CALL();
  return nullptr;
}

// placeholder until rooms, collision, line of sight and navigation land
float gVolumeContact[12] = {};
uint32_t gCollisionContactCount = 0;
uint32_t gRoomSkipObjectRefresh = 0;
uint32_t gRoomDebugSwitch = 0;
uint32_t gVolumeDebugSwitch = 0;
void faceLevelCheckObject(LEVEL_OBJECT*, int32_t, int32_t, int32_t) { PENDING_CALL(); }
void volumeStepLocked(LEVEL_OBJECT*) { PENDING_CALL(); }
bool volumeTestPoint(LEVEL_OBJECT*, const xmathVector&) {
  PENDING_CALL();
  return false;
}
void roomDrawDebugDoorsAndLifts(int32_t) { PENDING_CALL(); }
void roomDrawPlayerRoomDebug(int32_t) { PENDING_CALL(); }
#include "collision/pathfindneeds.h"
PathObjectBoxFn gPathObjectBoxStandIn = nullptr;
int32_t losGetObjectBox(SCENE_OBJECT* object, float margin, float box[6], int32_t world) {
  PENDING_CALL();
  if (gPathObjectBoxStandIn) return gPathObjectBoxStandIn(object, margin, box, world);
  for (int i = 0; i < 6; ++i) box[i] = 0.0f;
  return 0;
}
// --- called by the render cameras, scene objects and worn objects ---
#include "collision/collision.h"
// placeholder until line of sight lands
int32_t losRayCast(int32_t, const xmathVector*, const xmathVector*, uint32_t, uint32_t, LOS_RAY_RESULT*, int32_t) {
  PENDING_CALL();
  return 0;
}
// placeholder until floors, lifts and walls land
int32_t collisionGetPushOut(LEVEL_OBJECT*, const xmathVector*, const xmathVector*, int32_t, xmathVector*, int32_t, float) {
  PENDING_CALL();
  return 0;
}

// --- called by rooms, portals and level objects ---
#include "collision/roomneeds.h"
// placeholder until line of sight lands: nothing is hit
int32_t losTestRoomGeometry(int32_t, const xmathVector*, const xmathVector*, xmathVector*) {
  PENDING_CALL();
  return 0;
}

// --- called by the characters' shared routines and their motion ---
#include "collision/aineeds.h"
// placeholder until line of sight lands: a segment stays in its room
int32_t losTraceRooms(int32_t roomId, const xmathVector*, const xmathVector*, int16_t* rooms, int32_t capacity) {
  PENDING_CALL();
  if (capacity < 1) return 0;
  rooms[0] = int16_t(roomId);
  return 1;
}
// --- called by rooms and level objects (floors, model collision, snapping, claw points) ---
// placeholder until line of sight lands: nothing is hit
int32_t losFindNearestObjectHit(int32_t, const xmathVector*, const xmathVector*, uint32_t, float, float*) {
  PENDING_CALL();
  return 0;
}
// placeholder until collision faces land: the claws hit nothing
int32_t collisionHeroClawTestBox(LEVEL_OBJECT*, const xmathVector*, const xmathVector*) {
  PENDING_CALL();
  return 0;
}

// --- called by the navigation mesh and the collision pass ---
#include "collision/navineeds.h"
// placeholder until characters against objects lands: apart by 1.0
float collisionCharacterVsObject(LEVEL_OBJECT*, LEVEL_OBJECT*) {
  PENDING_CALL();
  return 1.0f;
}
void collisionPushBodyFromObjects(LEVEL_OBJECT*) { PENDING_CALL(); }
// placeholder until falling objects and beam probes land
void collisionRecordHeroWallNormal(const xmathVector*) { PENDING_CALL(); }
// placeholder until collision volumes land: no volume is hit
int32_t volumeTestModel(SCENE_OBJECT*, const xmathVector*, const xmathVector*, xmathVector*, xmathVector*, float) {
  PENDING_CALL();
  return 0;
}
// placeholder until falling objects and the hero's claw contacts land
void collisionStalactiteContact(LEVEL_OBJECT*, LEVEL_OBJECT*) { PENDING_CALL(); }
void collisionHitByFallingObject(LEVEL_OBJECT*, LEVEL_OBJECT*, const xmathVector*) { PENDING_CALL(); }
void collisionHeroClawContacts(LEVEL_OBJECT*) { PENDING_CALL(); }
// placeholder until the navigation mesh's blocks land
#include "level/missionneeds.h"
void naviBlockAround(int32_t, const xmathVector*, int32_t) { PENDING_CALL(); }

// --- called by the generic AI's senses ---
#include "ai/Stateai.h"
#include "ai/stateaineeds.h"
// placeholder until line of sight lands: every line is clear unless a stand-in answers
StateAiLosFn gStateAiLosStandIn = nullptr;
int32_t losCanSee(LEVEL_OBJECT* from, LEVEL_OBJECT* to, LOS_SIGHT_RESULT* result, float offset,
                  const xmathVector* fromPoint, const xmathVector* toPoint) {
  PENDING_CALL();
  if (gStateAiLosStandIn) return gStateAiLosStandIn(from, to, result, offset, fromPoint, toPoint);
  if (result) result->visible = 1;
  return 1;
}

// --- called by the floors, lifts and walls ---
#include "collision/wallneeds.h"
// placeholder until collision volumes land: no volume is entered unless a stand-in answers
VOLUME_CONTACT_LIST gVolumeContacts;
VolumeTestFn gVolumeTestModelStandIn = nullptr;
VolumeTestFn gVolumeTestHullStandIn = nullptr;
int32_t volumeTestModel(const xmathVector* start, xmathVector* end, SCENE_OBJECT* object, xmathVector* normal,
                        float radius, int32_t mode) {
  PENDING_CALL();
  if (gVolumeTestModelStandIn) return gVolumeTestModelStandIn(start, end, object, normal, radius, mode);
  if (mode != 2) gVolumeContacts.count = 0;
  return 0;
}
int32_t volumeTestHull(const xmathVector* start, xmathVector* end, SCENE_OBJECT* object, xmathVector* normal,
                       float radius, int32_t mode) {
  PENDING_CALL();
  if (gVolumeTestHullStandIn) return gVolumeTestHullStandIn(start, end, object, normal, radius, mode);
  if (mode != 2) gVolumeContacts.count = 0;
  return 0;
}
// --- called by path search and the walkable-segment check ---
// placeholder until line of sight lands: a stand-in when one is installed, else nothing is hit
PathObjectHitFn gPathObjectHitStandIn = nullptr;
const LOS_OBJECT_HIT* losFindNearestObjectHit(LEVEL_OBJECT* ignore, const LOS_ROOM_WALK*, int32_t roomId,
                                              const xmathVector* from, const xmathVector* to, uint32_t kindMask,
                                              float thickness) {
  PENDING_CALL();
  if (gPathObjectHitStandIn) return gPathObjectHitStandIn(ignore, roomId, from, to, kindMask, thickness);
  static LOS_OBJECT_HIT none;
  none = {};
  none.firstRoom = none.lastRoom = int16_t(roomId);
  return &none;
}
