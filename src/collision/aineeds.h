#pragma once
// What the characters' shared routines call of line of sight, the navigation mesh and the
// collision system. Each is declared with just the signature used; until their modules are in
// the tree the recording placeholders stand in collision/pending.cpp.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct NAVI_TRIANGLE;

// Line of sight: the rooms a segment passes from the room it starts in (at most capacity, the
// first being that room); answers their count.
int32_t losTraceRooms(int32_t roomId, const xmathVector* start, const xmathVector* end, int16_t* rooms,
                      int32_t capacity);
// Navigation mesh: whether a triangle's x-z extent holds the point, and its centre.
int32_t naviPointInTriangle(const NAVI_TRIANGLE* triangle, const xmathVector* point);
void naviTriangleCentre(const NAVI_TRIANGLE* triangle, xmathVector* out);
// Collision: the object moved this far since its clearance was measured.
void collisionReduceClearance(LEVEL_OBJECT* object, float distance);
