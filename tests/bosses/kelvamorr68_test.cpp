// Kelvamorr's final battle in the boss world: the arena checks, the damage rule that never kills,
// the frame-counted regeneration by tank stage, the tank's lowering, its hits with their caps and
// the slow-motion kill, the failed check of a bad damage level, and the attack deck.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bosses/kelvamorr_world.h"
#include "core/main.h"
#include "support/fatal.h"

namespace {
using kelvamorr_world::KelvamorrWorld;

class Kelvamorr68 : public KelvamorrWorld {
 protected:
  // The boss of 100 in the tank's front box, the hero away in the corridor.
  void startFinal() {
    startBattle(KELVAMORR68_TYPE, 100.0f, 0, 129.0f, 6.35f);
    ASSERT_TRUE(gKelva68.arena) << gDebugText;
    start = float(gKelva68.startHealth);
    pinHero(2, 0);
  }
  // Drives him down below a quarter and waits for the tank to come down.
  void lowerTank() {
    boss->health = 20;
    for (int i = 0; i < 600 && gKelva68.hoist != KELVA68_HOIST_LOWERED; ++i) frames(1);
    ASSERT_EQ(gKelva68.hoist, KELVA68_HOIST_LOWERED);
    ASSERT_TRUE(gKelva68.tankUsable);
  }
  // He is driven (as the hero's front grab sends him) while he stands in the tank's box.
  void smash() {
    placeAt(129.0f, -5.0f, 6.35f);
    controlStateSet(boss, &kelva68Driven, 0);
    frames(2);
  }
  float start = 0;  // his health at the battle's start
  void placeAt(float x, float y, float z) {
    for (xmathMatrix& m : boss->sceneObject->placement) m.m[12] = x, m.m[13] = y, m.m[14] = z;
  }
};

struct PieceCase {
  const char* name;  // "" the arena rooms
  const char* message;
};
class Kelvamorr68Arena : public Kelvamorr68, public ::testing::WithParamInterface<PieceCase> {};
TEST_P(Kelvamorr68Arena, AMissingArenaPieceIsRefusedAndHeFightsPlainly) {
  const PieceCase& c = GetParam();
  if (*c.name) copies[c.name] = 0;
  else rooms68 = false;
  ::testing::internal::CaptureStderr();
  startBattle(KELVAMORR68_TYPE);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find(c.message), std::string::npos) << log;
  EXPECT_FALSE(gKelva68.arena);
  EXPECT_TRUE(boss->stateFlags & BOSS_FLAG);
  frames(30);
}
INSTANTIATE_TEST_SUITE_P(Messages, Kelvamorr68Arena,
                         ::testing::Values(PieceCase{"m1 hydro tank", "cannot find the hydro tank!"},
                                           PieceCase{"m1_hydrotank_hoist", "cannot find the three hydro tank hoists!"},
                                           PieceCase{"DOOR_ANI_S_O_FIGHTSHUT", "cannot find the fight door!"},
                                           PieceCase{"blowup_freaktube", "cannot find the freak tube!"},
                                           PieceCase{"", "cannot find an arena room model!"}));

TEST_F(Kelvamorr68, AnUnnamedCharacterOfTheTypeOnlyGetsTheBossFlags) {
  characterName = "someone else";
  startBattle(KELVAMORR68_TYPE);
  EXPECT_FALSE(gKelva68.arena);
  EXPECT_TRUE(boss->stateFlags & BOSS_FLAG);
}

TEST_F(Kelvamorr68, BlowsNeverTakeHisHealthBelowOne) {
  startFinal();
  struct Case {
    float before, after;
  } cases[] = {{50, 40}, {10.5f, 0.5f}, {10, 10}, {5, 5}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    controlStateSet(boss, &kelva68Default, 0);
    boss->health = c.before;
    EXPECT_EQ(blow(), 1);
    EXPECT_FLOAT_EQ(boss->health, c.after);
  }
}

TEST_F(Kelvamorr68, RegenerationIsCountedInFramesByTankStage) {
  startFinal();
  boss->health = start * 0.8f;
  frames(120);
  EXPECT_FLOAT_EQ(boss->health, start * 0.8f + 2) << "stage 0: one every 60 frames";
  boss->health = 20;
  frames(1);
  EXPECT_EQ(gKelva68.stage, 1) << "below a quarter";
  const float h = boss->health;
  frames(50);
  EXPECT_FLOAT_EQ(boss->health, h + 10.0f) << "stage 1: one every 5 frames";
  for (int i = 0; i < 2000 && gKelva68.stage == 1; ++i) frames(1);
  EXPECT_EQ(gKelva68.stage, 2) << "at half the start";
  EXPECT_NEAR(boss->health, start / 2, 1.0f);
  const float held = boss->health;
  frames(50);
  EXPECT_FLOAT_EQ(boss->health, held) << "stage 2 regenerates only at a quarter or less";
  boss->health = start / 4 - 5;
  frames(15);
  EXPECT_FLOAT_EQ(boss->health, start / 4 - 5 + 3) << "stage 2: one every 5 frames at a quarter or less";
  frames(100);
  EXPECT_GT(boss->health, start / 4);
  EXPECT_LE(boss->health, start / 4 + 1) << "and no further";
}

TEST_F(Kelvamorr68, EachSmashCapsHisHealthAndTheThirdKillsInSlowMotion) {
  startFinal();
  const float caps[2] = {0.75f * start, 0.5f * start};
  for (int hit = 0; hit < 2; ++hit) {
    SCOPED_TRACE(hit);
    lowerTank();
    boss->health = 0.9f * start;
    smash();
    EXPECT_EQ(gKelva68.damageLevel, hit + 1);
    EXPECT_NEAR(boss->health, caps[hit], 1.0f);
    EXPECT_FLOAT_EQ(gKelva68.healthCap, caps[hit]);
    EXPECT_FALSE(gKelva68.tankUsable) << "not again until lowered anew";
    EXPECT_EQ(name(boss), "kelva68TankHit");
    frames(120);
    for (int i = 0; i < 1200 && gKelva68.hoist != KELVA68_HOIST_UP; ++i) frames(1);
    ASSERT_EQ(gKelva68.hoist, KELVA68_HOIST_UP);
  }
  // From below the cap: at 20 the third smash still lowers the cap, and kills.
  lowerTank();
  smash();
  EXPECT_FLOAT_EQ(gKelva68.healthCap, 0.25f * start);
  EXPECT_EQ(gKelva68.damageLevel, 4);
  EXPECT_TRUE(gKelva68.killed);
  EXPECT_FLOAT_EQ(boss->health, 0.0f);
  EXPECT_FLOAT_EQ(gTimeScale, 0.2f);
  EXPECT_EQ(gKelva68.stage, 3);
  for (int i = 0; i < 600 && name(boss) == "kelva68TankHit"; ++i) frames(1);
  EXPECT_FLOAT_EQ(gTimeScale, 1.0f) << "restored on the reaction's exit";
  frames(2);
  EXPECT_EQ(name(boss), "kelva68Dying") << "no action point: the walk ends at once";
  EXPECT_FALSE(traced("effect mushroom").empty());
}

TEST_F(Kelvamorr68, ABadTankDamageLevelIsAFailedCheck) {
  startFinal();
  lowerTank();
  gKelva68.damageLevel = 3;  // forced: only the tank code sets it
  plat_set_fatal_hook(test_support::throw_fatal);
  EXPECT_FATAL(smash(), "Invalid gas tank damage level");
  plat_set_fatal_hook(test_support::throw_fatal);  // back to the tests' own hook
}

TEST_F(Kelvamorr68, NoAttackKindComesTwiceWithinACycle) {
  startFinal();
  placeAt(16, 0, 0);
  pinHero(19, 0);
  std::vector<int32_t> attacks;
  int32_t last = -1;
  std::string before = name(boss);
  for (int i = 0; i < 3000 && attacks.size() < 9; ++i) {
    frames(1);
    const std::string now = name(boss);
    if (now != before && (now == "kelva68Leap" || now == "kelva68Charge" || now == "kelva68Run")) {
      attacks.push_back(gKelva68.lastAttack);
    }
    before = now;
  }
  ASSERT_GE(attacks.size(), 3u);
  for (size_t i = 1; i < attacks.size(); ++i) EXPECT_NE(attacks[i], attacks[i - 1]) << i;
  EXPECT_NE(attacks[0], attacks[2]);
  (void)last;
}

TEST_F(Kelvamorr68, AThrownCrateAimsWhereTheHeroIsHeading) {
  startFinal();
  placeAt(10, 0, 0);
  boss->ai->heading = 1.5707964f;
  for (xmathMatrix& m : boss->sceneObject->placement) {
    m.m[8] = 1, m.m[9] = 0, m.m[10] = 0;
    m.m[0] = 0, m.m[2] = -1;
  }
  boss->ai->currentState = &kelva68Dying;  // he stands still
  for (int i = 0; i < 30; ++i) {
    pinHero(15, -1.0f + 0.05f * float(i));  // walking along +z at 3 a second
    frames(1);
  }
  const xmathVector aim = kelva68CrateTarget(boss);
  const xmathVector at = where(hero);
  EXPECT_GT(aim.z, at.z + 0.5f) << "ahead of him";
  EXPECT_NEAR(aim.x, at.x, 0.2f);
  EXPECT_NEAR(aim.y, at.y + 2.5f, 0.01f);
}
}  // namespace
