#pragma once
// The squad leader's and the freak's arenas for fuzz_bossbattle: the boss (or two freaks) beside
// the hero in the tiny mission's room; the knife model dropped or given two bones, and the wall
// leap's animation dropped, as the input's flags say.
#include <cstdint>
#include <memory>
#include <vector>

#include "bosses/freak.h"
#include "bosses/tolvoleader.h"
#include "missionwriter.h"
#include "ownedmodel.h"
#include "render/model.h"
#include "tolvomodel.h"

namespace bossbattle {
inline void listModel(toollib::OwnedModel* o) {
  o->model.next = gModelHead;
  if (gModelHead) gModelHead->prev = &o->model;
  gModelHead = &o->model;
}
inline void unlistModel(toollib::OwnedModel* o) {
  if (o->model.prev) o->model.prev->next = o->model.next;
  else gModelHead = o->model.next;
  if (o->model.next) o->model.next->prev = o->model.prev;
  o->model.next = o->model.prev = nullptr;
}
// The models a run lists, unlisted and freed when it ends.
struct ArenaModels {
  std::vector<std::unique_ptr<toollib::OwnedModel>> owned;
  toollib::OwnedModel* add(const toollib::ModelSpec& spec, const std::vector<toollib::AnimSpec>& anims) {
    owned.push_back(std::make_unique<toollib::OwnedModel>(spec));
    for (const toollib::AnimSpec& a : anims) owned.back()->add(a);
    listModel(owned.back().get());
    return owned.back().get();
  }
  ~ArenaModels() {
    for (auto& o : owned) unlistModel(o.get());
  }
};

// flags: bit 0 drops the knife, bit 1 gives it two bones, bit 2 drops 30019.
inline void tolvoArena(toollib::MissionWriter& m, ArenaModels& models, uint8_t flags) {
  models.add(toollib::squadLeaderModelSpec("tolvo.mdl"), toollib::squadLeaderAnimSpecs(!(flags & 4)));
  if (!(flags & 1)) models.add(toollib::tolvoKnifeModelSpec((flags & 2) ? 2 : 1), toollib::tolvoKnifeAnimSpecs());
  toollib::CharTypeSpec t;
  t.typeIndex = SQUAD_LEADER_TYPE;
  t.maxHealth = t.startHealth = 1000;
  m.addCharacter("tolvo", m.addCharacterType("tolvo", t), 2, 0, 0, 0);
}
// flags: bit 0 doubles the freak.
inline void freakArena(toollib::MissionWriter& m, ArenaModels& models, uint8_t flags) {
  models.add(toollib::freakModelSpec("freak.mdl"), toollib::freakAnimSpecs());
  toollib::CharTypeSpec t;
  t.typeIndex = FREAK_TYPE;
  const int32_t type = m.addCharacterType("freak", t);
  m.addCharacter("freak1", type, 2, 0, 0, 0);
  if (flags & 1) m.addCharacter("freak2", type, -2, 0, 1, 0);
}
}  // namespace bossbattle
