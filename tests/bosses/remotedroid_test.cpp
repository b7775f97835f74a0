// The piloted void droid in the boss world: the stick's dead zone, the gun's heat lock, the
// reload, the plasma charge released early, the damage rules and the end, the console and the
// refused second droid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/weapons.h"
#include "bosses/boss_world.h"
#include "bosses/miscboss.h"
#include "core/inputxb.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "render/appresource.h"
#include "render/model.h"
#include "render/object.h"
#include "render/vramtex.h"
#include "render/xbrendlist.h"
#include "render/xbprim.h"
#include "voiddroidmodels.h"

namespace {
using boss_world::BossWorld;
using toollib::MissionWriter;

class RemoteDroid : public BossWorld {
 protected:
  // The droid at a rat placeholder at x (facing -x); a guard at target, if any, stands ahead.
  void make(int16_t clip = 200, float rate = 60.0f, float x = 5, float target = -1) {
    model = std::make_unique<scene_test::OwnedModel>(fullSkeleton ? toollib::pilotedDroidModelSpec()
                                                                  : toollib::voidDroidModelSpec());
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
  bool fullSkeleton = false;  // the droid's model with all 40 bones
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

namespace {
// The stick's aim cursor: held right it moves a twentieth a frame up to the edge, and the aim
// follows it by a tenth of the difference each frame; let go, the cursor and the aim stay. A new
// droid's cursor starts at the middle.
TEST_F(RemoteDroid, TheSticksAimCursorMovesTheAimAndANewDroidStartsCentred) {
  make();
  gPad.rightX = 127;
  drive(10);
  EXPECT_NEAR(gRemoteDroidAimCursor[0], 0.5f, 1e-4f);
  EXPECT_NEAR(gRemoteDroidAimCursor[1], 0.0f, 1e-6f);
  EXPECT_LT(gRemoteDroid->aimAngles[1], -0.05f) << "the aim turns with the cursor";
  drive(60);
  EXPECT_FLOAT_EQ(gRemoteDroidAimCursor[0], 1.0f) << "held at the edge";
  gPad.rightX = 0;
  const float full = -70.0f * 3.14159265f / 180.0f;
  EXPECT_NEAR(gRemoteDroid->aimAngles[1], full, 0.02f) << "the aim reaches the cursor's angle";
  EXPECT_NEAR(gRemoteDroid->cameraAngles[1], full / 2, 0.01f) << "the camera turns half as far";
  drive(30);
  EXPECT_NEAR(gRemoteDroid->aimAngles[1], full, 2e-3f) << "let go, the aim stays on the cursor";
  EXPECT_NEAR(gRemoteDroid->aimAngles[0], 0.2f, 2e-3f) << "the cursor's middle height aims 0.2 down";
  // Up on the stick raises the cursor's y downwards: the aim pitches down.
  gPad.rightY = 127;
  drive(20);
  gPad.rightY = 0;
  EXPECT_NEAR(gRemoteDroidAimCursor[1], -1.0f, 1e-4f);
  // The droid ends; the next one starts centred.
  miscbossRemoteDroidStartDying(0.1f);
  drive(20);
  ASSERT_EQ(gRemoteDroid, nullptr);
  ASSERT_NE(miscbossCreateRemoteDroid(placeholder->sceneObject, 0), nullptr);
  EXPECT_FLOAT_EQ(gRemoteDroidAimCursor[0], 0.0f);
  EXPECT_FLOAT_EQ(gRemoteDroidAimCursor[1], 0.0f);
  drive(30);
  EXPECT_FLOAT_EQ(gRemoteDroid->aimAngles[1], 0.0f) << "no turn left over from the last droid";
}

// The droid's frame shows every bone of its model but the eleven hidden ones, and its gun bone
// (15) stands to its parent as the gun's angles give: a half turn, then the negated pitch and yaw.
TEST_F(RemoteDroid, ItsFrameHidesTheElevenBonesAndPosesTheGunBone) {
  fullSkeleton = true;
  make();
  drain();
  gPad.rightX = 127;
  gPad.rightY = -127;
  drive(40, CHARGE);  // the plasma gun steers the gun bone to the aim
  gPad.rightX = gPad.rightY = 0;
  drive(40, CHARGE);  // and the gun settles on it
  ASSERT_EQ(gRemoteDroid->weaponState, 5) << "charging";
  SCENE_OBJECT* so = droid->sceneObject;
  ASSERT_NE(so->boneWords, nullptr);
  const uint32_t n = so->model->boneCount();
  ASSERT_GT(n, 38u);
  const std::vector<uint32_t> hidden{7, 9, 15, 17, 23, 25, 30, 31, 36, 37, 38};
  for (uint32_t b = 0; b < n; ++b) {
    const bool shouldHide = std::find(hidden.begin(), hidden.end(), b) != hidden.end();
    EXPECT_EQ((so->boneWords[b] & BONE_VISIBLE) == 0, shouldHide) << "bone " << b;
  }
  EXPECT_GT(std::fabs(gRemoteDroid->gunAngles[1]), 0.3f) << "the gun has turned";
  // The gun bone's orientation relative to its parent.
  const int32_t parent = modelParent(so->model, 15);
  ASSERT_GE(parent, 0);
  xmathMatrix expected;
  xmathEulerToRotationMatrix(&expected, 3.14159265f, -gRemoteDroid->gunAngles[0], -gRemoteDroid->gunAngles[1]);
  const xmathMatrix& p = so->boneMatrices[gMatrixBuffer & 1][parent];
  const xmathMatrix& g = so->boneMatrices[gMatrixBuffer & 1][15];
  // local = parent^T * bone (rotation rows of the bones' matrices).
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      float v = 0;
      for (int k = 0; k < 3; ++k) v += g.m[r * 4 + k] * p.m[c * 4 + k];
      EXPECT_NEAR(v, expected.m[r * 4 + c], 0.02f) << r << "," << c;
    }
}
}  // namespace

// The view in view mode 4, drawn by the HUD's draw of the game's pass: the static's 35 cells, the
// five scan lines, the heat frame and the gun light (red while reloading), and no lock marker
// without a lock.
class RemoteDroidView : public RemoteDroid {
 protected:
  void SetUp() override {
    RemoteDroid::SetUp();
    startBackEnd();
    VRAM_SPRITE s{};
    s.width = s.height = 16;
    s.uMax = s.vMax = 1.0f;
    VRAM_SET set;
    set.sprites.resize(VRAM_SPRITE_COUNT, s);
    set.pageCount = 1;
    vramtexUseSet(std::move(set));
  }
  void TearDown() override {
    vramtexUnload();
    RemoteDroid::TearDown();
  }
  struct Sprite {
    int32_t id, x, y, z, w, h;
    uint32_t colour;
  };
  // The sprites the last pass's draw recorded.
  static std::vector<Sprite> drawn() {
    std::vector<Sprite> out;
    const PRIM_POOLS& p = gPrimPools[kPool & 1];
    for (uint32_t i = 0; i < p.spriteCount; ++i) {
      const SPRITE_RECORD& r = p.sprites[i];
      out.push_back({r.sprite, int32_t(r.x), int32_t(r.y), int32_t(r.z), int32_t(r.width), int32_t(r.height), r.colours[0]});
    }
    return out;
  }
  static std::vector<Sprite> of(const std::vector<Sprite>& all, int32_t id) {
    std::vector<Sprite> out;
    for (const Sprite& s : all)
      if (s.id == id) out.push_back(s);
    return out;
  }
  static inline uint32_t kPool = 0;
  static uint32_t argb(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return prim_colour_to_argb(r | g << 8 | b << 16 | a << 24); }
};

TEST_F(RemoteDroidView, TheViewDrawsItsStaticScanLinesMarksAndGauges) {
  make(200, 60.0f, 9, 5);
  showHud(true);
  drain();
  drive(2);
  kPool = gOtherRenderList;
  std::vector<Sprite> all = drawn();
  // The static: 5 x 7 cells of a quarter by a sixth of the screen, offset by less than a cell.
  const std::vector<Sprite> cells = of(all, 35);
  ASSERT_EQ(cells.size(), 35u);
  for (const Sprite& c : cells) {
    EXPECT_EQ(c.w, 160);
    EXPECT_EQ(c.h, 80);
    EXPECT_EQ(c.z, 100);
    EXPECT_EQ(c.colour, argb(0x40, 0x5a, 0x00, 20)) << "alpha 0.08 without a flash";
  }
  EXPECT_GT(cells[0].x, -160);
  EXPECT_LE(cells[0].x, 0);
  EXPECT_GT(cells[0].y, -80);
  EXPECT_LE(cells[0].y, 0);
  // The scan lines.
  const std::vector<Sprite> lines = of(all, 26);
  ASSERT_EQ(lines.size(), 5u);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].y, int32_t(96 * i));
    EXPECT_EQ(lines[i].x, 0);
    EXPECT_EQ(lines[i].w, 640);
    EXPECT_EQ(lines[i].h, 96);
    EXPECT_EQ(lines[i].colour, argb(0xff, 0xff, 0xff, 0x20));
  }
  // The aiming mark straight ahead, a little below the middle of the view, green while the gun is
  // ready; the heat frame and the gun light.
  ASSERT_EQ(of(all, 419).size(), 1u);
  EXPECT_NEAR(of(all, 419)[0].x, 320 - 32, 4);
  EXPECT_GT(of(all, 419)[0].y, 240 - 32) << "the aim is 0.2 down, the camera half as far";
  EXPECT_LT(of(all, 419)[0].y, 240 - 32 + 80);
  EXPECT_EQ(of(all, 419)[0].w, 64);
  EXPECT_EQ(of(all, 419)[0].colour, argb(0x40, 0xff, 0x40, 0xc0));
  ASSERT_EQ(of(all, 23).size(), 1u);
  EXPECT_EQ(of(all, 23)[0].x, 20);
  EXPECT_EQ(of(all, 23)[0].y, 32);
  EXPECT_EQ(of(all, 23)[0].w, 24);
  EXPECT_EQ(of(all, 23)[0].h, 48);
  ASSERT_EQ(of(all, 24).size(), 1u);
  EXPECT_EQ(of(all, 24)[0].y, 104);
  EXPECT_EQ(of(all, 24)[0].colour, argb(0x40, 0xff, 0x40, 0xc0));
  EXPECT_TRUE(of(all, 416).empty()) << "no lock, no lock marker";
  // Charging, the mark turns red; the aim sweeping down over the guard ahead locks on to him and
  // his marker shows, beside the aiming mark's side of the screen.
  for (int frame = 0; frame < 120 && !gRemoteDroid->lockTarget; ++frame) {
    gPad.rightY = -127;
    drive(1, CHARGE);
  }
  gPad.rightY = 0;
  ASSERT_NE(gRemoteDroid->lockTarget, nullptr);
  drive(1, CHARGE);
  kPool = gOtherRenderList;
  all = drawn();
  ASSERT_EQ(of(all, 419).size(), 1u);
  EXPECT_EQ(of(all, 419)[0].colour, argb(0xff, 0x40, 0x40, 0xc0)) << "red while the plasma gun works";
  ASSERT_EQ(of(all, 416).size(), 1u) << "the lock marker";
  EXPECT_NEAR(of(all, 416)[0].x + 32, 320, 40) << "the guard stands straight ahead";
  for (int i = 0; i < 600 && gRemoteDroid->weaponState != 1; ++i) drive(1);
  ASSERT_EQ(gRemoteDroid->weaponState, 1);
  // Reloading turns the gun light red.
  gRemoteDroid->ammo = 0;
  for (int i = 0; i < 10 && gRemoteDroid->weaponState != 3; ++i) drive(1, FIRE);
  ASSERT_EQ(gRemoteDroid->weaponState, 3);
  drive(1);
  kPool = gOtherRenderList;
  all = drawn();
  ASSERT_EQ(of(all, 24).size(), 1u);
  EXPECT_EQ(of(all, 24)[0].colour, argb(0xff, 0x40, 0x40, 0xc0)) << "red while reloading";
  EXPECT_EQ(of(all, 23)[0].colour, argb(0x40, 0xff, 0x40, 0xc0)) << "the heat frame stays green";
}
