#pragma once
// Two rooms of our writers side by side (room 0 at x 0..10, room 1 at x 10..20, each with a
// floor plan of 1-unit cells over z -5..5), joined by an opening at x = 10 (z -2..2, 3 high),
// built by the level-group loader from a mission of our writer; the models of the level-object
// kinds registered as a bundle would hold them; characters made as the pool makes level
// objects; and the game's own frame: the scene objects' animations, then the level objects'
// per-frame pass.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/AISTRUCT.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "collision/collide.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "collision/room_fixture.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "kindmodels.h"
#include "level/levelobj.h"
#include "level/loadpart.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "naviwriter.h"
#include "render/scene_fixture.h"
#include "psys/ParticleManager.h"
#include "psys/bodyfire.h"
#include "psys/gobj.h"
#include "render/world.h"
#include "support/mission_fixture.h"

namespace kind_test {

inline const CONTROL_STATE kStanding = {"standing", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};

class KindRooms : public room_test::RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    levelObjectInitPool();
    scene.next = gSceneList;
    gSceneList = &scene;
    gMissionScene = &scene;
    gFrameTime = 1.0f / 30.0f;
    gMission = 2;
    collisionInitWitnesses();
  }
  void TearDown() override {
    // A collected item's view holds its model: it goes with the models.
    effectsFreePickupView();
    // The scene's effects (a muzzle flash's light among them) go with it, as a destroyed scene's do.
    particlemgr_clear_scene(&scene);
    // The general objects (the HUD's dog-tag pop-up among them) go as a level's end kills them.
    gobjKillAll();
    for (int i = 0; i < 4; ++i) worldReapDestroyed();
    levelObjectDestroyAll();
    for (int i = 0; i < 8; ++i) levelObjectUpdateAll();
    RoomTest::TearDown();
    test_support::unloadMission();
    for (auto& k : kinds) {
      MODEL* x = &k->model;
      collisionDefDetach(x);
      if (x->prev) x->prev->next = x->next;
      else gModelHead = x->next;
      if (x->next) x->next->prev = x->prev;
    }
    if (gSceneList == &scene) gSceneList = scene.next;
    gMissionScene = nullptr;
    gPlayerLevelObject = nullptr;
  }

  // The rooms' models; a plan row is along x (10 cells from the room's x0), rows go along +z
  // from z = -5. Pads (plan cells) and room flags may be given per room.
  // editMesh may change a room's navigation mesh (by room) before its model is made.
  void buildRooms(const std::vector<std::vector<std::pair<int, int>>>& padCells = {}, uint32_t roomFlags = 0,
                  const std::function<void(int, toollib::NaviMeshSpec&)>& editMesh = {}) {
    for (int i = 0; i < 2; ++i) {
      toollib::NaviFloorPlan plan;
      plan.rows.assign(10, std::string(10, '.'));
      plan.x0 = 10.0f * float(i);
      plan.z0 = -5.0f;
      toollib::NaviMeshSpec mesh = toollib::naviFromFloorPlan(plan);
      if (size_t(i) < padCells.size())
        for (auto [c, r] : padCells[size_t(i)])
          toollib::naviMarkPadTriangles(mesh, {mesh.planTriangle(c, r, 0), mesh.planTriangle(c, r, 1)});
      if (editMesh) editMesh(i, mesh);
      toollib::RoomModelSpec spec = corridorSpec(i, 2);
      spec.navi = mesh;
      spec.modelFlags = roomFlags;
      spec.meshMin = {10.0f * float(i), -1, -5};
      spec.meshMax = {10.0f * float(i) + 10, 5, 5};
      roomModel("kindroom" + std::to_string(i), spec);
    }
  }
  // The two rooms with faces that line of sight meets: the floor (from above), the side walls at
  // z = -5 and 5 and the end walls at x = 0 and 20 (from inside).
  void buildWalledRooms() {
    buildRooms({}, 0, [](int i, toollib::NaviMeshSpec& mesh) {
      auto quad = [&](xmathVector a, xmathVector b, xmathVector c, xmathVector d) {
        mesh.faces.faces.push_back({a, b, c});
        mesh.faces.faces.push_back({a, c, d});
      };
      const float x0 = 10.0f * float(i), x1 = x0 + 10.0f;
      quad({x0, 0, -5}, {x1, 0, -5}, {x1, 0, 5}, {x0, 0, 5});
      quad({x0, 0, 5}, {x1, 0, 5}, {x1, 5, 5}, {x0, 5, 5});
      quad({x0, 0, -5}, {x0, 5, -5}, {x1, 5, -5}, {x1, 0, -5});
      if (i == 0) quad({0, 0, -5}, {0, 0, 5}, {0, 5, 5}, {0, 5, -5});
      if (i == 1) quad({20, 0, -5}, {20, 5, -5}, {20, 5, 5}, {20, 0, 5});
    });
  }
  // A mission of the two rooms, in one group or in a group each.
  static toollib::MissionWriter mission(bool twoGroups = false) {
    toollib::MissionWriter m;
    m.addGroup("kinds0");
    if (twoGroups) m.addGroup("kinds1");
    m.addRoom("kindroom0", 0);
    m.addRoom("kindroom1", twoGroups ? 1 : 0);
    return m;
  }
  // Registers a kind model with its animations and collision definition.
  MODEL* kindModel(const toollib::KindModelSpec& spec) {
    kinds.push_back(std::make_unique<scene_test::OwnedModel>(spec.model));
    scene_test::OwnedModel& k = *kinds.back();
    for (const toollib::AnimSpec& a : spec.anims) k.add(a);
    k.model.boundingRadius = spec.collision.sphereRadius;
    k.model.next = gModelHead;
    if (gModelHead) gModelHead->prev = &k.model;
    gModelHead = &k.model;
    collisionDefAttach(&k.model, toollib::kindCollisionDef(spec));
    return &k.model;
  }
  // Loads the mission and builds its groups (every group marked loaded unless listed).
  void start(const toollib::MissionWriter& m, const std::vector<int>& unloaded = {}) {
    ASSERT_TRUE(test_support::loadMission(m));
    for (uint32_t g = 0; g < gMissionRoot->tables[MT_LEVELGROUP].count; ++g) {
      bool off = false;
      for (int u : unloaded) off |= u == int(g);
      gMissionRoot->data[missionRecord(gMissionRoot, MT_LEVELGROUP, g) + 8] = off ? 0 : 1;
    }
    for (uint32_t g = 0; g < gMissionRoot->tables[MT_LEVELGROUP].count; ++g)
      Mission_CreateLevelGroupRooms(static_cast<LEVEL_GROUP*>(test_support::missionRecordAddress(MT_LEVELGROUP, g)));
  }
  // The type record (its offset) of a mission character.
  static int64_t characterTypeRecord(int32_t character) {
    return missionPointer(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_CHARACTER, character)) + 4);
  }
  // Starts again with no rooms, models or mission (for tables of whole levels).
  void restart() {
    TearDown();
    kinds.clear();
    models.clear();
    body = nullptr;
    SetUp();
  }
  static void setGroupLoaded(int g, bool loaded) {
    gMissionRoot->data[missionRecord(gMissionRoot, MT_LEVELGROUP, g) + 8] = loaded ? 1 : 0;
  }
  // A character standing at a point (on the floor there), of a mission character type whose
  // record's offset is given (-1: none).
  LEVEL_OBJECT* character(float x, float z, int64_t typeRecord = -1) {
    if (!body) body = kindModel(toollib::consoleModel("kindbody"));
    xmathMatrix m;
    xmathIdentityMatrix(&m);
    m.m[12] = x, m.m[14] = z;
    const int32_t room = x < 10.0f ? 0 : 1;
    LEVEL_OBJECT* o = levelObjectCreate(&scene, body, &m, 0, room, 0);
    if (!o) return nullptr;
    o->objClass = 0;
    o->collideClass |= 0x8;
    if (typeRecord >= 0) o->classDef = missionAddress(gMissionRoot, typeRecord);
    levelObjectCreateAIBlock(o);
    o->ai->currentState = &kStanding;
    return o;
  }
  LEVEL_OBJECT* hero(float x, float z) {
    LEVEL_OBJECT* h = character(x, z);
    gPlayerLevelObject = h;
    gPlayerSceneObject = h ? h->sceneObject : nullptr;
    return h;
  }
  // Moves an object this frame (both copies, as a teleport would).
  static void place(LEVEL_OBJECT* o, float x, float z) {
    const int32_t room = x < 10.0f ? 0 : 1;
    const xmathVector p{x, 0, z};
    levelObjectTeleport(o, room, &p);
    o->sceneObject->placement[0] = o->sceneObject->placement[1];
    o->sceneObject->placement[gMatrixBuffer & 1].m[12] = x;
    o->sceneObject->placement[gMatrixBuffer & 1].m[14] = z;
  }
  // One frame of the game: buffers flipped, the world's objects animated, the level objects'
  // per-frame pass.
  void frame() {
    ++gFrameCount;
    gMatrixBuffer ^= 1;
    gPrevMatrixBuffer ^= 1;
    worldUpdateObjects(gFrameTime);
    levelObjectUpdateAll();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  std::deque<std::unique_ptr<scene_test::OwnedModel>> kinds;
  MODEL* body = nullptr;
};

}  // namespace kind_test
