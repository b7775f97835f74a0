#pragma once
// The squad leader's and the freak's arenas for fuzz_bossbattle: the boss (or two freaks) beside
// the hero in the tiny mission's room; the knife model dropped or given two bones, and the wall
// leap's animation dropped, as the input's flags say.
#include <cstdint>

#include "bosses/freak.h"
#include "bosses/tolvoleader.h"
#include "missionwriter.h"
#include "ownedmodel.h"
#include "render/model.h"
#include "tolvomodel.h"

namespace bossbattle {
// flags: bit 0 drops the knife, bit 1 gives it two bones, bit 2 drops 30019.
inline void tolvoArena(BossBattle& b) {
  toollib::MissionWriter& m = *b.mission;
  const uint8_t flags = b.bytes[0];
  b.addModel(toollib::squadLeaderModelSpec("tolvo.mdl"), toollib::squadLeaderAnimSpecs(!(flags & 4)));
  if (!(flags & 1)) b.addModel(toollib::tolvoKnifeModelSpec((flags & 2) ? 2 : 1), toollib::tolvoKnifeAnimSpecs());
  toollib::CharTypeSpec t;
  t.typeIndex = SQUAD_LEADER_TYPE;
  t.maxHealth = t.startHealth = 1000;
  m.addCharacter("tolvo", m.addCharacterType("tolvo", t), 2, 0, 0, 0);
}
// flags: bit 0 doubles the freak.
inline void freakArena(BossBattle& b) {
  toollib::MissionWriter& m = *b.mission;
  const uint8_t flags = b.bytes[0];
  b.addModel(toollib::freakModelSpec("freak.mdl"), toollib::freakAnimSpecs());
  toollib::CharTypeSpec t;
  t.typeIndex = FREAK_TYPE;
  const int32_t type = m.addCharacterType("freak", t);
  m.addCharacter("freak1", type, 2, 0, 0, 0);
  if (flags & 1) m.addCharacter("freak2", type, -2, 0, 1, 0);
}
}  // namespace bossbattle

inline void bossBattleSquadLeader(BossBattle& b) { bossbattle::tolvoArena(b); }
inline void bossBattleFreak(BossBattle& b) { bossbattle::freakArena(b); }
