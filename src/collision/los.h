#pragma once
// Line of sight: a query walks the rooms along a segment through the portals it passes, then
// tests the segment's pieces against each room's geometry (faces or convex volumes, optionally
// glass) and against the level objects of those rooms. Results live in static records that the
// next call of the same query overwrites; callers copy what they keep. Not re-entrant.
#include <cstdint>

#include "core/xmath.h"

struct ROOM;
struct PORTAL;
struct LEVEL_OBJECT;
struct SCENE_OBJECT;
struct GLASS_PANE;
struct LOS_SIGHT_RESULT;  // ai/Stateai.h: visible, room, blocker
struct LOS_RAY_RESULT;    // render/sceneneeds.h

constexpr int32_t LOS_MAX_ROOMS = 20;

struct LOS_ROOM_WALK {
  int16_t blocked = 0;  // 1: stopped at a closed opening, a destructible wall, or the room limit
  int16_t count = 0;
  ROOM* rooms[LOS_MAX_ROOMS] = {};
  xmathVector entry[LOS_MAX_ROOMS] = {};  // the start for the first room, else the crossing point
  PORTAL* exits[LOS_MAX_ROOMS] = {};      // the portal each room was left through; null for the last
};

// Codes of a geometry test.
enum : int16_t { LOS_CLEAR = 0, LOS_HIT_WALL = 1, LOS_BLOCKED = 2, LOS_HIT_GLASS = 3 };

struct LOS_RESULT {
  int16_t roomId = -1;
  int16_t code = 0;
  xmathVector* hitPoint = nullptr;   // gCollisionHitPoint when the code is not 0
  xmathVector* hitNormal = nullptr;  // gCollisionHitNormal likewise
  GLASS_PANE* pane = nullptr;
  xmathVector glassPoint{0, 0, 0};
};

struct LOS_OBJECT_HIT {
  int16_t hit = 0;
  int16_t part = -1;
  int16_t firstRoom = -1;
  int16_t lastRoom = -1;
  xmathVector point{0, 0, 0};
  xmathVector normal{0, 0, 0};
  LEVEL_OBJECT* object = nullptr;
  float distance = 0;
};

constexpr int32_t LOS_LIST_MAX = 20;
struct LOS_OBJECT_LIST {
  int32_t count = 0;
  LEVEL_OBJECT* objects[LOS_LIST_MAX] = {};
  float distances[LOS_LIST_MAX] = {};
  float nearest = 0;  // of every eligible object seen, also beyond the radius
};

struct LOS_NEAREST {
  LEVEL_OBJECT* object = nullptr;
  float distance = 99999.9f;
};

// Query time and calls, kept for the profiling display.
struct LOS_PROFILE {
  uint32_t walks = 0, geometryTests = 0, objectSearches = 0, sightTests = 0;
};
extern LOS_PROFILE gLosProfile;

const LOS_ROOM_WALK* losTraceRooms(int32_t roomId, const xmathVector* from, const xmathVector* to,
                                   int32_t includeType1, int32_t stopAtBlock, int32_t extend);
const LOS_RESULT* losTestRoomGeometry(const xmathVector* from, int32_t roomId, const xmathVector* to,
                                      const LOS_ROOM_WALK* walk, float thickness, int32_t testGlass);
const LOS_OBJECT_HIT* losFindNearestObjectHit(LEVEL_OBJECT* ignore, const LOS_ROOM_WALK* walk, int32_t roomId,
                                              const xmathVector* from, const xmathVector* to, uint32_t kindMask,
                                              float thickness);
const LOS_OBJECT_HIT* losTestSegmentAgainstObject(LEVEL_OBJECT* object, const xmathVector* from, const xmathVector* to,
                                                  float thickness, int32_t smashGlass, int32_t testBones,
                                                  const xmathVector* midPoint, float halfLength);
void losCanSee(LEVEL_OBJECT* viewer, const xmathVector* fromPoint, int32_t roomId, LEVEL_OBJECT* target,
               const xmathVector* targetPoint, LOS_SIGHT_RESULT* result, float thickness, LEVEL_OBJECT* ignore,
               uint32_t kindMask);
int32_t losRayCast(int32_t roomId, const xmathVector* from, const xmathVector* to, float thickness,
                   uint32_t kindMask, LOS_RAY_RESULT* result, int32_t wantObjects);
void losFindNearestObjectInRooms(const xmathVector* point, LEVEL_OBJECT* ignore, int32_t roomCount,
                                 const int16_t* roomIds, uint32_t kindMask, int32_t needSight, LOS_NEAREST* out);
void losFindNearestObjectInRoom(const xmathVector* point, LEVEL_OBJECT* ignore, ROOM* room, uint32_t kindMask,
                                int32_t needSight, LOS_NEAREST* out);
void losGatherObjectsNearPoint(const xmathVector* point, float radius, LEVEL_OBJECT* ignore, int32_t roomId,
                               uint32_t kindMask, LOS_OBJECT_LIST* out, int32_t sorted);
LEVEL_OBJECT* losFindObjectContainingPoint(const xmathVector* point, float margin, int32_t roomId, uint32_t kindMask);
void losFindObstructingObject(const xmathVector* target, const xmathVector* from, int32_t roomId, float thickness,
                              int32_t onlyNonCharacters, int32_t keepPlayerTarget, LOS_OBJECT_HIT* out);
// losGetObjectBox is declared in collision/collision.h (box: min x, y, z, max x, y, z).
void losGetObjectWorldBox(LEVEL_OBJECT* object, float margin, float outBox[6]);
float losDistanceToObjectSphere(LEVEL_OBJECT* object, const xmathMatrix* matrix, const xmathVector* point);

// Whether a level object takes part in the object searches (the kind mask 0 meets every class).
bool losObjectEligible(const LEVEL_OBJECT* object, uint32_t kindMask, const LEVEL_OBJECT* excluded);
