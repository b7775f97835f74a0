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
void collisionInitWitnesses() { PENDING_CALL(); }
void naviClearDoorFlags() { PENDING_CALL(); }
void pathfindReset() { PENDING_CALL(); }
void naviRefreshObjectTriangle(LEVEL_OBJECT*, int32_t) { PENDING_CALL(); }
void heightUpdateObject(LEVEL_OBJECT*, const xmathMatrix*) { PENDING_CALL(); }
void faceLevelCheckObject(LEVEL_OBJECT*, int32_t, int32_t, int32_t) { PENDING_CALL(); }
void volumeStepLocked(LEVEL_OBJECT*) { PENDING_CALL(); }
bool volumeTestPoint(LEVEL_OBJECT*, const xmathVector&) {
  PENDING_CALL();
  return false;
}
void roomDrawDebugDoorsAndLifts(int32_t) { PENDING_CALL(); }
void roomDrawPlayerRoomDebug(int32_t) { PENDING_CALL(); }
bool collisionBoxOverlapsSphere(const float*, const xmathVector&, float) {
  PENDING_CALL();
  return false;
}
int32_t losGetObjectBox(SCENE_OBJECT*, float, float box[6], int32_t) {
  PENDING_CALL();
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
// placeholder until collision lands
void collisionFreeLevelObject(LEVEL_OBJECT*) { PENDING_CALL(); }
void collisionUpdateObjectRoom(LEVEL_OBJECT*, const xmathVector*) { PENDING_CALL(); }
int32_t collisionGetPushOut(LEVEL_OBJECT*, const xmathVector*, const xmathVector*, int32_t, xmathVector*, int32_t, float) {
  PENDING_CALL();
  return 0;
}
void levelObjectClearCollisionClearance(LEVEL_OBJECT*) { PENDING_CALL(); }

// --- called by rooms, portals and level objects ---
#include "collision/roomneeds.h"
// placeholder until the navigation mesh lands
void naviPrepareRoomMesh(ROOM*) { PENDING_CALL(); }
NAVI_TRIANGLE* naviFindTriangleAtPoint(int32_t, const xmathVector*, float, float) {
  PENDING_CALL();
  return nullptr;
}
NAVI_TRIANGLE* naviFindNearestTriangle(int32_t, const xmathVector*) {
  PENDING_CALL();
  return nullptr;
}
// placeholder until moving objects on the navigation mesh lands
void naviUpdateObjectOnMesh(LEVEL_OBJECT*) { PENDING_CALL(); }
// placeholder until line of sight lands: nothing is hit
int32_t losTestRoomGeometry(int32_t, const xmathVector*, const xmathVector*, xmathVector*) {
  PENDING_CALL();
  return 0;
}
// placeholder until the collision system core lands
void collisionUpdate() { PENDING_CALL(); }

// --- called by the characters' shared routines and their motion ---
#include "collision/aineeds.h"
// placeholder until line of sight lands: a segment stays in its room
int32_t losTraceRooms(int32_t roomId, const xmathVector*, const xmathVector*, int16_t* rooms, int32_t capacity) {
  PENDING_CALL();
  if (capacity < 1) return 0;
  rooms[0] = int16_t(roomId);
  return 1;
}
// placeholder until the navigation mesh lands: triangles that hold every point, centred at 0
int32_t naviPointInTriangle(const NAVI_TRIANGLE*, const xmathVector*) {
  PENDING_CALL();
  return 1;
}
void naviTriangleCentre(const NAVI_TRIANGLE*, xmathVector* out) {
  PENDING_CALL();
  *out = {0, 0, 0};
}
// placeholder until the collision system core lands
void collisionReduceClearance(LEVEL_OBJECT*, float) { PENDING_CALL(); }
// --- called by rooms and level objects (floors, model collision, snapping, claw points) ---
// placeholder until the navigation mesh lands: no flags, no room, the point's own height
uint32_t naviTriangleFlags(const NAVI_TRIANGLE*) {
  PENDING_CALL();
  return 0;
}
int32_t naviTriangleRoomId(const NAVI_TRIANGLE*) {
  PENDING_CALL();
  return -1;
}
float naviGetTriangleHeight(const NAVI_TRIANGLE*, const xmathVector* point) {
  PENDING_CALL();
  return point ? point->y : 0.0f;
}
void naviDrawSensesHighlight(ROOM*) { PENDING_CALL(); }
// placeholder until the collision system core lands: models have no collision definition
int32_t modelCollisionType(const MODEL*) {
  PENDING_CALL();
  return -1;
}
float modelCollisionLowestHeight(const MODEL*) {
  PENDING_CALL();
  return 0.0f;
}
bool modelCollisionBox(const MODEL*, xmathVector*, xmathVector*) {
  PENDING_CALL();
  return false;
}
void modelPrepareCollisionMesh(MODEL*) { PENDING_CALL(); }
void collisionRebuildWitnesses(LEVEL_OBJECT*) { PENDING_CALL(); }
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

// placeholder until the handrails land
#include "ai/harekneeds.h"
void collisionApplyHandrailSlide(LEVEL_OBJECT*) { PENDING_CALL(); }
// placeholder until the collision face sets' recheck delay lands
uint32_t collisionGetRecheckDelay(float) {
  PENDING_CALL();
  return 10;
}
