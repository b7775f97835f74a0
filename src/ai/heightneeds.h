#pragma once
// What the floor height module uses of modules not built yet. Each is declared with the
// signature its owner gives it; the recording placeholders stand in the owners' pending.cpp.
#include <cstdint>

#include "core/xmath.h"

struct FLOOR_WALK_RESULT;
struct NAVI_TRIANGLE;

// The path search's plain floor walk (collision): follows the segment from triangle to triangle
// and stops at anything that is not plain floor; fills the same walk record.
void pathfindWalkFloor(FLOOR_WALK_RESULT* result, NAVI_TRIANGLE* triangle, const xmathVector* from,
                       const xmathVector* to, const xmathVector* direction, int32_t trackHeights, int32_t ignoreSteps);
// The hero's floor (core): the last floor triangle he stood on, and whether he follows the floor
// this frame (the generic AI's answer for him, written each frame).
extern NAVI_TRIANGLE* gPlayerLastFloor;
extern int16_t gPlayerFollowsFloor;
// The Vorsaad battle (bosses): nonzero while he flies; his floor is left alone then.
extern uint32_t gVorsaadFlying;
