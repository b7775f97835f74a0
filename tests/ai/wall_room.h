#pragma once
// The hero of a writer-built mission in one room whose floor plan gives walls with ends and whose
// navigation mesh carries climb zones; the game's frame for him: the buffers flipped, the scene
// objects' animations, the level objects' per-frame pass (his control states, the collision pass,
// the move over the mesh), then the player's step; pad input as the player gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "collision/collision.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "heromodel.h"
#include "level/kind_fixture.h"
#include "render/object.h"

namespace wall_test {

class WallRoom : public kind_test::KindRooms {
 protected:
  void SetUp() override {
    KindRooms::SetUp();
    gFrameTime = 1.0f / 60.0f;
    gMission = 2;
    gPad = PAD_STATE{};
    for (int b = 0; b < kPadButtons; ++b) gPad.map[b] = b < kPadInputs ? b : -1;
    harekResetModule();
    gVolumeContact = WALL_HUG_STATE{};
    heroModel = std::make_unique<scene_test::OwnedModel>(toollib::heroModelSpec("harek.mdl"), 0);
    for (const toollib::AnimSpec& a : toollib::heroAnimSpecs()) heroModel->add(a);
    MODEL* m = &heroModel->model;
    m->next = gModelHead;
    if (gModelHead) gModelHead->prev = m;
    gModelHead = m;
  }
  void TearDown() override {
    gPad = PAD_STATE{};
    KindRooms::TearDown();
    MODEL* m = &heroModel->model;
    if (m->prev) m->prev->next = m->next;
    else gModelHead = m->next;
    if (m->next) m->next->prev = m->prev;
    inputSetStickAngleFilter(nullptr);
    gVolumeContact = WALL_HUG_STATE{};
    harekResetModule();
  }
  // Room 0 of the plan (rows along +z from z = -5, columns along +x from x = 0, 1 m cells), with
  // the zone boxes; the hero at (x, z) facing the heading.
  void build(const std::vector<std::string>& rows, const std::vector<toollib::NaviZoneSpec>& zones, float x, float z,
             float heading, uint32_t topFlags = 0, float y = 0) {
    toollib::NaviFloorPlan plan;
    plan.rows = rows;
    plan.x0 = 0, plan.z0 = -5.0f;
    toollib::RoomModelSpec spec;
    toollib::NaviMeshSpec mesh = toollib::naviFromFloorPlan(plan);
    mesh.zones = zones;
    // Triangles above the ground (the plan's digits) may take flags.
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
      float h = 0;
      for (uint16_t v : mesh.triangles[t].v) h = std::max(h, mesh.vertices[v].y);
      if (h > 0.5f) mesh.triangles[t].flags |= topFlags;
    }
    spec.navi = mesh;
    spec.meshMin = {0, -1, -5};
    spec.meshMax = {10, 6, 5};
    roomModel("wallroom", spec);
    toollib::MissionWriter m;
    m.addGroup("walls");
    m.addRoom("wallroom", 0);
    toollib::CharTypeSpec heroType;
    heroType.typeFlags = 1;
    heroType.typeIndex = -1;
    const int32_t h = m.addCharacterType("harek", heroType);
    m.addCharacter("hero", h, x, y, z, 0);
    if (addToMission) addToMission(m);
    start(m);
    hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, &heroModel->model);
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(hero, gPlayerLevelObject);
    Mission_SetCharacterStartState(hero);
    if (cameraSees) hero->sceneObject->flags |= 0x30000;
    turn(heading);
    frames(3);
  }
  void turn(float heading) {
    hero->ai->heading = heading;
    const float c = std::cos(heading), s = std::sin(heading);
    for (xmathMatrix& m : hero->sceneObject->placement) {
      m.m[0] = c, m.m[1] = 0, m.m[2] = -s;
      m.m[8] = s, m.m[9] = 0, m.m[10] = c;
    }
  }
  // The movement stick (x right, y forward, -127..127), raw and shaped alike, and the logical
  // directions it holds.
  static void stick(int x, int y) {
    gPad.leftX = gPad.leftProcX = int8_t(x);
    gPad.leftY = gPad.leftProcY = int8_t(y);
    gPad.leftMagnitude = std::sqrt(float(x * x + y * y));
    gPad.leftAngle = gPad.leftMagnitude > 0 ? std::atan2(float(x), float(y)) : 0.0f;
    auto analog = [](int button, int v) { gPad.analog[gPad.map[button]] = uint8_t(v > 127 ? 255 : v * 2); };
    analog(kPadStickUp, y > 0 ? y : 0);
    analog(kPadStickDown, y < 0 ? -y : 0);
    analog(kPadStickLeft, x < 0 ? -x : 0);
    analog(kPadStickRight, x > 0 ? x : 0);
    hold(BTN_UP, y > 0);
    hold(BTN_DOWN, y < 0);
    hold(BTN_LEFT, x < 0);
    hold(BTN_RIGHT, x > 0);
  }
  static void hold(uint64_t mask, bool on) { gPad.held = on ? (gPad.held | mask) : (gPad.held & ~mask); }
  // One frame of the game.
  void frame() {
    ++gFrameCount;
    ++gMissionFrameCount;
    gMatrixBuffer ^= 1;
    gPrevMatrixBuffer ^= 1;
    worldUpdateObjects(gFrameTime);
    levelObjectUpdateAll();
    controlStatePlayerStep(&gPlayerLevelObject);
    gPad.previous = gPad.held;
    gWorldTime += gFrameTime;
    if (cameraSees) hero->sceneObject->flags |= 0x30000;
    const std::string s = state();
    if (seen.empty() || seen.back() != s) seen.push_back(s);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Frames until the hero is in the state (at most n); answers whether he got there.
  bool until(const CONTROL_STATE* s, int n) {
    for (int i = 0; i < n && hero->ai->currentState != s; ++i) frame();
    return hero->ai->currentState == s;
  }
  std::string state() const { return hero->ai->currentState ? hero->ai->currentState->name : "(none)"; }
  xmathVector at() const {
    const xmathMatrix& m = hero->sceneObject->placement[gMatrixBuffer & 1];
    return {m.m[12], m.m[13], m.m[14]};
  }
  // Sneaks forward into what lies ahead until the hero stands in wall mode (at most n frames).
  bool sneakOntoWall(int n = 240) {
    hold(BTN_STEALTH, true);
    stick(0, 60);
    for (int i = 0; i < n; ++i) {
      frame();
      if (hero->ai->currentState == &harekWallStart) break;
    }
    stick(0, 0);
    return until(&harekWallIdle, 120);
  }

  std::unique_ptr<scene_test::OwnedModel> heroModel;
  LEVEL_OBJECT* hero = nullptr;
  // What a test adds to the mission before it starts.
  std::function<void(toollib::MissionWriter&)> addToMission;
  bool cameraSees = false;  // marks him seen by a camera every frame (his bounds are kept then)
  std::vector<std::string> seen;
};

}  // namespace wall_test
