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

// Floor height (ai): the wide walk and the walkable-segment check (ai/height.h, through
// ai/statehooks.h).

// Effects (psys): the shared pseudo-random generator.
uint32_t effectsRandom();

// Line of sight (collision): the nearest level object of kindMask along a segment (a room walk
// given, or the segment traced from roomId when walk is null), within thickness; the answer is a
// static record the next call overwrites.
struct LOS_ROOM_WALK;
struct LOS_OBJECT_HIT {
  int16_t hit = 0;
  int16_t part = -1;  // for a box, the axis of the face hit
  int16_t firstRoom = -1;
  int16_t lastRoom = -1;
  xmathVector point{0, 0, 0};
  xmathVector normal{0, 0, 0};
  LEVEL_OBJECT* object = nullptr;
  float distance = 99999.9f;
};
const LOS_OBJECT_HIT* losFindNearestObjectHit(LEVEL_OBJECT* ignore, const LOS_ROOM_WALK* walk, int32_t roomId,
                                              const xmathVector* from, const xmathVector* to, uint32_t kindMask,
                                              float thickness);
// Stand-ins a test installs until line of sight lands (null: nothing is hit; the box is empty).
using PathObjectHitFn = const LOS_OBJECT_HIT* (*)(LEVEL_OBJECT* ignore, int32_t roomId, const xmathVector* from,
                                                  const xmathVector* to, uint32_t kindMask, float thickness);
extern PathObjectHitFn gPathObjectHitStandIn;
struct SCENE_OBJECT;
using PathObjectBoxFn = int32_t (*)(SCENE_OBJECT* object, float margin, float box[6], int32_t world);
extern PathObjectBoxFn gPathObjectBoxStandIn;
