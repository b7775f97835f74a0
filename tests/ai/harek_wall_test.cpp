// The hero's wall hug and climb on a writer-built room, through the game's frame and the pad:
// sneaking into a wall puts his back to it, the hug keeps him at its distance, the sides where
// the wall stops him are marked, walking past its end brings him to the wall end's pose.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/harek.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "render/object.h"
#include "wall_room.h"

namespace {

using wall_test::WallRoom;

// A pillar over x 3..7 from z = 0 on: its face at z = 0 looks towards -z, ending at x = 3 and 7.
const std::vector<std::string> kPillar = {
    "..........", "..........", "..........", "..........", "..........",
    "...####...", "...####...", "...####...", "...####...", "...####...",
};
// A face over x 2..7 with a wall across its left-hand end (x 2..3 from z = -1): shuffling that
// way the hero is stopped within reach; to his right the face ends at x = 7.
const std::vector<std::string> kPillarWithCorner = {
    "..........", "..........", "..........", "..........", "..#.......",
    "..#####...", "..#####...", "..#####...", "..#####...", "..#####...",
};

class Wall : public WallRoom {};

TEST_F(Wall, SneakingIntoAWallPutsHisBackToItAndHandsTheCameraItsFacing) {
  build(kPillar, {}, 5.0f, -1.5f, 0.0f);
  ASSERT_TRUE(sneakOntoWall()) << state();
  EXPECT_TRUE(hero->ai->charFlags & HF_WALL);
  EXPECT_EQ(gHarekWallMode, 1);
  // The wall's normal points away from it (towards -z); its heading faces it.
  EXPECT_NEAR(gVolumeContact.normal.z, -1.0f, 1e-3f);
  EXPECT_NEAR(gVolumeContact.heading, 0.0f, 1e-3f);
  EXPECT_NEAR(std::fabs(gVolumeContact.tangent.x), 1.0f, 1e-3f);
  // His back to the wall: the fixed heading faces away from it.
  EXPECT_NEAR(hero->ai->fixedHeading, 3.14159265f, 1e-3f);
  // Held at the hug's distance, corrected by at most 0.015 a frame.
  for (int i = 0; i < 40; ++i) {
    const float z0 = at().z;
    frame();
    EXPECT_LE(std::fabs(at().z - z0), 0.0151f) << "frame " << i;
  }
  EXPECT_NEAR(at().z, -0.34f, 0.02f);
  // Pushing the stick ahead leaves the wall, into the standing idle.
  hold(BTN_STEALTH, false);
  stick(0, 100);
  EXPECT_TRUE(until(&harekWallLeave, 10)) << state();
  stick(0, 0);
  EXPECT_TRUE(until(&harekIdle, 60)) << state();
  EXPECT_FALSE(hero->ai->charFlags & HF_WALL);
  EXPECT_EQ(gHarekWallMode, 0);
}

TEST_F(Wall, WalkingIntoAWallWithoutSneakingLeavesTheRequestAndNoHug) {
  build(kPillar, {}, 5.0f, -1.5f, 0.0f);
  stick(0, 60);
  bool requested = false;
  for (int i = 0; i < 120; ++i) {
    frame();
    requested |= (hero->ai->wallHugRequest & 1) != 0;
    ASSERT_NE(hero->ai->currentState, &harekWallStart);
  }
  EXPECT_TRUE(requested) << "the hug started: the request is up";
  EXPECT_FALSE(hero->ai->charFlags & HF_WALL);
}

TEST_F(Wall, AHeroAboveHisFloorStartsNoHug) {
  build(kPillar, {}, 5.0f, -0.35f, 0.0f);
  struct Case {
    float above;
    bool starts;
  } cases[] = {{0.31f, false}, {0.29f, true}, {0.0f, true}};
  for (const Case& c : cases) {
    hero->floorHeight = -c.above;
    hero->flags |= 1u << 11;
    hero->worldFlags |= 1u << 4;
    hero->floorContactObject = nullptr;
    EXPECT_EQ(collisionWallHugStart(hero), c.starts) << c.above;
  }
  hero->floorHeight = 0;
}

TEST_F(Wall, AWallNormalWithoutAHorizontalPartGivesNoTangent) {
  build(kPillar, {}, 5.0f, -1.5f, 0.0f);
  gVolumeContact.tangent = {1, 0, 0};
  const xmathVector up{0, 1, 0}, none{0, 0, 0}, nan{std::nanf(""), 0, std::nanf("")};
  for (const xmathVector& n : {up, none, nan}) {
    EXPECT_FALSE(collisionWallHugSetTangent(&n));
    EXPECT_FLOAT_EQ(gVolumeContact.tangent.x, 1.0f) << "the tangent is left as it was";
    EXPECT_FALSE(collisionWallHugCheck(hero, &n, 0.5f, nullptr));
  }
}

// Shuffling: towards a side the wall stops him within reach the idle refuses the shuffle;
// towards the open end he shuffles along, and past the end the hug is lost and he is put back,
// into the wall end's pose.
TEST_F(Wall, AShuffleStopsWhereTheWallStopsHimAndPastTheEndHeReachesTheWallEnd) {
  build(kPillarWithCorner, {}, 3.5f, -1.5f, 0.0f);
  ASSERT_TRUE(sneakOntoWall()) << state();
  frame();
  // The tangent runs along +x here, his right; the corner stands against it, within 0.65.
  ASSERT_GT(gVolumeContact.tangent.x, 0.9f);
  EXPECT_TRUE(gVolumeContact.flags & WALL_HUG_END_AGAINST);
  EXPECT_FALSE(gVolumeContact.flags & WALL_HUG_END_ALONG);
  seen.clear();
  stick(-100, 0);
  frames(30);
  EXPECT_EQ(state(), "harekWallIdle") << "no shuffle towards the corner";
  stick(0, 0);
  // Right, the way the wall goes on: the shuffle start, the shuffle, along to the end at x = 7.
  seen.clear();
  // The stick held right points the way he turns to go: ahead of him too.
  const float x0 = at().x;
  stick(100, 0);
  hold(BTN_UP, true);
  ASSERT_TRUE(until(&harekWallRightEnd, 600)) << state() << " x " << at().x;
  EXPECT_GT(at().x, x0 + 2.5f) << "he went along the wall";
  EXPECT_LT(at().x, 7.4f) << "and was put back at its end";
  EXPECT_TRUE(hero->ai->charFlags & HF_WALL_END);
  const std::vector<std::string> path = {"harekWallShuffleRightStart", "harekWallShuffleRight",
                                         "harekWallRightEndArrive", "harekWallRightEnd"};
  EXPECT_EQ(seen, path);
  // Letting go of the stick leaves the end for the idle.
  stick(0, 0);
  EXPECT_TRUE(until(&harekWallIdle, 120)) << state();
}

TEST_F(Wall, AShuffleTowardsAnEndedSidePlaysTheStartAndTheStopOnly) {
  build(kPillarWithCorner, {}, 3.5f, -1.5f, 0.0f);
  ASSERT_TRUE(sneakOntoWall()) << state();
  frame();
  ASSERT_TRUE(gVolumeContact.flags & WALL_HUG_END_AGAINST);
  // The idle would refuse the shuffle: it is already starting when the wall turns out to end.
  controlStateSet(hero, &harekWallShuffleLeftStart, 0);
  const float x0 = at().x;
  seen.clear();
  ASSERT_TRUE(until(&harekWallIdle, 120)) << state();
  const std::vector<std::string> want = {"harekWallShuffleLeftStart", "harekWallShuffleLeftStop", "harekWallIdle"};
  EXPECT_EQ(seen, want);
  EXPECT_NEAR(at().x, x0, 0.05f);
}

TEST_F(Wall, TheHugsTimeRunsWhileItHolds) {
  build(kPillar, {}, 5.0f, -1.5f, 0.0f);
  ASSERT_TRUE(sneakOntoWall()) << state();
  const float t0 = gVolumeContact.time;
  frames(40);
  EXPECT_GT(gVolumeContact.time, t0 + 0.6f) << "the hug's time runs while it holds";
}

}  // namespace
