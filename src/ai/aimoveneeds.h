#pragma once
// What route following calls of the Parts not yet built: path search (its result records and the
// query), floor height's wide walk, the security devices' room reach, vehicles and doors. Until
// their modules land the recording placeholders stand in the owning subsystem's pending.cpp;
// each can be answered by a stand-in that tests set. Line of sight comes from collision/los.h.
#include <cstdint>

#include "collision/los.h"
#include "core/xmath.h"

struct LEVEL_OBJECT;
struct NAVI_TRIANGLE;
struct FLOOR_WALK_RESULT;

// ---- path search ----
struct PATH_POINT {
  xmathVector position{0, 0, 0};
  NAVI_TRIANGLE* triangle = nullptr;  // under the point; null for a point set directly
  float legLength = 0.0f;
  uint16_t removeMark = 0;
};
struct PATH_RESULT {
  int16_t count = 0;
  uint8_t status = 0;
  uint8_t pathFlags = 0;   // 0x01 portal route, 0x02 partial, 0x04 cut to the cap, 0x10 bent
  PATH_POINT* points = nullptr;  // owned (malloc), room for count + 6
  xmathVector start{0, 0, 0};
};
constexpr uint8_t PATH_FLAG_PARTIAL = 0x02;
constexpr uint8_t PATH_FLAG_CUT = 0x04;

extern LEVEL_OBJECT* gPathOwner;
int32_t pathfindFindPath(int16_t startRoom, NAVI_TRIANGLE* startTriangle, const xmathVector* startPos,
                         int16_t goalRoom, NAVI_TRIANGLE* goalTriangle, const xmathVector* goalPos,
                         PATH_RESULT* result, LEVEL_OBJECT* followed, int32_t longSearch);
void pathfindFreePath(PATH_RESULT* result);
int32_t pathfindSetDirectPath(PATH_RESULT* result, const xmathVector* from, const xmathVector* target);
// A stand-in for the query while path search is a placeholder (tests set it).
using PathfindFindFn = int32_t (*)(int16_t startRoom, NAVI_TRIANGLE* startTriangle, const xmathVector* startPos,
                                   int16_t goalRoom, NAVI_TRIANGLE* goalTriangle, const xmathVector* goalPos,
                                   PATH_RESULT* result, LEVEL_OBJECT* followed, int32_t longSearch);
extern PathfindFindFn gPathfindStandIn;

// ---- floor height: the walk of a body of half-width halfWidth ----
void heightClipWideSegmentToFloor(FLOOR_WALK_RESULT* result, NAVI_TRIANGLE* triangle, const xmathVector* from,
                                  xmathVector* to, float halfWidth, int32_t plainMode);
using HeightWideWalkFn = void (*)(FLOOR_WALK_RESULT* result, NAVI_TRIANGLE* triangle, const xmathVector* from,
                                  xmathVector* to, float halfWidth, int32_t plainMode);
extern HeightWideWalkFn gHeightWideWalkStandIn;

// ---- the security devices' room reach ----
int32_t aiObjectRoomsWithin(int32_t roomA, int32_t roomB, int32_t maxSteps);
int32_t aiObjectRouteNearRoom(const void* route, int32_t room);
using AiRoomsWithinFn = int32_t (*)(int32_t roomA, int32_t roomB, int32_t maxSteps);
extern AiRoomsWithinFn gAiRoomsWithinStandIn;

// ---- vehicles and doors ----
void vehicleGunnerCheckSight(LEVEL_OBJECT* vehicle, void* record);
void vehicleUpdateRotatingGun(LEVEL_OBJECT* vehicle, int32_t flag);
void vehicleUpdateRailTarget(LEVEL_OBJECT* vehicle, int32_t flag);
// Whether the vehicle's definition moves it straight at its target instead of steering.
bool vehicleMovesStraight(const LEVEL_OBJECT* vehicle);
// Whether the object is a door that is not fully open.
bool doorIsNotFullyOpen(const LEVEL_OBJECT* object);
// The navigation triangle under a route's first point (filled when the point's room loads).
NAVI_TRIANGLE* Mission_RouteFirstTriangle(const void* route);
