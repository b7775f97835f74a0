// Animation-driven motion through the state runner: jump landings steered by their airborne
// keys, ballistic flight, the motion step's flags, the turn threshold and the time to land.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/state_runner.h"
#include "render/model.h"

namespace {
using namespace state_test;

// Checks how a character's animation and launch velocity become movement. The two jump tests run
// whole frames and watch the clip's time, while the others write a character's inputs by hand and
// call one motion function directly. Results are read from the scene object's two placement
// copies: the motion step writes the one at gPrevMatrixBuffer, and the one at gMatrixBuffer is the
// finished one. Gravity is a global that a test may change, so the fixture saves it before the
// test body and puts it back afterwards.
constexpr uint16_t kJump = 50, kWalk = 51;

// SetUp stores the ground-motion model in hero, and the clips a test adds go onto that model, so
// they must be added before the character that plays them is made.
class Motion : public StateRunner {
 protected:
  void SetUp() override {
    StateRunner::SetUp();
    hero = &model(scene_test::chain("mover", 25, 1.0f, MODEL_FLAG_GROUND));
    savedGravity = gGravity;
  }
  void TearDown() override {
    gGravity = savedGravity;
    gAnimDefaultSpeed = 1.0f;
    StateRunner::TearDown();
  }
  // A jump of 2 s: on the floor until 0.5 s (take-off), airborne until 1.0 s (landing).
  void jump() {
    toollib::AnimSpec a = scene_test::anim(kJump, 2.0f, ANIM_FLAG_JUMP);
    // Key positions count 30 to the second, so 15 is the take-off at 0.5 s and 30 the landing at
    // 1.0 s.
    a.channels.push_back({{0, 0, 0}, {0, 15, ANIM_KEY_AIRBORNE}, {0, 30, 0}, {0, 59, 0}});
    // Each ground key holds the end of its span and the speeds over it: 0.5 s at 0, 0.5 s at 1.0
    // and 1 s at 2.0 make the 2.5 forward of totalMotion.
    a.groundKeys = {{0.5f, 0, 0, 0, 0}, {1.0f, 0, 0, 1.0f, 0}, {2.0f, 0, 0, 2.0f, 0}};
    a.totalMotion = {0, 0, 2.5f, 0};
    hero->add(a);
  }
  float y(LEVEL_OBJECT* o) const { return o->sceneObject->placement[gPrevMatrixBuffer].m[13]; }
  // The runner's step, with the matrix copies swapped first as the main loop does.
  void frame() {
    // The swap has to come before the copy below; without that copy the step would build on a
    // placement two frames old.
    scene_test::SceneTest::flip();
    // The copy the frame builds starts as the finished one.
    for (auto& c : characters) c->object.sceneObject->placement[gPrevMatrixBuffer] = c->object.sceneObject->placement[gMatrixBuffer];
    step();
  }
  float savedGravity = -13.0f;
};

// It has no transitions, so no rule takes the character out of the jump while a test watches the
// clip.
const CONTROL_STATE kJumpState = {"jump", kJump, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
const CONTROL_STATE_DEF kJumpDef = {"jumper", &kJumpState, 1, 0, ~uint64_t(0), 0, 0, 0, 0, nullptr, nullptr, nullptr};

TEST_F(Motion, LandingHeldAtTakeOffWhileTheFallLastsThenPlayedOut) {
  jump();
  LEVEL_OBJECT* o = character(&kJumpDef);
  o->floorHeight = -3.0f;  // the landing waits for 3 units of fall
  // The id is kept rather than the instance pointer, because the instance can go when the clip
  // ends; the lookup then gives null and the loop stops.
  const uint32_t id = uint32_t(o->ai->backgroundAnim);
  int held = 0, frames = 0;
  float lastY = 0;
  bool fellWhileHeld = true, playedOut = false;
  while (frames < 200) {
    frame();
    ++frames;
    const ANIM_INSTANCE* i = objectFindAnimationInstance(o->sceneObject, id);
    if (!i) break;
    // A held frame sits at the take-off time with the airborne bit set and the take-off bit clear.
    // A running clip moves about 0.017 s a frame, so it can meet this narrow window only once.
    if (std::fabs(i->time - 0.5f) < 1e-4f && (o->ai->aiFlags & CS_AI_AIRBORNE) && !(o->ai->aiFlags & CS_AI_TAKEOFF)) {
      // The first held frame has no earlier held height to compare with.
      if (held > 0 && !(y(o) < lastY)) fellWhileHeld = false;
      ++held;
    }
    if (held && i->time > 0.6f) playedOut = true;
    lastY = y(o);
  }
  // A fall of 3 from rest takes 0.68 s: held until the 0.5 s left of the airborne part fit
  // into the time left to fall, about 11 frames.
  EXPECT_GE(held, 9);
  EXPECT_LE(held, 12);
  EXPECT_TRUE(fellWhileHeld);
  EXPECT_TRUE(playedOut);
  EXPECT_TRUE(o->ai->aiFlags & CS_AI_TAKEOFF);
}

TEST_F(Motion, JumpWithTheLandingFarAwayPlaysStraightThrough) {
  jump();
  LEVEL_OBJECT* o = character(&kJumpDef);
  o->floorHeight = 0.0f;  // on the floor: no time to fall, nothing to wait for
  const uint32_t id = uint32_t(o->ai->backgroundAnim);
  float last = -1;
  // 40 frames are about 0.67 s: past the take-off at 0.5 s, yet well before the clip's end at 2 s,
  // so the instance must still exist.
  for (int f = 0; f < 40; ++f) {
    frame();
    const ANIM_INSTANCE* i = objectFindAnimationInstance(o->sceneObject, id);
    ASSERT_NE(i, nullptr);
    // Strictly greater, so even one held frame fails.
    EXPECT_GT(i->time, last);
    last = i->time;
  }
  EXPECT_GT(last, 0.6f);
}

// With the last argument 1, an upward speed gives a flat 30 instead of a solved time. With 0 it is
// solved: 6.5 up against gravity 13 is back at its start after 1 s, as 6.5 - 13 / 2 = 0. A drop of
// 6.5 from rest also takes 1 s. Without downward gravity the answer is CS_NEVER_LANDS, even when
// already falling.
TEST_F(Motion, TimeToLand) {
  struct Case {
    const char* what;
    float height, floor, vy, gravity;
    int rising;
    float want;
  } cases[] = {
      {"rising, counted", 0, -5, 2.0f, -13, 1, 30.0f},
      {"falling onto a floor above", 0, 1, -1.0f, -13, 1, 0.0f},
      {"dropping 6.5 from rest", 6.5f, 0, 0, -13, 0, 1.0f},
      {"rising, not counted", 0, 0, 6.5f, -13, 0, 1.0f},
      {"no gravity never lands", 2, 0, -1.0f, 0, 0, CS_NEVER_LANDS},
      {"upward gravity never lands", 2, 0, 0, 5, 0, CS_NEVER_LANDS},
  };
  LEVEL_OBJECT* o = character(nullptr);
  for (const Case& c : cases) {
    // Both copies get the height, so the result does not depend on which one is read.
    for (xmathMatrix& m : o->sceneObject->placement) m.m[13] = c.height;
    o->floorHeight = c.floor;
    o->ai->launchVelocity[1] = c.vy;
    gGravity = c.gravity;
    EXPECT_FLOAT_EQ(controlStateTimeToLand(o, c.rising), c.want) << c.what;
  }
}

// Gravity of -13 over 0.5 s takes the vertical speed from 2 to -4.5. The height change uses the
// mean of the two speeds, -1.25 x 0.5 = -0.625, while the horizontal speeds stay constant.
TEST_F(Motion, BallisticStep) {
  LEVEL_OBJECT* o = character(nullptr);
  o->ai->launchVelocity[0] = 1, o->ai->launchVelocity[1] = 2, o->ai->launchVelocity[2] = 3;
  UniState_BallisticStep(o, 0.5f);
  EXPECT_FLOAT_EQ(o->ai->launchVelocity[1], 2.0f - 6.5f);
  EXPECT_FLOAT_EQ(o->ai->frameMotion[0], 0.5f);
  EXPECT_FLOAT_EQ(o->ai->frameMotion[1], 0.5f * (2.0f - 4.5f) / 2);
  EXPECT_FLOAT_EQ(o->ai->frameMotion[2], 1.5f);
}

// The horizontal scale applies to the ground motion only: at 2.0, x goes from 0.5 to 1.0 while the
// 0.1 of frame motion stays. Reversing negates both parts.
TEST_F(Motion, MotionStepFlags) {
  struct Case {
    const char* what;
    uint64_t stateFlags;
    uint32_t typeFlags;
    float scaleH;
    xmathVector want;
  } cases[] = {
      {"ground and frame motion", 0, 0, 1.0f, {0.5f, 0.1f, 1.0f}},
      {"scaled", 0, 0, 2.0f, {1.0f, 0.1f, 2.0f}},
      {"bit 19: frame motion only", CSF_NO_TRANSLATION, 0, 1.0f, {0, 0.1f, 0}},
      {"bit 33: reversed", CSF_REVERSED, 0, 1.0f, {-0.5f, -0.1f, -1.0f}},
      {"type bit 12: nothing moves", 0, 1u << 12, 1.0f, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const CONTROL_STATE s = {"s", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, c.stateFlags};
    // A new character for each case starts from an unmoved placement, so the wanted values can be
    // compared as positions.
    LEVEL_OBJECT* o = character(nullptr);
    o->ai->currentState = &s;
    o->typeFlags = c.typeFlags;
    o->ai->rootScaleH = c.scaleH;
    float* g = o->sceneObject->ground;
    ASSERT_NE(g, nullptr);
    g[0] = 0.5f, g[1] = 0, g[2] = 1.0f, g[3] = 0;
    o->ai->frameMotion[1] = 0.1f;  // ballistic, pending or height correction
    controlStateApplyMotion(o);
    const xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer];
    EXPECT_NEAR(m.m[12], c.want.x, 1e-6f) << c.what;
    EXPECT_NEAR(m.m[13], c.want.y, 1e-6f) << c.what;
    EXPECT_NEAR(m.m[14], c.want.z, 1e-6f) << c.what;
    // The step uses up the frame motion even when the type bit stops all movement; left in place,
    // it would be applied again in the next frame.
    EXPECT_EQ(o->ai->frameMotion[1], 0.0f) << c.what;
    // The state is local to this pass of the loop but the character lives on until TearDown, so
    // the pointer must be dropped here.
    o->ai->currentState = nullptr;
  }
}

// A turn of exactly 0.0001 either way is ignored and 0.00011 is applied; CSF_NO_TURN suppresses
// even 0.3.
TEST_F(Motion, TurnThreshold) {
  struct Case {
    float turn;
    uint64_t stateFlags;
    bool turns;
  } cases[] = {
      {0.0001f, 0, false}, {-0.0001f, 0, false}, {0.00011f, 0, true}, {-0.3f, 0, true}, {0.3f, CSF_NO_TURN, false},
  };
  for (const Case& c : cases) {
    const CONTROL_STATE s = {"s", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, c.stateFlags};
    LEVEL_OBJECT* o = character(nullptr);
    o->ai->currentState = &s;
    o->ai->heading = 1.0f;
    float* g = o->sceneObject->ground;
    g[0] = g[1] = g[2] = 0, g[3] = c.turn;
    controlStateApplyMotion(o);
    if (c.turns) {
      // For the smallest turn, an unchanged heading would be off by 0.00011, just outside the
      // tolerance, so the case still tells the two apart.
      EXPECT_NEAR(o->ai->heading, 1.0f + c.turn, 1e-4f) << c.turn;
    } else {
      EXPECT_EQ(o->ai->heading, 1.0f) << c.turn;
    }
    // The placement built faces the heading.
    const xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer];
    EXPECT_NEAR(std::atan2(m.m[8], m.m[10]), o->ai->heading, 1e-4f);
    o->ai->currentState = nullptr;
  }
}

// Advancing a 1 s loop by 2.25 s must add the motion of every lap crossed: 2 x 2.0 + 0.25 x 2.0 =
// 4.5 forward and 2.25 x 0.5 = 1.125 of turn, leaving the clip at 0.25 s.
TEST_F(Motion, AdvanceAnimCountsLaps) {
  toollib::AnimSpec a = scene_test::anim(kWalk, 1.0f, ANIM_FLAG_LOOPS);
  a.groundKeys = {{1.0f, 0, 0, 2.0f, 0.5f}};
  a.totalMotion = {0, 0, 2.0f, 0.5f};
  hero->add(a);
  const CONTROL_STATE walk = {"walk", kWalk, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
  const CONTROL_STATE_DEF def = {"walker", &walk, 1, 0, ~uint64_t(0), 0, 0, 0, 0, nullptr, nullptr, nullptr};
  LEVEL_OBJECT* o = character(&def);
  const uint32_t id = uint32_t(o->ai->backgroundAnim);
  float motion[3] = {};
  const float turn = controlStateAdvanceAnim(o, id, 2.25f, motion);
  EXPECT_NEAR(motion[2], 4.5f, 1e-4f);  // two laps and a quarter
  EXPECT_NEAR(turn, 1.125f, 1e-4f);
  EXPECT_NEAR(objectFindAnimationInstance(o->sceneObject, id)->time, 0.25f, 1e-4f);
}

// Headings are measured from +z towards +x and wrapped to 0 up to 2 pi, so the point (-5, 5) wants
// 7/4 pi rather than -1/4 pi.
TEST_F(Motion, TurnTowardsAPointSettlesOnItsHeading) {
  struct Case {
    float x, z, want;
  } cases[] = {{5, 5, XMATH_PI / 4}, {-5, 5, 2 * XMATH_PI - XMATH_PI / 4}, {0, -5, XMATH_PI}};
  for (const Case& c : cases) {
    LEVEL_OBJECT* o = character(nullptr);
    const float point[3] = {c.x, 0, c.z};
    for (int f = 0; f < 600; ++f) {
      xmathMatrix& m = o->sceneObject->placement[gMatrixBuffer];
      const xmathMatrix keep = m;
      // The placement is rebuilt from the heading before each call, so that the turn is measured
      // from the facing just reached; the position is put back because the rotation overwrites the
      // whole matrix.
      xmathRotationMatrixY(&m, o->ai->heading);
      m.m[12] = keep.m[12], m.m[13] = keep.m[13], m.m[14] = keep.m[14];
      o->ai->heading = xmathWrapAngle(o->ai->heading + controlStateTurnTowardsPoint(o, point, 0.1f, 0.01f, nullptr));
    }
    EXPECT_NEAR(o->ai->heading, c.want, 2e-3f) << c.x << " " << c.z;
    // Starts away from zero, so an angle that is never written fails the check.
    float angle = 1;
    controlStateTurnTowardsPoint(o, point, 0.1f, 0.01f, &angle);
    EXPECT_NEAR(angle, 0.0f, 2e-3f);
  }
  EXPECT_EQ(controlStateTurnTowardsTarget(character(nullptr), nullptr, 0.1f, 0.01f, nullptr), 0.0f);
}

// Here gPrevMatrixBuffer holds the older position: a change of 0.5 in one frame, at 60 frames a
// second, is a speed of 30. With both copies equal the character counts as still.
TEST_F(Motion, VelocityWithoutAnimationsIsThePlacementsChange) {
  LEVEL_OBJECT* o = character(nullptr);
  o->sceneObject->placement[gPrevMatrixBuffer].m[12] = 1.0f;
  o->sceneObject->placement[gMatrixBuffer].m[12] = 1.5f;
  float v[3];
  controlStateAnimVelocity(o, v);
  EXPECT_FLOAT_EQ(v[0], 0.5f * 60);
  EXPECT_EQ(controlStateIsStill(o), 0);
  o->sceneObject->placement[gMatrixBuffer].m[12] = 1.0f;
  EXPECT_EQ(controlStateIsStill(o), 1);
}

}  // namespace
