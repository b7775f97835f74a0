// The hero's fight through the state runner: pad scripts a row, each giving the states walked
// (the punch, kick and slash chains, the stick-directed slash, the mirrored dodge, the jump
// attack's two landings), rage with a held character, the attack table and its warning timer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "ai/harek.h"
#include "ai/hero_fixture.h"
#include "ai/unistate.h"
#include "core/inputxb.h"
#include "collision/losneeds.h"
#include "collision/navi.h"
#include "collision/navineeds.h"

namespace {
using namespace hero_test;

const CONTROL_STATE kFoeStand = {"foeStand", 8946, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
// Gives the foe a definition of his own whose one state is kFoeStand, so that he is a character
// the hero can lock on to without sharing the hero's states.
const CONTROL_STATE_DEF kFoeDef = {"foe", &kFoeStand, 1, 0, ~uint64_t(0), 0, 0, 0, 0, nullptr, nullptr, nullptr};

// Fixture for a hero with a foe 1.5 along +z. A test calls lock() first, which brings the hero
// into the stance and empties the trace, then drives the pad and compares walked(). The helpers
// below are public because the script lambdas reach them through a plain HeroFight&, which
// protected access would refuse.
class HeroFight : public HeroRunner {
 protected:
  void SetUp() override {
    HeroRunner::SetUp();
    foe = makeCharacter(&kFoeDef, "foe", false);
    xmathVector p{0, 0, 1.5f};
    objectSetPosition(foe->sceneObject, &p);
    settle();
  }
  // Locks the foe as the fight target and settles into the stance.
  void lock() {
    // The target and bit 0 of lockFlags are set together, and the stance is then reached by
    // stepping the runner, not by forcing it. The trace is cleared last, so the walk starts with
    // the first state after the stance.
    hero->ai->target = foe;
    hero->ai->lockFlags |= 1;
    stepWorld(2);
    ASSERT_EQ(hero->ai->currentState, &harekFightStance) << hero->ai->currentState->name;
    trace.clear();
  }

 public:
  using HeroRunner::hero;
  using HeroRunner::stepWorld;
  // Takes hold + 1 steps. The extra step runs with the button up, so a second tap of the same
  // button counts as a new press and not as one long hold.
  void tap(uint64_t buttons, int hold = 1) {
    press(buttons);
    stepWorld(hold);
    release(buttons);
    stepWorld(1);
  }
  // The states walked since the last clear, the stance and idle runs folded.
  std::string walked() {
    std::string out;
    for (const std::string& s : states()) out += (out.empty() ? "" : " ") + s;
    return out;
  }
  LEVEL_OBJECT* foe = nullptr;
};

TEST(HeroFightTables, EveryFightStatePassesTheChecker) {
  // The checker writes its complaint here, and it is printed only when a state fails.
  char text[4096];
  for (int32_t i = 0; i < gHarekFightStateCount; ++i) {
    // Works on a copy, so that each fight state in turn can be the default state while the shared
    // definition stays as it is.
    CONTROL_STATE_DEF d = gHarekStateDef;
    d.defaultState = gHarekFightStates[i];
    EXPECT_EQ(controlStateCheckDefinition(&d, text, sizeof text), 0) << gHarekFightStates[i]->name << ": " << text;
  }
}

TEST(HeroFightTables, AttackTableRowsAndLookups) {
  EXPECT_EQ(harekFindAttackByState(&harekComboPunch2)->attackIndex, 9);
  EXPECT_EQ(harekFindAttackByState(&harekComboSlash2A), nullptr);  // no attack for the soldiers
  EXPECT_EQ(harekFindAttackByIndex(18)->state, &harekComboSlashKick2);
  // Index 18 has a row but 17 has none: attack indices have gaps and can't be used as row numbers.
  EXPECT_EQ(harekFindAttackByIndex(17), nullptr);
  // The table ends in a row whose state is null, so a lookup of null must give no row rather than
  // that end row.
  EXPECT_EQ(harekFindAttackByState(nullptr), nullptr);
  // Counts up to the null state, which leaves rows at the end row itself; its index and repeat
  // count must both be -1.
  int rows = 0;
  for (const HERO_ATTACK* r = gHeroAttacks; r->state; ++r) ++rows;
  EXPECT_EQ(gHeroAttacks[rows].attackIndex, -1);
  EXPECT_EQ(gHeroAttacks[rows].repeatCount, -1);
}

TEST_F(HeroFight, PadScripts) {
  struct Script {
    const char* name;
    std::function<void(HeroFight&)> run;
    const char* walk;
  };
  const Script scripts[] = {
      {"punch three times walks the punch chain",
       [](HeroFight& f) {
         f.tap(BTN_PUNCH);
         f.tap(BTN_PUNCH);
         // Two taps take 4 steps, so with these 14 the third punch is pressed on step 19. The
         // expected walk shows that it still continues the chain there.
         f.stepWorld(14);
         f.tap(BTN_PUNCH);
         f.stepWorld(60);
       },
       "harekComboPunch1 harekComboPunch2 harekComboPunch3 harekFightStance"},
      {"punch with the claws out starts the slash chain",
       [](HeroFight& f) {
         f.hero->ai->charFlags |= HF_CLAWS_OUT | HF_CLAWS_WANTED;
         f.tap(BTN_PUNCH);
         f.stepWorld(60);
       },
       "harekComboSlash1 harekFightStance"},
      {"a mirrored left flick dodges right",
       [](HeroFight& f) {
         f.hero->ai->aiFlags |= CS_AI_MIRROR;
         f.tap(BTN_FLICK_LEFT);
         f.stepWorld(60);
       },
       "harekDodgeRight harekFightStance"},
      {"a plain left flick dodges left",
       [](HeroFight& f) {
         f.tap(BTN_FLICK_LEFT);
         f.stepWorld(60);
       },
       "harekDodgeLeft harekFightStance"},
      {"kick then jump in the kick chain takes the signal-waiting kick once the signal comes",
       [](HeroFight& f) {
         f.tap(BTN_KICK);
         f.tap(BTN_JUMP);
         f.stepWorld(8);
         f.hero->ai->aiFlags |= CS_AI_SIGNAL;
         f.stepWorld(60);
       },
       "harekComboKick1 harekComboKick3B harekFightStance"},
  };
  for (const Script& s : scripts) {
    SCOPED_TRACE(s.name);
    // All scripts share one hero, so each starts from a forced idle with the claw and mirror flags
    // cleared. Otherwise the mirror flag of the third row would still be set for the plain left
    // flick and send it right.
    harekForceState(hero, &harekIdle);
    hero->ai->charFlags &= ~(HF_CLAWS_OUT | HF_CLAWS_WANTED);
    hero->ai->aiFlags &= ~CS_AI_MIRROR;
    lock();
    s.run(*this);
    EXPECT_EQ(walked(), s.walk);
  }
}

TEST_F(HeroFight, PunchWithTheStickToThePositiveSideQueuesTheOtherSlash) {
  hero->ai->charFlags |= HF_CLAWS_OUT | HF_CLAWS_WANTED;
  lock();
  tap(BTN_PUNCH);
  ASSERT_EQ(hero->ai->currentState, &harekComboSlash1);
  // The stick to whichever side reads as the positive direction.
  stick(100, 0);
  // Which way the stick turns him isn't assumed: if +100 reads as a negative turn, -100 is used
  // instead.
  float turn = 0;
  ASSERT_TRUE(harekGetStickTurn(hero, &turn));
  if (turn < 0) stick(-100, 0);
  press(BTN_PUNCH);
  // Just one step, so the queue is looked at while the first slash still runs and the queued move
  // hasn't been taken yet.
  stepWorld(1);
  release(BTN_PUNCH);
  ASSERT_EQ(hero->ai->queueCount, 1);
  EXPECT_EQ(hero->ai->moveQueue[0], &harekComboSlash2A);
  stick(0, 0);
  stepWorld(60);
  EXPECT_EQ(walked(), "harekComboSlash1 harekComboSlash2A harekFightStance");
  // Without the stick the same press queues the other second slash.
  trace.clear();
  // The claws are still out and the lock still holds, so the first tap starts the slash chain
  // again and the second one fills the queue.
  tap(BTN_PUNCH);
  tap(BTN_PUNCH);
  EXPECT_EQ(hero->ai->moveQueue[0], &harekComboSlash2B);
}

TEST_F(HeroFight, TheJumpAttackLandsCrouchedUnlessKickWasPressed) {
  for (bool kick : {false, true}) {
    SCOPED_TRACE(kick ? "kick pressed" : "no kick");
    harekForceState(hero, &harekIdle);
    lock();
    stick(0, 100);
    press(BTN_JUMP);
    stepWorld(1);
    release(BTN_JUMP);
    stick(0, 0);
    ASSERT_EQ(hero->ai->currentState, &harekJumpAttack) << walked();
    // Lets the jump attack get under way, so the kick or crouch press falls inside it and not on
    // its first step.
    stepWorld(3);
    // Crouch held keeps the crouching idle that a landing without the kick enters.
    if (kick) tap(BTN_KICK);
    else press(BTN_CROUCH);
    stepWorld(40);
    release(BTN_CROUCH);
    const std::string w = walked();
    // Searches for the two states side by side instead of comparing the whole walk, since what
    // follows the landing doesn't matter here.
    EXPECT_NE(w.find(kick ? "harekJumpAttack harekJumpAttackLand" : "harekJumpAttack harekFightCrouchIdle"),
              std::string::npos)
        << w;
  }
}

TEST_F(HeroFight, RageWhileHoldingThrowsFirst) {
  harekForceState(hero, &harekHoldIdle);
  hero->ai->holding = foe;
  EXPECT_EQ(harekRequestRage(), 1);
  EXPECT_EQ(hero->ai->currentState, &harekThrow);
  EXPECT_TRUE(hero->ai->charFlags & HF_RAGE_REQUEST);
  // The request changes the animation speed in the shared definition at once, while the throw is
  // still the current state.
  EXPECT_EQ(gHarekStateDef.animSpeed, gRageAnimSpeed);
  hero->ai->holding = nullptr;
  // His level object's state flag bit 4 refuses a request outside the hold states.
  harekForceState(hero, &harekIdle);
  // Clears the mark left by the accepted request above; otherwise the check after the refusal
  // would find it still set.
  hero->ai->charFlags &= ~HF_RAGE_REQUEST;
  hero->stateFlags |= 1u << 4;
  EXPECT_EQ(harekRequestRage(), 0);
  EXPECT_FALSE(hero->ai->charFlags & HF_RAGE_REQUEST);
  hero->stateFlags = 0;
  // Asked for, rage starts from the idle and the rage start's enter makes it active.
  EXPECT_EQ(harekRequestRage(), 1);
  stepWorld(2);
  EXPECT_EQ(hero->ai->rageActive, 1);
  harekEndRage(0);
  EXPECT_EQ(hero->ai->rageActive, 0);
}

TEST_F(HeroFight, AttackTimerWaitsOnlyForTheFirstOfAGroup) {
  struct Case {
    const CONTROL_STATE* state;
    float length;
    uint8_t timed;
  } cases[] = {
      {&harekComboPunch1, 0.05f, 0},  // first of group 1
      {&harekComboPunch2, 0.0f, 1},   // same group as the row before: warns on entry
      {&harekComboSlash1, 0.01f, 0},
      {&harekComboSlash2B, 0.0f, 1},
      {&harekPunch2, 0.05f, 0},        // no group
      {&harekComboKick3B, 0.05f, 0},   // no group, after a grouped row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state->name);
    hero->ai->timedFlag = 0;
    // No expected length is negative, so -1 shows whether the call wrote the timer. Punch 1 gives
    // 0.05 with the flag at 0, while punch 2, in the same group, gives 0 with the flag at 1.
    hero->ai->timerLength = -1;
    harekStartAttackTimer(hero, c.state);
    EXPECT_FLOAT_EQ(hero->ai->timerLength, c.length);
    EXPECT_EQ(hero->ai->timedFlag, c.timed);
  }
  hero->ai->timerLength = -1;
  harekStartAttackTimer(hero, &harekIdle);
  EXPECT_EQ(hero->ai->timerLength, -1.0f);  // no row: untouched
}

}  // namespace

namespace {
using namespace hero_test;
class HeroSeams : public HeroRunner {};

TEST_F(HeroSeams, AHiddenHeroMayEnterASpecialFloorAndTheLockTargetIsHis) {
  // Zeroed apart from the special flag, so that flag alone decides whether the triangle blocks
  // him.
  NAVI_TRIANGLE special{};
  special.flags = NAVI_SPECIAL;
  EXPECT_EQ(naviTriangleBlocked(hero, nullptr, &special, 0), 1);
  harekSetHidden(hero, true);
  EXPECT_EQ(harekIsHidden(), 1);
  EXPECT_EQ(naviTriangleBlocked(hero, nullptr, &special, 0), 0);
  harekSetHidden(hero, false);
  EXPECT_EQ(harekOnSpecialFloor(hero), 0);
  harekSetOnSpecialFloor(hero);
  EXPECT_EQ(harekOnSpecialFloor(hero), 1);
  EXPECT_TRUE(harekIsOnSpecialFloor(hero));
  EXPECT_EQ(losPlayerTarget(), nullptr);
  LEVEL_OBJECT other;
  hero->ai->target = &other;
  EXPECT_EQ(losPlayerTarget(), &other);
  // The target points at a local object, so it is cleared before that object goes out of scope.
  hero->ai->target = nullptr;
}
}  // namespace

#include "core/pending.h"
#include "support/calls.h"
namespace {
using namespace hero_test;
class HeroClaws : public HeroRunner {};

TEST_F(HeroClaws, ClawDamageOnlyWhileASwipeIsRaisedAndElectrocutesOnACharged) {
  LEVEL_OBJECT victim;
  pending::clear();
  hero->sceneObject->eventWord = 0;
  const float health = hero->health;
  harekClawDamage(hero, &victim);
  EXPECT_EQ(hero->health, health) << "no swipe raised: no damage";
  // The swipe is read from the hero's own scene object, and it is also the hero who loses health;
  // the victim only decides whether there is a shock.
  hero->sceneObject->eventWord = 0x20000;
  harekClawDamage(hero, &victim);
  EXPECT_LT(hero->health, health) << "the claws hurt the hero";
  EXPECT_EQ(hero->ai->arcTimer, 0.0f) << "no electricity in the victim: no shock";
  victim.typeFlags |= 1u << 20;
  harekClawDamage(hero, &victim);
  EXPECT_FLOAT_EQ(hero->ai->arcTimer, 2.0f) << "a charged victim electrocutes the hero for 2 s";
  // Reset by hand, as the 2 s from the last call would otherwise hide whether the next one sets
  // the timer.
  hero->ai->arcTimer = 0.0f;
  // The charged bit stays set, so this shows that the dead mark overrides it.
  victim.linkWord |= 0x100;  // dead: no shock
  harekClawDamage(hero, &victim);
  EXPECT_EQ(hero->ai->arcTimer, 0.0f);
}
}  // namespace
