#pragma once
// The void arena's mission pieces: its columns (placed items of type 18) keyed in an order of the
// caller's, and a group of arena soldiers (character type 12) each with a route into the ring and
// an action point there.
#include <vector>

#include "core/xmath.h"
#include "missionwriter.h"

namespace toollib {
// Posts at the points (in the room), the ring key of each beside it; answers the first placed
// item's index.
int32_t addVoidArenaPosts(MissionWriter& m, int32_t room, const std::vector<xmathVector>& points,
                          const std::vector<int32_t>& keys);
// A character group of count soldiers of the type given (the mission type of character type 12)
// standing from the point along x, each with a route of two points to the target and an action
// point at the target; answers the group's index.
int32_t addArenaSoldierGroup(MissionWriter& m, int32_t type, int32_t count, xmathVector from, xmathVector target,
                             int32_t room);
}  // namespace toollib
