#pragma once
// The magnetism mission's props in the boss world: a mission with a model class of crates and a
// crate placed at each point, and a placed entry's object made as the mission places props.
#include <gtest/gtest.h>

#include <vector>

#include "bosses/boss_world.h"
#include "level/mission.h"
#include "level/missionplace.h"
#include "support/mission_fixture.h"

namespace boss_world {
// The mission with a model class of the named model (kind 10) and a crate of it placed at each
// point: in room 0 below x 10, in room 1 from there.
inline MissionWriter withPlacedCrates(MissionWriter m, const char* model, const std::vector<xmathVector>& at) {
  m.modelClasses.push_back({model, 10, 0, 0});
  for (const xmathVector& p : at) m.placed.push_back({0, m.addObject(p.x, p.y, p.z, p.x < 10 ? 0 : 1)});
  return m;
}
// The placed entry's object on the model, in its mission object's room.
inline LEVEL_OBJECT* makePlacedCrate(int32_t entry, MODEL* model) {
  void* e = test_support::missionRecordAddress(MT_PLACED, entry);
  const uint32_t off = uint32_t(missionOffsetOf(gMissionRoot, e));
  const int64_t mo = missionPointer(gMissionRoot, off + 8);
  const int32_t room = missionI32(gMissionRoot, uint32_t(mo) + 64);
  void* cls = missionAddress(gMissionRoot, missionPointer(gMissionRoot, off + 4));
  LEVEL_OBJECT* o = Mission_CreatePlacedObject(e, cls, room, model, -1, missionAddress(gMissionRoot, mo));
  EXPECT_NE(o, nullptr);
  return o;
}
}  // namespace boss_world
