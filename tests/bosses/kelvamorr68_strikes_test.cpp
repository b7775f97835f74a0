// Kelvamorr's takedowns in the final battle: when each is offered, the front grab's drive into the
// scenery and its impact, the rear takedown's slam, the slam into the lowered tank counting as a
// tank hit, the finishing takedown's defeat, and the nine scripted lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bosses/kelvamorr68_world.h"
#include "ai/SUPP.h"
#include "ai/harek.h"
#include "ai/harekseqneeds.h"
#include "ai/soldierFight.h"
#include "frontend/hud.h"
#include "level/destruct.h"
#include "level/levelobj.h"
#include "render/object.h"

namespace {
using kelvamorr68_world::Kelvamorr68;
constexpr float kPi = 3.14159265f;

// The lines of the trace, in the order given (each after the one before).
::testing::AssertionResult inTraceOrder(const std::vector<std::string>& trace, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& l : lines) {
    size_t i = at;
    while (i < trace.size() && trace[i] != l) ++i;
    if (i == trace.size()) return ::testing::AssertionFailure() << "\"" << l << "\" missing or out of order";
    at = i + 1;
  }
  return ::testing::AssertionSuccess();
}
xmathVector fwdOf(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[8], m[9], m[10]};
}

class Kelvamorr68Strikes : public Kelvamorr68 {
 protected:
  // The battle with the boss in the corridor's second room, facing +x.
  void startInCorridor() {
    startFinal();
    pinHero(12, 0);
    frames(10);
    stand(16, 0, kPi / 2);
  }
  void stand(float x, float z, float heading) { place(boss, x, z, heading); }
  // The hero at a point with a heading, held there; locked on to the boss as the lock-on does.
  void heroAt(float x, float z, float heading) {
    place(hero, x, z, heading);
    pinHero(x, z);
    harekSetTarget(hero, boss);
  }
  // What the hero's strike code is offered now (asking takes nothing), null none.
  const CONTROL_STATE* offered() {
    const CS_CALLBACK* q = controlStateCallback(boss->ai->stateDef->heroQuery, CS_CB_DEF_HERO_QUERY);
    const CONTROL_TRANSITION asked{};
    return q ? q->heroQuery(hero, &asked) : nullptr;
  }
  // The hero takes the takedown on offer: the strike code's last step puts him in its state.
  const CONTROL_STATE* take(bool enter = true) {
    const CS_CALLBACK* q = controlStateCallback(boss->ai->stateDef->heroQuery, CS_CB_DEF_HERO_QUERY);
    const CONTROL_STATE* s = q ? q->heroQuery(hero, nullptr) : nullptr;
    if (s && enter) controlStateSet(hero, s, 0);
    return s;
  }
  LEVEL_OBJECT* piece(float x, float z) {
    xmathMatrix m;
    xmathTranslationMatrix(&m, x, 0.0f, z);
    LEVEL_OBJECT* o = destructCreate(DESTRUCT_PIECE, &propModels.at("crate1_3")->model, &m, 1, nullptr);
    if (o) destructAddToRoom(1, o, nullptr);  // listed in the corridor's room, as the level's build lists it
    return o;
  }
  static bool broken(LEVEL_OBJECT* o) {
    const DESTRUCT_PART* p = destructPartOf(o);
    return p && p->state == DESTRUCT_BROKEN;
  }
  // The rear takedown taken: the hero's first state grabs him into the state the battle answers
  // (on the hero's root: the generated hero lacks the bone the real one holds him by).
  void takeRear() {
    ASSERT_EQ(take(false), &harekKelvamorrSeq15000);
    const CONTROL_STATE* grabbed = bossHeroGrabState(HAREK_SEQ_KELVAMORR, 0);
    ASSERT_EQ(grabbed, &kelva68RearGrabbed);
    suppGrabCharacter(hero, boss, grabbed, 0, 0);
  }
  // The lines of the trace from the index on.
  std::vector<std::string> since(size_t from, const std::string& text) const {
    std::vector<std::string> out;
    for (size_t i = from; i < trace.size(); ++i)
      if (trace[i].rfind(text, 0) == 0) out.push_back(trace[i]);
    return out;
  }
};

// ---- when each takedown is offered ----
struct OfferCase {
  const char* label;
  const char* bossState;  // "taunt", "recover", "dazed", "dying", "carry" (a crate), "tankhit"
  float along, side;      // the hero's place from the boss, along his facing and to his side
  float heroTurn;         // the hero's heading less the boss's
  bool rage, carrying;
  const char* want;       // "front", "rear", "finish" or "" none
};
class Kelvamorr68Offer : public Kelvamorr68Strikes, public ::testing::WithParamInterface<OfferCase> {};
TEST_P(Kelvamorr68Offer, EachTakedownIsOfferedOnlyInItsConditions) {
  const OfferCase& c = GetParam();
  startInCorridor();
  frames(8 * 60 + 10);  // the rear takedown waits 8 s from the battle's start
  const float heading = kPi / 2;  // facing +x
  stand(16, 0, heading);
  const std::string st = c.bossState;
  const CONTROL_STATE* s = st == "taunt"     ? &kelva68Taunt
                           : st == "recover" ? &kelva68Recover
                           : st == "dazed"   ? &kelva68Dazed
                           : st == "dying"   ? &kelva68Dying
                           : st == "carry"   ? &kelva68CrateCarry
                                             : &kelva68TankHit;
  controlStateSet(boss, s, 0);
  float h = heading + c.heroTurn;
  while (h < 0) h += 2 * kPi;
  heroAt(16 + c.along, c.side, h);
  hero->ai->rageActive = c.rage;
  if (c.carrying) {
    LEVEL_OBJECT* crate = prop("crate1_3");
    ASSERT_NE(crate, nullptr);
    // In his hands, as a carried object is worn.
    objectWearOnBone(boss->sceneObject, 0, crate->sceneObject);
    crate->flags |= LOBJ_CARRIED;
    gKelva68.crate = crate;
    gKelva68.crateSerial = crate->serial;
    gKelva68.carrying = true;
  }
  frames(1);
  ASSERT_EQ(boss->ai->currentState, s) << name(boss);
  const std::string want = c.want;
  const CONTROL_STATE* expected = want == "rear" ? &harekKelvamorrSeq15000 : want.empty() ? nullptr : &harekGrabHold;
  EXPECT_EQ(offered(), expected);
  EXPECT_EQ(gStrikeTargetFrontObject, want.empty() ? nullptr : boss) << "the strike prompt";
  if (!want.empty()) {
    EXPECT_EQ(gKelva68.strikeKind, want == "front"  ? KELVA68_STRIKE_FRONT
                                   : want == "rear" ? KELVA68_STRIKE_REAR
                                                    : KELVA68_STRIKE_FINISH);
  }
  hero->ai->rageActive = false;
}
INSTANTIATE_TEST_SUITE_P(
    Conditions, Kelvamorr68Offer,
    ::testing::Values(
        OfferCase{"frontAtTheTaunt", "taunt", 0.8f, 0, kPi, false, false, "front"},
        OfferCase{"frontTooFar", "taunt", 1.2f, 0, kPi, false, false, ""},
        OfferCase{"frontHeroLooksAside", "taunt", 0.8f, 0, kPi / 2, false, false, ""},
        OfferCase{"frontBossLooksAside", "taunt", 0.0f, 0.8f, 3 * kPi / 2, false, false, ""},
        OfferCase{"frontOutsideTheTaunt", "recover", 0.8f, 0, kPi, false, false, ""},
        OfferCase{"frontInRage", "taunt", 0.8f, 0, kPi, true, false, ""},
        OfferCase{"frontCarrying", "carry", 0.8f, 0, kPi, false, true, ""},
        OfferCase{"rearBehind", "recover", -1.0f, 0, 0, false, false, "rear"},
        OfferCase{"rearAtTheTaunt", "taunt", -1.9f, 0, 0, false, false, "rear"},
        OfferCase{"rearTooClose", "recover", -0.4f, 0, 0, false, false, ""},
        OfferCase{"rearTooFar", "recover", -2.1f, 0, 0, false, false, ""},
        OfferCase{"rearFacingHim", "recover", -1.0f, 0, kPi, false, false, ""},
        OfferCase{"rearAside", "recover", -0.6f, 0.9f, 0, false, false, ""},
        OfferCase{"rearInRage", "recover", -1.0f, 0, 0, true, false, ""},
        OfferCase{"rearDazed", "dazed", -1.0f, 0, 0, false, false, ""},
        OfferCase{"rearInATankHit", "tankhit", -1.0f, 0, 0, false, false, ""},
        OfferCase{"rearCarrying", "carry", -1.0f, 0, 0, false, true, ""},
        OfferCase{"finishBehindHim", "dying", -1.0f, 0, 0, false, false, "finish"},
        OfferCase{"finishNearThePoint", "dying", -1.9f, 0, kPi, false, false, "finish"},
        OfferCase{"finishBeyondThePoint", "dying", -2.1f, 0, 0, false, false, ""},
        OfferCase{"finishInFront", "dying", 1.0f, 0, kPi, false, false, ""},
        OfferCase{"finishInRage", "dying", -1.0f, 0, 0, true, false, ""}),
    [](const ::testing::TestParamInfo<OfferCase>& i) { return std::string(i.param.label); });

TEST_F(Kelvamorr68Strikes, TheRearTakedownWaitsEightSecondsFromTheLast) {
  startInCorridor();
  frames(60);
  controlStateSet(boss, &kelva68Recover, 0);
  heroAt(15, 0, kPi / 2);
  frames(1);
  EXPECT_EQ(offered(), nullptr) << "a second into the battle";
  for (int i = 0; i < 8 * 60 && !offered(); ++i) {
    stand(16, 0, kPi / 2);
    controlStateSet(boss, &kelva68Recover, 0);
    frames(1);
  }
  EXPECT_EQ(offered(), &harekKelvamorrSeq15000);
  EXPECT_GE(gWorldTime - gKelva68.lastStrike, 8.0f - 0.05f);
  EXPECT_LT(gWorldTime - gKelva68.lastStrike, 8.0f + 0.05f);
}

// ---- the front grab ----
// Seized at his taunt, he is held, then driven into a wall: the wall's impact breaks what stands
// within 5.0 of him, deals 40 and hurts him aloud, with the dust and the shock.
TEST_F(Kelvamorr68Strikes, TheFrontGrabDrivesHimIntoTheWallAndTheImpactHurtsHimForty) {
  solid(toollib::kelvamorrTallBlock());
  startInCorridor();
  controlStateSet(boss, &kelva68Taunt, 0);
  heroAt(16.8f, 0, 3 * kPi / 2);
  frames(1);
  ASSERT_EQ(offered(), &harekGrabHold);
  boss->health = 90;
  ASSERT_EQ(take(), &harekGrabHold);
  EXPECT_EQ(offered(), nullptr) << "taking clears the offer";
  pinned = false;
  frames(1);
  EXPECT_EQ(name(boss), "kelva68Held");
  for (int i = 0; i < 300 && name(boss) != "kelva68Driven"; ++i) frames(1);
  ASSERT_EQ(name(boss), "kelva68Driven");
  // The wall 0.3 ahead of him on the drive's heading, a piece beside it and another far off.
  const float dx = std::sin(gKelva68.driveHeading), dz = std::cos(gKelva68.driveHeading);
  const float face = std::fmin(std::fabs(dx) > 1e-3f ? 0.5f / std::fabs(dx) : 1e9f,
                               std::fabs(dz) > 1e-3f ? 0.5f / std::fabs(dz) : 1e9f);
  const xmathVector b = where(boss);
  ASSERT_NE(makeSolid("kelvawall", b.x + dx * (face + 0.3f), 0, b.z + dz * (face + 0.3f)), nullptr);
  LEVEL_OBJECT* near = piece(b.x - dz * 1.5f, b.z + dx * 1.5f);
  LEVEL_OBJECT* far = piece(b.x - dx * 7.0f, b.z - dz * 7.0f);
  ASSERT_NE(near, nullptr);
  ASSERT_NE(far, nullptr);
  const size_t mark = trace.size();
  for (int i = 0; i < 600 && name(boss) == "kelva68Driven"; ++i) frames(1);
  ASSERT_EQ(name(boss), "kelva68HitHigh") << "a wall meets him high";
  EXPECT_NEAR(boss->health, 50.0f, 1.0f) << "40 damage (regeneration adds at most a point)";
  EXPECT_TRUE(broken(near)) << "within 5.0";
  EXPECT_FALSE(broken(far));
  EXPECT_EQ(since(mark, "head 3").size(), 1u);
  EXPECT_EQ(since(mark, "sound kelvahurt").size(), 1u);
  EXPECT_EQ(since(mark, "sound explosion").size(), 1u);
  EXPECT_EQ(since(mark, "effect dustslam").size(), 2u) << "the wall's and the impact's";
  EXPECT_EQ(since(mark, "effect m1plasterdust").size(), 1u);
  EXPECT_EQ(since(mark, "shake").size(), 1u);
  for (int i = 0; i < 300 && name(boss) != "kelva68Stalk" && name(boss) != "kelva68Stance"; ++i) frames(1);
  EXPECT_TRUE(inTraceOrder(trace, {"boss: kelva68Held", "boss: kelva68Driven", "boss: kelva68HitHigh",
                                   "boss: kelva68DrivenRecover"}));
  EXPECT_TRUE(name(boss) == "kelva68Stalk" || name(boss) == "kelva68Stance") << "back to his fight: " << name(boss);
}

// A low obstacle stops the drive at his knees: what stands within 3.0 breaks at once, and he
// takes the low impact; near his last points the impact leaves him one.
TEST_F(Kelvamorr68Strikes, ALowObstacleStopsTheDriveLowAndTheImpactNeverKills) {
  solid(toollib::kelvamorrLowBlock());
  startInCorridor();
  controlStateSet(boss, &kelva68Taunt, 0);
  heroAt(16.8f, 0, 3 * kPi / 2);
  frames(1);
  ASSERT_EQ(take(), &harekGrabHold);
  pinned = false;
  for (int i = 0; i < 300 && name(boss) != "kelva68Driven"; ++i) frames(1);
  ASSERT_EQ(name(boss), "kelva68Driven");
  boss->health = 30;
  const float dx = std::sin(gKelva68.driveHeading), dz = std::cos(gKelva68.driveHeading);
  const float face = std::fmin(std::fabs(dx) > 1e-3f ? 0.5f / std::fabs(dx) : 1e9f,
                               std::fabs(dz) > 1e-3f ? 0.5f / std::fabs(dz) : 1e9f);
  const xmathVector b = where(boss);
  ASSERT_NE(makeSolid("kelvalowblock", b.x + dx * (face + 0.3f), 0, b.z + dz * (face + 0.3f)), nullptr);
  LEVEL_OBJECT* near = piece(b.x - dz * 1.5f, b.z + dx * 1.5f);
  bool brokenWhileDriven = false;
  for (int i = 0; i < 600 && name(boss) == "kelva68Driven"; ++i) {
    frames(1);
    if (name(boss) == "kelva68Driven" && broken(near)) brokenWhileDriven = true;
  }
  ASSERT_EQ(name(boss), "kelva68HitLow");
  EXPECT_TRUE(broken(near));
  EXPECT_TRUE(brokenWhileDriven || traced("boss: kelva68HitLow").size() == 1u);
  EXPECT_GE(boss->health, 1.0f) << "the scenery never finishes him";
  EXPECT_LE(boss->health, 2.0f);
}

// Facing the lowered tank from beyond 5.0, the hero turns both towards it and drives him at it
// (the drive in the tank's box is a tank hit, as the battle's own tests show).
TEST_F(Kelvamorr68Strikes, TheFrontGrabFacingTheLoweredTankDrivesHimAtIt) {
  startFinal();
  pinHero(12, 0);
  lowerTank();
  // Both 6 from the tank's centre on its open side, the hero facing him and the tank.
  place(boss, 129.0f, -1.5f, kPi);
  for (xmathMatrix& m : boss->sceneObject->placement) m.m[13] = -5.0f;
  controlStateSet(boss, &kelva68Taunt, 0);
  place(hero, 129.0f, -2.3f, 0.1f);
  for (xmathMatrix& m : hero->sceneObject->placement) m.m[13] = -5.0f;
  pinned = false;
  harekSetTarget(hero, boss);
  frames(1);
  ASSERT_EQ(offered(), &harekGrabHold);
  ASSERT_EQ(take(), &harekGrabHold);
  EXPECT_NEAR(fwdOf(hero).z, 1.0f, 0.02f) << "turned to the tank";
  EXPECT_NEAR(fwdOf(boss).z, 1.0f, 0.02f);
  EXPECT_TRUE(gKelva68.driveToTank);
  for (int i = 0; i < 300 && name(boss) != "kelva68Driven"; ++i) frames(1);
  ASSERT_EQ(name(boss), "kelva68Driven");
  EXPECT_NEAR(std::sin(gKelva68.driveHeading), 0.0f, 0.05f);
  EXPECT_GT(std::cos(gKelva68.driveHeading), 0.99f);
}

// ---- the rear takedown ----
// Grabbed from behind facing the corridor's wall within reach, the hero slams him into it: the
// slam's impact is the front grab's.
TEST_F(Kelvamorr68Strikes, TheRearTakedownSlamsHimIntoTheWallAhead) {
  solid(toollib::kelvamorrTallBlock());
  startInCorridor();
  frames(8 * 60 + 10);
  ASSERT_NE(makeSolid("kelvawall", 16.0f, 0, 4.0f), nullptr);
  stand(16, 0, 0.001f);  // facing +z, the wall 3.5 ahead
  controlStateSet(boss, &kelva68Recover, 0);
  heroAt(16, -1.0f, 0.001f);
  frames(1);
  ASSERT_EQ(offered(), &harekKelvamorrSeq15000);
  EXPECT_TRUE(kelva68SomethingAhead(boss));
  boss->health = 90;
  watch(hero, "hero");
  const size_t mark = trace.size();
  takeRear();
  EXPECT_EQ(name(boss), "kelva68RearGrabbed");
  pinned = false;
  for (int i = 0; i < 600 && name(boss) != "kelva68RearImpact"; ++i) frames(1);
  ASSERT_EQ(name(boss), "kelva68RearImpact");
  EXPECT_NEAR(boss->health, 50.0f, 1.0f);
  EXPECT_EQ(since(mark, "head 3").size(), 1u);
  EXPECT_EQ(since(mark, "effect m1plasterdust").size(), 1u);
  EXPECT_EQ(since(mark, "shake").size(), 1u);
  for (int i = 0; i < 300 && name(boss) != "kelva68Stalk" && name(boss) != "kelva68Stance"; ++i) frames(1);
  EXPECT_TRUE(inTraceOrder(trace, {"boss: kelva68RearSlam", "boss: kelva68RearImpact",
                                   "boss: kelva68RearRecover"}));
  EXPECT_TRUE(traced("boss: kelva68RearLetGo").empty());
  EXPECT_EQ(hero->grabLink, nullptr) << "let go at the end";
}

// With the tank lowered, a hero facing +z turns both towards it; facing away from +z, neither turns.
TEST_F(Kelvamorr68Strikes, TheRearTakedownTurnsBothToTheLoweredTankWhenTheHeroFacesPlusZ) {
  startFinal();
  lowerTank();
  for (float heroHeading : {0.3f, kPi / 2 + 0.2f}) {
    SCOPED_TRACE(heroHeading);
    frames(8 * 60 + 10);
    boss->health = 60;
    stand(16, 0, heroHeading);
    controlStateSet(boss, &kelva68Recover, 0);
    heroAt(16 - std::sin(heroHeading), -std::cos(heroHeading), heroHeading);
    frames(1);
    ASSERT_TRUE(gKelva68.tankUsable);
    ASSERT_EQ(take(false), &harekKelvamorrSeq15000);
    const bool turned = heroHeading < 1.0f;  // only the first faces within 60 degrees of +z
    // The tank's centre lies along (113, 7.35) from them.
    const float l = std::sqrt(113.0f * 113.0f + 7.35f * 7.35f);
    const float tx = 113.0f / l, tz = 7.35f / l;
    for (LEVEL_OBJECT* o : {hero, boss}) {
      const xmathVector f = fwdOf(o);
      if (turned) {
        EXPECT_NEAR(f.x, tx, 0.05f);
        EXPECT_NEAR(f.z, tz, 0.05f);
      } else {
        EXPECT_NEAR(f.x, std::sin(heroHeading), 0.01f);
        EXPECT_NEAR(f.z, std::cos(heroHeading), 0.01f);
      }
    }
    controlStateSet(boss, &kelva68Recover, 0);
  }
}

// With nothing within reach ahead the hero lets him go unhurt.
TEST_F(Kelvamorr68Strikes, TheRearTakedownWithNothingAheadLetsHimGo) {
  startInCorridor();
  frames(8 * 60 + 10);
  stand(11, 0, kPi / 2);  // facing +x down the corridor's length
  controlStateSet(boss, &kelva68Recover, 0);
  heroAt(10.0f, 0, kPi / 2);
  frames(1);
  ASSERT_FALSE(kelva68SomethingAhead(boss));
  takeRear();
  boss->health = 90;
  pinned = false;
  watch(hero, "hero");
  for (int i = 0; i < 600 && name(boss) != "kelva68RearLetGo"; ++i) frames(1);
  ASSERT_EQ(name(boss), "kelva68RearLetGo");
  EXPECT_TRUE(traced("boss: kelva68RearSlam").empty());
  EXPECT_GE(boss->health, 90.0f) << "unhurt";
  EXPECT_EQ(hero->grabLink, nullptr) << "let go";
}

// The slam into the lowered tank is a tank hit; the soldiers' thrown states are too.
struct SlamCase {
  const char* label;
  const CONTROL_STATE* state;
};
class Kelvamorr68Slam : public Kelvamorr68Strikes, public ::testing::WithParamInterface<SlamCase> {};
TEST_P(Kelvamorr68Slam, ThrownOrSlammedIntoTheLoweredTankHeBreaksIt) {
  startFinal();
  lowerTank();
  boss->health = 0.9f * start;
  placeAt(129.0f, -5.0f, 6.35f);
  controlStateSet(boss, GetParam().state, 0);
  frames(2);
  EXPECT_EQ(gKelva68.damageLevel, 1);
  EXPECT_NEAR(boss->health, 0.75f * start, 1.0f) << "capped";
  EXPECT_EQ(name(boss), "kelva68TankHit");
}
INSTANTIATE_TEST_SUITE_P(States, Kelvamorr68Slam,
                         ::testing::Values(SlamCase{"rearSlam", &kelva68RearSlam}, SlamCase{"thrown", &fightState58},
                                           SlamCase{"throw", &fightState62}),
                         [](const ::testing::TestParamInfo<SlamCase>& i) { return std::string(i.param.label); });

// Slammed into the lowered tank in the hero's hands, he leaves them for the tank hit.
TEST_F(Kelvamorr68Strikes, TheRearSlamIntoTheLoweredTankTakesHimOutOfTheHerosHands) {
  startFinal();
  lowerTank();
  boss->health = 0.9f * start;
  place(hero, 129.0f, 5.35f, 0.001f);
  for (xmathMatrix& m : hero->sceneObject->placement) m.m[13] = -5.0f;
  pinned = false;
  placeAt(129.0f, -5.0f, 6.35f);
  suppGrabCharacterInPlace(hero, boss, &kelva68RearSlam, 0, 0, 1);
  ASSERT_EQ(hero->grabLink, boss);
  frames(2);
  EXPECT_EQ(gKelva68.damageLevel, 1);
  EXPECT_EQ(name(boss), "kelva68TankHit");
  EXPECT_EQ(hero->grabLink, nullptr);
}

TEST_F(Kelvamorr68Strikes, OutOfTheTankBoxTheSlamBreaksNothing) {
  startFinal();
  lowerTank();
  placeAt(129.0f, -5.0f, 12.0f);
  controlStateSet(boss, &kelva68RearSlam, 0);
  frames(2);
  EXPECT_EQ(gKelva68.damageLevel, 0);
}

// ---- the finishing takedown ----
TEST_F(Kelvamorr68Strikes, TheFinishingTakedownDefeatsHimAfterFourSeconds) {
  startFinal();
  smashThrice();
  ASSERT_TRUE(gKelva68.killed);
  for (int i = 0; i < 900 && name(boss) != "kelva68Dying"; ++i) frames(1);
  ASSERT_EQ(name(boss), "kelva68Dying");
  // He lies in the corridor; a piece within 15 and one beyond.
  stand(16, 0, kPi / 2);
  LEVEL_OBJECT* near = piece(16, 4.0f);
  LEVEL_OBJECT* far = piece(0.5f, 0);  // the first room, 15.5 off
  heroAt(15.0f, 0, kPi / 2);
  frames(1);
  ASSERT_EQ(offered(), &harekGrabHold);
  ASSERT_EQ(gKelva68.strikeKind, KELVA68_STRIKE_FINISH);
  ASSERT_EQ(take(), &harekGrabHold);
  pinned = false;
  frames(1);
  EXPECT_EQ(name(boss), "kelva68Finish");
  EXPECT_EQ(hero->ai->target, nullptr) << "the hero's target cleared";
  EXPECT_FALSE(gBossHudFlags & 1u) << "his panel removed";
  int at = 0;
  for (; at < 600 && name(boss) == "kelva68Finish"; ++at) {
    EXPECT_TRUE(traced("dog tags").empty()) << at;
    frames(1);
  }
  EXPECT_NEAR(at, 4 * 60, 2);
  EXPECT_EQ(name(boss), "kelva68Dead");
  EXPECT_EQ(traced("dog tags").size(), 1u) << "beaten once";
  EXPECT_EQ(traced("trigger 31").size(), 1u);
  EXPECT_TRUE(broken(near));
  EXPECT_FALSE(broken(far));
  frames(120);
  EXPECT_EQ(name(boss), "kelva68Dead") << "he stays dead";
  EXPECT_EQ(offered(), nullptr);
}

// ---- the scripted lines ----
TEST_F(Kelvamorr68Strikes, TheNineScriptedLinesComeOnceEachInOrder) {
  startInCorridor();
  for (int k = 0; k < 11; ++k) {
    SCOPED_TRACE(k);
    stand(16, 0, kPi / 2);
    controlStateSet(boss, &kelva68Taunt, 0);
    heroAt(16.8f, 0, 3 * kPi / 2);
    frames(1);
    ASSERT_EQ(take(), &harekGrabHold) << name(boss);
    pinned = false;
    for (int i = 0; i < 900 && name(boss) != "kelva68Driven"; ++i) frames(1);
    boss->health = 90;
    controlStateSet(boss, &kelva68Recover, 0);
    frames(2);
  }
  std::vector<std::string> lines = traced("sound kelvaline");
  ASSERT_EQ(lines.size(), 9u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(lines[size_t(i)], "sound kelvaline" + std::to_string(i));
}
}  // namespace
