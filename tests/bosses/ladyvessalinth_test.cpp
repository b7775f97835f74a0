// The Vessalinth battle in its arena, through the game's own frames: her set-up and the pieces
// it can miss, the stages as the hero moves through the rooms, her blows and daze, the pylons'
// cycle and bolts, the hall's slam and electrified drain, her defeat, the heli-gate and the
// ledge's slow-motion end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/harek.h"
#include "ai/harekseqneeds.h"
#include "ai/weapons.h"
#include "core/inputxb.h"
#include "bosses/vessalinth_world.h"
#include "core/main.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "psys/glass.h"
#include "psys/shockwave.h"
#include "render/model.h"
#include "render/object.h"
#include "modelwriter.h"
#include "ownedmodel.h"
#include "support/fatal.h"

namespace {
using toollib::ScriptAsm;
using toollib::VessalinthArenaSpec;
using vessalinth_test::VessalinthWorld;

// Headings are in radians: 0 faces +z, a quarter turn faces +x and three quarters of a turn face
// -x. With the hero at x 16.5 and her at 15.5, he therefore gets 3 * kHalfPi and she gets kHalfPi,
// so the two look at each other.
constexpr float kHalfPi = 1.5707964f;
int32_t roomOf(const LEVEL_OBJECT* o) { return o->sceneObject->room; }

// The fixture for the tests of the battle's rules. It steers her indirectly, by placing the hero
// and by lowering the health of pylons and generators between frames, then reads the outcome from
// the battle record and the trace.
class Vessalinth : public VessalinthWorld {
 protected:
  // A reference to the one global battle record, so a value read through it is current after each
  // frame and a value written through it acts on the running battle.
  VESSALINTH_BATTLE& b() { return gVessalinth; }
  // Stage 2 by the hero's entering the hall while she is in the yard.
  void toHall() {
    // The arguments are x, y, z, room and heading. Room 0 is the yard, 1 the roof, 2 the hall and
    // 3 the ledge. The yard comes first because the helper reaches stage 2 by way of stage 1. A
    // failed ASSERT in here leaves only this helper, and the calling test carries on.
    holdHero(5, 0, 0, 0, 0);
    ASSERT_TRUE(untilStage(1));
    holdHero(30, 0, 0, 2, 0);
    ASSERT_TRUE(untilStage(2));
  }
  // The running pylon's index once it is charged (at most 10 s of frames).
  int32_t charged() {
    // The state is looked at before a frame is run, so a pylon that is already charged is returned
    // without time passing. The index is tested first because no pylon may be running. After 600
    // frames the result is -1, which callers must reject before they index the pylons with it.
    for (int i = 0; i < 600; ++i) {
      if (b().activePylon >= 0 && b().pylons[b().activePylon].state == PYLON_CHARGED) return b().activePylon;
      run(1);
    }
    return -1;
  }
  // The hero strikes the charged pylon (a blow takes some of its health).
  void strikePylon(int32_t i) { b().pylons[i].object->health -= 10.0f; }
};

TEST_F(Vessalinth, HerSetUpFindsEveryPieceOfTheArena) {
  battle();
  EXPECT_EQ(gLadyVessalinth, boss);
  EXPECT_TRUE(boss->stateFlags & BOSS_FLAG);
  EXPECT_EQ(b().pylonCount, 3);
  EXPECT_EQ(b().generatorCount, 4);
  ASSERT_NE(b().leftDoor, nullptr);
  ASSERT_NE(b().rightDoor, nullptr);
  EXPECT_EQ(doorOf(b().leftDoor)->locked, 1);
  EXPECT_EQ(doorOf(b().rightDoor)->locked, 1);
  EXPECT_EQ(b().teeterTriangles, 20);
  for (void* d : b().debris) EXPECT_NE(d, nullptr);
  // Both of her claws need all four mounts found; a negative index counts as a failure here.
  for (int side = 0; side < 2; ++side)
    for (int n = 0; n < 4; ++n) EXPECT_GE(b().clawMounts[side][n], 0);
  EXPECT_FLOAT_EQ(b().regenRate, 12.0f);
  EXPECT_FLOAT_EQ(b().regenCeiling, 500.0f);
  EXPECT_FLOAT_EQ(boss->ai->turnSpeedMax, 0.2f);
  // The rake lines' samples run 1.0 above the pipes from start to end.
  EXPECT_FLOAT_EQ(b().rakes[0].samples[0].point.y, 4.0f);
  // Samples 0 and 4 are the two ends of the first rake line; sample 2, checked next, lies in the
  // middle.
  EXPECT_FLOAT_EQ(b().rakes[0].samples[4].point.x, 14.4f);
  EXPECT_LT(b().rakes[0].samples[2].direction.y, 0.0f) << "towards the ground line below";
  EXPECT_FALSE(logged("in mission!") || logged("Couldn't find") || logged("Unable to")) << log();
  char text[4096];
  // The check of her state definition must return 0. Its text buffer is printed with a failure, so
  // the message names what it found.
  EXPECT_EQ(controlStateCheckDefinition(controlStateDefFor(VESSALINTH_TYPE), text, sizeof text), 0) << text;
}

// The fence generators are never targets; the arena's other placed objects keep their flags.
TEST_F(Vessalinth, TheFenceGeneratorsAreMadeNonTargetable) {
  battle();
  ASSERT_EQ(b().generatorCount, 4);
  for (int32_t i = 0; i < b().generatorCount; ++i) {
    const LEVEL_OBJECT* g = b().generators[i].object;
    EXPECT_TRUE(g->typeFlags & VESSALINTH_UNTARGETABLE) << "generator " << i;
    EXPECT_FALSE(aiIsTargetableCharacter(g, hero));
  }
  const LEVEL_OBJECT* crate = vessalinthThrowable(where(boss), false, -1);
  ASSERT_NE(crate, nullptr);
  EXPECT_FALSE(crate->typeFlags & VESSALINTH_UNTARGETABLE) << "a throwable stays as it was";
}

// A missing piece of the arena is logged and left out; the battle runs on without it.
class VessalinthMissing : public VessalinthWorld {
 protected:
  // Whatever the spec leaves out, or the test has altered, must be in place before this call,
  // because it starts the battle itself. After the expected log line it runs 240 frames, four
  // seconds, and then asks that her state's name still begins with "vessalinth", which shows she
  // is still in one of her own states.
  void check(const VessalinthArenaSpec& spec, const char* message) {
    battle(spec);
    EXPECT_TRUE(logged(message)) << log();
    run(240);
    EXPECT_EQ(name(boss).rfind("vessalinth", 0), 0u) << name(boss);
  }
};
TEST_F(VessalinthMissing, NoPylonGroup) {
  VessalinthArenaSpec s;
  s.pylons = -1;
  check(s, "No pylon AI group in mission!");
}
TEST_F(VessalinthMissing, NoFirstGenerator) {
  VessalinthArenaSpec s;
  // The value is a bit mask with one bit per generator. 0xE is binary 1110, so bit 0 is clear and
  // generator 01 is left out, while the other three are placed and counted.
  s.generators = 0xE;
  check(s, "Couldn't find fusebox M8 Fence Generator 01 in level!");
  EXPECT_EQ(gVessalinth.generatorCount, 3);
}
TEST_F(VessalinthMissing, NoSecondDebrisModel) {
  // The lookup goes by model name, so renaming the second model makes it miss while the model
  // itself stays loaded. The rename has to come before check, which starts the battle.
  debris[1]->model.name = "unlisted_debris.mdl";
  check({}, "Couldn't find model m8_debris02.mdl in ALL file!");
  EXPECT_EQ(gVessalinth.debris[1], nullptr);
  // A random pick must pass over the empty slot. One draw could miss that slot by luck, so twenty
  // are made.
  for (int i = 0; i < 20; ++i) EXPECT_NE(vessalinthRandomDebris(), nullptr);
}
TEST_F(VessalinthMissing, NoMarkedEdge) {
  // The mark is taken off before the battle starts, so the edge list finds no marked edge when it
  // is built.
  unmarkLedge();
  check({}, "Unable to generate teeter edge list!");
}
TEST_F(VessalinthMissing, NoLeftDoor) {
  VessalinthArenaSpec s;
  s.leftDoor = false;
  check(s, "Unable to get pointer to left door!");
}
TEST_F(VessalinthMissing, NoRightDoor) {
  VessalinthArenaSpec s;
  s.rightDoor = false;
  check(s, "Unable to get pointer to right door!");
}

TEST_F(Vessalinth, WithoutPylonsNoBoltEverComes) {
  VessalinthArenaSpec s;
  s.pylons = -1;
  battle(s);
  // Ten seconds is the same span charged() allows a pylon to reach its charge, so an empty trace
  // after it means that no column was started.
  run(600);
  EXPECT_EQ(b().pylonsRunning, 0);
  EXPECT_TRUE(traced("effect m8column").empty());
}

TEST_F(Vessalinth, SheTauntsWhileTheHeroIsOutOfTheFight) {
  battle();
  run(2);
  EXPECT_NE(name(boss), "vessalinthIdle");
  // With this bit set in the hero's flags she goes into her taunt; once it is cleared below, she
  // is out of it within two frames.
  hero->flags |= 0x80000000u;
  run(60);
  EXPECT_EQ(name(boss), "vessalinthTaunt");
  EXPECT_FALSE(traced("sound vessalinthtaunt").empty());
  run(60);
  EXPECT_EQ(name(boss), "vessalinthTaunt") << "she stays there";
  hero->flags &= ~0x80000000u;
  run(2);
  EXPECT_NE(name(boss), "vessalinthTaunt");
}

TEST_F(Vessalinth, TheHeroDroppingIntoTheYardStartsStageOneAndTheHallStageTwo) {
  battle();
  holdHero(18, 0, 0, 1, 0);
  run(30);
  // Half a second with the hero on the roof changes nothing: the stage stays 0 until he is in the
  // yard.
  EXPECT_EQ(b().stage, 0);
  holdHero(5, 0, 0, 0, 0);
  ASSERT_TRUE(untilStage(1));
  EXPECT_EQ(b().stage, 1);
  EXPECT_EQ(roomOf(boss), 0);
  EXPECT_NE(std::find(trace.begin(), trace.end(), "her: vessalinthJumpToYard"), trace.end());
  // The return state is the hub she goes back to after a move, so it has to follow the stage: the
  // yard's hub here, the hall's hub in stage 2.
  EXPECT_EQ(boss->ai->returnState, &vYardHub);
  holdHero(30, 0, 0, 2, 0);
  ASSERT_TRUE(untilStage(2));
  EXPECT_EQ(b().stage, 2);
  EXPECT_NEAR(where(boss).x, 28.9f, 0.2f);
  EXPECT_NEAR(where(boss).z, 7.1f, 0.2f);
  EXPECT_EQ(roomOf(boss), 2);
  // Her regeneration is off in the hall. Tests that set her health there rely on this, as nothing
  // raises the value again before it is used.
  EXPECT_EQ(b().regenOn, 0);
}

TEST_F(Vessalinth, EveryGeneratorDestroyedStartsStageTwo) {
  battle();
  holdHero(5, 0, 0, 0, 0);
  ASSERT_TRUE(untilStage(1));
  // He stays in room 0, so entering the hall cannot be what starts stage 2 here; the broken
  // generators have to do it.
  holdHero(8, 0, -3, 0, 0);
  ASSERT_EQ(b().generatorCount, 4);
  // The objects are gathered first and then all marked with no frame run in between, so the battle
  // sees four broken generators at once and its count falls from 4 to 0.
  std::vector<LEVEL_OBJECT*> gens;
  for (int n = 0; n < 4; ++n) gens.push_back(b().generators[n].object);
  for (LEVEL_OBJECT* g : gens) g->withoutCollision = 1;  // broken
  ASSERT_TRUE(untilStage(2));
  EXPECT_EQ(b().generatorCount, 0);
  EXPECT_NEAR(where(boss).x, 28.9f, 0.2f);
  EXPECT_NEAR(where(boss).z, 7.1f, 0.2f);
}

// The first row of the reaction table sharing a bit with the blow's zone.
TEST_F(Vessalinth, ABlowsZonePicksItsReactionAndAZoneOfNoRowTakesTheFirst) {
  battle();
  holdHero(16.5f, 0, 0, 1, 3 * kHalfPi);
  putAt(boss, 15.5f, 0, 0, 1, kHalfPi);
  run(2);
  // The last field tells whether no row matches the zone. Zone 0x8 and zone 0x10 both end in
  // reaction 1110, the first by its own row and the second by the fallback, so the state alone
  // cannot tell them apart and the logged message is compared as well.
  struct Case {
    uint32_t zone;
    const char* state;
    bool nullRow;
  } cases[] = {
      {0x8, "vessalinthReaction1110", false}, {0x20, "vessalinthReaction1120", false},
      {0x40, "vessalinthReaction1100", false}, {0x80, "vessalinthReaction1090", false},
      {0x2, "vessalinthReaction1260", false}, {0x10, "vessalinthReaction1110", true},
      {0x0, "vessalinthReaction1110", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    // Seven landing blows in a row would reach the fifth-blow daze, which would replace the
    // reaction under test, so the streak is cleared before each case.
    b().streakHits = 0, b().exhausted = 0;
    // The log is emptied so that the message of one fallback case cannot count for the next.
    log().clear();
    // The forced result settles the one-in-five chance of a block: SKIP lets the blow land and
    // TAKE makes her block it. Without it the returned 1 would depend on luck.
    force({SKIP});
    EXPECT_EQ(blow(c.zone), 1);
    EXPECT_EQ(name(boss), c.state);
    EXPECT_EQ(logged("NULL hit reaction pointer!"), c.nullRow) << log();
    // Forty frames let the reaction play before the next blow is dealt.
    run(40);
  }
}

TEST_F(Vessalinth, OneBlowInFiveIsBlockedAndTheFifthWithinTenSecondsDazesHer) {
  battle();
  holdHero(16.5f, 0, 0, 1, 3 * kHalfPi);
  putAt(boss, 15.5f, 0, 0, 1, kHalfPi);
  run(2);
  // Blocked: the low block for a blow without zone bit 0, the sidestep with it.
  const float before = boss->health;
  force({TAKE});
  // A blow returns 0 when it is blocked and 1 when it lands. 0x40 has bit 0 clear and gives the
  // low block; 0x41 has it set and gives the sidestep.
  EXPECT_EQ(blow(0x40), 0);
  EXPECT_EQ(name(boss), "vessalinthBlock1041");
  run(40);
  force({TAKE});
  EXPECT_EQ(blow(0x41), 0);
  EXPECT_EQ(name(boss), "vessalinthSidestep");
  EXPECT_TRUE(traced("damage").empty()) << "blocked blows do nothing";
  (void)before;
  run(40);
  // Four landing blows, then the streak runs out: the next starts a new one.
  for (int i = 0; i < 4; ++i) {
    force({SKIP});
    EXPECT_EQ(blow(0x40), 1);
    run(40);
  }
  EXPECT_EQ(b().exhausted, 0);
  // The streak is timed from its first blow. Four blows with 40 frames after each take 160 frames,
  // and these 480 make 640, about 10.7 seconds. Counted from the fourth blow it would be only
  // about 8.7 seconds, and the streak would still be running.
  run(60 * 8);
  force({SKIP});
  blow(0x40);
  EXPECT_EQ(b().streakHits, 1) << "the streak's 10 s ran out";
  run(40);
  // The blow above was the first of the new streak, so these four bring it to five, well inside
  // ten seconds. Only one frame follows the last of them, because the exhausted mark is cleared
  // again when the daze begins and must be read before that.
  for (int i = 0; i < 4; ++i) {
    force({SKIP});
    blow(0x40);
    run(i < 3 ? 40 : 1);
  }
  EXPECT_EQ(b().exhausted, 1);
  ASSERT_TRUE(until(&vDaze, 120));
  EXPECT_EQ(b().strikeKind, 2);
  EXPECT_EQ(b().exhausted, 0);
  // The hero near her, she his foe: the strike is offered with the 'A' prompt.
  hero->ai->target = boss;
  // The offer is made during a frame, so one has to run after the hero's target is set before the
  // strike globals can be read.
  run(1);
  EXPECT_EQ(gStrikeTargetFrontObject, boss);
  EXPECT_TRUE(gHudButtonPromptMask != 0);
  // This is the callback that answers which strike the hero may play on her. While she is dazed it
  // must give the chain that belongs to strike kind 2.
  const CS_CALLBACK* q = controlStateCallback(boss->ai->stateDef->heroQuery, CS_CB_DEF_HERO_QUERY);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->heroQuery(hero, nullptr), &harekVessalinthSeq8150);
  ASSERT_TRUE(leave(&vDaze, 120));
  // Leaving the daze withdraws the offer, so the strike is open only as long as the state lasts.
  EXPECT_EQ(b().strikeKind, 0);
}

TEST_F(Vessalinth, InTheHallNoBlowHurtsHer) {
  battle();
  toHall();
  const float h = boss->health;
  for (uint32_t zone : {0x40u, 0x1u, 0x80u}) {
    // SKIP rules out a random block, so the 0 that each blow returns comes from her being in the
    // hall.
    force({SKIP});
    EXPECT_EQ(blow(zone), 0);
  }
  EXPECT_FLOAT_EQ(boss->health, h);
  EXPECT_TRUE(traced("damage").empty());
}

TEST_F(Vessalinth, ThePylonsNeverRunTheSameTwiceWithThreeAndAlonePylonRepeats) {
  battle();
  holdHero(18, 0, 0, 1, 0);
  std::vector<int32_t> order;
  for (int cycle = 0; cycle < 50; ++cycle) {
    const int32_t p = charged();
    ASSERT_GE(p, 0);
    order.push_back(p);
    strikePylon(p);
    // The loop waits until the struck pylon is no longer the active one, so the next call of
    // charged() reports a new cycle and not this one again.
    for (int i = 0; i < 400 && b().activePylon == p; ++i) run(1);
    // The strike took 10 off the pylon's health, and by the end of its cycle the health must be
    // back at its maximum.
    EXPECT_FLOAT_EQ(pylon(p)->health, pylon(p)->maxHealth) << "pylons cannot be destroyed";
  }
  std::set<int32_t> seen(order.begin(), order.end());
  EXPECT_EQ(seen.size(), 3u);
  for (size_t i = 1; i < order.size(); ++i) EXPECT_NE(order[i], order[i - 1]) << i;
}

TEST_F(Vessalinth, EachPylonIdlesAtItsOwnSpeedBetweenOneAndTwoAndAHalf) {
  battle();
  run(30);
  std::set<float> speeds;
  for (int i = 0; i < b().pylonCount; ++i) {
    // Animation 0 is the pylon's idle. Its playing speed must match the speed kept in the battle
    // record, not merely fall within the range.
    const ANIM_INSTANCE* idle = objectFindPlayingAnimationById(pylon(i)->sceneObject, 0);
    ASSERT_NE(idle, nullptr) << i;
    EXPECT_GE(idle->speed, 1.0f);
    EXPECT_LE(idle->speed, 2.5f);
    EXPECT_FLOAT_EQ(idle->speed, b().pylons[i].idleSpeed);
    speeds.insert(idle->speed);
  }
  // The speeds are random and two of them may coincide, so the test asks for more than one
  // distinct value rather than three.
  EXPECT_GT(speeds.size(), 1u);
}

TEST_F(Vessalinth, ALonePylonRunsAgain) {
  VessalinthArenaSpec s;
  s.pylons = 1;
  battle(s);
  holdHero(18, 0, 0, 1, 0);
  for (int cycle = 0; cycle < 3; ++cycle) {
    ASSERT_EQ(charged(), 0);
    strikePylon(0);
    for (int i = 0; i < 400 && b().activePylon == 0; ++i) run(1);
  }
  // Whole lines are counted here because traced() also returns longer lines, as "trigger" returns
  // "trigger 31", and would take in the charged effect too. Over three cycles the column appears
  // once and the charged effect three times.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "effect m8column"), 1) << "the column starts once per pylon";
  EXPECT_EQ(b().lastPylon, 0);
  EXPECT_EQ(traced("effect m8columncharged").size(), 3u);
}

TEST_F(Vessalinth, StruckWhileTheHeroLooksAwayTheBoltHitsTheGroundAheadOfHim) {
  battle();
  toHall();
  // He faces -x, away from her at (28.9, 7.1).
  holdHero(32, 0, 0, 2, 3 * kHalfPi);
  const int32_t p = charged();
  ASSERT_GE(p, 0);
  strikePylon(p);
  // One frame is enough for the pylon to notice its lost health, go from charged to discharging
  // and fix the ends of its bolt.
  run(1);
  const VESSALINTH_PYLON& y = b().pylons[p];
  EXPECT_EQ(y.state, PYLON_DISCHARGING);
  // A bolt that goes to the ground leaves her untouched, so the electrified mark stays clear. In
  // the next test the hero faces her and the same strike sets it.
  EXPECT_EQ(b().electrified, 0);
  // Along his facing (-x), down to the floor he stands on.
  EXPECT_LT(y.boltEnd.x, y.boltStart.x - 2.0f);
  EXPECT_GE(y.boltEnd.x, y.boltStart.x - 10.0f);
  EXPECT_NEAR(y.boltEnd.z, y.boltStart.z, 0.01f);
  EXPECT_NEAR(y.boltEnd.y, 0.0f, 0.01f);
}

TEST_F(Vessalinth, ElectrifiedSheDrainsToTenAndIsDefeatedThenTheLedgeEndFiresItAgain) {
  battle();
  toHall();
  boss->health = 60;
  // He faces her (she stands at +z of him).
  holdHero(28.9f, 0, 2.0f, 2, 0);
  const int32_t p = charged();
  ASSERT_GE(p, 0);
  strikePylon(p);
  run(1);
  EXPECT_EQ(b().electrified, 1);
  ASSERT_TRUE(until(&vShock, 60));
  // The lowest value is followed on each frame of the drain, so a dip below 10 would be caught
  // even if her health were raised again before the state ended.
  float lowest = boss->health;
  while (boss->ai->currentState == &vShock) {
    run(1);
    lowest = std::fmin(lowest, boss->health);
  }
  EXPECT_FLOAT_EQ(lowest, 10.0f) << "never below 10";
  EXPECT_EQ(name(boss), "vessalinthDefeat");
  EXPECT_EQ(traced("trigger"), std::vector<std::string>{"trigger 31"});
  EXPECT_EQ(b().gateMode, 1);
  ASSERT_TRUE(untilStage(3, 120));
  EXPECT_EQ(b().stage, 3);
  EXPECT_NEAR(where(boss).x, 28.9f, 0.01f);
  EXPECT_NEAR(where(boss).z, 6.8f, 0.01f);
  // The ceiling for her regeneration falls from the 500 of her set-up to 100 on the ledge.
  EXPECT_FLOAT_EQ(b().regenCeiling, 100.0f);
  // On the ledge: a blow in the open makes her duck; on the edge facing the look-at point, with
  // the hero in room 3, she falls into the struggle and offers the ledge strike.
  holdHero(40, 0, 14.5f, 3, 0);
  putAt(boss, 41, 0, 15.5f, 3, 0.2f);
  // The edge test reads both her place and her heading. It is asserted before the blow, because
  // off the edge the same blow would only make her duck.
  ASSERT_TRUE(vessalinthOnTeeterEdge(boss));
  const float h = boss->health;
  // The blow returns 0 and costs her no health, yet it still changes her state: on the edge it
  // starts the struggle and opens strike kind 3.
  EXPECT_EQ(blow(0x40), 0);
  EXPECT_EQ(name(boss), "vessalinthLedgeStruggleStart");
  EXPECT_FLOAT_EQ(boss->health, h);
  EXPECT_EQ(b().strikeKind, 3);
  hero->ai->target = boss;
  run(1);
  EXPECT_EQ(gStrikeTargetFrontObject, boss);
  // The hero's strike (his chain's end plays the state she offers) grabs her into the end.
  const CS_CALLBACK* q = controlStateCallback(boss->ai->stateDef->heroQuery, CS_CB_DEF_HERO_QUERY);
  const CONTROL_STATE* strike = q->heroQuery(hero, nullptr);
  ASSERT_EQ(strike, &harekVessalinthSeq8190);
  // The hero is no longer held in place from here on, so the strike can take him over.
  holding = false;
  // Our generated hero has fewer bones than the grab's bone 19: the grab's attach fails its
  // check after she has been put into her part.
  try {
    controlStateSet(hero, strike, 0);
  } catch (const test_support::FatalError&) {
  }
  // He is put back into the fixture's still state, so the frames below do not go on with a strike
  // whose grab was cut short. Her side of the grab is already under way and runs on by itself.
  hero->ai->currentState = &game_frame_test::kStill;
  EXPECT_EQ(name(boss), "vessalinthLedgeEnd");
  // The slow motion is a global time scale. It has to be back at 1 once the ledge end is over, or
  // whatever runs afterwards would stay slowed.
  EXPECT_FLOAT_EQ(gTimeScale, 0.25f);
  for (int i = 0; i < 600 && boss->ai->currentState == &vLedgeEnd; ++i) frames(1);
  EXPECT_FLOAT_EQ(gTimeScale, 1.0f);
  // The same trigger fires at her defeat in the hall and again at the end on the ledge, so two
  // entries are right here and one was right above.
  EXPECT_EQ(traced("trigger"), (std::vector<std::string>{"trigger 31", "trigger 31"}));
  EXPECT_EQ(b().defeated, 2);
}

// She recovers from the discharge with 1 (health at least 200), 2 (at least 100) or 3 extra
// slams.
class VessalinthRecovery : public Vessalinth {
 protected:
  // The health given is the value before the discharge, while the number of slams follows from
  // what is left after it. A start at 300 must end at 200 or more for one slam, 250 must end
  // between 100 and 200 for two, and 130 must end below 100 for three. She must also stay above
  // the 10 at which she is defeated.
  void recover(float health, int32_t slams) {
    battle();
    toHall();
    boss->health = health;
    holdHero(28.9f, 0, 2.0f, 2, 0);
    const int32_t p = charged();
    ASSERT_GE(p, 0);
    strikePylon(p);
    ASSERT_TRUE(until(&vRecover, 400));
    EXPECT_EQ(b().extraSlams, slams) << boss->health;
    // The timer is short on recovery, at most half a second, so the extra slams begin soon.
    EXPECT_LE(b().slamTimer, 0.5f);
    EXPECT_FALSE(traced("sound vessalinth_line01").empty());
  }
};
TEST_F(VessalinthRecovery, AtThreeHundredOneSlam) { recover(300, 1); }
TEST_F(VessalinthRecovery, AtTwoHundredAndFiftyTwoSlams) { recover(250, 2); }
TEST_F(VessalinthRecovery, AtAHundredAndThirtyThreeSlams) { recover(130, 3); }

TEST_F(Vessalinth, AfterHerDefeatAStruckPylonOpensTheHeliGateOnce) {
  battle();
  toHall();
  // With 20 she reaches the floor of 10 during the discharge, which means defeat and not recovery.
  boss->health = 20;
  holdHero(28.9f, 0, 2.0f, 2, 0);
  int32_t p = charged();
  ASSERT_GE(p, 0);
  strikePylon(p);
  ASSERT_TRUE(untilStage(3, 600));
  ASSERT_EQ(b().gateMode, 1);
  // He faces the gate's doors at x 38.
  holdHero(30, 0, 0, 2, kHalfPi);
  // Two bolts are sent at the gate, so the single explosion counted below shows that the second
  // does not open it again. The first strike has already moved its pylon on from charged, so
  // charged() waits for the next cycle.
  for (int bolt = 0; bolt < 2; ++bolt) {
    p = charged();
    ASSERT_GE(p, 0);
    strikePylon(p);
    run(1);
  }
  EXPECT_EQ(b().gateOpened, 1);
  EXPECT_EQ(doorOf(b().leftDoor)->locked, 0);
  EXPECT_EQ(doorOf(b().rightDoor)->locked, 0);
  EXPECT_EQ(traced("effect oilbarrelexplo").size(), 1u) << "once";
}

TEST_F(Vessalinth, ARakeSpawnsAtMostTwentyFlamesAndTheFifthRakeReadsLineZero) {
  battle();
  holdHero(5, 0, 0, 0, 0);
  ASSERT_TRUE(untilStage(1));
  LEVEL_OBJECT* g = b().generators[0].object;
  ASSERT_NE(g, nullptr);
  std::vector<int32_t> lines;
  int ascents = 0;
  // A struck generator can be answered with an ascent as well as a rake, so the number of strikes
  // needed for five rakes is not fixed; twelve is the limit.
  for (int strike = 0; strike < 12 && lines.size() < 5; ++strike) {
    // Any loss of health counts as a strike. Taking a single point keeps the generator standing
    // through all the strikes.
    g->health -= 1.0f;  // the hero strikes the generator
    run(2);
    ASSERT_NE(vessalinthStruckGenerator(), nullptr);
    for (int i = 0; i < 600; ++i) {
      run(1);
      if (boss->ai->currentState == &vAscent) {
        // An ascent is counted and waited out without leaving the inner loop, so a rake that
        // follows it under the same strike is still recorded.
        ++ascents;
        ASSERT_TRUE(leave(&vAscent, 120));
      }
      if (boss->ai->currentState == &vRake) {
        lines.push_back(b().rakeLine);
        // The trace keeps the flames of earlier rakes, so the number before this one is remembered
        // and only the difference is compared with the cap.
        size_t flames = traced("effect QZFLAMETHROW").size();
        ASSERT_TRUE(leave(&vRake, 400));
        ASSERT_TRUE(leave(&vRakeEnd, 120));
        EXPECT_LE(traced("effect QZFLAMETHROW").size() - flames, 20u);
        EXPECT_EQ(traced("effect QZFLAMETHROW").size() - flames, 20u) << "the cap, not the animation, ends them";
        break;
      }
    }
  }
  // There are four rake lines. The index runs 0, 1, 2, 3 and then starts at 0 again for the fifth
  // rake.
  EXPECT_EQ(lines, (std::vector<int32_t>{0, 1, 2, 3, 0}));
  EXPECT_GE(ascents, 2);
}

TEST_F(Vessalinth, AfterSixAscentsTheNextIsLoggedAndSheRakesInstead) {
  battle();
  holdHero(5, 0, 0, 0, 0);
  ASSERT_TRUE(untilStage(1));
  // Marking all the ascent points as used stands in for six real ascents. The toggle below makes
  // an ascent her next answer to a struck generator, which leads straight to the search that finds
  // no free point.
  for (VESSALINTH_ASCENT& a : b().ascents) a.used = 1;
  b().ascentToggle = 1;
  LEVEL_OBJECT* g = b().generators[1].object;
  g->health -= 1.0f;
  ASSERT_TRUE(until(&vRake, 300));
  EXPECT_TRUE(logged("No valid ascent point to jump to!")) << log();
}

TEST_F(Vessalinth, AForcedUnknownPylonStateFailsItsCheck) {
  battle();
  const int32_t p = charged();
  ASSERT_GE(p, 0);
  b().pylons[p].state = 9;
  EXPECT_FATAL(run(1), "Unknown state in Vessalinth generator!");
  // A valid state is put back because any later frame would fail the same check.
  b().pylons[p].state = PYLON_START;
}

TEST_F(Vessalinth, WithoutThrowablesTheThrowGoesBackToTheHub) {
  VessalinthArenaSpec s;
  s.throwables = 0;
  battle(s);
  toHall();
  // The hero out of the hall: when the slam timer runs out she throws.
  holdHero(41, 0, 12, 3, 0);
  for (int i = 0; i < 600 && !logged("No objects are near!!"); ++i) run(1);
  EXPECT_TRUE(logged("No objects are near!!")) << log();
  // After the failed throw she gets another half second of frames, to show that the hall's battle
  // keeps running in stage 2.
  run(30);
  EXPECT_EQ(b().stage, 2);
}

TEST_F(Vessalinth, RowTwoSeventyTwoPutsTheHeroAtTheArenaStart) {
  toollib::MissionWriter m = corridor();
  records = toollib::vessalinthArena(m);
  // The script holds command 272 and a return. It is added before the mission starts, and a single
  // step of the executor has to be enough to move the hero.
  const int32_t s = m.addScript(ScriptAsm().cmd(272).ret());
  start(m);
  ASSERT_NE(scriptStart(&gScriptExecutor, s, s, nullptr, 1, 0), nullptr);
  executorStepAll(&gScriptExecutor);
  EXPECT_NEAR(where(hero).x, kVessalinthArenaStart.x, 1e-4f);
  EXPECT_NEAR(where(hero).y, kVessalinthArenaStart.y, 1e-4f);
  EXPECT_NEAR(where(hero).z, kVessalinthArenaStart.z, 1e-4f);
  EXPECT_EQ(hero->sceneObject->room, VROOM_ROOF);
}
}  // namespace

// ---- her moves, each three states through the game's frames ----
namespace {
using vessalinth_test::VessalinthWorld;

// The fixture for her moves. It follows them through the states named in the trace, and it has its
// own stepping so that a test can keep the hero's heading locked from frame to frame.
class VessalinthMoves : public VessalinthWorld {
 protected:
  VESSALINTH_BATTLE& b() { return gVessalinth; }
  // The states she entered, in order, from the trace.
  std::vector<std::string> hers() const {
    // Her entries in the trace begin with "her: ", five characters that are cut off here. Sounds,
    // effects and other entries are left out, so they do not come between two of her states.
    std::vector<std::string> out;
    for (const std::string& l : trace)
      if (l.rfind("her: ", 0) == 0) out.push_back(l.substr(5));
    return out;
  }
  // The states follow one another directly in her trace.
  bool passes(const std::vector<std::string>& chain) const {
    const std::vector<std::string> h = hers();
    // The search wants the chain as one unbroken run. A state in between breaks the match, while
    // states before or after it do not matter.
    return std::search(h.begin(), h.end(), chain.begin(), chain.end()) != h.end();
  }
  std::string herTrace() const {
    std::string t;
    for (const std::string& l : hers()) t += l + " ";
    return t;
  }
  void toHall() {
    holdHero(5, 0, 0, 0, 0);
    ASSERT_TRUE(untilStage(1));
    holdHero(30, 0, 0, 2, 0);
    ASSERT_TRUE(untilStage(2));
  }
  // The hero hangs with his heading locked (his wall moves lock it each frame they run).
  bool locked = false;
  void run(int n) {
    // The flag is written before every frame, set or cleared to match the member, so a change of
    // the member takes effect with the next frame. Setting the hero's flag directly in a test
    // would not last, as this loop overwrites it.
    for (int i = 0; i < n; ++i) {
      if (locked) hero->ai->charFlags |= HF_HEADING_LOCK;
      else hero->ai->charFlags &= ~HF_HEADING_LOCK;
      VessalinthWorld::run(1);
    }
  }
  // This steps through the run above, so the heading lock is kept up while waiting. The state is
  // tested before each frame and once more after the last, so a state reached on the final frame
  // still counts.
  bool until(const CONTROL_STATE* s, int n = 600) {
    for (int i = 0; i < n; ++i) {
      if (boss->ai->currentState == s) return true;
      run(1);
    }
    return boss->ai->currentState == s;
  }
  bool untilNamed(const std::string& state, int n = 600) {
    for (int i = 0; i < n; ++i) {
      if (name(boss) == state) return true;
      run(1);
    }
    return name(boss) == state;
  }
  void TearDown() override {
    // The pad is global, so a shake-off set by one test would otherwise decide the next test's
    // struggle.
    gPad.waggleDone = 0;
    VessalinthWorld::TearDown();
  }
};

TEST_F(VessalinthMoves, TheStageJumpsAreEachAStartAJumpAndALanding) {
  battle();
  holdHero(5, 0, 0, 0, 0);
  ASSERT_TRUE(untilStage(1));
  // The extra frames leave time for the landing to enter the trace after the stage number has
  // changed.
  run(40);
  EXPECT_TRUE(passes({"vessalinthJumpToYardStart", "vessalinthJumpToYard", "vessalinthJumpToYardLand"})) << herTrace();
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "effect dustslam"), 1) << "the dust of her landing";
  holdHero(30, 0, 0, 2, 0);
  ASSERT_TRUE(untilStage(2));
  run(40);
  EXPECT_TRUE(passes({"vessalinthJumpToHallStart", "vessalinthJumpToHall", "vessalinthJumpToHallLand"})) << herTrace();
  EXPECT_EQ(boss->ai->returnState, &vHallHub);
}

TEST_F(VessalinthMoves, BackOnTheRoofFromTheYardSheJumpsUpInThreeSteps) {
  battle();
  holdHero(5, 0, 0, 0, 0);
  ASSERT_TRUE(untilStage(1));
  holdHero(18, 0, 0, 1, 0);
  // The stage can go back as well: with the hero on the roof again it drops from 1 to 0.
  ASSERT_TRUE(untilStage(0, 300));
  run(40);
  EXPECT_TRUE(passes({"vessalinthJumpToRoofStart", "vessalinthJumpToRoof", "vessalinthJumpToRoofLand"})) << herTrace();
  EXPECT_EQ(roomOf(boss), VROOM_ROOF);
}

TEST_F(VessalinthMoves, TheRakeJumpsToItsLineTurnsRakesAndEnds) {
  battle();
  holdHero(5, 0, 0, 0, 0);
  ASSERT_TRUE(untilStage(1));
  b().generators[0].object->health -= 1.0f;  // the hero strikes a generator
  ASSERT_TRUE(until(&vRake, 300));
  EXPECT_TRUE(passes({"vessalinthRakeJumpStart", "vessalinthRakeJump", "vessalinthRakeJumpLand", "vessalinthRakeTurn",
                      "vessalinthPipeRake"}))
      << herTrace();
  const VESSALINTH_RAKE_LINE& l = b().rakes[b().rakeLine];
  EXPECT_NEAR(where(boss).x, l.start.x, 0.5f);
  EXPECT_NEAR(where(boss).z, l.start.z, 0.5f);
  EXPECT_TRUE(logged("Vessalinth rake jump")) << "the jump's distance is printed";
  ASSERT_TRUE(until(&vRakeEnd, 300));
  EXPECT_NEAR(where(boss).x, l.end.x, 0.5f) << "the rake runs her to the line's end";
}

TEST_F(VessalinthMoves, TheSpinCrossesToTheHeroAtSixteenASecondWithAWhooshEveryQuarter) {
  battle();
  holdHero(19, 0, 0, 1, 3 * kHalfPi);
  putAt(boss, 11, 0, 0, 1, kHalfPi);
  // The distance picks the move. Eight units apart she spins at him; in the next test four units
  // make her run instead, and at under one unit she starts a combo.
  ASSERT_TRUE(until(&vSpin, 60));
  EXPECT_TRUE(passes({"vessalinthSpinStart", "vessalinthSpin"})) << herTrace();
  // Eight away: half a second of spin.
  EXPECT_NEAR(b().spinTime + boss->ai->timeInState, 0.5f, 0.1f);
  const float x0 = where(boss).x;
  const size_t whooshes = traced("sound whoosh").size();
  run(6);
  // Six frames are a tenth of a second, so she should have moved about 1.6 units.
  EXPECT_NEAR(where(boss).x - x0, 16.0f * 6 / 60, 0.3f);
  ASSERT_TRUE(leave(&vSpin, 60));
  EXPECT_EQ(name(boss), "vessalinthSpinEnd");
  EXPECT_GE(traced("sound whoosh").size() - whooshes, 1u);
  EXPECT_LE(traced("sound whoosh").size(), 3u);
  EXPECT_LT(std::fabs(where(boss).x - 19.0f), 1.5f);
}

TEST_F(VessalinthMoves, FartherThanReachSheRunsAtTheHero) {
  battle();
  holdHero(16, 0, 0, 1, 3 * kHalfPi);
  putAt(boss, 12, 0, 0, 1, kHalfPi);
  ASSERT_TRUE(until(&vRun, 60));
  const float d0 = b().heroDistance;
  run(30);
  EXPECT_LT(b().heroDistance, d0 - 1.0f);
}

TEST_F(VessalinthMoves, AfterFourSignalsWithoutABlowSheCounters) {
  battle();
  holdHero(16.2f, 0, 0, 1, 3 * kHalfPi);
  putAt(boss, 15.5f, 0, 0, 1, kHalfPi);
  run(2);
  // Four rises of her signal flag.
  for (int i = 0; i < 4; ++i) {
    // A signal is counted when the flag rises, so it is set for one frame and cleared for the
    // next. Left on, it would count once however long it stayed.
    boss->ai->aiFlags |= CS_AI_SIGNAL;
    run(1);
    boss->ai->aiFlags &= ~CS_AI_SIGNAL;
    run(1);
  }
  EXPECT_EQ(b().signals, 4);
  // Once her combo is through, the hub counters.
  ASSERT_TRUE(until(&vCounter, 400)) << herTrace();
  EXPECT_EQ(b().signals, 0);
  ASSERT_TRUE(untilNamed("vessalinthAttack1180", 60)) << herTrace();
  EXPECT_FALSE(traced("sound vessalinth1180").empty());
}

TEST_F(VessalinthMoves, ACombosStepsPlayTheirKindsAttacksInOrder) {
  battle();
  holdHero(16.2f, 0, 0, 1, 3 * kHalfPi);
  putAt(boss, 15.5f, 0, 0, 1, kHalfPi);
  run(300);
  // She chooses between two combos, so the test accepts either, but the chosen one must appear
  // complete and in order. The 300 frames before this give her five seconds to finish one.
  const std::vector<std::string> kind0 = {"vessalinthAttack1220", "vessalinthAttack1520", "vessalinthAttack1560",
                                          "vessalinthAttack1230", "vessalinthAttack1530", "vessalinthAttack1571"};
  const std::vector<std::string> kind1 = {"vessalinthAttack1080", "vessalinthLungeStart", "vessalinthLunge",
                                          "vessalinthAttack1162", "vessalinthAttack1521", "vessalinthAttack1560",
                                          "vessalinthAttack1531", "vessalinthAttack1180"};
  EXPECT_TRUE(passes(kind0) || passes(kind1)) << herTrace();
  // The sound scripts are the listed moves' only.
  EXPECT_TRUE(traced("sound vessalinth1520").empty());
}

// After a combo, with the hero still close, she strikes once and goes back to her hub; the
// draws pick the strike.
class VessalinthSingle : public VessalinthMoves {
 protected:
  // Runs her first combo to its last step (the hero close before her on the roof).
  void toLastStep() {
    battle();
    holdHero(16.2f, 0, 0, 1, 3 * kHalfPi);
    putAt(boss, 15.5f, 0, 0, 1, kHalfPi);
    for (int i = 0; i < 900 && !(b().comboStep == 5 && name(boss).rfind("vessalinthAttack", 0) == 0); ++i) run(1);
    ASSERT_EQ(b().comboStep, 5) << herTrace();
  }
  // Her states after the combo's last attack, once n more have come.
  std::vector<std::string> afterCombo(size_t n) {
    const size_t from = hers().size();
    for (int i = 0; i < 900 && hers().size() < from + n; ++i) run(1);
    const std::vector<std::string> h = hers();
    return std::vector<std::string>(h.begin() + long(std::min(from, h.size())), h.end());
  }
  // The single attack of the draws, then a combo opens again (1220 or 1080 first).
  // (The trace lists changes of state: a combo opening with the same 1220 runs on in it.)
  void single(std::initializer_list<uint32_t> draws, const std::vector<std::string>& expected) {
    toLastStep();
    force(draws);
    for (int i = 0; i < 300 && name(boss) != expected[0]; ++i) run(1);
    ASSERT_EQ(name(boss), expected[0]) << herTrace();
    EXPECT_EQ(b().singleAttack, 1) << "a single attack, not a combo's step";
    const std::vector<std::string> after = afterCombo(expected.size());
    ASSERT_GE(after.size(), expected.size() - 1) << herTrace();
    std::vector<std::string> chain{expected[0]};
    chain.insert(chain.end(), after.begin(), after.begin() + long(expected.size() - 1));
    EXPECT_EQ(chain, expected) << herTrace();
    // Back in her hub, the next close decision opens a combo.
    for (int i = 0; i < 300 && (b().singleAttack || b().comboStep != 0); ++i) run(1);
    EXPECT_EQ(b().singleAttack, 0);
    EXPECT_EQ(b().comboStep, 0) << herTrace();
  }
};
TEST_F(VessalinthSingle, TheFirstDrawIsTheLunge) {
  single({TAKE}, {"vessalinthLungeStart", "vessalinthLunge", "vessalinthAttack1162"});
}
TEST_F(VessalinthSingle, TheSecondDrawIs1220) { single({SKIP, TAKE}, {"vessalinthAttack1220"}); }
TEST_F(VessalinthSingle, TheThirdDrawIs1230) { single({SKIP, SKIP, TAKE}, {"vessalinthAttack1230"}); }
TEST_F(VessalinthSingle, NoDrawTakenIs1050) { single({SKIP, SKIP, SKIP}, {"vessalinthAttack1050"}); }
TEST_F(VessalinthSingle, BesideHerOutOfHerReachSheStrikesWith1130) {
  toLastStep();
  // He keeps behind her, 1.2 away, facing her.
  std::vector<std::string> seen;
  const size_t from = hers().size();
  for (int i = 0; i < 600 && seen.size() < 2; ++i) {
    const xmathVector at = where(boss);
    const float* m = boss->sceneObject->placement[gMatrixBuffer & 1].m;
    const float facing = std::atan2(m[8], m[10]);
    holdHero(at.x - m[8] * 1.2f, 0, at.z - m[10] * 1.2f, 1, facing < 0 ? facing + 4 * kHalfPi : facing);
    run(1);
    const std::vector<std::string> h = hers();
    seen.assign(h.begin() + long(from), h.end());
  }
  ASSERT_GE(seen.size(), 1u) << herTrace();
  EXPECT_EQ(seen[0], "vessalinthAttack1130") << herTrace();
}

// The lunge of her second combo needs a free path to the hero: with a pylon between them she
// returns to her hub after the combo's first attack, and never lunges.
class VessalinthLungePath : public VessalinthMoves {
 protected:
  void close(bool blocked) {
    battle();
    holdHero(16.45f, 0, 0, 1, 3 * kHalfPi);
    putAt(boss, 15.0f, 0, 0, 1, kHalfPi);
    // A crate of the hall's between them, below her chest but in her lunge's way.
    if (blocked) {
      LEVEL_OBJECT* crate = vessalinthThrowable(where(boss), false, -1);
      ASSERT_NE(crate, nullptr);
      const xmathVector between{15.72f, 0, 0};
      levelObjectTeleport(crate, 1, &between);
    }
  }
};
TEST_F(VessalinthLungePath, AFreePathLetsHerLungeAfter1080) {
  close(false);
  for (int i = 0; i < 1500 && !passes({"vessalinthAttack1080", "vessalinthLungeStart"}); ++i) run(1);
  run(120);
  EXPECT_TRUE(passes({"vessalinthAttack1080", "vessalinthLungeStart", "vessalinthLunge", "vessalinthAttack1162"}))
      << herTrace();
}
TEST_F(VessalinthLungePath, ABlockedPathEndsHerComboBeforeTheLunge) {
  close(true);
  run(1500);
  // Her second combo's first attack is followed by another move, never the lunge.
  EXPECT_TRUE(passes({"vessalinthAttack1080"})) << herTrace();
  const std::vector<std::string> h = hers();
  EXPECT_EQ(std::count(h.begin(), h.end(), "vessalinthLungeStart"), 0) << herTrace();
  EXPECT_LT(b().heroDistance, 1.6f) << "she stayed before him";
}

TEST_F(VessalinthMoves, TheDazeStaggersLoopsAndGetsUp) {
  battle();
  holdHero(16.5f, 0, 0, 1, 3 * kHalfPi);
  putAt(boss, 15.5f, 0, 0, 1, kHalfPi);
  run(2);
  for (int i = 0; i < 5; ++i) {
    force({SKIP});
    blow(0x40);
    // The fifth blow is followed by a single frame, so that the wait for the stagger starts before
    // the state can pass by.
    run(i < 4 ? 40 : 1);
  }
  ASSERT_TRUE(until(&vDazeStagger, 120));
  ASSERT_TRUE(untilNamed("vessalinthDazeEnd", 200));
  EXPECT_TRUE(passes({"vessalinthDazeStart", "vessalinthDaze", "vessalinthDazeEnd"})) << herTrace();
  EXPECT_EQ(b().strikeKind, 0);
}

TEST_F(VessalinthMoves, OnTheRoofTheDazeEndsEarlyWhenTheHeroStandsOverHerWithHisHeadingLocked) {
  battle();
  holdHero(16.5f, 0, 0, 1, 3 * kHalfPi);
  putAt(boss, 15.5f, 0, 0, 1, kHalfPi);
  run(2);
  for (int i = 0; i < 5; ++i) {
    force({SKIP});
    blow(0x40);
    run(i < 4 ? 40 : 1);
  }
  ASSERT_TRUE(until(&vDaze, 120));
  run(3);
  ASSERT_EQ(boss->ai->currentState, &vDaze) << "her loop lasts a second";
  // He stands 0.5 above her, his heading locked.
  holdHero(16.5f, 0.5f, 0, 1, 3 * kHalfPi);
  locked = true;
  // About six frames have passed since the loop began, out of the sixty it would last, so reaching
  // the end state now means that it was cut short.
  run(3);
  EXPECT_EQ(name(boss), "vessalinthDazeEnd");
  EXPECT_LT(boss->ai->timeInState + 0.1f, 1.0f);
  locked = false;
}

// ---- the hall's moves ----
TEST_F(VessalinthMoves, WithinReachInTheHallSheHoversWithAWhooshEveryQuarterSecond) {
  battle();
  toHall();
  holdHero(28.9f, 0, 6.2f, 2, 0);
  ASSERT_TRUE(until(&vHover, 120)) << herTrace();
  const size_t w = traced("sound whoosh").size();
  // Half a second holds two quarter-second whooshes. One is enough for the test, as the count may
  // start anywhere between two of them.
  run(30);
  EXPECT_GE(traced("sound whoosh").size() - w, 1u);
}

TEST_F(VessalinthMoves, TheSlamsWaveCostsTheHeroATenthOfHisHealthOncePerWave) {
  battle();
  toHall();
  holdHero(28.9f, 0, 5.2f, 2, 0);
  const float full = hero->maxHealth;
  hero->health = full;
  ASSERT_TRUE(until(&vSlam, 400)) << herTrace();
  EXPECT_FALSE(traced("sound energyweapon").empty());
  ASSERT_NE(b().wave, nullptr);
  EXPECT_FLOAT_EQ(b().slamTimer, 4.0f) << "no extra slams are due";
  // The wave reaches him: 1 % of his health per unit of its strength, at most its 10 units.
  for (int i = 0; i < 90 && hero->health == full; ++i) run(1);
  const float hit = hero->health;
  EXPECT_LT(hit, full);
  // One per cent for each of at most 10 units is a tenth of his health: from a full 100 he must
  // keep at least 90.
  EXPECT_GE(hit, full - full * 0.01f * 10.0f);
  float lowest = hit;
  // Another second is watched for further losses, since the wave may go on touching him after its
  // first hit.
  for (int i = 0; i < 60; ++i) run(1), lowest = std::fmin(lowest, hero->health);
  EXPECT_FLOAT_EQ(lowest, hit) << "once, not once a frame";
}

TEST_F(VessalinthMoves, WithTheHeroOutOfTheHallSheTurnsPicksUpAndThrowsAnObjectAtHim) {
  battle();
  toHall();
  holdHero(41, 0, 12, 3, 0);
  ASSERT_TRUE(until(&vThrowTurn, 600)) << herTrace();
  // The object is remembered here because the battle's own pointer is null again after the
  // release, and its final place still has to be checked.
  LEVEL_OBJECT* o = b().held;
  ASSERT_NE(o, nullptr);
  ASSERT_TRUE(until(&vThrow, 60));
  run(2);
  EXPECT_EQ(b().heldFlag, 1);
  EXPECT_NEAR(where(o).x, b().claws[1][0].x, 0.3f) << "in her hand";
  ASSERT_TRUE(untilNamed("vessalinthThrowRelease", 60));
  EXPECT_EQ(b().held, nullptr);
  // After the release the object is at the hero's own x and z, 41 and 12.
  EXPECT_NEAR(where(o).x, 41.0f, 0.01f);
  EXPECT_NEAR(where(o).z, 12.0f, 0.01f);
}

TEST_F(VessalinthMoves, TheTowerBlastKillsTheNearestObjectAndFiresEightDebrisShots) {
  battle();
  toHall();
  holdHero(41, 0, 12, 3, 0);
  ASSERT_TRUE(until(&vTower, 1200)) << herTrace();
  LEVEL_OBJECT* target = b().tower;
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(leave(&vTower, 60));
  EXPECT_TRUE(name(boss) == "vessalinthTowerBlastNear" || name(boss) == "vessalinthTowerBlastFar") << name(boss);
  int32_t shots = gProjectilePool.live;
  // The count is taken before each frame, so when the loop ends it still holds the number of live
  // projectiles from before the frame that fired. The difference is then exactly that frame's
  // eight shots.
  for (int i = 0; i < 60 && !b().towerFired; ++i) shots = gProjectilePool.live, run(1);
  ASSERT_EQ(b().towerFired, 1);
  EXPECT_EQ(gProjectilePool.live - shots, 8) << "eight debris shots at the hero";
  run(30);
  EXPECT_EQ(traced("effect m8towerexplo").size(), 1u);
  EXPECT_FALSE(traced("sound tripleexplosion").empty());
  EXPECT_TRUE((target->linkWord & LOBJ_LINK_DESTROYED) || target->health <= 0);
}

TEST_F(VessalinthMoves, ThePylonsBoltStartsTheShockInTwoSteps) {
  battle();
  toHall();
  boss->health = 300;
  holdHero(28.9f, 0, 2.0f, 2, 0);
  // Each pylon that charges is struck until a bolt reaches her, since the mark is set only when
  // one does. The hero is placed facing her for that reason.
  for (int i = 0; i < 600 && !b().electrified; ++i) {
    if (b().activePylon >= 0 && b().pylons[b().activePylon].state == PYLON_CHARGED)
      b().pylons[b().activePylon].object->health -= 10.0f;
    run(1);
  }
  ASSERT_TRUE(until(&vShock, 60));
  EXPECT_TRUE(passes({"vessalinthShockStart", "vessalinthShock"})) << herTrace();
  EXPECT_FALSE(traced("sound vessalinthhurt").empty());
  EXPECT_FALSE(traced("sound m8generatorcharged").empty());
}

// ---- the ledge chase, the ledge grab and the ledge defeat ----
TEST_F(VessalinthMoves, WithHisHeadingLockedSheLeapsToTheYardPointAndGrabsHimThere) {
  battle();
  holdHero(15, 0, 0, 1, 0);
  run(2);
  locked = true;
  ASSERT_TRUE(until(&vChasePrep, 60)) << herTrace();
  ASSERT_TRUE(untilNamed("vessalinthLedgeChaseWait", 120)) << herTrace();
  EXPECT_TRUE(passes({"vessalinthLedgeChaseStart", "vessalinthLedgeChaseJump", "vessalinthLedgeChaseLand",
                      "vessalinthLedgeChaseWait"}));
  EXPECT_EQ(roomOf(boss), VROOM_YARD);
  EXPECT_NEAR(where(boss).x, kVessalinthYardPoint.x, 0.01f);
  EXPECT_NEAR(where(boss).z, kVessalinthYardPoint.z, 0.01f);
  EXPECT_EQ(vessalinthHeroReady(), 1) << "his jump attack meets her";
  run(30);
  EXPECT_EQ(name(boss), "vessalinthLedgeChaseWait") << "he is far";
  // He comes down near her.
  const xmathVector at = where(boss);
  // He is put two units beside her and one above, facing her, which is close enough for her to end
  // the wait and grab him.
  holdHero(at.x + 2.0f, at.y + 1.0f, at.z, VROOM_YARD, 3 * kHalfPi);
  holding = false;
  ASSERT_TRUE(untilNamed("vessalinthLedgeChaseGrab", 30)) << herTrace();
  EXPECT_EQ(hero->ai->currentState, &harekVessalinthSeq8180);
  EXPECT_EQ(vessalinthHeroReady(), 0);
  EXPECT_FALSE(traced("sound vessalinth1430").empty());
  // He leaves his part of the grab for the still state, so the strike chain does not go on after
  // the checks.
  hero->ai->currentState = &game_frame_test::kStill;
  locked = false;
}

TEST_F(VessalinthMoves, FreeingHisHeadingEndsTheChase) {
  battle();
  holdHero(15, 0, 0, 1, 0);
  run(2);
  locked = true;
  ASSERT_TRUE(untilNamed("vessalinthLedgeChaseWait", 120)) << herTrace();
  // The chase depends on the lock throughout, not just at its start: two frames without it end her
  // wait and also withdraw his jump attack.
  locked = false;
  run(2);
  EXPECT_NE(name(boss), "vessalinthLedgeChaseWait");
  EXPECT_EQ(vessalinthHeroReady(), 0);
}

class VessalinthLedge : public VessalinthMoves {
 protected:
  // Stage 3 by her defeat in the hall.
  void toLedge() {
    battle();
    toHall();
    boss->health = 20;
    holdHero(28.9f, 0, 2.0f, 2, 0);
    // Any charged pylon is struck, again and again if need be, until her defeat has brought stage
    // 3. The low health set above makes one bolt that reaches her enough.
    for (int i = 0; i < 900 && b().stage != 3; ++i) {
      if (b().activePylon >= 0 && b().pylons[b().activePylon].state == PYLON_CHARGED)
        b().pylons[b().activePylon].object->health -= 10.0f;
      run(1);
    }
    ASSERT_EQ(b().stage, 3);
    run(2);
  }
  // The hero on the marked edge facing the look-at point, she near him.
  void heroOnEdge() {
    holdHero(40, 0, 15.5f, 3, 0.2f);
    putAt(boss, 40.5f, 0, 13.5f, 3, 0);
    // The placement is checked first, since her grab comes only when the hero stands on the marked
    // edge. A moved ledge would then fail here and not in a later wait.
    ASSERT_TRUE(vessalinthOnTeeterEdge(hero));
  }
};

TEST_F(VessalinthLedge, OnTheEdgeSheGrabsHimAndALostStruggleEndsInHerThrow) {
  toLedge();
  // Regeneration is turned off so that her health can be compared exactly before and after the
  // struggle.
  b().regenOn = 0;
  heroOnEdge();
  ASSERT_TRUE(until(&vLedgeGrab, 60)) << herTrace();
  holding = false;
  run(1);
  // The hero's chain may already have moved on to its second state within this frame, so either of
  // the two is accepted.
  EXPECT_TRUE(hero->ai->currentState == &harekVessalinthSeq8210 || hero->ai->currentState == &harekVessalinthSeq8211)
      << name(hero);
  const float h = boss->health;
  ASSERT_TRUE(untilNamed("vessalinthLedgeGrabThrow", 600)) << herTrace() << " hero " << name(hero);
  EXPECT_EQ(hero->ai->currentState, &harekVessalinthSeq8212);
  EXPECT_FLOAT_EQ(boss->health, h);
  run(60);
  EXPECT_EQ(hero->ai->grabPartner, nullptr) << "she lets him go";
  hero->ai->currentState = &game_frame_test::kStill;
}

TEST_F(VessalinthLedge, AWonStruggleStrikesHerAndAtNoHealthSheIsDefeatedForGood) {
  toLedge();
  b().regenOn = 0;
  boss->health = 50;
  heroOnEdge();
  ASSERT_TRUE(until(&vLedgeGrab, 60)) << herTrace();
  holding = false;
  run(45);
  gPad.waggleDone = 1;  // he shook her off
  ASSERT_TRUE(untilNamed("vessalinthLedgeGrabStruck", 300)) << herTrace() << " hero " << name(hero);
  // The strike takes 60, so 50 becomes -10. There is no floor here, unlike the discharge in the
  // hall, which stops at 10.
  EXPECT_FLOAT_EQ(boss->health, -10.0f);
  ASSERT_TRUE(untilNamed("vessalinthLedgeDefeat", 60)) << herTrace();
  EXPECT_EQ(b().defeated, 2);
  EXPECT_EQ(traced("trigger").size(), 2u) << "the hall's defeat and this one";
  EXPECT_EQ(hero->ai->bossOpponent, nullptr);
  ASSERT_TRUE(until(&vOver, 120));
  hero->ai->currentState = &game_frame_test::kStill;
}

// ---- the hero's strikes ----
// Of the hero's four strikes of her, 8150 and 8200 play their own sound scripts on him; 8130 and
// 8190 none. He strikes as she slips from his reach (no strike is offered any more), so his grab
// finds nobody and the strike plays on alone.
class VessalinthHeroStrikes : public VessalinthMoves {
 protected:
  static std::vector<std::pair<const LEVEL_OBJECT*, std::string>>& sounds() {
    static std::vector<std::pair<const LEVEL_OBJECT*, std::string>> s;
    return s;
  }
  static inline void (*sPrevious)(LEVEL_OBJECT*, const char*) = nullptr;
  void strikeAlone(const CONTROL_STATE* s, const char* expected) {
    battle();
    holdHero(16.2f, 0, 0, 1, 3 * kHalfPi);
    putAt(boss, 15.5f, 0, 0, 1, kHalfPi);
    run(2);
    ASSERT_EQ(gStrikeTargetFrontObject, nullptr);
    sounds().clear();
    sPrevious = gBossServices.sound;
    gBossServices.sound = [](LEVEL_OBJECT* on, const char* script) {
      sounds().emplace_back(on, script ? script : "");
      sPrevious(on, script);
    };
    controlStateSet(hero, s, 0);
    run(1);
    gBossServices.sound = sPrevious;
    int32_t own = 0, his = 0;
    for (const auto& [on, script] : sounds()) {
      if (script.rfind("vessalinth8", 0) != 0) continue;
      ++his;
      if (on == hero && expected && script == expected) ++own;
    }
    EXPECT_EQ(own, expected ? 1 : 0) << s->name;
    EXPECT_EQ(his, own) << "no other strike's script";
    hero->ai->currentState = &game_frame_test::kStill;
    gCameraZoneHold = 0;
  }
};
TEST_F(VessalinthHeroStrikes, TheDazedStrikePlays8150) { strikeAlone(&harekVessalinthSeq8150, "vessalinth8150"); }
TEST_F(VessalinthHeroStrikes, TheLaterDazedStrikePlays8200) { strikeAlone(&harekVessalinthSeq8200, "vessalinth8200"); }
TEST_F(VessalinthHeroStrikes, TheRakeStrikePlaysNone) { strikeAlone(&harekVessalinthSeq8130, nullptr); }
TEST_F(VessalinthHeroStrikes, TheLedgeStrikePlaysNone) { strikeAlone(&harekVessalinthSeq8190, nullptr); }

// ---- the thrown boss ----
class VessalinthThrown : public VessalinthMoves {
 protected:
  // The hero's strike grabs her into her part (his grab's attach then fails its check on our
  // generated hero, as in the ledge end's test).
  void strike(const CONTROL_STATE* s) {
    holding = false;
    try {
      controlStateSet(hero, s, 0);
    } catch (const test_support::FatalError&) {
    }
    hero->ai->currentState = &game_frame_test::kStill;
  }
  void TearDown() override {
    if (gRoomTable[VROOM_ROOF] && gRoomTable[VROOM_ROOF]->sceneObject)
      glassDestroyObjectPanes(gRoomTable[VROOM_ROOF]->sceneObject);
    VessalinthMoves::TearDown();
  }
  // A 1 x 1 pane of the roof's own glass centred at (x, 1.5, z), facing +z.
  GLASS_PANE* glaze(float x, float z) {
    toollib::ModelSpec spec = toollib::boneChain("m8pane.mdl", 1);
    spec.texturesNeeded = 1;
    spec.sphereRadius = 1;
    spec.glass = {toollib::glassPane(1, 1, x, 1.5f, z)};
    panes.push_back(std::make_unique<toollib::OwnedModel>(spec));
    uint32_t at;
    std::memcpy(&at, panes.back()->model.body + MODEL_OFF_GLASS, 4);
    const uint8_t* def = panes.back()->model.body + at;
    xmathMatrix m;
    std::memcpy(m.m, def, 64);
    static const float kCorners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
    return glassCreatePiece(kCorners[0], kCorners[1], kCorners[2], kCorners[3], 4, def, &m,
                            gRoomTable[VROOM_ROOF]->sceneObject, -1, GLASS_INTACT, nullptr);
  }
  static bool whole(const GLASS_PANE* p) { return (p->flags & (GLASS_IN_USE | GLASS_INTACT)) == (GLASS_IN_USE | GLASS_INTACT); }
  // Thrown by the strike of the kind from before the roof's far wall at x 20; true when she met it.
  bool throwAtWall(int32_t kind) {
    b().regenOn = 0;
    holdHero(15, 0, 0, 1, kHalfPi);
    putAt(boss, 16, 0, 0, 1, 3 * kHalfPi);
    run(2);
    b().strikeKind = kind;
    hero->ai->target = boss;
    run(2);
    if (gStrikeTargetFrontObject != boss) return false;
    strike(vessalinthHeroStrike(kind));
    for (int i = 0; i < 120 && traced("shake").empty(); ++i) run(1);
    run(10);
    return !traced("shake").empty();
  }
  std::vector<std::unique_ptr<toollib::OwnedModel>> panes;
};

// The hard throw (the later daze's strike) smashes the panes within 5.0 of her impact; the throw
// after a rake leaves them whole.
class VessalinthPanes : public VessalinthThrown {
 protected:
  void thrownPast(int32_t kind, bool nearSmashed) {
    battle();
    GLASS_PANE* near = glaze(18.0f, 3.0f);
    GLASS_PANE* far = glaze(11.0f, 3.0f);
    ASSERT_TRUE(near && far);
    ASSERT_TRUE(whole(near) && whole(far));
    ASSERT_TRUE(throwAtWall(kind)) << herTrace();
    EXPECT_EQ(!whole(near), nearSmashed);
    EXPECT_TRUE(whole(far)) << "beyond 5.0 of her impact";
  }
};
TEST_F(VessalinthPanes, TheHardThrowSmashesThePaneNearHerImpact) { thrownPast(4, true); }
TEST_F(VessalinthPanes, TheThrowAfterARakeLeavesItWhole) { thrownPast(1, false); }

TEST_F(VessalinthThrown, ThrownSheFliesAwayFromTheHeroAndMeetsTheWall) {
  battle();
  b().regenOn = 0;
  // Near the roof's far wall at x 20.
  holdHero(15, 0, 0, 1, kHalfPi);
  putAt(boss, 16, 0, 0, 1, 3 * kHalfPi);
  run(2);
  // The offer is set by hand instead of playing a whole rake first. With the hero targeting her,
  // the two frames below turn it into a strike target, which is asserted before the strike is
  // used.
  b().strikeKind = 1;  // a rake has just ended
  hero->ai->target = boss;
  run(2);
  ASSERT_EQ(gStrikeTargetFrontObject, boss);
  const float h = boss->health;
  strike(vessalinthHeroStrike(1));
  EXPECT_EQ(name(boss), "vessalinthThrown");
  ASSERT_TRUE(untilNamed("vessalinthThrownFlight", 60)) << herTrace();
  const float x0 = where(boss).x;
  run(3);
  // Three frames at 40 a second are about 2 units; asking for more than 1 leaves room for the
  // first frame of the flight.
  EXPECT_GT(where(boss).x, x0 + 1.0f) << "away from him along +x, at 40 a second";
  ASSERT_TRUE(untilNamed("vessalinthThrownLand", 60)) << herTrace();
  EXPECT_LT(where(boss).x, 20.0f) << "the wall stops her";
  EXPECT_GT(where(boss).x, 18.5f);
  EXPECT_EQ(roomOf(boss), VROOM_ROOF);
  EXPECT_EQ(traced("shake").size(), 1u);
  EXPECT_EQ(traced("effect oilbarrelexplo").size(), 1u);
  EXPECT_FALSE(traced("sound vessalinthhurt").empty());
  EXPECT_FLOAT_EQ(boss->health, h - 60.0f);
  EXPECT_EQ(b().strikeKind, 0);
  // The throw counts as a blow in her streak, so it also brings the daze nearer.
  EXPECT_GE(b().streakHits, 1);
}

TEST_F(VessalinthThrown, AFlightThatMeetsNothingEndsAfterASecondAndStillHurts) {
  battle();
  b().regenOn = 0;
  // Thrown along the corridor's length from its far end: nothing within 40.
  holdHero(19.5f, 0, 0, 1, 3 * kHalfPi);
  putAt(boss, 19, 0, 0, 1, kHalfPi);
  run(2);
  b().dashSpeed = 5.0f;  // a slow throw that meets nothing in its second
  // Kind 4 leads to the hard throw, which has its own start and flight states next to those of
  // kind 1.
  b().strikeKind = 4;
  hero->ai->target = boss;
  run(2);
  ASSERT_EQ(gStrikeTargetFrontObject, boss);
  const float h = boss->health;
  strike(vessalinthHeroStrike(4));
  EXPECT_EQ(name(boss), "vessalinthThrownHard");
  ASSERT_TRUE(untilNamed("vessalinthThrownHardFlight", 60));
  int flight = 0;
  while (name(boss) == "vessalinthThrownHardFlight" && flight < 120) run(1), ++flight;
  // Time ends this flight, about 60 frames, and not a wall, so there is no shake. The loss of 60
  // health is the same as in the throw against the wall.
  EXPECT_NEAR(flight, 60, 2) << "a second";
  EXPECT_TRUE(traced("shake").empty());
  EXPECT_FLOAT_EQ(boss->health, h - 60.0f);
}
}  // namespace
