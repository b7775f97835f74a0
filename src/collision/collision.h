#pragma once
// World space: what the layers below and the game's wiring use of rooms and collision.

// The player's position (3 floats), refreshed every frame; null without a player. The sound
// listener reads it through the source the game installs.
const float* snd_player_position();

// ---- what the game flow and the general utilities use of rooms, collision and navigation ----
#include <cstdint>

#include "core/xmath.h"

struct CAMERA;
struct LEVEL_OBJECT;
struct ROOM;
struct PORTAL;
struct SCENE_OBJECT;

// The hero's wall hug: one record, cleared whole when a hug is tried (collidewall.cpp keeps it;
// the hero's wall states and the wall hint read it).
struct WALL_HUG_STATE {
  uint32_t flags = 0;              // WALL_HUG_* bits
  xmathVector tangent{0, 0, 0};    // unit vector along the wall: normalise(normal x (0, 1, 0))
  float distance = 0;              // the distance from the wall to keep
  float time = 0;                  // seconds since the hug started
  xmathVector normal{0, 0, 0};     // the wall's normal, pointing away from it
  float heading = 0;               // atan2(-normal x, -normal z): facing the wall
  float startHeading = 0;          // heading when the hug was last confirmed
};
enum : uint32_t {
  WALL_HUG_LOST = 0x1,           // the last update could not hold the hug
  WALL_HUG_END_AGAINST = 0x2,    // the wall stops the hero within reach against the tangent (his left)
  WALL_HUG_END_ALONG = 0x4,      // ... along the tangent (his right)
};
extern WALL_HUG_STATE gVolumeContact;
extern uint32_t gCollisionContactCount;   // contacts of this frame's collision pass
extern uint32_t gRoomSkipObjectRefresh;   // a room-module switch: no per-object refresh after the camera
extern uint32_t gRoomDebugSwitch;
extern uint32_t gVolumeDebugSwitch;
// gWorldFlags: the bits cleared at the top of every world update (the low byte but for the
// camera-zone mode in bits 6-9, which lasts from entering a zone to leaving it), and the
// effects' blink bit.
inline constexpr uint32_t kWorldFlagsPerFrame = 0xFFu & ~0x3C0u;
inline constexpr uint32_t kWorldFlagEffectsBlink = 0x100;

void collisionInitWitnesses();
void naviClearDoorFlags();
void pathfindInit();
void roomFindVisibleRooms(CAMERA* camera);
void naviRefreshObjectTriangle(LEVEL_OBJECT* object, int32_t push);
void heightUpdateObject(LEVEL_OBJECT* object, const xmathMatrix* previousMatrix);
void faceLevelCheckObject(LEVEL_OBJECT* object, int32_t room, int32_t group, int32_t flag);
void volumeStepLocked(LEVEL_OBJECT* object);
bool volumeTestPoint(LEVEL_OBJECT* object, const xmathVector& point);
void roomPlayerStep(int32_t room);
// The debug boxes of the doors and lifts of a room.
void roomDrawDebugDoorsAndLifts(int32_t room);
// The player room's debug display of the game's draw.
void roomDrawPlayerRoomDebug(int32_t room);
bool collisionBoxOverlapsSphere(const float box[6], const xmathVector& point, float r);
int32_t losGetObjectBox(SCENE_OBJECT* object, float margin, float box[6], int32_t world);
const PORTAL* portalFindNearestToPoints(const ROOM* room, const xmathVector* points, int32_t count,
                                        float maximumDistance);
bool portalPointInsidePlanes(const xmathVector4& point, float tolerance, const void* planes, CAMERA* camera);
// What the render cameras, scene objects and grabs use of portals, line of sight and collision.
#include "render/sceneneeds.h"
// Side planes through the eye for a field of view (radians), with a near plane when asked.
void portalBuildFrustumPlanes(float fieldOfView, float aspect, float farDistance, FRUSTUM_PLANES* out, int32_t withNear);
// Non-zero when the segment hits something of the mask; out names the room where it ends.
int32_t losRayCast(int32_t room, const xmathVector* start, const xmathVector* end, uint32_t word, uint32_t mask,
                   LOS_RAY_RESULT* out, int32_t flags);
void collisionFreeLevelObject(LEVEL_OBJECT* levelObject);
void collisionUpdateObjectRoom(LEVEL_OBJECT* levelObject, const xmathVector* position);
int32_t collisionGetPushOut(LEVEL_OBJECT* levelObject, const xmathVector* start, const xmathVector* target, int32_t room,
                            xmathVector* push, int32_t objects, float height);
// A scene object's position was set: the level object's collision clearance starts again at 0.
void levelObjectClearCollisionClearance(LEVEL_OBJECT* levelObject);
