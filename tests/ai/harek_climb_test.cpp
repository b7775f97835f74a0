// The hero's climb on a writer-built room, through the game's frame and the pad: the action
// button on a climb zone gets him on from below or above, the stick climbs him up and down (not
// below the zone's bottom), and the action button lets go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/harek.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "render/model.h"
#include "render/object.h"
#include "wall_room.h"

namespace {

using wall_test::WallRoom;

// A climb zone: a box at x 4..5, z 2.5..3.5 from the floor up to the top, climbed facing +z.
toollib::NaviZoneSpec ladder(float top) {
  toollib::NaviZoneSpec z;
  z.min = {4, 0, 2.5f};
  z.max = {5, top, 3.5f};
  return z;
}
const std::vector<std::string> kOpenFloor(10, "..........");

class Climb : public WallRoom {
 protected:
  void SetUp() override {
    WallRoom::SetUp();
    // His bounds are kept, as the game's skinned hero's are: the climb zones are found by them.
    heroModel->model.flags |= MODEL_FLAG_BOUNDS;
    cameraSees = true;
  }
  // The climbing animation's instance, or null.
  ANIM_INSTANCE* climbing() const {
    for (ANIM_INSTANCE* i = hero->sceneObject->animations; i; i = i->next)
      if (i->kind == 0 && i->animation && i->animation->id() == 1010) return i;
    return nullptr;
  }
  void press(uint64_t m) {
    hold(m, true);
    frame();
    hold(m, false);
  }
};

TEST_F(Climb, ActionAtTheBottomGetsOnFromBelowAndPullingBackThereStopsTheClimb) {
  build(kOpenFloor, {ladder(3.0f)}, 4.5f, 2.8f, 0.0f);
  press(BTN_ACTION);
  EXPECT_EQ(gActionClimbZone != nullptr, true);
  EXPECT_EQ(state(), "harekClimbOnFromBelow");
  EXPECT_TRUE(hero->ai->charFlags & HF_HEADING_LOCK);
  EXPECT_EQ(gHarekWallMode, 1);
  EXPECT_GT(hero->ai->wallHeading, 0.0f) << "never 0: that would hand the camera no facing";
  EXPECT_NEAR(hero->ai->wallHeading, 0.0f, 1e-3f);
  ASSERT_TRUE(until(&harekClimb, 60)) << state();
  frames(2);
  ANIM_INSTANCE* c = climbing();
  ASSERT_NE(c, nullptr) << "the climb starts its climbing animation";
  EXPECT_TRUE(hero->flags & (1u << 21)) << "the player's step marks him climbing";
  EXPECT_EQ(gClimbBelowBottom, 1);
  // Pulling back at the bottom: the animation stands still instead of running backwards.
  stick(0, -100);
  const float t0 = c->time;
  frames(20);
  EXPECT_FLOAT_EQ(climbing()->time, t0);
  // Pushing up runs it.
  stick(0, 100);
  frames(20);
  EXPECT_NE(climbing()->time, t0);
  // Action lets go (into the standing idle, from where he falls to the floor); the climb's
  // marks are cleared.
  stick(0, 0);
  press(BTN_ACTION);
  EXPECT_EQ(state(), "harekClimbLetGo");
  EXPECT_FALSE(hero->ai->charFlags & HF_HEADING_LOCK);
  EXPECT_EQ(gHarekWallMode, 0);
  EXPECT_FALSE(hero->flags & (1u << 21));
}

TEST_F(Climb, AHeroNearerTheZonesTopGetsOnFromAbove) {
  build(kOpenFloor, {ladder(0.5f)}, 4.5f, 2.8f, 0.0f, 0, 0.4f);
  press(BTN_ACTION);
  EXPECT_EQ(state(), "harekClimbOnFromAbove");
}

TEST_F(Climb, NoZoneNoClimbAndActionElsewhereDoesItsOwnWork) {
  build(kOpenFloor, {ladder(3.0f)}, 1.5f, -2.0f, 0.0f);
  press(BTN_ACTION);
  EXPECT_EQ(gActionClimbZone, nullptr);
  EXPECT_NE(state(), "harekClimbOnFromBelow");
  EXPECT_NE(state(), "harekClimbOnFromAbove");
}

}  // namespace
