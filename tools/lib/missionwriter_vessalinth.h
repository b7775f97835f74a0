#pragma once
// The Vessalinth arena as our mission writer lays it out over four rooms: the yard (room 0), the
// roof (room 1), the generator hall (room 2) and the ledge (room 3). The pieces can each be left
// out or doubled, for the tests of a missing piece and the battle's fuzzer.
#include <cstdint>
#include <string>

#include "missionwriter.h"
#include "naviwriter.h"

namespace toollib {
struct VessalinthArenaSpec {
  int32_t pylons = 3;        // members of the character group "Pylons" (-1: no group at all)
  uint32_t generators = 0xF; // which of "M8 Fence Generator 01" to "04" are placed (bit n-1)
  bool leftDoor = true, rightDoor = true;  // the heli-gate doors "DOOR_DDL_T_O_HELIGATE", "..DDR.."
  int32_t throwables = 2;    // placed crates "M8 Crate" in the hall
  float bossX = 15.0f, bossZ = 0.0f;  // where she stands on the roof (room 1)
  float bossHealth = 500.0f;
};
// The indexes the arena's records took.
struct VessalinthArenaRecords {
  int32_t boss = -1;                 // her character
  int32_t pylons[8] = {-1, -1, -1, -1, -1, -1, -1, -1};  // the pylons' characters
  int32_t pylonGroup = -1;
  int32_t generatorPlaced[4] = {-1, -1, -1, -1};  // placed entries (-1 left out)
  int32_t throwablePlaced[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};
// Adds the arena to a mission whose rooms 0 and 1 are made (group 0): rooms 2 "m8hall" and
// 3 "m8ledge", her character (type 24, model "vessalinth"), the pylons (model "m8pylon") in
// the hall, the generators (model "m8generator.mdl") in the yard, the throwables (model
// "m8crate.mdl") in the hall and the two doors (models of their own names) in the hall at x 30.
VessalinthArenaRecords vessalinthArena(MissionWriter& m, const VessalinthArenaSpec& spec = {});
// The nav-mesh writer's mark of a ledge's edge (naviwriter.cpp): the triangles a character
// teeters on get the flag 0x40000000.
void naviMarkTeeterEdge(NaviMeshSpec& spec, const std::vector<int32_t>& triangles);
}  // namespace toollib
