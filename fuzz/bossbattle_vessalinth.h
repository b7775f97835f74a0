#pragma once
// The Vessalinth arena of fuzz_bossbattle: the arena of our writer with its pieces dropped or
// doubled by the input's first bytes (no pylon group, one to six pylons, any of the four
// generators, either door, none to four throwables), and her models.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "missionwriter.h"
#include "missionwriter_vessalinth.h"
#include "ownedmodel.h"
#include "propmodel.h"
#include "render/model.h"
#include "vessalinthmodel.h"

namespace bossbattle {
inline void vessalinthMission(BossBattle& b) {
  auto at = [&](size_t i) { return b.bytes[i]; };
  toollib::MissionWriter& m = *b.mission;
  m.addRoom("room1", 0);
  toollib::VessalinthArenaSpec spec;
  spec.pylons = int32_t(at(0) % 8) - 1;  // -1 no group .. 6
  spec.generators = at(1) & 0xF;
  spec.leftDoor = at(2) & 1;
  spec.rightDoor = at(2) & 2;
  spec.throwables = at(3) % 5;
  spec.bossHealth = float(at(4) % 16) * 40.0f;
  toollib::vessalinthArena(m, spec);
}
// Her model and animations, the pylon's and the props', listed with the models once.
inline void vessalinthModels() {
  static const bool listed = [] {
    std::vector<toollib::OwnedModel*> models;
    auto* boss = new toollib::OwnedModel(toollib::vessalinthModelSpec("vessalinth.mdl"));
    for (const toollib::AnimSpec& a : toollib::vessalinthAnimSpecs()) boss->add(a);
    models.push_back(boss);
    auto* pylon = new toollib::OwnedModel(toollib::vessalinthPylonSpec("m8pylon.mdl"));
    for (const toollib::AnimSpec& a : toollib::vessalinthPylonAnimSpecs()) pylon->add(a);
    models.push_back(pylon);
    models.push_back(new toollib::OwnedModel(toollib::crateModelSpec("m8generator.mdl", {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f})));
    models.push_back(new toollib::OwnedModel(toollib::crateModelSpec("m8crate.mdl", {-0.3f, 0, -0.3f}, {0.3f, 0.6f, 0.3f})));
    for (int32_t n = 1; n <= 3; ++n) models.push_back(new toollib::OwnedModel(toollib::vessalinthDebrisSpec(n)));
    for (toollib::OwnedModel* o : models) bossBattleListModel(&o->model);
    return true;
  }();
  (void)listed;
}
}  // namespace bossbattle

// Her first made character (a pylon, or she herself) stands in for the hero.
inline void bossBattleVessalinth(BossBattle& b) {
  bossbattle::vessalinthModels();
  bossbattle::vessalinthMission(b);
  b.standInHero = true;
}
