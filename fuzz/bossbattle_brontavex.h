#pragma once
// The void arena's battle for fuzz_bossbattle: the Brontavex and the ally in a ring of eight
// columns around (0, 0) of radius 4, each column made as often as the battle's count says (0, 1
// or 2) with ring keys shuffled by the counts, so posts come out of order, go missing or double.
#include "bosses/brontavex.h"
#include "bosses/void_arena.h"
#include "propmodel.h"

namespace bossbattle_brontavex {
inline void models() {
  static bool made = false;
  if (made) return;
  made = true;
  auto* boss = new toollib::OwnedModel(toollib::brontavexModelSpec("brontavex"));
  for (const toollib::AnimSpec& a : toollib::brontavexAnimSpecs()) boss->add(a);
  bossBattleListModel(&boss->model);
  auto* post = new toollib::OwnedModel(toollib::arenaPostModelSpec("arenapost"));
  bossBattleListModel(&post->model);
}
inline void makePosts(BossBattle& b) {
  for (int i = 0; i < 8; ++i) {
    const float a = 0.7853982f * float((i * 3 + b.counts[i]) % 8);
    xmathMatrix m;
    xmathTranslationMatrix(&m, 4.0f * std::cos(a), 0, 4.0f * std::sin(a));
    for (int k = 0; k < b.counts[i]; ++k) voidArenaAddPost(nullptr, &m, 0);
  }
}
}  // namespace bossbattle_brontavex

inline void bossBattleBrontavex(BossBattle& b) {
  bossbattle_brontavex::models();
  toollib::CharTypeSpec boss;
  boss.typeIndex = BRONTAVEX_TYPE;
  b.mission->addCharacter("brontavex", b.mission->addCharacterType("brontavex", boss), 0, 0, 0, 0);
  toollib::CharTypeSpec ally;
  ally.typeIndex = 11;
  b.mission->addCharacter("ally", b.mission->addCharacterType("brontavex", ally), -2, 0, 1, 0);
  b.makeObjects = bossbattle_brontavex::makePosts;
}
