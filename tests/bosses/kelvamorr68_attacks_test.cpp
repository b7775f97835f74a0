// Kelvamorr's final battle, his attacks: the attack tests of the deck and their clear view, the
// close attacks and the heavy swipe's taunt, the leap's catch and maul against its dazed miss, the
// charge's lunge and grab attempt, the run's taunt opening him to the rear takedown, and the grab
// and carry of the hero to its throw, with a scripted line at each of his grabs.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "bosses/kelvamorr68_world.h"
#include "ai/harek.h"
#include "camera/gamecam.h"
#include "core/main.h"
#include "level/destruct.h"
#include "render/object.h"

namespace {
using kelvamorr68_world::Kelvamorr68;

// A heading h faces (sin h, cos h) in x and z, as the pinHero calls further down use it, so this
// quarter turn faces him along +x, the way the corridor runs in these tests.
constexpr float kHalfPi = 1.5707964f;

// Base of all the suites below. They put the boss straight into a state with controlStateSet, run
// frames, and then read either his current state or the trace, which also keeps the states he has
// already left.
class Kelvamorr68Attacks : public Kelvamorr68 {
 protected:
  // The battle with the boss in the corridor's second room at x, facing along the heading.
  void startAt(float x, float z, float heading, float leapMotion = 0.0f) {
    // The battle has to exist before gKelva68 can be read and the boss placed. A failed ASSERT
    // leaves only this helper, not the test that called it.
    startBattle(KELVAMORR68_TYPE, 100.0f, leapMotion, x, z);
    ASSERT_TRUE(gKelva68.arena) << gDebugText;
    start = float(gKelva68.startHealth);
    place(boss, x, z, heading);
    // With 200 health the expected damage is far above the 1.5 tolerance: a maul of 0.1 of the
    // maximum is 20 and one of 0.05 is 10.
    hero->health = hero->maxHealth = 200.0f;
  }
  // Runs frames until the boss leaves the state (at most n); answers the frames run.
  int runWhile(const std::string& state, int n) {
    // The state is checked before each frame, so a boss already in another state gives 0. A result
    // of n means the limit was reached; the callers check the next state themselves.
    int i = 0;
    for (; i < n && name(boss) == state; ++i) frames(1);
    return i;
  }
  // The first state the boss entered after the trace's line `from` (the trace's index).
  std::string firstAfter(size_t from) const {
    // Callers take `from` as trace.size() before the frames they watch. The rfind at position 0 is
    // a prefix test, and substr(6) drops the six characters of "boss: ". No new state gives an
    // empty string, which some cases expect.
    for (size_t i = from; i < trace.size(); ++i)
      if (trace[i].rfind("boss: ", 0) == 0) return trace[i].substr(6);
    return "";
  }
  // Both must hold: the hero's link names this boss, and bit 4 of his state flags is set.
  bool heroHeldBy() const { return hero->grabLink == boss && (hero->stateFlags & (1u << 4)); }
  // A breakable piece (a destructible of the tube's model) standing at the point.
  LEVEL_OBJECT* breakable(float x, float y, float z) {
    xmathMatrix m;
    xmathTranslationMatrix(&m, x, y, z);
    LEVEL_OBJECT* o = destructCreate(DESTRUCT_PIECE, &propModels.at("blowup_freaktube")->model, &m, 1, nullptr);
    EXPECT_NE(o, nullptr);
    // The room is set by hand from x, split at 10: a piece at x 15 goes to room 1, the second
    // room, where the carry tests put the boss. A null piece is reported above and returned as
    // null, because ASSERT cannot be used in a function that returns a value.
    if (o) o->sceneObject->room = int16_t(x < 10 ? 0 : 1);
    return o;
  }
};

// ---- the attack tests ----
struct AttackCase {
  const char* label;
  int32_t kind;
  float distance;  // the hero straight ahead of him
  bool wall;       // a tall block stands half way between them
  // There are three outcomes: null expects the attack, a name expects that state first, and an
  // empty string expects no new state at all in the frames watched.
  const char* next;  // null: the kind's attack starts
};
class Kelvamorr68AttackTests : public Kelvamorr68Attacks, public ::testing::WithParamInterface<AttackCase> {};
TEST_P(Kelvamorr68AttackTests, TheStanceTakesTheCurrentKindsAttackOnlyWhenItsTestHolds) {
  const AttackCase& c = GetParam();
  if (c.wall) solid(toollib::kelvamorrTallBlock());
  startAt(12.0f, 0.0f, kHalfPi);
  // The block goes half way to the hero: for a distance of 3.0 it stands at x 13.5 with the hero
  // at 15.0.
  if (c.wall) arena.push_back(makeSolid("kelvawall", 12.0f + c.distance / 2, 0.0f, 0.0f));
  pinHero(12.0f + c.distance, 0.0f);
  gKelva68.attackKind = c.kind;
  gKelva68.kindUses = 0;
  gKelva68.kindsUsed = 0;
  // -1 is no attack kind, so any attack that starts shows as a change here. The use count and the
  // used mask are cleared too, which keeps the kind under test current.
  gKelva68.lastAttack = -1;
  controlStateSet(boss, &kelva68Stance, 0);
  frames(1);
  // Taken after the stance's first frame, so that his entry into the stance does not count as the
  // first new state.
  const size_t from = trace.size();
  force({TAKE});  // the stance's half chance of the attack
  // A loop of the stance lasts about 60 frames, so 70 frames take in one attack test but not a
  // second.
  for (int i = 0; i < 70 && firstAfter(from).empty(); ++i) frames(1);
  if (c.next) {
    EXPECT_EQ(gKelva68.lastAttack, -1) << "no attack";
    EXPECT_EQ(firstAfter(from), c.next);
  } else {
    EXPECT_EQ(gKelva68.lastAttack, c.kind) << firstAfter(from);
  }
}
// Too close or behind a wall sends him to the stalk, while too far leaves him waiting in the
// stance. The same 5.5 is too far for the leap (kind 0) but within the run's reach (kind 2).
INSTANTIATE_TEST_SUITE_P(
    Kinds, Kelvamorr68AttackTests,
    ::testing::Values(AttackCase{"leapInRange", 0, 3.0f, false, nullptr},
                      AttackCase{"leapTooClose", 0, 1.1f, false, "kelva68Stalk"},
                      AttackCase{"leapTooFar", 0, 5.5f, false, ""},
                      AttackCase{"leapBehindAWall", 0, 3.0f, true, "kelva68Stalk"},
                      AttackCase{"chargeInRange", 1, 3.0f, false, nullptr},
                      AttackCase{"chargeTooFar", 1, 4.8f, false, ""},
                      AttackCase{"runInRange", 2, 5.5f, false, nullptr},
                      AttackCase{"runTooClose", 2, 1.5f, false, "kelva68Stalk"},
                      AttackCase{"runTooFar", 2, 6.5f, false, ""}),
    [](const ::testing::TestParamInfo<AttackCase>& i) { return std::string(i.param.label); });

TEST_F(Kelvamorr68Attacks, AKindStaysCurrentForNineTestsAndTheTenthTakesAnUnusedOne) {
  startAt(12.0f, 0.0f, kHalfPi);
  // Beyond the leap's and the charge's reach, within the run's: only the run can start.
  pinHero(17.5f, 0.0f);
  gKelva68.attackKind = 0;
  gKelva68.kindUses = 0;
  // Bit n stands for kind n. With the leap current and the charge marked used, the run is the only
  // unused kind left, so the change of kind has a single possible result.
  gKelva68.kindsUsed = 1u << 1;  // the charge was used this cycle
  controlStateSet(boss, &kelva68Stance, 0);
  // More forced successes than the 14 loops watched, so that the half chance does not blur the
  // count of tests.
  for (int i = 0; i < 60; ++i) force({TAKE});
  int loops = 0;
  for (int f = 0; f < 14 * 60 && name(boss) != "kelva68Run"; ++f) {
    frames(1);
    // Despite its name this holds a frame number, the last one on which the leap was still
    // current. Nine loops are 540 frames and ten are 600, so the checks below accept 535 to 605.
    if (gKelva68.attackKind == 0) loops = f;
  }
  ASSERT_EQ(name(boss), "kelva68Run");
  // Nine loops of the stance test the leap; the tenth test finds the run.
  EXPECT_GE(loops, 9 * 60 - 5);
  EXPECT_LE(loops, 10 * 60 + 5);
}

struct StalkGrabCase {
  const char* label;
  float sinceGrab;  // seconds since his last grab of the hero
  float distance;   // the hero straight ahead
  bool grabs;
};
class Kelvamorr68StalkGrab : public Kelvamorr68Attacks, public ::testing::WithParamInterface<StalkGrabCase> {};
TEST_P(Kelvamorr68StalkGrab, TheStalkGrabsAndCarriesTheHeroOnlyTenSecondsAfterHisLastGrabAndCloseInFront) {
  const StalkGrabCase& c = GetParam();
  startAt(12.0f, 0.0f, kHalfPi);
  pinHero(12.0f + c.distance, 0.0f);
  controlStateSet(boss, &kelva68Stalk, 0);
  frames(1);
  // Sets the last grab back in time instead of running the seconds: 11 s ago is past the
  // ten-second wait, 9 s ago is not.
  gKelva68.lastGrab = gWorldTime - c.sinceGrab;
  force({SKIP, TAKE});  // not the attack pick; the grab and carry's half chance
  const size_t from = trace.size();
  for (int i = 0; i < 70 && firstAfter(from).empty(); ++i) frames(1);
  // Looks in the trace rather than at the current state, so a hold that he has already left again
  // still counts.
  EXPECT_EQ(!traced("boss: kelva68GrabHold").empty(), c.grabs) << firstAfter(from);
}
// Each refused case changes one value of "due": the time since the last grab, or the distance to
// either side of 1.2.
INSTANTIATE_TEST_SUITE_P(Grabs, Kelvamorr68StalkGrab,
                         ::testing::Values(StalkGrabCase{"due", 11.0f, 1.2f, true},
                                           StalkGrabCase{"tooSoon", 9.0f, 1.2f, false},
                                           StalkGrabCase{"tooClose", 11.0f, 0.9f, false},
                                           StalkGrabCase{"tooFar", 11.0f, 1.6f, false}),
                         [](const ::testing::TestParamInfo<StalkGrabCase>& i) { return std::string(i.param.label); });

TEST_F(Kelvamorr68Attacks, AtHalfHealthTheStalkPlaysFasterAndCoversMoreGround) {
  startAt(12.0f, 0.0f, kHalfPi);
  pinHero(15.0f, 0.0f);
  for (float share : {0.8f, 0.5f}) {
    SCOPED_TRACE(share);
    boss->health = share * start;
    // Goes through the default state, which hands over to the stalk, so that the stalk is entered
    // anew with the health just set. Without it the second pass would still be in the stalk begun
    // at 0.8.
    controlStateSet(boss, &kelva68Default, 0);
    frames(1);
    ASSERT_EQ(name(boss), "kelva68Stalk");
    frames(2);
    const ANIM_INSTANCE* bg = objectFindAnimationInstance(boss->sceneObject, uint32_t(boss->ai->backgroundAnim));
    ASSERT_NE(bg, nullptr);
    // Exactly half health already counts as the faster stalk: the animation plays at 1.5 and the
    // root motion covers 1.2 times the ground.
    EXPECT_FLOAT_EQ(bg->speed, share <= 0.5f ? 1.5f : 1.0f);
    EXPECT_FLOAT_EQ(boss->ai->rootScaleH, share <= 0.5f ? 1.2f : 1.0f);
  }
}

// ---- the close attacks ----
struct CloseCase {
  const char* label;
  bool tankUsable;
  float heading;  // 0 faces +z
  bool heavyAllowed;
};
class Kelvamorr68CloseAttacks : public Kelvamorr68Attacks, public ::testing::WithParamInterface<CloseCase> {};
TEST_P(Kelvamorr68CloseAttacks, TheHeavySwipeComesOnlyFacingTheUsableTankElseOneOfTheNineSwipes) {
  const CloseCase& c = GetParam();
  startAt(15.0f, 0.0f, c.heading);
  // Puts the hero 1.0 straight ahead for either heading: at z 1 for heading 0 and at z -1 for pi.
  pinHero(15.0f + 1.0f * std::sin(c.heading), 1.0f * std::cos(c.heading));
  std::map<int32_t, int> swipes;
  int heavy = 0, sounds = 0;
  const int n = 300;
  for (int i = 0; i < n; ++i) {
    // Flag, place and heading are set again each round, because the frame run at the end of the
    // previous round may have changed them.
    gKelva68.tankUsable = c.tankUsable;
    place(boss, 15.0f, 0.0f, c.heading);
    controlStateSet(boss, &kelva68Default, 0);
    const size_t before = traced("sound kelvaswipe").size();
    // The choice is made on entering the state, which has already handed over to a swipe when the
    // name is read; no frame runs in between. The swipe's sound is counted over the same step.
    controlStateSet(boss, &kelva68CloseAttack, 0);
    if (name(boss) == "kelva68HeavySwipe") ++heavy;
    else if (name(boss) == "kelva68Swipe") ++swipes[gKelva68.swipe];
    else ADD_FAILURE() << name(boss);
    sounds += int(traced("sound kelvaswipe").size() - before);
    frames(1);
  }
  if (c.heavyAllowed) {
    // The heavy swipe has a chance of 0.3, so about 90 of the 300 rounds; the bounds allow 51 to
    // 129.
    EXPECT_GT(heavy, n * 0.3 - 40);
    EXPECT_LT(heavy, n * 0.3 + 40);
  } else {
    EXPECT_EQ(heavy, 0);
  }
  EXPECT_EQ(sounds, n - heavy) << "each swipe has its sound";
  // The nine swipes: 12001 and 12004 twice each among them, the others once.
  const int plain = n - heavy;
  // The plain swipes fall on nine equal slots. Without heavy swipes that is 300 / 9 = 33 for a
  // single id, with 9 to 57 allowed, and 66 for the two ids that fill two slots, with 37 to 95
  // allowed.
  for (int32_t id : {12000, 12002, 12003, 12005, 12006}) {
    EXPECT_GT(swipes[id], plain / 9 - 25) << id;
    EXPECT_LT(swipes[id], plain / 9 + 25) << id;
  }
  for (int32_t id : {12001, 12004}) {
    EXPECT_GT(swipes[id], 2 * plain / 9 - 30) << id;
    EXPECT_LT(swipes[id], 2 * plain / 9 + 30) << id;
  }
  // The sum catches an id outside the seven listed. Reading swipes[id] above may have added
  // entries of zero, which do not change it.
  int total = 0;
  for (const auto& [id, k] : swipes) total += k;
  EXPECT_EQ(total, plain) << "no other swipe";
}
INSTANTIATE_TEST_SUITE_P(Choices, Kelvamorr68CloseAttacks,
                         ::testing::Values(CloseCase{"facingTheUsableTank", true, 0.0f, true},
                                           CloseCase{"tankNotUsable", false, 0.0f, false},
                                           CloseCase{"facingAway", true, 3.1415927f, false}),
                         [](const ::testing::TestParamInfo<CloseCase>& i) { return std::string(i.param.label); });

struct TauntCase {
  const char* label;
  bool tankUsable;
  float heading;
  // "hub" is not a state's name. It stands for any state other than the taunt, since the choice
  // after the swipe is not fixed.
  const char* next;
};
class Kelvamorr68HeavyTaunt : public Kelvamorr68Attacks, public ::testing::WithParamInterface<TauntCase> {};
TEST_P(Kelvamorr68HeavyTaunt, TheHeavySwipeTauntsOnlyFacingTheUsableTank) {
  const TauntCase& c = GetParam();
  startAt(15.0f, 0.0f, c.heading);
  pinHero(15.0f + 3.0f * std::sin(c.heading), 3.0f * std::cos(c.heading));
  gKelva68.tankUsable = c.tankUsable;
  controlStateSet(boss, &kelva68HeavySwipe, 0);
  frames(1);
  const size_t from = trace.size();
  runWhile("kelva68HeavySwipe", 120);
  const std::string next = firstAfter(from);
  if (std::string(c.next) == "kelva68Taunt") {
    EXPECT_EQ(next, "kelva68Taunt");
  } else {
    EXPECT_NE(next, "kelva68Taunt") << "the hub's choice: " << next;
  }
  EXPECT_FALSE(next.empty());
}
// 1.1 radians, about 63 degrees off the tank, is already too far round for the taunt.
INSTANTIATE_TEST_SUITE_P(Ends, Kelvamorr68HeavyTaunt,
                         ::testing::Values(TauntCase{"facingTheTank", true, 0.0f, "kelva68Taunt"},
                                           TauntCase{"aQuarterOff", true, 1.1f, "hub"},
                                           TauntCase{"tankNotUsable", false, 0.0f, "hub"}),
                         [](const ::testing::TestParamInfo<TauntCase>& i) { return std::string(i.param.label); });

// ---- the leap ----
struct LeapCase {
  const char* label;
  float heroX, heroZ;  // where the hero stands as he lands (the boss at 12, 0 facing +x)
  bool invulnerable;   // the hero lies thrown
  bool caught;
};
class Kelvamorr68Leap : public Kelvamorr68Attacks, public ::testing::WithParamInterface<LeapCase> {};
TEST_P(Kelvamorr68Leap, OnLandingHeCatchesAndMaulsAHeroInFrontElseLandsDazed) {
  const LeapCase& c = GetParam();
  startAt(12.0f, 0.0f, kHalfPi);
  pinHero(14.0f, 0.0f);
  controlStateSet(boss, &kelva68Leap, 0);
  runWhile("kelva68Leap", 120);
  ASSERT_EQ(name(boss), "kelva68LeapLand");
  // The hero is moved only now, after the leap was aimed at x 14, so the catch depends on where he
  // stands at the landing and not on where he stood at the take-off.
  pinHero(c.heroX, c.heroZ);
  if (c.invulnerable) controlStateSet(hero, &harekKelvamorrSeq9816, 0);
  pinned = false;
  const float health = hero->health;
  // A catch does not change the boss's state, he stays in the landing while he mauls, so the loop
  // has to watch for the hold as well as for the state.
  for (int i = 0; i < 60 && name(boss) == "kelva68LeapLand" && !heroHeldBy(); ++i) frames(1);
  if (!c.caught) {
    EXPECT_FALSE(heroHeldBy());
    EXPECT_EQ(name(boss), "kelva68DazedLand");
    runWhile("kelva68DazedLand", 120);
    EXPECT_EQ(name(boss), "kelva68Dazed");
    EXPECT_TRUE(Kelvamorr_IsInLoopState(boss));
    // At 60 frames a second the 2 s daze is 120 frames.
    const int dazed = runWhile("kelva68Dazed", 300);
    EXPECT_NEAR(dazed, 120, 3) << "dazed for 2 s";
    EXPECT_GE(hero->health, health);
    EXPECT_TRUE(traced("sound kelvaline").empty());
    return;
  }
  ASSERT_TRUE(heroHeldBy());
  EXPECT_EQ(name(hero), "harekKelvamorrSeq9951");
  EXPECT_NEAR(boss->ai->timeInState, 0.8f, 0.02f) << "the catch comes on landing, 0.8 s in";
  EXPECT_EQ(traced("sound kelvaline0").size(), 1u);
  // The maul at 2.6 s: a tenth of his most, with the scream (he heals a little meanwhile).
  while (boss->ai->timeInState < 2.55f) frames(1);
  EXPECT_GE(hero->health, health - 0.5f) << "not before 2.6 s";
  const float before = hero->health;
  // Six frames take the state from about 2.55 s to 2.65 s, across the maul at 2.6 s. The loss
  // expected is 0.1 of 200, which is 20.
  frames(6);
  EXPECT_NEAR(before - hero->health, 0.1f * hero->maxHealth, 1.5f);
  EXPECT_EQ(traced("sound harekscream").size(), 1u);
  const float mauled = hero->health;
  EXPECT_EQ(name(boss), "kelva68LeapLand");
  // Let go at 3.6 s: the hero gets up.
  const int held = runWhile("kelva68LeapLand", 120);
  // The count starts about 2.65 s into the state, so letting go at 3.6 s takes some 57 more
  // frames: 57 / 60 + 2.65 = 3.6.
  EXPECT_NEAR(float(held) / 60.0f + 2.65f, 3.6f, 0.05f);
  frames(2);
  EXPECT_FALSE(heroHeldBy());
  EXPECT_NE(name(hero), "harekKelvamorrSeq9951");
  EXPECT_GE(hero->health, mauled) << "mauled once";
}
// With the boss at x 12, a hero 2.4 ahead is caught and one 3.0 ahead is not. "thrown" stands at
// the same point as "inFront", so only his state saves him.
INSTANTIATE_TEST_SUITE_P(Landings, Kelvamorr68Leap,
                         ::testing::Values(LeapCase{"inFront", 14.0f, 0.0f, false, true},
                                           LeapCase{"atTheEdge", 14.4f, 0.0f, false, true},
                                           LeapCase{"tooFar", 15.0f, 0.0f, false, false},
                                           LeapCase{"movedToHisSide", 12.3f, 2.0f, false, false},
                                           LeapCase{"thrown", 14.0f, 0.0f, true, false}),
                         [](const ::testing::TestParamInfo<LeapCase>& i) { return std::string(i.param.label); });

TEST_F(Kelvamorr68Attacks, TheLeapIsScaledToCoverTheWayToTheHero) {
  startAt(12.0f, 0.0f, kHalfPi, 2.0f);
  pinHero(16.0f, 0.0f);
  controlStateSet(boss, &kelva68Leap, 0);
  frames(1);
  // The scale is the distance over the leap's own root motion, given to startAt as 2.0: 4.0 / 2.0
  // = 2.0 here, and 2.0 / 2.0 = 1.0 for the second leap.
  EXPECT_NEAR(boss->ai->rootScaleH, 2.0f, 0.01f) << "4.0 away over 2.0 of root motion";
  pinHero(14.0f, 0.0f);
  // Leaves the leap first, so that it is entered anew and the scale is worked out for the hero's
  // new place.
  controlStateSet(boss, &kelva68Default, 0);
  controlStateSet(boss, &kelva68Leap, 0);
  frames(1);
  EXPECT_NEAR(boss->ai->rootScaleH, 1.0f, 0.01f);
}
TEST_F(Kelvamorr68Attacks, ALeapWithoutRootMotionPlaysUnscaled) {
  startAt(12.0f, 0.0f, kHalfPi, 0.0f);
  pinHero(16.0f, 0.0f);
  controlStateSet(boss, &kelva68Leap, 0);
  frames(1);
  // Distance over a root motion of zero has no usable value, so the scale stays at 1 although the
  // hero is 4.0 away.
  EXPECT_FLOAT_EQ(boss->ai->rootScaleH, 1.0f) << "no root motion: unscaled";
  runWhile("kelva68Leap", 120);
  EXPECT_EQ(name(boss), "kelva68LeapLand");
}

// ---- the charge ----
TEST_F(Kelvamorr68Attacks, TheChargeLungesWhenTheWayAheadIsBlocked) {
  // Facing the corridor's side wall 0.5 away, the hero beyond his reach along it.
  startAt(15.0f, 4.5f, 0.0f);
  // Heading 0 faces the wall at +z, so the hero is 3.0 off to the boss's side and the lunge must
  // come from the wall, not from reaching him.
  pinHero(18.0f, 4.5f);
  controlStateSet(boss, &kelva68Charge, 0);
  frames(2);
  EXPECT_EQ(name(boss), "kelva68Charge") << "a moment's run first";
  runWhile("kelva68Charge", 10);
  EXPECT_EQ(name(boss), "kelva68Lunge");
  runWhile("kelva68Lunge", 120);
  EXPECT_EQ(name(boss), "kelva68Stalk");
  EXPECT_FALSE(heroHeldBy());
}

struct GrabCase {
  const char* label;
  float heroX;                  // the boss at 15, 0 facing +x
  const CONTROL_STATE* before;  // the hero's state as the grab begins (null: standing)
  int counterFrames;            // how long he has held it
  bool seized;
};
class Kelvamorr68ChargeGrab : public Kelvamorr68Attacks, public ::testing::WithParamInterface<GrabCase> {};
TEST_P(Kelvamorr68ChargeGrab, TheGrabAttemptSeizesAndMaulsUnlessTheHeroCountersOrTheHandsMiss) {
  const GrabCase& c = GetParam();
  startAt(15.0f, 0.0f, kHalfPi);
  pinHero(c.heroX, 0.0f);
  frames(1);
  if (c.before) {
    controlStateSet(hero, c.before, 0);
    frames(c.counterFrames);
    // Makes sure the block has lasted through the frames run, as the case is about how long it has
    // been held when the grab begins.
    ASSERT_EQ(hero->ai->currentState, c.before);
  }
  controlStateSet(boss, &kelva68ChargeGrab, 0);
  pinned = false;
  const float health = hero->health;
  for (int i = 0; i < 10 && !heroHeldBy(); ++i) frames(1);
  if (!c.seized) {
    EXPECT_FALSE(heroHeldBy());
    runWhile("kelva68ChargeGrab", 120);
    EXPECT_NE(name(boss), "kelva68ChargeGrab");
    EXPECT_GE(hero->health, health);
    EXPECT_TRUE(traced("sound kelvaline").empty());
    return;
  }
  ASSERT_TRUE(heroHeldBy());
  EXPECT_EQ(name(hero), "harekKelvamorrSeq9800");
  EXPECT_EQ(traced("sound kelvaline0").size(), 1u);
  // The maul is timed from the seizure, not from the start of the state, because the hands may
  // meet some frames in. The six frames below run from 1.45 s to 1.55 s after it, across the maul
  // at 1.5 s.
  const float seized = boss->ai->timeInState;
  while (boss->ai->timeInState < seized + 1.45f) frames(1);
  EXPECT_GE(hero->health, health) << "not before 1.5 s";
  const float before = hero->health;
  frames(6);
  EXPECT_NEAR(before - hero->health, 0.05f * hero->maxHealth, 1.5f);
  runWhile("kelva68ChargeGrab", 120);
  frames(2);
  EXPECT_FALSE(heroHeldBy()) << "let go after the maul";
  EXPECT_NE(name(hero), "harekKelvamorrSeq9800");
}
// A block held for 20 frames beats the grab, while one begun 2 frames before does not. The hero
// 0.9 behind him is missed at the same distance at which "handsMeet" is seized.
INSTANTIATE_TEST_SUITE_P(
    Attempts, Kelvamorr68ChargeGrab,
    ::testing::Values(GrabCase{"handsMeet", 15.9f, nullptr, 0, true},
                      GrabCase{"heroBehindHim", 14.1f, nullptr, 0, false},
                      GrabCase{"counterHeldLong", 15.9f, &harekBlockLow, 20, false},
                      GrabCase{"counterJustBegun", 15.9f, &harekBlockLow, 2, true}),
    [](const ::testing::TestParamInfo<GrabCase>& i) { return std::string(i.param.label); });

// ---- the run ----
TEST_F(Kelvamorr68Attacks, TheRunsTauntOpensHimToTheRearTakedownAtOnce) {
  startAt(12.0f, 0.0f, kHalfPi);
  pinHero(16.0f, 0.0f);
  frames(30);
  // Sets the last strike to now. The run is watched for at most 130 frames, little over 2 s, so a
  // gap of 8 s at the end can only come from the timer being moved back when the taunt begins.
  gKelva68.lastStrike = gWorldTime;
  controlStateSet(boss, &kelva68Run, 0);
  EXPECT_EQ(hero->ai->target, boss) << "the hero keeps the runner in view";
  frames(10);
  EXPECT_LT(gWorldTime - gKelva68.lastStrike, 8.0f) << "not while he runs";
  runWhile("kelva68Run", 120);
  ASSERT_EQ(name(boss), "kelva68Taunt");
  EXPECT_GE(gWorldTime - gKelva68.lastStrike, 8.0f);
}

TEST_F(Kelvamorr68Attacks, ARunCutShortByABlowLeavesTheStrikeTimer) {
  startAt(12.0f, 0.0f, kHalfPi);
  pinHero(16.0f, 0.0f);
  frames(30);
  gKelva68.lastStrike = gWorldTime;
  controlStateSet(boss, &kelva68Run, 0);
  frames(10);
  // The blow takes him out of the run before its taunt, so the timer keeps the value set above and
  // the gap stays under 8 s.
  EXPECT_EQ(blow(), 1);
  EXPECT_NE(name(boss), "kelva68Run");
  EXPECT_LT(gWorldTime - gKelva68.lastStrike, 8.0f);
}

// ---- the grab and carry ----
TEST_F(Kelvamorr68Attacks, TheGrabAndCarryTakesTheHeroToTheBreakableTurnsSlamsAndThrowsHim) {
  startAt(15.0f, 0.0f, kHalfPi);
  LEVEL_OBJECT* far = breakable(15.0f, 0.0f, -4.5f);
  LEVEL_OBJECT* near = breakable(15.0f, 0.0f, 3.0f);
  // Only 2.5 away, against 3.0 for `near` and 4.5 for `far`, so a choice by distance alone would
  // pick this one.
  breakable(17.5f, 3.0f, 0.0f);  // nearer, but above his height
  ASSERT_TRUE(far && near);
  pinHero(16.0f, 0.0f);
  frames(1);
  pinned = false;
  controlStateSet(boss, &kelva68GrabHold, 0);
  // The hold is taken on entering the state; no frame has run yet.
  ASSERT_TRUE(heroHeldBy());
  EXPECT_EQ(name(hero), "harekKelvamorrSeq9810");
  ASSERT_NE(gGameCamera, nullptr);
  EXPECT_EQ(gGameCamera->fight.secondary, boss->sceneObject) << "the camera frames the boss too";
  EXPECT_EQ(gKelva68.throwTarget, near);
  EXPECT_FALSE(gKelva68.throwAtTank);
  EXPECT_EQ(traced("sound kelvaline0").size(), 1u);
  std::vector<std::string> heroStates{name(hero)};
  float health = hero->health;
  // Ends at the throw, or at the stalk if he gives the carry up, in which case the ASSERT after
  // the loop fails. The limit is 20 s.
  for (int i = 0; i < 20 * 60 && name(boss) != "kelva68GrabLetGo" && name(boss) != "kelva68Stalk"; ++i) {
    frames(1);
    if (name(hero) != heroStates.back()) heroStates.push_back(name(hero));
    // Stops updating once he lets go, so `health` keeps the value from just before the throw and
    // the later difference is the throw's own damage.
    if (name(boss) != "kelva68GrabLetGo") health = hero->health;
    if (name(boss) == "kelva68GrabSlam") {
      // He faces the target before the slam.
      const xmathVector b = where(boss), t = where(near);
      const float* m = boss->sceneObject->placement[gMatrixBuffer & 1].m;
      const float x = t.x - b.x, z = t.z - b.z, l = std::sqrt(x * x + z * z);
      // m[8] and m[10] are the x and z of his forward axis, so this is the cosine of the angle to
      // the target; above 0.9 means within about 26 degrees.
      EXPECT_GT((m[8] * x + m[10] * z) / l, 0.9f);
    }
  }
  ASSERT_EQ(name(boss), "kelva68GrabLetGo");
  const std::vector<std::string> want{"harekKelvamorrSeq9810", "harekKelvamorrSeq9812", "harekKelvamorrSeq9813",
                                      "harekKelvamorrSeq9814", "harekKelvamorrSeq9815", "harekKelvamorrSeq9816"};
  // The hero may already have gone on to a further state, so only the first six are compared, in
  // order.
  ASSERT_GE(heroStates.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(heroStates[i], want[i]) << i;
  EXPECT_FALSE(heroHeldBy());
  EXPECT_EQ(traced("sound kelvathrow").size(), 1u);
  EXPECT_NEAR(health - hero->health, 0.1f * hero->maxHealth, 1.5f);
  // The shock 0.3 s after the throw.
  const size_t shakes = traced("shake").size();
  // 16 frames are 0.27 s, still before the shock; the 4 after them reach 0.33 s, past it.
  frames(16);
  EXPECT_EQ(traced("shake").size(), shakes);
  frames(4);
  EXPECT_EQ(traced("shake").size(), shakes + 1);
  EXPECT_EQ(traced("effect groundburst").size(), 1u);
}

TEST_F(Kelvamorr68Attacks, TheGrabAndCarryHoldsOnlyAVisibleHeroCloseInFront) {
  // He stands at x 15 facing +x. Straight ahead the limit lies between 1.4 and 1.6; a hero 0.5
  // behind his centre is still held, one 1.0 behind is not.
  struct Case {
    float x, z;
    bool held;
  } cases[] = {{16.4f, 0.0f, true}, {16.6f, 0.0f, false}, {15.5f, 0.5f, true}, {15.6f, 1.3f, false},
               {14.5f, 0.0f, true}, {14.0f, 0.0f, false}};
  startAt(15.0f, 0.0f, kHalfPi);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.z));
    controlStateSet(boss, &kelva68Default, 0);
    frames(1);
    place(boss, 15.0f, 0.0f, kHalfPi);
    pinHero(c.x, c.z);
    frames(1);
    // Placed a second time because the frame just run may have moved or turned him, and the hold
    // is judged from where he stands on entry.
    place(boss, 15.0f, 0.0f, kHalfPi);
    controlStateSet(boss, &kelva68GrabHold, 0);
    EXPECT_EQ(heroHeldBy(), c.held);
    frames(1);
    if (!c.held) {
      EXPECT_NE(name(boss), "kelva68GrabHold") << "a missed hold goes back to the fight";
    }
    // Leaving the hold frees the hero, and the line below puts him back in his still state, so
    // that the next case does not begin in the middle of a grab.
    controlStateSet(boss, &kelva68Default, 0);
    frames(2);
    EXPECT_FALSE(heroHeldBy());
    if (hero->ai->currentState != &game_frame_test::kStill) controlStateSet(hero, &game_frame_test::kStill, 0);
  }
}

TEST_F(Kelvamorr68Attacks, WithTheTankLoweredAndNoBreakableNearHeCarriesTheHeroToTheTank) {
  startAt(15.0f, 0.0f, kHalfPi);
  lowerTank();
  // A breakable within reach goes before the tank even when the tank is usable. With neither he
  // still takes the hero, but with no target and no throw at the tank.
  struct Case {
    bool usable;
    float piece;  // a breakable this far to his side (0: none)
    bool tank, target;
  } cases[] = {{true, 0.0f, true, false}, {true, 3.0f, false, true}, {false, 0.0f, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.usable) + " " + std::to_string(c.piece));
    LEVEL_OBJECT* piece = c.piece > 0 ? breakable(15.0f, 0.0f, c.piece) : nullptr;
    controlStateSet(boss, &kelva68Default, 0);
    if (hero->ai->currentState != &game_frame_test::kStill) controlStateSet(hero, &game_frame_test::kStill, 0);
    pinHero(16.0f, 0.0f);
    frames(2);
    place(boss, 15.0f, 0.0f, kHalfPi);
    // Set after the last frame before the hold, so that no frame's update comes between the flag
    // and the choice of target.
    gKelva68.tankUsable = c.usable;
    pinned = false;
    controlStateSet(boss, &kelva68GrabHold, 0);
    ASSERT_TRUE(heroHeldBy());
    EXPECT_EQ(gKelva68.throwAtTank, c.tank);
    EXPECT_EQ(gKelva68.throwTarget, c.target ? piece : nullptr);
    if (c.tank) {
      EXPECT_FLOAT_EQ(gKelva68.throwAt.x, 129.0f);
      EXPECT_FLOAT_EQ(gKelva68.throwAt.z, 7.35f);
    }
    // The piece stays in the level, so it is locked to keep the last case, which expects no
    // target, from finding it.
    if (piece) destructPartOf(piece)->locked = 1;  // out of the next case
    controlStateSet(boss, &kelva68Default, 0);
    frames(2);
  }
}

// ---- the scripted lines ----
TEST_F(Kelvamorr68Attacks, EachOfHisGrabsQueuesTheNextScriptedLine) {
  startAt(12.0f, 0.0f, kHalfPi);
  pinHero(14.0f, 0.0f);
  controlStateSet(boss, &kelva68Leap, 0);
  pinned = false;
  for (int i = 0; i < 300 && !heroHeldBy(); ++i) frames(1);
  ASSERT_TRUE(heroHeldBy());
  // The hold must be over before the next one starts, or the following wait for a hold would be
  // met by this one.
  for (int i = 0; i < 400 && heroHeldBy(); ++i) frames(1);
  // The charge's seize.
  controlStateSet(boss, &kelva68Default, 0);
  controlStateSet(hero, &game_frame_test::kStill, 0);
  pinHero(12.9f, 0.0f);
  place(boss, 12.0f, 0.0f, kHalfPi);
  controlStateSet(boss, &kelva68ChargeGrab, 0);
  pinned = false;
  for (int i = 0; i < 30 && !heroHeldBy(); ++i) frames(1);
  ASSERT_TRUE(heroHeldBy());
  for (int i = 0; i < 400 && heroHeldBy(); ++i) frames(1);
  // The grab and carry.
  controlStateSet(boss, &kelva68Default, 0);
  controlStateSet(hero, &game_frame_test::kStill, 0);
  pinHero(13.0f, 0.0f);
  place(boss, 12.0f, 0.0f, kHalfPi);
  frames(1);
  controlStateSet(boss, &kelva68GrabHold, 0);
  ASSERT_TRUE(heroHeldBy());
  const std::vector<std::string> lines = traced("sound kelvaline");
  // Exactly three lines for three grabs of different kinds: the leap, the charge and the carry
  // share one running order of lines, and none queues a second.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "sound kelvaline0");
  EXPECT_EQ(lines[1], "sound kelvaline1");
  EXPECT_EQ(lines[2], "sound kelvaline2");
}
}  // namespace
