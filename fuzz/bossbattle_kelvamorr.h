#pragma once
// The Kelvamorr battles' arenas for fuzz_bossbattle: the boss of the type (4, or 27 under his
// mission name with style set 4) and the props of his arena, each made as often as the battle's
// counts say (in the order of the arena writer's list), on the models of our writer.
#include <map>
#include <memory>
#include <string>

#include "ai/harek.h"
#include "bosses/kelvamorr.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "level/destruct.h"
#include "kelvamorrmodels.h"
#include "roommodelwriter.h"

namespace bossbattle_kelvamorr {
inline std::map<std::string, toollib::OwnedModel*>& propModels() {
  static std::map<std::string, toollib::OwnedModel*> props;
  return props;
}
// The boss's model and the props' models, made once and kept for every run.
inline void models() {
  static bool made = false;
  if (made) return;
  made = true;
  static toollib::OwnedModel* boss = new toollib::OwnedModel(toollib::kelvamorrModelSpec("kelvamorr"));
  for (const toollib::AnimSpec& a : toollib::kelvamorrAnimSpecs(2.0f)) boss->add(a);
  bossBattleListModel(&boss->model);
  std::map<std::string, toollib::OwnedModel*>& props = propModels();
  for (const auto& list : {toollib::kelvamorrArena(), toollib::kelvamorr68Arena()})
    for (const toollib::KelvamorrProp& p : list)
      if (!props.count(p.name)) {
        props[p.name] = new toollib::OwnedModel(toollib::kelvamorrPropSpec(p.name));
        bossBattleListModel(&props[p.name]->model);
      }
}
// The final battle's three arena rooms (ids 1 to 3), their models made once.
inline void makeRooms(BossBattle& b) {
  static std::vector<std::unique_ptr<MODEL>> rooms;
  static std::vector<std::string> names;
  static std::vector<uint8_t> bytes;
  if (rooms.empty()) {
    toollib::RoomModelSpec s;
    s.meshMin = {120, -8, -15};
    s.meshMax = {140, 4, 15};
    bytes = toollib::roomModelBytes(s);
    names = toollib::kelvamorr68RoomNames();
    for (const std::string& n : names) {
      rooms.push_back(std::make_unique<MODEL>());
      rooms.back()->name = n.c_str();
      roomModelAttach(rooms.back().get(), bytes.data(), bytes.size());
      bossBattleListModel(rooms.back().get());
    }
  }
  for (size_t i = 0; i < rooms.size(); ++i) roomCreate(b.scene, names[i].c_str(), 0, int32_t(1 + i));
}
inline void takeDownRooms(BossBattle&) {
  for (int32_t id = 1; id <= 3; ++id) bossBattleTakeDownRoom(id);
}
inline void makeProps(BossBattle& b, const std::vector<toollib::KelvamorrProp>& list) {
  for (size_t i = 0; i < list.size(); ++i) {
    const toollib::KelvamorrProp& p = list[i];
    models();
    MODEL* model = &propModels().at(p.name)->model;
    const int n = b.counts[i % 8];
    for (int k = 0; k < n; ++k) {
      xmathMatrix m;
      xmathTranslationMatrix(&m, p.x, p.y, p.z);
      // The freak tube is a destructible, as the mission's loader makes it.
      LEVEL_OBJECT* o = p.name == "blowup_freaktube" ? destructCreate(DESTRUCT_PIECE, model, &m, 1, nullptr)
                                                     : levelObjectCreate(b.scene, model, &m, 0, 0, 0);
      if (o) b.objects.push_back(o);
    }
  }
}
// The hero's fighting buttons, bit by bit of the frame's first byte: action, punch, kick, jump,
// crouch, lock-on, claws and the extra button (bit 7 also lands the harness's blow on the boss).
inline const uint64_t kFightButtons[8] = {BTN_ACTION, BTN_PUNCH, BTN_KICK, BTN_JUMP,
                                          BTN_CROUCH, BTN_LOCK,  BTN_CLAWS, BTN_EXTRA};
// The boss and, driven by the pad on the generated hero model, the hero he fights: his grabs,
// carries and throws take the hero, and the hero's strikes and grabs take him.
inline void addBoss(BossBattle& b, int32_t type, const char* name, float x = 4.0f) {
  models();
  b.heroDriven = true;
  b.heroButtons = kFightButtons;
  // The hero locked on to him, as his lock-on leaves him: the strike scan asks the boss each frame.
  b.started = [](BossBattle&, LEVEL_OBJECT* boss) {
    if (gPlayerLevelObject && boss) harekSetTarget(gPlayerLevelObject, boss);
  };
  toollib::CharTypeSpec t;
  t.typeIndex = int16_t(type);
  t.styleSet = 4;
  b.mission->addCharacter(name, b.mission->addCharacterType("kelvamorr", t), x, 0, 0, 0);
}
}  // namespace bossbattle_kelvamorr

inline void bossBattleKelvamorr(BossBattle& b) {
  // The fifth byte (his arena counts four props) sets him off the hero (at x 2): odd, 1.8 away,
  // where he rushes and ends open to the hero's strikes; even, 1.4, within his melee reach, where
  // his grab of the hero is among his first choices.
  bossbattle_kelvamorr::addBoss(b, KELVAMORR_TYPE, "kelvamorr", (b.bytes[4] & 1) ? 3.8f : 3.4f);
  b.makeObjects = [](BossBattle& battle) { bossbattle_kelvamorr::makeProps(battle, toollib::kelvamorrArena()); };
}
inline void bossBattleKelvamorr68(BossBattle& b) {
  bossbattle_kelvamorr::addBoss(b, KELVAMORR68_TYPE, "Kelvamorr 1968");
  b.makeObjects = [](BossBattle& battle) {
    // The last count (the freak tube's) also says whether the rooms stand.
    if (battle.counts[7] == 1) bossbattle_kelvamorr::makeRooms(battle);
    bossbattle_kelvamorr::makeProps(battle, toollib::kelvamorr68Arena());
  };
  b.takeDown = bossbattle_kelvamorr::takeDownRooms;
}
