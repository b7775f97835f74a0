#pragma once
// The boss world with Kelvamorr: his model with both battles' animations, the props of the
// arenas made as level objects before he is (a test may drop or double any of them by name), and
// for the final battle its three arena rooms and the mission character's name and style set.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bosses/boss_world.h"
#include "naviwriter.h"
#include "bosses/kelvamorr.h"
#include "kelvamorrmodels.h"
#include "level/levelobj.h"
#include "support/crate_model.h"

namespace kelvamorr_world {
using toollib::MissionWriter;

class KelvamorrWorld : public boss_world::BossWorld {
 protected:
  // The battle of the type (4 or 27); copies[name] = how many of that prop (1 when not given).
  void startBattle(int32_t type, float health = 100.0f, float leapMotion = 0.0f, float x = 16, float z = 0) {
    battleType = type;
    boss68 = type == KELVAMORR68_TYPE;
    bossModel = std::make_unique<scene_test::OwnedModel>(toollib::kelvamorrModelSpec("kelvamorr"));
    for (toollib::AnimSpec a : toollib::kelvamorrAnimSpecs(leapMotion)) {
      if (a.id == 12000 && heavySwipeSeconds > 0) a.duration = heavySwipeSeconds;
      bossModel->add(a);
    }
    list(&bossModel->model);
    // The first arena's trucks and fuel tank are boxes the rays meet, under the night sky.
    if (!boss68 && arenaRoom) makeArenaRoom();
    if (!boss68) {
      for (const toollib::KelvamorrSolid& b : toollib::kelvamorrSolidProps()) solid(b);
      solid(toollib::kelvamorrLowBlock());
      solid(toollib::kelvamorrTallBlock());
      sky = std::make_unique<scene_test::OwnedModel>(toollib::kelvamorrSkySpec());
      if (withSky) list(&sky->model);
    }
    for (const toollib::KelvamorrProp& p : props()) {
      if (propModels.count(p.name) || solidModels.count(p.name)) continue;
      propModels[p.name] = std::make_unique<scene_test::OwnedModel>(toollib::kelvamorrPropSpec(p.name));
      list(&propModels[p.name]->model);
    }
    if (boss68)
      for (size_t i = 0; i < 3 && rooms68; ++i) {
        const std::string name = toollib::kelvamorr68RoomNames()[i];
        roomModel(name, corridorSpec(0, 2));
        ASSERT_NE(roomCreate(&scene, name.c_str(), 0, int32_t(2 + i)), nullptr);
      }
    MissionWriter m = corridor();
    if (!boss68 && arenaRoom) m.rooms.push_back({"kelvaarena", 0});  // room 2, of the corridor's group
    toollib::CharTypeSpec t;
    t.typeIndex = int16_t(type);
    t.styleSet = 4;
    t.maxHealth = health;
    t.startHealth = int16_t(health);
    m.addCharacter(boss68 ? characterName : std::string("kelvamorr"), m.addCharacterType("kelvamorr", t), x, 0, z, 1);
    for (const xmathVector& p : actionPointsAt) m.actionPoints[0].push_back({m.addObject(p.x, p.y, p.z, 1), 1, -1});
    start(m);
    boss = characters.at(0);
    watch(boss, "boss");
  }
  std::vector<toollib::KelvamorrProp> props() const {
    return boss68 ? toollib::kelvamorr68Arena() : toollib::kelvamorrArena();
  }
  // The arena's props stand before the boss is made.
  void heroMade() override {
    for (const toollib::KelvamorrProp& p : props()) {
      const int n = copies.count(p.name) ? copies.at(p.name) : 1;
      for (int i = 0; i < n; ++i) arena.push_back(makeProp(p));
    }
  }
  LEVEL_OBJECT* makeProp(const toollib::KelvamorrProp& p) {
    if (solidModels.count(p.name)) return makeSolid(p.name, p.x, p.y, p.z);
    xmathMatrix m;
    xmathTranslationMatrix(&m, p.x, p.y, p.z);
    LEVEL_OBJECT* o = levelObjectCreate(&scene, &propModels.at(p.name)->model, &m, 0, inArena(p.x, p.z) ? kArenaRoom : 0, 0);
    EXPECT_NE(o, nullptr);
    if (o) o->health = o->maxHealth = 10;
    return o;
  }
  void solid(const toollib::KelvamorrSolid& b) {
    solidModels[b.name] = std::make_unique<test_support::CrateModel>(
        b.name.c_str(), xmathVector{b.min[0], b.min[1], b.min[2]}, xmathVector{b.max[0], b.max[1], b.max[2]});
    list(&solidModels[b.name]->owned->model);
  }
  // A solid prop as the mission places it: the fuel tank a placed object (kind 15), the trucks
  // vehicles of the class "Truck" (kind 10), anything else a plain placed prop.
  LEVEL_OBJECT* makeSolid(const std::string& name, float x, float y, float z) {
    static LEVEL_OBJECT_CLASS truck{"Truck", 10};
    LEVEL_OBJECT* o = solidModels.at(name)->place(&scene, x, y, z, inArena(x, z) ? kArenaRoom : int16_t(x < 10 ? 0 : 1));
    if (!o) return o;
    o->health = o->maxHealth = 10;
    if (name == "kelvabattle_tank") o->kind = 15;
    else if (name.rfind("kelvatruck", 0) == 0) o->classDef = &truck;
    else o->kind = 15;
    return o;
  }
  // ---- the first battle's own arena (opt-in, before startBattle) ----
  // Its room (id 2) with a floor at the arena's height 12.5 over x -25..5, z -45..-15, where the
  // trucks, the barrel, the fuel tank and the battle's fixed points stand; the props whose place
  // lies in it are made in it. The trucks' roofs are floor cells of their own, 4.0 up (16.5),
  // under each truck's middle: truck 0's at x -1..1, z -27..-23, truck 1's at x -21..-19,
  // z -29..-25.
  static constexpr int16_t kArenaRoom = 2;
  static constexpr float kArenaFloor = 12.5f;
  bool arenaRoom = false;
  bool inArena(float x, float z) const { return arenaRoom && !boss68 && x >= -25 && x <= 5 && z >= -45 && z <= -15; }
  void makeArenaRoom() {
    toollib::NaviFloorPlan plan;
    plan.rows.assign(15, std::string(15, '.'));
    for (int row : {9, 10}) plan.rows[size_t(row)][12] = '4';
    for (int row : {8, 9}) plan.rows[size_t(row)][2] = '4';
    plan.side = 2.0f;
    plan.x0 = -25.0f, plan.z0 = -45.0f, plan.y0 = kArenaFloor;
    toollib::RoomModelSpec spec;
    spec.meshMin = {-25.0f, kArenaFloor - 1.0f, -45.0f};
    spec.meshMax = {5.0f, kArenaFloor + 12.0f, -15.0f};
    spec.navi = toollib::naviFromFloorPlan(plan);
    roomModel("kelvaarena", spec);
    ASSERT_NE(roomCreate(&scene, "kelvaarena", 0, kArenaRoom), nullptr);
  }
  // A character put at a point of the arena, standing at the height given (its floor by default).
  static void putInArena(LEVEL_OBJECT* o, float x, float z, float y = kArenaFloor) {
    for (xmathMatrix& m : o->sceneObject->placement) m.m[12] = x, m.m[13] = y, m.m[14] = z;
    o->sceneObject->room = kArenaRoom;
    o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
    o->fallSpeed = 0;
    o->floor = nullptr;  // the height pass finds his floor at the new place
  }
  // Frames with the hero held at an arena point (the corridor's pin is let go).
  void arenaFrames(int n, float heroX, float heroZ) {
    pinned = false;
    for (int i = 0; i < n; ++i) {
      putInArena(hero, heroX, heroZ);
      frames(1);
    }
  }
  LEVEL_OBJECT* prop(const std::string& name) const {
    for (LEVEL_OBJECT* o : arena)
      if (o && levelObjectGetName(o) == name) return o;
    return nullptr;
  }
  // A blow of the hero as the melee hit test deals it.
  int32_t blow(int16_t zone = 0x40) {
    const CS_CALLBACK* h = controlStateCallback(boss->ai->stateDef->hit, CS_CB_DEF_HIT);
    return h ? h->hit(boss, hero, zone, 0) : -1;
  }
  void TearDown() override {
    if (boss) levelObjectDestroy(boss);
    gTimeScale = 1.0f;
    BossWorld::TearDown();
  }

  int32_t battleType = 0;
  bool boss68 = false, rooms68 = true;
  float heavySwipeSeconds = 0;
  bool withSky = true;  // the mission's bundles loaded the night sky  // the heavy swipe's animation length, when a test gives one
  std::string characterName = "Kelvamorr 1968";
  std::map<std::string, int> copies;
  std::vector<xmathVector> actionPointsAt;  // the mission's action points (first list, room 1)
  std::unique_ptr<scene_test::OwnedModel> bossModel;
  std::map<std::string, std::unique_ptr<scene_test::OwnedModel>> propModels;
  std::map<std::string, std::unique_ptr<test_support::CrateModel>> solidModels;
  std::unique_ptr<scene_test::OwnedModel> sky;
  std::vector<LEVEL_OBJECT*> arena;
  LEVEL_OBJECT* boss = nullptr;
};
}  // namespace kelvamorr_world
