// The hero through the state runner: pad scripts give exact state traces (jump, walk and run,
// crouch, stealth, long jump, special floor, fidgets); the blend and leap rules; the lock-on,
// the nearest search, the steering; the scripted invisibility's cover, the weak senses, the
// collapse and the mission failure; the claws; the checks that stay failed checks.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "ai/SUPP.h"
#include "ai/harek.h"
#include "ai/harekneeds.h"
#include "ai/hero_fixture.h"
#include "ai/unistate.h"
#include "collision/los.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "chartypewriter.h"
#include "collision/navi.h"
#include "core/pending.h"
#include "demoset.h"
#include "roommodelwriter.h"
#include "naviwriter.h"
#include "core/platform/vyx/plat.h"
#include "render/text.h"
#include "support/calls.h"
#include "support/fatal.h"

namespace {
using namespace hero_test;
using test_support::count;

// The number that fixedDraw hands out for random choices. The fixture puts it back to 0 before a
// test, and a test that wants another outcome writes it before the choice is made.
uint32_t gDraw = 0;
uint32_t fixedDraw() { return gDraw; }

// A character can have no current state, so the null case answers "(none)" and a failed comparison
// still prints something readable.
const char* stateOf(LEVEL_OBJECT* o) { return o->ai->currentState ? o->ai->currentState->name : "(none)"; }

class Hero : public HeroRunner {
 protected:
  // The fixed source replaces the random one here and the draw goes back to 0, so a value left by
  // the fidget test cannot change what a later test sees.
  void SetUp() override {
    HeroRunner::SetUp();
    controlStateSetRandomSource(fixedDraw);
    gDraw = 0;
  }
  // Takes the ground speed from the travel velocity of the current state, not from the distance
  // moved. The vertical part is left out, so x = 3 and z = 4 give 5 whatever y is.
  float speed() {
    xmathVector v;
    UniState_StateTravelVelocity(hero, hero->ai->currentState, &v);
    return std::sqrt(v.x * v.x + v.z * v.z);
  }
  void stepFrames(int n) { stepWorld(n); }
};

TEST(HeroTables, EveryStateOfTheDefinitionPassesTheChecker) {
  char text[4096];
  EXPECT_EQ(controlStateCheckDefinition(&gHarekStateDef, text, sizeof text), 0) << text;
  // The definition is copied and just its default state replaced, so the checker meets the
  // movement states one by one as the starting state of the hero's own definition, and the shared
  // definition stays unchanged.
  for (int32_t i = 0; i < gHarekMovementStateCount; ++i) {
    CONTROL_STATE_DEF d = gHarekStateDef;
    d.defaultState = gHarekMovementStates[i];
    EXPECT_EQ(controlStateCheckDefinition(&d, text, sizeof text), 0) << gHarekMovementStates[i]->name << ": " << text;
  }
  // Addresses are compared here, so a second state with equal contents would not pass.
  EXPECT_EQ(&gPlayerDefaultState, &harekIdle);
  EXPECT_TRUE(harekIdle.backgroundAnimId & CS_ANIM_MIRRORABLE);
}

TEST_F(Hero, TheGeneratedModelHasEveryAnimationTheTablesNameAndTheClawTips) {
  uint32_t ids[512];
  const int32_t n = harekAnimationIds(ids, 512);
  // Without this floor on the count an empty list would let the loop below pass with nothing
  // looked up.
  ASSERT_GT(n, 40);
  for (int32_t i = 0; i < n; ++i) EXPECT_NE(objectFindAnimation(hero->sceneObject, ids[i]), nullptr) << ids[i];
  // The blends' numbered ranges are all there.
  for (uint32_t id = 8949; id <= 8957; ++id) EXPECT_NE(objectFindAnimation(hero->sceneObject, id), nullptr) << id;
  // Index 0 is a valid bone, so the test is for 0 or more, and a negative index counts as missing.
  EXPECT_GE(hero->ai->clawTip[0], 0);
  EXPECT_GE(hero->ai->clawTip[1], 0);
  for (uint32_t bone : {0x4000u, 0x80u, 0x100u, 0x800000u, 0x1000000u})
    EXPECT_GE(modelFindBoneIndex(hero->sceneObject->model, bone), 0) << bone;
  // The rise animations carry the leap mark and an airborne key then a landing key.
  const ANIMATION* rise = objectFindAnimation(hero->sceneObject, 1201);
  ASSERT_NE(rise, nullptr);
  EXPECT_TRUE(rise->flags & UNI_ANIM_LEAP_MARK);
  auto air = [](uint32_t w) -> int32_t { return (w & UNI_KEY_AIRBORNE) != 0; };
  auto floor = [](uint32_t w) -> int32_t { return (w & UNI_KEY_AIRBORNE) == 0; };
  // The search starts at -1, before the animation's first moment, so a key at time 0 can still be
  // found. The second search starts from the airborne key, and its landing key must come strictly
  // later.
  const float off = objectFindAnimKeyTime(hero->sceneObject, rise, -1.0f, air);
  EXPECT_GE(off, 0.0f);
  EXPECT_GT(objectFindAnimKeyTime(hero->sceneObject, rise, off, floor), off);
}

TEST_F(Hero, AJumpRisesLandsAndReturnsToTheIdle) {
  EXPECT_STREQ(stateOf(hero), "harekIdle");
  press(BTN_JUMP);
  stepFrames(1);
  release(BTN_JUMP);
  float top = 0;
  // The hero begins in the idle, so without i > 10 the loop would end before the jump had started.
  // The 240 frames, four seconds at 60 a second, keep a jump that never lands from running on.
  for (int i = 0; i < 240 && !(hero->ai->currentState == &harekIdle && i > 10); ++i) {
    stepFrames(1);
    top = std::fmax(top, y());
  }
  EXPECT_EQ(states(), (States{"harekJump", "harekJumpRiseB", "harekJumpLandB", "harekIdle"}));
  EXPECT_GT(top, 0.5f) << "the hero flew";
  EXPECT_NEAR(y(), 0.0f, 1e-3f) << "and came down on the floor";
  EXPECT_TRUE(hero->ai->aiFlags & UNI_AI_LEAP_LANDED);
}

// A punch pressed three frames into the take-off leads to harekJumpRise and harekJumpLand, where
// the undisturbed jump goes through harekJumpRiseB and harekJumpLandB.
TEST_F(Hero, APunchDuringTheTakeOffTakesTheOtherRise) {
  press(BTN_JUMP);
  stepFrames(3);
  press(BTN_PUNCH);
  stepFrames(1);
  release(BTN_PUNCH | BTN_JUMP);
  ASSERT_TRUE(stepUntil(&harekJumpRise, 60));
  EXPECT_TRUE(stepUntil(&harekJumpLand, 120));
}

TEST_F(Hero, WalkToRunToStop) {
  stick(0, 127);
  float fastest = 0;
  const float z0 = z();
  for (int i = 0; i < 90; ++i) {
    stepFrames(1);
    // The blend climbs over several frames, so the highest speed of the 90 frames is kept and not
    // the speed of one chosen frame.
    fastest = std::fmax(fastest, speed());
  }
  EXPECT_GT(fastest, gRunSpeedThreshold) << "the blend reached the run";
  // This has to be asked while the stick is still pushed, since the release below takes him back
  // to the idle.
  EXPECT_TRUE(harekCondMovingFast(hero, nullptr));
  EXPECT_GT(z() - z0, 3.0f);
  stick(0, 0);
  ASSERT_TRUE(stepUntil(&harekIdle, 120));
  EXPECT_EQ(states(), (States{"harekMove", "harekIdle"}));
}

TEST_F(Hero, TheOtherLocomotionHubStopsThroughItsStopStates) {
  // With this switch at 1 the same push and release goes through harekMoveAlt and two stop states,
  // where the usual hub goes from harekMove straight to the idle.
  gHarekAltLocomotion = 1;
  stick(0, 127);
  stepFrames(40);
  stick(0, 0);
  stepFrames(120);
  EXPECT_EQ(states(), (States{"harekMoveAlt", "harekStopAlt", "harekStop", "harekIdle"}));
}

TEST_F(Hero, CrouchAndStand) {
  press(BTN_CROUCH);
  ASSERT_TRUE(stepUntil(&harekCrouch, 60));
  EXPECT_TRUE(harekIsHidden(hero));
  stepFrames(10);
  release(BTN_CROUCH);
  ASSERT_TRUE(stepUntil(&harekIdle, 60));
  EXPECT_EQ(states(), (States{"harekCrouchDown", "harekCrouch", "harekCrouchStandUpB", "harekIdle"}));
  EXPECT_FALSE(harekIsHidden(hero));
}

TEST_F(Hero, ReleasingCrouchOnSpecialFloorKeepsTheCrouch) {
  harekSetOnSpecialFloor(hero, true);
  press(BTN_CROUCH);
  ASSERT_TRUE(stepUntil(&harekCrouch, 60));
  release(BTN_CROUCH);
  // The ordinary crouch must be back in the idle within 60 frames of the release. Waiting twice as
  // long shows that he stays down and is not merely slow to rise.
  stepFrames(120);
  EXPECT_EQ(hero->ai->currentState, &harekCrouch);
  EXPECT_EQ(gHarekSpecialView, 1) << "hidden on special floor turns special view on";
  harekSetOnSpecialFloor(hero, false);
  // Leaving the special floor is noticed by the next frame's update, so one step is needed before
  // the view is seen to be off.
  stepFrames(1);
  EXPECT_EQ(gHarekSpecialView, 0);
}

TEST_F(Hero, StealthIdleWalkAndExit) {
  press(BTN_STEALTH);
  ASSERT_TRUE(stepUntil(&harekStealthIdle, 60));
  stepFrames(5);
  stick(0, 100);
  ASSERT_TRUE(stepUntil(&harekStealthWalk, 60));
  const float z0 = z();
  stepFrames(30);
  EXPECT_GT(z() - z0, 0.1f) << "the stealth walk moves";
  stick(0, 0);
  ASSERT_TRUE(stepUntil(&harekStealthIdle, 60));
  release(BTN_STEALTH);
  ASSERT_TRUE(stepUntil(&harekIdle, 120));
  EXPECT_EQ(states(),
            (States{"harekStealthEnter", "harekStealthIdle", "harekStealthWalk", "harekStealthIdle", "harekStealthExit",
                    "harekIdle"}));
}

TEST_F(Hero, TheLongJumpKeepsItsTakeOffHeadingWithoutMidAirSteering) {
  for (int steering : {0, 1}) {
    SCOPED_TRACE(steering);
    gMidAirSteering = steering;
    // Both runs use the same hero. He is forced back to the idle so that the second run does not
    // begin in whatever state the first one left.
    harekForceState(hero, &harekIdle);
    stick(0, 127);
    stepFrames(40);
    ASSERT_EQ(hero->ai->currentState, &harekMove);
    press(BTN_JUMP);
    stepFrames(1);
    release(BTN_JUMP);
    ASSERT_EQ(hero->ai->currentState, &harekLongJump);
    const float takeOff = hero->ai->heading;
    stick(127, 0);  // hard right while in the air
    float most = 0;
    for (int i = 0; i < 40; ++i) {
      stepFrames(1);
      // The difference is wrapped, so a heading that crosses from pi to -pi counts as a small
      // turn. The largest value is kept, so a turn that is later undone still shows.
      most = std::fmax(most, std::fabs(xmathAngleDifference(takeOff, hero->ai->heading)));
    }
    // Without steering the heading must be exactly the take-off value, so even a tiny correction
    // in the air fails the test.
    if (steering) EXPECT_GT(most, 0.05f);
    else EXPECT_EQ(most, 0.0f);
    stick(0, 0);
    stepFrames(120);
  }
}

TEST_F(Hero, TheFidgetIsChosenOnlyAtALoopAfterFiveSeconds) {
  for (uint32_t draw : {0u, 1023u}) {
    SCOPED_TRACE(draw);
    gDraw = draw;
    harekForceState(hero, &harekIdle);
    int entered = -1;
    // The loop ends on the first frame outside the idle. If he never leaves it, entered stays at
    // -1 and the comparison below fails. At 60 frames a second the idle loops at frames 120, 240
    // and 360, and five seconds pass at frame 300, so 360 is the first loop that counts.
    for (int f = 1; f <= 400 && entered < 0; ++f) {
      stepFrames(1);
      if (hero->ai->currentState != &harekIdle) entered = f;
    }
    // The idle loops every 2 s: the first loop after 5 s is the one at 6 s.
    EXPECT_NEAR(entered, 360, 2);
    // Draws below 512 choose fidget A and the others fidget B. The two draws, 0 and 1023, lie well
    // to either side of that border.
    EXPECT_EQ(hero->ai->currentState, draw < 512 ? &harekIdleFidgetA : &harekIdleFidgetB);
  }
}

TEST_F(Hero, TurningOnTheSpotWhenTheStickPointsAside) {
  stick(127, 0);
  stepFrames(2);
  EXPECT_EQ(hero->ai->currentState, &harekTurnOnSpot);
  EXPECT_TRUE(hero->ai->charFlags & HF_TURN_ON_SPOT);
  stick(0, 0);
  stepFrames(2);
  EXPECT_EQ(hero->ai->currentState, &harekIdle);
  EXPECT_FALSE(hero->ai->charFlags & HF_TURN_ON_SPOT);
}

// ---- blends and leaps ----
const CONTROL_TRANSITION kNone[] = {{nullptr, CS_TARGET_STATE, 0, 0, {}}};
const CONTROL_STATE kRange = {"range", 8954, 8957, 1, 1, kNone, 0, 0, 0, 0, nullptr, 0};
// Spans five animations, 100 to 104, which the model does not have until the blend test adds them.
// The four steps between them make the expected fractions easy to work out.
const CONTROL_STATE kRange4 = {"range4", 100, 104, 1, 1, kNone, 0, 0, 0, 0, nullptr, 0};
// First and last animation are the same, so the range has no width and no second neighbour to
// blend with.
const CONTROL_STATE kEmpty = {"empty", 100, 100, 1, 1, kNone, 0, 0, 0, 0, nullptr, 0};

TEST_F(Hero, NeighbourBlendPicksTheTwoNeighboursAndTheFraction) {
  // The comma keeps both actions in the one loop body: anims.back() is the animation that add has
  // just put at the end.
  for (uint32_t id = 100; id <= 104; ++id) heroModel->add(toollib::heroAnimSpec(id)), heroModel->anims.back().flags |= 1;
  struct Case {
    const CONTROL_STATE* state;
    float blend;
    uint32_t a, b;
    float weight;
  } cases[] = {{&kRange4, 0.6f, 102, 103, 0.4f}, {&kRange4, 0.0f, 100, 101, 0.0f}, {&kRange4, 1.0f, 103, 104, 1.0f},
               {&kEmpty, 0.6f, 100, 100, 0.0f}};
  for (const Case& c : cases) {
    hero->ai->uniOptions = UNI_OPT_NEIGHBOURS;
    hero->ai->uniBlend = c.blend;
    uint32_t a = 0, b = 0;
    // Starting at -1, a weight that is never written fails every row of the table, including those
    // that expect 0.
    float w = -1;
    // Blend 0.6 over the four steps from 100 to 104 gives 2.4, so the neighbours are 102 and 103
    // with a weight of 0.4 for the second. Blend 1.0 gives 4.0, which is answered as 103 and 104
    // at weight 1, because 104 has no neighbour above it inside the range.
    UniState_Interpolate(hero, c.state, &a, &b, &w);
    // The animation word can carry marks beside the number, such as the mirrorable one, so they
    // are masked off before comparing.
    EXPECT_EQ(a & CS_ANIM_ID_MASK, c.a) << c.state->name << " " << c.blend;
    EXPECT_EQ(b & CS_ANIM_ID_MASK, c.b);
    EXPECT_NEAR(w, c.weight, 1e-5f);
  }
  // Played: base+2 at weight 0.6 and base+3 at 0.4.
  hero->ai->uniOptions = UNI_OPT_NEIGHBOURS | UNI_OPT_LOOP;
  hero->ai->uniBlend = 0.6f;
  hero->ai->currentState = &kRange4;
  ASSERT_EQ(UniState_Blend(hero, &kRange4, 1), 1);
  // The two playing animations are found through the handles the blend left on the hero. The
  // background one is the lower neighbour and gets 1 - 0.4 = 0.6, so the two weights add up to 1.
  ANIM_INSTANCE* bg = objectFindAnimationInstance(hero->sceneObject, uint32_t(hero->ai->backgroundAnim));
  ANIM_INSTANCE* ac = objectFindAnimationInstance(hero->sceneObject, uint32_t(hero->ai->actionAnim));
  ASSERT_TRUE(bg && ac);
  EXPECT_EQ(bg->animation->id(), 102);
  EXPECT_EQ(ac->animation->id(), 103);
  EXPECT_NEAR(bg->weight, 0.6f, 1e-5f);
  EXPECT_NEAR(ac->weight, 0.4f, 1e-5f);
}

TEST_F(Hero, LimitsAtTheLargestFloatFollowTheTargetAtOnce) {
  AI_DATA* a = hero->ai;
  a->uniBlend = 0;
  a->uniBlendTarget = 0.8f;
  a->uniLimits[0] = a->uniLimits[1] = a->uniLimits[2] = FLT_MAX;
  UniState_SmoothBlend(hero);
  EXPECT_FLOAT_EQ(a->uniBlend, 0.8f);
  a->uniBlend = 0;
  // The blend speed is cleared together with the blend, so the second half starts from rest and
  // the motion of the first half cannot carry it to the target.
  a->uniBlendSpeed = 0;
  a->uniLimits[0] = a->uniLimits[1] = a->uniLimits[2] = 14.0f;
  UniState_SmoothBlend(hero);
  EXPECT_GT(a->uniBlend, 0.0f);
  EXPECT_LT(a->uniBlend, 0.8f) << "finite limits take time";
}

TEST_F(Hero, ANonLoopingBlendStopsAtPhaseOneAndItsUpdateAnswersZero) {
  hero->ai->currentState = &kRange;
  UniState_StartBlend(hero, &kRange, 0.5f, 0, 0);
  // With the loop option off the phase has to stop at 1 and not wrap round to 0. The option is
  // cleared after the start and before the first update.
  hero->ai->uniOptions &= ~UNI_OPT_LOOP;
  int32_t r = 1;
  int frames = 0;
  // An update answering 0 ends the loop. The limit of 200 keeps a blend that never finishes from
  // hanging the test, and the check below then reports it.
  for (; frames < 200 && r; ++frames) r = UniState_UpdateBlend(hero, &kRange);
  EXPECT_EQ(r, 0);
  EXPECT_FLOAT_EQ(hero->ai->uniPhase, 1.0f);
  EXPECT_LT(frames, 200);
  EXPECT_EQ(UniState_UpdateBlend(hero, &kRange), 0) << "and from then on";
  EXPECT_FLOAT_EQ(hero->ai->uniPhase, 1.0f);
}

TEST_F(Hero, ZeroSpeedsAndEqualTurnsGiveNoDivisionByZero) {
  // Both play speeds are 0, so anything divided by the speed or by the resulting duration would
  // become infinite or not a number. The phase has to stay at 0 and the motion finite.
  const CONTROL_STATE still = {"still", 8954, 8957, 0, 0, kNone, 0, 0, 0, 0, nullptr, 0};
  hero->ai->currentState = &still;
  UniState_StartBlend(hero, &still, 0.5f, 0, 0);
  for (int i = 0; i < 5; ++i) UniState_UpdateBlend(hero, &still);
  EXPECT_TRUE(std::isfinite(hero->ai->uniPhase));
  EXPECT_FLOAT_EQ(hero->ai->uniPhase, 0.0f);
  EXPECT_TRUE(std::isfinite(hero->ai->frameMotion[2]));
  // Two animations of the same whole turn: the factor is 0, not a quotient by zero.
  EXPECT_EQ(UniState_TurnBlendFactor(hero, &kRange, 1.0f), 0.0f);
}

TEST_F(Hero, AReleasedStickLeapsAtOneTwentiethOfTheBase) {
  hero->ai->leapFlags = UNI_LEAP_FROM_STICK;
  stick(0, 0);
  float base = 0;
  // With the stick at rest the strength is 0.05 * 7 = 0.35, and a full push gives the whole 7.
  // Once the leap flag is cleared the stick no longer counts, so a released stick gives 7 as well.
  float strength = UniState_LeapStrength(hero, &base);
  EXPECT_FLOAT_EQ(base, 7.0f);
  EXPECT_NEAR(strength, 0.05f * base, 1e-6f);
  stick(0, 127);
  strength = UniState_LeapStrength(hero, &base);
  EXPECT_NEAR(strength, base, 1e-5f);
  hero->ai->leapFlags = 0;
  stick(0, 0);
  strength = UniState_LeapStrength(hero, &base);
  EXPECT_FLOAT_EQ(strength, base);
}

// The two states name each other through their transition tables, so they must be declared before
// either is defined. A const object can be declared without its value only with extern.
extern const CONTROL_STATE kLoopA, kLoopB;
const CONTROL_TRANSITION kToB[] = {{&kLoopB, CS_TARGET_STATE, 0, 0, {}}};
const CONTROL_TRANSITION kToA[] = {{&kLoopA, CS_TARGET_STATE, 0, 0, {}}};
const CONTROL_STATE kLoopA = {"loopA", 8946, 0, 1, 1, kToB, 1, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kLoopB = {"loopB", 8947, 0, 1, 1, kToA, 1, 0, 0, 0, nullptr, 0};

TEST_F(Hero, TheLeapStartWalkEndsOnACycleOfFirstTransitions) {
  UniState_LeapStart(hero, &kLoopA);  // returns: the walk stops at the chain's limit
  // The chain runs from A to B and back to A without reaching a rise, so no flight may be marked
  // and the phase must still be a usable number.
  EXPECT_TRUE(std::isfinite(hero->ai->uniPhase));
  EXPECT_FALSE(hero->ai->aiFlags & UNI_AI_LEAP_AIRBORNE);
}

TEST_F(Hero, ATakeOffIntoAnAnimationWithoutItsKeysPlaysOnWithoutFlight) {
  toollib::AnimSpec bare = toollib::heroAnimSpec(1201);
  bare.id = 120;
  bare.channels.clear();  // the leap mark, but no airborne key
  heroModel->add(bare);
  // These states and their table live on the stack and point at one another. The hero's current
  // state points at one of them, so it must be set to another state before the function returns.
  const CONTROL_STATE rise = {"bareRise", 120, 0, 1, 1, kNone, 0, 0, 0, 0, nullptr, 0};
  const CONTROL_TRANSITION toRise[] = {{&rise, CS_TARGET_STATE, 0, 0, {}}};
  const CONTROL_STATE off = {"bareOff", 1200, 0, 1, 1, toRise, 1, 0, 0, 0, nullptr, 0};
  hero->ai->currentState = &off;
  hero->ai->backgroundAnim = -1;
  // The debug text is emptied before each update, so whatever it holds afterwards was written by
  // that update. The second, still empty, shows that the message is not repeated.
  gDebugText[0] = 0;
  gStateFrameTime = gFrameTime;
  UniState_LeapUpdate(hero, &off);
  EXPECT_FALSE(hero->ai->aiFlags & UNI_AI_LEAP_AIRBORNE);
  EXPECT_NE(std::strstr(gDebugText, "no take-off or landing key"), nullptr) << gDebugText;
  gDebugText[0] = 0;
  gStateFrameTime = gFrameTime;
  UniState_LeapUpdate(hero, &off);
  EXPECT_EQ(gDebugText[0], 0) << "said once";
  // The local state is about to go out of scope, and the hero must not be left pointing at it when
  // the fixture is torn down.
  hero->ai->currentState = &harekIdle;
}

TEST_F(Hero, TheBlendChecksStayFailedChecks) {
  // Number 7777 is in no generated range. One state lacks its background animation and the other
  // its action animation, so each stops at its own check and gives its own message.
  const CONTROL_STATE noBg = {"noBg", 7777, 8957, 1, 1, kNone, 0, 0, 0, 0, nullptr, 0};
  const CONTROL_STATE noAct = {"noAct", 8954, 7777, 1, 1, kNone, 0, 0, 0, 0, nullptr, 0};
  hero->ai->uniOptions = 0;
  EXPECT_FATAL(UniState_Blend(hero, &noBg, 1), "UniState_Blend: No background playing pointer!");
  EXPECT_FATAL(UniState_Blend(hero, &noAct, 1), "UniState_Blend: No action playing pointer!");
}

// One open room 0 without walls, registered and built for as long as it lives: sight lines
// between characters filed in it are clear.
struct OpenRoom {
  // The global model list holds this member's address, so the object must stay where it was built
  // until its destructor has taken the model out again.
  MODEL model;
  explicit OpenRoom(SCENE* scene) {
    roomInit();
    model.name = "openroom";
    // Puts the model at the head of the doubly linked list. The old head has to point back to it,
    // or the unlinking in the destructor would go wrong for the neighbours. The link and the room
    // data come before roomCreate, which is given the room by name.
    model.next = gModelHead;
    if (gModelHead) gModelHead->prev = &model;
    gModelHead = &model;
    toollib::RoomModelSpec spec;
    spec.meshMin = {-50, -5, -50};
    spec.meshMax = {50, 20, 50};
    const std::vector<uint8_t> bytes = toollib::roomModelBytes(spec);
    roomModelAttach(&model, bytes.data(), bytes.size());
    roomCreate(scene, "openroom", 0, 0);
  }
  // Takes things down in the reverse order: first the render objects and rooms that were built
  // from the model, then the model's room data, then its place in the list. If it has no
  // predecessor it is the head, and the list's head moves on to the next model.
  ~OpenRoom() {
    roomReleaseRenderObjects();
    roomDestroyAll();
    roomModelDetach(&model);
    if (model.prev) model.prev->next = model.next;
    else gModelHead = model.next;
    if (model.next) model.next->prev = model.prev;
  }
};

// ---- lock-on and steering ----
class HeroLock : public Hero {
 protected:
  // Makes a standing guard of sight range 20 at (x, 0, z), turned towards the hero. A heading of 0
  // looks along positive z, so a guard at (0, 2) with the hero at the origin gets atan2(0, -2),
  // which is pi.
  LEVEL_OBJECT* soldier(float x, float z, const char* name = "soldier") {
    LEVEL_OBJECT* s = makeCharacter(&kSoldierDef, name, false);
    xmathVector p{x, 0, z};
    objectSetPosition(s->sceneObject, &p);
    s->typeId = 1;
    s->classDef = soldierType();
    // Facing the hero.
    const float* h = hero->sceneObject->placement[gMatrixBuffer & 1].m;
    s->ai->heading = xmathWrapAngle(std::atan2(h[12] - x, h[14] - z));
    xmathMatrix r;
    xmathRotationMatrixY(&r, s->ai->heading);
    // The rotation goes into all the placement buffers, so it does not matter which one is
    // current. Just the first 12 numbers are copied, because the position set above starts at
    // index 12.
    for (xmathMatrix& m : s->sceneObject->placement)
      for (int i = 0; i < 12; ++i) m.m[i] = r.m[i];
    return s;
  }
  // A guard's character type: sight range 20, the soldiers' view cone.
  static void* soldierType() { return typeRecord(1, 0); }
  // The hero's own type: the player, sight range 20.
  static void* heroType() { return typeRecord(-1, 1); }
  // The buffer is built once and kept: 16 bytes in front, then the guard's record, then the hero's
  // 204 bytes later. A positive index therefore answers byte 16 and a negative one byte 220. The
  // vector is not changed afterwards, so the pointers given out stay valid for the whole run.
  static void* typeRecord(int16_t index, uint32_t flags) {
    static std::vector<uint8_t> body = [] {
      std::vector<uint8_t> b(16, 0);
      for (int16_t i : {int16_t(1), int16_t(-1)}) {
        toollib::CharTypeSpec t;
        t.typeIndex = i;
        t.typeFlags = i < 0 ? 1 : 0;
        t.sightRange = 20.0f;
        toollib::writeCharType(b, t);
      }
      return b;
    }();
    return body.data() + 16 + (index < 0 ? 204 : 0) + 0 * flags;
  }
  static const CONTROL_STATE kSoldierStand;
  static const CONTROL_STATE_DEF kSoldierDef;
};
// Has no transitions, so a soldier stays in it until something outside puts him into another
// state. The bump tests rely on this.
const CONTROL_STATE HeroLock::kSoldierStand = {"soldierStand", 8946, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
const CONTROL_STATE_DEF HeroLock::kSoldierDef = {"soldier", &kSoldierStand, 1, 0, ~uint64_t(0), 0, 0, 0, 0,
                                                 nullptr, nullptr, nullptr};

TEST_F(HeroLock, ALockButtonCountOfFiveBecomesTwo) {
  gLockButtonCount = 5;
  stepFrames(1);
  EXPECT_EQ(gLockButtonCount, 2);
  gLockButtonCount = -3;
  stepFrames(1);
  EXPECT_EQ(gLockButtonCount, 0);
}

TEST_F(HeroLock, AKnockedDownSoldierLocksWithoutASightTest) {
  LEVEL_OBJECT* s = soldier(0, 2);
  // A sight line walks the rooms along it once.
  uint32_t walks = gLosProfile.walks;
  EXPECT_TRUE(harekIsLockable(hero, s, 5.0f));
  EXPECT_EQ(gLosProfile.walks - walks, 1u) << "a standing soldier is looked at";
  s->stateFlags |= 1u << 19;
  walks = gLosProfile.walks;
  EXPECT_TRUE(harekIsLockable(hero, s, 5.0f));
  EXPECT_EQ(gLosProfile.walks - walks, 0u);
  EXPECT_FALSE(harekIsLockable(hero, s, 1.0f)) << "but the distance holds";
}

TEST_F(HeroLock, OutOfSightStaysLockableForHalfASecond) {
  LEVEL_OBJECT* s = soldier(0, 2);
  hero->cameraBits = 1;
  s->sceneObject->seenByCameras = 1;
  ASSERT_TRUE(harekIsLockable(hero, s, 5.0f));
  s->sceneObject->seenByCameras = 0;
  // The limit runs from the last time he was really seen. At 0.4 s he still counts, at 0.6 s he
  // does not, which also shows that the successful question at 0.4 s did not start the time again.
  gWorldTime += 0.4f;
  EXPECT_TRUE(harekIsLockable(hero, s, 5.0f));
  gWorldTime += 0.2f;
  EXPECT_FALSE(harekIsLockable(hero, s, 5.0f));
}

TEST_F(HeroLock, TheLastTargetIsForgottenAfterThreeSeconds) {
  LEVEL_OBJECT* s = soldier(0, 2);
  harekSetTarget(hero, s);
  hero->ai->lockFlags = 1;
  // This update has to run while the target is still set, because it is what records him as the
  // last target.
  harekUpdateLockOn(hero);
  EXPECT_EQ(hero->ai->lastTarget, s);
  EXPECT_EQ(hero->ai->steerMode, 1) << "locked on, the hero faces his target";
  harekSetTarget(hero, nullptr);
  hero->ai->lockFlags = 0;
  s->behaviourFlags |= 1u << 11;  // no longer lockable
  // At 60 updates a second 170 of them make 2.83 s and the next 20 bring it to 3.17 s, so the two
  // checks lie on either side of the three seconds.
  for (int i = 0; i < 170; ++i) harekUpdateLockOn(hero);
  EXPECT_EQ(hero->ai->lastTarget, s) << "2.8 s";
  for (int i = 0; i < 20; ++i) harekUpdateLockOn(hero);
  EXPECT_EQ(hero->ai->lastTarget, nullptr);
  EXPECT_FALSE(hero->ai->lockFlags & 1);
}

TEST_F(HeroLock, TheNearestSearchNeverAnswersAtOrBeyondSightRange) {
  // The hero's type sees 20 far.
  hero->classDef = heroType();
  LEVEL_OBJECT* far = soldier(0, 20.0f, "far");
  LEVEL_OBJECT* out = nullptr;
  // The asked reach of 100 is cut down by the hero's sight range of 20. A soldier at exactly 20 is
  // left out, and one at 19.5 is found.
  harekFindNearestCharacter(hero, &out, 100.0f, false);
  EXPECT_EQ(out, nullptr);
  xmathVector p{0, 0, 19.5f};
  objectSetPosition(far->sceneObject, &p);
  harekFindNearestCharacter(hero, &out, 100.0f, false);
  EXPECT_EQ(out, far);
  EXPECT_EQ(hero->ai->nearestCharacter, far);
}

TEST_F(HeroLock, TheCacheDropsARecordReusedByAnotherCharacter) {
  LEVEL_OBJECT* s = soldier(0, 2);
  LEVEL_OBJECT* out = nullptr;
  harekFindLockTarget(hero, &out, nullptr, 5.0f);
  ASSERT_EQ(out, s);
  // The rest of the test means something only if the search has really left the soldier in the
  // cache.
  ASSERT_EQ(hero->ai->nearestCharacter, s);
  // The record is reused (a new serial) and now stands behind the hero, out of reach.
  s->serial = 99;
  // At 30 behind him a fresh search with a reach of 5 finds nobody, so an answer here could come
  // only from the old cache entry.
  xmathVector p{0, 0, -30};
  objectSetPosition(s->sceneObject, &p);
  harekFindLockTarget(hero, &out, nullptr, 5.0f);
  EXPECT_EQ(out, nullptr);
}

TEST_F(HeroLock, TheVerticalStickDoesNotTurnInSpecialView) {
  harekSetSpecialViewMode(hero, true);
  const float h = hero->ai->heading;
  stick(0, 127);
  for (int i = 0; i < 10; ++i) harekUpdateSteering(hero);
  EXPECT_EQ(hero->ai->heading, h);
  stick(127, 0);
  for (int i = 0; i < 10; ++i) harekUpdateSteering(hero);
  EXPECT_NE(hero->ai->heading, h);
  harekSetSpecialViewMode(hero, false);
}

TEST_F(HeroLock, TurnsUnderAHundredthOfAMilliradianAreNotApplied) {
  hero->ai->heading = 1.0f;
  float speed = 0;
  // The wanted heading is 0.00005 rad away and the heading must stay exactly as it was. The second
  // call, a whole radian away, shows that the same settings do turn him.
  harekTurnTowards(hero, &speed, 1.0f + 0.00005f, 1.0f, 0.02f, 0.02f);
  EXPECT_EQ(hero->ai->heading, 1.0f);
  harekTurnTowards(hero, &speed, 2.0f, 1.0f, 0.02f, 0.02f);
  EXPECT_GT(hero->ai->heading, 1.0f);
}

TEST_F(HeroLock, ABumpedSoldierIsNotBumpedAgain) {
  harekForceState(hero, &harekSlide);
  stepFrames(30);  // into the slide's last 0.75 s
  ASSERT_EQ(hero->ai->currentState, &harekSlide);
  LEVEL_OBJECT* s = soldier(0, z() + 2.0f);
  harekSetHeadingSource(hero, s, 5.0f);
  // Kept so that the soldier can be put back on his feet below. A second bump would then show as a
  // change of state.
  const CONTROL_STATE* before = s->ai->currentState;
  harekRunningBumpUpdate(hero, &harekSlide);
  EXPECT_EQ(s->ai->currentState, &uniStagger) << "the bumped soldier reels";
  EXPECT_TRUE(s->typeFlags & (1u << 21));
  EXPECT_EQ(hero->ai->headingSource, nullptr);
  controlStateSet(s, before, 0);
  // The first bump cleared the heading source, so it is set again. Otherwise the second update
  // would have nobody to bump and prove nothing.
  harekSetHeadingSource(hero, s, 5.0f);
  harekRunningBumpUpdate(hero, &harekSlide);
  EXPECT_EQ(s->ai->currentState, before) << "once bumped, never again";
}

// Only a live soldier is bumped: a character of no soldier type, one out of play and a dead one
// are left standing.
TEST_F(HeroLock, OnlyALiveSoldierIsBumped) {
  harekForceState(hero, &harekSlide);
  stepFrames(30);
  ASSERT_EQ(hero->ai->currentState, &harekSlide);
  struct Case {
    const char* label;
    std::function<void(LEVEL_OBJECT*)> change;
    bool bumped;
  } cases[] = {{"a soldier", [](LEVEL_OBJECT*) {}, true},
               {"no character type", [](LEVEL_OBJECT* s) { s->classDef = nullptr; }, false},
               {"out of play", [](LEVEL_OBJECT* s) { s->flags |= 0x400; }, false},
               {"dead", [](LEVEL_OBJECT* s) { s->health = 0; }, false}};
  for (const Case& c : cases) {
    LEVEL_OBJECT* s = soldier(0, z() + 2.0f, c.label);
    c.change(s);
    harekSetHeadingSource(hero, s, 5.0f);
    harekRunningBumpUpdate(hero, &harekSlide);
    EXPECT_EQ(bool(s->typeFlags & (1u << 21)), c.bumped) << c.label;
    // A refused soldier may remain the heading source, so it is dropped before the next case is
    // set up.
    harekSetHeadingSource(hero, nullptr, 0);
    s->flags |= 0x400;  // out of the way of the next case
  }
}

TEST_F(HeroLock, TheCameraRecordTellsSteadyStillAndFixedHeading) {
  HAREK_CAMERA_INPUT in{};
  hero->ai->steadyTime = 0.5f;
  hero->ai->stillTime = 1.0f;
  hero->ai->steerMode = 1;
  hero->ai->heading = 0;
  hero->ai->fixedHeading = 0.5f;
  harekBuildCameraControlInfo(&in, hero, 0, true);
  EXPECT_TRUE(in.flags & (1u << 12));
  EXPECT_TRUE(in.flags & (1u << 28));
  EXPECT_TRUE(in.flags & (1u << 29));
  EXPECT_TRUE(in.flags & (1u << 13));
  EXPECT_EQ((in.flags >> 20) & 3, 1u) << "near class";
  EXPECT_EQ(in.turnTime, 0.0f);
  EXPECT_EQ(in.movingTime, 0.0f);
  EXPECT_NEAR(in.fixedHeadingDelta, 0.5f, 1e-6f);
  EXPECT_TRUE(in.flags & (1u << 19));
  // The record is filled again without being cleared, because bit 18 is taken from the bit 19 that
  // the first fill left in it.
  harekBuildCameraControlInfo(&in, hero, 0, false);
  EXPECT_TRUE(in.flags & (1u << 18)) << "bit 19 of the last fill";
  EXPECT_EQ((in.flags >> 20) & 3, 3u);
}

TEST_F(HeroLock, TheMarkerPulsesUnderASeenTarget) {
  LEVEL_OBJECT* s = soldier(0, 2);
  harekSetTarget(hero, s);
  s->linkWord |= 1;  // seen by camera 0
  gWorldTime = 1.0f;
  harekDrawTargetMarker();
  EXPECT_EQ(gHarekLastMarker.drawn, 1);
  EXPECT_EQ(gHarekLastMarker.colour[0], 0x55);
  // At world time 1 this is sin(1) * 50 + 65 = 107.07, cut to 107. The pulse runs between 15 and
  // 115, so it always fits in a byte.
  EXPECT_EQ(gHarekLastMarker.colour[3], uint8_t(int(std::sin(1.0f) * 50.0f + 65.0f)));
  EXPECT_FLOAT_EQ(gHarekLastMarker.position[2], 2.0f);
  s->linkWord &= ~1u;
  harekDrawTargetMarker();
  EXPECT_EQ(gHarekLastMarker.drawn, 0) << "not seen this frame";
}

// ---- the record: cover, senses, collapse, claws ----
TEST_F(HeroLock, ASoldierWithinTwoAndAHalfBlowsTheScriptedCover) {
  textSelectLanguage(0);
  LEVEL_OBJECT* s = soldier(0, 2);
  // The soldier must see him: both stand in one room.
  OpenRoom room(&scene);
  ASSERT_NE(roomGet(0), nullptr);
  s->sceneObject->room = hero->sceneObject->room = 0;
  gPlayerInvisible = 1;
  // This bit marks the invisibility as given by the script. With it set the cover can be blown;
  // with it cleared below, the same soldier at the same distance leaves it alone.
  hero->stateFlags |= 1u << 3;
  textClearMessages();
  EXPECT_FALSE(harekIsHiddenFrom(s, false, false));
  EXPECT_EQ(gPlayerInvisible, 0);
  textUpdateMessages();
  EXPECT_STREQ(textCurrentMessage().lines[0], "Disguise Compromised");
  EXPECT_FLOAT_EQ(textCurrentMessage().duration, 6.0f);
  // The option's invisibility is never blown.
  gPlayerInvisible = 1;
  hero->stateFlags &= ~(1u << 3);
  EXPECT_TRUE(harekIsHiddenFrom(s, false, true));
  EXPECT_EQ(gPlayerInvisible, 1);
  // Farther away the cover holds, unless the claws are out within half the sight range.
  gPlayerInvisible = 1;
  hero->stateFlags |= 1u << 3;
  // At 6 he is beyond the 2.5 at which cover is blown outright, but inside 10, half of his sight
  // range of 20, where claws that are out give the hero away.
  xmathVector p{0, 0, 6};
  objectSetPosition(s->sceneObject, &p);
  EXPECT_TRUE(harekIsHiddenFrom(s, false, false));
  hero->ai->charFlags |= HF_CLAWS_OUT;
  EXPECT_TRUE(harekIsHiddenFrom(s, true, false)) << "near only";
  EXPECT_FALSE(harekIsHiddenFrom(s, false, false));
  textClearMessages();
}

TEST_F(Hero, HoldingSensesWhileTheToxicMeterRunsSaysSensesWeak) {
  textSelectLanguage(0);
  textClearMessages();
  gToxicState = 1u << 9;
  press(BTN_SENSES);
  stepFrames(1);
  // The refusal is seen in two ways: a message is queued, and the held mark stays off although the
  // button was down.
  EXPECT_EQ(textQueuedMessages(), 1) << gTextTable[39];
  gToxicState = 0;
  release(BTN_SENSES);
  EXPECT_FALSE(hero->ai->charFlags & HF_SENSES_HELD);
  textUpdateMessages();
  EXPECT_STREQ(textCurrentMessage().lines[0], "Senses Weak");
  EXPECT_FLOAT_EQ(textCurrentMessage().duration, 2.0f);
  textClearMessages();
  press(BTN_SENSES);
  stepFrames(1);
  EXPECT_TRUE(hero->ai->charFlags & HF_SENSES_HELD);
  EXPECT_TRUE(hero->ai->charFlags & HF_STEALTH) << "senses held also sneak";
  release(BTN_SENSES);
}

TEST_F(Hero, ACrushedHeroCollapsesAndTheMissionFailsTwoSecondsLater) {
  hero->health = 0;
  harekFailMissionAfter(2.0f);
  stepFrames(1);
  EXPECT_EQ(hero->ai->currentState, &harekCollapse);
  // Two seconds are 120 frames. After 1 + 118 = 119 the mission must still be running, and after
  // 121 it must have failed, which leaves one frame for rounding in the timer.
  stepFrames(118);
  EXPECT_FALSE(gGameFlags & (1u << 3));
  stepFrames(2);
  EXPECT_TRUE(gGameFlags & (1u << 3));
  EXPECT_EQ(hero->ai->currentState, &harekCollapse);
}

TEST_F(Hero, TheClawsButtonIsIgnoredWhileLockedAndFollowedOnceUnlocked) {
  harekAllowClaws(hero, nullptr);
  hero->ai->charFlags |= HF_CLAWS_LOCKED;
  press(BTN_CLAWS);
  stepFrames(1);
  release(BTN_CLAWS);
  // A press is told from a held button by comparing with the previous frame. Copying the released
  // pad there makes the next press count as a new one.
  gPad.previous = gPad.held;
  EXPECT_FALSE(hero->ai->charFlags & HF_CLAWS_WANTED);
  EXPECT_FALSE(harekIsClawsExtended(hero));
  harekUnlockClaws(hero, nullptr);
  hero->ai->charFlags |= HF_CLAWS_MAY;
  press(BTN_CLAWS);
  harekUpdateClawsAndSenses(hero);
  release(BTN_CLAWS);
  EXPECT_TRUE(hero->ai->charFlags & HF_CLAWS_WANTED);
  EXPECT_TRUE(harekIsClawsExtended(hero));
}

TEST_F(Hero, TheAssertingClawMovesStayFailedChecks) {
  hero->ai->charFlags = HF_CLAWS_LOCKED;
  // The locked mark is the only one set, so the claws are also retracted. That the retraction
  // below still complains of the lock shows that the lock is checked first.
  EXPECT_FATAL(harekExtendClawsAsserting(hero), "Can't extend locked claws");
  EXPECT_FATAL(harekRetractClawsAsserting(hero), "Can't retract locked claws");
  hero->ai->charFlags = HF_CLAWS_OUT;
  EXPECT_FATAL(harekExtendClawsAsserting(hero), "Can't extend extended claws");
  hero->ai->charFlags = 0;
  EXPECT_FATAL(harekRetractClawsAsserting(hero), "Can't retract retracted claws");
  // With no marks set the extension is allowed, and it must set the wanted mark along with the out
  // mark.
  harekExtendClawsAsserting(hero);
  EXPECT_EQ(hero->ai->charFlags & (HF_CLAWS_OUT | HF_CLAWS_WANTED), HF_CLAWS_OUT | HF_CLAWS_WANTED);
}

}  // namespace

namespace {
TEST(HeroDemo, TheDemoSetCarriesTheGeneratedHeroModel) {
  bool found = false;
  // The demo set keeps folder and name apart while the bundles join them in one path, so the same
  // file is matched in two different ways before its bytes are compared.
  for (const toollib::DemoFile& f : toollib::demoFiles())
    if (f.name == "harek.all" && f.dir == "data") {
      found = true;
      // The generated hero of the run mission, whose foot capsules reach a soldier beside him.
      for (const toollib::DemoBundle& b : toollib::demoMissionCharacterBundles())
        if (b.path == "data\\harek.all") {
          EXPECT_EQ(f.content, b.bytes);
        }
    }
  EXPECT_TRUE(found);
}
}  // namespace

namespace {
using hero_test::HeroRunner;
class HeroPath : public HeroRunner {
 protected:
  // A flat floor of n x n one-metre cells centred on the hero (at the origin), walls around it.
  NAVI_TRIANGLE* floorAround(int n) {
    toollib::NaviFloorPlan p;
    p.rows.assign(size_t(n), std::string(size_t(n), '.'));
    // Centres the floor on the origin: 40 cells reach from -20 to 20, a single cell from -0.5 to
    // 0.5.
    p.x0 = p.z0 = -0.5f * float(n);
    const std::vector<uint8_t> bytes = toollib::naviMeshBytes(toollib::naviFromFloorPlan(p));
    mesh = std::make_unique<NAVI_MESH>();
    std::string error;
    EXPECT_TRUE(naviMeshParse(bytes.data(), bytes.size(), mesh.get(), &error)) << error;
    naviPrepareRoomMesh(mesh.get(), 0);
    // The point lies slightly off the origin and off the diagonal, so it does not fall on a corner
    // or an edge shared by several triangles.
    for (NAVI_TRIANGLE& t : mesh->triangles)
      if (naviPointInTriangle(&t, 0.01f, 0.02f)) return &t;
    return nullptr;
  }
  // Owns the triangles that floorAround gives out. Building another floor frees the earlier one,
  // so the hero's floor pointer must be replaced or cleared with it.
  std::unique_ptr<NAVI_MESH> mesh;
};
TEST_F(HeroPath, TheMovePathCheckAsksOfTheTargetStatesAnimation) {
  const CONTROL_TRANSITION toSlide = {&harekSlide, CS_TARGET_STATE, 0, 0, {}};
  // The slide's path walked over the floor: clear on a wide floor, stopped by the walls of a
  // floor one metre across, and not walkable without a floor triangle.
  struct Case {
    int cells;
    int32_t expected;
  };
  for (Case c : {Case{40, 1}, Case{1, 0}, Case{0, 0}}) {
    hero->floor = c.cells ? floorAround(c.cells) : nullptr;
    if (c.cells) {
      ASSERT_NE(hero->floor, nullptr);
    }
    // Set anew for each case, so the clearing is shown for a clear path, a blocked one and one
    // without a floor.
    hero->ai->charFlags |= 1;
    EXPECT_EQ(UniState_CheckMovePath(hero, &toSlide), c.expected) << c.cells;
    EXPECT_FALSE(hero->ai->charFlags & 1) << "the finisher mark is cleared";
  }
  hero->floor = nullptr;
  const CONTROL_STATE none = {"none", 7777, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
  const CONTROL_TRANSITION toNone = {&none, CS_TARGET_STATE, 0, 0, {}};
  EXPECT_EQ(UniState_CheckMovePath(hero, &toNone), 0) << "no animation, no path";
  // A queued transition names no state of its own, so there is no animation whose path could be
  // walked, and the answer is 0.
  const CONTROL_TRANSITION queued = {nullptr, CS_TARGET_QUEUED, 0, 0, {}};
  EXPECT_EQ(UniState_CheckMovePath(hero, &queued), 0);
}
}  // namespace

namespace {
class HeroLockRules : public hero_test::HeroRunner {};
const CONTROL_STATE kPlainStand = {"plainStand", 8946, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};

TEST_F(HeroLockRules, TheTwoPresetsSetTheirValuesAndInitTakesTheNewOne) {
  // The old values are put in first so that the ones harekInit sets can be told from leftovers:
  // the distances go from 7 and 10 to 3 and 5, while the heights of 1.5 must come through
  // unchanged.
  harekApplyOldLockPreset();
  EXPECT_EQ(gLockReleaseUnlocks, 0);
  EXPECT_EQ(gRelockOnHit, 0);
  EXPECT_FLOAT_EQ(gLockInitiateDistance, 7.0f);
  EXPECT_FLOAT_EQ(gLockCancelDistance, 10.0f);
  EXPECT_FLOAT_EQ(gLockInitiateHeight, 1.5f);
  EXPECT_FLOAT_EQ(gLockCancelHeight, 2.0f);
  harekInit(hero);
  EXPECT_EQ(gLockButtonCount, 2);
  EXPECT_EQ(gLockReleaseUnlocks, 1);
  EXPECT_EQ(gRelockOnHit, 1);
  EXPECT_FLOAT_EQ(gLockInitiateDistance, 3.0f);
  EXPECT_FLOAT_EQ(gLockCancelDistance, 5.0f);
  EXPECT_FLOAT_EQ(gLockInitiateHeight, 1.5f) << "the heights keep their values";
  EXPECT_FLOAT_EQ(hero->ai->targetSeenTime, -1.0f);
  EXPECT_FLOAT_EQ(hero->ai->stillTime, 0.1f);
}

TEST_F(HeroLockRules, ANonCharacterTargetIsClearedAndTheLockedHeroFacesHisTarget) {
  LEVEL_OBJECT* s = makeCharacter(nullptr, "other", false);
  s->ai->currentState = &kPlainStand;
  xmathVector p{3, 0, 0};
  objectSetPosition(s->sceneObject, &p);
  harekSetTarget(hero, s);
  ASSERT_EQ(hero->ai->target, s);
  EXPECT_FLOAT_EQ(hero->ai->targetSeenTime, gWorldTime);
  for (int i = 0; i < 3; ++i) {
    // Cleared on every pass to show that the update sets the mode each time and does not rely on
    // the value from the frame before. With the target at (3, 0, 0) the bearing is atan2(3, 0), a
    // quarter turn.
    hero->ai->steerMode = 0;  // whatever a state set
    harekUpdateLockOn(hero);
    EXPECT_EQ(hero->ai->steerMode, 1);
    EXPECT_NEAR(hero->ai->fixedHeading, 3.14159265f / 2, 1e-4f) << "the bearing to the target";
  }
  LEVEL_OBJECT crate;
  crate.objClass = 3;
  // An object that is no character does not merely get refused: the target already held is
  // dropped, and the time it was seen goes back to -1.
  harekSetTarget(hero, &crate);
  EXPECT_EQ(hero->ai->target, nullptr);
  EXPECT_FLOAT_EQ(hero->ai->targetSeenTime, -1.0f);
  // Special view and the heading lock leave the target alone.
  harekSetSpecialViewMode(hero, true);
  harekSetTarget(hero, s);
  EXPECT_EQ(hero->ai->target, nullptr);
  harekSetSpecialViewMode(hero, false);
}

TEST_F(HeroLock, ReleasingTheLockButtonWithTwoButtons) {
  LEVEL_OBJECT* s = soldier(0, 1.5f);  // the cone search measures from a metre behind the hero
  struct Case {
    int32_t releaseUnlocks;
    bool withTarget;
    uint32_t bit0After;
  } cases[] = {{0, false, 1}, {0, true, 0}, {1, true, 0}, {1, false, 0}};
  for (const Case& c : cases) {
    // The trace prints the case as two digits, so 10 means that a release unlocks and there is no
    // target.
    SCOPED_TRACE(c.releaseUnlocks * 10 + c.withTarget);
    gLockButtonCount = 2;
    gLockReleaseUnlocks = c.releaseUnlocks;
    hero->ai->target = c.withTarget ? s : nullptr;
    hero->ai->lockFlags = 0;
    // The button was down in the last frame and is up in this one, which is how a release looks to
    // the update.
    gPad.previous = BTN_LOCK;
    gPad.held = 0;
    harekUpdateLockOn(hero);
    if (c.bit0After) EXPECT_EQ(hero->ai->target, s) << "a release without a target asks for a lock";
    else EXPECT_FALSE(hero->ai->lockFlags & 1);
    gPad.previous = 0;
  }
}
}  // namespace

namespace {
TEST_F(HeroLockRules, FightModeIsATargetWhileHoldingNobody) {
  LEVEL_OBJECT* s = makeCharacter(nullptr, "other", false);
  s->ai->currentState = &kPlainStand;
  EXPECT_FALSE(harekIsInFightMode());
  hero->ai->target = s;
  EXPECT_TRUE(harekIsInFightMode(s, nullptr)) << "about the player whatever the arguments";
  // Holding somebody outweighs the target, which is still set here, so the answer turns to no.
  hero->ai->holding = s;
  EXPECT_FALSE(harekIsInFightMode());
  hero->ai->holding = nullptr;
  hero->ai->target = nullptr;
}
}  // namespace
