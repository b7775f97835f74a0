// Where a fallen soldier goes, in a level in play through the main loop's own pass: a dead one
// rests as a body, frozen and counted dead once; a knocked-down one lies and gets up; the end of a
// twitch that fire or a current keeps going; the freak's rows of the wait after a hold; and the
// hero's running action and slide, which knock a soldier down or sweep him into the stagger.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/soldierFight.h"
#include "ai/stateaineeds.h"
#include "ai/statehooks.h"
#include "ai/strikes.h"
#include "ai/unistate.h"
#include "bosses/freak.h"
#include "game/game_frame.h"
#include "psys/bodyfire.h"
#include "psys/lightning.h"
#include "tolvomodel.h"

extern const CONTROL_STATE aiState013, aiState227;

namespace {
using game_frame_test::GameFrame;
using game_frame_test::kStill;

bool has(const std::vector<std::string>& walk, const std::string& s) {
  for (const std::string& w : walk)
    if (w == s) return true;
  return false;
}
std::string joined(const std::vector<std::string>& walk) {
  std::string j;
  for (const std::string& w : walk) j += (j.empty() ? "" : " ") + w;
  return j;
}

class SoldierBody : public GameFrame {
 protected:
  void SetUp() override {
    withFloors = true;
    GameFrame::SetUp();
    // The falls, the lying twitch, the stagger and the quiet death the universal and soldier
    // states play.
    for (uint16_t id : {9600, 9700, 9702, 9703, 9704, 10305}) grunt->add(scene_test::anim(id, 0.5f, 0));
    soldierFightResetCounters();
    soldierFightResetRepeats();
  }
  // The hero at x 5 facing the guard at x 3, a camera of the near room looking at them.
  void makeFighters() {
    makeCharacters();
    put(hero, 5, 0, 0);
    put(guard, 3, 0, 0);
    hero->health = hero->maxHealth = 1000.0f;
    guard->health = guard->maxHealth = 100.0f;
    guard->ai->currentState = &kStill;
    guard->ai->target = hero;
    view({0.5f, 1.5f, 0}, 0, 0, 0);
    frames(2);
  }
  // The guard's hit callback as the melee test calls it.
  int32_t hitByHero() {
    const CS_CALLBACK* cb = controlStateCallback(guard->ai->stateDef->hit, CS_CB_DEF_HIT);
    return cb ? cb->hit(guard, hero, 0, 0) : -1;
  }
  // Frames until the character's body is frozen (at most the given count); answers the states.
  std::vector<std::string> untilFrozen(int most) {
    std::vector<std::string> walk;
    for (int f = 0; f < most && !(guard->flags & LOBJ_FROZEN); ++f)
      for (const std::string& s : frames(1))
        if (walk.empty() || walk.back() != s) walk.push_back(s);
    return walk;
  }
  // The hero at x 6, the guard at x 2 and a freak at x 4 between them.
  LEVEL_OBJECT* makeFreak() {
    toollib::MissionWriter m = twoRooms();
    freakModel = std::make_unique<scene_test::OwnedModel>(toollib::freakModelSpec("freak.mdl"));
    for (toollib::AnimSpec a : toollib::freakAnimSpecs()) {
      // The knocked state waits for a loop of its animation, as the soldiers' own does.
      if (a.id == 11308) a.flags |= ANIM_FLAG_LOOPS;
      freakModel->add(a);
    }
    list(&freakModel->model);
    toollib::CharTypeSpec t;
    t.typeIndex = FREAK_TYPE;
    const int32_t type = m.addCharacterType("freak", t);
    m.addCharacter("freak", type, 4, 0, 0, 0);
    makeCharacters(m);
    LEVEL_OBJECT* freak = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 2), -1, nullptr, nullptr);
    if (!freak) return nullptr;
    put(hero, 6, 0, 0);
    put(guard, 2, 0, 0);
    put(freak, 4, 0, 0);
    return freak;
  }
  std::unique_ptr<scene_test::OwnedModel> freakModel;
};

// A guard killed (the weapons call his death callback at no health) falls, lies and rests as a
// body: half a second into the rest his pose is frozen and he is marked dead, once.
TEST_F(SoldierBody, ADeadGuardRestsAsABodyFrozenAndCountedDeadOnce) {
  makeFighters();
  guard->health = 0;
  const CS_CALLBACK* death = controlStateCallback(guard->ai->stateDef->death, CS_CB_DEF_DEATH);
  ASSERT_NE(death, nullptr);
  death->death(guard, nullptr);
  ASSERT_EQ(name(guard), "uniDeath");
  const uint16_t kills = gKillCount;
  const std::vector<std::string> walk = untilFrozen(600);
  EXPECT_TRUE(has(walk, "uniDeathFall")) << joined(walk);
  EXPECT_EQ(walk.back(), "strikeVictimWait") << joined(walk);
  EXPECT_FALSE(has(walk, "uniTwitch")) << "a dead one never gets up: " << joined(walk);
  ASSERT_TRUE(guard->flags & LOBJ_FROZEN) << joined(walk);
  EXPECT_EQ(guard->flags & 0x1000448u, 0x1000448u);
  EXPECT_EQ(gKillCount, kills + 1);
  EXPECT_NEAR(guard->ai->bodyTimer, 2.0f, 0.05f) << "the corpse timer";
  // Frozen, his states stop: still at rest, counted once, seen by the hero 2 away (kept).
  frames(120);
  EXPECT_EQ(name(guard), "strikeVictimWait");
  EXPECT_EQ(gKillCount, kills + 1);
  EXPECT_FALSE(guard->linkWord & LOBJ_LINK_DESTROYED) << "a body the hero stands by stays";
}

// A guard the level has marked dead (its body timer's zero-health mark) lies as a body too, even
// with health left; the hero lying on the floor never does.
TEST_F(SoldierBody, TheBodyConditionsMarkTheDeadAndNeverTheHero) {
  makeFighters();
  const CONTROL_TRANSITION* t = nullptr;
  EXPECT_EQ(stateAiBodyConditionA(guard, t), 0);
  EXPECT_EQ(stateAiBodyConditionB(guard, t), 0);
  guard->stateFlags |= 1u << 9;
  EXPECT_EQ(stateAiBodyConditionB(guard, t), 1);
  guard->health = 0;
  EXPECT_EQ(stateAiBodyConditionA(guard, t), 1);
  hero->health = 0;
  hero->stateFlags |= 1u << 9;
  EXPECT_EQ(stateAiBodyConditionA(hero, t), 0);
  EXPECT_EQ(stateAiBodyConditionB(hero, t), 0);
}

// The hero's running moves: the running action turns the guard to the blow and knocks him down,
// whence he lies and gets up with the twitch into his return state; the slide sweeps him into the
// stagger, which ends in his return state too.
struct RunningCase {
  const char* what;
  const CONTROL_STATE* heroState;
  const char* first;                 // the guard's state after the hit
  std::vector<const char*> through;  // states his frames pass
};
class SoldierRunningHits : public SoldierBody, public testing::WithParamInterface<RunningCase> {};
TEST_P(SoldierRunningHits, TheRunningActionKnocksDownAndTheSlideStaggers) {
  const RunningCase& c = GetParam();
  makeFighters();
  guard->ai->heading = 3.0f;  // facing away from the hero
  hero->ai->currentState = c.heroState;
  EXPECT_EQ(hitByHero(), 1);
  EXPECT_EQ(name(guard), c.first);
  ASSERT_NE(guard->ai->returnState, nullptr) << "the return state is set";
  hero->ai->currentState = &kStill;
  const std::vector<std::string> walk = frames(900);
  for (const char* s : c.through) EXPECT_TRUE(has(walk, s)) << s << " in " << joined(walk);
  EXPECT_FALSE(has(walk, "strikeVictimWait")) << joined(walk);
  EXPECT_GT(guard->health, 0.0f);
  EXPECT_FALSE(guard->flags & LOBJ_FROZEN);
  const std::string last = walk.back();
  EXPECT_TRUE(last != "uniLying" && last != c.first && last != "uniTwitch") << "he is up again: " << joined(walk);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, SoldierRunningHits,
    testing::Values(RunningCase{"runningAction", &harekRunningAction, "uniKnockDown", {"uniLying", "uniTwitch"}},
                    RunningCase{"slide", &harekSlide, "uniStagger", {"uniStaggerEnd"}}),
    [](const testing::TestParamInfo<RunningCase>& i) { return std::string(i.param.what); });

TEST_F(SoldierBody, TheRunningActionTurnsTheGuardToTheBlow) {
  makeFighters();
  guard->ai->heading = 3.0f;
  hero->ai->currentState = &harekRunningAction;
  ASSERT_EQ(hitByHero(), 1);
  // The hero stands at +x: the heading (atan2 of x over z) towards him is pi / 2.
  EXPECT_NEAR(guard->ai->heading, float(M_PI) / 2, 1e-3f);
  EXPECT_EQ(name(guard), "uniKnockDown");
}

// The end of a twitch that an effect keeps going: a current lets the guard lie on (and twitch
// again), fire sends a soldier running burning, a dead one rests; with neither he goes back to
// his return state.
struct TwitchCase {
  const char* what;
  bool arcs, fire, dead;
  const char* after;
};
class SoldierTwitchEnd : public SoldierBody, public testing::WithParamInterface<TwitchCase> {};
TEST_P(SoldierTwitchEnd, TheTwitchsEndFollowsWhatKeepsItGoing) {
  const TwitchCase& c = GetParam();
  makeFighters();
  static const CONTROL_STATE kBack = {"backAgain", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
  guard->ai->returnState = &kBack;
  if (c.dead) guard->health = 0;
  // Two away from where he was made: the burning run has a way home.
  put(guard, 3, 2, 0);
  controlStateSet(guard, &uniTwitchB, 0);
  if (c.arcs) lightningElectrocute(guard, 10.0f);
  if (c.fire) effectsSetOnFire(guard, 1.0f);
  std::vector<std::string> walk;
  for (int f = 0; f < 120 && name(guard) == "uniTwitchB"; ++f) walk = frames(1);
  EXPECT_EQ(name(guard), c.after) << joined(walk);
}
INSTANTIATE_TEST_SUITE_P(Cases, SoldierTwitchEnd,
                         testing::Values(TwitchCase{"electrified", true, false, false, "uniLyingB"},
                                         TwitchCase{"burning", false, true, false, "aiState227"},
                                         TwitchCase{"deadAndElectrified", true, false, true, "strikeVictimWait"},
                                         TwitchCase{"neither", false, false, false, "backAgain"}),
                         [](const testing::TestParamInfo<TwitchCase>& i) { return std::string(i.param.what); });

// A guard struck while unaware (his state flagged for it) dies quietly and rests as a body.
TEST_F(SoldierBody, AGuardStruckUnawareDiesQuietlyAndRestsAsABody) {
  makeFighters();
  static const CONTROL_STATE kUnaware = {"unaware", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0x100000};
  guard->ai->currentState = &kUnaware;
  EXPECT_EQ(hitByHero(), 1);
  EXPECT_EQ(guard->ai->currentState, &aiState013);
  const std::vector<std::string> walk = untilFrozen(600);
  EXPECT_EQ(walk.back(), "strikeVictimWait") << joined(walk);
  EXPECT_TRUE(guard->flags & LOBJ_FROZEN) << joined(walk);
}

// The wait after a hold: a freak through which a current runs dies its electrocuted death; a
// freak without one, and a soldier with one, wait on.
struct FreakWaitCase {
  const char* what;
  bool freak, arcs;
  const char* after;
};
class SoldierFreakWait : public SoldierBody, public testing::WithParamInterface<FreakWaitCase> {};
TEST_P(SoldierFreakWait, TheFreaksRowsOfTheWaitTakeOnlyAFreak) {
  const FreakWaitCase& c = GetParam();
  LEVEL_OBJECT* freak = makeFreak();
  ASSERT_NE(freak, nullptr);
  LEVEL_OBJECT* who = c.freak ? freak : guard;
  who->sceneObject->flags |= OBJECT_FORCED_VISIBLE;  // the cameras draw him: no body to rest
  frames(2);
  ASSERT_TRUE(who->linkWord & 0xF);
  who->health = 1.0f;
  controlStateSet(who, &fightState60, 0);
  if (c.arcs) lightningElectrocute(who, 5.0f);
  frames(3);
  EXPECT_EQ(name(who), c.after);
}
INSTANTIATE_TEST_SUITE_P(Cases, SoldierFreakWait,
                         testing::Values(FreakWaitCase{"electrifiedFreak", true, true, "freakElectrocuted"},
                                         FreakWaitCase{"freak", true, false, "fightState60"},
                                         FreakWaitCase{"electrifiedSoldier", false, true, "fightState60"}),
                         [](const testing::TestParamInfo<FreakWaitCase>& i) { return std::string(i.param.what); });

// A freak knocked into the soldiers' knocked state returns through their return branch to its own
// idle, never into a soldier's stance.
TEST_F(SoldierBody, AKnockedFreakReturnsToItsOwnIdle) {
  LEVEL_OBJECT* freak = makeFreak();
  ASSERT_NE(freak, nullptr);
  freak->sceneObject->flags |= OBJECT_FORCED_VISIBLE;
  frames(2);
  const HERO_ATTACK* knock = nullptr;
  for (const HERO_ATTACK* a = gHeroAttacks; a->state && !knock; ++a)
    if ((a->state->backgroundAnimId & CS_ANIM_ID_MASK) == FREAK_KNOCK_ATTACK_ANIM) knock = a;
  ASSERT_NE(knock, nullptr);
  hero->ai->currentState = knock->state;
  const CS_CALLBACK* h = controlStateCallback(freak->ai->stateDef->hit, CS_CB_DEF_HIT);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->hit(freak, hero, -1, 0), 1);
  ASSERT_EQ(freak->ai->currentState, &fightState51);
  hero->ai->currentState = &kStill;
  std::vector<std::string> walk{name(freak)};
  for (int f = 0; f < 300 && freak->ai->currentState == &fightState51; ++f) {
    frames(1);
    if (walk.back() != name(freak)) walk.push_back(name(freak));
  }
  ASSERT_GE(walk.size(), 2u) << joined(walk);
  EXPECT_EQ(walk[1].rfind("freak", 0), 0u) << "back in its own states: " << joined(walk);
  EXPECT_FALSE(has(walk, "soldierStance")) << joined(walk);
}

}  // namespace
