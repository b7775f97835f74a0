// The Vessalinth arena's mission records.
#include "missionwriter_vessalinth.h"

#include <cstdio>

namespace toollib {
// Appends the arena in a fixed order (rooms, pylons, boss, generators, crates, doors) and returns
// the index each piece took; pieces left out keep the record's default of -1. The hall must come
// out as room 2, because the pylons, crates and doors name it by that number, so the mission may
// hold at most two rooms on entry. Missing ones are filled in first, in the group of room 0, or in
// group 0 if there is no room yet.
VessalinthArenaRecords vessalinthArena(MissionWriter& m, const VessalinthArenaSpec& spec) {
  VessalinthArenaRecords out;
  const int32_t group = m.rooms.empty() ? 0 : m.rooms[0].group;
  while (m.rooms.size() < 2) m.addRoom("room" + std::to_string(m.rooms.size()), group);
  m.addRoom("m8hall", group);
  m.addRoom("m8ledge", group);
  // Zero pylons still make an empty named group, without a character type; a negative count leaves
  // the group out.
  if (spec.pylons >= 0) {
    CharTypeSpec pylon;
    pylon.typeIndex = -1;
    pylon.maxHealth = 100;
    const int32_t type = spec.pylons > 0 ? m.addCharacterType("m8pylon", pylon) : -1;
    std::vector<int32_t> members;
    for (int32_t i = 0; i < spec.pylons && i < 8; ++i) {
      out.pylons[i] = m.addCharacter("Pylon" + std::to_string(i + 1), type, 24.0f + 4.0f * float(i), 0, -6.0f, 2);
      members.push_back(out.pylons[i]);
    }
    out.pylonGroup = m.addCharacterGroup(members);
    if (m.charGroupNames.size() <= size_t(out.pylonGroup)) m.charGroupNames.resize(size_t(out.pylonGroup) + 1);
    m.charGroupNames[size_t(out.pylonGroup)] = "Pylons";
  }
  // She is made after the pylons, so that her set-up finds them.
  CharTypeSpec boss;
  boss.typeIndex = 24;
  boss.maxHealth = spec.bossHealth;
  out.boss = m.addCharacter("Vessalinth", m.addCharacterType("vessalinth", boss), spec.bossX, 0, spec.bossZ, 1);
  for (int32_t n = 1; n <= 4; ++n) {
    // Bit n-1 stands for generator n, so a mask of 0x5 places 01 and 03.
    if (!(spec.generators & (1u << (n - 1)))) continue;
    // Each generator gets a class of its own, because the name belongs to the class; the crates
    // share one.
    const int32_t cls = int32_t(m.modelClasses.size());
    m.modelClasses.push_back({"m8generator.mdl", 40, 0, 0});
    char name[32];
    std::snprintf(name, sizeof name, "M8 Fence Generator 0%d", int(n));
    m.modelClassNames.push_back({cls, name, ""});
    out.generatorPlaced[n - 1] = int32_t(m.placed.size());
    m.placed.push_back({cls, m.addObject(1.5f + 2.0f * float(n), 0, 4.0f, 0)});
  }
  if (spec.throwables > 0) {
    const int32_t cls = int32_t(m.modelClasses.size());
    m.modelClasses.push_back({"m8crate.mdl", 10, 0, 0});
    m.modelClassNames.push_back({cls, "M8 Crate", ""});
    for (int32_t i = 0; i < spec.throwables && i < 8; ++i) {
      out.throwablePlaced[i] = int32_t(m.placed.size());
      m.placed.push_back({cls, m.addObject(22.0f + 2.0f * float(i), 0, 3.0f, 2)});
    }
  }
  auto door = [&](const char* name, float z) {
    MissionWriter::RoomRecord r;
    r.room = 2;
    r.model = name;
    r.name = name;
    r.position[0] = 38.0f;
    r.position[2] = z;
    r.yaw = 1.5707964f;
    m.doors.push_back(r);
  };
  if (spec.leftDoor) door("DOOR_DDL_T_O_HELIGATE", -1.5f);
  if (spec.rightDoor) door("DOOR_DDR_T_O_HELIGATE", 1.5f);
  return out;
}
}  // namespace toollib
