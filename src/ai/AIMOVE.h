#pragma once
// Route following: mission routes and requested paths walked by steering the heading, route
// assignments with repeats and waits, random pauses, sharp turns, path requests and re-paths,
// stalls; the straight-walk test, collision notices, AI ordinals, dormancy of far characters,
// vehicles on rails and the placement accessors.
//
// Routes, route points and assignment lists are records of the loaded mission block, named by
// their addresses inside it and read through its checked reads.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct NAVI_TRIANGLE;
struct MISSION_ROOT;

// The route-follow record of a character's AI block.
struct ROUTE_FOLLOW {
  uint8_t* route = nullptr;        // the mission route followed; null while a path is followed
  uint8_t* assignments = nullptr;  // the assignment list the route was started from, or null
  int16_t pointIndex = 0;
  uint8_t sharpTurn = 0;
  uint8_t speedsPending = 0;
  int32_t routeState = 0;          // 0 set, 1 running, -1 a path
  float lastDistance = 0.0f;
  float turnSpeed = 0.0f;          // radians per 1/60 s
  float arriveRadius = 0.0f;
  uint8_t facingDone = 0;
  uint8_t stuck = 0;
  uint16_t ticksAtPoint = 0;       // 60-per-second ticks on the current target point
  uint8_t assignmentIndex = 0;     // 0xFF while a path is followed
  uint8_t repeatsLeft = 0;
  uint16_t endWait = 0;
  void* missionCharacter = nullptr;
  xmathVector goalPos{0, 0, 0};
  int32_t goalRoom = -1;
  NAVI_TRIANGLE* goalTriangle = nullptr;
  LEVEL_OBJECT* goalObject = nullptr;
  float progress = 0.0f;
  xmathVector approachDir{0, 0, 0};
  float pointWait = 0.0f;
  // Time on the point below one tick, carried to the next frame so that short frames add up.
  float tickFraction = 0.0f;
  // The last start named a route that was refused (at load, or none): the route ends at once.
  uint8_t refused = 0;
};

// The rail record of a vehicle driven along a route.
struct RAIL_FOLLOW {
  uint8_t* route = nullptr;
  void* subject = nullptr;
  int32_t pointIndex = 0;
  int32_t railState = 0;  // 0 started, 1 driving, 2 ended
  float speed = 0.0f;
  float topSpeed = 0.0f;
  float turnLimit = 0.0f;
  float lastDistance = 0.0f;
  float lastTurn = 0.0f;
  uint8_t slowing = 0;
  uint8_t targetSeen = 0;
};

struct AI_ROUTE_START {
  void* missionCharacter = nullptr;
  uint8_t* entry = nullptr;  // an assignment entry, or null for the route already in the record
  int32_t index = 0;
};
struct AI_RAIL_START {
  void* subject = nullptr;
  uint8_t* route = nullptr;
  float speed = 0.0f;
};

extern uint8_t gAiOrdinalCounter;

// ---- mission route records ----
int32_t aiRouteCount(const uint8_t* route);
bool aiRoutePoint(const uint8_t* route, int32_t index, xmathVector* out);
int32_t aiRoutePointRoom(const uint8_t* route, int32_t index);
void* aiRoutePointObject(const uint8_t* route, int32_t index);
float aiRoutePointWait(const uint8_t* route, int32_t index);
int16_t aiRouteI16(const uint8_t* route, uint32_t offset);
void aiRoutePutI16(uint8_t* route, uint32_t offset, int16_t value);
// Checks every route of a mission block: no points, a count of 0 or below, a point's room out of
// range or a point that is not finite refuses the route (logged). Fills root->routeRefused.
void aiRouteCheckAll(MISSION_ROOT* root);
// Why the route at that offset is refused, null when it is sound.
const char* aiRouteCheck(const MISSION_ROOT* root, uint32_t routeOffset);
bool aiRouteIsRefused(const uint8_t* route);

// ---- routes and paths of characters ----
bool aiMoveStartRoute(LEVEL_OBJECT* character, const AI_ROUTE_START* start);
bool aiMoveSetRoute(LEVEL_OBJECT* character, const AI_ROUTE_START* start, ROUTE_FOLLOW* record);
void aiMoveRestartRoute(LEVEL_OBJECT* character, ROUTE_FOLLOW* record);
// A character's stateFlags bit asking that his next path be a direct one (spent by the request).
constexpr uint32_t AI_STATE_DIRECT_PATH = 1u << 16;
// Hands the route-follow record to the path just found for the character: no route, restarted,
// and the goal remembered for re-paths.
void aiMoveFollowNewPath(LEVEL_OBJECT* character, ROUTE_FOLLOW* record, const xmathVector& goalPos, int32_t goalRoom,
                         NAVI_TRIANGLE* goalTriangle, LEVEL_OBJECT* goalObject);
void aiMovePickRouteWait(uint8_t* route);
int32_t aiMoveStepRoute(LEVEL_OBJECT* character);
int32_t aiMoveFollowPath(LEVEL_OBJECT* character, xmathMatrix* currentPlacement, xmathMatrix* newPlacement,
                         ROUTE_FOLLOW* record);
int32_t aiMoveFollowPathStep(LEVEL_OBJECT* character);
int32_t aiRequestPathToPoint(LEVEL_OBJECT* character, const xmathMatrix* fromPlacement, const xmathMatrix* newPlacement,
                             const xmathVector* goalPos, LEVEL_OBJECT* goalObject, int32_t goalRoom,
                             ROUTE_FOLLOW* record, NAVI_TRIANGLE* goalTriangle, int32_t longSearch);
int32_t aiMovePathToRouteStart(LEVEL_OBJECT* character, const uint8_t* routeEntry);
int32_t aiMoveStepAlongPoints(LEVEL_OBJECT* character, ROUTE_FOLLOW* record, xmathMatrix* newPlacement,
                              xmathMatrix* currentPlacement, const xmathVector* target, const xmathVector* next,
                              const xmathVector* next2, const xmathVector* next3, int32_t count);
float aiMoveComputeSpeeds(LEVEL_OBJECT* character, ROUTE_FOLLOW* record, const xmathMatrix* placement,
                          const xmathMatrix* newPlacement, const xmathVector* previous, const xmathVector* target,
                          const xmathVector* next, int32_t count);
float aiMoveTurnSpeed(const LEVEL_OBJECT* character);
float aiMoveBaseRadius(const LEVEL_OBJECT* character);
float aiMoveArrivalRadius(const LEVEL_OBJECT* character, const ROUTE_FOLLOW* record, const xmathMatrix* placement,
                          int32_t count, const xmathVector* previous, const xmathVector* target,
                          const xmathVector* next);
bool aiMoveIsSharpTurn(const LEVEL_OBJECT* character, const ROUTE_FOLLOW* record, const xmathMatrix* placement,
                       int32_t count, const xmathVector* from, const xmathVector* to);
void aiMoveAimAtPoint(LEVEL_OBJECT* character, ROUTE_FOLLOW* record);

// ---- services ----
int32_t aiMoveCanWalkStraight(LEVEL_OBJECT* character, const xmathVector* offset, float height, int32_t withObjects);
void aiMoveNotifyCollision(LEVEL_OBJECT* object, LEVEL_OBJECT* other, uint32_t flagBits);
void aiMoveAssignOrdinal(LEVEL_OBJECT* object);
void aiMoveUpdateDormancy(const xmathVector* position, int32_t roomId);

// ---- vehicles on rails ----
void aiMoveStartRailRoute(LEVEL_OBJECT* object, const AI_RAIL_START* start);
int32_t aiMoveRailUpdate(LEVEL_OBJECT* object);
float aiMoveRailStep(LEVEL_OBJECT* object, RAIL_FOLLOW* record, xmathMatrix* newPlacement,
                     const xmathMatrix* currentPlacement);
float aiMoveRailHeading(LEVEL_OBJECT* object, RAIL_FOLLOW* record, xmathMatrix* newPlacement,
                        const xmathMatrix* currentPlacement, const xmathVector* point);
void aiMoveTurnFrame(LEVEL_OBJECT* object, const xmathMatrix* source, xmathMatrix* destination, float angle);
RAIL_FOLLOW* aiMoveRailRecord(LEVEL_OBJECT* object);

// ---- placement accessors ----
void aiMoveCopyFramePosition(LEVEL_OBJECT* object, const xmathMatrix* matrix, int32_t unused, xmathVector* out);
const xmathVector* aiMoveGetFramePosition(LEVEL_OBJECT* object, const xmathMatrix* matrix);
const xmathVector* aiMoveGetFrameZAxis(LEVEL_OBJECT* object, const xmathMatrix* matrix);
const xmathMatrix* aiMoveGetFrame(LEVEL_OBJECT* object, const xmathMatrix* matrix);
