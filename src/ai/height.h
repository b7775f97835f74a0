#pragma once
// Floor height: the per-frame height pass over the level objects (placement height, gravity,
// the floor under each object, floor contacts, the lift onto the floor and the recovery of
// objects that lost the navigation mesh), height questions about points and objects, and the
// floor walks that follow a segment over the navigation triangles: the full walk, the point
// form, the wide form for a body of some half-width, and the walkable-segment check that adds
// a line test against level objects.
//
// Every walk is bounded (100 crossings, 20 exits not found, 11 open-edge slides), so bad mesh
// data or coordinates (NaN, huge values) end a walk instead of looping. Main thread only: the
// point form and the walkable-segment check answer static records that the next call of the
// same function overwrites.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct NAVI_TRIANGLE;
struct ROOM;
struct SCENE_OBJECT;
struct LOS_OBJECT_HIT;

// The answer of a floor walk.
struct FLOOR_WALK_RESULT {
  int32_t reached = 0;       // 1: the walk finished (at its end, a stop or a limit); 0: it gave up
  uint32_t blockWord = 0;    // FLOOR_WALK_* bits; bits 0-14 the end triangle's room (point form)
  xmathVector end{0, 0, 0};  // point form: (x, floor height, z); plain walk at an open edge: the crossing
  NAVI_TRIANGLE* endTriangle = nullptr;
  float endHeight = 0;       // floor height at the end point (full walk)
  xmathVector wallNormal{0, 0, 0};  // (nx, 0, nz) of the last edge slid along, into its triangle
  float length = 0;          // the segment's length (wide form)
  float highest = 0, lowest = 0;    // floor heights met (plain walk with height tracking)
  float crossingX = 0, crossingZ = 0;  // where the plain walk left through an open edge
  int32_t exitEdge = 0;
};

// blockWord bits.
constexpr uint32_t FLOOR_WALK_ROOM_MASK = 0x7FFF;       // bits 0-14
constexpr uint32_t FLOOR_WALK_BLOCKED = 0x8000;         // bit 15: an edge deflected or stopped the walk
constexpr uint32_t FLOOR_WALK_BLOCK_FIELD = 0x3F8000;   // bits 15-21
constexpr uint32_t FLOOR_WALK_DROPPED = 0x400000;       // bit 22: dropped to a floor below a ledge
constexpr uint32_t FLOOR_WALK_DROP_FIELD = 0x1FC00000;  // bits 22-28
constexpr uint32_t FLOOR_WALK_OPEN_EDGE = 0x20000000;   // bit 29: met an open edge
constexpr uint32_t FLOOR_WALK_FLAGGED = 0x40000000;     // bit 30: crossed a flagged triangle (plain walk)
constexpr uint32_t FLOOR_WALK_REFUSED = 0x80000000;     // bit 31: a neighbour refused entry (plain walk)
constexpr uint32_t FLOOR_WALK_CLEARED = 0xFFFF8000;     // bits 15-31, cleared when a walk starts

// The answer of heightCheckWalkableSegment.
struct WALK_CHECK_RESULT {
  int32_t blocked = 0;
  FLOOR_WALK_RESULT* floor = nullptr;
  // The nearest-object line test's answer (whether and where an object was hit, and which);
  // null when the object test did not run.
  const LOS_OBJECT_HIT* object = nullptr;
};

// "No floor" and the frame's reset of a floor contact.
constexpr float HEIGHT_NONE = -999999.9f;

// ---- the height pass ----
void heightUpdateAll();
// One object's step of the pass, the placement written this frame given (null: the object's own
// building copy). heightUpdateAll runs it for every object not destroyed and in the world.
void heightUpdateObject(LEVEL_OBJECT* object, const xmathMatrix* newPlacement);
void heightUpdateObjectHeight(LEVEL_OBJECT* object, const xmathMatrix* newPlacement);
void heightApplyGravity(LEVEL_OBJECT* object);
void heightRefindBrokenFloor(LEVEL_OBJECT* object);
void heightUpdateObjectFloor(LEVEL_OBJECT* object);
void heightUseFloorContact(LEVEL_OBJECT* object);
void heightSnapToFloor(LEVEL_OBJECT* object);
// Records a floor contact; the highest of a frame stays. A null contact always overwrites.
void heightSetObjectFloor(LEVEL_OBJECT* object, LEVEL_OBJECT* contactObject, float height);

// ---- height queries ----
float heightGetFloorHeight(int32_t roomId, const xmathVector* point, int32_t withObjects, LEVEL_OBJECT* ignore);
float heightGetCeilingHeight(const xmathVector* point, int32_t roomId);
float heightGetGroundBelowObject(LEVEL_OBJECT* object);

// ---- floor walks ----
// Walks from from to to starting on triangle; writes the walk's end into to's x and z. A null
// room forbids drops and open-edge steps. plainMode hands the walk to the path search's plain walk.
void clip_to_floor(FLOOR_WALK_RESULT* result, ROOM* room, NAVI_TRIANGLE* triangle, const xmathVector* from,
                   xmathVector* to, const xmathVector* direction, int32_t plainMode, int32_t trackHeights);
FLOOR_WALK_RESULT* heightClipPointToFloor(LEVEL_OBJECT* object, SCENE_OBJECT* sceneObject, const xmathVector* point,
                                          NAVI_TRIANGLE* triangle);
void heightClipWideSegmentToFloor(FLOOR_WALK_RESULT* result, NAVI_TRIANGLE* triangle, const xmathVector* from,
                                  const xmathVector* to, float halfWidth, int32_t plainMode);
WALK_CHECK_RESULT* heightCheckWalkableSegment(NAVI_TRIANGLE* triangle, int32_t roomId, const xmathVector* from,
                                              const xmathVector* to, float halfWidth, uint32_t kindMask,
                                              LEVEL_OBJECT* ignore);
struct NAVI_LINE;
void heightClipSlideAlongEdge(NAVI_TRIANGLE* triangle, int32_t edge, NAVI_LINE* line, float crossX, float crossZ,
                              FLOOR_WALK_RESULT* result);

// Whether a walk got through: it reached and reports none of the block bits 15-21.
inline bool heightWalkClear(const FLOOR_WALK_RESULT* r) {
  return r->reached == 1 && !(r->blockWord & FLOOR_WALK_BLOCK_FIELD);
}
