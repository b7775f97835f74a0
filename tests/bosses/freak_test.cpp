// The freak in the boss world: the fallback claws alternating across two freaks, its foe choice,
// its electrocution, the hero's knock-down attack and the break-out from its tube.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ai/harek.h"
#include "ai/soldierFight.h"
#include "bosses/boss_world.h"
#include "bosses/freak.h"
#include "level/Executor.h"
#include "level/mission.h"
#include "psys/lightning.h"
#include "psys/ParticleManager.h"
#include "psys/ParticleSystem.h"
#include "support/particle_defs.h"
#include "tolvomodel.h"

namespace {
using boss_world::BossWorld;
using toollib::MissionWriter;

class Freak : public BossWorld {
 protected:
  // Freaks at the points of the near room (the hero stands at x 18 unless pinned).
  void make(std::vector<float> xs, float ratX = -1) {
    model = std::make_unique<scene_test::OwnedModel>(toollib::freakModelSpec("freak.mdl"));
    for (const toollib::AnimSpec& a : toollib::freakAnimSpecs()) model->add(a);
    list(&model->model);
    MissionWriter m = corridor();
    toollib::CharTypeSpec t;
    t.typeIndex = FREAK_TYPE;
    t.hearingRange = 10.0f;
    const int32_t type = m.addCharacterType("freak", t);
    for (float x : xs) m.addCharacter("freak" + std::to_string(m.characters.size()), type, x, 0, 0, 0);
    if (ratX >= 0) addRat(m, ratX, 0);
    start(m);
  }
  // One freak at x 2 and the rat at x 8, with a script that sets the freak on the rat.
  void makeWithScript() {
    model = std::make_unique<scene_test::OwnedModel>(toollib::freakModelSpec("freak.mdl"));
    for (const toollib::AnimSpec& a : toollib::freakAnimSpecs()) model->add(a);
    list(&model->model);
    MissionWriter m = corridor();
    toollib::CharTypeSpec t;
    t.typeIndex = FREAK_TYPE;
    t.hearingRange = 1.0f;
    const int32_t freak = m.addCharacter("freak0", m.addCharacterType("freak", t), 2, 0, 0, 0);
    const int32_t rat = addRat(m, 8.0f, 0);
    m.addScript(toollib::ScriptAsm().character(freak).character(rat).cs("freak").ret());
    start(m);
  }
  void runScript() { ASSERT_NE(scriptStart(&gScriptExecutor, 0, 0, nullptr, 1, 0), nullptr); }
  LEVEL_OBJECT* f(size_t i) const { return characters.at(i); }
  std::unique_ptr<scene_test::OwnedModel> model;
};

TEST_F(Freak, WithNoRandomRowTakenTheFallbackClawsAlternateAcrossTwoFreaks) {
  make({2, 6});
  EXPECT_EQ(freakAttackToggle, 0) << "clear at the mission start";
  std::vector<std::string> claws;
  for (int round = 0; round < 4; ++round) {
    LEVEL_OBJECT* c = f(size_t(round % 2));
    force({SKIP, SKIP, SKIP});
    // The hero stands by it: in reach, so the hub's claw rows are asked.
    pinHero(where(c).x + 0.8f, 0);
    c->ai->target = hero;
    controlStateSet(c, &freakIdle, 0);
    controlStateSet(c, &freakAttackHub, 0);
    claws.push_back(name(c));
  }
  EXPECT_EQ(claws, (std::vector<std::string>{"freakClaw5412", "freakClaw5413", "freakClaw5412", "freakClaw5413"}));
}

TEST_F(Freak, ItTakesTheHeroAsItsFoeWithinItsHearingRange) {
  make({2});
  LEVEL_OBJECT* c = f(0);
  pinHero(12.5f, 0);  // 10.5 away: beyond its hearing
  frames(30);
  EXPECT_NE(c->ai->target, hero);
  pinHero(11.5f, 0);  // 9.5 away
  frames(30);
  EXPECT_EQ(c->ai->target, hero);
}

// Another character within 0.3 x the hearing range (3.0) is a foe, beyond it not.
TEST_F(Freak, ItTakesAnotherCharacterAsItsFoeOnlyWithinAThirdOfItsHearing) {
  make({2}, 4.9f);
  pinHero(19.5f, 0);  // far beyond its hearing
  frames(30);
  EXPECT_EQ(f(0)->ai->target, f(1)) << "the rat 2.9 away";
}
TEST_F(Freak, ACharacterBeyondAThirdOfItsHearingIsNoFoe) {
  make({2}, 5.2f);
  pinHero(19.5f, 0);
  frames(30);
  EXPECT_EQ(f(0)->ai->target, nullptr) << "the rat 3.2 away";
}

TEST_F(Freak, AnElectrocutedFreakDiesAtOnceUnlessGuarded) {
  make({2, 6});
  lightningElectrocute(f(0), 1.0f);
  frames(1);
  EXPECT_EQ(name(f(0)), "freakElectrocuted");
  controlStateSet(f(1), &freakBurning, 0);
  lightningElectrocute(f(1), 1.0f);
  frames(1);
  EXPECT_EQ(name(f(1)), "freakBurning") << "guarded";
}

TEST_F(Freak, TheHerosKnockDownAttackKnocksItDownAndCountsOnce) {
  make({16.8f});
  const HERO_ATTACK* knock = nullptr;
  for (const HERO_ATTACK* a = gHeroAttacks; a->state && !knock; ++a)
    if ((a->state->backgroundAnimId & CS_ANIM_ID_MASK) == FREAK_KNOCK_ATTACK_ANIM) knock = a;
  ASSERT_NE(knock, nullptr);
  const int16_t before = int16_t(gMissionStats.block[6] | (gMissionStats.block[7] << 8));
  hero->ai->currentState = knock->state;
  const CS_CALLBACK* h = controlStateCallback(f(0)->ai->stateDef->hit, CS_CB_DEF_HIT);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->hit(f(0), hero, -1, 0), 1);
  EXPECT_EQ(f(0)->ai->currentState, &fightState51) << "the knocked state (11308)";
  EXPECT_EQ(int16_t(gMissionStats.block[6] | (gMissionStats.block[7] << 8)), before + 1);
  EXPECT_EQ(h->hit(f(0), f(0), -1, 0), 0) << "a blow from itself does nothing";
}

// A placed freak drips slime from its limbs from its first frame on, every 0.2 to 0.75 s while it
// is seen, and the drips stop for good once it is frozen.
TEST_F(Freak, APlacedFreakDripsSlimeFromItsLimbsUntilFrozen) {
  test_support::ParticleDefs defs({"m1slimedrip2"}, false);
  make({6});
  LEVEL_OBJECT* c = f(0);
  c->sceneObject->flags |= OBJECT_FORCED_VISIBLE;
  std::set<uint32_t> seen;  // by handle: a freed system's record is used again
  auto dripsOver = [&](int n) {
    int drips = 0;
    for (int i = 0; i < n; ++i) {
      frames(1);
      for (const ParticleSystem* p = gParticleManager.live; p; p = p->next) {
        if (!p->def || p->def->name != "m1slimedrip2" || !seen.insert(p->handle).second) continue;
        ++drips;
        EXPECT_EQ(p->host, c->sceneObject);
        EXPECT_GE(p->hostBone, 0);
        EXPECT_LT(p->hostBone, int32_t(c->sceneObject->model->boneCount()));
      }
    }
    return drips;
  };
  const int drips = dripsOver(120);
  EXPECT_GE(drips, 3) << "two seconds at 0.2 to 0.75 s between drips";
  EXPECT_LE(drips, 11);
  c->flags |= 0x1000000;
  frames(1);
  c->flags &= ~0x1000000u;
  EXPECT_EQ(dripsOver(90), 0) << "a frozen freak's drips are over";
}

TEST_F(Freak, TheBreakOutBurstsItsTubeAfter2point6Seconds) {
  make({2});
  watch(f(0), "freak");
  aiStructSetScriptedState(f(0), 32);
  EXPECT_EQ(name(f(0)), "freakBreakOut");
  frames(150);
  EXPECT_TRUE(traced("sound glass_smash").empty()) << "2.5 s";
  frames(12);
  EXPECT_EQ(traced("sound glass_smash").size(), 1u);
}
// A script sets the freak on the rat, beyond its own foe range: it takes the rat as its target and
// hunts it along a path.
TEST_F(Freak, AScriptSetsItOnATargetThatItHuntsAlongAPath) {
  makeWithScript();
  pinHero(19.5f, 0);
  watch(f(0), "freak");
  frames(2);
  EXPECT_NE(f(0)->ai->target, f(1)) << "6.0 away, beyond a third of its hearing";
  runScript();
  frames(1);
  EXPECT_EQ(f(0)->ai->target, f(1));
  EXPECT_EQ(traced("freak: freakPathChase").size(), 1u);
}

// Bursting its tube, it takes the target but finishes the burst first.
TEST_F(Freak, ABurstingFreakTakesTheTargetButFinishesItsBurst) {
  makeWithScript();
  pinHero(19.5f, 0);
  aiStructSetScriptedState(f(0), 32);
  runScript();
  frames(1);
  EXPECT_EQ(name(f(0)), "freakBreakOut");
  EXPECT_EQ(f(0)->ai->target, f(1));
}
}  // namespace
