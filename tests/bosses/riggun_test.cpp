// The oil-rig set piece in the boss world, placed from the mission's items and run by the game's
// own frames: the climb-in shot and the manned gun's fire, the attack helicopters and their
// crash, and the tower's dishes, targets and spinners under the gun's shells.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/harek.h"
#include "ai/weapons.h"
#include "bosses/boss_world.h"
#include "bosses/riggun.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/platform/vyx/plat.h"
#include "frontend/hud.h"
#include "level/Executor.h"
#include "level/guns.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missionplace.h"
#include "m3writer.h"
#include "support/crate_model.h"
#include "support/fatal.h"

namespace {
using boss_world::BossWorld;
using toollib::MissionWriter;
using toollib::ScriptAsm;

constexpr uint64_t kFire = 1ull << 23;

class Rig : public BossWorld {
 protected:
  void SetUp() override {
    BossWorld::SetUp();
    add(toollib::rigPieceModelSpec("riggun", 0.5f), {});
    add(toollib::gunViewModelSpec("oilriggun_barrell"), toollib::gunViewAnimSpecs());
    add(toollib::rigArmsModelSpec(), toollib::rigArmsAnimSpecs());
    add(toollib::rigHeliModelSpec(), {});
    for (const char* n : {"rigtower", "DICHC"}) add(toollib::rigPieceModelSpec(n, 0.5f), {});
    // The pieces the shells are fired at carry a box the shots meet.
    for (const char* n : {"rigspinner", "rigtarget"}) {
      boxes.push_back(std::make_unique<test_support::CrateModel>(n));
      list(&boxes.back()->owned->model);
    }
    gPad.held = gPad.previous = 0;
    WepControl_KillAll();
    gRigHeliFlags = 0;
    gRigTargetsDestroyed = 0;
    sOwnPreUpdate = handler.preUpdate;
    handler.preUpdate = [] {
      if (sOwnPreUpdate) sOwnPreUpdate();
      gPad.previous &= ~sPress;
      gPad.held |= sPress;
    };
  }
  void TearDown() override {
    gMountFlags = 0;
    gMount = MOUNT_RECORD{};
    gMountCamera = 0;
    gWorldFlags &= ~0x400F0000u;
    hudSetMode(0);
    gunRestoreGameCamera();
    gPad.held = gPad.previous = 0;
    gRigGun = nullptr;
    gRigGunRecord = nullptr;
    gRigPlatform = nullptr;
    gRigClimbAnchor = nullptr;
    gRigHeliFlags = 0;
    gRigTargetsDestroyed = 0;
    gDirectorCamActive = 0;
    BossWorld::TearDown();
  }
  void add(const toollib::ModelSpec& s, const std::vector<toollib::AnimSpec>& anims) {
    models.push_back(std::make_unique<scene_test::OwnedModel>(s));
    for (const toollib::AnimSpec& a : anims) models.back()->add(a);
    list(&models.back()->model);
  }
  static inline void (*sOwnPreUpdate)() = nullptr;
  static inline uint64_t sPress = 0;

  // The gun at (16, 0, -3) of room 1 with the climb-in mark beside it.
  MissionWriter mission() {
    MissionWriter m = corridor();
    toollib::addRigGunRecords(m);
    toollib::addPlacedGun(m, 1, "riggun", 16, 0, -3, 1);
    toollib::addPlacedGun(m, 7, "", 15, 0, -3, 1);
    return m;
  }
  void begin(const MissionWriter& m) {
    start(m);
    WepTypes_Init();
    pinHero(16, -1);
    buildPlacedItems();
    ASSERT_NE(gRigGun, nullptr);
    frames(2);
  }
  void run(int32_t script) {
    ASSERT_NE(scriptStart(&gScriptExecutor, script, script, nullptr, 1, 0), nullptr);
    executorStepAll(&gScriptExecutor);
  }
  void press() {
    sPress = BTN_ACTION;
    frames(1);
    sPress = 0;
    gPad.held &= ~uint64_t(BTN_ACTION);
  }
  RIG_GUN* g() { return gRigGunRecord; }
  int32_t state() { return int32_t(g()->stateWord & 0xF); }
  static uint32_t viewMode() { return (gWorldFlags >> 16) & 0xF; }
  // Mounts by the button and waits out the climb-in shot.
  void man() {
    press();
    ASSERT_EQ(state(), RIG_CLIMBING);
    for (int f = 0; f < 400 && state() != RIG_MANNED; ++f) frames(1);
    ASSERT_EQ(state(), RIG_MANNED);
  }
  static int32_t shellsOf(LEVEL_OBJECT* owner, int32_t type) {
    int32_t n = 0;
    for (PROJECTILE_SLOT* s = gProjectilePool.used; s; s = s->next)
      if ((s->flags & PROJECTILE_LIVE) && s->record->owner == owner && s->record->type == &gWeaponTypes[type]) ++n;
    return n;
  }
  static bool alive(LEVEL_OBJECT* o, uint16_t serial) {
    return o && o->serial == serial && !(o->linkWord & LOBJ_LINK_DESTROYED) && o->sceneObject;
  }
  std::vector<std::unique_ptr<scene_test::OwnedModel>> models;
  std::vector<std::unique_ptr<test_support::CrateModel>> boxes;
};

// The button within 3.8 starts the climb-in shot (row 159 waits on it), after which the gun is
// the hero's: "Turret activated", the rig-gun view and HUD.
TEST_F(Rig, TheClimbInShotRunsThenTheGunIsTheHeros) {
  MissionWriter m = mission();
  begin(m);
  press();
  EXPECT_EQ(state(), RIG_CLIMBING);
  EXPECT_EQ(rigGunIsBusy(gRigGun), 1) << "row 159 waits";
  EXPECT_NE(g()->climbModel, nullptr);
  EXPECT_TRUE(gDirectorCamActive);
  EXPECT_TRUE(traced("trigger").empty());
  frames(150);
  EXPECT_EQ(state(), RIG_CLIMBING) << "2.5 s of the 3.05 s shot";
  for (int f = 0; f < 120 && state() != RIG_MANNED; ++f) frames(1);
  EXPECT_EQ(state(), RIG_MANNED);
  EXPECT_EQ(rigGunIsBusy(gRigGun), 0);
  EXPECT_EQ(g()->climbModel, nullptr);
  EXPECT_EQ(viewMode(), 2u);
  EXPECT_EQ(gHudFlags & 0xF, 1u);
  EXPECT_EQ(traced("trigger 21").size(), 1u);
  EXPECT_NE(g()->viewModel, nullptr);
  EXPECT_NE(g()->arms.object, nullptr);
  EXPECT_NE(rigGunHud(), nullptr);
}

// Without the hero's model there is no shot: "No Void Harek", and the gun is his at once.
TEST_F(Rig, WithoutTheHerosModelThereIsNoShotAndTheGunIsHisAtOnce) {
  MissionWriter m = mission();
  const int32_t mount = m.addScript(ScriptAsm().cs("rig_gun_start").ret());
  begin(m);
  const char* name = gPlayerSceneObject->model->name;
  gPlayerSceneObject->model->name = "";  // no name: no model to find
  gDebugText[0] = 0;
  run(mount);
  gPlayerSceneObject->model->name = name;
  EXPECT_NE(std::string(gDebugText).find("No Void Harek"), std::string::npos) << gDebugText;
  EXPECT_EQ(state(), RIG_MANNED);
  EXPECT_FALSE(gDirectorCamActive);
}

class RigCase : public Rig, public ::testing::WithParamInterface<int> {};

// A view model or arms model left out is logged; the gun is manned and fires all the same.
TEST_P(RigCase, AMissingViewModelOrArmsIsLoggedAndTheGunStillWorks) {
  const char* missing = GetParam() % 2 ? "forearms" : "oilriggun_barrell";
  const char* message = GetParam() % 2 ? "bad arms mdl" : "bad rig gun";
  for (auto& model : models)
    if (std::string(model->model.name) == missing) model->model.name = "unlisted.mdl";
  begin(mission());
  press();
  std::string log;
  for (int f = 0; f < 400 && state() != RIG_MANNED; ++f) {
    frames(1);
    log += gDebugText;
  }
  EXPECT_EQ(state(), RIG_MANNED);
  EXPECT_NE(log.find(message), std::string::npos) << log;
  gPad.held |= kFire;
  frames(30);
  gPad.held &= ~kFire;
  EXPECT_EQ(state(), RIG_MANNED);
}

// Holding the trigger shortens the refire and widens the spread; releasing resets both.
TEST_F(Rig, HoldingTheTriggerShortensTheRefireAndWidensTheSpreadReleasingResetsBoth) {
  begin(mission());
  man();
  gPad.held |= kFire;
  std::vector<int> shotFrames;
  uint32_t barrel = g()->stateWord & 0x100;
  float spreadAtFirst = -1, spreadAtLast = -1;
  for (int f = 0; f < 240; ++f) {
    frames(1);
    if ((g()->stateWord & 0x100) != barrel) {
      barrel = g()->stateWord & 0x100;
      shotFrames.push_back(f);
      if (spreadAtFirst < 0) spreadAtFirst = g()->spread;
      spreadAtLast = g()->spread;
    }
  }
  ASSERT_GE(shotFrames.size(), 6u);
  const int first = shotFrames[1] - shotFrames[0];
  const int last = shotFrames.back() - shotFrames[shotFrames.size() - 2];
  EXPECT_LT(last, first) << "the refire shortened";
  EXPECT_LE(last, 6);
  EXPECT_GT(spreadAtLast, spreadAtFirst) << "the spread widened";
  EXPECT_FLOAT_EQ(g()->spread, 1.0f) << "2.3 s held";
  EXPECT_GT(shellsOf(gRigGun, WT_PLAYER_TURRET_GUN), 0);
  gPad.held &= ~kFire;
  frames(1);
  EXPECT_EQ(g()->hold, 0.0f);
  EXPECT_EQ(g()->spread, 0.0f);
  EXPECT_EQ(g()->refire, 0.0f);
  // Held again, the first shot comes at once and the pace starts slow.
  gPad.held |= kFire;
  barrel = g()->stateWord & 0x100;
  frames(1);
  EXPECT_NE(g()->stateWord & 0x100, barrel) << "a shot at once";
  barrel = g()->stateWord & 0x100;
  frames(10);
  EXPECT_EQ(g()->stateWord & 0x100, barrel) << "no second shot within 10 frames";
  gPad.held &= ~kFire;
}

// A helicopter from row 127 flies at the hero; armed, it fires missiles only while the gun has
// the view, with the hero in front of it 40 to 250 away.
TEST_P(RigCase, HelicoptersFireOnlyWhileTheGunHasTheViewInFrontAndInRange) {
  const bool manned = GetParam() % 2 == 0;
  MissionWriter m = mission();
  const int32_t from = m.addRecord12("from", m.addObject(16, 10, 100, 1));
  const int32_t spawn = m.addScript(ScriptAsm().immf(12).imm(3).imm(5).record12(from).cs("rig_gun").ret());
  begin(m);
  gPlayerInvulnerable = 1;
  if (manned) man();
  run(spawn);
  LEVEL_OBJECT* heli = nullptr;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (o->kind == RIG_HELI_KIND) heli = o;
  ASSERT_NE(heli, nullptr);
  const uint16_t serial = heli->serial;
  EXPECT_NEAR(where(heli).z, -1 + 240, 0.5f) << "12 s of flight from the hero towards the point";
  int32_t approaching = 0, leaving = 0, close = 0, frame = 0;
  for (; frame < 1600 && alive(heli, serial); ++frame) {
    const int32_t before = shellsOf(heli, WT_HELICOPTER_MISSILE);
    frames(1);
    if (!alive(heli, serial)) break;
    const int32_t fired = std::max(0, shellsOf(heli, WT_HELICOPTER_MISSILE) - before);
    const xmathVector p = where(heli), h = where(hero);
    const float d = std::sqrt((p.x - h.x) * (p.x - h.x) + (p.y - h.y) * (p.y - h.y) + (p.z - h.z) * (p.z - h.z));
    if (d < 40) close += fired;
    else if (p.z > h.z) approaching += fired;
    else leaving += fired;
  }
  gPlayerInvulnerable = 0;
  EXPECT_EQ(approaching > 0, manned);
  EXPECT_EQ(leaving, 0) << "behind it";
  EXPECT_EQ(close, 0) << "closer than 40";
  EXPECT_NEAR(frame, 24 * 60, 3) << "it lives twice its flight seconds";
}

// A shot-down helicopter tumbles until it sinks below 35 or for at most 8 s, then goes.
TEST_P(RigCase, AShotDownHelicopterTumblesAtMostEightSecondsOrUntilBelowThirtyFive) {
  const float height = GetParam() % 2 ? 500.0f : 100.0f;
  MissionWriter m = mission();
  const int32_t from = m.addRecord12("from", m.addObject(16, height, 100, 1));
  const int32_t spawn = m.addScript(ScriptAsm().immf(12).imm(0).imm(2).record12(from).cs("rig_gun").ret());
  begin(m);
  run(spawn);
  LEVEL_OBJECT* heli = nullptr;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (o->kind == RIG_HELI_KIND) heli = o;
  ASSERT_NE(heli, nullptr);
  const uint16_t serial = heli->serial;
  frames(10);
  const xmathVector at = where(heli);
  rigHeliHit(heli, &at);
  frames(1);
  EXPECT_EQ(heli->update != nullptr, true) << "one hit of two: still flying";
  rigHeliHit(heli, &at);
  EXPECT_EQ(heli->update, nullptr) << "shot down";
  int32_t frame = 0;
  float lowest = at.y;
  for (; frame < 900 && alive(heli, serial); ++frame) {
    frames(1);
    if (alive(heli, serial)) lowest = std::min(lowest, where(heli).y);
  }
  EXPECT_FALSE(alive(heli, serial));
  if (height > 400) {
    EXPECT_NEAR(frame, 8 * 60, 3) << "8 s at most";
  } else {
    EXPECT_LT(frame, 8 * 60 - 60) << "below 35 first";
    EXPECT_LT(lowest, 40.0f);
  }
}

// A helicopter sent from straight above the hero has no way from him to go: it flies along the
// gun's facing (+z here) rather than along a direction of no length.
TEST_F(Rig, AHelicopterFromStraightAboveTheHeroFliesAlongTheGunsFacing) {
  MissionWriter m = mission();
  const int32_t above = m.addRecord12("above", m.addObject(16, 30, -1, 1));
  const int32_t spawn = m.addScript(ScriptAsm().immf(5).imm(0).imm(1).record12(above).cs("rig_gun").ret());
  begin(m);
  run(spawn);
  LEVEL_OBJECT* heli = nullptr;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (o->kind == RIG_HELI_KIND) heli = o;
  ASSERT_NE(heli, nullptr);
  const xmathVector start = where(heli);
  EXPECT_NEAR(start.z, -1 - 100.0f, 0.5f) << "5 s of flight behind, coming along +z";
  EXPECT_NEAR(start.y, 30.0f, 0.01f);
  frames(60);
  const xmathVector now = where(heli);
  EXPECT_NEAR(now.z - start.z, 20.0f, 0.5f) << "20 a second along the gun's facing";
  EXPECT_NEAR(now.x, start.x, 0.01f);
}

// The tumble's two failed checks: an object made with its handler, and a helicopter whose object
// already carries handler data when it is shot down.
TEST_F(Rig, TheTumblesFailedChecks) {
  MissionWriter m = mission();
  const int32_t from = m.addRecord12("from", m.addObject(16, 60, 100, 1));
  const int32_t spawn = m.addScript(ScriptAsm().immf(12).imm(0).imm(1).record12(from).cs("rig_gun").ret());
  begin(m);
  plat_set_fatal_hook(test_support::throw_fatal);
  EXPECT_FATAL(objectCreate(gMissionScene, models[3].get() ? &models[3]->model : nullptr, rigHeliCrashHandler),
               "Didn't expect object to be created with this ctrlsub!");
  run(spawn);
  LEVEL_OBJECT* heli = nullptr;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (o->kind == RIG_HELI_KIND) heli = o;
  ASSERT_NE(heli, nullptr);
  heli->sceneObject->userData = 7;  // data some other handler hung on it
  const xmathVector at = where(heli);
  EXPECT_FATAL(rigHeliHit(heli, &at), "Helicopter already has data attached to object!");
  plat_set_fatal_hook(test_support::throw_fatal);  // back to the tests' own hook
  heli->sceneObject->userData = 0;
  frames(2);
}

// The twelfth dish destroyed alone fires "Player destroyed Oil Rig Tower"; the dishes ride the
// turning tower.
TEST_F(Rig, OnlyTheTwelfthDishFiresTheTowerTrigger) {
  MissionWriter m = mission();
  toollib::addPlacedGun(m, 6, "rigtower", 14, 0, 3, 1);
  for (int i = 0; i < 12; ++i) toollib::addPlacedGun(m, 8, "DISHA", 11.0f + 0.6f * float(i), 1, 4, 1);
  begin(m);
  ASSERT_NE(gRigPlatform, nullptr);
  std::vector<LEVEL_OBJECT*> dishes;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (o->kind == RIG_DISH_KIND) dishes.push_back(o);
  ASSERT_EQ(dishes.size(), 12u) << "\"DISHA\" is made as \"DICHC\"";
  const xmathVector before = where(dishes[0]);
  frames(60);
  const xmathVector after = where(dishes[0]);
  EXPECT_GT(std::fabs(after.x - before.x) + std::fabs(after.z - before.z), 0.01f) << "carried round by the tower";
  for (size_t i = 0; i < dishes.size(); ++i) {
    const xmathVector at = where(dishes[i]);
    rigDishHit(dishes[i], &at);
    rigDishHit(dishes[i], &at);
    EXPECT_FALSE(dishes[i]->linkWord & LOBJ_LINK_DESTROYED) << "two hits of three";
    rigDishHit(dishes[i], &at);
    EXPECT_TRUE(dishes[i]->linkWord & LOBJ_LINK_DESTROYED);
    EXPECT_EQ(traced("trigger 37").size(), i == 11 ? 1u : 0u) << i;
    frames(1);
  }
  EXPECT_EQ(gRigTargetsDestroyed, 12);
}

// The gun's shells: a spinner (type 9) ignores them, a target (type 10) goes after ten.
TEST_F(Rig, SpinnersIgnoreTheGunsShellsAndTargetsGoAfterTen) {
  MissionWriter m = mission();
  toollib::addPlacedGun(m, 6, "rigtower", 14, 0, 3, 1);
  toollib::addPlacedGun(m, 9, "rigspinner", 12, 0, 3, 1);
  toollib::addPlacedGun(m, 10, "rigtarget", 16, 0, 3, 1);
  begin(m);
  LEVEL_OBJECT* spinner = nullptr;
  LEVEL_OBJECT* target = nullptr;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (o->kind == RIG_SPINNER_KIND) spinner = o;
    if (o->kind == RIG_TARGET_KIND) target = o;
  }
  ASSERT_NE(spinner, nullptr);
  ASSERT_NE(target, nullptr);
  const uint16_t spinnerSerial = spinner->serial, targetSerial = target->serial;
  auto shootAt = [&](LEVEL_OBJECT* o) {
    const xmathVector to = where(o);
    const xmathVector from{to.x, to.y + 0.5f, to.z - 6.0f};
    xmathVector dir{to.x - from.x, to.y + 0.5f - from.y, to.z - from.z};
    xmathNormalizeVector(&dir, &dir);
    PROJECTILE_SLOT* s = WepTypes_FirePlayerTurretGun(&from, &dir, 1, gRigGun);
    for (int f = 0; f < 30 && s && (s->flags & PROJECTILE_LIVE); ++f) frames(1);
    return s && s->record->struck == o;
  };
  int32_t struck = 0;
  for (int i = 0; i < 12; ++i) struck += shootAt(spinner) ? 1 : 0;
  EXPECT_GT(struck, 0) << "the shells reach it";
  EXPECT_TRUE(alive(spinner, spinnerSerial)) << "type 9 is not damageable";
  for (int i = 0; i < 9; ++i) shootAt(target);
  EXPECT_TRUE(alive(target, targetSerial)) << "nine hits of ten";
  for (int i = 0; i < 3 && alive(target, targetSerial); ++i) shootAt(target);
  EXPECT_FALSE(alive(target, targetSerial));
}

// Random pad input through 600 frames of the manned rig gun with helicopters coming: no failed
// check, and the fire's pace and spread stay within their limits.
TEST_F(Rig, SixHundredFramesOfRandomPadInputOnTheMannedRigGun) {
  plat_set_fatal_hook(test_support::throw_fatal);
  MissionWriter m = mission();
  const int32_t flags = m.addScript(ScriptAsm().imm(1).imm(31).imm(1).imm(3).imm(2).cs("rig_gun_path").ret());
  begin(m);
  gPlayerInvulnerable = 1;
  man();
  run(flags);
  uint32_t seed = 166;
  for (int f = 0; f < 600; ++f) {
    seed = seed * 1664525u + 1013904223u;
    const uint32_t r = seed >> 8;
    gPad.held = (r & 1 ? uint64_t(BTN_ACTION) : uint64_t(0)) | (uint64_t(r & 0x1E00)) | ((r & 0x60) ? kFire : 0);
    gPad.leftProcX = int8_t(r >> 16), gPad.leftProcY = int8_t(r >> 20), gPad.rightProcY = int8_t(r >> 12);
    ASSERT_NO_THROW(frames(1)) << f;
    ASSERT_EQ(state(), RIG_MANNED) << "there is no way out of the gun";
    ASSERT_GE(g()->spread, 0.0f);
    ASSERT_LE(g()->spread, 1.0f);
    ASSERT_GE(g()->refire, 0.0f);
    ASSERT_GE(g()->zoom.current, 32.0f);
    ASSERT_LE(g()->zoom.current, 90.0f);
  }
  int32_t helicopters = 0;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) helicopters += o->kind == RIG_HELI_KIND;
  EXPECT_GT(helicopters, 0) << "row 130 sends helicopters";
  gPad.held = 0;
  gPlayerInvulnerable = 0;
  plat_set_fatal_hook(test_support::throw_fatal);  // back to the tests' own hook
}

INSTANTIATE_TEST_SUITE_P(Cases, RigCase, ::testing::Values(0, 1));

}  // namespace
