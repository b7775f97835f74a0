// Snow furrows through the game's own frame: the corridor on mission 1 with floors of deep snow,
// a guard walking (his positions fed a frame at a time) and the hero standing still, the level's effects set up as its
// start does, a camera's view on the near room. The frames' control-state update asks the depth
// under each character seen, and the game update ploughs the furrows.
#include <gtest/gtest.h>

#include "game/game_frame.h"
#include "psys/effects.h"
#include "psys/snow.h"

namespace {
using game_frame_test::GameFrame;

class SnowFrame : public GameFrame {
 protected:
  void SetUp() override {
    withFloors = true;
    snowFloors = true;
    GameFrame::SetUp();
  }
  void TearDown() override {
    effectsFreeSnowSystem();
    GameFrame::TearDown();
  }
  // The corridor's hero and guard on the mission, its effects set up, the near room in view.
  void patrol(uint32_t mission) {
    makeCharacters();
    gMission = mission;
    effectsInit(0);
    view({0.2f, 1.5f, 0}, 0, 0, 0);
  }
  static const SNOW_TRAIL* trailOf(const LEVEL_OBJECT* o) {
    if (!gSnow.trails) return nullptr;
    for (int i = 0; i < SNOW_TRAIL_COUNT; ++i)
      if (gSnow.trails[i].owner == o) return &gSnow.trails[i];
    return nullptr;
  }
  static int segments(const SNOW_TRAIL* t) {
    int n = 0;
    for (const SNOW_SEGMENT* s = t ? t->oldest : nullptr; s; s = s->newer) ++n;
    return n;
  }
};

TEST_F(SnowFrame, AWalkingGuardLeavesAFurrowAndTheStillHeroNone) {
  patrol(1);
  ASSERT_TRUE(gSnow.setUp) << "mission 1 sets up the snow";
  // His walk fed as positions, 1.8 units a second along the route's leg.
  for (int f = 0; f < 180; ++f) {
    put(guard, 2.0f + 0.03f * float(f), -2, 0);
    frames(1);
  }
  EXPECT_NEAR(guard->ai->floorEffect, 0.5f, 1e-4f) << "the snow surface is half a unit above the floor";
  const SNOW_TRAIL* t = trailOf(guard);
  ASSERT_NE(t, nullptr) << "the guard seen in the snow has a trail";
  EXPECT_GE(segments(t), 2) << "walking ploughs a furrow";
  EXPECT_EQ(segments(trailOf(hero)), 0) << "the hero standing still ploughs nothing";
}

TEST_F(SnowFrame, OffTheSnowMissionsTheFramesPloughNothing) {
  patrol(5);
  for (int f = 0; f < 180; ++f) {
    put(guard, 2.0f + 0.03f * float(f), -2, 0);
    frames(1);
  }
  EXPECT_FALSE(gSnow.setUp);
  EXPECT_EQ(guard->ai->floorEffect, 0.0f);
  EXPECT_EQ(trailOf(guard), nullptr);
}

}  // namespace
