#pragma once
// The ice cavern for fuzz_bossbattle: the creature at the arena's start point with its four
// stalactite groups and a zone of each kind, where the input's first bytes leave a group out,
// write one twice or give it more than its ten members, and drop or double a zone.
#include <cstddef>
#include <cstdint>

#include "bosses/drulmak.h"
#include "core/gamestate.h"
#include "drulmakwriter.h"
#include "missionwriter.h"
#include "ownedmodel.h"
#include "render/model.h"

namespace bossbattle {
inline void drulmakModels() {
  static toollib::OwnedModel* model = [] {
    auto* o = new toollib::OwnedModel(toollib::drulmakModelSpec("drulmak.mdl"));
    for (const toollib::AnimSpec& a : toollib::drulmakAnimSpecs()) o->add(a);
    bossBattleListModel(&o->model);
    return o;
  }();
  (void)model;
}

// Adds the cavern to the mission.
inline void drulmakArena(BossBattle& b) {
  drulmakModels();
  toollib::MissionWriter& m = *b.mission;
  gStartPoint = DRULMAK_START_POINT;
  toollib::DrulmakCavernSpec spec;
  spec.room = 0;
  spec.x = 2, spec.z = 0;
  const uint8_t a = b.bytes[0], z = b.bytes[1];
  for (int g = 0; g < 4; ++g) {
    const int choice = (a >> (2 * g)) & 3;
    spec.members[g] = choice == 0 ? -1 : choice == 1 ? 12 : 4 + g;
  }
  spec.doubled = z & 7;
  toollib::drulmakCavern(m, spec);
  const int zones = (z >> 3) & 3;  // 0..3 zones, the third one past the slots
  for (int i = 0; i < zones; ++i) toollib::drulmakZone(m, 4 + ((z >> (5 + i)) & 1), 1.0f + float(i), 0, 1, 0, 0.5f, 1, 0.5f);
}
}  // namespace bossbattle

inline void bossBattleDrulmak(BossBattle& b) { bossbattle::drulmakArena(b); }
