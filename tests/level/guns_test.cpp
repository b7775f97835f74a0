// Sentry guns, burst timers, laser sights, floor guns and the gun commands of the scripts, in the
// game's own frame at 1/60 s on a corridor mission of our writer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstdlib>
#include <string>
#include <vector>

#include "ai/weapons.h"
#include "core/pending.h"
#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/gun_room.h"
#include "support/calls.h"
#include "level/RUNPARSE.h"
#include "render/Print.h"

namespace {
using gun_test::GunRoom;
using toollib::MissionWriter;
using toollib::ScriptAsm;

class Guns : public GunRoom {
 protected:
  // The sentry at (2, 0) facing +x (it rises 2 back, to x 0), the hero 8 in front of it.
  void startWithSentry(MissionWriter m = corridor()) {
    addSentry(m, 2, 0, 1.5707964f);
    start(m);
    gun = gunObject(0);
    ASSERT_NE(gun, nullptr);
    sentry = gunSentryOf(gun);
    ASSERT_NE(sentry, nullptr);
    place(hero, 10, 0, 1);
  }
  // Red alert raises the guns; answers frames until the gun is up.
  int raise() {
    Mission_SetAlarmLevel(hero, 3, nullptr, -1);
    int frames = 0;
    while (sentry->state == SENTRY_RISING && frames < 600) run(1), ++frames;
    return frames;
  }
  // The distance of the hero's centre from the muzzle with the hero at x along the corridor's axis.
  void heroAtDistance(float d) {
    const float dy = sentry->targetCentre[1] - sentry->muzzlePos.y;
    const float dz = sentry->targetCentre[2] - sentry->muzzlePos.z;
    const float offset = sentry->targetCentre[0] - hero->sceneObject->placement[gMatrixBuffer & 1].m[12];
    const float x = sentry->muzzlePos.x + std::sqrt(d * d - dy * dy - dz * dz) - offset;
    place(hero, x, 0, 1);
  }
  LEVEL_OBJECT* gun = nullptr;
  SENTRY_GUN* sentry = nullptr;
};

TEST_F(Guns, ASentryGunIsMadeFromItsRecordAndRisesOnRedAlert) {
  startWithSentry();
  EXPECT_EQ(gun->kind, SENTRY_GUN_KIND);
  EXPECT_EQ(sentry->state, SENTRY_DORMANT);
  EXPECT_EQ(sentry->hitPoints, 10) << "the record's damage";
  EXPECT_TRUE(sentry->gunFlags & SENTRY_TARGETS_PLAYER);
  run(30);
  EXPECT_EQ(sentry->state, SENTRY_DORMANT) << "dormant until red alert";
  const int frames = raise();
  EXPECT_EQ(sentry->state, SENTRY_SEARCHING);
  EXPECT_GT(frames, 60) << "2 units at 1.0 at most, accelerating at 0.4";
  EXPECT_NEAR(gun->sceneObject->placement[gMatrixBuffer & 1].m[12], 0.0f, 0.02f);
  EXPECT_EQ(sentry->target, hero);
}

TEST_F(Guns, ADormantGunIgnoresHitsAndASpentOneOnlyGlows) {
  startWithSentry();
  struct Case {
    uint8_t state;
    int8_t hitPointsAfter;
    uint8_t stateAfter;
  };
  for (const Case c : {Case{SENTRY_DORMANT, 10, SENTRY_DORMANT}, Case{SENTRY_SPENT, 10, SENTRY_SPENT},
                       Case{SENTRY_SEARCHING, 9, SENTRY_SEARCHING}}) {
    SCOPED_TRACE(int(c.state));
    sentry->state = c.state;
    sentry->hitPoints = 10;
    gun->colourPulse = COLOUR_PULSE{};
    const xmathVector at{2, 1, 0};
    gunClawHit(gun, &at);
    EXPECT_EQ(sentry->hitPoints, c.hitPointsAfter);
    EXPECT_EQ(sentry->state, c.stateAfter);
  }
  // The last hit point retracts the gun for good.
  sentry->state = SENTRY_SEARCHING;
  sentry->hitPoints = 1;
  gunTakeDamage(gun, 1);
  EXPECT_EQ(sentry->state, SENTRY_RETRACTING);
  run(400);
  EXPECT_EQ(sentry->state, SENTRY_SPENT);
}

// Reach: 20 until reached, then up to 21; four times as far without the player bit.
TEST_F(Guns, TheReachHoldsFrom20_5To21OnceReached) {
  startWithSentry();
  raise();
  struct Step {
    float distance;
    uint8_t inRange;
  };
  for (const Step s : {Step{20.5f, 0}, Step{19.5f, 1}, Step{20.5f, 1}, Step{20.95f, 1}, Step{21.1f, 0}, Step{20.5f, 0}}) {
    SCOPED_TRACE(s.distance);
    for (int f = 0; f < 3; ++f) heroAtDistance(s.distance), run(1);
    EXPECT_EQ(sentry->inRange, s.inRange);
  }
  sentry->gunFlags &= ~SENTRY_TARGETS_PLAYER;
  sentry->target = hero;
  for (const Step s : {Step{79.0f, 1}, Step{85.0f, 0}}) {
    SCOPED_TRACE(s.distance);
    for (int f = 0; f < 3; ++f) heroAtDistance(s.distance), sentry->target = hero, run(1);
    EXPECT_EQ(sentry->inRange, s.inRange) << "four times the range";
  }
}

// The gun sees the hero, settles its aim with a laser sight and fires bursts: the first of the
// 15 shots set before the record applies, later ones of the record's 4.
TEST_F(Guns, TheFirstBurstHas15ShotsAndLaterOnesTheRecords) {
  startWithSentry();
  raise();
  pinHero(8, 0);
  std::vector<int> bursts;
  int shots = 0, prevLeft = sentry->burst.shotsLeft;
  bool prevReload = false, sighted = false;
  for (int f = 0; f < 60 * 12 && bursts.size() < 3; ++f) {
    run(1);
    sighted = sighted || gLaserSightCount > 0;
    const int left = sentry->burst.shotsLeft;
    const bool reloading = sentry->burst.reloadCountdown > 0;
    if (prevReload && !reloading) prevLeft = sentry->burst.shotsPerBurst;  // a new burst, maybe shot at once
    if (left < prevLeft) shots += prevLeft - left;
    if (reloading && !prevReload) bursts.push_back(shots), shots = 0;
    prevLeft = left, prevReload = reloading;
  }
  EXPECT_TRUE(sighted) << "a laser sight while the aim settles";
  ASSERT_GE(bursts.size(), 2u);
  EXPECT_EQ(bursts[0], 15);
  EXPECT_EQ(bursts[1], 4);
}

TEST_F(Guns, ASightingWithinHalfASecondOfAnothersWaits) {
  MissionWriter m = corridor();
  addSentry(m, 2, 2, 1.5707964f);
  startWithSentry(m);
  SENTRY_GUN* other = gunSentryOf(gunObject(0)) == sentry ? gunSentryOf(gunObject(1)) : gunSentryOf(gunObject(0));
  ASSERT_NE(other, nullptr);
  raise();
  while (other->state == SENTRY_RISING) run(1);
  pinHero(8, 1);
  // The first of the two to see the hero takes the throttle; the other waits at least 0.5 s.
  float firstSeen = -1, secondSeen = -1;
  for (int f = 0; f < 240 && secondSeen < 0; ++f) {
    run(1);
    const int seeing = int(sentry->sees) + int(other->sees);
    if (seeing >= 1 && firstSeen < 0) firstSeen = gWorldTime;
    if (seeing == 2) secondSeen = gWorldTime;
  }
  ASSERT_GE(firstSeen, 0);
  ASSERT_GE(secondSeen, 0);
  EXPECT_GE(secondSeen - firstSeen, 0.5f - 1e-4f);
}

TEST_F(Guns, ASeventhLaserSightIsNotQueued) {
  gunClearLaserSights();
  const xmathVector at{0, 0, 0};
  for (int i = 0; i < 7; ++i) gunQueueLaserSight(nullptr, &at, nullptr, 0.1f * float(i), 1.5f);
  EXPECT_EQ(gLaserSightCount, 6);
  EXPECT_FLOAT_EQ(gLaserSights[5].time, 0.5f) << "the seventh is the one left out";
}

TEST_F(Guns, BurstTimers) {
  GUN_BURST_TIMER t;
  gunInitBurstTimer(&t, 0, 2, 0.1f, 0.5f);
  EXPECT_EQ(t.burstsLeft, 999999) << "0 bursts";
  // One burst of two shots: fires, waits the shot delay, fires, then answers 0 for good.
  gunInitBurstTimer(&t, 1, 2, 0.1f, 0.5f);
  gFrameTime = 1.0f / 60;
  EXPECT_EQ(gunBurstTimerReady(&t), 1u);
  EXPECT_EQ(t.fireNow, 1);
  gunBurstTimerShotFired(&t);
  int frames = 0;
  while (!t.fireNow && frames < 100) gunBurstTimerReady(&t), ++frames;
  EXPECT_NEAR(frames, 6, 1) << "0.1 s at 1/60";
  gunBurstTimerShotFired(&t);
  EXPECT_EQ(t.done, 1);
  for (int f = 0; f < 120; ++f) EXPECT_EQ(gunBurstTimerReady(&t), 0u);
  // A record whose rate of fire is 0 never fires (it would divide by zero).
  MissionWriter m = corridor();
  m.weapons[0].rateOfFire = 0;
  ASSERT_TRUE(test_support::loadMission(m));
  gunInitBurstTimer(&t, 3, 2, 0.1f, 0.5f);
  gunSetBurstTimerFromDef(&t, Weapon_FindRecord("Void_Sentry_Gun"));
  EXPECT_TRUE(std::isfinite(t.shotDelay));
  for (int f = 0; f < 120; ++f) EXPECT_EQ(gunBurstTimerReady(&t), 0u);
}

// ---------------------------------------------------------------- the turret controller

class Turrets : public GunRoom {
 protected:
  // A floor gun (a placed item of type 2) at (15, 0) of room 1, where the hero starts.
  void startWithFloorGun() {
    MissionWriter m = corridor();
    MissionWriter::PlacedItem item;
    item.room = 1;
    item.type = 2;
    item.name = "floorgun";
    item.position[0] = 15;
    m.placedItems.push_back(item);
    start(m);
    const uint32_t room = uint32_t(missionRecord(gMissionRoot, MT_ROOM, 1));
    gun = Mission_GPIObject(missionAddress(gMissionRoot, missionPointer(gMissionRoot, room + 60)));
    ASSERT_NE(gun, nullptr);
    floor = gunFloorGunOf(gun);
    ASSERT_NE(floor, nullptr);
  }
  // Live bullets of the gun.
  int bulletsOf(LEVEL_OBJECT* owner) {
    int n = 0;
    for (PROJECTILE_SLOT* s = gProjectilePool.kinds[PK_BULLET]; s; s = s->kindNext)
      if ((s->flags & PROJECTILE_LIVE) && s->record->owner == owner) ++n;
    return n;
  }
  LEVEL_OBJECT* gun = nullptr;
  FLOOR_GUN* floor = nullptr;
};

// Limits: a target just beyond the yaw window holds the aim at the limit and answers 4.
TEST_F(Turrets, JustBeyondTheYawLimitTheAimHoldsAndAnswers4) {
  startWithFloorGun();
  TURRET_CONTROLLER& c = floor->controller;
  gunSetTurretSweep(&c, 0.0f, -0.5f, 0.5f, 0.0f, -1.0f, 1.0f);
  gunSetTurretTarget(&c, hero->missionEntry);
  struct Case {
    float angle;  // of the hero from the gun's pivot, from +z
    int32_t answer;
  };
  for (const Case k : {Case{0.55f, TURRET_AT_LIMIT}, Case{-0.55f, TURRET_AT_LIMIT}, Case{0.3f, TURRET_TRACKING}}) {
    SCOPED_TRACE(k.angle);
    place(hero, 5 + 4 * std::sin(k.angle), 4 * std::cos(k.angle), 0);  // from the pivot 2 behind the muzzle
    xmathMatrix muzzle;
    xmathIdentityMatrix(&muzzle);
    muzzle.m[12] = 5, muzzle.m[13] = 1, muzzle.m[14] = 2;
    c.yawJoint.current = 0;
    c.sightTimer = 10;  // no sight test now
    EXPECT_EQ(gunUpdateTurretTracking(gun, &c, &muzzle), k.answer);
    if (k.answer == TURRET_AT_LIMIT) {
      EXPECT_TRUE(c.ctrlFlags & TURRET_HELD);
    }
  }
}

// At red alert the gun in the player's room tracks him without seeing him; after 0.8 s of sight
// it fires both barrels: the first burst of 3 shots, the next of the record's 2.
TEST_F(Turrets, AFloorGunFiresBothBarrelsAfterTheFireDelay) {
  startWithFloorGun();
  pinHero(19, 0.5f);  // to the gun's side, outside its sight's cone
  run(2);  // the player's room follows him
  EXPECT_EQ(floor->gunWord & 0x1F, FLOOR_GUN_IDLE) << "watching: the cone does not see him";
  gAlarmLevel = 3;
  run(1);
  EXPECT_EQ(floor->gunWord & 0x1F, FLOOR_GUN_TRACKING);
  float firstShot = -1;
  std::vector<int> bursts;
  int shots = 0, prevLeft = floor->controller.burst.shotsLeft, mostBullets = 0;
  bool prevReload = false;
  const float started = gWorldTime;
  for (int f = 0; f < 60 * 6 && bursts.size() < 2; ++f) {
    run(1);
    const GUN_BURST_TIMER& b = floor->controller.burst;
    const bool reloading = b.reloadCountdown > 0;
    if (prevReload && !reloading) prevLeft = b.shotsPerBurst;
    if (b.shotsLeft < prevLeft) {
      if (firstShot < 0) firstShot = gWorldTime - started, mostBullets = bulletsOf(gun);
      shots += prevLeft - b.shotsLeft;
    }
    if (reloading && !prevReload) bursts.push_back(shots), shots = 0;
    prevLeft = b.shotsLeft, prevReload = reloading;
  }
  ASSERT_GE(firstShot, 0);
  EXPECT_GE(firstShot, 0.8f) << "the fire delay";
  EXPECT_LT(firstShot, 1.5f);
  EXPECT_EQ(mostBullets, 2) << "both barrels";
  ASSERT_GE(bursts.size(), 2u);
  EXPECT_EQ(bursts[0], 3);
  EXPECT_EQ(bursts[1], 2);
}

TEST_F(Turrets, AnIdleFloorGunKeepsStillWhileTheHerosStateHasBit46) {
  startWithFloorGun();
  pinHero(5, 0);
  static const CONTROL_STATE kHiding = {"hiding", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 1ull << 46};
  struct Case {
    const CONTROL_STATE* state;
    bool turns;
  };
  for (const Case c : {Case{&game_frame_test::kStill, true}, Case{&kHiding, false}}) {
    hero->ai->currentState = c.state;
    const float before = floor->controller.yawJoint.current;
    run(30);
    EXPECT_EQ(std::fabs(floor->controller.yawJoint.current - before) > 0.01f, c.turns) << c.state->name;
  }
}

// ---------------------------------------------------------------- script commands

class GunCommands : public GunRoom {
 protected:
  // A mission turret of kind 28 at a point of room 0, with its record as the set pieces keep it.
  MISSION_TURRET* turret(float x, float z) {
    xmathMatrix at;
    xmathIdentityMatrix(&at);
    at.m[12] = x, at.m[14] = z;
    LEVEL_OBJECT* o = levelObjectCreate(&scene, &kinds[1]->model, &at, 0, 0, 0);
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    o->kind = MISSION_TURRET_KIND;
    MISSION_TURRET* t = static_cast<MISSION_TURRET*>(std::calloc(1, sizeof(MISSION_TURRET)));
    *t = MISSION_TURRET{};
    o->kindData = t;
    return t;
  }
  // A marker (a character record never made) at a point of room 0: the commands' placement.
  static int32_t marker(MissionWriter& m, float x, float z) { return m.addCharacter("mark", 1, x, 0, z, 0); }
  void runScript(int32_t s) {
    pending::clear();
    gDebugText[0] = 0;
    ASSERT_NE(scriptStart(&gScriptExecutor, s, s, nullptr, 1, 0), nullptr);
    executorStepAll(&gScriptExecutor);
  }
};

// The nearest sentry at any range; the turrets only within 10.0 of the placement.
TEST_F(GunCommands, GunStateReachesTheNearestSentryAtAnyRangeAndTurretsWithin10) {
  MissionWriter m = corridor();
  addSentry(m, 2, 0, 1.5707964f);
  const int32_t far = marker(m, 19, 0);
  const int32_t s = m.addScript(ScriptAsm().character(far).imm(0).imm(1).imm(1).cs("gun_state").ret());
  start(m);
  MISSION_TURRET* nearTurret = turret(14, 0);
  MISSION_TURRET* farTurret = turret(5, 0);
  nearTurret->modeWord = farTurret->modeWord = 0x20 | 3;
  LEVEL_OBJECT* gun = gunObject(0);
  ASSERT_NE(gunSentryOf(gun), nullptr);
  gunSentryOf(gun)->state = SENTRY_SEARCHING;
  runScript(s);
  EXPECT_FALSE(gunSentryOf(gun)->gunFlags & SENTRY_TARGETS_PLAYER) << "17 away, still reached";
  EXPECT_EQ(gunSentryOf(gun)->state, SENTRY_RETRACTING);
  EXPECT_EQ(nearTurret->modeWord & 0x20, 0u) << "5 away";
  EXPECT_EQ(farTurret->modeWord & 0x20, 0x20u) << "14 away: untouched";
  EXPECT_EQ(nearTurret->modeWord & 0x1F, 5u) << "retract with enable switches the turret off";
  EXPECT_EQ(farTurret->modeWord & 0x1F, 3u) << "14 away: untouched";
}

TEST_F(GunCommands, BasePitchMovesThePitchWindowAndKeepsItsWidth) {
  MissionWriter m = corridor();
  const int32_t at = marker(m, 5, 0);
  const int32_t s = m.addScript(ScriptAsm().character(at).immf(0.5f).cs("gun_add_delay").ret());
  const int32_t sweep = m.addScript(ScriptAsm().character(at).immf(1).immf(2).immf(3).immf(0.25f).cs("gun_sweep").ret());
  start(m);
  MISSION_TURRET* t = turret(6, 0);
  t->controller.basePitch = 0.1f, t->controller.pitchMin = -0.2f, t->controller.pitchMax = 0.3f;
  runScript(s);
  EXPECT_FLOAT_EQ(t->controller.basePitch, 0.5f);
  EXPECT_FLOAT_EQ(t->controller.pitchMin, 0.2f);
  EXPECT_FLOAT_EQ(t->controller.pitchMax, 0.7f);
  EXPECT_FLOAT_EQ(t->controller.pitchMax - t->controller.pitchMin, 0.5f) << "the window keeps its width";
  // The view cone's pitch step adds to the base pitch at every call.
  runScript(sweep);
  runScript(sweep);
  EXPECT_FLOAT_EQ(t->controller.basePitch, 1.0f);
  EXPECT_FLOAT_EQ(t->muzzle.viewLength, 3.0f);
}

TEST_F(GunCommands, TargetNearLeavesATurretInMode5Alone) {
  MissionWriter m = corridor();
  const int32_t at = marker(m, 5, 0);
  const int32_t s = m.addScript(ScriptAsm().character(at).character(0).imm(1).imm(0).cs("gun_pattern").ret());
  start(m);
  struct Case {
    uint32_t mode;
    bool aimed;
  };
  for (const Case c : {Case{5, false}, Case{3, true}}) {
    SCOPED_TRACE(c.mode);
    MISSION_TURRET* t = turret(6, 0);
    t->modeWord = c.mode;
    runScript(s);
    EXPECT_EQ(t->controller.target != nullptr, c.aimed);
    EXPECT_EQ(t->target != nullptr, c.aimed);
    // A turret that takes the target and its aim point fires at it; a switched-off one stays off.
    EXPECT_EQ(t->modeWord & 0x1F, c.aimed ? 2u : 5u);
    const xmathVector at{6, 0, 0};
    levelObjectDestroy(levelObjectFindNearestOfKind(&at, MISSION_TURRET_KIND, 1.0f));
    run(3);
  }
}

// A gun takes two alarm points; a third is logged and the script goes on.
TEST_F(GunCommands, AGunTakesTwoAlarmPoints) {
  MissionWriter m = corridor();
  addSentry(m, 2, 0, 1.5707964f);
  ScriptAsm code;
  for (int k = 0; k < 3; ++k) code.room(0).text("SENTRY").character(0).cs("gun_alarm_point");
  code.imm(5).cs("collectible");
  const int32_t s = m.addScript(code.ret());
  start(m);
  gCollectibleBits = 0;
  runScript(s);
  EXPECT_EQ(gunSentryOf(gunObject(0))->alarmPointCount, 2);
  EXPECT_NE(std::string(gDebugText).find("Max alarm pts"), std::string::npos) << gDebugText;
  EXPECT_EQ(gCollectibleBits, 1u << 5) << "the script goes on";
  gCollectibleBits = 0;
}

// The turrets' alarm check: no target 0; any alarm already raised 1 at once.
TEST_F(GunCommands, TheAlarmCheckAnswersAtOnceWhileTheAlarmIsUp) {
  start(corridor());
  MISSION_TURRET* t = turret(6, 0);
  const xmathVector at{6, 0, 0};
  LEVEL_OBJECT* o = levelObjectFindNearestOfKind(&at, MISSION_TURRET_KIND, 1.0f);
  struct Case {
    int32_t alarm;
    bool target;
    uint32_t answer;
  };
  for (const Case c : {Case{0, false, 0}, Case{2, false, 0}, Case{1, true, 1}, Case{0, true, 0}}) {
    gAlarmLevel = c.alarm;
    pending::clear();
    EXPECT_EQ(gunCheckTargetAndRaiseAlarm(o, c.target ? hero->missionEntry : nullptr, &t->muzzle, 3), c.answer);
    // The turret's sight has no range: a yes can only come from the raised alarm, untested.
  }
  gAlarmLevel = 0;
}

// The nearest guns' readout, switched on, prints through the game's draw each frame: the cone's
// four lines from row 42, then the controller's after a blank row, its last line the barrel pitch
// at row 210 with the value as the format gives it. Beyond 10.0 of the hero, or switched off, no
// readout is printed.
TEST_F(GunCommands, TheNearestGunsReadoutPrintsItsLinesInTheGamesDraw) {
  MissionWriter m = corridor();
  start(m);
  MISSION_TURRET* t = turret(6, 0);
  ASSERT_NE(t, nullptr);
  t->muzzle.viewWidth = 1.5f, t->muzzle.viewHeight = 0.75f, t->muzzle.viewLength = 12.0f;
  t->controller.yawMin = -0.5f, t->controller.yawMax = 0.5f;
  struct Case {
    float heroX;
    uint32_t on;
    float basePitch;
    const char* lastLine;  // empty: no readout
  };
  const Case cases[] = {
      {5, 1, 0.25f, " Barrel Pitch:   0.250000"},
      {5, 1, -12.5f, " Barrel Pitch:   -12.500000"},
      {5, 0, 0.25f, ""},
      {19, 1, 0.25f, ""},  // 13 away
  };
  const uint32_t saved = gShowNearestGunsData;
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.heroX) + " on " + std::to_string(k.on) + " pitch " + std::to_string(k.basePitch));
    t->controller.basePitch = k.basePitch;
    gShowNearestGunsData = k.on;
    pinHero(k.heroX, 0);
    const xmathVector at{k.heroX, 0, 0};
    objectSetPosition(hero->sceneObject, &at);  // the player's position goes with the hero's
    ASSERT_FLOAT_EQ(gPlayerPosition.x, k.heroX);
    run(2);
    // A marker print of the test's own: whatever the frame prints after it shows as the last line.
    float x = 0, y = 0;
    PrintX("#", 0, 1, 0, nullptr);
    ASSERT_FALSE(PrintGetCharPosition(1, &x, &y));
    ASSERT_TRUE(PrintGetCharPosition(0, &x, &y)) << "the marker is printed";
    run(1);
    const std::string want = k.lastLine;
    if (want.empty()) {
      ASSERT_TRUE(PrintGetCharPosition(0, &x, &y));
      EXPECT_FALSE(PrintGetCharPosition(1, &x, &y)) << "no line printed after the marker";
      continue;
    }
    ASSERT_TRUE(PrintGetCharPosition(int32_t(want.size()) - 1, &x, &y)) << "the barrel pitch line is printed";
    EXPECT_FALSE(PrintGetCharPosition(int32_t(want.size()), &x, &y)) << "and is as long as " << want;
    ASSERT_TRUE(PrintGetCharPosition(0, &x, &y));
    EXPECT_FLOAT_EQ(x, 40.0f);
    EXPECT_FLOAT_EQ(y, 210.0f * float(gPrintState.yMultiplier));
  }
  gShowNearestGunsData = saved;
}

// Gun, gun-zone and force-field records need finite numbers: a mission with one that is not is
// refused with its reason.
TEST_F(GunCommands, RecordsWithNumbersThatAreNotFiniteRefuseTheMission) {
  struct Case {
    const char* what;
    std::function<void(MissionWriter&)> spoil;
  };
  const Case cases[] = {
      {"gun", [](MissionWriter& m) { addSentry(m, NAN, 0, 0); }},
      {"force field",
       [](MissionWriter& m) {
         MissionWriter::RoomRecord r;
         r.model = "frame";
         r.name = "ff";
         r.box[4] = INFINITY;
         m.forceFields.push_back(r);
       }},
      {"gun zone", [](MissionWriter& m) { m.roomGunZones = {{{0, 0, 0, NAN, 1, 1}}}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MissionWriter m = corridor();
    c.spoil(m);
    const std::vector<uint8_t> bytes = m.file();
    const char* why = nullptr;
    EXPECT_EQ(missionReadStream(bytes.data(), bytes.size(), &why), nullptr);
    ASSERT_NE(why, nullptr);
    EXPECT_NE(std::string(why).find(c.what), std::string::npos) << why;
  }
}

}  // namespace
