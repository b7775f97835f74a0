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

TEST_F(VoidCameras, AVerticalLegNeverPausesAndItsViewKeepsTheStartYaw) {
  make({2, 0, 0}, {{2, 0.5f, 0}, {2, 2.5f, 0}});
  LEVEL_OBJECT* o = drone(1.0f, 0, 1);
  VOID_CAMERA* c = voidCameraOf(o);
  ASSERT_NE(c, nullptr);
  for (int i = 0; i < 900; ++i) {
    frames(1);
    if (!c->vertical) continue;
    ASSERT_NE(c->mode, VOID_CAMERA_PAUSING) << "frame " << i;
    EXPECT_NEAR(c->viewYaw, kTwoPi - c->startYaw + c->sweep, 1e-4f);
  }
  EXPECT_GT(where(o).y, 0.5f) << "it climbed";
}

// Every second point a pause sweeps the view a full turn; then the drone goes on.
TEST_F(VoidCameras, APauseSweepsAndThenTheDroneGoesOn) {
  make({2, 0, 0}, {{2, 0, 3}, {6, 0, 3}, {9, 0, 3}});
  VOID_CAMERA* c = voidCameraOf(drone(1.0f, 0, 2));
  ASSERT_NE(c, nullptr);
  int paused = 0, resumed = 0;
  int32_t last = c->mode;
  for (int i = 0; i < 3000; ++i) {
    frames(1);
    if (c->mode != last) {
      if (c->mode == VOID_CAMERA_PAUSING) ++paused;
      if (last == VOID_CAMERA_PAUSING) ++resumed;
      last = c->mode;
    }
  }
  EXPECT_GE(paused, 1);
  EXPECT_GE(resumed, 1);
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

TEST_F(VoidCameras, OnlyTheFirstDetectionIn240FramesRaisesTheAlarm) {
  make({2, 0, 0}, {{5, 0, 0}, {8, 0, 0}});
  pinHero(9.5f, 0);
  VOID_CAMERA* c = voidCameraOf(drone(1.0f, 1, 0));
  ASSERT_NE(c, nullptr);
  // The first sighting comes once 240 frames have passed since the drone's start value (-100).
  const int32_t before = c->lastSeenFrame;
  int waited = 0;
  while (c->lastSeenFrame == before && waited < 600) frames(1), ++waited;
  ASSERT_NE(c->lastSeenFrame, before) << "the drone sees the hero ahead of it";
  const int32_t seen = c->lastSeenFrame;
  EXPECT_GE(seen, int32_t(gFrameCount) - 1);
  EXPECT_EQ(gAlarmLevel, 3);
  frames(235);
  EXPECT_EQ(c->lastSeenFrame, seen) << "silent";
  // Once the silence is over it sees him again, when its sweep next brings him into its view.
  for (int f = 0; f < 2400 && c->lastSeenFrame == seen; ++f) frames(1);
  EXPECT_GT(c->lastSeenFrame, seen + 240) << "and then sees him again";
}
}  // namespace
