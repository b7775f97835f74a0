/*
 * Lays out the battle hall and fills a mission with the records of the fight. The mission's lists
 * hold the data; the returned VorsaadArena holds indices into them, noted as the records are
 * added. The order of the flight calls is the order of the curves list, which has to match the
 * battle's table, so a new flight cannot be slipped in between.
 */
#include "vorsaadarena.h"

#include "naviwriter.h"

namespace toollib {

ModelSpec vorsaadSphereModelSpec(const std::string& name) { return boneChain(name.c_str(), 1, 1.0f, 0); }
ModelSpec vorsaadTubeModelSpec(const std::string& name) { return boneChain(name.c_str(), 1, 1.0f, 0); }

RoomModelSpec vorsaadArenaRoomSpec() {
  RoomModelSpec s;
  s.meshMin = {kVorsaadArenaMin[0], kVorsaadArenaMin[1] - 1.0f, kVorsaadArenaMin[2]};
  s.meshMax = {kVorsaadArenaMax[0], kVorsaadArenaMax[1], kVorsaadArenaMax[2]};
  NaviFloorPlan plan;
  const float side = 5.0f;
  // The hall spans 110 in x and in z, giving 22 columns and 22 rows. The cast drops a fraction, so
  // an extent that is no multiple of 5 would leave a strip without floor cells.
  const int cols = int((kVorsaadArenaMax[0] - kVorsaadArenaMin[0]) / side);
  const int rows = int((kVorsaadArenaMax[2] - kVorsaadArenaMin[2]) / side);
  plan.rows.assign(size_t(rows), std::string(size_t(cols), '.'));
  plan.x0 = kVorsaadArenaMin[0];
  plan.z0 = kVorsaadArenaMin[2];
  plan.side = side;
  s.navi = naviFromFloorPlan(plan);
  return s;
}

VorsaadArena vorsaadArena(MissionWriter& m, int32_t group) {
  VorsaadArena a;
  // Taken before the push, the size is the index the new room will have.
  a.room = int32_t(m.rooms.size());
  m.rooms.push_back({"l2_001", group});
  const int16_t room = int16_t(a.room);
  const auto& ap = kVorsaadAttackPoints;
  const std::array<float, 3>& magnet = kVorsaadMagnetPoint;
  // A flight from `from` to `to`: the curve starts at the arrival.
  auto flight = [&](const std::string& name, const std::array<float, 3>& from, const std::array<float, 3>& to) {
    a.curves.push_back(int32_t(m.curves.size()));
    m.curves.push_back(MissionWriter::Curve::line(name, to, from, room));
  };
  flight("start", kVorsaadStartFrom, ap[0]);
  flight("start_to_magnet", ap[0], magnet);
  // k is the attack point's number while ap counts from 0, hence k - 1: magnet_to_2 arrives at
  // ap[1]. Point 1 is served by the two flights above.
  for (int k = 2; k <= 7; ++k) {
    flight("magnet_to_" + std::to_string(k), magnet, ap[size_t(k - 1)]);
    flight(std::to_string(k) + "_to_magnet", ap[size_t(k - 1)], magnet);
  }
  flight("start_to_2", ap[0], ap[1]);
  for (int k = 2; k <= 6; ++k) flight(std::to_string(k) + "_to_" + std::to_string(k + 1), ap[size_t(k - 1)], ap[size_t(k)]);
  flight("7_to_1", ap[6], ap[0]);
  for (int k = 0; k < 6; ++k) {
    MissionWriter::Box b;
    b.name = "attack" + std::to_string(k + 1);
    // Zones begin at the second attack point: attack1 lies under point 2, at x -20 and z 40, and
    // attack6 under point 7. Point 1 has none.
    const std::array<float, 3>& p = ap[size_t(k + 1)];
    b.centre[0] = p[0], b.centre[1] = 0, b.centre[2] = p[2];
    b.min[0] = b.min[2] = -4.0f, b.max[0] = b.max[2] = 4.0f;
    b.min[1] = -1.0f, b.max[1] = 3.0f;
    a.zones.push_back(int32_t(m.boxes.size()));
    m.boxes.push_back(b);
  }
  const float wp[3][3] = {{0.0f, 6.0f, 30.0f}, {-30.0f, 8.0f, 60.0f}, {20.0f, 4.0f, 50.0f}};
  for (int k = 0; k < 3; ++k)
    a.waypoints.push_back(m.addRecord12("vorsaad_wp" + std::to_string(k + 1), m.addObject(wp[k][0], wp[k][1], wp[k][2], a.room)));
  // The generator: a placed model of its own class in the hall.
  const int32_t cls = int32_t(m.modelClasses.size());
  MissionWriter::ModelClass generator;
  generator.model = "generator.mdl";
  m.modelClasses.push_back(generator);
  const int32_t object = m.addObject(5.0f, 0.0f, 50.0f, a.room);
  a.generator = int32_t(m.placed.size());
  m.placed.push_back({cls, object});
  // The record names the same object as the placed entry, so both stand for one generator at one
  // position.
  a.generatorRecord = m.addRecord12("generator", object);
  return a;
}
}  // namespace toollib
