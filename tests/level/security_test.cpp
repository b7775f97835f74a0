// Security cameras and alarm points through the game's own frame: a camera character of a
// mission of our writer in the corridor, its group built, the main loop's passes at 1/60 s; the
// hero walks into and out of its view cone.
#include <gtest/gtest.h>

#include "level/securityneeds.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "camera/dcam.h"
#include "ai/AIOBJECT.h"
#include "core/pending.h"
#include "game/game_frame.h"
#include "level/Executor.h"
#include "level/missionalarm.h"
#include "level/missionplace.h"
#include "level/security.h"
#include "collision/roomneeds.h"
#include "render/scene_fixture.h"
#include "render/xbprim.h"
#include "support/placed_shot.h"
#include "support/calls.h"
#include "support/clock.h"
#include "support/fatal.h"
#include "ai/controlstate.h"
#include "ai/HeadLook.h"

namespace {
using game_frame_test::kStill;
using toollib::MissionWriter;

class Security : public game_frame_test::GameFrame {
 protected:
  void SetUp() override {
    GameFrame::SetUp();
    camModel = std::make_unique<scene_test::OwnedModel>(scene_test::chain("cam.mdl", 15, 0.5f));
    list(&camModel->model);
    gMission = 1;
    gAlarmLevel = 0;
    gSensesState = 0;
    gMissionFrameCount = 10;  // past the start's first frames: the player's step runs
    // The frame timer starts afresh on this test's clock (a previous test's last frame may stand
    // at the very tick this one starts from).
    gFrameStart = 0;
    securityCamerasForget();
  }
  void TearDown() override {
    // The view's camera and task go with the scene the test made.
    if (CAMERA* c = securityViewCamera()) cameraFree(c);
    securityReset();
    for (CAMERA* c = scene.cameras; c;) {
      CAMERA* next = c->next;
      if (c->flags & CAMERA_DYING) cameraFree(c);
      c = next;
    }
    securityCamerasForget();
    gAlarmLevel = 0;
    GameFrame::TearDown();
  }
  // The corridor with a camera (character 2) at (4, 0, 0) of room 0 looking along +z, 10 far
  // and 60 degrees wide, sweeping 90 degrees at 30 a second with rests of a second; the guard
  // is its group, sent to (4, 0, 0). The camera's sighting fires an always-armed trigger.
  MissionWriter cameraMission(int32_t sweeps) {
    MissionWriter m = twoRooms();
    toollib::CharTypeSpec camType;
    camType.typeIndex = 3;
    const int32_t t = m.addCharacterType("cam", camType);
    m.addCharacter("camera", t, 4, 0, 0, 0);
    const int32_t guards = m.addCharacterGroup({1});
    MissionWriter::SecurityCamera c;
    c.object = m.characters[2].object;
    c.sweeps = sweeps;
    c.guards = guards;
    c.investigate[0] = 4;
    m.cameras.push_back(c);
    toollib::ScriptAsm code;
    m.addScript(code.ret());
    m.triggers.push_back({{MT_OBJECT, c.object}, 0, TRIGGER_SECURITY_CAMERA_SEEN_PLAYER, {}, 1, 0, -1});
    return m;
  }
  void start(const MissionWriter& m) {
    load(m);
    hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, nullptr);
    ASSERT_NE(hero, nullptr);
    hero->ai->currentState = &kStill;
    guard = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 1), -1, nullptr, soldier_test::armGuard);
    ASSERT_NE(guard, nullptr);
    guard->ai->currentState = &kStill;
    cam = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 2), 0, nullptr);
    ASSERT_NE(cam, nullptr);
    if (cam->ai) cam->ai->currentState = &kStill;
    view({4, 1.5f, -4.8f}, 0, 1.5707964f, 0);  // from the room's end, over the camera
    // The level group's build sets its cameras up.
    aiObjectInitSecurityCameras(Mission_GetRoomLevelGroup(0));
    ASSERT_NE(cam->ai, nullptr);
    ASSERT_NE(securityCameraState(0), nullptr);
  }
  // Passes of the main loop 17 ms apart on the test clock; answers the game time they took.
  float run(int n) {
    float elapsed = 0;
    for (int f = 0; f < n; ++f) {
      nowMs += 17;
      test_support::TestClock::setMs(nowMs);
      mainRunPass();
      elapsed += gFrameTime;
    }
    return elapsed;
  }
  // Moves a character as the game's movers do: both placements, and its pose made again.
  static void place(LEVEL_OBJECT* o, float x, float z, int16_t room) {
    put(o, x, z, room);
    o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
    o->fallSpeed = 0;
  }
  bool sighted() {
    return missionU32(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_TRIGGER, 0)) + 16) & 0x8;
  }
  test_support::TestClock clock{1000, 0};
  uint64_t nowMs = 1000;
  std::unique_ptr<scene_test::OwnedModel> camModel;
  std::unique_ptr<scene_test::OwnedModel> dot;  // outlives the scene's objects made of it
  LEVEL_OBJECT* cam = nullptr;
};

// The sweep: out to 45 degrees at 30 a second, a rest of a second there, then back; never past
// the half range; the head is turned by each step.
TEST_F(Security, ACameraSweepsOutRestsAndSweepsBack) {
  ASSERT_STREQ(kTriggerTypeNames[TRIGGER_SECURITY_CAMERA_SEEN_PLAYER], "Security Camera Seen Player");
  start(cameraMission(1));
  place(hero, 4, -3, 0);
  const SECURITY_CAMERA_STATE* s = securityCameraState(0);
  const float rate = 30.0f * 3.1415927f / 180, half = 45.0f * 3.1415927f / 180;
  const float t0 = run(1);
  pending::clear();
  const float t = t0 + run(40);
  EXPECT_NEAR(s->sweepAngle, rate * t, 1e-4f) << "30 degrees a second";
  // The head turns with the sweep: every step is added to its goal, which it follows.
  const HEAD_LOOK* look = headLookRecord(cam);
  ASSERT_NE(look, nullptr);
  EXPECT_NE(look->animId, 0u);
  EXPECT_EQ(look->mode, HEAD_LOOK_DIRECTION);
  EXPECT_NEAR(look->goalYaw, s->sweepAngle, 1e-4f);
  EXPECT_NEAR(look->yaw, s->sweepAngle, 1e-4f) << "the head turned each step";
  float widest = 0, rest = 0, longestRest = 0;
  for (int f = 0; f < 300; ++f) {
    const float dt = run(1);
    widest = std::max(widest, std::fabs(s->sweepAngle));
    rest = s->pause > 0 ? rest + dt : 0;
    longestRest = std::max(longestRest, rest);
  }
  EXPECT_FLOAT_EQ(widest, half) << "clamped to the half range";
  EXPECT_NEAR(longestRest, 1.0f, 0.04f) << "a second's rest at the end";
  EXPECT_FALSE(sighted()) << "never seen from behind";
  EXPECT_EQ(gAlarmLevel, 0);
}

// Behind the camera the hero is not seen.
TEST_F(Security, ACameraDoesNotSeeTheHeroBehindIt) {
  start(cameraMission(1));
  gSightingDisplay = SIGHTING_DISPLAY{};
  place(hero, 4, -3, 0);
  run(40);
  EXPECT_FALSE(sighted());
  EXPECT_EQ(gSightingDisplay.cameraState, nullptr) << "no sighting to show";
  EXPECT_EQ(gAlarmLevel, 0);
  EXPECT_FALSE(guard->worldFlags & (1u << 15));
}

// In front of it he is: the trigger, the alarm to red, the guard sent to the point on the
// camera's order, the cooldown running down.
TEST_F(Security, ACameraSeesTheHeroInFrontOfIt) {
  start(cameraMission(1));
  gSightingDisplay = SIGHTING_DISPLAY{};
  place(hero, 4, 3, 0);
  const uint32_t before = gFrameCount;
  run(2);
  const SECURITY_CAMERA_STATE* s = securityCameraState(0);
  EXPECT_TRUE(sighted());
  EXPECT_EQ(gAlarmLevel, 3);
  // The alarm rose with the senses view off: the effects were handed the sighting.
  EXPECT_EQ(gSightingDisplay.cameraState, s);
  EXPECT_NE(gSightingDisplay.cameraRecord, nullptr);
  EXPECT_GE(gSightingDisplay.frame, before);
  EXPECT_LE(gSightingDisplay.frame, gFrameCount);
  EXPECT_TRUE(guard->worldFlags & (1u << 15)) << "sent to investigate";
  EXPECT_TRUE(guard->worldFlags & (1u << 23)) << "on the camera's order";
  EXPECT_FLOAT_EQ(stateAiData(guard)->sightPosition[0], 4.0f);
  // The cooldown runs down (in the update, and in the drawing pass where it draws).
  EXPECT_GT(s->cooldown, 170);
  run(30);
  EXPECT_LE(s->cooldown, 150) << "at least once a frame";
  EXPECT_EQ(gAlarmLevel, 3) << "the alarm stays red";
}

class SecurityBits : public Security {
 protected:
  // Runs a camera with the bits of charFlags set from its set-up, the hero in front of it:
  // whether it turned and whether it raised the alarm.
  void watchWithBits(int32_t sweeps, uint32_t bits, bool* turned, bool* raised) {
    start(cameraMission(sweeps));
    place(hero, 4, 3, 0);
    cam->ai->charFlags |= bits;
    run(30);
    *turned = securityCameraState(0)->sweepAngle != 0;
    *raised = gAlarmLevel == 3 && sighted();
  }
};

// A camera that does not sweep never turns but watches; a blind one sweeps and sees nothing; one
// switched off neither sweeps nor watches.
TEST_F(SecurityBits, StillCameraWatches) {
  bool turned = true, raised = false;
  watchWithBits(0, 0, &turned, &raised);
  EXPECT_FALSE(turned);
  EXPECT_TRUE(raised);
}
TEST_F(SecurityBits, BlindCameraSweepsAndSeesNothing) {
  bool turned = false, raised = true;
  watchWithBits(1, SECCAM_BLIND, &turned, &raised);
  EXPECT_TRUE(turned);
  EXPECT_FALSE(raised);
  EXPECT_EQ(gAlarmLevel, 0);
}
TEST_F(SecurityBits, SwitchedOffCameraNeitherSweepsNorWatches) {
  bool turned = true, raised = true;
  watchWithBits(1, SECCAM_SWITCHED_OFF, &turned, &raised);
  EXPECT_FALSE(turned);
  EXPECT_FALSE(raised);
}

// The view cone on its own: a hero of one bone along the camera's axis, either side of range and
// of the half angles.
TEST_F(Security, TheViewConeTakesBonesStrictlyInsideRangeAndAngles) {
  start(cameraMission(0));
  dot = std::make_unique<scene_test::OwnedModel>(scene_test::chain("dot.mdl", 1, 1.0f));
  SCENE_OBJECT* body = objectCreate(&scene, &dot->model, nullptr);
  ASSERT_NE(body, nullptr);
  SCENE_OBJECT* own = hero->sceneObject;
  hero->sceneObject = body;
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  const float half = 30.0f * 3.1415927f / 180;
  struct Case {
    float x, y, z;
    int32_t seen;
  } cases[] = {
      {0, 0, 5, 1},     {0, 0, 9.99f, 1},  {0, 0, 10, 0},     {0, 0, -5, 0},
      {2.8f, 0, 5, 1},  {2.9f, 0, 5, 0},   {0, -2.8f, 5, 1},  {0, 2.9f, 5, 0},
  };
  for (const Case& c : cases) {
    for (int b = 0; b < 2; ++b) {
      xmathIdentityMatrix(&body->placement[b]);
      body->placement[b].m[12] = c.x, body->placement[b].m[13] = c.y, body->placement[b].m[14] = c.z;
    }
    for (int b = 0; b < 2; ++b) {
      body->poseDirty[0] = body->poseDirty[1] = 1;
      gPrevMatrixBuffer ^= 1;
      objectCalculateBoneMatrices(body);
    }
    EXPECT_EQ(aiObjectIsHeroInViewCone(&m, half, half, 10.0f), c.seen) << c.x << " " << c.y << " " << c.z;
  }
  hero->sceneObject = own;
}

// An alarm point: the nearest within 100.0; operated, it raises red, calls in its group's
// missing members and sounds the klaxon at once and again 480 frames after each playing ends,
// for as long as the alarm stays red.
TEST_F(Security, AnAlarmPointsKlaxonRepeatsWhileRedAndItsReinforcementsCome) {
  MissionWriter m = cameraMission(0);
  const int32_t late = m.addCharacter("reinforcement", 1, 8, 0, 0, 0);
  const int32_t group = m.addCharacterGroup({late});
  MissionWriter::ObjectPoint near;
  near.object = m.addObject(5, 0, 0, 0);
  near.group = group;
  m.objectPoints.push_back(near);
  start(m);
  void* point = test_support::missionRecordAddress(MT_OBJPOINT, 0);
  EXPECT_EQ(aiObjectFindNearestAlarmPoint(guard), point);
  place(guard, -98.0f, 0, 0);
  EXPECT_EQ(aiObjectFindNearestAlarmPoint(guard), nullptr) << "103.0 away";
  place(guard, -95.0f, 0, 0);
  EXPECT_EQ(aiObjectFindNearestAlarmPoint(guard), point) << "100.0 away";
  place(guard, 3, 0, 0);
  place(hero, 4, -3, 0);
  void* reinforcement = test_support::missionRecordAddress(MT_CHARACTER, late);
  EXPECT_EQ(Mission_CharacterObject(reinforcement), nullptr);
  aiObjectOperateAlarmPoint(point, guard);
  EXPECT_EQ(gActiveAlarmPoint, point);
  EXPECT_EQ(gAlarmLevel, 3);
  EXPECT_NE(Mission_CharacterObject(reinforcement), nullptr) << "called in";
  const KLAXON_TASK* k = aiObjectKlaxonTask();
  ASSERT_NE(k, nullptr);
  struct Check {
    int32_t frames, plays;
  } checks[] = {{1, 1}, {480, 1}, {1, 2}, {481, 3}};
  for (const Check& c : checks) {
    run(c.frames);
    ASSERT_NE(aiObjectKlaxonTask(), nullptr);
    EXPECT_EQ(aiObjectKlaxonTask()->plays, c.plays);
  }
  Mission_ResetAlarm();
  run(2);
  EXPECT_EQ(aiObjectKlaxonTask(), nullptr);
  EXPECT_EQ(gActiveAlarmPoint, nullptr);
}

}  // namespace

namespace {
// A spawner waits while 24 spawned characters live; when one of them is frozen it brings in the
// next members at the spawn reference's placement, exactly its count of three, and ends.
TEST_F(Security, TheSpawnerWaitsAtTwentyFourAliveAndSpawnsItsCount) {
  MissionWriter m = cameraMission(0);
  std::vector<int32_t> members;
  for (int i = 0; i < 28; ++i) members.push_back(m.addCharacter("extra" + std::to_string(i), 1, 1.0f + 0.2f * float(i), 0, -2, 0));
  const int32_t spawnAt = m.addCharacter("spawnpoint", 1, 8, 0, 2, 0);
  const int32_t group = m.addCharacterGroup(members);
  start(m);
  std::vector<LEVEL_OBJECT*> alive;
  for (int i = 0; i < 24; ++i) {
    LEVEL_OBJECT* o = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, members[size_t(i)]), -1,
                                        nullptr, soldier_test::armGuard);
    ASSERT_NE(o, nullptr);
    o->stateFlags |= 1u << 8;
    alive.push_back(o);
  }
  ASSERT_EQ(aiObjectCountSpawned(), 24);
  auto made = [&](int i) {
    return Mission_CharacterObject(test_support::missionRecordAddress(MT_CHARACTER, members[size_t(i)]));
  };
  aiObjectStartSpawner(test_support::missionRecordAddress(MT_CHARACTER, spawnAt),
                       test_support::missionRecordAddress(MT_CHARGROUP, group), 3, 1, 0);
  run(70);
  EXPECT_EQ(made(24), nullptr) << "waits at 24 alive";
  alive[0]->flags |= 1u << 24;  // frozen: no longer counted
  EXPECT_EQ(aiObjectCountSpawned(), 23);
  run(70);
  for (int i = 24; i < 27; ++i) {
    LEVEL_OBJECT* o = made(i);
    ASSERT_NE(o, nullptr) << i;
    EXPECT_TRUE(o->stateFlags & (1u << 8));
    EXPECT_NEAR(o->sceneObject->placement[gMatrixBuffer & 1].m[12], 8.0f, 0.5f) << "at the spawn point";
  }
  EXPECT_EQ(made(27), nullptr) << "exactly three";
  run(70);
  EXPECT_EQ(made(27), nullptr) << "the spawner has ended";
}
}  // namespace

namespace {
// The security view's list holds twenty devices; a twenty-first is refused and left out; a
// device destroyed or removed leaves it.
TEST_F(Security, TheSecurityViewTakesTwentyDevices) {
  start(cameraMission(0));
  securityReset();
  securityAdd(cam);
  EXPECT_TRUE(cam->ai->charFlags & SECCAM_IN_VIEW_LIST);
  EXPECT_TRUE(cam->sceneObject->flags & 0x8000u);
  std::vector<LEVEL_OBJECT> others(20);
  for (int i = 0; i < 19; ++i) securityAdd(&others[size_t(i)]);
  EXPECT_EQ(securityViewCount(), 20);
  securityAdd(&others[19]);
  EXPECT_EQ(securityViewCount(), 20) << "Too many security cameras: left out";
  securityRemove(cam);
  EXPECT_EQ(securityViewCount(), 19);
  securityRemove(&others[19]);
  EXPECT_EQ(securityViewCount(), 19) << "never added";
  securityFree();
  EXPECT_EQ(securityViewCount(), 0);
}
}  // namespace

// The security devices' definitions through the game's frame: each of the three types, made from
// the mission as a character, starts in its own first state, is marked by its init, and with the
// hero out of sight settles where its table leads.
struct DeviceCase {
  int16_t typeIndex;
  int16_t toughness;
  const char* definition;
  std::vector<std::string> states;  // the states it passes through, each once in a row
  uint32_t stateFlags;              // the bits of 21, 22 and 29 it ends with
};
class SecurityDevice : public Security {
 protected:
  // A device of the type in room 0 at x 3 looking along +x, the hero at the far end of room 1.
  LEVEL_OBJECT* makeDevice(int16_t typeIndex, int16_t toughness) {
    deviceModel = std::make_unique<scene_test::OwnedModel>(scene_test::chain("device.mdl", 25, 1.0f, MODEL_FLAG_GROUND));
    for (uint16_t id : {12020, 12010, 11436, 11431, 11443, 11002})
      deviceModel->add(scene_test::anim(id, 0.5f, ANIM_FLAG_LOOPS));
    for (uint16_t id : {11430, 11442, 11444, 11001, 11003}) deviceModel->add(scene_test::anim(id, 0.5f, 0));
    list(&deviceModel->model);
    MissionWriter m = twoRooms();
    toollib::CharTypeSpec t = toollib::guardType();
    t.typeIndex = typeIndex;
    t.toughness = toughness;
    m.addCharacter("device", m.addCharacterType("device", t), 3, 0, 0, 0);
    load(m);
    hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, nullptr);
    EXPECT_NE(hero, nullptr);
    if (!hero) return nullptr;
    hero->ai->currentState = &kStill;
    place(hero, 18, 0, 1);
    return aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 2), -1, nullptr, nullptr);
  }
  // Passes of the main loop; the device's states through them (each once in a row).
  std::vector<std::string> trace(LEVEL_OBJECT* d, int n) {
    std::vector<std::string> seen = {name(d)};
    for (int f = 0; f < n; ++f) {
      run(1);
      if (seen.back() != name(d)) seen.push_back(name(d));
    }
    return seen;
  }
  std::unique_ptr<scene_test::OwnedModel> deviceModel;
};
class SecurityDevices : public SecurityDevice, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(SecurityDevices, StartInTheirOwnTableAndSettle) {
  const DeviceCase& c = GetParam();
  LEVEL_OBJECT* d = makeDevice(c.typeIndex, c.toughness);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->ai, nullptr);
  ASSERT_NE(d->ai->stateDef, nullptr);
  EXPECT_STREQ(d->ai->stateDef->name, c.definition);
  EXPECT_EQ(d->ai->stateDef, controlStateDefFor(c.typeIndex));
  EXPECT_TRUE(d->typeFlags & (1u << 2)) << "marked a device by its init";
  EXPECT_TRUE(d->sceneObject->flags & 0x80000000u);
  EXPECT_EQ(trace(d, 240), c.states);
  EXPECT_EQ(d->stateFlags & ((1u << 21) | (1u << 22) | (1u << 29)), c.stateFlags);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, SecurityDevices,
    ::testing::Values(DeviceCase{3, 50, "security3", {"secStart3", "secRouteChoose"}, 1u << 22},
                      // Its wait loops once and it stands alerted.
                      DeviceCase{5, 50, "security5", {"secStart5", "secRouteChoose5", "secAlerted"}, 1u << 22},
                      // Its init keeps it off the patrols, tough or not.
                      DeviceCase{6, 80, "security6", {"secStart6", "secPatrolChoose"}, 1u << 29}),
    [](const ::testing::TestParamInfo<DeviceCase>& i) { return std::string("type") + std::to_string(i.param.typeIndex); });

// A type 3 device with something to use near it (a kind-21 item of its room within 2.0) starts
// in the alert idle rather than its route; never in mission 1 while no director camera has the
// view, nor when the item lies farther.
struct UsableCase {
  const char* what;
  int32_t mission;
  float itemX;
  uint8_t directorCam;
  const char* settles;
};
class DeviceUsableNear : public SecurityDevice, public ::testing::WithParamInterface<UsableCase> {
 protected:
  // The device's mission with a kind-21 item at x in room 0.
  LEVEL_OBJECT* makeDeviceNear(float x) {
    deviceModel = std::make_unique<scene_test::OwnedModel>(scene_test::chain("device.mdl", 25, 1.0f, MODEL_FLAG_GROUND));
    for (uint16_t id : {12020, 12010, 11436, 11431, 11443, 11002, 11424})
      deviceModel->add(scene_test::anim(id, 0.5f, ANIM_FLAG_LOOPS));
    for (uint16_t id : {11430, 11442, 11444, 11001, 11003}) deviceModel->add(scene_test::anim(id, 0.5f, 0));
    list(&deviceModel->model);
    MissionWriter m = twoRooms();
    toollib::CharTypeSpec t = toollib::guardType();
    t.typeIndex = 3;
    m.addCharacter("device", m.addCharacterType("device", t), 3, 0, 0, 0);
    m.itemKinds.push_back({m.addObject(x, 0, 0, 0), 21});
    load(m);
    hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, nullptr);
    if (!hero) return nullptr;
    hero->ai->currentState = &kStill;
    place(hero, 18, 0, 1);
    return aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 2), -1, nullptr, nullptr);
  }
};
TEST_P(DeviceUsableNear, ADeviceWithSomethingToUseNearItWaitsInTheAlertIdle) {
  const UsableCase& c = GetParam();
  gMission = c.mission;
  // A long shot from a placed matrix holds the view through the frames.
  dcamReset();
  std::unique_ptr<test_support::PlacedShot> shot;
  if (c.directorCam) shot = std::make_unique<test_support::PlacedShot>(100.0f);
  ASSERT_EQ(gDirectorCamActive, c.directorCam);
  LEVEL_OBJECT* d = makeDeviceNear(c.itemX);
  ASSERT_NE(d, nullptr);
  const std::vector<std::string> seen = trace(d, 60);
  dcamReset();
  gWorldFlags &= ~0xF0000u;
  ASSERT_GE(seen.size(), 2u) << ::testing::PrintToString(seen);
  EXPECT_EQ(seen[0], "secStart3");
  EXPECT_EQ(seen[1], c.settles) << c.what << ": " << ::testing::PrintToString(seen);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceUsableNear,
    ::testing::Values(UsableCase{"itemNear", 2, 4.5f, 0, "uniAlertIdle1"},
                      UsableCase{"itemFar", 2, 5.5f, 0, "secRouteChoose"},
                      UsableCase{"missionOneWithoutADirectorCamera", 1, 4.5f, 0, "secRouteChoose"},
                      UsableCase{"missionOneUnderADirectorCamera", 1, 4.5f, 1, "uniAlertIdle1"}),
    [](const ::testing::TestParamInfo<UsableCase>& i) { return std::string(i.param.what); });

// An alerted device that spots the hero in front of it waits on him and, with no message to
// give, pauses; a hit is always a kill: the hero's blow from in front marks a type 5 device and
// drops it forward, a blow from behind drops it the other way.
TEST_F(SecurityDevice, SpotsTheHeroAndFallsToAnyHit) {
  LEVEL_OBJECT* d = makeDevice(5, 50);
  ASSERT_NE(d, nullptr);
  trace(d, 120);
  ASSERT_EQ(name(d), "secAlerted");
  place(hero, 6, 0, 0);
  const std::vector<std::string> seen = trace(d, 120);
  EXPECT_TRUE(test_support::inOrder(seen, {"secAlerted", "secChaseWait", "secPatrolPause"}))
      << ::testing::PrintToString(seen);

  const CS_CALLBACK* hit = controlStateCallback(d->ai->stateDef->hit, CS_CB_DEF_HIT);
  ASSERT_NE(hit, nullptr);
  EXPECT_STREQ(hit->name, "securityHitByHero");
  EXPECT_EQ(hit->hit(d, hero, 0, 0), 1);
  EXPECT_EQ(d->health, 0.0f);
  EXPECT_TRUE(d->stateFlags & (1u << 21)) << "the hero's blow";
  EXPECT_EQ(name(d), "uniDeathFall") << "struck from in front";
  place(hero, 0, 0, 0);
  d->health = 10;
  EXPECT_EQ(hit->hit(d, hero, 0, 0), 1);
  EXPECT_EQ(name(d), "aiState013") << "struck from behind";
  EXPECT_EQ(d->health, 0.0f);
}

namespace {
// The security view through the game's frame: a script puts three cameras into it; a second
// camera of the scene shows each in turn for five seconds from its head; destroying the shown one
// moves the view on at once; a second script ends the view and the render camera lets go of it.
class SecurityView : public Security {
 protected:
  void startView() {
    MissionWriter m = cameraMission(0);
    const int32_t type = m.characters[2].type;
    m.addCharacter("camera2", type, 6, 0, 0, 0);
    m.addCharacter("camera3", type, 8, 0, 0, 0);
    toollib::ScriptAsm on;
    on.character(2).cmd(86).character(3).cmd(86).character(4).cmd(86).ret();
    onScript = m.addScript(on);
    toollib::ScriptAsm off;
    off.cmd(87).ret();
    offScript = m.addScript(off);
    start(m);
    for (int32_t i : {3, 4}) {
      devices.push_back(Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, i), 0, nullptr));
      ASSERT_NE(devices.back(), nullptr);
      if (devices.back()->ai) devices.back()->ai->currentState = &kStill;
    }
    devices.insert(devices.begin(), cam);
    place(hero, 4, -3, 0);
    securityReset();
  }
  void runScript(int32_t script) {
    ASSERT_NE(scriptStart(&gScriptExecutor, script, script, nullptr, 1, 0), nullptr);
  }
  // The device the view shows now, by where the view's task stands.
  int32_t shownByPlace() const {
    const SCENE_OBJECT* task = securityViewTask();
    if (!task) return -1;
    const float x = task->placement[gMatrixBuffer & 1].m[12];
    for (size_t i = 0; i < devices.size(); ++i)
      if (devices[i] && std::fabs(x - 2.0f * float(i) - 4.0f) < 0.9f) return int32_t(i);
    return -2;
  }
  int32_t onScript = 0, offScript = 0;
  std::vector<LEVEL_OBJECT*> devices;
};

TEST_F(SecurityView, ShowsEachDeviceInTurnAndMovesOnWhenTheShownOneGoes) {
  startView();
  runScript(onScript);
  run(2);
  ASSERT_EQ(securityViewCount(), 3);
  CAMERA* c = securityViewCamera();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(gCurrentCamera->securityCamera, c) << "the render camera shows it";
  EXPECT_EQ(c->viewportWidth, 512);
  EXPECT_EQ(c->viewportHeight, 512);
  EXPECT_TRUE(c->flags & CAMERA_ACTIVE) << "drawn once placed";
  for (LEVEL_OBJECT* d : devices) EXPECT_TRUE(d->ai->charFlags & SECCAM_IN_VIEW_LIST);
  EXPECT_EQ(shownByPlace(), securityShownIndex());
  // Its timer starts full, so the first frame has already moved on to the second device; then
  // five seconds each, in order, and round again.
  std::vector<int32_t> order = {securityShownIndex()};
  float onFor = 0, longest = 0;
  for (int f = 0; f < 60 * 16; ++f) {
    const float dt = run(1);
    if (securityShownIndex() != order.back()) {
      longest = std::max(longest, onFor);
      onFor = 0;
      order.push_back(securityShownIndex());
    } else {
      onFor += dt;
    }
    ASSERT_EQ(shownByPlace(), securityShownIndex()) << "the view stands at the shown device";
  }
  EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 0, 1}));
  EXPECT_NEAR(longest, 5.0f, 0.05f);
  // The shown device is destroyed: the view moves on at its next frame.
  const int32_t shown = securityShownIndex();
  LEVEL_OBJECT* gone = devices[size_t(shown)];
  gone->linkWord |= LOBJ_LINK_DESTROYED;
  run(1);
  EXPECT_EQ(securityViewCount(), 2);
  EXPECT_NE(shownByPlace(), shown);
  gone->linkWord &= ~LOBJ_LINK_DESTROYED;
  // The script ends the view: the render camera lets go of its picture.
  runScript(offScript);
  run(2);
  EXPECT_EQ(securityViewCount(), 0);
  EXPECT_EQ(securityViewCamera(), nullptr);
  EXPECT_EQ(securityViewTask(), nullptr);
  EXPECT_EQ(gCurrentCamera->securityCamera, nullptr);
  run(4);  // the dying camera is reaped with the frames
}

// When every device has gone the view ends itself; a render camera showing a picture that is
// not the view's is a bad clean-up.
TEST_F(SecurityView, EndsWhenEmptyAndRefusesABadCleanup) {
  startView();
  runScript(onScript);
  run(2);
  ASSERT_NE(securityViewCamera(), nullptr);
  for (LEVEL_OBJECT* d : devices) d->linkWord |= LOBJ_LINK_DESTROYED;
  run(1);
  for (LEVEL_OBJECT* d : devices) d->linkWord &= ~LOBJ_LINK_DESTROYED;
  EXPECT_EQ(securityViewCount(), 0);
  EXPECT_EQ(securityViewCamera(), nullptr);
  EXPECT_EQ(gCurrentCamera->securityCamera, nullptr);
  run(4);
  // Another picture on the render camera.
  SCENE_OBJECT* other = objectCreate(&scene, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  CAMERA* monitor = cameraCreate(other);
  gCurrentCamera->securityCamera = monitor;
  EXPECT_FATAL(securityFree(), "Bad security camera cleanup");
  gCurrentCamera->securityCamera = nullptr;
  cameraDestroy(monitor);
  objectDestroy(other);
  run(4);
}
}  // namespace

namespace {
// The scripted orders through the game's frame: fire at a group's members in turn, fire into a
// box, the rise, the script's alarm point and the spawner's command.
class SecurityOrders : public Security {
 protected:
  // The camera mission with three targets in room 0 (the middle one never made) in a group, a
  // bounding box ahead of the guard and one beside him, and the script given.
  MissionWriter ordersMission() {
    MissionWriter m = cameraMission(0);
    const int32_t grunt = m.characters[1].type;
    for (int i = 0; i < 3; ++i) targets.push_back(m.addCharacter("target" + std::to_string(i), grunt, 2.0f + float(i), 0, 6, 0));
    targetGroup = m.addCharacterGroup(targets);
    emptyGroup = m.addCharacterGroup({targets[1]});
    MissionWriter::Box ahead;
    ahead.subject = m.addObject(3, 0, 8, 0);
    ahead.min[0] = -1, ahead.min[1] = 0, ahead.min[2] = -0.5f;
    ahead.max[0] = 1, ahead.max[1] = 2, ahead.max[2] = 0.5f;
    m.boxes.push_back(ahead);
    MissionWriter::Box beside = ahead;
    beside.subject = m.addObject(8, 0, 0, 0);
    m.boxes.push_back(beside);
    return m;
  }
  void begin(MissionWriter& m, toollib::ScriptAsm code) {
    script = m.addScript(code.ret());
    start(m);
    for (int i : {0, 2}) {
      LEVEL_OBJECT* t = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, targets[size_t(i)]), -1,
                                          nullptr, nullptr);
      ASSERT_NE(t, nullptr);
      t->ai->currentState = &kStill;
      made.push_back(t);
    }
    place(hero, 18, 0, 1);
  }
  void go() { ASSERT_NE(scriptStart(&gScriptExecutor, script, script, nullptr, 1, 0), nullptr); }
  static toollib::ScriptAsm& chargroup(toollib::ScriptAsm& a, int32_t g) { return a.ref(29, g); }
  std::vector<int32_t> targets;
  std::vector<LEVEL_OBJECT*> made;
  int32_t targetGroup = 0, emptyGroup = 0, script = 0;
};

// Fire at a group: the first made member, then every second the next made one (the missing one
// passed over, round again from the start) until the limit; a target destroyed is replaced the
// next frame; past the limit nobody new is taken.
TEST_F(SecurityOrders, FireAtAGroupTakesItsMadeMembersInTurn) {
  MissionWriter m = ordersMission();
  toollib::ScriptAsm code;
  code.character(1);
  chargroup(code, targetGroup).immf(1.0f).immf(4.5f).immf(60.0f).cmd(163);
  begin(m, code);
  go();
  run(1);
  EXPECT_EQ(name(guard), "aiState209") << "under the order";
  std::vector<LEVEL_OBJECT*> chosen = {stateAiData(guard)->chosen};
  for (int f = 0; f < 60 * 3 + 30; ++f) {
    run(1);
    if (stateAiData(guard)->chosen != chosen.back()) chosen.push_back(stateAiData(guard)->chosen);
  }
  EXPECT_EQ(chosen, (std::vector<LEVEL_OBJECT*>{made[0], made[1], made[0], made[1]}));
  // The one fired at now is destroyed: the next frame moves on to the other.
  LEVEL_OBJECT* shot = stateAiData(guard)->chosen;
  LEVEL_OBJECT* other = shot == made[0] ? made[1] : made[0];
  levelObjectDestroy(shot);
  run(1);
  EXPECT_EQ(stateAiData(guard)->chosen, other);
  // Past the limit the order has ended: the one fired at no longer changes.
  run(60);
  LEVEL_OBJECT* last = stateAiData(guard)->chosen;
  run(150);
  EXPECT_EQ(stateAiData(guard)->chosen, last) << "the limit ends the order";
}

// A group none of whose members is made gives no order.
TEST_F(SecurityOrders, FireAtAGroupOfMissingMembersDoesNothing) {
  MissionWriter m = ordersMission();
  toollib::ScriptAsm code;
  code.character(1);
  chargroup(code, emptyGroup).immf(1.0f).immf(4.5f).immf(60.0f).cmd(163);
  begin(m, code);
  go();
  run(2);
  EXPECT_EQ(name(guard), "still");
  EXPECT_EQ(suppNextGroupMember(test_support::missionRecordAddress(MT_CHARGROUP, emptyGroup), nullptr), nullptr);
}

// Fire into a box: the order keeps the box and its values, the box-fire state takes over; the
// aim falls across the box's half from its placement; the line of fire meets the box ahead and
// not the one beside; a character without a box has none.
TEST_F(SecurityOrders, FireIntoABoxAimsAcrossIt) {
  MissionWriter m = ordersMission();
  toollib::ScriptAsm code;
  code.character(1).ref(34, 0).immf(3.0f).immf(50.0f).immf(20.0f).cmd(165);
  begin(m, code);
  go();
  run(1);
  const AI_FIRE_ORDER* f = aiObjectFireOrder(guard);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->box, missionRecord(gMissionRoot, MT_BBOX, 0));
  EXPECT_FLOAT_EQ(f->duration, 3.0f);
  EXPECT_FLOAT_EQ(f->accuracy, 0.5f);
  EXPECT_FLOAT_EQ(f->second, 0.2f);
  EXPECT_EQ(aiHasNoCurveBox(guard, nullptr), 0);
  EXPECT_EQ(aiHasNoCurveBox(hero, nullptr), 1);
  EXPECT_EQ(name(guard).rfind("aiState21", 0), 0u) << name(guard);
  float lowX = 99, highX = -99, lowZ = 99, highZ = -99;
  for (int i = 0; i < 400; ++i) {
    xmathVector p;
    aiObjectBoxFireTarget(guard, test_support::missionRecordAddress(MT_BBOX, 0), &p);
    lowX = std::min(lowX, p.x), highX = std::max(highX, p.x);
    lowZ = std::min(lowZ, p.z), highZ = std::max(highZ, p.z);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
  }
  EXPECT_GE(lowX, 3.0f);
  EXPECT_LT(highX, 4.0f);
  EXPECT_GT(highX - lowX, 0.8f) << "spread across";
  EXPECT_GE(lowZ, 8.0f);
  EXPECT_LT(highZ, 8.5f);
  xmathVector ahead;
  aiObjectBoxFireTarget(guard, nullptr, &ahead);
  const xmathMatrix& g = guard->sceneObject->placement[gMatrixBuffer & 1];
  const float sight = stateAiGetSightRange(guard);
  EXPECT_NEAR(ahead.x, g.m[12] + g.m[8] * sight, 1e-3f) << "straight ahead at the sight range";
  EXPECT_NEAR(ahead.z, g.m[14] + g.m[10] * sight, 1e-3f);
  // Facing along +z the box ahead is met; turned along +x it is the one beside.
  struct Case {
    int32_t box;
    float heading;  // 0: along +z
    int32_t met;
  } cases[] = {{0, 0, 1}, {1, 0, 0}, {0, 1.5707964f, 0}, {1, 1.5707964f, 1}};
  for (const Case& c : cases) {
    AI_FIRE_ORDER* order = const_cast<AI_FIRE_ORDER*>(aiObjectFireOrder(guard));
    order->box = missionRecord(gMissionRoot, MT_BBOX, c.box);
    for (int b = 0; b < 2; ++b) {
      xmathMatrix& p = guard->sceneObject->placement[b];
      const float s = std::sin(c.heading), co = std::cos(c.heading);
      p.m[0] = co, p.m[1] = 0, p.m[2] = -s;
      p.m[8] = s, p.m[9] = 0, p.m[10] = co;
      p.m[12] = 3, p.m[13] = 0, p.m[14] = 0;
    }
    EXPECT_EQ(aiCurveBoxAhead(guard), c.met) << c.box << " " << c.heading;
    EXPECT_EQ(aiCurveBoxNotAhead(guard, nullptr), 1 - c.met);
  }
}

// Fire into a box on the move: the box-fire states walk the guard along the mission curve whose
// end lies within reach of him, from that end at 1.5 a second, while he fires; the walk holds
// through the states' changes and stops at the curve's far end; once the order's time is up he
// walks no more. A curve farther than the reach (or none) leaves him firing where he stands.
struct CurveMoveCase {
  float guardX, guardZ;  // where the guard stands when the order comes
  bool walks;
  float nearX = 3, farX = 0;  // the end he starts from and the one he walks to
};
class SecurityCurveMove : public SecurityOrders, public ::testing::WithParamInterface<CurveMoveCase> {
 protected:
  void SetUp() override {
    withFloors = true;  // the guard stands on the floor the curves run along
    SecurityOrders::SetUp();
  }
};
TEST_P(SecurityCurveMove, FireIntoABoxWalksTheCurveWithinReach) {
  const CurveMoveCase k = GetParam();
  MissionWriter m = ordersMission();
  // The near curve runs from (3, 0, 1) to (0, 0, 1), 3.0 long (a guard nearer its last end walks it
  // backwards); the far one lies across the room.
  m.curves.push_back(MissionWriter::Curve::line("walk", {3, 0, 1}, {0, 0, 1}, 0));
  m.curves.push_back(MissionWriter::Curve::line("far", {9, 0, 6}, {12, 0, 6}, 0));
  toollib::ScriptAsm code;
  code.character(1).ref(34, 0).immf(3.0f).immf(50.0f).immf(20.0f).cmd(165);
  begin(m, code);
  dcamMeasureAllCurves();  // as the mission start does
  place(guard, k.guardX, k.guardZ, 0);
  go();
  std::vector<xmathVector> track;
  std::vector<std::string> states;
  float t = 0, reachedAt = -1;
  for (int f = 0; f < 60 * 4; ++f) {
    t += run(1);
    const xmathMatrix& g = guard->sceneObject->placement[gMatrixBuffer & 1];
    track.push_back({g.m[12], g.m[13], g.m[14]});
    if (states.empty() || states.back() != name(guard)) states.push_back(name(guard));
    if (reachedAt < 0 && std::fabs(g.m[12] - k.farX) < 0.03f && std::fabs(g.m[14] - 1) < 0.02f) reachedAt = t;
  }
  std::string seen;
  for (const std::string& s : states) seen += s + " ";
  SCOPED_TRACE(seen);
  EXPECT_NE(seen.find("aiState21"), std::string::npos) << "the box fire ran";
  if (!k.walks) {
    for (const xmathVector& p : track) {
      EXPECT_NEAR(p.x, k.guardX, 0.05f);
      EXPECT_NEAR(p.z, k.guardZ, 0.05f);
    }
    EXPECT_EQ(aiObjectCurveMoving(guard), 0);
    return;
  }
  // He steps onto the curve's near end as the moving state begins, then walks along its line at
  // walking pace, the whole way in two seconds, and stands at the far end once the walk is done.
  size_t from = 0;
  while (from < track.size() && std::fabs(track[from].z - 1) > 1e-3f) ++from;
  ASSERT_LT(from, track.size());
  EXPECT_LE(from, 40u) << "the walk starts as the box fire begins";
  const float dir = k.farX > k.nearX ? 1.0f : -1.0f;
  EXPECT_NEAR(track[from].x, k.nearX + dir * 1.5f / 60.0f, 0.03f) << "from the near end";
  float furthest = 0;
  for (size_t i = from; i < track.size(); ++i) {
    EXPECT_NEAR(track[i].z, 1.0f, 1e-3f) << i;
    EXPECT_GE(track[i].x, -1e-3f) << i;
    EXPECT_LE(track[i].x, 3.0f + 1e-3f) << i;
    if (i > from) furthest = std::max(furthest, std::hypot(track[i].x - track[i - 1].x, track[i].z - track[i - 1].z));
  }
  EXPECT_LE(furthest, 1.5f / 60.0f * 1.1f) << "no jumps along the way";
  ASSERT_GT(reachedAt, 0) << "the far end is reached";
  EXPECT_NEAR(reachedAt - float(from) / 60.0f, 2.0f, 0.1f);
  EXPECT_EQ(aiObjectCurveMoving(guard), 0) << "the walk has ended";
  EXPECT_NEAR(track.back().x, k.farX, 0.03f);
  EXPECT_EQ(name(guard).rfind("aiState21", 0), 0u) << "still firing into the box";
}
INSTANTIATE_TEST_SUITE_P(Reach, SecurityCurveMove,
                         ::testing::Values(CurveMoveCase{3, 0, true}, CurveMoveCase{3, 2.9f, true},
                                           CurveMoveCase{0.5f, 0, true, 0, 3}, CurveMoveCase{3, -1.2f, false},
                                           CurveMoveCase{6, 0, false}));

// The rise lifts the object 2.35 over five seconds and ends a tenth of a second later.
TEST_F(SecurityOrders, TheRiseLiftsTheObjectOverFiveSeconds) {
  MissionWriter m = ordersMission();
  toollib::ScriptAsm code;
  code.character(3).cmd(222);
  begin(m, code);
  LEVEL_OBJECT* o = made[0];
  go();
  float t = 0, highest = 0, atHalf = -1;
  for (int f = 0; f < 60 * 6; ++f) {
    t += run(1);
    const float y = o->sceneObject->placement[gMatrixBuffer & 1].m[13];
    highest = std::max(highest, y);
    if (atHalf < 0 && t >= 2.5f) atHalf = y;
  }
  EXPECT_NEAR(atHalf, 2.35f * 0.5f, 0.05f);
  EXPECT_NEAR(highest, 2.35f, 0.02f);
  EXPECT_LE(highest, 2.35f);
}

// The script's alarm point: made at the object, operated with its character: red alert, the
// klaxon task running for that point.
TEST_F(SecurityOrders, TheScriptsAlarmPointRaisesRed) {
  MissionWriter m = ordersMission();
  toollib::ScriptAsm code;
  code.character(2).imm(1).imm(2).imm(3).cmd(71);
  begin(m, code);
  go();
  run(2);
  EXPECT_EQ(gAlarmLevel, 3);
  EXPECT_EQ(gActiveAlarmPoint, aiObjectScriptAlarmPoint());
  ASSERT_NE(aiObjectKlaxonTask(), nullptr);
  EXPECT_EQ(aiObjectKlaxonTask()->character, cam);
  Mission_ResetAlarm();
  run(2);
  EXPECT_EQ(gActiveAlarmPoint, nullptr);
}

// The spawner's command: an immediate one brings its count in at once, even in the hero's view.
TEST_F(SecurityOrders, AnImmediateSpawnerFromTheScriptSpawnsInView) {
  MissionWriter m = ordersMission();
  const int32_t a = m.addCharacter("late0", m.characters[1].type, 1, 0, -2, 0);
  const int32_t b = m.addCharacter("late1", m.characters[1].type, 1, 0, -2, 0);
  const int32_t spawnAt = m.addCharacter("spawnpoint", m.characters[1].type, 6, 0, 1, 0);
  const int32_t late = m.addCharacterGroup({a, b});
  toollib::ScriptAsm code;
  code.character(spawnAt);
  chargroup(code, late).imm(2).imm(1).imm(0).cmd(67);
  begin(m, code);
  view({6, 1.5f, -4.8f}, 0, 1.5707964f, 0);  // looking straight at the spawn point
  go();
  run(1);
  for (int32_t i : {a, b}) {
    LEVEL_OBJECT* o = Mission_CharacterObject(test_support::missionRecordAddress(MT_CHARACTER, i));
    ASSERT_NE(o, nullptr) << i;
    EXPECT_NEAR(o->sceneObject->placement[gMatrixBuffer & 1].m[12], 6.0f, 0.5f);
  }
}
}  // namespace

// The bridges of the 11002 loop: a soldier's are the fight's lead states, a device's its own.
TEST_F(SecurityDevice, TheDevicesBridgeTheirPatrolLoopThroughTheirOwnLeadStates) {
  const CONTROL_STATE loop = {"loop", 11002, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
  struct Case {
    int32_t typeId;
    const char* in;
    const char* out;
  } cases[] = {{1, "fightState49", "fightState48"}, {3, "securityLeadIn11001", "securityLeadOut11003"},
               {5, "securityLeadIn11001", "securityLeadOut11003"}, {6, "securityLeadIn11001", "securityLeadOut11003"},
               {21, "fightState49", "fightState48"}};
  for (const Case& c : cases) {
    LEVEL_OBJECT o;
    AI_DATA ai;
    o.ai = &ai;
    o.typeId = c.typeId;
    ai.currentState = &loop;
    ASSERT_NE(stateAiBridgeIn(&o, &loop), nullptr);
    EXPECT_STREQ(stateAiBridgeIn(&o, &loop)->name, c.in) << c.typeId;
    EXPECT_STREQ(stateAiBridgeOut(&o, nullptr)->name, c.out) << c.typeId;
    o.ai = nullptr;
  }
  // Through the frame: a tough type 6 device let onto its patrols goes in through its lead-in.
  LEVEL_OBJECT* d = makeDevice(6, 80);
  ASSERT_NE(d, nullptr);
  d->stateFlags &= ~(1u << 29);
  const std::vector<std::string> seen = trace(d, 120);
  EXPECT_TRUE(test_support::inOrder(seen, {"secPatrolChoose", "securityLeadIn11001", "secPatrolA"}))
      << ::testing::PrintToString(seen);
}

// A destroyed character leaves every mission object that names it as made, and the list.
TEST_F(Security, ADestroyedCharacterIsForgottenByEveryMissionObject) {
  MissionWriter m = cameraMission(0);
  const int32_t other = m.addObject(5, 0, 0, 0);
  start(m);
  LEVEL_OBJECT** own = Mission_CreatedSlot(test_support::missionRecordAddress(MT_OBJECT, m.characters[1].object));
  LEVEL_OBJECT** named = Mission_CreatedSlot(test_support::missionRecordAddress(MT_OBJECT, other));
  ASSERT_NE(own, nullptr);
  ASSERT_NE(named, nullptr);
  ASSERT_EQ(*own, guard);
  *named = guard;  // a second record naming the same character
  run(1);
  levelObjectDestroy(guard);
  EXPECT_EQ(*own, nullptr);
  EXPECT_EQ(*named, nullptr);
  for (int32_t i = 0; i < gCharacterCount; ++i) EXPECT_NE(gCharacterList[i], guard);
  EXPECT_NE(*Mission_CreatedSlot(test_support::missionRecordAddress(MT_OBJECT, m.characters[2].object)), nullptr)
      << "the others stay";
  run(2);
}

// An object is guarded while a listed character within 2.0 of it stands in a guarding state.
TEST_F(Security, AnObjectIsGuardedByANearCharacterInAGuardingState) {
  start(cameraMission(0));
  const CONTROL_STATE guarding = {"guarding", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0x80};
  struct Case {
    float x;
    const CONTROL_STATE* state;
    uint32_t guarded;
  } cases[] = {{5.5f, &guarding, 1}, {5.9f, &guarding, 1}, {6.3f, &guarding, 0}, {5.5f, &kStill, 0}};
  for (const Case& c : cases) {
    place(guard, c.x, 0, 0);
    guard->ai->currentState = c.state;
    EXPECT_EQ(Mission_IsObjectGuarded(cam), c.guarded) << c.x << " " << c.state->name;
  }
  guard->ai->currentState = &kStill;
}

// The gun zone of the hero's room: the first whose box meets a sphere of 1.0 around him; none
// in another room or away from every box; while the game camera has no fight focus the frame
// tracks none.
TEST_F(Security, TheHerosGunZoneIsTheFirstBoxWithinReach) {
  MissionWriter m = cameraMission(0);
  m.roomGunZones.resize(2);
  m.roomGunZones[0].push_back({2, 0, -1, 4, 2, 1});
  m.roomGunZones[0].push_back({3, 0, -1, 8, 2, 1});
  start(m);
  const uint32_t zones = uint32_t(missionPointer(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_ROOM, 0)) + 44));
  struct Case {
    float x, z;
    int16_t room;
    int32_t zone;  // -1 none
  } cases[] = {{3, 0, 0, 0}, {6, 0, 0, 1}, {4.9f, 0, 0, 0}, {8.9f, 0, 0, 1}, {9.5f, 0, 0, -1},
               {3, 2.5f, 0, -1}, {3, 0, 1, -1}};
  for (const Case& c : cases) {
    place(hero, c.x, c.z, c.room);
    void* expected = c.zone < 0 ? nullptr : missionAddress(gMissionRoot, zones + 100 * uint32_t(c.zone));
    EXPECT_EQ(Mission_FindGunZoneOfHero(), expected) << c.x << " " << c.z << " " << c.room;
  }
  place(hero, 3, 0, 0);
  run(2);
  EXPECT_EQ(gHeroGunZone, nullptr) << "no fight focus";
}

// With "Show Camera Bounding Boxes" on, the world update draws the boxes of the hero's room's gun
// zones (their twelve edges each, colour 255); off, or with the hero in a room without zones,
// none.
TEST_F(Security, TheFrameDrawsTheHerosRoomsGunZonesUnderTheCameraBoxesSwitch) {
  MissionWriter m = cameraMission(0);
  m.roomGunZones.resize(2);
  m.roomGunZones[0].push_back({2, 0, -1, 4, 2, 1});
  m.roomGunZones[0].push_back({5, 0, -1, 8, 3, 1});
  start(m);
  // The edges recorded this pass whose two ends are corners of the box.
  auto edges = [](const float box[6]) {
    auto corner = [box](const float* p) {
      for (int k = 0; k < 3; ++k)
        if (std::fabs(p[k] - box[k]) > 1e-4f && std::fabs(p[k] - box[3 + k]) > 1e-4f) return false;
      return true;
    };
    int n = 0;
    for (const PRIM_POOLS& pool : gPrimPools)
      for (uint32_t i = 0; i < pool.lineCount; ++i)
        if (pool.lines[i].colour0 == 255 && corner(pool.lines[i].p0) && corner(pool.lines[i].p1)) ++n;
    return n;
  };
  const float first[6] = {2, 0, -1, 4, 2, 1}, second[6] = {5, 0, -1, 8, 3, 1};
  struct Case {
    int32_t on;
    int16_t room;
    int drawn;  // edges of each box
  } cases[] = {{1, 0, 12}, {0, 0, 0}, {1, 1, 0}};
  for (const Case& c : cases) {
    gShowCameraBoxes = c.on;
    place(hero, c.room ? 18 : 3, 0, c.room);
    run(2);  // the two render lists each hold one pass's lines
    EXPECT_EQ(edges(first), 2 * c.drawn) << c.on << " " << c.room;
    EXPECT_EQ(edges(second), 2 * c.drawn) << c.on << " " << c.room;
  }
  gShowCameraBoxes = 0;
}
