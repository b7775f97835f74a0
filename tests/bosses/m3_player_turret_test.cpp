// The third mission's player turret and floor guns in the boss world, placed from the mission's
// items and run by the game's own frames: the mount and its prompt, the manned frame's fire and
// exit, the script rows that turn, switch and free them, and the failure after the hero's death.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/harek.h"
#include "ai/weapons.h"
#include "bosses/boss_world.h"
#include "bosses/m3_player_turret.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/pending.h"
#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "collision/room.h"
#include "frontend/hud.h"
#include "level/guns.h"
#include "level/missionalarm.h"
#include "level/missionplace.h"
#include "render/text.h"
#include "render/textids.h"
#include "level/mission.h"
#include "m3writer.h"
#include "render/Print.h"
#include "support/fatal.h"

namespace {
using boss_world::BossWorld;
using toollib::MissionWriter;
using toollib::ScriptAsm;

constexpr uint64_t kFire = 1ull << 23;

class M3Guns : public BossWorld {
 protected:
  void SetUp() override {
    BossWorld::SetUp();
    for (const toollib::ModelSpec& s :
         {toollib::m3TurretModelSpec(), toollib::m3FloorGunModelSpec(), toollib::gunViewModelSpec("m3_gun_muzzle")}) {
      models.push_back(std::make_unique<scene_test::OwnedModel>(s));
      for (const toollib::AnimSpec& a : toollib::gunViewAnimSpecs()) models.back()->add(a);
      list(&models.back()->model);
    }
    gPad.held = gPad.previous = 0;
    gAlarmLevel = 0;
    gGameFlags = 0;
    WepControl_KillAll();  // no shell of an earlier test is still in flight
    // A press reaches the pad record as the pad layer's read would give it, after the pass has
    // taken last frame's buttons.
    sOwnPreUpdate = handler.preUpdate;
    handler.preUpdate = [] {
      if (sOwnPreUpdate) sOwnPreUpdate();
      gPad.previous &= ~sPress;
      gPad.held |= sPress;
      // A director camera's shot owns the view for the test's frames.
      if (sDirector) gDirectorCamActive = 1;
    };
  }
  static inline void (*sOwnPreUpdate)() = nullptr;
  static inline uint64_t sPress = 0;
  static inline bool sDirector = false;
  void TearDown() override {
    // A test that ends with the hero on the gun leaves the mount to the next one otherwise.
    gMountFlags = 0;
    gMount = MOUNT_RECORD{};
    gMountCamera = 0;
    gWorldFlags &= ~0x400F0000u;
    hudSetMode(0);
    gunRestoreGameCamera();
    gPad.held = gPad.previous = 0;
    gDirectorCamActive = 0;
    sDirector = false;
    gM3PlayerTurret = nullptr;
    gM3TurretUsable = 0;
    gAlarmLevel = 0;
    gGameFlags = 0;
    BossWorld::TearDown();
  }
  // The corridor with the turret at (16, 0, -3) of room 1 facing +z, a floor gun at (12, 0, 3)
  // and a marker object beside each for the gun rows.
  MissionWriter mission(float floorGunHeight = 0) {
    MissionWriter m = corridor();
    toollib::addM3GunRecords(m);
    toollib::addPlacedGun(m, 11, "m3_turret", 16, 0, -3, 1);
    toollib::addPlacedGun(m, 12, "m3_floor_gun", 12, floorGunHeight, 3, 1);
    turretMark = m.addRecord12("turretmark", m.addObject(16, 0, -3, 1));
    floorMark = m.addRecord12("floormark", m.addObject(12, 0, 3, 1));
    return m;
  }
  void begin(MissionWriter m, float heroX, float heroZ) {
    start(m);
    WepTypes_Init();  // the shells take the mission's gun records
    pinHero(heroX, heroZ);
    buildPlacedItems();
    turret = gM3PlayerTurret;
    ASSERT_NE(turret, nullptr);
    ASSERT_NE(m3PlayerTurretOf(turret), nullptr);
    const xmathVector at{12, floorY, 3};
    floorGun = Mission_FindGPIObject(Mission_GetRoomLevelGroup(1), &at, 12, 1.0f);
    ASSERT_NE(m3FloorGunOf(floorGun), nullptr);
    frames(2);
  }
  void run(int32_t script) {
    ASSERT_NE(scriptStart(&gScriptExecutor, script, script, nullptr, 1, 0), nullptr);
    executorStepAll(&gScriptExecutor);
  }
  PLAYER_TURRET* t() { return m3PlayerTurretOf(turret); }
  int32_t state() { return int32_t(t()->stateWord & 0x3F); }
  static uint32_t viewMode() { return (gWorldFlags >> 16) & 0xF; }
  // One press of the mount button: held for a frame, then released.
  void press() {
    sPress = BTN_ACTION;
    frames(1);
    sPress = 0;
    gPad.held &= ~uint64_t(BTN_ACTION);
    frames(1);
  }
  void mount() {
    press();
    ASSERT_EQ(state(), TURRET_MANNED);
  }
  // Shells of the type owned by the object now in flight.
  static int32_t shellsOf(LEVEL_OBJECT* owner, int32_t type) {
    int32_t n = 0;
    for (PROJECTILE_SLOT* s = gProjectilePool.used; s; s = s->next)
      if ((s->flags & PROJECTILE_LIVE) && s->record->owner == owner && s->record->type == &gWeaponTypes[type]) ++n;
    return n;
  }
  std::vector<std::unique_ptr<scene_test::OwnedModel>> models;
  LEVEL_OBJECT* turret = nullptr;
  LEVEL_OBJECT* floorGun = nullptr;
  float floorY = 0;
  int32_t turretMark = -1, floorMark = -1;
};

// The hero in front of the scanning turret, off its sight: the prompt shows and a press mounts.
TEST_F(M3Guns, APressInFrontMountsTheScanningTurretWhichFiresTurretActivated) {
  begin(mission(), 16 + 3 * std::sin(0.6f), -3 + 3 * std::cos(0.6f));
  EXPECT_EQ(state(), TURRET_SCAN);
  EXPECT_TRUE(t()->stateWord & TURRET_WORD_PROMPT);
  EXPECT_TRUE(traced("trigger").empty());
  mount();
  EXPECT_EQ(viewMode(), 3u) << "the turret has the view";
  EXPECT_EQ(traced("trigger 21").size(), 1u) << "\"Turret activated\"";
  EXPECT_NE(t()->viewModel, nullptr) << "the first-person gun";
  EXPECT_EQ(gHudFlags & 0xF, 2u) << "the HUD's turret mode";
}

class M3GunsCase : public M3Guns, public ::testing::WithParamInterface<int> {};

TEST_P(M3GunsCase, TheMountIsRefusedFarAwayBehindOrWhileUnusable) {
  struct Case {
    const char* label;
    float x, z;
    int32_t usable;
  };
  const Case cases[] = {Case{"six away", 16 + 6 * std::sin(0.6f), -3 + 6 * std::cos(0.6f), 1},
                        Case{"behind", 16.5f, -5.5f, 1},
                        Case{"unusable", 16 + 3 * std::sin(0.6f), -3 + 3 * std::cos(0.6f), 0}};
  {
    const Case c = cases[GetParam() % 3];
    SCOPED_TRACE(c.label);
    MissionWriter m = mission();
    const int32_t off = m.addScript(ScriptAsm().imm(uint32_t(c.usable)).cs("player_turret_target").ret());
    begin(m, c.x, c.z);
    run(off);
    frames(1);
    EXPECT_FALSE(t()->stateWord & TURRET_WORD_PROMPT);
    press();
    EXPECT_NE(state(), TURRET_MANNED);
    EXPECT_EQ(viewMode(), 0u);
  }
}

// Tracking the hero (row 286), the turret takes the mount press only with its aim held at a
// sweep limit (row 18 narrows the sweep).
TEST_P(M3GunsCase, WhileTrackingTheMountWorksOnlyWithTheAimClampedAtASweepLimit) {
  struct Case {
    float angle;
    bool clamped;
  };
  const Case cases[] = {Case{0.1f, false}, Case{0.7f, true}};
  {
    const Case c = cases[GetParam() % 2];
    SCOPED_TRACE(c.angle);
    MissionWriter m = mission();
    const int32_t narrow = m.addScript(
        ScriptAsm().record12(turretMark).immf(-0.2f).immf(0.2f).immf(-0.08f).immf(0.25f).cs("gun_aim_set").ret());
    const int32_t attack = m.addScript(ScriptAsm().cs("player_turret").ret());
    m.addScript(ScriptAsm().ret());
    begin(m, 16 + 3 * std::sin(c.angle), -3 + 3 * std::cos(c.angle));
    run(narrow);
    run(attack);
    frames(20);
    ASSERT_EQ(state(), TURRET_TRACK);
    press();
    EXPECT_EQ(state() == TURRET_MANNED, c.clamped);
  }
}

TEST_F(M3Guns, RowTwoEightySixWithoutATurretIsLogged) {
  MissionWriter m = corridor();
  const int32_t attack = m.addScript(ScriptAsm().cs("player_turret").ret());
  start(m);
  gDebugText[0] = 0;
  run(attack);
  EXPECT_NE(std::string(gDebugText).find("There is no m3 player gun!"), std::string::npos) << gDebugText;
}

// An exit hold under 2.0 s shows the exit text and restarts when released; 2.0 s dismounts.
TEST_F(M3Guns, AnExitHoldUnderTwoSecondsShowsTheTextAndRestartsWhenReleased) {
  begin(mission(), 16 + 3 * std::sin(0.6f), -3 + 3 * std::cos(0.6f));
  mount();
  gPad.held |= BTN_ACTION;
  frames(60);
  EXPECT_EQ(state(), TURRET_MANNED);
  EXPECT_NEAR(t()->exitHold, 1.0f, 0.05f);
  EXPECT_GT(gDeferredPrintCount, 0) << "\"Preparing to Exit Gun\"";
  {
    // The frame's draw printed it centred on row 88, as long as the language's text.
    const char* const* table = gTextTable ? gTextTable : textGetTable(textGetLanguage()).ui;
    ASSERT_NE(table, nullptr);
    const std::string text = table[TEXT_EXITING_GUN];
    ASSERT_FALSE(text.empty());
    float x = 0, y = 0;
    EXPECT_TRUE(PrintGetCharPosition(int32_t(text.size()) - 1, &x, &y)) << text;
    EXPECT_FALSE(PrintGetCharPosition(int32_t(text.size()), &x, &y)) << text;
    ASSERT_TRUE(PrintGetCharPosition(0, &x, &y));
    EXPECT_FLOAT_EQ(y, 88.0f * float(gPrintState.yMultiplier));
  }
  gPad.held &= ~uint64_t(BTN_ACTION);
  frames(1);
  EXPECT_EQ(t()->exitHold, 0.0f);
  gPad.held |= BTN_ACTION;
  frames(100);
  EXPECT_EQ(state(), TURRET_MANNED) << "the count restarted: 1.67 s";
  frames(25);
  EXPECT_EQ(state(), TURRET_SCAN) << "2.0 s held";
  EXPECT_EQ(viewMode(), 0u);
  EXPECT_EQ(t()->viewModel, nullptr);
  EXPECT_EQ(gHudFlags & 0xF, 0u);
  EXPECT_EQ(traced("trigger").size(), 1u) << "no trigger on the dismount";
}

TEST_F(M3Guns, RowOneFortyThreeDismountsOnTheNextMannedFrame) {
  MissionWriter m = mission();
  const int32_t out = m.addScript(ScriptAsm().imm(1).cs("world_flag_30").ret());
  begin(m, 16 + 3 * std::sin(0.6f), -3 + 3 * std::cos(0.6f));
  mount();
  run(out);
  EXPECT_TRUE(gWorldFlags & (1u << 30));
  frames(1);
  EXPECT_EQ(state(), TURRET_SCAN);
  EXPECT_FALSE(gWorldFlags & (1u << 30)) << "the manned frame took the flag";
  EXPECT_EQ(viewMode(), 0u);
}

// Held fire: the shots alternate barrels and are never closer than 0.2 s of world time.
TEST_F(M3Guns, ManualShotsAlternateBarrelsAndAreNeverCloserThanAFifthOfASecond) {
  begin(mission(), 16 + 3 * std::sin(0.6f), -3 + 3 * std::cos(0.6f));
  mount();
  gPad.held |= kFire;
  std::vector<float> times;
  std::vector<int32_t> barrels;
  float last = t()->lastShot;
  for (int f = 0; f < 90; ++f) {
    frames(1);
    if (t()->lastShot != last) {
      last = t()->lastShot;
      times.push_back(last);
      barrels.push_back(t()->barrel);
    }
  }
  ASSERT_GE(times.size(), 5u);
  EXPECT_LE(times.size(), 8u);
  for (size_t i = 1; i < times.size(); ++i) {
    EXPECT_GT(times[i] - times[i - 1], 0.2f);
    EXPECT_NE(barrels[i], barrels[i - 1]) << "the barrels alternate";
  }
}

// With a director camera the turret tracks but does not fire at the hero.
TEST_P(M3GunsCase, WithADirectorCameraTheTurretTracksButHoldsItsFire) {
  {
    const bool director = GetParam() % 2 == 1;
    SCOPED_TRACE(director);
    MissionWriter m = mission();
    const int32_t attack = m.addScript(ScriptAsm().cs("player_turret").ret());
    begin(m, 16 + 5 * std::sin(0.5f), -3 + 5 * std::cos(0.5f));
    gPlayerInvulnerable = 1;
    run(attack);
    sDirector = director;
    const float yaw0 = t()->head.controller.yawJoint.current;
    int32_t shells = 0;
    for (int f = 0; f < 180; ++f) {
      frames(1);
      shells = std::max(shells, shellsOf(turret, WT_ASSAULT_CANNON));
    }
    gPlayerInvulnerable = 0;
    EXPECT_EQ(state(), TURRET_TRACK);
    EXPECT_GT(std::fabs(xmathAngleDifference(yaw0, t()->head.controller.yawJoint.current)), 0.2f) << "it turned";
    EXPECT_EQ(shells > 0, !director);
  }
}

// With a director camera a floor gun aimed at the hero (row 11) tracks him but holds its fire:
// its shells in flight are counted whether or not they reach him.
TEST_P(M3GunsCase, WithADirectorCameraAFloorGunTracksTheHeroButHoldsItsFire) {
  {
    const bool director = GetParam() % 2 == 1;
    SCOPED_TRACE(director);
    MissionWriter m = mission();
    const int32_t aim = m.addScript(ScriptAsm().record12(floorMark).character(0).imm(0).imm(0).cs("gun_pattern").ret());
    begin(m, 15, 4.5f);  // ahead of the gun and to its side, within its sweep
    gPlayerInvulnerable = 1;
    AUTO_GUN* g = m3FloorGunOf(floorGun);
    const float yaw0 = g->head.controller.yawJoint.current;
    sDirector = director;
    run(aim);
    int32_t shells = 0, firing = 0;
    for (int f = 0; f < 300; ++f) {
      frames(1);
      shells = std::max(shells, shellsOf(floorGun, WT_AUTO_FLOOR_GUN));
      firing += int32_t(g->head.modeWord & 0x1F) == FLOOR_FIRE;
    }
    gPlayerInvulnerable = 0;
    EXPECT_GT(firing, 240) << "it stays on the hero";
    EXPECT_GT(std::fabs(xmathAngleDifference(yaw0, g->head.controller.yawJoint.current)), 0.2f) << "it turned";
    EXPECT_EQ(shells > 0, !director);
  }
}

// The hero dying in the turret fails the mission 2.0 s later; a second death changes nothing.
TEST_F(M3Guns, TheHeroDyingInTheTurretFailsTheMissionTwoSecondsLater) {
  begin(mission(), 16 + 3 * std::sin(0.6f), -3 + 3 * std::cos(0.6f));
  mount();
  pickupOnCharacterDeath(hero, nullptr);
  EXPECT_EQ(state(), TURRET_FAILING);
  frames(60);
  pickupOnCharacterDeath(hero, nullptr);
  frames(54);
  EXPECT_EQ(gGameFlags & 0x8, 0u) << "1.9 s";
  // The failed mission's screen comes up in the frame after; its box is more than this world's
  // draw buffer holds, so the frames stop at the failure.
  int32_t more = 0;
  while (more < 30 && state() != TURRET_FINISHED) frames(1), ++more;
  EXPECT_EQ(gGameFlags & 0x8, 0x8u);
  EXPECT_EQ(state(), TURRET_FINISHED);
  EXPECT_GE(more, 5) << "2.0 s after the first death, not the second";
  EXPECT_LE(more, 7);
}

// Row 20 switches a floor gun off (row 11 is then ignored) or stands it by (row 11 resumes it).
TEST_P(M3GunsCase, ASwitchedOffFloorGunIgnoresRowElevenAndOneStandingByResumes) {
  struct Case {
    int32_t off;
    int32_t after;
  };
  const Case cases[] = {Case{1, FLOOR_SWITCHED_OFF}, Case{0, FLOOR_FIRE}};
  {
    const Case c = cases[GetParam() % 2];
    SCOPED_TRACE(c.off);
    MissionWriter m = mission();
    const int32_t sw = m.addScript(
        ScriptAsm().record12(floorMark).imm(1).imm(1).imm(uint32_t(c.off)).cs("gun_state").ret());
    const int32_t aim = m.addScript(ScriptAsm().record12(floorMark).character(0).imm(0).imm(0).cs("gun_pattern").ret());
    begin(m, 18, 0);
    run(sw);
    EXPECT_EQ(int32_t(m3FloorGunOf(floorGun)->head.modeWord & 0x1F), c.off ? FLOOR_SWITCHED_OFF : FLOOR_STAND_BY);
    frames(3);
    run(aim);
    frames(1);
    EXPECT_EQ(int32_t(m3FloorGunOf(floorGun)->head.modeWord & 0x1F), c.after);
  }
}

// Random pad input through 600 frames of the manned turret: it never stops on a failed check,
// and whatever the buttons did it is in one of its states with its view model only while manned.
TEST_F(M3Guns, SixHundredFramesOfRandomPadInputOnTheMannedTurret) {
  plat_set_fatal_hook(test_support::throw_fatal);
  begin(mission(), 16 + 3 * std::sin(0.6f), -3 + 3 * std::cos(0.6f));
  gPlayerInvulnerable = 1;
  mount();
  uint32_t seed = 96;
  for (int f = 0; f < 600; ++f) {
    seed = seed * 1664525u + 1013904223u;
    const uint32_t r = seed >> 8;
    gPad.held = (r & 1 ? uint64_t(BTN_ACTION) : uint64_t(0)) | (uint64_t(r & 0x1E00)) | ((r & 0x20) ? kFire : 0);
    gPad.leftProcX = int8_t(r >> 16), gPad.leftProcY = int8_t(r >> 20), gPad.rightProcY = int8_t(r >> 12);
    ASSERT_NO_THROW(frames(1)) << f;
    ASSERT_GE(state(), TURRET_SCAN);
    ASSERT_LE(state(), TURRET_FINISHED);
    ASSERT_EQ(t()->viewModel != nullptr, state() == TURRET_MANNED) << f;
  }
  gPad.held = 0;
  gPlayerInvulnerable = 0;
  plat_set_fatal_hook(test_support::throw_fatal);  // back to the tests' own hook
}

INSTANTIATE_TEST_SUITE_P(Cases, M3GunsCase, ::testing::Values(0, 1, 2));

}  // namespace
