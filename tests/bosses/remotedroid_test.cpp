// The piloted void droid in the boss world: the stick's dead zone, the gun's heat lock, the
// reload, the plasma charge released early, the damage rules and the end, the console and the
// refused second droid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ai/weapons.h"
#include "bosses/boss_world.h"
#include "bosses/miscboss.h"
#include "core/inputxb.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "render/appresource.h"
#include "render/xbprim.h"
#include "voiddroidmodels.h"

namespace {
using boss_world::BossWorld;
using toollib::MissionWriter;

class RemoteDroid : public BossWorld {
 protected:
  // The droid at a rat placeholder at x (facing -x); a guard at target, if any, stands ahead.
  void make(int16_t clip = 200, float rate = 60.0f, float x = 5, float target = -1) {
    model = std::make_unique<scene_test::OwnedModel>(toollib::voidDroidModelSpec());
    for (const toollib::AnimSpec& a : toollib::voidDroidAnimSpecs()) model->add(a);
    list(&model->model);
    MissionWriter m = corridor();
    MissionWriter::Weapon gun("VOID_DROID_MACHINE_GUN", 5.0f);
    gun.shotsPerBurst = clip;
    gun.rateOfFire = rate;
    m.weapons.push_back(gun);
    addRat(m, x, 0);  // the placeholder
    // A guard (a character with collision, which the lock's sight meets) ahead.
    if (target >= 0) m.addCharacter("guard", m.addCharacterType("grunt", toollib::guardType()), target, 0, 0, 0);
    // The hero's trigger of the droid's end.
    m.addScript(toollib::ScriptAsm().ret());
    m.triggers.push_back({{MT_OBJECT, m.characters[0].object}, int32_t(m.scripts.size() - 1), 49, {}, 2, 100, -1});
    destroyedTrigger = int32_t(m.triggers.size() - 1);
    start(m);
    pinHero(18, 0);
    placeholder = characters.at(0);
    droid = miscbossCreateRemoteDroid(placeholder->sceneObject, 0);
    ASSERT_NE(droid, nullptr);
    ASSERT_NE(gRemoteDroid, nullptr);
    std::srand(7);
  }
  void TearDown() override {
    gPad.leftX = gPad.leftY = gPad.rightX = gPad.rightY = 0;
    gPad.held = 0;
    gDirectorCamActive = 0;
    BossWorld::TearDown();
  }
  // Frames with the pad's buttons held and the left stick's forward deflection.
  void drive(int n, uint64_t buttons = 0, int8_t forward = 0) {
    for (int i = 0; i < n; ++i) {
      gPad.held = buttons;
      gPad.leftY = forward;
      frames(1);
    }
  }
  std::string newestLine() const { return gRemoteDroid->consoleLines[(gRemoteDroid->consoleLine + 2) % 3]; }
  // The console's ring typed out.
  void drain() {
    gPad.held = 0;
    for (int i = 0; i < 2000 && gRemoteDroid->ringRead != gRemoteDroid->ringWrite; ++i) frames(1);
  }
  static constexpr uint64_t FIRE = 1ull << 29, CHARGE = 1ull << 28;
  // How often "Controllable void droid destroyed" fired.
  int32_t destroyedFirings() const {
    return 100 - missionI16(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_TRIGGER, destroyedTrigger)) + 28);
  }
  // Whether a line of the console holds the text.
  bool consoleShows(const std::string& text) const {
    for (const auto& l : gRemoteDroid->consoleLines)
      if (std::string(l).find(text) != std::string::npos) return true;
    return false;
  }
  int32_t destroyedTrigger = -1;
  std::unique_ptr<scene_test::OwnedModel> model;
  LEVEL_OBJECT* placeholder = nullptr;
  LEVEL_OBJECT* droid = nullptr;
};

TEST_F(RemoteDroid, ADeflectionBelow04NeitherMovesItNorCountsAsHeld) {
  make();
  const xmathVector start = gRemoteDroid->position;
  drive(60, 0, int8_t(0.39f * 127));
  EXPECT_FLOAT_EQ(gRemoteDroid->moveTime, 0.0f);
  EXPECT_NEAR(gRemoteDroid->position.x, start.x, 1e-4f);
  EXPECT_NEAR(gRemoteDroid->position.z, start.z, 1e-4f);
  drive(60, 0, int8_t(0.5f * 127));
  EXPECT_GT(gRemoteDroid->moveTime, 0.5f);
  // Facing 3 pi / 2 at creation: forward is -x.
  EXPECT_LT(gRemoteDroid->position.x, start.x - 0.5f);
}

TEST_F(RemoteDroid, OverheatedTheFireButtonDoesNothingUntilTheHeatFallsBelowHalf) {
  make();
  drain();
  int frame = 0;
  while (!gRemoteDroid->overheated && frame++ < 1200) drive(1, FIRE);
  ASSERT_EQ(gRemoteDroid->overheated, 1);
  drive(1, FIRE);
  EXPECT_EQ(gRemoteDroid->weaponState, 1) << "the held button counts no more";
  const int32_t ammo = gRemoteDroid->ammo;
  drive(60, FIRE);
  EXPECT_EQ(gRemoteDroid->ammo, ammo);
  EXPECT_EQ(gRemoteDroid->overheated, 1) << "still above 0.5";
  for (int i = 0; i < 600 && gRemoteDroid->overheated; ++i) drive(1, FIRE);
  EXPECT_EQ(gRemoteDroid->overheated, 0);
  EXPECT_LT(gRemoteDroid->heat, 0.5f + 1.25f / 60.0f) << "below 0.5, and at most one shot since";
  drain();
  EXPECT_EQ(newestLine(), " > Thermal safety lock released");
  drive(10, FIRE);
  EXPECT_LT(gRemoteDroid->ammo, ammo) << "firing again";
}

TEST_F(RemoteDroid, AnEmptyClipReloadsToTheRecordsClipSize) {
  make(5);
  drain();
  int frame = 0;
  while (gRemoteDroid->weaponState != 3 && frame++ < 600) drive(1, FIRE);
  ASSERT_EQ(gRemoteDroid->weaponState, 3);
  EXPECT_EQ(gRemoteDroid->ammo, 0);
  drive(30);
  EXPECT_EQ(newestLine(), " > reload_mg()");
  drive(60);
  EXPECT_EQ(gRemoteDroid->weaponState, 1);
  EXPECT_EQ(gRemoteDroid->ammo, 5);
}

TEST_F(RemoteDroid, AChargeReleasedDuringTheRaiseStillChargesAndFiresOnRelease) {
  make();
  drain();
  drive(1, CHARGE);
  EXPECT_EQ(gRemoteDroid->weaponState, 4);
  drive(30);  // released during the raise
  EXPECT_EQ(gRemoteDroid->weaponState, 4);
  int frame = 0;
  while (gRemoteDroid->weaponState != 7 && frame++ < 300) drive(1);
  ASSERT_EQ(gRemoteDroid->weaponState, 7) << "charged, released and fired";
  drain();
  // The shot without a lock goes to the aimed point ahead of the droid (forward is -x).
  const std::string line = newestLine();
  ASSERT_EQ(line.rfind(" > fire_plasma(", 0), 0u) << line;
  EXPECT_LT(std::atof(line.c_str() + std::strlen(" > fire_plasma(")), -0.9);
}

TEST_F(RemoteDroid, DamageDuringADirectorCameraOrWhileDyingChangesNothing) {
  make();
  gDirectorCamActive = 1;
  levelObjectMountDamage(hero, nullptr, 0, 100.0f);
  EXPECT_FLOAT_EQ(gMount.health, 6000.0f);
  gDirectorCamActive = 0;
  levelObjectMountDamage(hero, nullptr, 0, 100.0f);
  EXPECT_FLOAT_EQ(gMount.health, 5900.0f);
  miscbossRemoteDroidStartDying(2.0f);
  levelObjectMountDamage(hero, nullptr, 0, 100.0f);
  EXPECT_FLOAT_EQ(gMount.health, 5900.0f);
}

TEST_F(RemoteDroid, AtNoHealthTheDroidEndsThreeSecondsLater) {
  make();
  levelObjectMountDamage(hero, nullptr, 0, 6000.0f);
  EXPECT_FLOAT_EQ(gMount.health, 0.0f);
  ASSERT_NE(gRemoteDroid, nullptr);
  EXPECT_EQ(gRemoteDroid->dying, 1);
  frames(175);
  EXPECT_NE(gRemoteDroid, nullptr) << "2.9 s";
  frames(10);
  EXPECT_EQ(gRemoteDroid, nullptr);
  EXPECT_EQ(gMountFlags & 1u, 0u) << "the hero has his control back";
  EXPECT_EQ(hero->stateFlags & (1u << 21), 0u);
}

// At no health "Controllable void droid destroyed" fires for the hero once; more damage while it
// dies fires nothing more.
TEST_F(RemoteDroid, AtNoHealthControllableVoidDroidDestroyedFiresOnce) {
  make();
  frames(2);
  EXPECT_EQ(destroyedFirings(), 0);
  levelObjectMountDamage(hero, nullptr, 0, 5999.0f);
  frames(2);
  EXPECT_EQ(destroyedFirings(), 0) << "1 health left";
  levelObjectMountDamage(hero, nullptr, 0, 5.0f);
  frames(2);
  EXPECT_EQ(destroyedFirings(), 1);
  levelObjectMountDamage(hero, nullptr, 0, 100.0f);
  frames(200);
  EXPECT_EQ(gRemoteDroid, nullptr) << "ended";
  EXPECT_EQ(destroyedFirings(), 1);
}

// The charge held while the aim sweeps down over a rat ahead locks on to it; turning until the
// rat is behind drops the lock with text 517 (" > TARGET LOST").
TEST_F(RemoteDroid, ALockBehindTheDroidIsDroppedWithText517) {
  make(200, 60.0f, 9, 5);
  LEVEL_OBJECT* target = characters.at(1);
  drain();
  int frame = 0;
  for (; frame < 120 && gRemoteDroid->lockTarget != target; ++frame) {
    gPad.rightY = -127;  // the aim goes down
    drive(1, CHARGE);
  }
  gPad.rightY = 0;
  ASSERT_EQ(gRemoteDroid->lockTarget, target) << "locked on while the aim crossed the rat";
  drain();
  EXPECT_FALSE(consoleShows("TARGET LOST"));
  // Still charging, the droid turns on the spot.
  for (frame = 0; frame < 240 && gRemoteDroid->lockTarget == target; ++frame) {
    gPad.leftX = 127;
    drive(1, CHARGE);
  }
  gPad.leftX = 0;
  EXPECT_NE(gRemoteDroid->lockTarget, target) << "dropped once behind";
  const float f = std::sin(gRemoteDroid->yaw) * (where(target).x - gRemoteDroid->position.x) +
                  std::cos(gRemoteDroid->yaw) * (where(target).z - gRemoteDroid->position.z);
  EXPECT_LT(f, 0.5f) << "the rat is no longer ahead";
  for (int i = 0; i < 120 && !consoleShows("TARGET LOST"); ++i) drive(1, CHARGE);
  EXPECT_TRUE(consoleShows("TARGET LOST"));
}

TEST_F(RemoteDroid, TheConsoleTypesACharacterAFrameAndDropsPast47) {
  make();
  drain();
  miscbossRemoteDroidConsolePrint(("\n" + std::string(60, 'x')).c_str());
  frames(1 + 30);
  EXPECT_EQ(newestLine(), std::string(30, 'x'));
  frames(40);
  EXPECT_EQ(newestLine(), std::string(47, 'x'));
}

TEST_F(RemoteDroid, ASecondDroidIsRefusedAndTheFirstKeepsItsRecord) {
  make();
  REMOTE_DROID* first = gRemoteDroid;
  EXPECT_EQ(miscbossCreateRemoteDroid(placeholder->sceneObject, 0), nullptr);
  EXPECT_EQ(gRemoteDroid, first);
  EXPECT_EQ(miscbossCreateRemoteDroid(nullptr, 0), nullptr) << "no placeholder";
}
}  // namespace

// Each shot of the machine gun draws eight tracer streaks along its line, in the frame's
// primitive buffer: four-vertex quads of the streaks' amber.
class RemoteDroidDrawn : public RemoteDroid {
 protected:
  // The vertices of the streaks' colour the frame's primitive buffer holds.
  static uint32_t streakVertices() {
    const VERTEX_BUFFER* vb = gPrimVertexBuffer;
    if (!vb || !vb->writePtr) return 0;
    const PRIM_VERTEX* v = reinterpret_cast<const PRIM_VERTEX*>(vb->writePtr) - vb->writeCount;
    uint32_t n = 0;
    for (uint32_t i = 0; i < vb->writeCount; ++i) {
      if (v[i].colour != prim_colour_to_argb(kAmber)) continue;
      ++n;
      // Each streak runs 3 along the shot's line from its first corner.
      if (n % 4 == 1 && i + 2 < vb->writeCount) {
        const float dx = v[i + 2].x - v[i].x, dy = v[i + 2].y - v[i].y, dz = v[i + 2].z - v[i].z;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 3.0f, 0.01f);
      }
    }
    return n;
  }
  static constexpr uint32_t kAmber = 0xFF00C0FFu;  // (255, 192, 0, 255), red in the low byte
};

TEST_F(RemoteDroidDrawn, EachShotDrawsEightTracerStreaks) {
  startBackEnd();
  make();
  drain();
  drive(5);
  EXPECT_EQ(streakVertices(), 0u) << "no streaks while the gun is quiet";
  int shotFrames = 0;
  for (int i = 0; i < 120 && shotFrames < 5; ++i) {
    const int32_t ammo = gRemoteDroid->ammo;
    drive(1, FIRE);
    const int32_t shots = ammo - gRemoteDroid->ammo;
    if (shots <= 0) continue;
    ++shotFrames;
    EXPECT_EQ(streakVertices(), uint32_t(shots) * 8u * 4u) << "frame " << i;
  }
  EXPECT_EQ(shotFrames, 5) << "the gun fired";
}
