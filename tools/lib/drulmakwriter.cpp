// The creature battle's fixtures.
#include "drulmakwriter.h"

#include <array>
#include <cmath>

#include "chartypewriter.h"
#include "naviwriter.h"
#include "render/model.h"

namespace toollib {
ModelSpec drulmakModelSpec(const std::string& name) {
  ModelSpec m = boneChain(name.c_str(), 101, 0.1f, MODEL_FLAG_GROUND);
  // The body stands up from bone 3 to the head (12); the arms (20..22 and 30..32) reach forward
  // and down from the shoulders (bone 10) to the claws, together 1.1 ahead at 0.7 up; the tail runs back
  // from bone 3 (33 on, 40 and 50 along it, 84 its end).
  auto set = [&](uint32_t b, int32_t parent, std::array<float, 3> t) {
    // Only the parent and the rest translation are replaced, so whatever else boneChain gave the
    // bone stays. Bones never passed to set keep their place in the chain.
    m.bones[b].parent = int16_t(parent);
    m.bones[b].restTranslation = t;
  };
  // The side mirrors x only. The three offsets sum to 0.3 - 0.15 - 0.15 = 0 in x, so both claws
  // end on the centre line, 0.3 below bone 10 and 1.1 ahead of it.
  for (float side : {1.0f, -1.0f}) {
    const uint32_t arm = side > 0 ? 20 : 30;
    set(arm, 10, {0.3f * side, 0.0f, 0.3f});
    set(arm + 1, int32_t(arm), {-0.15f * side, -0.2f, 0.4f});
    set(arm + 2, int32_t(arm + 1), {-0.15f * side, -0.1f, 0.4f});
  }
  set(33, 3, {0.0f, 0.0f, -0.3f});
  // Starts at 34 because 33 hangs from bone 3 and not from the right-hand arm's last bone, 32. By
  // these offsets bone 84 lies 0.3 + 51 x 0.1 = 5.4 behind bone 3.
  for (uint32_t b = 34; b < 101; ++b) set(b, int32_t(b - 1), {0.0f, 0.0f, -0.1f});
  return m;
}

std::vector<AnimSpec> drulmakAnimSpecs() {
  struct Row {
    uint16_t id;
    float seconds;
    bool loops;
  };
  // The footstep keys added below sit at fixed positions up to 29 and do not scale with the
  // seconds given here.
  static const Row kRows[] = {
      {100, 1.0f, true}, {20000, 1.0f, false}, {20020, 1.0f, false}, {20021, 1.5f, false}, {20022, 1.0f, false},
      {20030, 1.0f, false}, {20031, 1.0f, false}, {20040, 1.0f, false}, {20041, 1.0f, false}, {20060, 2.0f, false},
      {20200, 1.0f, false}, {20201, 1.0f, true}, {20211, 1.0f, false}, {20300, 1.0f, false}, {20301, 1.0f, true},
      {20302, 1.0f, false}, {20400, 0.5f, false}, {20401, 1.0f, true}, {20402, 0.5f, false}, {20403, 1.0f, true},
      {20404, 0.5f, false}, {20500, 0.5f, false}, {20501, 0.5f, false}, {20600, 1.0f, false}, {20601, 1.0f, true},
      {20602, 1.0f, false}, {20810, 1.0f, true}, {20812, 1.0f, false}, {20900, 1.0f, false}, {20910, 3.0f, false},
      {20920, 1.0f, false}, {20930, 1.0f, false}, {20931, 1.0f, false}, {20940, 1.0f, false}, {20941, 1.0f, true},
      {20950, 1.0f, false}, {20960, 1.0f, false}, {20961, 1.0f, false}, {10220, 1.0f, false}, {10221, 1.0f, false},
      {10222, 1.0f, false},
  };
  std::vector<AnimSpec> out;
  for (const Row& r : kRows) {
    AnimSpec a;
    a.name = "drulmak" + std::to_string(r.id);
    a.id = r.id;
    a.duration = r.seconds;
    a.flags = r.loops ? 0x1 : 0;
    // The climb out of the pit carries it 9.0 forward, over the pit's outer edge.
    if (r.id == 20910) {
      a.groundKeys = {{r.seconds, 0, 0, 3.0f, 0}};
      // Must agree with the ground key above: 3.0 a second over 3.0 seconds gives 9.0. Both read
      // the row's seconds, so a changed duration changes the distance too.
      a.totalMotion = {0, 0, 3.0f * r.seconds, 0};
    }
    // The charge and the swipes step on both feet once a second (the footstep event bits).
    if (r.id == 20200 || r.id == 20201 || r.id == 20960 || r.id == 20961)
      a.channels.push_back({{0, 0, 0}, {0, 6, 0x400000}, {0, 8, 0}, {0, 21, 0x800000}, {0, 23, 0}, {0, 29, 0}});
    out.push_back(a);
  }
  return out;
}

std::vector<AnimSpec> drulmakChaseAnimSpecs() {
  std::vector<AnimSpec> out = drulmakAnimSpecs();
  for (AnimSpec& a : out)
    if (a.id == 100) a.flags &= ~0x1u;
  return out;
}

RoomModelSpec drulmakCavernRoom(bool floorFaces) {
  constexpr float side = 2.0f;
  // 2 x 26 / 2 = 26 cells a side. The cast truncates, so the cell side has to divide the width
  // evenly or the plan falls short of the far edge.
  const int32_t cells = int32_t(2.0f * kDrulmakCavernHalfSide / side);
  NaviFloorPlan plan;
  plan.side = side;
  plan.x0 = kDrulmakCavernCentreX - kDrulmakCavernHalfSide;
  plan.z0 = kDrulmakCavernCentreZ - kDrulmakCavernHalfSide;
  // Level 9 is the cavern's floor, level 0 the pit's.
  plan.step = kDrulmakCavernPitDepth / 9.0f;
  // Level 0 lies at -119.49 and a step is 2.5, so level 9 comes back to -96.99.
  plan.y0 = kDrulmakCavernFloor - kDrulmakCavernPitDepth;
  for (int32_t r = 0; r < cells; ++r) {
    std::string row;
    for (int32_t c = 0; c < cells; ++c) {
      // Distances are taken from cell centres, so the round edges come out stepped. In row 13 (z =
      // 1), column 18 has x = 11 and d = 11.05 and is floor; columns 19 to 22 (x = 13 to 19) are
      // pit; column 23 is floor again.
      const float x = plan.x0 + side * (float(c) + 0.5f) - kDrulmakCavernCentreX;
      const float z = plan.z0 + side * (float(r) + 0.5f) - kDrulmakCavernCentreZ;
      const float d = std::sqrt(x * x + z * z);
      row += d >= kDrulmakCavernIsland && d < kDrulmakCavernPitOuter ? '0' : '9';
    }
    plan.rows.push_back(row);
  }
  RoomModelSpec spec;
  spec.meshMin = {plan.x0, plan.y0 - 1.0f, plan.z0};
  spec.meshMax = {plan.x0 + 2.0f * kDrulmakCavernHalfSide, kDrulmakCavernFloor + 12.0f, plan.z0 + 2.0f * kDrulmakCavernHalfSide};
  // Has to be set before the faces are added, since they go into this navi. Their square's corners
  // are 11.3 from the centre, still inside the island's 12.
  spec.navi = naviFromFloorPlan(plan);
  // The middle floor's faces: a square inside it, at the floor's height.
  if (floorFaces)
    naviAddCeiling(*spec.navi, kDrulmakCavernCentreX - 8.0f, kDrulmakCavernCentreZ - 8.0f, kDrulmakCavernCentreX + 8.0f,
                   kDrulmakCavernCentreZ + 8.0f, kDrulmakCavernFloor);
  return spec;
}

DrulmakCavern drulmakCavern(MissionWriter& m, const DrulmakCavernSpec& spec) {
  DrulmakCavern out;
  while (m.rooms.size() < size_t(kDrulmakCavernRoom)) m.rooms.push_back({"unbuilt" + std::to_string(m.rooms.size()), 0});
  // Holds only when the list ends just before index 20. A mission that already has a room 20 keeps
  // it, so a second call adds no second cavern.
  if (m.rooms.size() == size_t(kDrulmakCavernRoom)) m.rooms.push_back({"cavern", 0});
  CharTypeSpec t;
  t.typeIndex = spec.chase ? 30 : 18;
  t.maxHealth = 10000;
  t.killReward = 5;
  const char* model = spec.chase ? "drulmakchase" : "drulmak";
  out.creature = m.addCharacter(model, m.addCharacterType(model, t), spec.x, spec.y, spec.z, spec.room);
  // The ceiling points: characters never made, each of a group's members on a ring.
  CharTypeSpec point;
  point.typeIndex = -1;
  const int32_t pointType = m.addCharacterType("stalag", point);
  auto writeGroup = [&](int32_t g) {
    std::vector<int32_t> members;
    // A count of 0 still writes a named group without members; only a negative count leaves it
    // out.
    for (int32_t k = 0; k < spec.members[g - 1]; ++k) {
      // Rows of ten along x, 0.8 apart; k / 10 is an integer division that moves each further row
      // 0.1 along z. Member 12 of group 2 gets x offset -4 + 1.6 = -2.4 (before pointsDx) and z
      // offset -3 + 2 + 0.1 = -0.9.
      const float x = spec.x + spec.pointsDx - 4.0f + 0.8f * float(k % 10), z = spec.z - 3.0f + 2.0f * float(g - 1) + 0.1f * float(k / 10);
      members.push_back(m.addCharacter("stalag" + std::to_string(g) + "_" + std::to_string(k), pointType, x, spec.pointY,
                                       z, spec.room));
    }
    const int32_t index = m.addCharacterGroup(members);
    // Names are matched to groups by index, so the list grows to reach this one, and earlier
    // groups without a name get an empty one.
    if (m.charGroupNames.size() <= size_t(index)) m.charGroupNames.resize(size_t(index) + 1);
    m.charGroupNames[size_t(index)] = "Stalag Group " + std::to_string(g);
    out.groups.push_back(index);
  };
  for (int32_t g = 1; g <= 4; ++g) {
    // Skips the doubling as well, and leaves no placeholder: out.groups is in order of group
    // number but is not indexed by it.
    if (spec.members[g - 1] < 0) continue;
    writeGroup(g);
    // The copy has characters of its own, with the same names and positions as the first.
    if (spec.doubled == g) writeGroup(g);
  }
  return out;
}

int32_t drulmakZone(MissionWriter& m, int32_t kind, float x, float y, float z, int32_t room, float hx, float hy,
                    float hz) {
  MissionWriter::PlacedItem item;
  item.room = room;
  item.type = uint32_t(kind);
  item.position[0] = x, item.position[1] = y, item.position[2] = z;
  // These are half sizes, so the box reaches hx to either side of x.
  item.values[0] = hx, item.values[1] = hy, item.values[2] = hz;
  m.placedItems.push_back(item);
  return int32_t(m.placedItems.size() - 1);
}
}  // namespace toollib
