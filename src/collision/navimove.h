#pragma once
// Moving objects on the navigation mesh: the walk of a move across the triangles and the
// per-frame tracking of every level object's floor and room.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct NAVI_TRIANGLE;
struct PORTAL;

// A walk line in x-z with its unit normal (dz, -dx).
struct NAVI_LINE {
  float sx = 0, sz = 0, ex = 0, ez = 0;
  float nx = 0, nz = 0;
};
void naviSetEdgeNormal(NAVI_LINE* line);

enum NAVI_EXIT_KIND { NAVI_EXIT_NONE, NAVI_EXIT_INSIDE, NAVI_EXIT_EDGE };
struct NAVI_EXIT {
  NAVI_EXIT_KIND kind = NAVI_EXIT_NONE;
  int32_t edge = -1;
  float x = 0, z = 0;  // where the line crosses the edge
};
NAVI_EXIT naviFindExitEdge(const NAVI_TRIANGLE* triangle, const NAVI_LINE* line);
void naviClampInside(const NAVI_TRIANGLE* triangle, NAVI_LINE* line);
void naviSlide(LEVEL_OBJECT* mover, const NAVI_TRIANGLE* triangle, int32_t edge, NAVI_LINE* line, float crossX,
               float crossZ);
NAVI_TRIANGLE* naviCrossOpenEdge(LEVEL_OBJECT* mover, NAVI_TRIANGLE* triangle, int32_t edge, NAVI_LINE* line,
                                 float crossX, float crossZ);
int32_t naviStepUpBlocked(const NAVI_TRIANGLE* triangle, const NAVI_TRIANGLE* next, const NAVI_LINE* line, float crossX,
                          float crossZ);
void naviTeeterPush(LEVEL_OBJECT* mover, const NAVI_TRIANGLE* triangle, int32_t edge, NAVI_LINE* line, float strength,
                    int32_t force, const NAVI_TRIANGLE* floorBelow);
NAVI_TRIANGLE* naviFindFloorBelowThroughPortal(LEVEL_OBJECT* object);

NAVI_TRIANGLE* naviWalkObject(LEVEL_OBJECT* mover, NAVI_TRIANGLE* triangle, const xmathVector* start, xmathVector* end,
                              int32_t allowDrop);
void naviMoveObjectOnMesh(LEVEL_OBJECT* object);
void naviUpdateObjectOnMesh(LEVEL_OBJECT* object);
void naviKeepObjectOnTriangle(LEVEL_OBJECT* object, NAVI_TRIANGLE* triangle);
// naviRefreshObjectTriangle is declared in collision/collision.h.
void naviRefreshTriangleIfRoomChanged(LEVEL_OBJECT* object);
void naviTrackFallingObject(LEVEL_OBJECT* object);
void naviTrackFallingObjectAndRefind(LEVEL_OBJECT* object);
void naviPushOffStep(LEVEL_OBJECT* object);
void naviRecordTouchedPortal(LEVEL_OBJECT* object);
void naviUpdateObjectRoom(LEVEL_OBJECT* object);
// The triangle beyond the open edge at which a walk of the floor from from to to stopped; null
// when the walk met no open edge or found no other triangle there.
NAVI_TRIANGLE* naviFindTriangleBeyondOpenEdge(LEVEL_OBJECT* object, const xmathVector* from, const xmathVector* to,
                                              NAVI_TRIANGLE* triangle);
// A character's recent-portal ring: a portal is not written twice in a row.
void naviRecordRecentPortal(LEVEL_OBJECT* object, PORTAL* portal);

// Drops counted for the debug statistics; the tracking's time in seconds.
extern int32_t gNaviDropCount;
extern double gNaviMoveProfileSeconds;
