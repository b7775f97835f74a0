#pragma once
// What path search calls of Parts not built yet. Each is declared with just the signature used;
// the recording placeholders stand in the owners' pending.cpp.
#include <cstdint>

#include "ai/statehooks.h"  // FLOOR_WALK_RESULT
#include "core/xmath.h"

struct LEVEL_OBJECT;
struct NAVI_TRIANGLE;
struct PATH_RESULT;
struct LOS_OBJECT_HIT;

// Floor height (ai): the walk of a body of half-width halfWidth (both side lines walk clear),
// and the walkable-segment check (the wide plain walk, then a line test against level objects
// of kindMask). The check answers its static record.
struct WALK_CHECK_RESULT {
  int32_t blocked = 0;
  FLOOR_WALK_RESULT* floor = nullptr;
  LOS_OBJECT_HIT* object = nullptr;  // null when the object test did not run
};
void heightClipWideSegmentToFloor(FLOOR_WALK_RESULT* result, NAVI_TRIANGLE* triangle, const xmathVector* from,
                                  const xmathVector* to, float halfWidth, int32_t plainMode);
WALK_CHECK_RESULT* heightCheckWalkableSegment(NAVI_TRIANGLE* triangle, int32_t roomId, const xmathVector* from,
                                              const xmathVector* to, float halfWidth, uint32_t kindMask,
                                              LEVEL_OBJECT* ignore);
// A stand-in a test installs for both walks until floor height lands (null: the plain walk
// along the centre line alone, no object test).
using PathWideWalkFn = void (*)(FLOOR_WALK_RESULT* result, NAVI_TRIANGLE* triangle, const xmathVector* from,
                                const xmathVector* to, float halfWidth);
extern PathWideWalkFn gPathWideWalkStandIn;

// Effects (psys): the shared pseudo-random generator.
uint32_t effectsRandom();

// Path detours around level objects (collision, later): 1 when the path may stand.
int32_t pathfindAvoidObjects(PATH_RESULT* result);
