// Head-look through the game's own frame: a guard of the corridor mission turns his head to a
// second guard beside him or in a direction; the look's angles, limits, duration and ending are
// read from his record after the main loop's passes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "ai/HeadLook.h"
#include "core/platform/vyx/plat.h"
#include "game/game_frame.h"
#include "support/clock.h"

namespace {
using game_frame_test::GameFrame;
using game_frame_test::kStill;

constexpr float kDeg = 3.14159265f / 180.0f;

class HeadLookFrame : public GameFrame {
 protected:
  // The corridor mission with a second guard; both guards stand still, facing +z, their heads
  // at the same height, the second 3.0 to the first one's side (+x).
  void makeTwoGuards() {
    gFrameStart = 0;
    toollib::MissionWriter m = twoRooms();
    m.addCharacter("other", 1, 6, 0, 0, 0);
    makeCharacters(m);
    other = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 2), -1, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    guard->ai->currentState = other->ai->currentState = &kStill;
    face(guard, 3, 0);
    face(other, 6, 0);
    view({1, 1.5f, 0}, 0, 0, 0);
  }
  static void face(LEVEL_OBJECT* o, float x, float z) {
    for (xmathMatrix& p : o->sceneObject->placement) {
      xmathIdentityMatrix(&p);
      p.m[12] = x, p.m[14] = z;
    }
    o->sceneObject->room = 0;
    o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
  }
  HEAD_LOOK* look() const { return headLookRecord(guard); }
  // Passes of the main loop the given milliseconds apart (1/60 s unless said) on the test clock.
  void frames(int n, double stepMs = 1000.0 / 60.0) {
    for (int i = 0; i < n; ++i) {
      nowMs += stepMs;
      test_support::TestClock::setMs(uint64_t(nowMs));
      mainRunPass();
    }
  }
  test_support::TestClock clock{1000, 0};
  double nowMs = 1000;
  LEVEL_OBJECT* other = nullptr;
};

// A look at an object beside the looker steps 12 degrees a pass; styles 0 and 1 stop at the
// 67.5-degree ellipse with the yaw-cut bit, styles 2 and 3 turn freely to the full 90 degrees.
struct StyleCase {
  int32_t style;
  float finalDegrees;
  bool cut;
};
class HeadLookStyle : public HeadLookFrame, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(HeadLookStyle, ALookToTheSideStepsTwelveDegreesAPassUpToItsStylesLimit) {
  const StyleCase c = GetParam();
  makeTwoGuards();
  headLookSetTargetObject(guard, other, 0, -1.0f, c.style);
  ASSERT_NE(look(), nullptr);
  EXPECT_NE(look()->animId, 0u);
  EXPECT_EQ(headLookGetTargetObject(guard), other);
  for (int pass = 1; pass <= 5; ++pass) {
    frames(1);
    EXPECT_NEAR(look()->yaw, 12.0f * pass * kDeg, 1e-3f) << "pass " << pass;
    EXPECT_NEAR(look()->pitch, 0.0f, 0.02f) << "the heads bob a little with the pose";
  }
  frames(10);
  if (c.cut) {
    // Held on the limits' ellipse (the heads bob a little with the pose, so the pitch is not 0).
    const float u = look()->yaw / HEAD_LOOK_YAW_LIMIT, v = look()->pitch / HEAD_LOOK_PITCH_LIMIT;
    EXPECT_NEAR(u * u + v * v, 1.0f, 1e-4f);
    EXPECT_NEAR(look()->yaw, c.finalDegrees * kDeg, 0.02f);
  } else {
    EXPECT_NEAR(look()->yaw, c.finalDegrees * kDeg, 1e-3f);
  }
  EXPECT_EQ((look()->flags & HEAD_LOOK_YAW_CUT) != 0, c.cut);
  EXPECT_TRUE(headLookIsActive(guard));
  // The bone callback turned the head bone in the look's instance, and the instance is in.
  const ANIM_INSTANCE* inst = objectFindAnimationInstance(guard->sceneObject, look()->animId);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(look()->lookBone, 14);
  EXPECT_TRUE(inst->custom->bones[look()->lookBone].flags & 0x1);
  EXPECT_TRUE(look()->flags & HEAD_LOOK_FULLY_IN);
}

INSTANTIATE_TEST_SUITE_P(Styles, HeadLookStyle,
                         ::testing::Values(StyleCase{0, 67.5f, true}, StyleCase{1, 67.5f, true},
                                           StyleCase{2, 90.0f, false}, StyleCase{3, 90.0f, false}));

// A direction look of 90 degrees gets there 12 degrees a pass and is held at the limit.
TEST_F(HeadLookFrame, ADirectionLookReachesItsGoalAtTheStepAndStopsAtTheLimit) {
  makeTwoGuards();
  float yaw = 90.0f * kDeg, pitch = 0;
  headLookSetDirection(guard, &yaw, &pitch, 0, 0, -1.0f);
  frames(3);
  EXPECT_NEAR(look()->yaw, 36.0f * kDeg, 1e-3f);
  EXPECT_NEAR(look()->goalYaw, 90.0f * kDeg, 1e-5f) << "the direction's goal is kept whole";
  frames(10);
  EXPECT_NEAR(look()->yaw, 67.5f * kDeg, 1e-3f);
  EXPECT_TRUE(look()->flags & HEAD_LOOK_YAW_CUT);
  // With write-back the limited angles are written back into the caller's variables.
  headLookSetDirection(guard, &yaw, &pitch, 0, 1, -1.0f);
  EXPECT_NEAR(yaw, 67.5f * kDeg, 1e-4f) << "clamped at once";
  yaw = 0.5f;
  frames(1);
  EXPECT_NEAR(yaw, 67.5f * kDeg, 1e-3f) << "the variables take the look's angles each pass";
}

// A look of 0.5 s lasts 30 passes, whatever the frame time; then it fades out with its angles
// frozen and the bone callback clears its instance when the fade is over.
TEST_F(HeadLookFrame, AHalfSecondLookLastsThirtyPasses) {
  makeTwoGuards();
  headLookSetTargetObject(guard, other, 0, 0.5f, 1);
  // Frames of 1/30 s: the look still lasts 30 passes.
  frames(29, 1000.0 / 30);
  EXPECT_FALSE(look()->flags & HEAD_LOOK_RELEASED);
  EXPECT_GT(look()->duration, 0.0f);
  const float yaw = look()->yaw;
  frames(1, 1000.0 / 30);
  EXPECT_TRUE(look()->flags & HEAD_LOOK_RELEASED) << "ended at the thirtieth pass";
  EXPECT_FLOAT_EQ(look()->duration, 0.0f);
  frames(2);
  EXPECT_FLOAT_EQ(look()->yaw, yaw) << "the angles stay while the instance fades";
  frames(60);
  EXPECT_EQ(look()->animId, 0u) << "the fade ended and the instance went";
  EXPECT_FALSE(headLookIsActive(guard));
}

// A negative duration other than -1 turns the head back to rest and never ends by itself; a
// destroyed target ends its look at the next pass.
TEST_F(HeadLookFrame, ANegativeDurationRestsTheHeadAndADestroyedTargetEndsTheLook) {
  makeTwoGuards();
  float yaw = 0.5f, pitch = 0.2f;
  headLookSetDirection(guard, &yaw, &pitch, 0, 0, -1.0f);
  frames(5);
  EXPECT_NEAR(look()->yaw, 0.5f, 1e-4f);
  headLookSetDirection(guard, &yaw, &pitch, 0, 0, -0.25f);
  frames(120);
  EXPECT_NEAR(look()->yaw, 0.0f, 1e-6f);
  EXPECT_NEAR(look()->pitch, 0.0f, 1e-6f);
  EXPECT_NE(look()->animId, 0u);
  EXPECT_FALSE(look()->flags & HEAD_LOOK_RELEASED);

  headLookSetTargetObject(guard, other, 0, -1.0f, 1);
  EXPECT_FALSE(look()->flags & HEAD_LOOK_RELEASED) << "a set call keeps a running instance";
  frames(3);
  const float kept = look()->yaw;
  ASSERT_GT(kept, 0.3f);
  levelObjectDestroy(other);
  frames(1);
  EXPECT_TRUE(look()->flags & HEAD_LOOK_RELEASED);
  EXPECT_FLOAT_EQ(look()->yaw, kept);
  other = nullptr;
}

// A released look is cut off by a new set call, and a sweep right after a release starts from
// its own step instead of adding to the old goal.
TEST_F(HeadLookFrame, ASetCallAfterAReleaseStartsAFreshInstance) {
  makeTwoGuards();
  headLookAddDirection(guard, 0.3f, 0, 0, -1.0f);
  headLookAddDirection(guard, 0.2f, 0, 0, -1.0f);
  EXPECT_NEAR(look()->goalYaw, 0.5f, 1e-6f);
  EXPECT_EQ(headLookStyle(look()), 0) << "the head bone sweeps in style 0";
  frames(4);
  const uint32_t first = look()->animId;
  headLookRelease(guard);
  EXPECT_TRUE(look()->flags & HEAD_LOOK_RELEASED);
  headLookAddDirection(guard, 0.1f, 0, 0, -1.0f);
  EXPECT_NEAR(look()->goalYaw, 0.1f, 1e-6f);
  EXPECT_NE(look()->animId, 0u);
  EXPECT_NE(look()->animId, first);
  const ANIM_INSTANCE* old = objectFindAnimationInstance(guard->sceneObject, first);
  EXPECT_TRUE(!old || (old->flags & ANIM_STOPPED)) << "stopped at once, without a fade";
  EXPECT_FALSE(look()->flags & HEAD_LOOK_RELEASED);
}

// A look at a bone the model lacks is refused and logged; a suspended look leaves the bone to
// the animations.
TEST_F(HeadLookFrame, ALookAtAMissingBoneIsRefusedAndASuspendedOneLeavesTheBone) {
  makeTwoGuards();
  std::memset(gDebugText, 0, sizeof gDebugText);
  headLookSetTargetObject(hero, guard, 1, -1.0f, 1);  // the hero's model has no alternate bone
  EXPECT_EQ(hero->headLook, nullptr);
  EXPECT_NE(std::string(gDebugText).find("has no bone 0x200"), std::string::npos) << gDebugText;
  float pitch = 0, turnYaw = 0;
  headLookGetTurnLeft(hero, &pitch, &turnYaw);
  EXPECT_EQ(pitch, 0.0f);

  headLookSetTargetObject(guard, other, 1, -1.0f, 1);
  frames(2);
  ANIM_INSTANCE* inst = objectFindAnimationInstance(guard->sceneObject, look()->animId);
  ASSERT_NE(inst, nullptr);
  CUSTOM_BONE_STATE& bone = inst->custom->bones[look()->lookBone];
  EXPECT_EQ(look()->lookBone, 9) << "the alternate bone";
  bone.flags = 0;
  headLookSuspend(guard);
  frames(2);
  EXPECT_EQ(bone.flags, 0u);
  EXPECT_FALSE(headLookIsActive(guard));
  guard->stateFlags &= ~HEAD_LOOK_SUSPENDED;
}

// A look bone past index 63 is kept whole: the callback turns that bone and no other.
TEST_F(HeadLookFrame, ALookBoneAboveSixtyThreeIsTheBoneTurned) {
  makeTwoGuards();
  toollib::ModelSpec spec = scene_test::chain("tall.mdl", 80, 0.1f);
  spec.bones[14].id = 0x8000000u;
  spec.bones[70].id = HEAD_LOOK_HEAD_BONE;
  scene_test::OwnedModel tall(spec);
  xmathMatrix at;
  xmathIdentityMatrix(&at);
  at.m[12] = 2, at.m[14] = 2;
  LEVEL_OBJECT* o = levelObjectCreate(&scene, &tall.model, &at, 0, 0, 0);
  ASSERT_NE(o, nullptr);
  float yaw = 0.4f, pitch = 0;
  headLookSetDirection(o, &yaw, &pitch, 0, 0, -1.0f);
  ASSERT_NE(headLookRecord(o), nullptr);
  EXPECT_EQ(headLookRecord(o)->lookBone, 70);
  frames(2);
  const ANIM_INSTANCE* inst = objectFindAnimationInstance(o->sceneObject, headLookRecord(o)->animId);
  ASSERT_NE(inst, nullptr);
  for (int b = 0; b < 80; ++b) EXPECT_EQ((inst->custom->bones[b].flags & 0x1) != 0, b == 70) << b;
  levelObjectDestroy(o);
  frames(3);
}

// The limits: the ellipse scales both angles at ratios 0.8 and 0.8 by 1/sqrt(1.28); styles 2
// and 3 leave the yaw free and cut the pitch at 45 degrees, style 3 at 45 degrees + 0.4.
TEST(HeadLookLimits, TheEllipseAndThePitchCaps) {
  const float Y = HEAD_LOOK_YAW_LIMIT, P = HEAD_LOOK_PITCH_LIMIT, k = 1.0f / std::sqrt(1.28f);
  struct Case {
    int32_t style;
    float yaw, pitch, wantYaw, wantPitch;
    uint16_t bits;
  };
  for (Case c : {Case{0, 0.8f * Y, 0.8f * P, 0.8f * Y * k, 0.8f * P * k, HEAD_LOOK_YAW_CUT | HEAD_LOOK_PITCH_CUT},
                 Case{1, -0.8f * Y, 0.8f * P, -0.8f * Y * k, 0.8f * P * k, HEAD_LOOK_YAW_CUT | HEAD_LOOK_PITCH_CUT},
                 Case{1, 0.5f * Y, 0.5f * P, 0.5f * Y, 0.5f * P, 0}, Case{0, 2.0f * Y, 0, Y, 0, HEAD_LOOK_YAW_CUT},
                 Case{2, 3.0f, -1.0f, 3.0f, -P, HEAD_LOOK_PITCH_CUT},
                 Case{3, -3.0f, 2.0f, -3.0f, P + 0.4f, HEAD_LOOK_PITCH_CUT}, Case{3, 3.0f, 1.1f, 3.0f, 1.1f, 0}}) {
    HEAD_LOOK r{};
    r.flags = uint16_t((c.style << HEAD_LOOK_STYLE_SHIFT) | HEAD_LOOK_YAW_CUT | HEAD_LOOK_PITCH_CUT);
    float yaw = c.yaw, pitch = c.pitch;
    headLookClampToLimits(&r, &yaw, &pitch);
    EXPECT_NEAR(yaw, c.wantYaw, 1e-5f) << c.style << " " << c.yaw;
    EXPECT_NEAR(pitch, c.wantPitch, 1e-5f) << c.style << " " << c.pitch;
    EXPECT_EQ(r.flags & (HEAD_LOOK_YAW_CUT | HEAD_LOOK_PITCH_CUT), c.bits) << c.style << " " << c.yaw;
  }
}

}  // namespace
