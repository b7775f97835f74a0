#pragma once
// The Vessalinth arena in the boss world: the corridor's rooms are the yard (0) and the roof (1);
// the generator hall (2, x 20..40, z -10..10) and the ledge (3, x 36..46, z 10..16, its last
// row of floor the marked edge) join them. The mission is our writer's arena; its placed objects
// and the hall's doors are made as the level's build makes them, before the characters. The
// battle's log lines are kept.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bosses/boss_world.h"
#include "bosses/ladyvessalinth.h"
#include "collision/collide.h"
#include "collision/room.h"
#include "core/platform/vyx/d3dlog.h"
#include "core/main.h"
#include "frontend/hud.h"
#include "psys/fxprims.h"
#include "psys/shockwave.h"
#include "kindmodels.h"
#include "level/door.h"
#include "level/missiondata.h"
#include "level/missionplace.h"
#include "missionwriter_vessalinth.h"
#include "naviwriter.h"
#include "support/crate_model.h"
#include "support/fatal.h"
#include "vessalinthmodel.h"

namespace vessalinth_test {

class VessalinthWorld : public boss_world::BossWorld {
 protected:
  void SetUp() override {
    // The hero's grabs of her fail their bone check on our generated hero (see the strikes'
    // tests), which the tests catch: a failed check throws here whatever an earlier test of the
    // binary left as the hook.
    plat_set_fatal_hook(test_support::throw_fatal);
    BossWorld::SetUp();
    log().clear();
    d3d_log_set_observer([](const char* t) { log() += t; });
    hall();
    ledge();
    boss = nullptr;
    bossModel = std::make_unique<scene_test::OwnedModel>(toollib::vessalinthModelSpec("vessalinth.mdl"));
    for (const toollib::AnimSpec& a : toollib::vessalinthAnimSpecs()) bossModel->add(a);
    list(&bossModel->model);
    for (const toollib::AnimSpec& a : toollib::vessalinthPylonAnimSpecs()) pylonModel.owned->add(a);
    list(&pylonModel.owned->model);
    list(&generator.owned->model);
    list(&crate.owned->model);
    for (int32_t n = 1; n <= 3; ++n) {
      debris.push_back(std::make_unique<scene_test::OwnedModel>(toollib::vessalinthDebrisSpec(n)));
      list(&debris.back()->model);
    }
    for (const char* d : {"DOOR_DDL_T_O_HELIGATE", "DOOR_DDR_T_O_HELIGATE"}) doorModel(toollib::doorModel(d));
  }
  void TearDown() override {
    d3d_log_set_observer(nullptr);
    // The level's shutdown clears the bolts' lights and the slams' waves.
    fxlight_clear_scene(nullptr);
    shockwaveClearScene(nullptr);
    gTimeScale = 1.0f;
    frames(2);  // the dying lights are reaped
    BossWorld::TearDown();
    for (auto& d : doors) collisionDefDetach(&d->model);
  }
  static std::string& log() {
    static std::string text;
    return text;
  }
  bool logged(const std::string& text) const { return log().find(text) != std::string::npos; }

  // ---- the rooms ----
  void hall() {
    toollib::NaviFloorPlan plan;
    plan.rows.assign(20, std::string(20, '.'));
    plan.x0 = 20.0f, plan.z0 = -10.0f;
    toollib::RoomModelSpec spec;
    spec.meshMin = {20, -1, -10};
    spec.meshMax = {40, 5, 10};
    spec.navi = toollib::naviFromFloorPlan(plan);
    roomModel("m8hall", spec);
    ASSERT_NE(roomCreate(&scene, "m8hall", 0, 2), nullptr);
  }
  void ledge(bool marked = true) {
    toollib::NaviFloorPlan plan;
    plan.rows.assign(6, std::string(10, '.'));
    plan.x0 = 36.0f, plan.z0 = 10.0f;
    toollib::RoomModelSpec spec;
    spec.meshMin = {36, -1, 10};
    spec.meshMax = {46, 5, 16};
    toollib::NaviMeshSpec navi = toollib::naviFromFloorPlan(plan);
    std::vector<int32_t> edge;
    for (int32_t c = 0; c < 10; ++c) edge.push_back(navi.planTriangles[size_t((5 * 10 + c) * 2)]),
                                     edge.push_back(navi.planTriangles[size_t((5 * 10 + c) * 2 + 1)]);
    if (marked) toollib::naviMarkTeeterEdge(navi, edge);
    spec.navi = navi;
    roomModel(marked ? "m8ledge" : "m8ledgebare", spec);
    ASSERT_NE(roomCreate(&scene, marked ? "m8ledge" : "m8ledgebare", 0, 3), nullptr);
  }
  // Rebuilds room 3 without its marked edge.
  void unmarkLedge() {
    roomDestroy(3);
    ledge(false);
  }
  MODEL* doorModel(const toollib::KindModelSpec& spec) {
    doors.push_back(std::make_unique<scene_test::OwnedModel>(spec.model));
    scene_test::OwnedModel& k = *doors.back();
    for (const toollib::AnimSpec& a : spec.anims) k.add(a);
    k.model.boundingRadius = spec.collision.sphereRadius;
    list(&k.model);
    collisionDefAttach(&k.model, toollib::kindCollisionDef(spec));
    return &k.model;
  }

  // ---- the battle ----
  // The arena's mission; she is made (her set-up runs) and, unless told, let go by the script's
  // clearing of her wait flag.
  void battle(const toollib::VessalinthArenaSpec& spec = {}, bool release = true) {
    toollib::MissionWriter m = corridor();
    records = toollib::vessalinthArena(m, spec);
    start(m);
    boss = characters.at(size_t(records.boss - 1));
    watch(boss, "her");
    if (release) boss->flags &= ~VESSALINTH_WAIT_FLAG;
  }
  // The level's build: the placed objects and the hall's doors stand before the characters.
  void heroMade() override {
    Mission_ResetPlacedRecords();
    Mission_CreatePlacedObjects(Mission_GetRoomLevelGroup(0));
    const int64_t room = missionRecord(gMissionRoot, MT_ROOM, 2);
    const int64_t table = missionPointer(gMissionRoot, uint32_t(room) + 4);
    const int32_t count = missionI32(gMissionRoot, uint32_t(room) + 8);
    for (int32_t i = 0; table >= 0 && i < count; ++i)
      doorCreateOne(&scene, uint32_t(table) + DOOR_RECORD_SIZE * uint32_t(i), roomGet(2));
  }
  LEVEL_OBJECT* placedObject(int32_t entry) const {
    if (entry < 0) return nullptr;
    const int64_t rec = missionRecord(gMissionRoot, MT_PLACED, entry);
    const int64_t object = missionPointer(gMissionRoot, uint32_t(rec) + 4);
    LEVEL_OBJECT** slot = object >= 0 ? Mission_CreatedSlot(missionAddress(gMissionRoot, object)) : nullptr;
    return slot ? *slot : nullptr;
  }
  LEVEL_OBJECT* pylon(int32_t i) const { return characters.at(size_t(records.pylons[i] - 1)); }
  // Puts a character at a point of a room facing the heading (radians, 0 along +z).
  static void putAt(LEVEL_OBJECT* o, float x, float y, float z, int32_t room, float heading = -1) {
    for (xmathMatrix& m : o->sceneObject->placement) {
      if (heading >= 0) {
        xmathMatrix r;
        xmathRotationMatrixY(&r, heading);
        for (int k = 0; k < 12; ++k) m.m[k] = r.m[k];
      }
      m.m[12] = x, m.m[13] = y, m.m[14] = z;
    }
    if (heading >= 0 && o->ai) o->ai->heading = heading;
    o->sceneObject->room = int16_t(room);
    o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
    o->fallSpeed = 0;
  }
  // The hero held at a point (the frames put him back each pass).
  void holdHero(float x, float y, float z, int32_t room, float heading) {
    heldRoom = room, heldHeading = heading, held = {x, y, z}, holding = true;
    putAt(hero, x, y, z, room, heading);
  }
  void run(int n) {
    for (int i = 0; i < n; ++i) {
      if (holding) putAt(hero, held.x, held.y, held.z, heldRoom, heldHeading);
      frames(1);
    }
  }
  // A blow of the zone through her definition's hit callback, as the melee hit test calls it.
  int32_t blow(uint32_t zone = 0x40) {
    const CS_CALLBACK* h = controlStateCallback(boss->ai->stateDef->hit, CS_CB_DEF_HIT);
    return h ? h->hit(boss, hero, int16_t(zone), 0) : -1;
  }
  // Runs frames until the battle reaches the stage (at most n); true when it did.
  bool untilStage(int32_t stage, int n = 600) {
    for (int i = 0; i < n && gVessalinth.stage != stage; ++i) run(1);
    return gVessalinth.stage == stage;
  }
  // Runs frames while she is in the state (at most n); true when she left it.
  bool leave(const CONTROL_STATE* s, int n = 600) {
    for (int i = 0; i < n && boss->ai->currentState == s; ++i) run(1);
    return boss->ai->currentState != s;
  }
  // Runs frames until she enters the state (at most n); true when she did.
  bool until(const CONTROL_STATE* s, int n = 600) {
    for (int i = 0; i < n; ++i) {
      if (boss->ai->currentState == s) return true;
      run(1);
    }
    return boss->ai->currentState == s;
  }

  LEVEL_OBJECT* boss = nullptr;
  toollib::VessalinthArenaRecords records;
  std::unique_ptr<scene_test::OwnedModel> bossModel;
  // The pylons stand in the collision pass (a pylon without collision stops the cycle).
  test_support::CrateModel pylonModel{"m8pylon.mdl", {-0.4f, 0, -0.4f}, {0.4f, 3.0f, 0.4f}};
  std::vector<std::unique_ptr<scene_test::OwnedModel>> debris, doors;
  test_support::CrateModel generator{"m8generator.mdl"};
  test_support::CrateModel crate{"m8crate.mdl", {-0.3f, 0, -0.3f}, {0.3f, 0.6f, 0.3f}};
  bool holding = false;
  xmathVector held{0, 0, 0};
  int32_t heldRoom = 0;
  float heldHeading = 0;
};

}  // namespace vessalinth_test
