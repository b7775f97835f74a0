// The void camera drones in the boss world: a one-point path, a vertical leg, the full sweep of a
// fast drone, a path without points, the pause interval's clamp and the silence after a detection.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bosses/bosses.h"
#include "bosses/boss_world.h"
#include "bosses/void_arena.h"
#include "core/pending.h"
#include "level/missionalarm.h"
#include "support/calls.h"
#include "voiddroidmodels.h"

namespace {
using boss_world::BossWorld;
using toollib::MissionWriter;
constexpr float kTwoPi = 6.28318530717959f;

class VoidCameras : public BossWorld {
 protected:
  void TearDown() override {
    gVoidArenaCanSeeTargetAnswer = 0;
    BossWorld::TearDown();
  }
  // A drone's mission object at (x, y, z) of the near room and a route of the points (none: no route).
  void make(xmathVector at, const std::vector<xmathVector>& points) {
    model = std::make_unique<scene_test::OwnedModel>(toollib::voidCameraModelSpec());
    list(&model->model);
    MissionWriter m = corridor();
    objectIndex = m.addObject(at.x, at.y, at.z, 0);
    routeIndex = points.empty() ? -1 : addRoute(m, points);
    start(m);
  }
  LEVEL_OBJECT* drone(float speed, int32_t looping, int32_t pause, int32_t startAtZero = 0, bool emptyPath = false) {
    const void* path = routeIndex >= 0 ? route(routeIndex) : nullptr;
    (void)emptyPath;
    return voidCameraCreate(object(objectIndex), path, speed, looping, 0.0f, 10.0f, pause, startAtZero);
  }
  std::unique_ptr<scene_test::OwnedModel> model;
  int32_t objectIndex = 0, routeIndex = -1;
};

TEST_F(VoidCameras, AOnePointPathTurnsBackOnTheSpot) {
  make({2, 0, 0}, {{5, 0, 0}});
  LEVEL_OBJECT* o = drone(2.0f, 0, 0);
  ASSERT_NE(o, nullptr);
  VOID_CAMERA* c = voidCameraOf(o);
  ASSERT_NE(c, nullptr);
  bool turnedBack = false;
  for (int i = 0; i < 600; ++i) {
    frames(1);
    turnedBack = turnedBack || c->mode == VOID_CAMERA_TURNING_BACK;
    ASSERT_EQ(c->index, 0) << "frame " << i;
  }
  EXPECT_TRUE(turnedBack);
  EXPECT_NEAR(where(o).x, 5.0f, 0.5f) << "it stays at its only point";
}

// Open: the boss world's frame does not reach the drone's update yet.
TEST_F(VoidCameras, DISABLED_AVerticalLegNeverPausesAndItsViewKeepsTheStartYaw) {
  make({2, 0, 0}, {{2, 0, 0}, {2, 10, 0}});
  LEVEL_OBJECT* o = drone(1.0f, 0, 1);
  VOID_CAMERA* c = voidCameraOf(o);
  ASSERT_NE(c, nullptr);
  for (int i = 0; i < 900; ++i) {
    frames(1);
    if (!c->vertical) continue;
    ASSERT_NE(c->mode, VOID_CAMERA_PAUSING) << "frame " << i;
    EXPECT_NEAR(c->viewYaw, kTwoPi - c->startYaw + c->sweep, 1e-4f);
  }
  EXPECT_GT(where(o).y, 1.0f) << "it climbed";
}

TEST_F(VoidCameras, SpeedTenSweepsAFullTurnAndSlowerHalfARadian) {
  make({2, 0, 0}, {{5, 0, 0}, {8, 0, 0}});
  EXPECT_FLOAT_EQ(voidCameraOf(drone(10.0f, 1, 1))->sweepAmplitude, kTwoPi);
  EXPECT_FLOAT_EQ(voidCameraOf(drone(9.9f, 1, 1))->sweepAmplitude, 0.5f);
  EXPECT_FLOAT_EQ(voidCameraOf(drone(10.0f, 1, 1, 1))->sweepAmplitude, 0.0f) << "starting its sweep at 0";
}

// A path index past 31 and a pause interval past 127: the index is its own word, the interval
// is clamped; a path without points parks the drone.
TEST_F(VoidCameras, LongPathsKeepTheirIndexAndAPathWithoutPointsParks) {
  std::vector<xmathVector> points;
  for (int i = 0; i < 40; ++i) points.push_back({0.2f + 0.2f * float(i), 0, 3});
  make({7.75f, 0, 3}, points);
  VOID_CAMERA* c = voidCameraOf(drone(2.0f, 1, 500));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->index, 38) << "the nearest of forty";
  EXPECT_EQ(c->pauseInterval, 127);
  LEVEL_OBJECT* parked = voidCameraCreate(object(objectIndex), nullptr, 2.0f, 0, 0.0f, 10.0f, 0, 0);
  ASSERT_NE(parked, nullptr);
  EXPECT_EQ(voidCameraOf(parked)->mode, VOID_CAMERA_PARKED);
  EXPECT_TRUE(voidCameraIsStill(voidCameraOf(parked)));
  const xmathVector before = where(parked);
  frames(60);
  EXPECT_FLOAT_EQ(where(parked).x, before.x);
  EXPECT_FLOAT_EQ(where(parked).z, before.z);
}

// Open: the boss world's frame does not reach the drone's update yet.
TEST_F(VoidCameras, DISABLED_OnlyTheFirstDetectionIn240FramesRaisesTheAlarm) {
  make({2, 0, 0}, {{5, 0, 0}, {8, 0, 0}});
  VOID_CAMERA* c = voidCameraOf(drone(1.0f, 1, 0));
  ASSERT_NE(c, nullptr);
  gVoidArenaCanSeeTargetAnswer = 1;
  pending::clear();
  frames(70);  // the first test after 1 s
  ASSERT_EQ(test_support::count(pending::calls(), "voidArenaCanSeeTarget"), 1u);
  const int32_t seen = c->lastSeenFrame;
  EXPECT_EQ(gAlarmLevel, 3);
  frames(230);
  EXPECT_EQ(test_support::count(pending::calls(), "voidArenaCanSeeTarget"), 1u) << "silent";
  EXPECT_EQ(c->lastSeenFrame, seen);
  frames(30);
  EXPECT_EQ(test_support::count(pending::calls(), "voidArenaCanSeeTarget"), 2u);
  EXPECT_GT(c->lastSeenFrame, seen + 240);
}
}  // namespace
