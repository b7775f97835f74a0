// The fight's finishing moves on a writer-built mission of the corridor: the hero among two or
// three guards starts the chain on the action button, steps it up on kick and action, and ends
// it in the move that takes the guards about him; the banner's points, the statistics, a guard
// who lives through it, a single finishable guard, and the leap onto a strike target. Every
// frame runs the characters' own control-state updates and the game's player step, which keeps
// the strike targets about the hero.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/soldierFight.h"
#include "ai/strikes.h"
#include "ai/unistate.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "render/text.h"
#include "render/textids.h"
#include "soldier_room.h"
#include "soldiermodel.h"

namespace {

// The guards stand in a looping animation until the hero takes them.
const CONTROL_STATE kStand = {"stand", 10010, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
// A guard reeling from a blow: open to a finishing move (state flag bit 3).
const CONTROL_STATE kReeling = {"reeling", 10010, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0x8};

class Finishers : public soldier_test::SoldierRoom {
 protected:
  void SetUp() override {
    setUpWorld(54);
    makeGuardAndHeroModels();
    // The victims' halves of every paired move, as the soldier-model generator makes them.
    for (const toollib::SoldierAnim& a : toollib::soldierStrikeAnims()) grunt->add(toollib::soldierAnimSpec(a));
    gWorldFlags = 0;
    gPad.held = gPad.previous = 0;
    harekResetModule();
    soldierFightResetRepeats();
    strikesResetFinishers();
    gStatStrikeKills = 0;
    gStrikeLevel = 0;
    gSafeStrikesAlways = 1;
    gMissionFrameCount = 10;
    textSelectLanguage(0);
  }
  void TearDown() override {
    gPad.held = gPad.previous = 0;
    gStrikeLevel = 0;
    gSafeStrikesAlways = 1;
    SoldierRoom::TearDown();
    gPlayerLevelObject = nullptr;
  }
  // The hero at x 5, z 5 facing +z; the guards at the given spots, all in the near room, the
  // first one the hero's fight target.
  void load(std::vector<xmathVector> spots, float health = 100) {
    // The corridor's hero and guard, and more guards of the guard's type.
    toollib::MissionWriter m = twoRooms();
    for (size_t i = 1; i < spots.size(); ++i)
      m.addCharacter("guard" + std::to_string(i), m.characters[1].type, 3, 0, 0, 0);
    SoldierRoom::load(m);
    hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, nullptr);
    ASSERT_NE(hero, nullptr);
    put(hero, 5, 5, 0);
    hero->ai->heading = 0;
    for (size_t i = 0; i < spots.size(); ++i) {
      LEVEL_OBJECT* c = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, int32_t(i + 1)), -1,
                                          nullptr, nullptr);
      ASSERT_NE(c, nullptr);
      put(c, spots[i].x, spots[i].z, 0);
      c->ai->heading = 3.14159265f;  // facing the hero
      c->health = c->maxHealth = health;
      harekForceGuardState(c, &kStand);
      guards.push_back(c);
    }
    harekSetTarget(hero, guards[0]);
  }
  static void harekForceGuardState(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
    c->ai->currentState = nullptr;
    c->ai->backgroundAnimId = 0xFFFFFFFF;
    controlStateSet(c, s, 0);
  }
  // One frame of the game: the characters' updates, then the player step. Answers the hero's
  // states through the frame.
  std::string frame() {
    std::string w;
    for (const std::string& s : run(hero, 1)) w += s;
    for (LEVEL_OBJECT* g : guards) {
      g->linkWord |= 1;  // a camera sees him
      if (g->ai->currentState != &kStand && g->ai->currentState != &kReeling) run(g, 1);
    }
    controlStatePlayerStep(&gPlayerLevelObject);
    gPad.previous = gPad.held;
    return w;
  }
  std::string frames(int n) {
    std::string all;
    for (int i = 0; i < n; ++i) {
      const std::string w = frame();
      if (all.empty() || all.substr(all.rfind(' ') + 1) != w) all += (all.empty() ? "" : " ") + w;
    }
    return all;
  }
  // Plays the hero through his chain: the buttons pressed, one a frame, from the first frame
  // of each new chain step.
  std::string press(uint32_t button) {
    gPad.held = button;
    std::string w = frame();
    gPad.held = 0;
    return w;
  }
  // Frames until the hero is out of the finishing states (at most n).
  std::string finish(int n = 600) {
    std::string w;
    for (int i = 0; i < n; ++i) {
      w += " " + frame();
      const CONTROL_STATE* s = hero->ai->currentState;
      bool busy = s == &harekMultiFinisher || s == &harekFinisher || s == &harekFinishChainEnd;
      for (const CONTROL_STATE* c : {&harekFinishChain1, &harekFinishChain2, &harekFinishChain3, &harekFinishChain4})
        busy = busy || s == c;
      if (!busy) break;
    }
    return w;
  }
  LEVEL_OBJECT* hero = nullptr;
  std::vector<LEVEL_OBJECT*> guards;
};

// The guard ahead of the hero and one at his right side.
const std::vector<xmathVector> kFrontAndRight = {{5, 0, 6.2f}, {6.2f, 0, 5}};

TEST_F(Finishers, TwoGuardsAboutTheHeroAreTakenByTheMoveForThemAndPayTheBanner) {
  load(kFrontAndRight);
  harekForceState(hero, &harekFightStance);
  frames(3);
  ASSERT_EQ(gStrikeTargetCount, 2) << "the scan finds the two guards about him";
  EXPECT_EQ(strikesFindVictim(hero), nullptr) << "no stealth strike with two targets";
  std::string w = press(BTN_ACTION);
  EXPECT_NE(w.find("harekFinishChain1"), std::string::npos) << w;
  w += finish();
  // The chain's end hands over to the move in the frame it is entered.
  EXPECT_NE(w.find("harekMultiFinisher"), std::string::npos) << w;
  // The front and the right-hand guard: the first table's record 3.
  EXPECT_EQ(gCurrentStrike, &gStrikeMoves[0][3]);
  EXPECT_EQ(gStrikeTargetsSaved.count, 2);
  for (LEVEL_OBJECT* g : guards) EXPECT_EQ(g->health, 0) << "250 a level kills a guard of 100";
  EXPECT_EQ(gLastFinisherPoints, 20000);
  EXPECT_EQ(gStatDoubleFinishers, 1);
  EXPECT_EQ(gStatDoublePoints, 20000);
  EXPECT_EQ(gStatTripleFinishers, 0);
  EXPECT_TRUE(textRewardActive());
  EXPECT_EQ(hero->grabLink, nullptr);
  // The guards play their halves to the end and lie still.
  std::string g;
  for (int i = 0; i < 200; ++i) {
    frame();
    g += guards[0]->ai->currentState->name + std::string(" ");
  }
  EXPECT_NE(g.find("strikeVictimWait"), std::string::npos) << g;
  EXPECT_EQ(guards[1]->ai->currentState, &strikeVictimWait);
}

// The chain stepped up on kick, action and kick, as far as the strike level allows: the move of
// the steps taken, its points times the level.
struct ChainCase {
  const char* what;
  int32_t strikeLevel;
  int32_t steps;
  const char* title;
  const char* line;
};
class FinishChains : public Finishers, public testing::WithParamInterface<ChainCase> {};
TEST_P(FinishChains, EachStepRaisesTheMovesLevelAndItsPoints) {
  const ChainCase& c = GetParam();
  load(kFrontAndRight, 2000);
  gStrikeLevel = c.strikeLevel;
  harekForceState(hero, &harekFightStance);
  frames(3);
  ASSERT_EQ(gStrikeTargetCount, 2);
  std::string w = press(BTN_ACTION);
  const uint32_t buttons[] = {BTN_KICK, BTN_ACTION, BTN_KICK};
  for (uint32_t b : buttons) w += " " + press(b);
  w += finish();
  EXPECT_EQ(gFinishSteps, c.steps) << w;
  EXPECT_EQ(gStrikeTargetsSaved.steps, c.steps);
  EXPECT_EQ(gCurrentStrike, &gStrikeMoves[c.steps][3]);
  EXPECT_EQ(gLastFinisherPoints, int32_t(gStrikeMoves[c.steps][3].points) * (c.steps + 1));
  EXPECT_STREQ(gTextTable[gStrikeMoves[c.steps][3].titleText], c.title);
  // The guards of 2000 take 250 a level.
  EXPECT_FLOAT_EQ(guards[0]->health, 2000 - 250.0f * float(c.steps + 1));
  char line[64];
  textFormatPoints(line);
  EXPECT_STREQ(line, c.line);
}
INSTANTIATE_TEST_SUITE_P(Cases, FinishChains,
                         testing::Values(ChainCase{"noLevel", 0, 0, "raining pain", "20,000"},
                                         ChainCase{"levelOne", 1, 1, "over and out", "40,000"},
                                         ChainCase{"levelTwo", 2, 2, "body bag", "60,000"},
                                         ChainCase{"fourStates", 3, 3, "wipeout", "80,000"}),
                         [](const testing::TestParamInfo<ChainCase>& i) { return std::string(i.param.what); });

TEST_F(Finishers, WithoutSafeStrikesNoMoveIsChosenForTwoGuards) {
  load(kFrontAndRight);
  gSafeStrikesAlways = 0;
  harekForceState(hero, &harekFightStance);
  frames(3);
  ASSERT_EQ(gStrikeTargetCount, 2);
  const std::string w = press(BTN_ACTION) + " " + frames(30);
  EXPECT_EQ(w.find("harekFinishChain1"), std::string::npos) << w;
  EXPECT_EQ(w.find("harekMultiFinisher"), std::string::npos) << w;
  for (LEVEL_OBJECT* g : guards) EXPECT_EQ(g->health, 100);
}

TEST_F(Finishers, ThreeGuardsAreTakenTogetherAndCountAsATriple) {
  load({{5, 0, 6.2f}, {6.2f, 0, 5}, {3.8f, 0, 5}});
  harekForceState(hero, &harekFightStance);
  frames(3);
  ASSERT_EQ(gStrikeTargetCount, 3);
  press(BTN_ACTION);
  const std::string w = finish();
  EXPECT_NE(w.find("harekMultiFinisher"), std::string::npos) << w;
  EXPECT_EQ(gCurrentStrike, &gStrikeMoves[0][6]);
  for (LEVEL_OBJECT* g : guards) EXPECT_EQ(g->health, 0);
  EXPECT_EQ(gStatTripleFinishers, 1);
  EXPECT_EQ(gStatTriplePoints, 50000);
  EXPECT_EQ(gStatDoubleFinishers, 0);
}

TEST_F(Finishers, AGuardWhoLivesThroughTheMoveIsLetGoIntoATwitch) {
  // The front and the left-hand guard: record 4, whose front victim ends twitching.
  load({{5, 0, 6.2f}, {3.8f, 0, 5}}, 400);
  harekForceState(hero, &harekFightStance);
  frames(3);
  ASSERT_EQ(gStrikeTargetCount, 2);
  press(BTN_ACTION);
  finish();
  ASSERT_EQ(gCurrentStrike, &gStrikeMoves[0][4]);
  EXPECT_FLOAT_EQ(guards[0]->health, 150);
  EXPECT_TRUE(guards[0]->behaviourFlags & (1u << 9));
  std::string g0, g1;
  for (int i = 0; i < 200; ++i) {
    frame();
    g0 += guards[0]->ai->currentState->name + std::string(" ");
    g1 += guards[1]->ai->currentState->name + std::string(" ");
  }
  // Each plays his twitch, then goes back to the fight.
  EXPECT_NE(g0.find("strikeVictimMulti1 uniTwitch "), std::string::npos) << g0;
  EXPECT_NE(g1.find("strikeVictimMulti2 uniTwitchB"), std::string::npos) << g1;
  EXPECT_GT(guards[0]->health, 0);
  EXPECT_EQ(g0.find("strikeVictimWait"), std::string::npos) << g0;
  EXPECT_EQ(guards[0]->grabLink, nullptr);
  EXPECT_EQ(gStatDoubleFinishers, 1);
}

TEST_F(Finishers, ASingleReelingGuardIsFinishedByAMoveOfTheFirstThree) {
  load({{5, 0, 6.5f}});
  harekForceGuardState(guards[0], &kReeling);
  harekForceState(hero, &harekFightStance);
  frames(3);
  std::string w = press(BTN_ACTION);
  EXPECT_NE(w.find("harekFinishChain1"), std::string::npos) << w;
  EXPECT_EQ(gAutoFinish, 1);
  w += finish();
  EXPECT_NE(w.find("harekFinisher"), std::string::npos) << w;
  ASSERT_NE(gCurrentStrike, nullptr);
  const int32_t record = int32_t(gCurrentStrike - gStrikeMoves[0]);
  EXPECT_TRUE(record >= 0 && record <= 2) << record;
  EXPECT_EQ(guards[0]->health, 0);
  EXPECT_EQ(gLastFinisherPoints, 0) << "a single finisher shows no banner";
  std::string g;
  for (int i = 0; i < 200; ++i) {
    frame();
    g += guards[0]->ai->currentState->name + std::string(" ");
  }
  EXPECT_NE(g.find("strikeVictimWait"), std::string::npos) << g;
}

TEST_F(Finishers, TheLeapScalesItsTravelToTheTargetAndKeepsTheLandingsScaleWithoutTravel) {
  load({{5, 0, 6.6f}});
  guards[0]->typeId = 19;  // the one type the hero leaps at
  harekSetTarget(hero, nullptr);  // out of the fight, in his idle
  harekForceState(hero, &harekIdle);
  frames(3);
  ASSERT_EQ(gStrikeTargetFrontObject, guards[0]);
  gDebugText[0] = 0;
  std::string w = press(BTN_ACTION);
  EXPECT_NE(w.find("harekLeapStart"), std::string::npos) << w;
  // The take-off's travel (2.0 along z) is scaled to the 1.6 to the guard.
  EXPECT_NEAR(hero->ai->rootScaleH, 0.8f, 1e-3f);
  EXPECT_STREQ(gDebugText, "Anim scale = 0.80\n");
  std::string all = w;
  for (int i = 0; i < 120 && hero->ai->currentState != &harekLeapLand; ++i) all += " " + frame();
  ASSERT_EQ(hero->ai->currentState, &harekLeapLand) << all;
  EXPECT_EQ(hero->ai->rootScaleH, 1.0f) << "the landing has no travel to scale";
  for (int i = 0; i < 120 && hero->ai->currentState == &harekLeapLand; ++i) frame();
  EXPECT_EQ(hero->ai->rootScaleH, 1.0f);
  EXPECT_NE(hero->ai->currentState, &harekLeapLand);
}

TEST(FinishTables, EveryFinishingStatePassesTheChecker) {
  char text[4096];
  for (int32_t i = 0; i < gFinishStateCount; ++i) {
    CONTROL_STATE_DEF d = gHarekStateDef;
    d.defaultState = gFinishStates[i];
    EXPECT_EQ(controlStateCheckDefinition(&d, text, sizeof text), 0) << gFinishStates[i]->name << ": " << text;
  }
}

TEST(FinishTables, TheMovesNameTheirVictimsSlotsAndTheBannerTexts) {
  textSelectLanguage(0);
  for (int32_t steps = 0; steps < 4; ++steps)
    for (int32_t i = 0; i < STRIKE_MOVE_RECORDS; ++i) {
      const STRIKE_MOVE& m = gStrikeMoves[steps][i];
      int32_t victims = 0;
      for (const STRIKE_MOVE_VICTIM& v : m.victims)
        if (v.anim != 0xFFFFFFFFu) {
          ++victims;
          EXPECT_TRUE(v.slot == 0 || v.slot == 1 || v.slot == 3) << steps << " " << i;
        }
      EXPECT_EQ(victims, i < 3 ? 1 : i < 6 ? 2 : 3) << steps << " " << i;
      if (i < 3) {
        EXPECT_EQ(m.titleText, -1);
        continue;
      }
      ASSERT_GE(m.titleText, TEXT_FINISHER_FIRST);
      ASSERT_LE(m.titleText, TEXT_FINISHER_LAST);
      EXPECT_GT(std::strlen(gTextTable[m.titleText]), 0u) << m.titleText;
      EXPECT_STREQ(gTextTable[m.lineText], "ATTACK BONUS");
    }
}

}  // namespace
