// Kelvamorr's first battle in the boss world: the arena search and its messages, the phase
// thresholds of blows and of the barrel's explosion, the leap's landing, the regeneration and its
// cap, and the voice lines, growls and taunts. Blows reach him through his definition's hit
// callback as the melee hit test calls it; everything else runs in the main loop's passes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bosses/kelvamorr_world.h"
#include "bosses/bosses.h"
#include "core/platform/vyx/plat.h"

namespace {
using kelvamorr_world::KelvamorrWorld;

class Kelvamorr : public KelvamorrWorld {};

struct ArenaCase {
  const char* name;
  int copies;
  const char* message;
};
class KelvamorrArena : public KelvamorrWorld, public ::testing::WithParamInterface<ArenaCase> {};
TEST_P(KelvamorrArena, AMissingOrDoubledArenaObjectIsRefusedAndHeFightsPlainly) {
  const ArenaCase& c = GetParam();
  copies[c.name] = c.copies;
  ::testing::internal::CaptureStderr();
  startBattle(KELVAMORR_TYPE);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find(c.message), std::string::npos) << log;
  EXPECT_FALSE(gKelva.arena);
  EXPECT_TRUE(boss->stateFlags & BOSS_FLAG);
  EXPECT_EQ(bossesKelvamorr(), nullptr);
  EXPECT_EQ(blow(), 1) << "a plain fighter's blow lands";
  frames(30);
}
INSTANTIATE_TEST_SUITE_P(Messages, KelvamorrArena,
                         ::testing::Values(ArenaCase{"kelvatruck2", 2, "two kelva vehicle 1s!"},
                                           ArenaCase{"kelvatruck4", 2, "two kelva vehicle 2s!"},
                                           ArenaCase{"kelvabarrel", 2, "two kelva barrel objects!"},
                                           ArenaCase{"kelvabarrel", 0, "cannot find kelva barrel object!"},
                                           ArenaCase{"kelvatruck2", 0, "cannot find kelva vehicle 1!"},
                                           ArenaCase{"kelvatruck4", 0, "cannot find kelva vehicle 2!"}));

TEST_F(Kelvamorr, PhaseZeroEndsWhenHealthTimesOneAndAHalfFallsBelowTheStart) {
  startBattle(KELVAMORR_TYPE);
  ASSERT_TRUE(gKelva.arena);
  EXPECT_EQ(bossesKelvamorr(), boss);
  EXPECT_EQ(gBossPhase, 0);
  const float start = gKelva.startHealth;
  ASSERT_FLOAT_EQ(start, 250.0f) << "the character's combat level";
  struct Case {
    float before;
    int phase;
  } cases[] = {{178, 0}, {177, 0}, {176, 1}};  // a blow takes 10: 252, 250.5, 249 against 250
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    boss->health = c.before;
    EXPECT_EQ(blow(), 1);
    EXPECT_NEAR(boss->health, c.before - 10, 0.2f);
    EXPECT_EQ(gBossPhase, c.phase);
    frames(1);
  }
  EXPECT_EQ(traced("sound kelvavoice4").size(), 1u);
  // Phase 1: blows bounce off.
  frames(1);
  const float h = boss->health;
  EXPECT_EQ(blow(), 0);
  EXPECT_FLOAT_EQ(boss->health, h);
}

TEST_F(Kelvamorr, HeRegeneratesOneAndAHalfASecondUpToTheStartLessTheSceneryDamage) {
  startBattle(KELVAMORR_TYPE);
  const float start = gKelva.startHealth;
  boss->health = start - 10;
  frames(120);
  EXPECT_NEAR(boss->health, start - 7, 0.1f);
  frames(600);
  EXPECT_FLOAT_EQ(boss->health, start) << "never past the start";
  gKelva.damage = 4;  // what the scenery took off
  boss->health = start - 6;
  frames(600);
  EXPECT_FLOAT_EQ(boss->health, start - 4) << "capped at the start less the damage";
}

// Phase 1 in the corridor: the truck run gives up after 4 s, he takes up the barrel, faces the
// hero, throws, and below the arena's floor height it bursts at once beside him.
class KelvamorrBarrel : public KelvamorrWorld {
 protected:
  float leapMotion = 0;  // the leap animation's ground motion
  void toPhaseOne(float health) {
    startBattle(KELVAMORR_TYPE, 100.0f, leapMotion);
    showHud(true);
    pinHero(19, 0);
    boss->health = 150;
    blow();
    ASSERT_EQ(gBossPhase, 1);
    boss->health = health;
  }
  bool runUntil(const std::string& state, int limit) {
    for (int i = 0; i < limit; ++i) {
      frames(1);
      if (name(boss) == state) return true;
    }
    return false;
  }
};

struct BarrelCase {
  float health;
  int phase;
};
class KelvamorrBarrelBurst : public KelvamorrBarrel, public ::testing::WithParamInterface<BarrelCase> {};
TEST_P(KelvamorrBarrelBurst, ABarrelBurstingNearAWeakBossStartsPhaseTwoAndNotNearAStrongOne) {
  const BarrelCase& c = GetParam();
  toPhaseOne(c.health);
  ASSERT_TRUE(runUntil("kelvaBarrelSwing", 1200)) << name(boss);
  ASSERT_TRUE(gKelva.flags & KELVA_HOLDS_BARREL);
  ASSERT_TRUE(runUntil("kelvaKnockDown", 120)) << name(boss);
  EXPECT_FALSE(gKelva.flags & KELVA_BARREL_FLYING);
  EXPECT_NEAR(gKelva.damage, 112.5f, 0.01f);
  EXPECT_EQ(gBossPhase, c.phase);
  EXPECT_FALSE(traced("effect metalshatter").empty());
}
// He regenerates about 15 before the burst, which takes 112.5 (the panel triples it): about
// 52.5 x 8 = 420 and 22.5 x 8 = 180 against the start of 250.
INSTANTIATE_TEST_SUITE_P(Health, KelvamorrBarrelBurst, ::testing::Values(BarrelCase{150, 1}, BarrelCase{120, 2}));

struct LeapCase {
  float distance;
  bool airborne;
  float damage;
};
class KelvamorrLeap : public KelvamorrBarrel, public ::testing::WithParamInterface<LeapCase> {};
TEST_P(KelvamorrLeap, TheLeapLandingCostsTheHeroByHisDistanceAndNothingInTheAir) {
  const LeapCase& c = GetParam();
  toPhaseOne(120);
  pinHero(10, 0);  // farther than 4.0: the leap
  ASSERT_TRUE(runUntil("kelvaKnockDown", 1400)) << name(boss);
  ASSERT_EQ(gBossPhase, 2);
  ASSERT_TRUE(runUntil("kelvaLeap", 600)) << name(boss);
  pinHero(gKelva.leapTarget.x + c.distance, gKelva.leapTarget.z);
  hero->health = hero->maxHealth = 1000;
  for (int i = 0; i < 600 && name(boss) == "kelvaLeap"; ++i) {
    if (c.airborne) hero->ai->aiFlags |= CS_AI_AIRBORNE;
    frames(1);
  }
  hero->ai->aiFlags &= ~CS_AI_AIRBORNE;
  EXPECT_NE(name(boss), "kelvaLeap");
  EXPECT_NEAR(1000.0f - hero->health, c.damage, 0.5f);
}
// (3.5 - d) x 28.57: 100 at the point, 50 at 1.75, nothing at 3.5 or in the air.
INSTANTIATE_TEST_SUITE_P(Distance, KelvamorrLeap,
                         ::testing::Values(LeapCase{0, false, 100.0f}, LeapCase{1.75f, false, 50.0f},
                                           LeapCase{3.5f, false, 0}, LeapCase{0, true, 0}));

// The leap's speed: the distance to the hero over the animation's ground motion, and unscaled
// when the animation has none (no division by its length).
class KelvamorrLeapScale : public KelvamorrBarrel, public ::testing::WithParamInterface<float> {};
TEST_P(KelvamorrLeapScale, TheLeapCoversTheDistanceByItsGroundMotionAndPlaysUnscaledWithout) {
  leapMotion = GetParam();
  toPhaseOne(120);
  pinHero(10, 0);
  ASSERT_TRUE(runUntil("kelvaKnockDown", 1400)) << name(boss);
  ASSERT_TRUE(runUntil("kelvaLeap", 600)) << name(boss);
  const xmathVector b = where(boss), h = where(hero);
  const float d = std::sqrt((b.x - h.x) * (b.x - h.x) + (b.z - h.z) * (b.z - h.z));
  if (leapMotion > 0) EXPECT_NEAR(boss->ai->rootScaleH, d / leapMotion, 0.1f);
  else EXPECT_FLOAT_EQ(boss->ai->rootScaleH, 1.0f);
  EXPECT_TRUE(std::isfinite(boss->ai->rootScaleH));
}
INSTANTIATE_TEST_SUITE_P(Motion, KelvamorrLeapScale, ::testing::Values(0.0f, 2.0f));

TEST_F(Kelvamorr, GrowlsAndTauntsNeverRepeatAndEachVoiceLinePlaysOnce) {
  startBattle(KELVAMORR_TYPE);
  for (uint32_t seed : {1u, 7u, 86u}) {
    effectsSeedRandom(seed);
    int32_t lastGrowl = -1, lastTaunt = -1;
    for (int i = 0; i < 200; ++i) {
      const int32_t g = kelvaGrowl(), t = kelvaPickTaunt();
      EXPECT_NE(g, lastGrowl);
      EXPECT_NE(t, lastTaunt);
      EXPECT_TRUE(g >= 0 && g < 8);
      EXPECT_TRUE(t >= 0 && t < 11);
      lastGrowl = g, lastTaunt = t;
    }
  }
  trace.clear();
  for (int round = 0; round < 2; ++round)
    for (int32_t line = 0; line < 9; ++line) kelvaVoiceLine(line);
  EXPECT_EQ(traced("sound kelvavoice").size(), 9u);
}
}  // namespace

namespace {
TEST(KelvamorrTables, BothBattlesAreTheirTypesDefinitionsAndPassTheChecker) {
  EXPECT_EQ(controlStateDefFor(KELVAMORR_TYPE), &gKelvamorrDef);
  EXPECT_EQ(controlStateDefFor(KELVAMORR68_TYPE), &gKelvamorr68Def);
  for (const CONTROL_STATE_DEF* d : {&gKelvamorrDef, &gKelvamorr68Def}) {
    char text[2048];
    EXPECT_EQ(controlStateCheckDefinition(d, text, sizeof text), 0) << d->name << ": " << text;
  }
}
}  // namespace
