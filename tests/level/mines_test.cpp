// Mines placed from the records of our mission writer in rooms of our writers, run by the game
// handler's mine update at 1/60 s.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/kind_fixture.h"
#include "level/loadpart.h"
#include "level/mines.h"
#include "level/mission.h"
#include "level/missionalarm.h"
#include "psys/effects.h"
#include "render/camera.h"
#include "collision/portal.h"
#include "sound/sndsense.h"

namespace {
using toollib::MissionWriter;

constexpr int32_t kPlayerDetected = 17;

class Mines : public kind_test::KindRooms {
 protected:
  void TearDown() override {
    mineFreeAll();
    gAlarmLevel = 0;
    gm1sensemineSFX = gm3sensemineSFX = nullptr;
    KindRooms::TearDown();
  }
  // Mine records at points of room 0 (raised 1.0 above the floor, which the placing finds), a
  // "Player detected" trigger on each one's object; mines placed for each.
  void build(const std::vector<std::pair<float, float>>& at, bool place = true, bool twoGroups = false) {
    buildWalledRooms();
    MissionWriter m = mission(twoGroups);
    toollib::ScriptAsm done;
    done.ret();
    const int32_t script = m.addScript(done);
    for (auto [x, z] : at) {
      const int32_t o = m.addObject(x, 1.0f, z, x < 10.0f ? 0 : 1);
      m.addRecord12("mine" + std::to_string(o), o);
      m.triggers.push_back({toollib::MissionRef{MT_OBJECT, o}, script, kPlayerDetected, {}, 0, 1, -1});
      objects.push_back(o);
    }
    start(m);
    gFrameTime = 1.0f / 60.0f;
    mineInit();
    if (place)
      for (size_t i = 0; i < at.size(); ++i) mineCreate(record(int32_t(i)));
  }
  static const void* record(int32_t i) { return test_support::missionRecordAddress(MT_RECORD12, i); }
  bool detectedArmed(int32_t i) const {
    return Mission_FindArmedTrigger(test_support::missionRecordAddress(MT_OBJECT, objects[size_t(i)]), kPlayerDetected) >= 0;
  }
  // The game handler's update runs the mines before the world update's level-object pass.
  void tick() {
    mineUpdateAll();
    frame();
  }
  std::vector<int32_t> objects;
};

// A mine lies on the floor below its placement; a soldier outside a fighting state walks over it,
// the hero sets it off: "Player detected" fires for its record's object, the alarm goes to 3 and
// the mine is gone.
TEST_F(Mines, ASoldierPassesOverAndTheHeroSetsItOff) {
  build({{5.0f, 0.0f}});
  MINE* mine = mineAt(0);
  ASSERT_NE(mine, nullptr);
  EXPECT_NEAR(mine->position.y, 0.0f, 0.02f);
  EXPECT_EQ(mineRoom(mine), 0);
  LEVEL_OBJECT* soldier = character(5.0f, 0.0f);
  for (int i = 0; i < 30; ++i) tick();
  EXPECT_EQ(mineAt(0), mine);
  EXPECT_TRUE(detectedArmed(0));
  EXPECT_EQ(gAlarmLevel, 0);
  place(soldier, 9.0f, 4.5f);
  LEVEL_OBJECT* h = hero(5.0f, 0.0f);
  h->health = h->maxHealth = 200.0f;
  for (int i = 0; i < 30 && mineAt(0); ++i) tick();
  EXPECT_EQ(mineAt(0), nullptr);
  EXPECT_FALSE(detectedArmed(0));
  EXPECT_EQ(gAlarmLevel, 3);
  EXPECT_LT(h->health, 200.0f);
  // The bank of the last mine goes with it at the next update.
  tick();
  EXPECT_EQ(mineBankCount(), 0);
}

// Each armed mine whose room the render camera sees, within the draw distance, draws one flare
// (each flare steps the effects generator once for its flicker); a room out of sight or a camera
// beyond the draw distance draws none, and a dimmed mine (disarmed) fades out.
TEST_F(Mines, TheFlareIsDrawnForAMineInSightWithinTheDrawDistance) {
  build({{2.0f, 0.0f}, {3.0f, 1.0f}});
  struct Case {
    float cameraX;
    bool seen;
    float drawDistance;
    int32_t flares;
  } cases[] = {{7.0f, true, 35.0f, 2}, {7.0f, false, 35.0f, 0}, {7.0f, true, 4.6f, 1}, {7.0f, true, 3.0f, 0}};
  // How many times the generator moved on since it was seeded.
  auto steps = [](uint32_t seed) {
    const uint32_t after = effectsRandom();
    effectsSeedRandom(seed);
    for (int32_t k = 0; k < 16; ++k)
      if (effectsRandom() == after) return k;
    return -1;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawDistance + (c.seen ? 100 : 0));
    CAMERA* cam = camera({c.cameraX, 1.0f, 0.0f}, 0);
    gCurrentCamera = cam;
    roomClearVisibility();
    if (c.seen) roomFindVisibleRooms(cam);
    mineSetDrawDistance(c.drawDistance);
    effectsSeedRandom(77u);
    mineUpdateAll();  // draws this frame's flash
    const uint32_t seed = 1234u;
    effectsSeedRandom(seed);
    mineDrawAll();
    EXPECT_EQ(steps(seed), c.flares);
  }
  gCurrentCamera = nullptr;
  mineSetDrawDistance(35.0f);
}

// The hero carrying the mine-clearing pickup disarms it: it stays quiet, stops pulsing and dims.
TEST_F(Mines, TheClearingPickupDisarms) {
  build({{5.0f, 0.0f}});
  LEVEL_OBJECT* h = hero(5.0f, 0.0f);
  h->stateFlags |= 1u;
  for (int i = 0; i < 200; ++i) tick();
  MINE* mine = mineAt(0);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mineArmed(mine), 0);
  EXPECT_EQ(mine->disarmer, h);
  EXPECT_EQ(mine->dim, 112);
  EXPECT_NEAR(mine->phaseStep, 0.0f, 1e-6f);
  EXPECT_TRUE(detectedArmed(0));
  // Without the pickup now, the disarmed mine stays quiet.
  h->stateFlags &= ~1u;
  for (int i = 0; i < 60; ++i) tick();
  EXPECT_NE(mineAt(0), nullptr);
  EXPECT_TRUE(detectedArmed(0));
}

// With nothing within 5.5 above it a mine looks again later, the farther the object the later
// ((gap - 5.5) / 11, at most 3 to 5 s); with nothing at all in its room it looks every frame.
TEST_F(Mines, FarObjectsAreLookedForLessOften) {
  build({{1.0f, 0.0f}});
  MINE* mine = mineAt(0);
  tick();
  EXPECT_LE(mine->checkTimer, 0.0f);  // nothing in the room: next frame
  float waits[2];
  int k = 0;
  for (float x : {7.5f, 9.5f}) {
    LEVEL_OBJECT* h = hero(x, 4.5f);
    mine->checkTimer = 0;
    tick();
    waits[k] = mine->checkTimer;
    EXPECT_GT(mine->gap, 5.5f);
    EXPECT_NEAR(mine->checkTimer, (mine->gap - 5.5f) / 11.0f, 1e-4f);
    EXPECT_LT(mine->checkTimer, 5.0f);
    levelObjectDestroy(h);
    frames(2);
    ++k;
  }
  EXPECT_LT(waits[0], waits[1]);
}

// Mission 1 and 3 give each mine its positional sound source; mission 2 none. A mine of a room not
// built is refused; a sixty-first too; unloading a group removes its mines.
TEST_F(Mines, SoundSourcesRoomsBanksAndGroups) {
  SNDSCRIPT_INSTRUCTION beep[4] = {};
  struct Case {
    uint32_t mission;
    bool sound;
  } cases[] = {{1, true}, {2, false}, {3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mission);
    restart();
    gMission = c.mission;
    gm1sensemineSFX = gm3sensemineSFX = beep;
    build({{5.0f, 0.0f}});
    EXPECT_EQ(mineAt(0)->sound != nullptr, c.sound);
    mineFreeAll();
  }
  gMission = 2;

  restart();
  build({{5.0f, 0.0f}, {15.0f, 0.0f}}, false, true);
  gDebugText[0] = 0;
  // Room 1's group is not built: its mine is refused.
  Mission_UnloadLevelGroup(static_cast<LEVEL_GROUP*>(test_support::missionRecordAddress(MT_LEVELGROUP, 1)));
  mineCreate(record(1));
  EXPECT_STREQ(gDebugText, "Mine: mine1,  Room not created\n");
  EXPECT_EQ(mineAt(0), nullptr);
  for (int i = 0; i < MINE_BANKS * MINES_PER_BANK; ++i) mineCreate(record(0));
  EXPECT_EQ(mineBankCount(), MINE_BANKS);
  mineCreate(record(0));
  EXPECT_STREQ(gDebugText, "Run out of Mine banks\n");
  Mission_UnloadLevelGroup(static_cast<LEVEL_GROUP*>(test_support::missionRecordAddress(MT_LEVELGROUP, 0)));
  EXPECT_EQ(mineAt(0), nullptr);
}

}  // namespace
