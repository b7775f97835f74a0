// A soldier held, punched, thrown and choked, on a writer-built mission of the corridor: the
// hero's grab hands the guard to his own held states, the hold chokes him, the punch lets him
// live through it and the throw does not; the wait after both, the grab approach of the hero, a
// soldier's grab of the hero and the generic carried states of characters that are no soldiers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/soldierFight.h"
#include "ai/statehooks.h"
#include "ai/strikes.h"
#include "ai/unistate.h"
#include "collision/navineeds.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "level/levelobj.h"
#include "render/object.h"
#include "soldier_room.h"
#include "soldiermodel.h"

extern const CONTROL_STATE aiState197, aiState200, aiState240;

namespace {

const CONTROL_STATE kQuiet = {"quiet", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kGrabbable = {"grabbable", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0x8};

class SoldierHeld : public soldier_test::SoldierRoom {
 protected:
  void SetUp() override {
    setUpWorld(73);
    makeGuardAndHeroModels();
    for (const toollib::SoldierAnim& a : toollib::soldierHeldAnims()) grunt->add(toollib::soldierAnimSpec(a));
    gWorldFlags = 0;
    gPlayerInvulnerable = 0;
    gPad.held = gPad.previous = 0;
    gPad.leftProcX = gPad.leftProcY = 0;
    gPad.waggleTarget = -1;
    harekResetModule();
    soldierFightResetRepeats();
    soldierFightResetCounters();
  }
  void TearDown() override {
    gPad.held = gPad.previous = 0;
    gPad.waggleTarget = -1;
    SoldierRoom::TearDown();
    gPlayerLevelObject = nullptr;
  }
  // The corridor with the hero at x 3, z 0 facing +z and the guard in front of him at the distance.
  void loadFighters(float distance = 1.0f) {
    toollib::MissionWriter m = twoRooms();
    toollib::CharTypeSpec t = toollib::guardType();
    t.styleSet = 0;
    m.characters[1].type = m.addCharacterType("grunt", t);
    load(m);
    hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, nullptr);
    ASSERT_NE(hero, nullptr);
    guard = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 1), -1, nullptr, nullptr);
    ASSERT_NE(guard, nullptr);
    put(hero, 3, 0, 0);
    put(guard, 3, distance, 0);
    hero->ai->heading = 0;
    hero->health = hero->maxHealth = 1000.0f;
    guard->ai->target = hero;
    guard->ai->currentState = &kQuiet;
    guard->linkWord |= 1;  // a camera draws his room
  }
  // Both run their frames, the hero first; answers the guard's states walked.
  std::string both(int n) {
    std::string w;
    for (int i = 0; i < n; ++i) {
      run(hero, 1);
      gPad.previous = gPad.held;
      guard->linkWord |= 1;
      for (const std::string& s : run(guard, 1))
        if (w.empty() || w.substr(w.rfind(' ') + 1) != s) w += (w.empty() ? "" : " ") + s;
    }
    return w;
  }
  std::string heroFrames(int n) {
    std::string w;
    for (int i = 0; i < n; ++i) {
      for (const std::string& s : run(hero, 1))
        if (w.empty() || w.substr(w.rfind(' ') + 1) != s) w += (w.empty() ? "" : " ") + s;
      gPad.previous = gPad.held;
    }
    return w;
  }
  // The hero takes the guard and both run until the hero holds him.
  std::string grab() {
    guard->ai->currentState = &kGrabbable;
    harekForceState(hero, &harekGrabTake);
    EXPECT_EQ(hero->ai->holding, guard);
    std::string w;
    for (int i = 0; i < 60 && hero->ai->currentState != &harekHoldIdle; ++i) w += " " + both(1);
    EXPECT_EQ(hero->ai->currentState, &harekHoldIdle);
    return w + " " + both(10);
  }
  LEVEL_OBJECT* hero = nullptr;
  LEVEL_OBJECT* guard = nullptr;
};

TEST_F(SoldierHeld, TheHerosHoldTakesTheGuardIntoHisOwnHeldStatesAndChokesHim) {
  loadFighters();
  const std::string w = grab();
  EXPECT_NE(w.find("fightState58 fightState57"), std::string::npos) << w;
  EXPECT_EQ(guard->ai->currentState, &fightState57) << w;
  EXPECT_EQ(guard->grabLink, hero);
  EXPECT_TRUE(guard->flags & (1u << 3)) << "held off the floor";
  EXPECT_TRUE(guard->flags & (1u << 4));
  EXPECT_EQ(guard->health, 0) << "the hold chokes him";
  EXPECT_TRUE(guard->behaviourFlags & (1u << 28));
  const float choked = soldierFightData(guard)->chokeTime;
  EXPECT_GT(choked, 0.0f);
  both(30);
  EXPECT_GT(soldierFightData(guard)->chokeTime, choked) << "the choke goes on while the hero holds him";
  EXPECT_EQ(guard->ai->currentState, &fightState57);
}

// The hero's punch lets the guard live through the hold; his throw kills him. Both end the hold,
// the guard's model comes off the hero's and he waits in his own states afterwards.
struct BlowCase {
  const char* what;
  uint32_t button;
  const char* walk;          // the guard's states in order
  const CONTROL_STATE* end;  // where he is two seconds on
  bool alive;
};
class SoldierHeldBlows : public SoldierHeld, public testing::WithParamInterface<BlowCase> {};
TEST_P(SoldierHeldBlows, APunchLetsTheHeldGuardLiveAndAThrowKillsHim) {
  const BlowCase& c = GetParam();
  loadFighters();
  grab();
  ASSERT_EQ(guard->ai->currentState, &fightState57);
  const uint16_t hits = gSoldierHitCount;
  gPad.held = c.button;
  std::string w = both(1);
  gPad.held = 0;
  w += " " + both(300);
  EXPECT_NE(w.find(c.walk), std::string::npos) << w;
  if (c.end) {
    EXPECT_EQ(guard->ai->currentState, c.end) << w;
  }
  EXPECT_EQ(guard->health > 0, c.alive);
  EXPECT_EQ(guard->grabLink, nullptr);
  EXPECT_EQ(hero->grabLink, nullptr);
  EXPECT_EQ(guard->sceneObject->wearer, nullptr) << "his model is off the hero's";
  EXPECT_FALSE(guard->flags & ((1u << 3) | (1u << 4))) << "the hold's flags are gone";
  // The living one keeps no held flag; the dead one's body is frozen (which sets bit 6 again).
  if (c.alive) {
    EXPECT_FALSE(guard->flags & (1u << 6));
  }
  if (c.button == BTN_ACTION) {
    EXPECT_EQ(gSoldierHitCount, hits + 1) << "the throw is a blow the hero landed";
    EXPECT_EQ(guard->ai->lastAttacker, hero);
  } else {
    EXPECT_FALSE(guard->behaviourFlags & (1u << 28)) << "who lives through it is no longer choked";
  }
}
INSTANTIATE_TEST_SUITE_P(
    Cases, SoldierHeldBlows,
    testing::Values(BlowCase{"punch", BTN_PUNCH, "fightState64 fightState63 fightState60 uniTwitch",
                             nullptr, true},
                    BlowCase{"throw", BTN_ACTION, "fightState62 fightState61 strikeVictimWait",
                             &strikeVictimWait, false}),
    [](const testing::TestParamInfo<BlowCase>& i) { return std::string(i.param.what); });

TEST_F(SoldierHeld, APunchedGuardHitThreeTimesInTheHoldStaysDead) {
  loadFighters();
  grab();
  // Three hits taken in the hold (the blows that land while he is held count them).
  soldierFightData(guard)->grabHits = 3;
  gPad.held = BTN_PUNCH;
  std::string w = both(1);
  gPad.held = 0;
  w += " " + both(300);
  EXPECT_NE(w.find("fightState63 strikeVictimWait"), std::string::npos) << w;
  EXPECT_EQ(guard->health, 0);
}

// Let go of without a word, the held guard falls free; choked, he falls dead.
TEST_F(SoldierHeld, AGuardLetGoOfWithoutAWordFallsFree) {
  loadFighters();
  grab();
  hero->grabLink = nullptr;
  hero->ai->holding = nullptr;
  const std::string w = both(40);
  // Released through uniReleased in the frame he finds himself let go, and, choked, into the fall.
  EXPECT_EQ(w.find("uniDeathFall"), 0u) << "choked, he falls dead: " << w;
  EXPECT_FALSE(guard->flags & ((1u << 4) | (1u << 6)));
  EXPECT_EQ(guard->grabLink, nullptr);
}

// The wait after a blow: a body nobody draws, or one the hero stands far above, is put to rest at
// once; otherwise he twitches after two and a half seconds.
struct WaitCase {
  const char* what;
  bool drawn;
  float heroRise;
  const CONTROL_STATE* after;
  int frames;
};
class SoldierHeldWait : public SoldierHeld, public testing::WithParamInterface<WaitCase> {};
TEST_P(SoldierHeldWait, TheWaitAfterTheBlowRestsOrTwitches) {
  const WaitCase& c = GetParam();
  loadFighters(3.0f);
  guard->health = 1.0f;
  for (xmathMatrix& p : hero->sceneObject->placement) p.m[13] = c.heroRise;
  controlStateSet(guard, &fightState60, 0);
  for (int i = 0; i < c.frames; ++i) {
    if (c.drawn) guard->linkWord |= 1;
    else guard->linkWord &= ~0xFu;
    controlStateUpdate(guard);
  }
  EXPECT_EQ(guard->ai->currentState, c.after) << guard->ai->currentState->name;
}
INSTANTIATE_TEST_SUITE_P(Cases, SoldierHeldWait,
                         testing::Values(WaitCase{"hidden", false, 0, &strikeVictimWait, 1},
                                         WaitCase{"heroFarAbove", true, 4.0f, &strikeVictimWait, 1},
                                         WaitCase{"heroNotFarAbove", true, 3.9f, &fightState60, 120},
                                         WaitCase{"waitedTwoAndAHalf", true, 0, &uniTwitch, 160}),
                         [](const testing::TestParamInfo<WaitCase>& i) { return std::string(i.param.what); });

TEST_F(SoldierHeld, AThrownSoldierIsPushedByHimselfWhileWorn) {
  EXPECT_EQ(gFightState62, &fightState62);
}

// A character that is no soldier, carried, goes back to his own first state.
TEST_F(SoldierHeld, ACarriedCharacterThatIsNoSoldierGoesBackToHisFirstState) {
  loadFighters(3.0f);
  guard->objClass = 2;  // no character class: no soldier
  for (const CONTROL_STATE* carried : {&stateAiCarriedA, &stateAiCarriedB}) {
    guard->ai->currentState = &kQuiet;
    controlStateSet(guard, carried, 0);
    EXPECT_STREQ(guard->ai->currentState->name, "stateAiCarriedFallBack") << carried->name;
    // Half a second on he is handed to his first state (which may lead on at once).
    int frames = 0;
    for (; frames < 60 && std::string(guard->ai->currentState->name) == "stateAiCarriedFallBack"; ++frames)
      run(guard, 1);
    EXPECT_GE(frames, 30) << carried->name;
    EXPECT_LT(frames, 60) << carried->name;
    EXPECT_NE(guard->ai->currentState, carried);
  }
  guard->objClass = 0;
}

// ---- the hero's grab approach ----
TEST_F(SoldierHeld, TheGrabApproachHoldsTheStruckSoldierAndLetsHimFall) {
  loadFighters(1.5f);
  hero->ai->target = guard;
  harekForceState(hero, &harekGrabApproach);
  EXPECT_EQ(hero->ai->target, nullptr) << "the approach clears the fight target";
  EXPECT_FLOAT_EQ(hero->ai->rootScaleH, 0.3f) << "with no candidate it reaches a third of its way";
  heroFrames(2);
  EXPECT_EQ(hero->ai->currentState, &harekGrabApproach);
  // The guard, struck, offers himself to the approach.
  controlStateSet(guard, &aiState200, 0);
  EXPECT_TRUE(guard->worldFlags & (1u << 28));
  std::string w = heroFrames(1);
  EXPECT_EQ(hero->ai->currentState, &harekGrabHold) << w;
  w += " " + heroFrames(40);
  // The release follows the hold after half a second (its animation, the hold's own, has ended
  // by then, so it goes on to the stance in the same frame).
  EXPECT_NE(w.find("harekGrabHold harekFightStance"), std::string::npos) << w;
  EXPECT_EQ(guard->ai->currentState, &uniDeathFall);
  EXPECT_EQ(hero->grabLink, guard);
  EXPECT_EQ(hero->ai->target, guard);
  w += " " + heroFrames(40);
  EXPECT_NE(w.find("harekFightStance"), std::string::npos) << w;
}

TEST_F(SoldierHeld, AGrabApproachWithNobodyStruckEndsInTheIdle) {
  loadFighters(3.0f);
  harekForceState(hero, &harekGrabApproach);
  const std::string w = heroFrames(60);
  EXPECT_NE(w.find("harekGrabApproachEnd harekIdle"), std::string::npos) << w;
  EXPECT_EQ(hero->grabLink, nullptr);
}

// The held one the grab approach's claws strike is taken into their state.
TEST_F(SoldierHeld, TheGrabApproachsBlowTakesTheHeldSoldierIntoTheClawsState) {
  loadFighters(1.0f);
  guard->health = 100.0f;
  guard->ai->currentState = &kQuiet;
  harekForceState(hero, &harekGrabHold);
  hero->grabLink = guard;
  const CS_CALLBACK* cb = controlStateCallback(guard->ai->stateDef->hit, CS_CB_DEF_HIT);
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(cb->hit(guard, hero, 0, 0), 1);
  EXPECT_EQ(guard->ai->currentState, &aiState197);
}

// ---- a soldier grabs the hero ----
struct GrabHeroCase {
  const char* what;
  float distance;
  bool collapsed;
  bool caught;
};
class SoldierGrabsHero : public SoldierHeld, public testing::WithParamInterface<GrabHeroCase> {};
TEST_P(SoldierGrabsHero, TheHeroCaughtWithinReachInFrontStrugglesFree) {
  const GrabHeroCase& c = GetParam();
  loadFighters(c.distance);
  // The guard faces the hero (he stands at -z from the guard).
  guard->ai->heading = 3.14159265f;
  for (xmathMatrix& p : guard->sceneObject->placement) {
    xmathMatrix r;
    xmathRotationMatrixY(&r, 3.14159265f);
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) p.m[i] = r.m[i];
  }
  harekForceState(hero, c.collapsed ? &harekCollapse : &harekFightStance);
  controlStateSet(guard, &aiState240, 0);
  EXPECT_EQ((guard->ai->aiFlags & CS_AI_ENTER_RESULT) != 0, c.caught);
  EXPECT_EQ(hero->ai->currentState == &harekKnockBack, c.caught) << hero->ai->currentState->name;
  if (c.caught) {
    EXPECT_EQ(gPad.waggleTarget, 2) << "he struggles free by the stick";
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, SoldierGrabsHero,
                         testing::Values(GrabHeroCase{"within", 1.0f, false, true},
                                         GrabHeroCase{"beyondReach", 2.0f, false, false},
                                         GrabHeroCase{"collapsed", 1.0f, true, false}),
                         [](const testing::TestParamInfo<GrabHeroCase>& i) { return std::string(i.param.what); });

TEST(SoldierHeldTables, EveryHeldStatePassesTheChecker) {
  char text[4096];
  for (int32_t i = 0; i < gSoldierHeldStateCount; ++i) {
    CONTROL_STATE_DEF d = gSoldierDefs[0];
    d.defaultState = gSoldierHeldStates[i];
    EXPECT_EQ(controlStateCheckDefinition(&d, text, sizeof text), 0) << gSoldierHeldStates[i]->name << ": " << text;
  }
}

}  // namespace
