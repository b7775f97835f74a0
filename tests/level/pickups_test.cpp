// Damage, rage, healing and deaths on the hero and the guard of the corridor mission, the frames
// after each hit run through the main loop's own pass.
#include <gtest/gtest.h>

#include <string>

#include "ai/harek.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "game/game_frame.h"
#include "level/mission.h"
#include "psys/gobj.h"
#include "support/clock.h"
#include "support/fatal.h"

namespace {

using game_frame_test::GameFrame;

const CONTROL_STATE kHurt = {"hurt", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kDying = {"dying", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kBack = {"back", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
// A state a hit never interrupts (flag word A bit 0), and one the dying hero may leave (bit 12).
const CONTROL_STATE kLocked = {"locked", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 1};
const CONTROL_STATE kLockedDying = {"lockedDying", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 1 | (1u << 12)};

class Damage : public GameFrame {
 protected:
  void SetUp() override {
    GameFrame::SetUp();
    makeCharacters();
    hero->health = hero->maxHealth = 100.0f;
    guard->health = guard->maxHealth = 100.0f;
    guard->ai->currentState = &kBack;
    gRage = 0;
    gHealDelay = 0;
    gScore = gScoreShown = 0;
    gWorldFlags &= ~0xF0000u;
    gPlayerInvulnerable = 0;
    gDirectorCamActive = 0;
    gMountFlags = 0;
    gGameFlags = 0;
    gobjInit();
    play(1);  // the frame timer's first reading
  }
  // Passes of the main loop, each 1/60 s later on the clock the frame timer reads.
  void play(int n) {
    for (int i = 0; i < n; ++i) {
      test_support::TestClock::now += 16666667ull;
      mainRunPass();
    }
  }
  void TearDown() override {
    gPlayerInvulnerable = 0;
    gDirectorCamActive = 0;
    gWorldFlags &= ~0xF0000u;
    GameFrame::TearDown();
  }
  // Each test's clock starts far from where the last one left the frame timer.
  static uint64_t startMs() {
    static uint64_t next = 0;
    return next += 100000;
  }
  test_support::TestClock clock{startMs(), 0};
};

// The hero's hits: health, rage, the heal delay and the pad's rumble in the frame after.
TEST_F(Damage, AHitOnTheHeroTakesHealthAddsRageRestartsTheHealDelayAndRumbles) {
  struct Case {
    const char* what;
    int32_t invulnerable;
    uint8_t director;
    float damage, rage, rumble;
    float health, rageAfter, healDelay;
    bool rumbles;
  } cases[] = {
      {"plain", 0, 0, 30, 10, 0.38f, 70, 10, 5.0f, true},
      {"no rumble", 0, 0, 30, 10, 0, 70, 10, 5.0f, false},
      {"invulnerable", 1, 0, 30, 10, 0.38f, 100, 0, 0, true},
      {"director camera", 0, 1, 30, 10, 0.38f, 100, 0, 0, false},
      {"rage capped", 0, 0, 5, 150, 0, 95, 100, 5.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hero->health = 100;
    gRage = 0;
    gHealDelay = 0;
    gobjInit();
    gPlayerInvulnerable = c.invulnerable;
    gDirectorCamActive = c.director;
    pickupApplyDamage(hero, guard, c.damage, c.rage, nullptr, nullptr, c.rumble);
    EXPECT_FLOAT_EQ(hero->health, c.health);
    EXPECT_FLOAT_EQ(gRage, c.rageAfter);
    EXPECT_FLOAT_EQ(gHealDelay, c.healDelay);
    gDirectorCamActive = 0;
    gHealDelay = 1000;  // no healing meddles with the frames below
    play(1);
    EXPECT_EQ(gPad.rumbleBig, c.rumbles ? 255 : 0);
    // The rumble lasts between 0.252 and 0.315 s, then ends.
    play(14);
    EXPECT_EQ(gPad.rumbleBig, c.rumbles ? 255 : 0);
    play(6);
    EXPECT_EQ(gPad.rumbleBig, 0);
  }
}

// A type-20 character takes a quarter of the hero's damage and nothing from anyone else.
TEST_F(Damage, ATypeTwentyCharacterTakesAQuarterOfTheHerosDamageOnly) {
  guard->typeId = 20;
  struct Case {
    LEVEL_OBJECT* attacker;
    float health;
  } cases[] = {{hero, 90}, {guard, 100}, {nullptr, 100}};
  for (const Case& c : cases) {
    guard->health = 100;
    pickupApplyDamage(guard, c.attacker, 40, 0);
    EXPECT_FLOAT_EQ(guard->health, c.health) << (c.attacker ? name(c.attacker) : "none");
  }
}

// Healing: the amount once, and a second time while still below the maximum; never above it.
TEST_F(Damage, HealingGivesTheAmountTwiceBelowTheMaximum) {
  struct Case {
    float health, amount, after;
  } cases[] = {{50, 10, 70}, {95, 10, 100}, {85, 10, 100}, {0, 60, 100}};
  for (const Case& c : cases) {
    hero->health = c.health;
    pickupHeal(c.amount);
    EXPECT_FLOAT_EQ(hero->health, c.after) << c.health << " + " << c.amount;
  }
}

// Reactions: the reaction state unless the current state cannot be interrupted, the return state
// stored, the death state once no health is left; the kill's score.
TEST_F(Damage, AGuardReactsDiesAndScores) {
  const DAMAGE_REACTION states{&kHurt, &kBack, &kDying};
  struct Case {
    const CONTROL_STATE* from;
    float damage;
    const char* state;
    int32_t score;
  } cases[] = {
      {&kBack, 30, "hurt", 0},
      {&kLocked, 30, "locked", 0},
      {&kBack, 100, "dying", 100},
      {&kLocked, 150, "locked", 100},
  };
  for (const Case& c : cases) {
    guard->health = 100;
    gScore = 0;
    guard->ai->returnState = nullptr;
    guard->ai->currentState = c.from;
    pickupApplyDamage(guard, hero, c.damage, 0, nullptr, &states);
    EXPECT_EQ(name(guard), c.state) << c.from->name << " " << c.damage;
    EXPECT_EQ(guard->ai->returnState, &kBack);
    EXPECT_EQ(gScore, c.score);
    EXPECT_GE(guard->health, 0.0f);
  }
  // The type's own reward replaces the hundred; scores never fall below 0.
  pickupAddScore(-500, 1);
  EXPECT_EQ(gScore, 0);
  EXPECT_EQ(gScoreShown, 0);
  pickupAddScore(40, 0);
  EXPECT_EQ(gScore, 40);
  EXPECT_EQ(gScoreShown, 0);
}

// The hero's last hit puts him into his collapse, returning to the default state, even from a
// state that lets only the dying hero go; a view driven by a mounted gun fails the mission, one
// driven by anything the death does not know fails the check.
TEST_F(Damage, TheHerosDeathChoosesHisCollapseAndFollowsTheViewDriver) {
  const DAMAGE_REACTION states{&kHurt, nullptr, nullptr};
  struct Case {
    const CONTROL_STATE* from;
    uint32_t driver;
    const char* state;
    bool failed;
  } cases[] = {
      {&kBack, 0, "harekCollapse", false},
      {&kLockedDying, 0, "harekCollapse", false},
      {&kLocked, 0, "locked", false},
      {&kBack, 2, "back", true},
  };
  for (const Case& c : cases) {
    hero->health = 20;
    gGameFlags = 0;
    hero->ai->currentState = c.from;
    gWorldFlags = (gWorldFlags & ~0xF0000u) | (c.driver << 16);
    pickupApplyDamage(hero, guard, 50, 0, nullptr, &states);
    EXPECT_EQ(name(hero), c.state) << c.from->name << " driver " << c.driver;
    EXPECT_EQ(hero->health, 0.0f);
    EXPECT_EQ((gGameFlags & 0x8) != 0, c.failed);
    EXPECT_EQ(gScore, 0) << "the hero's death scores nothing";
    EXPECT_EQ(hero->ai->returnState, &gPlayerDefaultState);
  }
  hero->health = 20;
  gWorldFlags = (gWorldFlags & ~0xF0000u) | (5u << 16);
  EXPECT_FATAL(pickupApplyDamage(hero, guard, 50, 0), "Bad player death");
}

// While on a mount the hero's rage does not grow; his hit with the special state multiplies
// the damage.
TEST_F(Damage, RageWaitsOnAMountAndTheSpecialStateMultipliesTheHerosHits) {
  gMountFlags = 1;
  pickupApplyDamage(hero, guard, 10, 20);
  EXPECT_EQ(gRage, 0.0f);
  EXPECT_FLOAT_EQ(hero->health, 90.0f);
  gMountFlags = 0;
  gPlayerDamageMultiplier = 3.0f;
  hero->ai->flags |= AI_FLAG_SPECIAL_STATE;
  pickupApplyDamage(guard, hero, 10, 0);
  EXPECT_FLOAT_EQ(guard->health, 70.0f);
  hero->ai->flags &= ~AI_FLAG_SPECIAL_STATE;
  pickupApplyDamage(guard, hero, 10, 0);
  EXPECT_FLOAT_EQ(guard->health, 60.0f);
}

}  // namespace
