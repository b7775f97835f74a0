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
void roomResetAll() { PENDING_CALL(); }
void roomReleaseAll() { PENDING_CALL(); }
void naviClearDoorFlags() { PENDING_CALL(); }
void pathfindReset() { PENDING_CALL(); }
void roomUpdateCameraVisibility(CAMERA*) { PENDING_CALL(); }
void roomFindVisibleRooms(CAMERA*) { PENDING_CALL(); }
void naviRefreshObjectTriangle(LEVEL_OBJECT*, int32_t) { PENDING_CALL(); }
void heightUpdateObject(LEVEL_OBJECT*, const xmathMatrix*) { PENDING_CALL(); }
void faceLevelCheckObject(LEVEL_OBJECT*, int32_t, int32_t, int32_t) { PENDING_CALL(); }
void volumeStepLocked(LEVEL_OBJECT*) { PENDING_CALL(); }
bool volumeTestPoint(LEVEL_OBJECT*, const xmathVector&) {
  PENDING_CALL();
  return false;
}
void roomPlayerStep(int32_t) { PENDING_CALL(); }
void roomDrawDebugDoorsAndLifts(int32_t) { PENDING_CALL(); }
void roomDrawDebugBox(const void*, float, uint32_t) { PENDING_CALL(); }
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
const PORTAL* portalFindNearestToPoints(const ROOM*, const xmathVector*, int32_t, float) {
  PENDING_CALL();
  return nullptr;
}
bool portalPointInsidePlanes(const xmathVector4&, float, const void*, CAMERA*) {
  PENDING_CALL();
  return false;
}
// --- called by the render cameras, scene objects and worn objects ---
#include "collision/collision.h"
// placeholder until portals land
void portalBuildFrustumPlanes(float, float, float, FRUSTUM_PLANES*, int32_t) { PENDING_CALL(); }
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
