// The creature battle's fixtures.
#include "drulmakwriter.h"

#include "chartypewriter.h"
#include "render/model.h"

namespace toollib {
ModelSpec drulmakModelSpec(const std::string& name) { return boneChain(name.c_str(), 101, 0.1f, MODEL_FLAG_GROUND); }

std::vector<AnimSpec> drulmakAnimSpecs() {
  struct Row {
    uint16_t id;
    float seconds;
    bool loops;
  };
  static const Row kRows[] = {
      {100, 1.0f, true},    {20000, 1.0f, false}, {20020, 1.0f, false}, {20021, 1.5f, false}, {20022, 1.0f, false},
      {20030, 1.0f, false}, {20040, 1.0f, false}, {20041, 1.0f, false}, {20060, 2.0f, false}, {20200, 1.0f, false},
      {20201, 1.0f, true},  {20211, 1.0f, false}, {20300, 1.0f, false}, {20301, 1.0f, true},  {20302, 1.0f, false},
      {20400, 0.5f, false}, {20401, 1.0f, true},  {20402, 0.5f, false}, {20403, 1.0f, true},  {20404, 0.5f, false},
      {20500, 0.5f, false}, {20501, 0.5f, false}, {20600, 1.0f, false}, {20601, 1.0f, true},  {20602, 1.0f, false},
      {20810, 1.0f, true},  {20812, 1.0f, false}, {20900, 1.0f, false}, {20910, 3.0f, false}, {20920, 1.0f, false},
      {20930, 1.0f, false}, {20931, 1.0f, false}, {20940, 1.0f, false}, {20941, 1.0f, true},  {20950, 1.0f, false},
      {20960, 1.0f, false}, {20961, 1.0f, false}, {10220, 1.0f, false}, {10221, 1.0f, false}, {10222, 1.0f, false},
  };
  std::vector<AnimSpec> out;
  for (const Row& r : kRows) {
    AnimSpec a;
    a.name = "drulmak" + std::to_string(r.id);
    a.id = r.id;
    a.duration = r.seconds;
    a.flags = r.loops ? 0x1 : 0;
    out.push_back(a);
  }
  return out;
}

DrulmakCavern drulmakCavern(MissionWriter& m, const DrulmakCavernSpec& spec) {
  DrulmakCavern out;
  CharTypeSpec t;
  t.typeIndex = 18;
  t.maxHealth = 10000;
  t.killReward = 5;
  out.creature = m.addCharacter("drulmak", m.addCharacterType("drulmak", t), spec.x, 0, spec.z, spec.room);
  // The ceiling points: characters never made, each of a group's members on a ring.
  CharTypeSpec point;
  point.typeIndex = -1;
  const int32_t pointType = m.addCharacterType("stalag", point);
  auto writeGroup = [&](int32_t g) {
    std::vector<int32_t> members;
    for (int32_t k = 0; k < spec.members[g - 1]; ++k) {
      const float x = spec.x - 4.0f + 0.8f * float(k % 10), z = spec.z - 3.0f + 2.0f * float(g - 1) + 0.1f * float(k / 10);
      members.push_back(m.addCharacter("stalag" + std::to_string(g) + "_" + std::to_string(k), pointType, x, spec.pointY,
                                       z, spec.room));
    }
    const int32_t index = m.addCharacterGroup(members);
    if (m.charGroupNames.size() <= size_t(index)) m.charGroupNames.resize(size_t(index) + 1);
    m.charGroupNames[size_t(index)] = "Stalag Group " + std::to_string(g);
    out.groups.push_back(index);
  };
  for (int32_t g = 1; g <= 4; ++g) {
    if (spec.members[g - 1] < 0) continue;
    writeGroup(g);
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
  item.values[0] = hx, item.values[1] = hy, item.values[2] = hz;
  m.placedItems.push_back(item);
  return int32_t(m.placedItems.size() - 1);
}
}  // namespace toollib
