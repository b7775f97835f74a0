// Vehicles made from the vehicle records of our mission writer with vehicle models of our model
// writer, run by the game's own frame at 1/60 s.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "ai/AIMOVE.h"
#include "ai/controlstate.h"
#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/kind_fixture.h"
#include "level/mission.h"
#include "level/missionneeds.h"
#include "level/vehicle.h"

namespace {
using toollib::MissionWriter;

class Vehicles : public kind_test::KindRooms {
 protected:
  void TearDown() override {
    gMissionLoading = 0;
    KindRooms::TearDown();
  }
  // A vehicle record of a type whose model has that many gun mounts, placed at (x, 0, z) in room
  // 0 facing +x; a route along the given points of room 0 (none: no route).
  void build(int guns = 1, float x = 2.0f, float z = 0.0f, const std::vector<std::pair<float, float>>& route = {},
             float sight = 20.0f) {
    buildRooms();
    kindModel(toollib::vehicleModel("kindcar", guns));
    MissionWriter m = mission();
    m.vehicleTypes.push_back({"HUMMER", "kindcar.mdl", 0, 120.0f, sight, 0, damagedModel});
    const int32_t o = m.addObject(x, 0.0f, z, 0);
    m.objects[size_t(o)].yaw = 1.5707963f;
    m.addRecord12("car", o, 0);
    m.addRecord12("bad", o, -1);
    // A gunner's record, and the script that makes it the vehicle's gunner.
    m.addRecord12("gunner", m.addObject(3.0f, 0.0f, 3.0f, 0));
    m.addScript(toollib::ScriptAsm().record12(0).record12(2).cs("vehicle_turret_gunner").ret());
    // Script 1 makes the vehicle and swaps it to its type's damaged model.
    m.addScript(toollib::ScriptAsm().record12(0).cs("vehicle_create").record12(0).cs("dam_obj").ret());
    if (!route.empty()) {
      MissionWriter::Route r;
      for (auto [px, pz] : route) r.points.push_back({{px, 0.0f, pz}, px < 10.0f ? 0 : 1, -1, 0});
      m.routes.push_back(r);
    }
    start(m);
    gFrameTime = 1.0f / 60.0f;
  }
  std::string damagedModel;  // the vehicle type's damaged model ("" none)
  static const void* record(int32_t i) { return test_support::missionRecordAddress(MT_RECORD12, i); }
  static xmathVector at(const LEVEL_OBJECT* o) {
    const xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer & 1];
    return {m.m[12], m.m[13], m.m[14]};
  }
  void drive(LEVEL_OBJECT* v, float speed) {
    AI_RAIL_START s{const_cast<void*>(record(0)), static_cast<uint8_t*>(test_support::missionRecordAddress(MT_ROUTE, 0)), speed};
    aiMoveStartRailRoute(v, &s);
  }
};

// Made outside the mission start, a vehicle takes its first state at once; made during it, it
// waits until the start gives every character its first state.
TEST_F(Vehicles, OneMadeDuringTheMissionStartWaitsForItsFirstState) {
  struct Case {
    uint8_t loading;
    bool stateAtOnce;
  } cases[] = {{0, true}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.loading));
    restart();
    build();
    gMissionLoading = c.loading;
    LEVEL_OBJECT* v = vehicleCreate(record(0));
    ASSERT_NE(v, nullptr) << gDebugText;
    EXPECT_EQ(v->objClass, 2);
    EXPECT_EQ(*Mission_CreatedSlot(test_support::missionRecordAddress(MT_OBJECT, 0)), v);
    EXPECT_EQ(vehicleCountWheels(v), 4);
    auto* w = static_cast<VEHICLE_WHEELS*>(v->extraData);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->wheelCount, 4);
    EXPECT_EQ(w->wheels[0].steering, 1);
    EXPECT_EQ(w->wheels[3].steering, 0);
    // The three navigation words: the normal of the triangle it starts on.
    ASSERT_NE(v->floor, nullptr);
    float up[3];
    std::memcpy(up, w->navWords, sizeof up);
    EXPECT_FLOAT_EQ(up[1], v->floor->mesh->normals[v->floor->normalIndex].y);
    EXPECT_NEAR(up[1], 1.0f, 1e-4f) << "a level floor";
    EXPECT_EQ(v->ai->currentState != nullptr, c.stateAtOnce);
    gMissionLoading = 0;
    for (int32_t i = 0; i < gCharacterCount; ++i) Mission_SetCharacterStartState(gCharacterList[i]);
    EXPECT_EQ(v->ai->currentState, &vehicleIdle);
  }
}

// A vehicle driving its rail passes each point of its route in turn (points 8 apart: a point within
// 6 of the last one counts as passed at once), turning to the next, and the route's end stops it.
TEST_F(Vehicles, ARailVehicleFollowsItsRoutesPoints) {
  build(0, 1.0f, -3.5f, {{6.0f, -3.5f}, {7.5f, 3.0f}});
  LEVEL_OBJECT* v = vehicleCreate(record(0));
  ASSERT_NE(v, nullptr) << gDebugText;
  drive(v, 6.0f);
  RAIL_FOLLOW* rail = aiMoveRailRecord(v);
  const xmathVector points[2] = {{6.0f, 0, -3.5f}, {7.5f, 0, 3.0f}};
  int reached = 0;
  float nearest[2] = {1e9f, 1e9f};
  for (int i = 0; i < 3000 && rail->railState != 2; ++i) {
    frame();
    const xmathVector p = at(v);
    for (int k = 0; k < 2; ++k)
      nearest[k] = std::min(nearest[k], std::hypot(p.x - points[k].x, p.z - points[k].z));
    reached = std::max(reached, rail->pointIndex);
    if (v->ai->currentState == &vehicleDriving) {
      EXPECT_GE(rail->speed, 0.0f);
    }
  }
  EXPECT_EQ(rail->railState, 2);
  EXPECT_EQ(reached, 2);
  for (float n : nearest) EXPECT_LE(n, 2.0f);
  EXPECT_GT(at(v).z, 1.0f);  // it turned towards the second point
}

// The rotating gun fires only when it is turned within 5 degrees of the hero on both axes and the
// line is clear, then on about one frame in seven; a hero close in front, further below the gun
// than its pitch limit, is never fired at. The vehicle that sees the hero brakes to a standstill,
// when its guns turn.
TEST_F(Vehicles, TheGunFiresOnlyWhenAlignedAboutOneFrameInSeven) {
  struct Case {
    float heroX, heroZ;
    bool fires;
  } cases[] = {{9.0f, 0.0f, true}, {4.7f, 0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heroX);
    restart();
    build(1, 2.0f, 0.0f, {{9.5f, 4.0f}, {15.0f, 4.0f}});
    LEVEL_OBJECT* h = hero(c.heroX, c.heroZ);
    LEVEL_OBJECT* v = vehicleCreate(record(0));
    ASSERT_NE(v, nullptr);
    drive(v, 1.0f);
    auto* g = static_cast<VEHICLE_GUNS*>(v->extraData2);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->count, 1u);
    EXPECT_EQ(g->guns[0].target, h);
    const int n = 1400;
    for (int i = 0; i < n; ++i) frame();
    const uint32_t shots = g->guns[0].shots;
    if (c.fires) {
      EXPECT_NEAR(double(shots), n * 0.15, n * 0.05) << shots;
    } else {
      EXPECT_EQ(shots, 0u);
    }
  }
}

// A vehicle with a gunner and a turret target takes its turret state: each frame, with a chance of
// about one in thirty, the turret fires at the hero it is aimed at, alerting the characters near
// it and raising the alarm to 3. Its gunner aims, and fires on the frames the turret fires.
TEST_F(Vehicles, TheTurretFiresAtTheHeroAndItsGunnerAimsAndFires) {
  build(0);
  LEVEL_OBJECT* h = hero(9.0f, 0.0f);
  LEVEL_OBJECT* v = vehicleCreate(record(0));
  ASSERT_NE(v, nullptr);
  LEVEL_OBJECT* a = character(3.0f, 3.0f);
  *Mission_CreatedSlot(test_support::missionRecordAddress(MT_OBJECT, 1)) = a;
  ASSERT_TRUE(scriptStart(&gScriptExecutor, 0, 0, nullptr, 1, 0));
  executorStepAll(&gScriptExecutor);
  ASSERT_EQ(vehicleTurret(v)->gunner, a);
  frames(3);
  EXPECT_EQ(v->ai->currentState, &vehicleIdle) << "no target yet";
  EXPECT_EQ(a->ai->currentState, &vehicleGunnerStand);
  gAlarmLevel = 0;
  vehicleSetTurretTarget(v, h);  // command 259
  frame();
  ASSERT_EQ(v->ai->currentState, &vehicleTurretState);
  EXPECT_EQ(a->ai->currentState, &vehicleGunnerAim);
  // Entering the turret state cleared its aim; the command aims it again.
  EXPECT_EQ(vehicleTurret(v)->yaw, 0.0f);
  vehicleSetTurretTarget(v, h);
  const int n = 1800;
  uint32_t shots = vehicleTurret(v)->shots;
  int fired = 0, firingGunner = 0, aimingGunner = 0;
  for (int i = 0; i < n; ++i) {
    frame();
    const bool shot = vehicleTurret(v)->shots != shots;
    shots = vehicleTurret(v)->shots;
    fired += shot;
    if (shot) firingGunner += a->ai->currentState == &vehicleGunnerFire;
    else aimingGunner += a->ai->currentState == &vehicleGunnerAim;
  }
  EXPECT_NEAR(double(fired), n / 30.0, n / 60.0);
  EXPECT_EQ(firingGunner, fired) << "the gunner fires with every shot";
  EXPECT_EQ(aimingGunner, n - fired) << "and aims between them";
  EXPECT_EQ(gAlarmLevel, 3);
}

// Bad records and models are logged and nothing is made: a record without a vehicle type, a model
// with three gun mounts, a check for a vehicle not made yet; a second gunner is refused.
TEST_F(Vehicles, BadRecordsModelsAndGunnersAreRefused) {
  build(3);
  gDebugText[0] = 0;
  EXPECT_EQ(vehicleCreate(record(1)), nullptr);
  EXPECT_STREQ(gDebugText, "Vehicle: bad record\n");
  EXPECT_EQ(vehicleCreate(nullptr), nullptr);
  EXPECT_EQ(vehicleCheckRecord(record(0), 1), 0);
  EXPECT_STREQ(gDebugText, "Not Created: HUMMER\n");
  EXPECT_EQ(vehicleCreate(record(0)), nullptr);
  EXPECT_STREQ(gDebugText, "Too many rotating guns\n");
  EXPECT_EQ(*Mission_CreatedSlot(test_support::missionRecordAddress(MT_OBJECT, 0)), nullptr);

  restart();
  build(2);
  LEVEL_OBJECT* v = vehicleCreate(record(0));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(vehicleCountGuns(v), 2);
  EXPECT_EQ(vehicleCheckRecord(record(0), 1), 1);
  LEVEL_OBJECT* a = character(3.0f, 3.0f);
  LEVEL_OBJECT* b = character(4.0f, 3.0f);
  *Mission_CreatedSlot(test_support::missionRecordAddress(MT_OBJECT, 1)) = a;
  // The script command gives the vehicle its gunner; run again it is refused with its message.
  for (int run = 0; run < 2; ++run) {
    gDebugText[0] = 0;
    ASSERT_TRUE(scriptStart(&gScriptExecutor, 0, 0, nullptr, 1, 0));
    executorStepAll(&gScriptExecutor);
    EXPECT_EQ(std::string(gDebugText), run ? "Hummer already has gunner!\n" : "");
  }
  EXPECT_EQ(vehicleTurret(v)->gunner, a);
  EXPECT_EQ(a->flags & 0x2400u, 0x2400u);
  EXPECT_EQ(a->ai->currentState, &vehicleGunnerStand);
  EXPECT_EQ(vehicleSetGunner(v, b), 0);
  EXPECT_EQ(vehicleTurret(v)->gunner, a);
}

// The script's damage command swaps a vehicle to the damaged model its type names, found in the
// bin of its own model, and marks it; a type that names none keeps its model and the command logs
// "Can't Damage Obj".
TEST_F(Vehicles, TheDamageCommandSwapsAVehicleToItsTypesDamagedModel) {
  struct Case {
    const char* damaged;
    bool swaps;
  } cases[] = {{"kindcar_wreck.mdl", true}, {"", false}, {"nosuch.mdl", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damaged);
    restart();
    damagedModel = c.damaged;
    build(0);
    MODEL* wreck = kindModel(toollib::vehicleModel("kindcar_wreck", 0));
    gDebugText[0] = 0;
    ASSERT_TRUE(scriptStart(&gScriptExecutor, 0, 1, nullptr, 1, 0));
    executorStepAll(&gScriptExecutor);
    LEVEL_OBJECT* v = *Mission_CreatedSlot(test_support::missionRecordAddress(MT_OBJECT, 0));
    ASSERT_NE(v, nullptr) << gDebugText;
    frames(2);
    EXPECT_EQ(v->sceneObject->model == wreck, c.swaps);
    EXPECT_EQ((v->stateFlags >> 14) & 1u, c.swaps ? 1u : 0u);
    EXPECT_EQ(std::strstr(gDebugText, "Can't Damage Obj") != nullptr, !c.swaps) << gDebugText;
    EXPECT_EQ(v->linkWord & LOBJ_LINK_DESTROYED, 0u) << "the vehicle stays, in its new model";
  }
}

// Driving its rail through the opening at x 10, a vehicle on the rooms' floors passes into the
// room beyond at the frame it crosses: far from the opening its look through the openings waits
// between frames, near it the look runs every frame and finds the opening it passed.
TEST_F(Vehicles, ADrivenVehicleChangesRoomAsItPassesTheOpening) {
  build(0, 2.0f, 0.0f, {{8.0f, 0.0f}, {17.0f, 0.0f}});
  LEVEL_OBJECT* v = vehicleCreate(record(0));
  ASSERT_NE(v, nullptr) << gDebugText;
  ASSERT_NE(v->floor, nullptr) << "it stands on the floor's triangles";
  ASSERT_EQ(levelObjectRoom(v), 0);
  drive(v, 6.0f);
  float crossedAt = -1;
  bool waitedFar = false;
  for (int i = 0; i < 600 && levelObjectRoom(v) == 0; ++i) {
    frame();
    const float x = at(v).x;
    if (x < 5.0f && v->probeTimer > 0.0f) waitedFar = true;
    if (levelObjectRoom(v) == 1) crossedAt = x;
  }
  EXPECT_TRUE(waitedFar) << "far from the opening the look waits";
  ASSERT_EQ(levelObjectRoom(v), 1) << "it drove into the room beyond";
  EXPECT_GE(crossedAt, 10.0f);
  EXPECT_LE(crossedAt, 10.0f + 6.0f / 30.0f + 1e-3f) << "at the frame it crossed";
  EXPECT_EQ(v->sceneObject->room, 1);
  EXPECT_EQ(v->probeTimer, 0.0f);
}

}  // namespace

