#pragma once
// Path search over the navigation mesh: an A* search over triangles with a step budget per
// query, the build of the triangle chain into points, the refinement passes that drop points a
// straight walk can skip and push points off walls, the portal route towards a far room, the
// throttle and the random nearby point of a stuck character; and the plain floor walk that all
// the walk tests of a query run.
//
// The search never allocates: its nodes are a fixed pool relinked at the start of each search,
// and the triangles keep their search fields between searches, told apart by a generation that
// is an unsigned 16-bit count (a wrap to 0 resets every built triangle to generation 0).
// A path's points are one buffer with room for count + 6 points, owned by the PATH_RESULT.
// Main thread only; a query runs to its end within one call.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct NAVI_TRIANGLE;
struct ROOM;
struct PORTAL;
struct FLOOR_WALK_RESULT;

struct PATH_POINT {
  xmathVector position{0, 0, 0};
  NAVI_TRIANGLE* triangle = nullptr;  // under the point; null for a point set directly
  float legLength = 0;                // 3-D length of the leg to the next point, 0 until measured
  uint16_t removeMark = 0;            // 1: dropped by the next compaction
};

// pathFlags bits.
constexpr uint8_t PATH_PORTAL_ROUTE = 0x01;  // the points lead to a portal of the start room
constexpr uint8_t PATH_PARTIAL = 0x02;       // the budget ran out: towards the best open triangle
constexpr uint8_t PATH_CUT = 0x04;           // cut to the point cap
constexpr uint8_t PATH_DETOUR = 0x10;        // bent around a level object

struct PATH_RESULT {
  int16_t count = 0;
  uint8_t status = 0;
  uint8_t pathFlags = 0;
  PATH_POINT* points = nullptr;  // room for count + 6 points; null when there are none
  xmathVector start{0, 0, 0};
};

// Outcome codes of a query (PATH_RESULT::status).
enum : uint8_t {
  PATH_STATUS_BUILT = 0,
  PATH_STATUS_NEARBY = 1,
  PATH_STATUS_NO_WAY = 2,
  PATH_STATUS_NO_ROOM = 6,
  PATH_STATUS_NO_START = 7,
  PATH_STATUS_NO_GOAL = 8,
  PATH_STATUS_NO_PORTAL = 9,
  PATH_STATUS_NO_SIDE = 10,
  PATH_STATUS_NO_DETOUR = 11,
  PATH_STATUS_NO_POINTS = 12,
  PATH_STATUS_ABORTED = 13,
};

struct PATH_NODE {
  NAVI_TRIANGLE* triangle = nullptr;
  float key = 0;  // g + h
  float g = 0;
  float h = 0;
  PATH_NODE* prev = nullptr;
  PATH_NODE* next = nullptr;
};
constexpr int32_t PATH_NODE_COUNT = 449;
constexpr int32_t PATH_SPARE_POINTS = 6;
constexpr int32_t PATH_POINT_CAP = 26;
constexpr int32_t PATH_POINT_CAP_LONG = 50;
constexpr int16_t PATH_BUDGET = 280;
constexpr int16_t PATH_BUDGET_LONG = 1000;

// gPathState bits.
constexpr uint32_t PATH_STATE_BUDGET_SPENT = 0x1;
constexpr uint32_t PATH_STATE_PUSH_OUT = 0x4;
constexpr uint32_t PATH_STATE_SMOOTH = 0x10;
constexpr uint32_t PATH_STATE_DETOUR = 0x100;
constexpr uint32_t PATH_STATE_LONG = 0x400;
constexpr uint32_t PATH_STATE_ABORT = 0x8000000;

// Triangle search bits in the room word.
constexpr uint32_t NAVI_ENTRY_EDGE_SHIFT = 12;
constexpr uint32_t NAVI_ENTRY_EDGE_MASK = 0x7000;
constexpr uint32_t NAVI_OPEN = 0x8000;

// Query state.
extern LEVEL_OBJECT* gPathOwner;
extern int32_t gPathSearchRunning;
extern float gPathRadius;
extern xmathVector gPathStartPos;
extern NAVI_TRIANGLE* gPathStartTriangle;
extern int16_t gPathStartRoom;
extern xmathVector gPathGoalPoint;
extern uint16_t gPathGeneration;
extern int16_t gPathBudget;
extern uint32_t gPathState;
// Profile counters: processor cycles of the queries, the mesh searches and the post passes.
extern uint64_t gPathProfileQuery, gPathProfileSearch, gPathProfilePasses;

// The node pool and the open list, for tests and the debug display.
extern PATH_NODE gPathNodes[PATH_NODE_COUNT];
extern PATH_NODE* gPathOpenHead;
extern int32_t gPathOpenCount;

// ---- the query ----
void pathfindInit();
int32_t pathfindFindPath(int16_t startRoom, NAVI_TRIANGLE* startTriangle, const xmathVector* startPos, int16_t goalRoom,
                         NAVI_TRIANGLE* goalTriangle, const xmathVector* goalPos, PATH_RESULT* result,
                         LEVEL_OBJECT* followed, int32_t longSearch);
void pathfindFreePath(PATH_RESULT* result);
int32_t pathfindSetDirectPath(PATH_RESULT* result, const xmathVector* from, const xmathVector* target);
void pathfindBuildPortalSides(ROOM* room);
void pathfindClearPortalMemories();
// Paths for a character to a level object (its position, room and floor; long search) or to a
// point: the character's path is replaced, and on success the route-follow record follows it.
// Answer 1 when the character got a path it is not stuck on.
struct ROUTE_FOLLOW;
int32_t pathfindPathToObject(LEVEL_OBJECT* character, LEVEL_OBJECT* target, ROUTE_FOLLOW* route);
int32_t pathfindPathToPoint(LEVEL_OBJECT* character, const xmathVector* goalPos, int32_t goalRoom,
                            ROUTE_FOLLOW* route);

// ---- the steps, public for tests ----
// Answers 1 when the query may run; a refused query answers 0.
int32_t pathfindThrottle();
void pathfindRandomNearbyPoint(PATH_RESULT* result, NAVI_TRIANGLE* startTriangle, int16_t startRoom,
                               const xmathVector* startPos);
int32_t pathfindSearchMesh(NAVI_TRIANGLE* startTriangle, const xmathVector* startPos, NAVI_TRIANGLE* goalTriangle,
                           const xmathVector* goalPoint, PATH_RESULT* result);
void pathfindResetGenerations();
// Chains every node into the free list and empties the open list.
void pathfindResetNodes();
int32_t pathfindRelax(NAVI_TRIANGLE* n, NAVI_TRIANGLE* from, float g);
int32_t pathfindEntryEdge(NAVI_TRIANGLE* n, const NAVI_TRIANGLE* from);
float pathfindHeuristic(const NAVI_TRIANGLE* n);
int32_t pathfindBuildPath(PATH_RESULT* result, NAVI_TRIANGLE* startTriangle, NAVI_TRIANGLE* goalTriangle,
                          const xmathVector* goalPoint);
int32_t pathfindPortalRoute(LEVEL_OBJECT* followed, int16_t startRoom, const xmathVector* startPos,
                            const xmathVector* goalPos, PATH_RESULT* result, NAVI_TRIANGLE* startTriangle,
                            NAVI_TRIANGLE* goalTriangle);
PORTAL* pathfindPickRecentPortal(LEVEL_OBJECT* followed, int16_t roomId);
// Removes every marked point, keeping the order of the rest.
void pathfindCompact(PATH_RESULT* result);

// ---- detours around level objects ----
// 1 when the path may stand (no object in the way, or a detour was made), 0 when a blocked leg
// found no detour.
int32_t pathfindAvoidObjects(PATH_RESULT* result);
// The object's box grown by margin, under its placement, against the segment walked from a
// towards b: the point where it first meets the box and that face's normal reversed (a inside
// the box: a itself and the unit direction from a to b). The face's axis is left in
// gCollisionBoxAxis.
int32_t pathfindSegmentVsObjectBox(LEVEL_OBJECT* object, const xmathVector* a, const xmathVector* b, float margin,
                                   xmathVector* outPoint, xmathVector* outNormal);

// ---- refinement ----
void pathfindDropOpenPoints(PATH_RESULT* result);
void pathfindPushOutPass(PATH_RESULT* result);
void pathfindPushOutPoint(PATH_RESULT* result, int32_t i, NAVI_TRIANGLE* t, float radius);
void pathfindSmoothPass(PATH_RESULT* result, int32_t mode);
void pathfindPullString(const xmathVector* startPos, NAVI_TRIANGLE* startTriangle, PATH_RESULT* result);
// The plain floor walk: follows the segment from triangle to triangle and stops at anything that
// is not plain floor.
void pathfindWalkFloor(FLOOR_WALK_RESULT* result, NAVI_TRIANGLE* triangle, const xmathVector* from,
                       const xmathVector* to, const xmathVector* direction, int32_t trackHeights, int32_t ignoreSteps);
// The walk test of the refinement passes: the wide plain walk of half-width gPathRadius reaches
// its end with none of the block bits 15-21. *stop gets where it stopped, *reached whether it
// reached; either may be null.
bool pathfindMoveClear(NAVI_TRIANGLE* triangle, const xmathVector* from, const xmathVector* to, bool* reached,
                       xmathVector* stop);
