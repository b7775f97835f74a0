#pragma once
// The world-space query context: the answers of the segment, box, sphere and portal queries in
// one record. Each query overwrites its own members on every call; callers copy what they keep,
// and no query is re-entrant. The hit globals are names for the context's members.
#include <cstdint>

#include "collision/collide.h"
#include "collision/portal.h"

struct WORLD_QUERY_CONTEXT {
  // The last hit of every segment query.
  xmathVector hitPoint{0, 0, 0};
  xmathVector hitNormal{0, 0, 0};
  int32_t hitRoom = -1;
  const FACE* hitFace = nullptr;
  // The axis (0 x, 1 y, 2 z) of the box face the last box test hit.
  int32_t boxAxis = 0;
  // The point-in-sphere test's answer.
  COLLISION_SPHERE_RESULT sphere;
  // The portal segment test's answer.
  PORTAL_TEST_RESULT portalTest;
};
extern WORLD_QUERY_CONTEXT gWorldQuery;
