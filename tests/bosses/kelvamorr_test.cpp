// Kelvamorr's first battle in the boss world: the arena search and its messages, the phase
// thresholds of blows and of the barrel's explosion, the leap's landing, the regeneration and its
// cap, and the voice lines, growls and taunts. Blows reach him through his definition's hit
// callback as the melee hit test calls it; everything else runs in the main loop's passes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "bosses/kelvamorr_world.h"
#include "ai/harek.h"
#include "ai/harekseqneeds.h"
#include "ai/soldierFight.h"
#include "ai/unistate.h"
#include "bosses/bosses.h"
#include "core/platform/vyx/plat.h"
#include "psys/gobj.h"
#include "psys/shockwave.h"
#include "psys/swipetrail.h"
#include "render/model.h"
#include "render/shadow.h"
#include "render/world.h"

namespace {
using kelvamorr_world::KelvamorrWorld;

class Kelvamorr : public KelvamorrWorld {
 protected:
  // Frames until the rush's end takes its random stop (forced); false when 3000 pass without it.
  bool runToHisStop() {
    force({TAKE});
    for (int i = 0; i < 3000; ++i) {
      frames(1);
      if (name(boss) == "kelvaStop") return true;
    }
    return false;
  }
};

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
  // The truck run's dash shares the animation: the distance to the run-to spot over its motion,
  // twice as fast to the second truck.
  ASSERT_TRUE(runUntil("kelvaTruckDash", 900)) << name(boss);
  ASSERT_GE(gKelva.truck, 0);
  const xmathVector b0 = where(boss), r = gKelva.trucks[gKelva.truck].runTo;
  const float run = std::sqrt((b0.x - r.x) * (b0.x - r.x) + (b0.z - r.z) * (b0.z - r.z));
  if (leapMotion > 0) EXPECT_NEAR(boss->ai->rootScaleH, run / leapMotion * (gKelva.truck == 1 ? 2.0f : 1.0f), 0.1f);
  else EXPECT_FLOAT_EQ(boss->ai->rootScaleH, 1.0f);
  ASSERT_TRUE(runUntil("kelvaKnockDown", 1400)) << name(boss);
  ASSERT_TRUE(runUntil("kelvaLeap", 600)) << name(boss);
  const xmathVector b = where(boss), h = where(hero);
  const float d = std::sqrt((b.x - h.x) * (b.x - h.x) + (b.z - h.z) * (b.z - h.z));
  if (leapMotion > 0) EXPECT_NEAR(boss->ai->rootScaleH, d / leapMotion, 0.1f);
  else EXPECT_FLOAT_EQ(boss->ai->rootScaleH, 1.0f);
  EXPECT_TRUE(std::isfinite(boss->ai->rootScaleH));
}
INSTANTIATE_TEST_SUITE_P(Motion, KelvamorrLeapScale, ::testing::Values(0.0f, 2.0f));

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

// The melee grab: within reach he holds the hero, lifts, carries, slams and throws him, lets go and
// taunts.
TEST_F(Kelvamorr, TheGrabHoldsLiftsCarriesSlamsAndThrowsTheHeroThenTaunts) {
  startBattle(KELVAMORR_TYPE);
  watch(hero, "hero");
  pinHero(17.2f, 0);
  bool grab = false;
  for (int i = 0; i < 6000 && !grab; ++i) {
    frames(1);
    grab = name(boss) == "kelvaGrabHero";
  }
  ASSERT_TRUE(grab) << "one melee choice in four is the grab";
  pinned = false;
  for (int i = 0; i < 1200 && name(boss) != "kelvaTaunt"; ++i) frames(1);
  EXPECT_TRUE(inTraceOrder(trace, {"boss: kelvaGrabHero", "hero: harekKelvamorrSeq9810", "boss: kelvaGrabLift",
                                   "hero: harekKelvamorrSeq9812", "boss: kelvaCarry", "hero: harekKelvamorrSeq9813",
                                   "boss: kelvaSlam", "hero: harekKelvamorrSeq9814", "boss: kelvaThrowHero",
                                   "hero: harekKelvamorrSeq9815", "boss: kelvaLetGo", "boss: kelvaTaunt"}));
  EXPECT_EQ(boss->grabLink, nullptr) << "the hero left his hands";
  EXPECT_FALSE(traced("sound kelvalonggrowl").empty());
  EXPECT_EQ(traced("sound kelvavoice8").size(), 1u) << "the first taunt is the voice line";
  // The taunt plays the animation chosen on its entry.
  ASSERT_EQ(name(boss), "kelvaTaunt");
  const ANIM_INSTANCE* bg = objectFindAnimationInstance(boss->sceneObject, uint32_t(boss->ai->backgroundAnim));
  ASSERT_TRUE(bg && bg->animation);
  EXPECT_EQ(int32_t(bg->animation->id()), gKelva.tauntAnim);
  EXPECT_GE(gKelva.tauntAnim, 15100);
  EXPECT_LE(gKelva.tauntAnim, 15106);
}


// Held by the hero he is driven through the arena until his two rays (knees and full height)
// meet something: a wall or anything else high costs him 1/32 of his start with a ring from the
// wall, so does a block that only reaches his knees (his low impact); a fuel tank or a truck 1/8
// with a blast, and the tank its fires. What the scenery takes stays off his regeneration.
struct DriveCase {
  const char* obstacle;  // set a short way ahead of him as the run starts
  const char* impact;
  float share;
  const char* head;
  size_t fires;
  bool wave;
};
class KelvamorrDrive : public KelvamorrWorld, public ::testing::WithParamInterface<DriveCase> {};
TEST_P(KelvamorrDrive, HeldByTheHeroHeIsDrivenIntoTheSceneryAndHurtByWhatHisRaysMeet) {
  const DriveCase& c = GetParam();
  startBattle(KELVAMORR_TYPE);
  pinHero(17.0f, 0);
  const CS_CALLBACK* g = controlStateCallback(boss->ai->stateDef->grab, CS_CB_DEF_GRAB);
  ASSERT_NE(g, nullptr);
  g->grab(boss, hero, UNI_GRAB_HELD);  // as the hero's grab tells the one it takes
  frames(1);
  EXPECT_EQ(name(boss), "kelvaHeldByHero");
  EXPECT_EQ(traced("sound kelvavoice3").size(), 1u);
  for (int i = 0; i < 400 && name(boss) != "kelvaDriven"; ++i) frames(1);
  ASSERT_EQ(name(boss), "kelvaDriven");
  const std::string obstacle = c.obstacle;
  {
    // The obstacle's near face 0.3 ahead of him on his heading.
    float half[2] = {0.5f, 0.5f};
    for (const toollib::KelvamorrSolid& b : toollib::kelvamorrSolidProps())
      if (b.name == obstacle) half[0] = b.max[0], half[1] = b.max[2];
    const float dx = std::sin(gKelva.driveHeading), dz = std::cos(gKelva.driveHeading);
    const float face = std::fmin(std::fabs(dx) > 1e-3f ? half[0] / std::fabs(dx) : 1e9f,
                                 std::fabs(dz) > 1e-3f ? half[1] / std::fabs(dz) : 1e9f);
    const xmathVector b = where(boss);
    ASSERT_NE(makeSolid(obstacle, b.x + dx * (face + 0.3f), 0, b.z + dz * (face + 0.3f)), nullptr);
  }
  const float start = gKelva.startHealth, before = boss->health;
  const xmathVector from = where(boss);
  for (int i = 0; i < 600 && name(boss) == "kelvaDriven"; ++i) frames(1);
  ASSERT_EQ(name(boss), c.impact);
  const xmathVector to = where(boss);
  EXPECT_GT(std::fabs(to.x - from.x) + std::fabs(to.z - from.z), 0.1f) << "he was driven";
  EXPECT_NEAR(gKelva.damage, start * c.share, 0.01f);
  EXPECT_NEAR(boss->health, before - start * c.share, 0.1f);
  EXPECT_FALSE(traced(c.head).empty());
  EXPECT_EQ(traced("effect firedrop").size(), c.fires);
  EXPECT_EQ(traced("sound explosion").size(), c.wave ? 0u : 1u) << "the blast of a tank or a truck";
  // The wall's ring: kind 3, on his placement turned about, at the arena's height.
  ASSERT_EQ(gShockwaveList != nullptr, c.wave);
  if (c.wave) {
    EXPECT_EQ(gShockwaveList->kind, 3u);
    EXPECT_NEAR(gShockwaveList->frame.m[13], 14.1f, 1e-4f);
    const float* m = boss->sceneObject->placement[gMatrixBuffer & 1].m;
    EXPECT_NEAR(gShockwaveList->frame.m[8], -m[8], 1e-3f);
    EXPECT_NEAR(gShockwaveList->frame.m[10], -m[10], 1e-3f);
  }
  for (int i = 0; i < 300 && (name(boss) == c.impact || name(boss) == "kelvaDrivenRecover"); ++i) frames(1);
  EXPECT_TRUE(inTraceOrder(trace, {"boss: kelvaDriven", std::string("boss: ") + c.impact, "boss: kelvaDrivenRecover"}));
  EXPECT_NE(name(boss), "kelvaDrivenRecover") << "back to his fight by his idle";
  frames(1200);
  EXPECT_NEAR(boss->health, start - gKelva.damage, 0.01f) << "regeneration stops short of the scenery's damage";
}
INSTANTIATE_TEST_SUITE_P(Scenery, KelvamorrDrive,
                         ::testing::Values(DriveCase{"kelvawall", "kelvaHitHigh", 1.0f / 32.0f, "head 3", 0, true},
                                           DriveCase{"kelvalowblock", "kelvaHitLow", 1.0f / 32.0f, "head 3", 0, true},
                                           DriveCase{"kelvabattle_tank", "kelvaHitHigh", 1.0f / 8.0f, "head 2", 3, false},
                                           DriveCase{"kelvatruck2", "kelvaHitHigh", 1.0f / 8.0f, "head 2", 0, false}));

// The strikes the hero makes on him take him into his partner states: the finisher's last one
// plays voice line 2, leaves him at 1 health and defeats him.
TEST_F(Kelvamorr, TheFinishingStrikeTakesHimIntoHisPartnerStateAndDefeatsHim) {
  startBattle(KELVAMORR_TYPE);
  EXPECT_EQ(kelvamorrHeroGrabState(0), &kelvaStrike15006);
  EXPECT_EQ(kelvamorrHeroGrabState(3), &kelvaStrike15009);
  EXPECT_EQ(kelvamorrHeroGrabState(4), nullptr);
  pinHero(17.0f, 0);
  frames(2);
  pinned = false;
  // The hero's finishing strike grabs him into the state the battle answers for it (the hero's
  // state holds him by a bone and an animation the generated hero lacks: here he only enters it).
  const CONTROL_STATE* partner = bossHeroGrabState(HAREK_SEQ_KELVAMORR, 3);
  ASSERT_EQ(partner, &kelvaStrike15009);
  controlStateSet(boss, partner, 0);
  frames(1);
  EXPECT_EQ(name(boss), "kelvaStrike15009");
  EXPECT_EQ(traced("sound kelvavoice2").size(), 1u);
  for (int i = 0; i < 600 && name(boss) != "kelvaDead"; ++i) frames(1);
  EXPECT_EQ(name(boss), "kelvaDead");
  EXPECT_FLOAT_EQ(boss->health, 1.0f);
  EXPECT_TRUE(inTraceOrder(trace, {"boss: kelvaStrike15009", "sound kelvadefeatcry", "head 2", "boss: kelvaDead"}));
  EXPECT_FALSE(traced("dog tags").empty()) << "the defeat ran";
}

// The rush ends in the lunge or the stop, which leave him open: with the hero behind him the
// hero's strike query answers the rear strike, once taken he is struck for this opening.
TEST_F(Kelvamorr, TheRushEndsOpenAndBehindHimTheHeroIsOfferedTheRearStrike) {
  startBattle(KELVAMORR_TYPE);
  pinHero(18.2f, 0);  // beyond a swipe's reach, within the rush's end
  bool open = false;
  for (int i = 0; i < 3000 && !open; ++i) {
    frames(1);
    open = (gKelva.flags & KELVA_OPEN) != 0;
  }
  ASSERT_TRUE(open) << name(boss);
  EXPECT_TRUE(name(boss) == "kelvaLunge" || name(boss) == "kelvaStop" || name(boss) == "kelvaRecovery") << name(boss);
  // The hero steps behind him, a metre back along his facing.
  const xmathVector b = where(boss), f{boss->sceneObject->placement[gMatrixBuffer & 1].m[8], 0,
                                       boss->sceneObject->placement[gMatrixBuffer & 1].m[10]};
  pinHero(b.x - f.x, b.z - f.z);
  harekSetTarget(hero, boss);  // he is locked on to the boss, as the lock-on button does
  frames(1);
  ASSERT_TRUE(gKelva.flags & KELVA_OPEN) << name(boss);
  EXPECT_EQ(gStrikeTargetFrontObject, boss) << "offered";
  const CS_CALLBACK* q = controlStateCallback(boss->ai->stateDef->heroQuery, CS_CB_DEF_HERO_QUERY);
  ASSERT_NE(q, nullptr);
  const CONTROL_TRANSITION asked{};
  EXPECT_EQ(q->heroQuery(hero, &asked), &harekKelvamorrSeq15000) << "asking takes nothing";
  EXPECT_FALSE(gKelva.flags & KELVA_STRUCK);
  EXPECT_EQ(q->heroQuery(hero, nullptr), &harekKelvamorrSeq15000);
  EXPECT_TRUE(gKelva.flags & KELVA_STRUCK) << "one strike per opening";
  EXPECT_EQ(q->heroQuery(hero, &asked), nullptr);
}

// In phase 1 he tips the truck he chose at its tipping spot: it turns over during the tip, with
// explosions along its flank from 0.4 s on, every 0.2 to 0.3 s; then its ring of eight fires
// lights one a second.
TEST_F(KelvamorrBarrel, TheTippedTruckTurnsOverWithExplosionsAlongItsFlankAndItsFiresLightOneASecond) {
  toPhaseOne(150);
  ASSERT_TRUE(runUntil("kelvaTruckWalk", 900)) << name(boss);
  ASSERT_GE(gKelva.truck, 0);
  const int32_t truck = gKelva.truck;
  // The corridor stands for the arena: the truck's tipping spot is where he walks.
  gKelva.trucks[truck].tipSpot = where(boss);
  ASSERT_TRUE(runUntil("kelvaTipTruck", 300)) << name(boss);
  trace.clear();
  std::vector<int> blasts;
  for (int f = 1; f <= 300 && name(boss) == "kelvaTipTruck"; ++f) {
    const size_t before = traced("sound explosion").size();
    frames(1);
    if (traced("sound explosion").size() > before) blasts.push_back(f);
  }
  EXPECT_NE(name(boss), "kelvaTipTruck");
  // The tip plays its one-second animation: blasts at 0.4 s and 0.2 to 0.3 s apart after.
  ASSERT_GE(blasts.size(), 2u);
  EXPECT_LE(blasts.size(), 3u);
  EXPECT_GE(blasts[0], 24);
  EXPECT_LE(blasts[0], 26);
  for (size_t i = 1; i < blasts.size(); ++i) {
    EXPECT_GE(blasts[i] - blasts[i - 1], 11) << i;
    EXPECT_LE(blasts[i] - blasts[i - 1], 19) << i;
  }
  EXPECT_TRUE(gKelva.flags & (truck ? KELVA_TRUCK1_TIPPED : KELVA_TRUCK0_TIPPED));
  const float* m = gKelva.trucks[truck].object->sceneObject->placement[gMatrixBuffer & 1].m;
  EXPECT_NEAR(m[5], 0.0f, 0.05f) << "its upright axis lies down";
  frames(1);
  EXPECT_EQ(traced("effect npr_firedrop").size(), 1u) << "the first fire at once";
  frames(8 * 60);
  EXPECT_EQ(traced("effect npr_firedrop").size(), 8u);
  EXPECT_TRUE(gKelva.flags & (truck ? KELVA_TRUCK1_FIRE_DONE : KELVA_TRUCK0_FIRE_DONE));
}

// His six claw trails, black fading to an alpha of 32, fade in on the dash to a truck and out
// after it, fed by his claws while they fade; his end takes them.
TEST_F(KelvamorrBarrel, HisSixClawTrailsFadeInOnTheDashToATruckAndOutAfter) {
  auto ours = [] {
    std::vector<SWIPE_TRAIL*> out;
    for (SWIPE_TRAIL* t = gSwipeTrailList; t; t = t->next)
      if (t->startColour == 0xFF000000u && t->endColour == 0x20000000u) out.push_back(t);
    return out;
  };
  toPhaseOne(150);
  ASSERT_EQ(ours().size(), 6u);
  for (SWIPE_TRAIL* t : ours()) EXPECT_FLOAT_EQ(t->alpha, 0.0f);
  ASSERT_TRUE(runUntil("kelvaTruckDash", 900)) << name(boss);
  frames(5);
  ASSERT_EQ(name(boss), "kelvaTruckDash");
  for (SWIPE_TRAIL* t : ours()) EXPECT_FLOAT_EQ(t->alpha, 1.0f) << "fed while fading in";
  for (int i = 0; i < 600 && name(boss) == "kelvaTruckDash"; ++i) frames(1);
  frames(30);
  for (SWIPE_TRAIL* t : ours()) EXPECT_FLOAT_EQ(t->alpha, 0.0f);
  for (uint32_t t : gKelva.trails) EXPECT_TRUE(swipeTrailIsIdle(t)) << "left once faded";
  levelObjectDestroy(boss);
  boss = nullptr;
  EXPECT_TRUE(ours().empty());
}

// The night sky stands in his room and a shadow from it falls on his room, which had none; both
// go with him.
TEST_F(Kelvamorr, TheNightSkyStandsInHisRoomAndCastsAShadowThatGoesWithHim) {
  startBattle(KELVAMORR_TYPE);
  const int32_t room = boss->sceneObject->room;
  ASSERT_GE(room, 0);
  SCENE_OBJECT* sky = nullptr;
  for (SCENE_OBJECT* o = scene.objects; o; o = o->next)
    if (o->model == &this->sky->model) sky = o;
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(sky->room, room);
  SHADOW* s = gRoomShadowLists[room];
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s, gKelva.skyShadow);
  EXPECT_FLOAT_EQ(s->range, 50.0f);
  EXPECT_TRUE(s->flags & SHADOW_FOLLOW_PLAYER);
  EXPECT_NEAR(s->direction.y, -0.707f, 1e-3f);
  EXPECT_NEAR(s->direction.z, 0.707f, 1e-3f);
  frames(5);
  levelObjectDestroy(boss);
  boss = nullptr;
  EXPECT_EQ(gRoomShadowLists[room], nullptr);
}

// Without the night sky among the loaded models the battle is logged and goes on under no sky.
TEST_F(Kelvamorr, WithoutTheNightSkyTheBattleIsLoggedAndGoesOn) {
  withSky = false;
  ::testing::internal::CaptureStderr();
  startBattle(KELVAMORR_TYPE);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("cannot load the night sky SURFACE_SKY_NIGHT.MDL"), std::string::npos) << log;
  EXPECT_EQ(gKelva.sky, nullptr);
  EXPECT_TRUE(gKelva.arena);
  frames(30);
  EXPECT_EQ(bossesKelvamorr(), boss);
}

// The leap's fire ring is drawn at the landing on the floor there, closing from 1.5 towards 0.7
// and turning while he is in the air; it is gone once he lands.
TEST_F(KelvamorrBarrel, TheLeapsFireRingMarksTheLandingAndClosesUntilHeLands) {
  toPhaseOne(120);
  pinHero(10, 0);
  ASSERT_TRUE(runUntil("kelvaKnockDown", 1400)) << name(boss);
  ASSERT_TRUE(runUntil("kelvaLeap", 600)) << name(boss);
  ASSERT_TRUE(gKelva.fireRingOn);
  EXPECT_FLOAT_EQ(gKelva.fireRingCentre.x, gKelva.leapTarget.x);
  EXPECT_FLOAT_EQ(gKelva.fireRingCentre.z, gKelva.leapTarget.z);
  EXPECT_NEAR(gKelva.fireRingCentre.y, 0.0f, 0.05f) << "the corridor's floor";
  float radius = gKelva.fireRingRadius, phase = gKelva.fireRingPhase;
  EXPECT_LE(radius, 1.5f);
  int shrinking = 0;
  for (int i = 0; i < 600 && name(boss) == "kelvaLeap"; ++i) {
    frames(1);
    if (name(boss) != "kelvaLeap") break;
    EXPECT_LE(gKelva.fireRingRadius, radius);
    EXPECT_GE(gKelva.fireRingRadius, 0.7f - 1e-4f);
    if (gKelva.fireRingRadius < radius) ++shrinking;
    EXPECT_NE(gKelva.fireRingPhase, phase) << "turning";
    radius = gKelva.fireRingRadius, phase = gKelva.fireRingPhase;
  }
  EXPECT_GT(shrinking, 10);
  EXPECT_FALSE(gKelva.fireRingOn) << "landed";
  const gobj* ring = static_cast<const gobj*>(gKelva.fireRing);
  ASSERT_NE(ring, nullptr);
  EXPECT_TRUE(ring->alive);
}

// The hero's first fall makes him laugh; a later one does not.
TEST_F(Kelvamorr, TheHerosFirstFallMakesHimLaughOnce) {
  startBattle(KELVAMORR_TYPE);
  frames(2);
  EXPECT_TRUE(traced("sound kelvalaugh").empty());
  for (int fall = 0; fall < 2; ++fall) {
    controlStateSet(hero, &harekFall, 0);  // as the hero's branches enter it above the floor
    frames(2);
    for (int i = 0; i < 240 && name(hero) == "harekFall"; ++i) frames(1);
  }
  EXPECT_EQ(traced("sound kelvalaugh").size(), 1u);
  EXPECT_TRUE(gKelva.flags & KELVA_LAUGHED);
}

// Lifted off the floor (as a blast throws him) he falls; more than a metre up the fall is his
// hold, which the floor ends when it stops him: then he fights on from his idle. Standing he never
// takes it.
struct LiftCase {
  float height;
  bool hold;
};
class KelvamorrFall : public KelvamorrWorld, public ::testing::WithParamInterface<LiftCase> {};
TEST_P(KelvamorrFall, OffTheFloorHeFallsInHisHoldUntilHeLands) {
  const LiftCase& c = GetParam();
  startBattle(KELVAMORR_TYPE);
  pinHero(11.0f, 0);  // out of reach: he stands and approaches in turn
  frames(120);
  EXPECT_TRUE(traced("boss: kelvaFallHold").empty()) << "on the floor";
  for (xmathMatrix& m : boss->sceneObject->placement) m.m[13] = c.height;
  boss->sceneObject->poseDirty[0] = boss->sceneObject->poseDirty[1] = 1;
  float last = c.height;
  int held = 0;
  for (int i = 0; i < 300; ++i) {
    frames(1);
    const float y = where(boss).y;
    EXPECT_LE(y, last + 1e-4f) << "frame " << i << ": he only goes down";
    last = y;
    if (name(boss) == "kelvaFallHold") ++held;
    else if (held || i > 120) break;
  }
  EXPECT_NEAR(where(boss).y, 0.0f, 0.01f) << "the floor stopped him";
  EXPECT_NE(name(boss), "kelvaFallHold");
  if (!c.hold) {
    EXPECT_EQ(held, 0);
    return;
  }
  // Free fall from the height: the whole of it is the hold, give or take the frames of its edges.
  const float fallFrames = std::sqrt(2.0f * c.height / 9.81f) * 60.0f;
  EXPECT_GT(held, int(fallFrames * 0.6f)) << "held while he falls";
  EXPECT_LT(held, int(fallFrames * 1.6f) + 4) << "and left once he landed";
  EXPECT_TRUE(inTraceOrder(trace, {"boss: kelvaFallHold", "boss: kelvaIdle"}));
  EXPECT_EQ(traced("boss: kelvaFallHold").size(), 1u) << "one fall, one hold";
}
INSTANTIATE_TEST_SUITE_P(Heights, KelvamorrFall,
                         ::testing::Values(LiftCase{0.8f, false}, LiftCase{3.0f, true}, LiftCase{6.0f, true}));

// In his own arena: on a truck's roof (above 16.0) his walk in takes him down to the nearest of
// the four return points; standing on the arena's floor it leaves him where he is.
struct RoofCase {
  float x, y, z;      // where he stands
  xmathVector after;  // where his walk in leaves him
};
class KelvamorrRoof : public KelvamorrWorld, public ::testing::WithParamInterface<RoofCase> {};
TEST_P(KelvamorrRoof, FromATruckRoofHisWalkInReturnsHimToTheNearestReturnPoint) {
  const RoofCase& c = GetParam();
  arenaRoom = true;
  startBattle(KELVAMORR_TYPE);
  ASSERT_TRUE(gKelva.arena);
  putInArena(boss, c.x, c.z, c.y);
  trace.clear();
  // He stands where he was put (his first walk in, on a roof, takes him down at once).
  bool down = false;
  for (int i = 0; i < 600 && !down; ++i) {
    arenaFrames(1, c.x + 2.5f, c.z);  // the hero beside him, on the arena's floor
    down = where(boss).y < c.y - 0.05f;
  }
  EXPECT_EQ(down, c.y > 16.0f);
  const xmathVector at = where(boss);
  EXPECT_NEAR(at.x, c.after.x, 0.01f);
  EXPECT_NEAR(at.y, c.after.y, 0.05f);
  EXPECT_NEAR(at.z, c.after.z, 0.01f);
  if (down) {
    EXPECT_FALSE(traced("boss: kelvaWalkIn").empty()) << "by his walk in";
  }
  arenaFrames(60, c.x + 2.5f, c.z);
  EXPECT_NEAR(where(boss).y, 12.5f, 0.05f) << "on the arena's floor";
  EXPECT_TRUE(traced("boss: kelvaFallHold").empty()) << "taken down, not fallen";
}
INSTANTIATE_TEST_SUITE_P(Roofs, KelvamorrRoof,
                         ::testing::Values(RoofCase{0, 16.5f, -25, {-1, 12.5f, -21}},
                                           RoofCase{-20, 16.5f, -27, {-19, 12.5f, -22.3f}},
                                           RoofCase{-10, 12.5f, -34, {-10, 12.5f, -34}}));

// The melee grab's carry in his own arena: with the hero 2.0 to 8.0 from the fuel tanks' corner he
// carries him there, and the fuel tank his ray meets 6.47241 ahead is marked to burn at the taunt
// (three fires); with the tank not ahead nothing burns; with the hero away from the corner the
// carry makes for the middle of the arena.
struct CarryCase {
  float bossZ, heroZ;   // on the line x = -5 through the fuel tank at z -42
  xmathVector target;
  size_t fires;
};
class KelvamorrCarry : public KelvamorrWorld, public ::testing::WithParamInterface<CarryCase> {};
TEST_P(KelvamorrCarry, TheCarryMakesForTheFuelTanksCornerAndBurnsTheTankItsRayMeets) {
  const CarryCase& c = GetParam();
  arenaRoom = true;
  startBattle(KELVAMORR_TYPE);
  ASSERT_TRUE(gKelva.arena);
  ASSERT_NE(prop("kelvabattle_tank"), nullptr);
  putInArena(boss, -5.0f, c.bossZ);
  bool grab = false;
  for (int i = 0; i < 6000 && !grab; ++i) {
    arenaFrames(1, -5.0f, c.heroZ);
    grab = name(boss) == "kelvaGrabHero";
  }
  ASSERT_TRUE(grab) << "one melee choice in four is the grab";
  pinned = false;
  // The carry (which may take no longer than a frame when he already faces its target) ends in
  // the taunt; its target stands until the next grab.
  for (int i = 0; i < 1200 && name(boss) != "kelvaTaunt"; ++i) frames(1);
  ASSERT_EQ(name(boss), "kelvaTaunt");
  EXPECT_NEAR(gKelva.carryTarget.x, c.target.x, 1e-4f);
  EXPECT_NEAR(gKelva.carryTarget.y, c.target.y, 1e-4f);
  EXPECT_NEAR(gKelva.carryTarget.z, c.target.z, 1e-4f);
  EXPECT_EQ(traced("effect firedrop").size(), c.fires);
  EXPECT_EQ(gKelva.tankBurst, c.fires > 0);
}
INSTANTIATE_TEST_SUITE_P(Targets, KelvamorrCarry,
                         ::testing::Values(CarryCase{-35.0f, -36.2f, {-5, 13.5f, -40}, 3},
                                           CarryCase{-36.0f, -34.8f, {-5, 13.5f, -40}, 0},
                                           CarryCase{-20.0f, -21.2f, {-16.5f, 12.5f, -29}, 0}));

// The swipe he takes in reach of a hero before him is the heavy one or one of the three front
// swipes, and its animation is the one he plays; with the hero behind him, the back swipes.
TEST_F(Kelvamorr, HisSwipesAreTheHeavyOrTheFrontOnesBeforeTheHeroAndPlayTheirAnimation) {
  startBattle(KELVAMORR_TYPE);
  pinHero(17.2f, 0);
  std::set<int32_t> seen;
  for (int i = 0; i < 20000 && seen.size() < 4; ++i) {
    frames(1);
    if (name(boss) != "kelvaSwipe" || boss->ai->timeInState > 0.02f) continue;
    seen.insert(gKelva.swipeAnim);
    EXPECT_GE(gKelva.swipeAnim, 12000);
    EXPECT_LE(gKelva.swipeAnim, 12003) << "the hero is in front";
    const ANIM_INSTANCE* bg = objectFindAnimationInstance(boss->sceneObject, uint32_t(boss->ai->backgroundAnim));
    ASSERT_TRUE(bg && bg->animation);
    EXPECT_EQ(int32_t(bg->animation->id()), gKelva.swipeAnim) << "the swipe he plays";
  }
  EXPECT_EQ(seen.size(), 4u) << "the heavy swipe and the three front ones";
}

// The heavy swipe slams every 1.4 s while it plays (a shake of 2 in phase 0, the explosion sound
// and a burst at him) and ends with its animation.
TEST_F(Kelvamorr, TheHeavySwipeSlamsEveryOnePointFourSecondsWhileItPlaysAndEndsWithIt) {
  heavySwipeSeconds = 3.0f;
  startBattle(KELVAMORR_TYPE);
  pinHero(17.2f, 0);
  bool heavy = false;
  for (int i = 0; i < 30000 && !heavy; ++i) {
    frames(1);
    heavy = name(boss) == "kelvaSwipe" && gKelva.swipeAnim == 12000;
  }
  ASSERT_TRUE(heavy) << "one swipe in eight is the heavy one";
  trace.clear();
  int length = 1;
  // Until it ends (a swipe taken at once after it starts its time again).
  for (float last = -1; length < 600 && name(boss) == "kelvaSwipe" && boss->ai->timeInState >= last; ++length) {
    last = boss->ai->timeInState;
    frames(1);
  }
  EXPECT_NEAR(length, 180, 3) << "it ends with its three-second animation";
  EXPECT_EQ(traced("shake 2.00").size(), 2u);
  EXPECT_EQ(traced("effect groundburst").size(), 2u);
  EXPECT_EQ(traced("sound explosion").size(), 2u);
}

// The stop after a rush leaves him open: the strike taken there is the first to play voice line 5.
TEST_F(Kelvamorr, TheStrikeTakenInHisStopPlaysVoiceLineFive) {
  startBattle(KELVAMORR_TYPE);
  pinHero(18.2f, 0);
  ASSERT_TRUE(runToHisStop()) << name(boss);
  const xmathVector b = where(boss);
  const float* m = boss->sceneObject->placement[gMatrixBuffer & 1].m;
  pinHero(b.x - m[8], b.z - m[10]);
  harekSetTarget(hero, boss);
  frames(1);
  const CS_CALLBACK* q = controlStateCallback(boss->ai->stateDef->heroQuery, CS_CB_DEF_HERO_QUERY);
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(q->heroQuery(hero, nullptr), &harekKelvamorrSeq15000);
  EXPECT_EQ(traced("sound kelvavoice5").size(), 1u);
}

// Open after a rush and faced by the hero 1.5 in front of him, he is offered the hero's grab (his
// 10014 state, the hero holding him).
TEST_F(Kelvamorr, OpenAndFacedByTheHeroWithinReachHeIsOfferedTheGrabAndHeldByTheHero) {
  startBattle(KELVAMORR_TYPE);
  watch(hero, "hero");
  pinHero(18.2f, 0);
  ASSERT_TRUE(runToHisStop()) << name(boss);
  const xmathVector b = where(boss);
  const float* m = boss->sceneObject->placement[gMatrixBuffer & 1].m;
  const float hx = b.x + m[8] * 1.5f, hz = b.z + m[10] * 1.5f;
  pinHero(hx, hz);
  place(hero, hx, hz, std::atan2(-m[8], -m[10]) + (m[8] > 0 ? 2.0f * 3.14159265f : 0.0f));
  harekSetTarget(hero, boss);
  frames(1);
  ASSERT_TRUE(gKelva.flags & KELVA_OPEN) << name(boss);
  const CS_CALLBACK* q = controlStateCallback(boss->ai->stateDef->heroQuery, CS_CB_DEF_HERO_QUERY);
  ASSERT_NE(q, nullptr);
  const CONTROL_TRANSITION asked{};
  EXPECT_EQ(q->heroQuery(hero, &asked), &kelvaGrabbedFromBehind);
  EXPECT_EQ(gStrikeTargetFrontObject, boss) << "offered";
  // (Taking it plays the hero's hold, whose animation the generated hero lacks.)
}

// Taken, the grab is the hero's hold of him: the hero holds him, posed by the hold's animation,
// while he plays 10014 and then 10013 with voice line 3; at its end both let go and he fights on.
TEST_F(Kelvamorr, TakenTheGrabIsTheHerosHoldOfHimUntilBothLetGo) {
  startBattle(KELVAMORR_TYPE);
  watch(hero, "hero");
  pinHero(18.2f, 0);
  ASSERT_TRUE(runToHisStop()) << name(boss);
  const xmathVector b = where(boss);
  const float* m = boss->sceneObject->placement[gMatrixBuffer & 1].m;
  const float hx = b.x + m[8] * 1.5f, hz = b.z + m[10] * 1.5f;
  pinHero(hx, hz);
  place(hero, hx, hz, std::atan2(-m[8], -m[10]) + (m[8] > 0 ? 2.0f * 3.14159265f : 0.0f));
  harekSetTarget(hero, boss);
  frames(1);
  pinned = false;
  ASSERT_TRUE(gKelva.flags & KELVA_OPEN) << name(boss);
  const CS_CALLBACK* q = controlStateCallback(boss->ai->stateDef->heroQuery, CS_CB_DEF_HERO_QUERY);
  ASSERT_NE(q, nullptr);
  // Taken as the strike's end takes it: the answered state is the hero's next.
  ASSERT_EQ(q->heroQuery(hero, nullptr), &harekGrabHold);
  EXPECT_EQ(name(hero), "harekGrabHold");
  EXPECT_TRUE(gKelva.flags & KELVA_STRUCK);
  EXPECT_EQ(hero->grabLink, boss);
  EXPECT_EQ(boss->grabLink, hero);
  EXPECT_EQ(boss->sceneObject->wearer, hero->sceneObject) << "posed in the hero's hold";
  EXPECT_EQ(name(boss), "kelvaGrabbedFromBehind");
  frames(1);
  EXPECT_EQ(traced("sound kelvavoice3").size(), 1u);
  auto inHold = [&] { return name(boss) == "kelvaGrabbedFromBehind" || name(boss) == "kelvaGrabbedFromBehindEnd"; };
  for (int i = 0; i < 600 && inHold(); ++i) frames(1);
  EXPECT_FALSE(inHold()) << "he fights on";
  EXPECT_TRUE(inTraceOrder(trace, {"boss: kelvaGrabbedFromBehind", "boss: kelvaGrabbedFromBehindEnd"}));
  EXPECT_FALSE(boss->stateFlags & (1u << 4)) << "no longer marked as held";
  EXPECT_EQ(traced("sound soldiergrab").size(), 1u) << "the grab's end sounds";
  EXPECT_EQ(boss->grabLink, nullptr);
  EXPECT_EQ(hero->grabLink, nullptr);
  EXPECT_EQ(boss->sceneObject->wearer, nullptr);
  EXPECT_EQ(traced("sound kelvavoice3").size(), 1u) << "the line plays once";
}

// The hero letting go of him plays the soldiers' grab sound.
TEST_F(Kelvamorr, LetGoByTheHeroHeSoundsTheGrab) {
  startBattle(KELVAMORR_TYPE);
  pinHero(17.0f, 0);
  const CS_CALLBACK* g = controlStateCallback(boss->ai->stateDef->grab, CS_CB_DEF_GRAB);
  ASSERT_NE(g, nullptr);
  g->grab(boss, hero, UNI_GRAB_HELD);
  frames(1);
  EXPECT_TRUE(traced("sound soldiergrab").empty());
  g->grab(boss, hero, UNI_GRAB_RELEASED);
  EXPECT_EQ(traced("sound soldiergrab").size(), 1u);
}

TEST(KelvamorrTables, TheFirstBattleIsFiftyTwoStatesWhoseRowsStayAmongThem) {
  ASSERT_EQ(gKelvamorrStateCount, 52);
  const std::set<const CONTROL_STATE*> all(gKelvamorrStates, gKelvamorrStates + gKelvamorrStateCount);
  EXPECT_EQ(all.size(), 52u) << "each state once";
  std::set<std::string> names;
  for (const CONTROL_STATE* s : all) {
    names.insert(s->name);
    for (int32_t i = 0; i < s->transitionCount; ++i) {
      if (s->transitions[i].targetKind != CS_TARGET_STATE) continue;
      EXPECT_TRUE(all.count(s->transitions[i].target)) << s->name << " row " << i << " leaves the table";
    }
  }
  EXPECT_EQ(names.size(), 52u) << "each name once";
  // Every state is reached from the first one by rows, or is one the battle's code enters.
  std::set<const CONTROL_STATE*> seen{gKelvamorrDef.defaultState};
  std::vector<const CONTROL_STATE*> todo{gKelvamorrDef.defaultState, &kelvaSwipe, &kelvaGrabHero, &kelvaRushStart,
                                         &kelvaKnockDown, &kelvaHeavyHit, &kelvaMediumHit, &kelvaHeldByHero,
                                         &kelvaGrabbedFromBehind, &kelvaStrike15006, &kelvaStrike15007,
                                         &kelvaStrike15008, &kelvaStrike15009, &kelvaFallHold, &kelvaDead};
  seen.insert(todo.begin(), todo.end());
  while (!todo.empty()) {
    const CONTROL_STATE* s = todo.back();
    todo.pop_back();
    for (int32_t i = 0; i < s->transitionCount; ++i)
      if (const CONTROL_STATE* t = s->transitions[i].target; t && seen.insert(t).second) todo.push_back(t);
  }
  for (const CONTROL_STATE* s : all) EXPECT_TRUE(seen.count(s)) << s->name << " is never entered";
}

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
