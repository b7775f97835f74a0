#pragma once
// The circle push: a character's footprint circle kept clear of the navigation mesh's walls by
// walking the triangles the circle overlaps and pushing it back over every blocking edge.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct NAVI_TRIANGLE;

// The walk stops a branch after this many triangles of one pass.
constexpr int32_t CIRCLE_PUSH_MAX_VISITS = 149;

// Pushes the object's circle (radius 2 x its radius) out of the walls around its floor, in the
// placement being built; only when it stands within 1.0 of the floor and does not follow it.
void circlePushObject(LEVEL_OBJECT* object, int32_t debugDraw);
// How far a circle of the radius would be pushed from the object's position (put back after).
int32_t circlePushQuery(LEVEL_OBJECT* object, float radius, float* distance);
// Up to 8 passes of the walk from the triangle over the point (x and z moved); 1 when moved.
// object may be null (the walk beyond open edges then takes the triangle's own room).
int32_t circlePushPoint(LEVEL_OBJECT* object, NAVI_TRIANGLE* floor, float radius, xmathVector* point);
// One pass's walk (recursive). Triangles visited by the last pass, for checks.
void circle_push(LEVEL_OBJECT* object, NAVI_TRIANGLE* triangle, float radius, xmathVector* point);
int32_t circlePushLastVisits();
