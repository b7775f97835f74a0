#pragma once
// A corridor mission of our writer in play through the main loop's own pass at 1/60 s: the hero
// (standing still) and the guns, force fields and placed items of the rooms' lists, made as the
// level group's build makes them. Tests place the hero and read what the guns and fields did.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/weapons.h"
#include "core/main.h"
#include "psys/fxprims.h"
#include "game/game_frame.h"
#include "kindmodels.h"
#include "level/ffield.h"
#include "level/guns.h"
#include "level/missionalarm.h"
#include "level/missionplace.h"
#include "render/scene_fixture.h"
#include "support/clock.h"

namespace gun_test {

using toollib::MissionWriter;

class GunRoom : public game_frame_test::GameFrame {
 protected:
  void SetUp() override {
    GameFrame::SetUp();
    for (const toollib::KindModelSpec& k : {toollib::sentryGunModel("sentry"), toollib::floorGunModel("floorgun"),
                                            toollib::fieldFrameModel("frame")}) {
      kinds.push_back(std::make_unique<scene_test::OwnedModel>(k.model));
      MODEL* m = &kinds.back()->model;
      m->boundingRadius = k.collision.sphereRadius;
      COLLISION_DEF def;
      def.type = k.collision.type;
      def.min = k.collision.min;
      def.max = k.collision.max;
      def.sphereCentre = k.collision.sphereCentre;
      def.sphereRadius = k.collision.sphereRadius;
      collisionDefAttach(m, def);
      list(m);
    }
    gMission = 1;
    gAlarmLevel = 0;
    gMissionFrameCount = 10;
    gFrameStart = 0;
    gunLastSighting = -1000.0f;
    ffieldInit();
    gunClearLaserSights();
  }
  void TearDown() override {
    // The guns stop firing; the muzzle flashes' and beams' lights go, reaped by two passes.
    for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
      if (SENTRY_GUN* g = gunSentryOf(o)) g->state = SENTRY_SPENT;
      if (FLOOR_GUN* f = gunFloorGunOf(o)) f->gunWord = 0, f->controller.target = nullptr;
    }
    WepControl_KillAll();
    fxlight_clear_scene(nullptr);
    if (gMissionRoot) run(2);
    for (auto& k : kinds) collisionDefDetach(&k->model);
    gAlarmLevel = 0;
    ffieldInit();
    GameFrame::TearDown();
  }
  // The corridor (corr0 x 0..10, corr1 x 10..20) with the hero, a sentry weapon record of 4 shots
  // a burst at 6 a second and the floor gun's of 2 shots.
  static MissionWriter corridor() {
    MissionWriter m = twoRooms();
    MissionWriter::Weapon sentry("Void_Sentry_Gun", 10);
    sentry.shotsPerBurst = 4, sentry.rateOfFire = 6, sentry.reloadTime = 1.0f;
    MissionWriter::Weapon floor("Void_Floor_Gun", 5);
    floor.shotsPerBurst = 2, floor.rateOfFire = 4, floor.reloadTime = 0.5f;
    m.weapons = {sentry, floor};
    return m;
  }
  static void addSentry(MissionWriter& m, float x, float z, float yaw, int room = 0) {
    MissionWriter::RoomRecord r;
    r.room = room;
    r.model = "sentry";
    r.position[0] = x, r.position[1] = 0, r.position[2] = z;
    r.yaw = yaw;
    m.guns.push_back(r);
  }
  void start(const MissionWriter& m) {
    load(m);
    // The mission start's weapon modules: the pool and the types from the mission's records.
    WepControl_Init();
    WepTypes_Init();
    hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, nullptr);
    ASSERT_NE(hero, nullptr);
    hero->ai->currentState = &game_frame_test::kStill;
    view({5, 1.5f, -4.8f}, 0, 1.5707964f, 0);
    // The level group's build: each room's guns, placed items and force fields.
    for (uint32_t i = 0; i < gMissionRoot->tables[MT_ROOM].count; ++i) {
      const uint32_t rec = uint32_t(missionRecord(gMissionRoot, MT_ROOM, i));
      auto records = [&](uint32_t at) { return missionAddress(gMissionRoot, missionPointer(gMissionRoot, rec + at)); };
      auto count = [&](uint32_t at) { return missionI32(gMissionRoot, rec + at + 4); };
      ROOM* room = roomGet(int32_t(i));
      if (count(52) > 0) gunCreateFromMission(room, records(52), count(52));
      if (count(60) > 0) Mission_CreateGPIs(room, records(60), count(60));
      if (count(36) > 0) ffieldCreateFromMission(room, records(36), count(36));
    }
  }
  // Passes of the main loop 1/60 s apart on the test clock.
  // The corridor has no floor: a hero pinned to a spot stands there every frame (he would fall).
  void run(int n) {
    for (int f = 0; f < n; ++f) {
      if (pinned && hero) place(hero, pin.x, pin.z, int16_t(pin.x < 10 ? 0 : 1));
      nowNs += 16666667;
      test_support::TestClock::now = nowNs;
      mainRunPass();
    }
  }
  static void place(LEVEL_OBJECT* o, float x, float z, int16_t room) {
    put(o, x, z, room);
    o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
    o->fallSpeed = 0;
  }
  static LEVEL_OBJECT* gunObject(int index) {
    const uint32_t rec = uint32_t(missionPointer(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_ROOM, 0)) + 52));
    return missionRecordObject(gMissionRoot, rec + 76 * uint32_t(index));
  }
  void pinHero(float x, float z) {
    pinned = true;
    pin = {x, 0, z};
    place(hero, x, z, int16_t(x < 10 ? 0 : 1));
  }
  bool pinned = false;
  xmathVector pin{0, 0, 0};
  test_support::TestClock clock{1000, 0};
  uint64_t nowNs = 1000ull * 1000000ull;
  std::vector<std::unique_ptr<scene_test::OwnedModel>> kinds;
};

}  // namespace gun_test
