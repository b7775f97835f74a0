#pragma once
// The Kelvamorr battles' arenas for fuzz_bossbattle: the boss of the type (4, or 27 under his
// mission name with style set 4) and the props of his arena, each made as often as the battle's
// counts say (in the order of the arena writer's list), on the models of our writer.
#include <map>
#include <memory>
#include <string>

#include "bosses/kelvamorr.h"
#include "kelvamorrmodels.h"

namespace bossbattle_kelvamorr {
inline void listModel(MODEL* m) {
  m->next = gModelHead;
  if (gModelHead) gModelHead->prev = m;
  gModelHead = m;
}
// The boss's model and the props' models, made once and kept for every run.
inline void models() {
  static bool made = false;
  if (made) return;
  made = true;
  auto* boss = new toollib::OwnedModel(toollib::kelvamorrModelSpec("kelvamorr"));
  for (const toollib::AnimSpec& a : toollib::kelvamorrAnimSpecs(2.0f)) boss->add(a);
  listModel(&boss->model);
  std::map<std::string, toollib::OwnedModel*> props;
  for (const auto& list : {toollib::kelvamorrArena(), toollib::kelvamorr68Arena()})
    for (const toollib::KelvamorrProp& p : list)
      if (!props.count(p.name)) {
        props[p.name] = new toollib::OwnedModel(toollib::kelvamorrPropSpec(p.name));
        listModel(&props[p.name]->model);
      }
}
inline void makeProps(BossBattle& b, const std::vector<toollib::KelvamorrProp>& list) {
  for (size_t i = 0; i < list.size(); ++i) {
    const toollib::KelvamorrProp& p = list[i];
    MODEL* model = modelFind(p.name.c_str(), 0, false, 0);
    if (!model) continue;
    const int n = b.counts[i % 8];
    for (int k = 0; k < n; ++k) {
      xmathMatrix m;
      xmathTranslationMatrix(&m, p.x, p.y, p.z);
      if (LEVEL_OBJECT* o = levelObjectCreate(b.scene, model, &m, 0, 0, 0)) b.objects.push_back(o);
    }
  }
}
inline void addBoss(BossBattle& b, int32_t type, const char* name) {
  models();
  toollib::CharTypeSpec t;
  t.typeIndex = int16_t(type);
  t.styleSet = 4;
  b.mission->addCharacter(name, b.mission->addCharacterType("kelvamorr", t), 4, 0, 0, 0);
}
}  // namespace bossbattle_kelvamorr

inline void bossBattleKelvamorr(BossBattle& b) {
  bossbattle_kelvamorr::addBoss(b, KELVAMORR_TYPE, "kelvamorr");
  b.makeObjects = [](BossBattle& battle) { bossbattle_kelvamorr::makeProps(battle, toollib::kelvamorrArena()); };
}
inline void bossBattleKelvamorr68(BossBattle& b) {
  bossbattle_kelvamorr::addBoss(b, KELVAMORR68_TYPE, "Kelvamorr 1968");
  b.makeObjects = [](BossBattle& battle) { bossbattle_kelvamorr::makeProps(battle, toollib::kelvamorr68Arena()); };
}
