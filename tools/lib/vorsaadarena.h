#pragma once
// Vorsaad's arena for tests and the demo: the battle room "l2_001" (a floored hall with the
// magnet at one end), the sphere and the tube he shows while he drains it, and the mission's
// records of the battle: the curve "start" and the twenty named flight curves between the magnet
// and the ring of attack points, the attack zones "attack1" to "attack6", waypoints for his
// scripted flights and a generator to drain.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "missionwriter.h"
#include "modelwriter.h"
#include "roommodelwriter.h"

namespace toollib {
// One bone each, 1.0 across.
ModelSpec vorsaadSphereModelSpec(const std::string& name = "vorsaad_sphere.mdl");
ModelSpec vorsaadTubeModelSpec(const std::string& name = "vorsaad_tube.mdl");

// The hall's extent: x -60..50, z -10..100, its floor at y 0 in cells of 5, walls 20 high.
constexpr float kVorsaadArenaMin[3] = {-60.0f, 0.0f, -10.0f};
constexpr float kVorsaadArenaMax[3] = {50.0f, 20.0f, 100.0f};
// The room model of the hall (its floor mesh over the whole extent).
RoomModelSpec vorsaadArenaRoomSpec();

// Where the flights go: the curve "start" runs from kVorsaadStartFrom to kVorsaadAttackPoints[0]
// (attack point 1); the other curves join the magnet's hover point and the seven attack points.
constexpr std::array<float, 3> kVorsaadStartFrom = {-50.0f, 10.0f, 15.0f};
constexpr std::array<float, 3> kVorsaadMagnetPoint = {38.0f, 6.0f, 9.0f};
constexpr std::array<std::array<float, 3>, 7> kVorsaadAttackPoints = {{{-14.0f, 3.0f, 12.0f},
                                                                       {-20.0f, 5.0f, 40.0f},
                                                                       {-10.0f, 5.0f, 70.0f},
                                                                       {15.0f, 5.0f, 85.0f},
                                                                       {35.0f, 5.0f, 70.0f},
                                                                       {40.0f, 5.0f, 40.0f},
                                                                       {25.0f, 5.0f, 20.0f}}};

struct VorsaadArena {
  int32_t room = -1;                      // the hall's room index in the mission
  std::vector<int32_t> curves;            // "start" then the twenty, in the battle's table order
  std::vector<int32_t> zones;             // the boxes "attack1" to "attack6"
  std::vector<int32_t> waypoints;         // named records "vorsaad_wp1" to "vorsaad_wp3"
  int32_t generator = -1;                 // the placed entry of the generator
  int32_t generatorRecord = -1;           // its named record "generator"
};
// Adds the hall (as room "l2_001" of the group) and the battle's records to the mission. The
// curves are written as a flight reads them: each from its arrival (at its start) to its
// departure (at its end). Each attack zone is a box 8 across on the floor below an attack point.
VorsaadArena vorsaadArena(MissionWriter& m, int32_t group = 0);
}  // namespace toollib
