// The height pass and the player's position through the main loop's own pass in the corridor
// mission: an object frozen with no floor under it rests where it froze, the hero on a mount does
// not fall, and the player's position follows the hero however he moved.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/gamestate.h"
#include "game/game_frame.h"
#include "level/levelobj.h"
#include "render/object.h"
#include "support/clock.h"
#include "support/crate_model.h"

namespace {

using game_frame_test::GameFrame;

class HeightFrame : public GameFrame {
 protected:
  void SetUp() override {
    GameFrame::SetUp();
    makeCharacters();
    view({1, 1.5f, 0}, 0, 0, 0);
    step();
  }
  void TearDown() override {
    if (gMountFlags & 1) {
      xmathMatrix back;
      xmathIdentityMatrix(&back);
      levelObjectHeroReleaseControl(&back, 0);
    }
    GameFrame::TearDown();
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      test_support::TestClock::now += 16666667ull;
      frames(1);
    }
  }
  static float heightOf(const LEVEL_OBJECT* o) { return o->sceneObject->placement[gPrevMatrixBuffer & 1].m[13]; }
  static uint64_t startMs() {
    static uint64_t next = 0;
    return next += 100000;
  }
  test_support::TestClock clock{startMs(), 0};
  test_support::CrateModel crate;
};

// In rooms without floors an object that is not frozen falls on (nothing stops it); one frozen
// there keeps its height and no fall speed builds up.
TEST_F(HeightFrame, AFrozenObjectWithoutAFloorRestsWhereItFroze) {
  struct Row {
    uint32_t flags;
    bool falls;
  } rows[] = {{LOBJ_FROZEN, false}, {0, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.flags);
    xmathMatrix m;
    xmathTranslationMatrix(&m, 6, 2, 1);
    LEVEL_OBJECT* o = levelObjectCreate(&scene, &crate.owned->model, &m, 0, 0, r.flags);
    ASSERT_NE(o, nullptr);
    step(120);
    EXPECT_EQ(o->floor, nullptr) << "no floor under it";
    if (r.falls) {
      EXPECT_LT(heightOf(o), 0.0f);
      EXPECT_LT(o->fallSpeed, -10.0f);
    } else {
      EXPECT_FLOAT_EQ(heightOf(o), 2.0f);
      EXPECT_EQ(o->fallSpeed, 0.0f);
      EXPECT_TRUE(std::isfinite(o->topHeight));
    }
    levelObjectDestroy(o);
    step();
  }
}

// The hero taken onto a mount that he does not follow stays at the height it put him through the
// frames: the height pass leaves him alone while he is out of the world.
TEST_F(HeightFrame, TheHeroOnAMountDoesNotFall) {
  xmathMatrix m;
  xmathTranslationMatrix(&m, 4, 1.5f, 0);
  LEVEL_OBJECT* gun = levelObjectCreate(&scene, nullptr, &m, 0, 0, 0x2);
  ASSERT_NE(gun, nullptr);
  hero->fallSpeed = 0;
  levelObjectHeroTakeControl(gun->sceneObject, nullptr, 0x40000000, 3, 0, 0, 10);
  step(90);
  EXPECT_FLOAT_EQ(heightOf(hero), 1.5f);
  EXPECT_EQ(hero->fallSpeed, 0.0f);
}

// The player's position is the hero's as the frame left it, whatever moved him: here a move
// written straight into his placements, with no call that places him.
TEST_F(HeightFrame, ThePlayersPositionFollowsTheHeroEveryFrame) {
  for (float x : {3.0f, 7.5f, 12.0f}) {
    SCOPED_TRACE(x);
    const int16_t room = x < 10 ? 0 : 1;
    put(hero, x, 0.5f, room);
    step();
    const xmathMatrix& p = hero->sceneObject->placement[gPrevMatrixBuffer & 1];
    EXPECT_FLOAT_EQ(gPlayerPosition.x, p.m[12]);
    // The height pass runs after the rooms' pass that reads the position: the hero, floorless
    // here, has fallen by that frame's gravity since.
    EXPECT_NEAR(gPlayerPosition.y, p.m[13], 0.05f);
    EXPECT_FLOAT_EQ(gPlayerPosition.z, p.m[14]);
    EXPECT_NEAR(gPlayerPosition.x, x, 0.5f);
  }
}

}  // namespace
