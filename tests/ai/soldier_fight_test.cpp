// The soldiers' hand-to-hand fight on guards of writer-built character types in the corridor of
// two rooms: the style choice, the combo a guard plays through his own frames, the move choice by
// aggression, the melee damage, the hit callback's outcomes, the reactions and the bumps.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/soldierFight.h"
#include "ai/stateaineeds.h"
#include "collision/navineeds.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/pending.h"
#include "core/ranrot.h"
#include "level/levelobj.h"
#include "soldier_room.h"
#include "support/particle_defs.h"
#include "support/calls.h"

namespace {

std::vector<std::pair<LEVEL_OBJECT*, int32_t>> gFired;
void recordTrigger(LEVEL_OBJECT* subject, int32_t type) { gFired.push_back({subject, type}); }
const CONTROL_STATE kQuiet = {"quiet", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
uint32_t gFixedDraw = 0;
uint32_t fixedDraw() { return gFixedDraw; }

const HERO_ATTACK* attackWithFlags(uint32_t want, uint32_t none) {
  for (const HERO_ATTACK* a = gHeroAttacks; a->state; ++a)
    if ((a->attackFlags & want) == want && !(a->attackFlags & none)) return a;
  return nullptr;
}

class SoldierFight : public soldier_test::SoldierRoom {
 protected:
  void SetUp() override {
    setUpWorld(54);
    gFired.clear();
    gStateAiTrigger = recordTrigger;
    makeGrunt({10010, 11000, 11002, 11006, 11017, 11021, 11023, 11024, 11308},
              {11009, 11110, 11111, 11112, 11113, 11114, 11115, 11116, 11117, 11118, 11119, 11134, 11135, 11201,
               11202, 11203, 11204, 11205, 11206, 11207, 11212, 11213, 11214, 11215, 11216, 11217, 11218, 11219,
               11220, 9700, 9703});
    heroModel = std::make_unique<scene_test::OwnedModel>(toollib::heroModelSpec("harek.mdl"), 0);
    for (const toollib::AnimSpec& a : toollib::heroAnimSpecs()) heroModel->add(a);
    list(&heroModel->model);
    gWorldFlags = 0;
    soldierFightResetRepeats();
    soldierFightResetCounters();
  }
  void TearDown() override {
    soldierFightSetRandomSource(nullptr);
    SoldierRoom::TearDown();
    gStateAiTrigger = Mission_FireObjectTrigger;
    gPlayerLevelObject = nullptr;
  }
  // The corridor with the hero and one guard of the given style set and aggression (the hero's
  // damage multiplier as given); the guard stands at x 3 facing +z.
  void loadFighters(int16_t styleSet, int16_t aggression = 5, float heroMultiplier = 1.0f, bool armed = false,
                    bool withSecond = false) {
    toollib::MissionWriter m = twoRooms();
    toollib::CharTypeSpec t = toollib::guardType();
    t.styleSet = styleSet;
    t.aggression = aggression;
    t.meleeReach = 1.0f;
    const int32_t type = m.addCharacterType("grunt", t);
    m.characters[1].type = type;
    m.characters[0].damageMultiplier = heroMultiplier;
    if (withSecond) m.addCharacter("second", type, 4.5f, 0, 3, 0);
    load(m);
    hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, nullptr);
    ASSERT_NE(hero, nullptr);
    hero->ai->currentState = &kQuiet;
    guard = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 1), -1, nullptr,
                              armed ? soldier_test::armGuard : nullptr);
    ASSERT_NE(guard, nullptr);
    guard->ai->target = hero;
    if (withSecond) {
      second = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 2), -1, nullptr, nullptr);
      ASSERT_NE(second, nullptr);
    }
  }
  std::string stateOf(LEVEL_OBJECT* o) { return name(o); }
  // The hit callback of the guard's definition, as the melee test and the weapons call it.
  int32_t hit(LEVEL_OBJECT* victim, LEVEL_OBJECT* attacker, int16_t zone = 0, uint32_t info = 0) {
    const CS_CALLBACK* cb = controlStateCallback(victim->ai->stateDef->hit, CS_CB_DEF_HIT);
    return cb ? cb->hit(victim, attacker, zone, info) : -1;
  }
  LEVEL_OBJECT* hero = nullptr;
  LEVEL_OBJECT* guard = nullptr;
  LEVEL_OBJECT* second = nullptr;
};

// ---- styles ----
struct StyleCase {
  int16_t set;
  int32_t group;
  std::set<int32_t> styles;  // the styles the picks may give (empty: none)
  int32_t hitsLeft;
};
class SoldierStyles : public SoldierFight, public testing::WithParamInterface<StyleCase> {};
TEST_P(SoldierStyles, StylesComeFromTheTypesSetAndTheGuardsGroup) {
  const StyleCase& c = GetParam();
  loadFighters(c.set);
  guard->ai->fightStyle = c.group;
  std::set<int32_t> seen;
  for (int i = 0; i < 200; ++i) {
    soldierFightData(guard)->styleIndex = -1;
    soldierFightPickStyle(guard, 0);
    if (soldierFightData(guard)->styleIndex >= 0) seen.insert(soldierFightData(guard)->styleIndex);
    EXPECT_EQ(soldierFightData(guard)->moveIndex, 0);
  }
  EXPECT_EQ(seen, c.styles) << "every style of the group's run is picked, and only those";
  if (!c.styles.empty()) {
    EXPECT_EQ(soldierFightData(guard)->hitsLeft, c.hitsLeft);
  }
}
INSTANTIATE_TEST_SUITE_P(SetsAndGroups, SoldierStyles,
                         testing::Values(StyleCase{0, 0, {0, 1}, -25}, StyleCase{0, 3, {2}, -25},
                                         StyleCase{2, 0, {0, 1}, 2}, StyleCase{2, 3, {2, 3}, 3},
                                         StyleCase{5, 0, {0}, 6}, StyleCase{5, 3, {1}, 6},
                                         StyleCase{-1, 0, {}, 0}, StyleCase{6, 0, {}, 0}, StyleCase{-7, 3, {}, 0}));

TEST_F(SoldierFight, AGroupWithoutAStyleIsRefusedAndTheCompiledSetsPassTheirCheck) {
  loadFighters(0);
  guard->ai->fightStyle = 7;  // no style of set 0 is in group 7
  soldierFightData(guard)->styleIndex = -1;
  testing::internal::CaptureStderr();
  soldierFightPickStyle(guard, 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Fighting style non-existant"), std::string::npos) << err;
  EXPECT_EQ(soldierFightData(guard)->styleIndex, -1);
  char text[1024];
  EXPECT_EQ(soldierFightCheckStyles(text, sizeof text), 0) << text;
  // The fight states name real callbacks and every one of them has a way out.
  EXPECT_EQ(controlStateCheckDefinition(controlStateDefFor(1), text, sizeof text), 0) << text;
}

TEST_F(SoldierFight, TheCurrentMoveAtTheEndOfACombosListIsNone) {
  loadFighters(2);
  guard->ai->fightStyle = 0;
  soldierFightSetRandomSource(fixedDraw);
  gFixedDraw = 0;
  soldierFightPickStyle(guard, 0);
  SOLDIER_FIGHT* f = soldierFightData(guard);
  ASSERT_EQ(f->styleIndex, 0);
  for (int8_t i = 0; i < 8; ++i) {
    f->moveIndex = i;
    ASSERT_NE(soldierFightCurrentMove(guard), nullptr);
    EXPECT_EQ(soldierFightCurrentMove(guard), &gSoldierMoves[4]);
  }
  f->moveIndex = 8;  // the -1 that ends the list
  EXPECT_EQ(soldierFightCurrentMove(guard), nullptr);
  // Hero attacks whose index lies past the limit table have no limit.
  HERO_ATTACK beyond{&kQuiet, 0, 28, -1, 0, 0, 0};
  EXPECT_EQ(soldierFightGetAttackLimit(guard, &beyond), -1);
  HERO_ATTACK seventh{&kQuiet, 0, 7, -1, 0, 0, 0};
  EXPECT_EQ(soldierFightGetAttackLimit(guard, &seventh), 4);
}

// Set 2, style 0: through his own frames, with the hero in reach in front of him, the guard
// plays move 4 eight times, picks a new style and plays move 0.
TEST_F(SoldierFight, ACombosMovesArePlayedInTurnThenANewStyleStartsWithMoveZero) {
  loadFighters(2, 10);
  guard->ai->fightStyle = 0;
  soldierFightSetRandomSource(fixedDraw);
  gFixedDraw = 0;
  soldierFightPickStyle(guard, 0);
  put(guard, 3, 0, 0);
  put(hero, 3, 0.6f, 0);
  controlStateSet(guard, &soldierStance, 0);
  // Each attack is counted as it is entered.
  std::vector<std::string> attacks;
  const CONTROL_STATE* last = nullptr;
  for (int f = 0; f < 60 * 30 && attacks.size() < 10; ++f) {
    put(hero, 3, 0.6f, 0);
    run(guard, 1);
    const CONTROL_STATE* s = guard->ai->currentState;
    if (s != last && s && (uint32_t(s->stateFlags) & 0x100)) attacks.push_back(s->name);
    last = s;
  }
  std::string all;
  for (auto& a : attacks) all += a + " ";
  ASSERT_GE(attacks.size(), 9u) << all;
  SCOPED_TRACE(all);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(attacks[size_t(i)], "fightState39") << i;
  EXPECT_EQ(attacks[8], "fightState37") << "move 0 after the combo's end";
}

// The attack, approach or hold choice by aggression: 10 never holds back, 0 always does.
struct AggressionCase {
  int16_t aggression;
  float distance;
  std::set<std::string> answers;
};
class SoldierAggression : public SoldierFight, public testing::WithParamInterface<AggressionCase> {};
TEST_P(SoldierAggression, AggressionDecidesBetweenAttackingAndHoldingBack) {
  const AggressionCase& c = GetParam();
  loadFighters(0, c.aggression);
  put(guard, 3, 0, 0);
  put(hero, 3, c.distance, 0);
  std::set<std::string> seen;
  for (int i = 0; i < 300; ++i) {
    const CONTROL_STATE* s = soldierFightChooseMove(guard, nullptr);
    seen.insert(s ? s->name : "(none)");
  }
  EXPECT_EQ(seen, c.answers);
  EXPECT_EQ(guard->ai->alertLevel, HUNTING);
  EXPECT_EQ(soldierFightData(guard)->foe, hero);
}
INSTANTIATE_TEST_SUITE_P(ByAggression, SoldierAggression,
                         testing::Values(AggressionCase{10, 0.6f, {"(none)"}}, AggressionCase{10, 5.0f, {"(none)"}},
                                         AggressionCase{0, 5.0f, {"fightState15"}},
                                         AggressionCase{0, 0.6f, {"(none)"}},
                                         AggressionCase{5, 5.0f, {"(none)", "fightState15"}}));

// ---- damage ----
struct DamageCase {
  const char* what;
  uint32_t want, none;  // the hero attack's flags: all of want, none of none
  float multiplier;
  bool armed;
  uint32_t worldFlags;
  uint32_t victimStateFlags;
  float damage;
};
class SoldierDamage : public SoldierFight, public testing::WithParamInterface<DamageCase> {};
TEST_P(SoldierDamage, MeleeDamageByAttackAndVictim) {
  const DamageCase& c = GetParam();
  const HERO_ATTACK* attack = attackWithFlags(c.want, c.none);
  ASSERT_NE(attack, nullptr);
  loadFighters(0, 5, c.multiplier, c.armed);
  gWorldFlags = c.worldFlags;
  guard->stateFlags |= c.victimStateFlags;
  hero->ai->currentState = attack->state;
  guard->health = guard->maxHealth = 1000.0f;
  SOLDIER_HIT_RECORD out;
  EXPECT_FLOAT_EQ(soldierFightDealMeleeDamage(hero, guard, 3, 1.0f, &out, 0, 0), c.damage);
  EXPECT_EQ(out.zone, 3);
  EXPECT_FLOAT_EQ(guard->health, 1000.0f - c.damage) << "the blow came off his health";
  gWorldFlags = 0;
}
INSTANTIATE_TEST_SUITE_P(
    Cases, SoldierDamage,
    testing::Values(DamageCase{"strength100x1p5", 0x10, 0, 1.5f, false, 0, 0, 150.0f},
                    DamageCase{"strength75", 0x4, 0x10, 1.0f, false, 0, 0, 75.0f},
                    DamageCase{"strength50", 0x1, 0x14, 1.0f, false, 0, 0, 50.0f},
                    DamageCase{"armedVictim", 0x10, 0, 1.0f, true, 0, 0, 0.0f},
                    DamageCase{"lookMode", 0x10, 0, 1.0f, false, 4u << 16, 0, 0.0f},
                    DamageCase{"keptVictim", 0x10, 0, 1.0f, false, 0, 1u << 19, 20.0f}),
    [](const testing::TestParamInfo<DamageCase>& i) { return std::string(i.param.what); });

TEST_F(SoldierFight, ASoldiersBlowByCombatLevel) {
  loadFighters(0);
  EXPECT_FLOAT_EQ(soldierFightDealMeleeDamage(guard, hero, 0, 1.0f, nullptr, 0, 0), 40.0f);
}

// ---- the hit callback ----
TEST_F(SoldierFight, AnArmedGuardStruckByTheHeroDropsHisWeaponAndStaggersBack) {
  loadFighters(0, 5, 1.0f, true);
  hero->ai->currentState = attackWithFlags(0x10, 0)->state;
  hero->ai->target = guard;
  put(guard, 3, 0, 0);
  put(hero, 3, 0.8f, 0);
  ASSERT_NE(guard->ai->carriedWeapon, nullptr);
  pending::clear();
  EXPECT_EQ(hit(guard, hero), 1);
  EXPECT_EQ(stateOf(guard), "fightState47");
  EXPECT_EQ(guard->ai->carriedWeapon, nullptr);
  bool dropTrigger = false;
  for (auto& f : gFired) dropTrigger |= f.first == guard && f.second == 60;
  EXPECT_TRUE(dropTrigger);
  EXPECT_EQ(gSoldierHitCount, 1);
  // His own frames: the hurt animation's event 1 hands him to the engage state.
  const std::vector<std::string> after = run(guard, 40);
  EXPECT_EQ(after.front(), "fightState47");
}

struct IgnoredCase {
  const char* what;
  uint32_t stateFlags, worldFlags;
  bool dyingState;
};
class SoldierIgnoredHits : public SoldierFight, public testing::WithParamInterface<IgnoredCase> {};
TEST_P(SoldierIgnoredHits, HitsThatAreIgnoredAnswerZero) {
  const IgnoredCase& c = GetParam();
  static const CONTROL_STATE kDying = {"dying", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 1};
  loadFighters(0);
  hero->ai->currentState = attackWithFlags(0x1, 0)->state;
  guard->stateFlags |= c.stateFlags;
  guard->worldFlags |= c.worldFlags;
  if (c.dyingState) guard->ai->currentState = &kDying;
  const CONTROL_STATE* before = guard->ai->currentState;
  EXPECT_EQ(hit(guard, hero), 0);
  EXPECT_EQ(guard->ai->currentState, before);
  EXPECT_EQ(gSoldierHitCount, 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, SoldierIgnoredHits,
                         testing::Values(IgnoredCase{"stateFlagsBit4", 1u << 4, 0, false},
                                         IgnoredCase{"worldFlagsBit6", 0, 1u << 6, false},
                                         IgnoredCase{"dying", 0, 0, true}),
                         [](const testing::TestParamInfo<IgnoredCase>& i) { return std::string(i.param.what); });

// The hero holds the guard: the first hit puts him into the held reaction, the second keeps a
// sliver of health, the third kills him. (The damage layer records its calls; the test lowers
// the health as the damage would.)
TEST_F(SoldierFight, AHeldGuardDiesOnTheThirdHit) {
  loadFighters(0);
  hero->ai->currentState = attackWithFlags(0x1, 0x10)->state;
  hero->ai->holding = guard;
  hero->ai->target = guard;
  guard->health = 0;
  EXPECT_EQ(hit(guard, hero), 1);
  EXPECT_EQ(stateOf(guard), "fightState51");
  EXPECT_EQ(hit(guard, hero), 1);
  EXPECT_FLOAT_EQ(guard->health, 0.1f);
  guard->health = 0;
  EXPECT_EQ(hit(guard, hero), 1);
  EXPECT_FLOAT_EQ(guard->health, 0.0f);
  EXPECT_EQ(soldierFightData(guard)->grabHits, 3);
}

TEST_F(SoldierFight, HitsCountDownTheStylesAllowanceAndSwitchTheGroup) {
  loadFighters(2);
  guard->ai->fightStyle = 0;
  soldierFightSetRandomSource(fixedDraw);
  gFixedDraw = 0;
  soldierFightPickStyle(guard, 0);
  hero->ai->currentState = attackWithFlags(0x1, 0x10)->state;
  ASSERT_EQ(soldierFightData(guard)->hitsLeft, 2);
  EXPECT_EQ(hit(guard, hero), 1);
  EXPECT_EQ(guard->ai->fightStyle, 0);
  EXPECT_EQ(hero->ai->hitLanded, 1);
  EXPECT_EQ(hit(guard, hero, 0, 0x80), 1);
  EXPECT_EQ(guard->ai->fightStyle, 3) << "the allowance ran out: the style's next group";
  EXPECT_EQ(soldierFightData(guard)->styleIndex, 2);
  EXPECT_TRUE(guard->worldFlags & (1u << 7)) << "a negative strike flag";
}

// ---- reactions, bumps, life ----
TEST_F(SoldierFight, ReactionPicksNeverRepeatInListsOfThreeOrMore) {
  struct Case {
    int32_t list;
    bool mayRepeat;
  };
  for (const Case& c : {Case{1, false}, Case{2, false}, Case{3, false}, Case{4, false}, Case{5, true}}) {
    SCOPED_TRACE(c.list);
    bool repeated = false;
    std::set<const CONTROL_STATE*> seen;
    const CONTROL_STATE* last = soldierFightPickReaction(c.list);
    for (int i = 0; i < 300; ++i) {
      const CONTROL_STATE* s = soldierFightPickReaction(c.list);
      ASSERT_NE(s, nullptr);
      repeated |= s == last;
      seen.insert(s);
      last = s;
    }
    EXPECT_EQ(repeated, c.mayRepeat);
    EXPECT_GE(seen.size(), 2u);
  }
  EXPECT_EQ(soldierFightPickReaction(0), &fightState20);
  EXPECT_EQ(soldierFightPickReaction(6), nullptr);
  EXPECT_EQ(soldierFightPickReaction(-1), nullptr);
}

TEST_F(SoldierFight, TheHitReactionSlotByZoneBits) {
  loadFighters(0);
  const CS_CALLBACK* r = controlStateCallback(guard->ai->stateDef->hitReaction, CS_CB_DEF_REACTION);
  ASSERT_NE(r, nullptr);
  const std::pair<int32_t, const CONTROL_STATE*> cases[] = {
      {0xC0, &fightState25}, {0x80, &fightState20}, {0x40, &fightState22}, {0x3F, nullptr}};
  for (auto& c : cases) EXPECT_EQ(r->reaction(guard, c.first), c.second) << c.first;
}

TEST_F(SoldierFight, BumpsAreMarkedOnceAndACrushingBumperHurts) {
  loadFighters(0);
  LEVEL_OBJECT other;
  other.objClass = 0;
  aiOnCharacterCollision(&other, guard);
  EXPECT_EQ(gSoldierBumpCount, 1);
  aiOnCharacterCollision(&other, guard);
  EXPECT_EQ(gSoldierBumpCount, 1) << "both already flagged";
  other.worldFlags |= 1u << 9;
  guard->health = guard->maxHealth = 100.0f;
  aiOnCharacterCollision(&other, guard);
  EXPECT_LT(guard->health, 100.0f) << "the crushing bumper hurt him";
  aiOnCharacterCollision(hero, guard);
  EXPECT_EQ(gSoldierBumpCount, 1) << "the hero bumping is left to the hero";
}

TEST_F(SoldierFight, DeadAndAlive) {
  loadFighters(0);
  guard->maxHealth = 80;
  const uint16_t kills = gKillCount;
  gWorldTime = 12.5f;
  aiSetCharacterDead(guard);
  EXPECT_EQ(gKillCount, kills + 1);
  EXPECT_FLOAT_EQ(gLastKillTime, 12.5f);
  EXPECT_EQ(guard->flags & 0x1000448u, 0x1000448u);
  EXPECT_FLOAT_EQ(guard->health, 0.0f);
  aiReviveCharacter(guard);
  EXPECT_EQ(guard->flags & 0x1000448u, 0u);
  EXPECT_FLOAT_EQ(guard->health, 80.0f);
  // The death callback: an armed guard out of the fight returns to his agitated look round.
  soldier_test::armGuard(guard);
  const CS_CALLBACK* d = controlStateCallback(guard->ai->stateDef->death, CS_CB_DEF_DEATH);
  ASSERT_NE(d, nullptr);
  d->death(guard, hero);
  EXPECT_EQ(stateOf(guard), "uniDeath");
  ASSERT_NE(guard->ai->returnState, nullptr);
  EXPECT_STREQ(guard->ai->returnState->name, "aiState149");
}

}  // namespace

namespace {
// ---- strike targets ----
// The scan that runs with the player's step of every frame: a guard straight ahead within 2.0
// is the front target, one beside the hero while he fights a foe a side target; the count (and
// the prompt) follow only for the pairs the hero can strike.
TEST_F(SoldierFight, TheStrikeTargetScanFindsTheFrontAndTheSides) {
  loadFighters(0, 5, 1.0f, false, true);
  LEVEL_OBJECT* side = second;
  guard->ai->target = nullptr;
  put(hero, 3, 3, 0);
  put(guard, 3, 4.5f, 0);  // 1.5 ahead of the hero, who faces +z
  put(side, 4.5f, 3, 0);   // 1.5 to his side
  for (LEVEL_OBJECT* o : {guard, side}) o->linkWord |= 1;  // a camera sees them
  hero->ai->heading = 0;

  // Only the front guard, standing: the words keep him, no prompt, no count.
  side->linkWord &= ~0xFu;
  controlStatePlayerStep(&hero);
  EXPECT_EQ(gStrikeTargetFrontObject, guard);
  EXPECT_EQ(gStrikeTargetFront, 1u);
  EXPECT_EQ(gStrikeTargetCount, 0);
  // Dazed in the held reaction he is offered alone.
  controlStateSet(guard, &fightState51, 0);
  controlStatePlayerStep(&hero);
  EXPECT_EQ(gStrikeTargetCount, 1);
  EXPECT_EQ(soldierFightGetStrikeTarget(1), guard);
  // With the side guard seen too and the hero fighting a foe: two targets, the side one a
  // multi-strike target.
  side->linkWord |= 1;
  hero->ai->target = guard;
  stateAiSetAlertLevel(side, HUNTING, 0);
  controlStatePlayerStep(&hero);
  EXPECT_EQ(gStrikeTargetPosSideObject, side) << "to the hero's right";
  EXPECT_EQ(gStrikeTargetCount, 2);
  EXPECT_TRUE(soldierFightIsMultiStrikeTarget(side));
  EXPECT_FALSE(soldierFightIsMultiStrikeTarget(guard)) << "the front target is not";
  // A hero holding someone finds nobody.
  hero->ai->holding = side;
  controlStatePlayerStep(&hero);
  EXPECT_EQ(gStrikeTargetCount, 0);
  EXPECT_EQ(gStrikeTargetFront, 0u);
  hero->ai->holding = nullptr;
}
}  // namespace

namespace {
// ---- the captive's struggle ----
// In his struggle loop the captive's time grows frame by frame: he leaves for his return state
// once 5.0 s are reached, not before.
TEST_F(SoldierFight, ACaptivesStruggleLeavesForItsReturnStateAtFiveSeconds) {
  loadFighters(0);
  const CONTROL_STATE* loop = soldier_test::tableState("aiState178");
  ASSERT_NE(loop, nullptr);
  static const CONTROL_STATE kBack = {"back", 10010, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
  controlStateSet(guard, loop, 0);
  guard->ai->returnState = &kBack;
  put(hero, 3, -5, 0);  // behind him: he turns between his two struggle loops
  stateAiData(guard)->struggleTime = 0.0f;
  const std::vector<std::string> early = run(guard, 60 * 5 - 5);
  for (const std::string& n : early) EXPECT_TRUE(n == "aiState178" || n == "aiState179") << n;
  EXPECT_TRUE(early.back() == "aiState178" || early.back() == "aiState179") << "still struggling short of 5.0 s";
  const std::vector<std::string> late = run(guard, 10);
  EXPECT_EQ(late.back(), "back");
  EXPECT_GE(stateAiData(guard)->struggleTime, 5.0f);
}
}  // namespace

// ---- the generic callbacks that end, mark or speak ----
TEST_F(SoldierFight, StatesThatEndMarkOrSendTheGuardAtTheHeroDoSoOnEntry) {
  struct Case {
    const char* state;
    float health;                 // after entry
    uint32_t worldFlags;          // expected set
    const char* system;           // the particle effect started, or null
  };
  const Case cases[] = {
      {"aiState013", 0.0f, 0, nullptr},                 // dies quietly
      {"aiState200", 100.0f, 1u << 28, nullptr},        // struck mark
      {"aiState239", 0.0f, 0, "quenbyexplo"},           // the captive electrocutes himself
  };
  test_support::ParticleDefs defs({"quenbyexplo"});
  loadFighters(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    guard->health = guard->maxHealth = 100.0f;
    guard->worldFlags = 0;
    const CONTROL_STATE* s = soldier_test::tableState(c.state);
    ASSERT_NE(s, nullptr);
    pending::clear();
    const size_t before = defs.live("quenbyexplo");
    controlStateSet(guard, s, 0);
    EXPECT_FLOAT_EQ(guard->health, c.health);
    EXPECT_EQ(guard->worldFlags & c.worldFlags, c.worldFlags);
    EXPECT_EQ(defs.live("quenbyexplo") - before, c.system ? 1u : 0u);
  }
  // Type 30's two voices leave him where he is.
  EXPECT_EQ(stateAiType30Voices(guard, nullptr), 0);
  guard->typeId = 30;
  EXPECT_EQ(stateAiType30Voices(guard, nullptr), 0);
}

// Making a character starts the hero's repeat counters afresh and sets its two style bytes.
TEST_F(SoldierFight, CreationResetsTheRepeatCountersAndSetsTheStyleBytes) {
  toollib::MissionWriter m = twoRooms();
  m.addCharacter("second", m.characters[1].type, 4.5f, 0, 3, 0);
  load(m);
  hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, nullptr);
  ASSERT_NE(hero, nullptr);
  guard = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 1), -1, nullptr, nullptr);
  ASSERT_NE(guard, nullptr);
  EXPECT_EQ(guard->ai->styleBytes[0], 5);
  hero->ai->target = guard;
  const HERO_ATTACK* punch = attackWithFlags(0x1, 0x10);
  ASSERT_NE(punch, nullptr);
  soldierFightCountRepeat(hero, nullptr, punch->state);
  ASSERT_GT(soldierFightRepeatCount(punch), 0);
  LEVEL_OBJECT* another = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 2), -1, nullptr, nullptr);
  ASSERT_NE(another, nullptr);
  EXPECT_EQ(soldierFightRepeatCount(punch), 0);
  EXPECT_EQ(another->ai->styleBytes[0], 5);
  EXPECT_EQ(another->ai->styleBytes[1], 5);
}

// ---- the last attacker ----

// A guard struck by another whose state lets soldiers land blows (flags B bit 5) takes him as his
// last attacker, and the crowding test then passes over the struck guard for that attacker; a
// blow from a state without the bit is refused and leaves no mark.
const CONTROL_STATE kSoldierBlow = {"soldier_blow", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, uint64_t(1) << 37};
const CONTROL_STATE kPlainBlow = {"plain_blow", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kFighting = {"fighting", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0x8};
struct LastAttackerCase {
  const char* label;
  const CONTROL_STATE* attackerState;
  int32_t answer;
  bool marked;
};
class SoldierLastAttacker : public SoldierFight, public testing::WithParamInterface<LastAttackerCase> {};
TEST_P(SoldierLastAttacker, ABlowThatLandsMarksTheAttackerAndTheCrowdingTestSparesHim) {
  const LastAttackerCase& c = GetParam();
  loadFighters(0, 5, 1.0f, false, true);
  put(guard, 3, 0, 0);
  put(second, 3.8f, 0, 0);
  second->ai->currentState = c.attackerState;
  ASSERT_EQ(guard->ai->lastAttacker, nullptr);
  EXPECT_EQ(hit(guard, second), c.answer);
  EXPECT_EQ(guard->ai->lastAttacker, c.marked ? second : nullptr);
  // The struck guard fights on beside his attacker.
  guard->ai->currentState = &kFighting;
  EXPECT_EQ(soldierFightCrowdingFighter(second), c.marked ? nullptr : guard);
}
INSTANTIATE_TEST_SUITE_P(
    Blows, SoldierLastAttacker,
    testing::Values(LastAttackerCase{"soldier_blow", &kSoldierBlow, 1, true},
                    LastAttackerCase{"no_soldier_blow", &kPlainBlow, 0, false}),
    [](const testing::TestParamInfo<LastAttackerCase>& i) { return std::string(i.param.label); });

// Choosing a character by ear (hearing range 8): the hero counts up to the range itself, any other
// character only strictly within 0.3 of it, one of the chooser's own type index never; the nearest
// is taken, stored as the chosen character and as the last attacker.
struct HeardCase {
  const char* label;
  float heroX, otherX;
  bool otherOwnType;
  int chosen;  // 0 none, 1 the hero, 2 the other
};
class SoldierHeard : public SoldierFight, public testing::WithParamInterface<HeardCase> {};
TEST_P(SoldierHeard, TheNearestHeardCharacterIsChosenAndRemembered) {
  const HeardCase& c = GetParam();
  toollib::MissionWriter m = twoRooms();
  toollib::CharTypeSpec other = toollib::guardType();
  other.typeIndex = 2;
  const int32_t otherType = c.otherOwnType ? m.characters[1].type : m.addCharacterType("grunt", other);
  m.addCharacter("other", otherType, c.otherX, 0, 0, 0);
  load(m);
  hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, nullptr);
  ASSERT_NE(hero, nullptr);
  hero->ai->currentState = &kQuiet;
  guard = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 1), -1, nullptr, nullptr);
  second = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 2), -1, nullptr, nullptr);
  ASSERT_TRUE(guard && second);
  ASSERT_FLOAT_EQ(stateAiGetHearingRange(guard), 8.0f);
  put(guard, 3, 0, 0);
  put(hero, c.heroX, 0, c.heroX < 10 ? 0 : 1);
  put(second, c.otherX, 0, 0);
  LEVEL_OBJECT* const want[] = {nullptr, hero, second};
  EXPECT_EQ(stateAiChooseHeardCharacter(guard), c.chosen != 0);
  EXPECT_EQ(stateAiData(guard)->chosen, want[c.chosen]);
  EXPECT_EQ(guard->ai->lastAttacker, want[c.chosen]);
}
INSTANTIATE_TEST_SUITE_P(
    ByEar, SoldierHeard,
    testing::Values(HeardCase{"hero_at_the_range", 11, 9, false, 1},
                    HeardCase{"hero_beyond_the_range", 11.5f, 9, false, 0},
                    HeardCase{"other_at_three_tenths", 11.5f, 5.4f, false, 0},
                    HeardCase{"other_within_three_tenths", 11.5f, 5.3f, false, 2},
                    HeardCase{"nearer_other_beats_the_hero", 10, 5, false, 2},
                    HeardCase{"nearer_hero_beats_the_other", 4.5f, 5.3f, false, 1},
                    HeardCase{"own_type_never", 11.5f, 4, true, 0}),
    [](const testing::TestParamInfo<HeardCase>& i) { return std::string(i.param.label); });
