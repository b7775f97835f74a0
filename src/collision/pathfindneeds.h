#pragma once
// What path search calls of other modules; those not built yet have recording placeholders in
// the owners' pending.cpp.
#include <cstdint>

#include "ai/statehooks.h"  // FLOOR_WALK_RESULT
#include "core/xmath.h"

struct LEVEL_OBJECT;
struct NAVI_TRIANGLE;
struct PATH_RESULT;

// Floor height (ai): the wide walk and the walkable-segment check (ai/height.h, through
// ai/statehooks.h).

// Effects (psys): the shared pseudo-random generator.
uint32_t effectsRandom();

// Line of sight (collision): the nearest level object along a segment and an object's box.
#include "collision/collision.h"
#include "collision/los.h"
