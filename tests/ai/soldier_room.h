#pragma once
// Soldiers made from a mission in the room fixture's corridor of two rooms: the world state at
// rest, the grunt model (a chain of 25 bones with the animations a test lists), and frames of a
// character through the real control-state update that answer the states he went through; the
// mission of the corridor with the hero in the far room and a guard in the near one.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/controlstate.h"
#include "collision/room_fixture.h"
#include "core/main.h"
#include "core/ranrot.h"
#include "heromodel.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "naviwriter.h"
#include "render/object.h"
#include "render/scene_fixture.h"
#include "support/mission_fixture.h"

namespace soldier_test {

// The guard's rifle: a carried weapon that is not a melee weapon; armGuard is a creation
// callback that gives it to him.
inline LEVEL_OBJECT gRifle;
inline void armGuard(LEVEL_OBJECT* guard) { guard->ai->carriedWeapon = &gRifle; }

class SoldierRoom : public room_test::RoomTest {
 protected:
  // The corridor, mission 1 at alarm level 0 with no noise, the random numbers from the seed.
  // With floors, each room has a floor plan of 1-unit cells over its whole extent.
  void setUpWorld(uint32_t seed, bool floors = false) {
    RoomTest::SetUp();
    if (floors) {
      for (int i = 0; i < 2; ++i) {
        toollib::NaviFloorPlan plan;
        plan.rows.assign(10, std::string(10, '.'));
        plan.x0 = 10.0f * float(i);
        plan.z0 = -5.0f;
        toollib::RoomModelSpec spec = corridorSpec(i, 2);
        spec.navi = toollib::naviFromFloorPlan(plan);
        if (snowFloors) {
          // Deep snow over the whole floor: the nav-mesh writer's snow records, half a unit up.
          for (size_t t = 0; t < spec.navi->triangles.size(); ++t) {
            spec.navi->triangles[t].surface = 5;
            spec.navi->snowTriangles.push_back(uint16_t(t));
          }
        }
        if (walledRooms) {
          // Faces that line of sight meets from inside the rooms: the floor (from above), the
          // side walls at z = -5 and 5 and the corridor's end walls at x = 0 and 20.
          auto quad = [&](xmathVector a, xmathVector b, xmathVector c, xmathVector d) {
            spec.navi->faces.faces.push_back({a, b, c});
            spec.navi->faces.faces.push_back({a, c, d});
          };
          const float x0 = 10.0f * float(i), x1 = x0 + 10.0f;
          quad({x0, 0, -5}, {x1, 0, -5}, {x1, 0, 5}, {x0, 0, 5});
          quad({x0, 0, 5}, {x1, 0, 5}, {x1, 5, 5}, {x0, 5, 5});
          quad({x0, 0, -5}, {x0, 5, -5}, {x1, 5, -5}, {x1, 0, -5});
          if (i == 0) quad({0, 0, -5}, {0, 0, 5}, {0, 5, 5}, {0, 5, -5});
          if (i == 1) quad({20, 0, -5}, {20, 5, -5}, {20, 5, 5}, {20, 0, 5});
        }
        for (const auto& f : roomFaces[i]) spec.navi->faces.faces.push_back(f);
        if (ceilingHeight > 0) toollib::naviAddCeiling(*spec.navi, 10.0f * float(i), -5, 10.0f * float(i) + 10, 5, ceilingHeight);
        spec.meshMin.y = -1;
        const std::string name = "corr" + std::to_string(i);
        roomModel(name, spec)->flags |= roomModelFlags;
        ASSERT_NE(roomCreate(&scene, name.c_str(), 0, i), nullptr);
      }
    } else {
      buildCorridor(2);
    }
    controlStateClearList();
    gFrameTime = 1.0f / 60;
    gMission = 1;
    gAlarmLevel = 0;
    gGameFlags = 0;
    gSuppSliceCounter = 0;
    gStateAiNoise = 0;
    ranrot_seed(seed);
    gAnimDefaultSpeed = 1;
    gAnimCurves = 1;
  }
  // The grunt with these looping and these one-shot animations, listed with the models.
  void makeGrunt(std::initializer_list<uint16_t> loops, std::initializer_list<uint16_t> once) {
    grunt = std::make_unique<scene_test::OwnedModel>(scene_test::chain("grunt.mdl", 25, 1.0f, MODEL_FLAG_GROUND));
    for (uint16_t id : loops) grunt->add(scene_test::anim(id, 0.5f, ANIM_FLAG_LOOPS));
    for (uint16_t id : once) grunt->add(scene_test::anim(id, 0.5f, 0));
    list(&grunt->model);
  }
  // The guard's grunt with every animation his tables play, and the hero's own model, whose
  // states the player takes.
  void makeGuardAndHeroModels() {
    makeGrunt({10010, 10011, 10155, 10156, 10110, 10200, 10221, 10121, 10021, 10031, 10131, 10211, 10241, 10141, 10142, 10201,
               10212, 10301},
              {10303, 10304, 10012, 10140, 10220, 10113, 10111, 10020, 10022, 10030, 10032, 10162, 10300, 10240, 10242, 10213, 10222,
               10120, 10123, 10112, 10210, 10114});
    heroModel = std::make_unique<scene_test::OwnedModel>(toollib::heroModelSpec("harek.mdl"), 0);
    for (const toollib::AnimSpec& a : toollib::heroAnimSpecs()) heroModel->add(a);
    list(&heroModel->model);
  }
  // Two rooms (corr0 x 0..10, corr1 x 10..20) of one group; character 0 is the hero at x 18,
  // character 1 a guard at x 3.
  static toollib::MissionWriter twoRooms() {
    toollib::MissionWriter m;
    m.groups.push_back({"corridor", -1});
    m.rooms.push_back({"corr0", 0});
    m.rooms.push_back({"corr1", 0});
    toollib::CharTypeSpec heroType;
    heroType.typeFlags = 1;
    heroType.typeIndex = -1;
    const int32_t h = m.addCharacterType("harek", heroType);
    m.addCharacter("hero", h, 18, 0, 0, 1);
    const int32_t g = m.addCharacterType("grunt", toollib::guardType());
    m.addCharacter("guard", g, 3, 0, 0, 0);
    return m;
  }
  // The writer's mission as the game's, in the fixture's scene, its level group loaded.
  void load(const toollib::MissionWriter& m) {
    ASSERT_TRUE(test_support::loadMission(m));
    gMissionScene = &scene;
    gMissionRoot->data[missionRecord(gMissionRoot, MT_LEVELGROUP, 0) + 8] = 1;
  }
  static void put(LEVEL_OBJECT* o, float x, float z, int16_t room) {
    for (int i = 0; i < 2; ++i) {
      o->sceneObject->placement[i].m[12] = x;
      o->sceneObject->placement[i].m[13] = 0;
      o->sceneObject->placement[i].m[14] = z;
    }
    o->sceneObject->room = room;
  }
  void list(MODEL* m) {
    m->next = gModelHead;
    if (gModelHead) gModelHead->prev = m;
    gModelHead = m;
    listed.push_back(m);
  }
  void TearDown() override {
    RoomTest::TearDown();
    test_support::unloadMission();
    for (auto m = listed.rbegin(); m != listed.rend(); ++m) {
      if ((*m)->prev) (*m)->prev->next = (*m)->next;
      else gModelHead = (*m)->next;
      if ((*m)->next) (*m)->next->prev = (*m)->prev;
    }
    listed.clear();
    gMissionScene = nullptr;
  }
  static std::string name(LEVEL_OBJECT* o) {
    return o->ai && o->ai->currentState ? o->ai->currentState->name : "(none)";
  }
  // Frames of the character; answers the states it went through (each once in a row).
  std::vector<std::string> run(LEVEL_OBJECT* g, int frames) {
    std::vector<std::string> seen;
    for (int f = 0; f < frames; ++f) {
      ++gFrameCount;
      ++gSuppSliceCounter;
      gMatrixBuffer ^= 1;
      gPrevMatrixBuffer ^= 1;
      g->sceneObject->flags |= 0x30000;  // a camera sees him
      objectFrameUpdate(g->sceneObject, gFrameTime);
      controlStateUpdate(g);
      if (seen.empty() || seen.back() != name(g)) seen.push_back(name(g));
    }
    return seen;
  }
  // Floors of deep snow (with floors; set before the world is set up).
  bool snowFloors = false;
  // Floors, side walls and end walls that line of sight meets (with floors; set before the world
  // is set up).
  bool walledRooms = false;
  // Above 0: a level ceiling at that height over each room that line of sight meets from below
  // (with floors; set before the world is set up).
  float ceilingHeight = 0;
  // Flags added to each room model's own flags word, as the data would set them (with floors; set
  // before the world is set up).
  uint32_t roomModelFlags = 0;
  // More faces of each room's set, that line of sight meets (with floors; set before the world is
  // set up).
  std::vector<std::array<xmathVector, 3>> roomFaces[2];
  std::unique_ptr<scene_test::OwnedModel> grunt;
  std::unique_ptr<scene_test::OwnedModel> heroModel;
  std::vector<MODEL*> listed;
};

// A state of the soldier tables by name, or null.
inline const CONTROL_STATE* tableState(const char* name) {
  for (int32_t i = 0; i < gStateAiTableStateCount; ++i)
    if (std::string(gStateAiTableStates[i]->name) == name) return gStateAiTableStates[i];
  return nullptr;
}

}  // namespace soldier_test
