// The boss battles' support characters through the game's own frames: the ally's beckon and its
// throw offer, the placeholders, and the soldier variants' poses and attack picks.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ai/soldierFight.h"
#include "ai/strikes.h"
#include "bosses/boss_world.h"
#include "bosses/brontavex.h"
#include "psys/ParticleManager.h"
#include "psys/fxprims.h"
#include "psys/gobj.h"

namespace {
using boss_world::BossWorld;
using toollib::MissionWriter;

class Support : public BossWorld {
 protected:
  void SetUp() override {
    BossWorld::SetUp();
    model = std::make_unique<scene_test::OwnedModel>(toollib::brontavexModelSpec("supporter"));
    for (const toollib::AnimSpec& a : toollib::brontavexAnimSpecs()) model->add(a);
    list(&model->model);
  }
  void TearDown() override {
    gobjKillAll();
    gobjFlushKilled();
    particlemgr_clear_scene(nullptr);
    hemisphere_clear_scene(nullptr);
    gPendrathAlly = nullptr;
    gAllyThrowAvailable = 1;
    BossWorld::TearDown();
  }
  // The corridor with one character of each type given, along x from 2.
  void startWith(std::initializer_list<int16_t> types) {
    MissionWriter m = corridor();
    float x = 2;
    for (int16_t type : types) {
      toollib::CharTypeSpec t;
      t.typeIndex = type;
      m.addCharacter("c" + std::to_string(type), m.addCharacterType("supporter", t), x, 0, 0, 0);
      x += 2;
    }
    start(m);
  }
  std::unique_ptr<scene_test::OwnedModel> model;
};

TEST_F(Support, TheAllyBeckonsTheDistantHeroButNotWhileDogTagsLie) {
  startWith({11});
  LEVEL_OBJECT* ally = characters.at(0);
  EXPECT_EQ(gPendrathAlly, ally);
  EXPECT_TRUE(ally->stateFlags & BOSS_FLAG);
  watch(ally, "ally");
  // The ally looks down the corridor at the hero 16 away.
  place(ally, 2, 0, 1.5707964f);
  pinHero(18, 0);
  // A dog tag lies on the ground: the hero's own object stands in for it.
  hero->behaviourFlags |= STRIKE_REWARD_MARK;
  for (int i = 0; i < 200; ++i) force({TAKE});
  frames(180);
  for (const std::string& l : trace) EXPECT_NE(l, "ally: allyBeckon");
  EXPECT_EQ(name(ally), "allyIdle");
  hero->behaviourFlags &= ~STRIKE_REWARD_MARK;
  trace.clear();
  frames(120);
  bool beckoned = false;
  for (const std::string& l : trace) beckoned |= l == "ally: allyBeckon";
  EXPECT_TRUE(beckoned);
}

TEST_F(Support, TheThrowIsNotOfferedWhileDogTagsLieNorOnceTaken) {
  startWith({11});
  LEVEL_OBJECT* ally = characters.at(0);
  frames(60);  // past its introduction, in which it hides
  const CS_CALLBACK* check = controlStateCallback(ally->ai->stateDef->override, CS_CB_DEF_OVERRIDE);
  const CS_CALLBACK* query = controlStateCallback(ally->ai->stateDef->heroQuery, CS_CB_DEF_HERO_QUERY);
  ASSERT_NE(check, nullptr);
  ASSERT_NE(query, nullptr);
  place(ally, 3, 2, 3.1415927f);
  pinHero(3, 1);
  place(hero, 3, 1, 0);
  struct Case {
    const char* label;
    bool dogTag;
    int32_t available;
    bool offered;
  } cases[] = {{"dog tags lie", true, 1, false}, {"taken", false, 0, false}, {"available", false, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.dogTag) hero->behaviourFlags |= STRIKE_REWARD_MARK;
    else hero->behaviourFlags &= ~STRIKE_REWARD_MARK;
    gAllyThrowAvailable = c.available;
    gStrikeTargetFront = 0;
    gStrikeTargetFrontObject = nullptr;
    check->destroy(ally);
    EXPECT_EQ(gStrikeTargetFrontObject == ally, c.offered);
  }
  EXPECT_EQ(query->heroQuery(hero, nullptr), &harekBrontavexSeq9803);
  EXPECT_EQ(gAllyThrowAvailable, 0) << "taken with the throw";
}

TEST_F(Support, APlaceholderAndAType25SoldierHoldTheirStates) {
  startWith({22, 23, 25});
  frames(600);
  EXPECT_EQ(name(characters.at(0)), "placeholder22");
  EXPECT_EQ(name(characters.at(1)), "placeholder23");
  EXPECT_EQ(name(characters.at(2)), "soldier25Stand") << "held until hit, grabbed or set by a script";
  EXPECT_TRUE(characters.at(2)->typeFlags & (1u << 31));
}

TEST_F(Support, AType28SoldierPicksTheFastAttackAboutOneTimeInTenAndAnUnarmedType31UsesItsCombos) {
  startWith({28, 31});
  LEVEL_OBJECT* brawler = characters.at(0);
  LEVEL_OBJECT* fighter = characters.at(1);
  std::map<std::string, int> picks;
  for (int i = 0; i < 2000; ++i)
    if (const CONTROL_STATE* s = miscbossPickSoldierMove(brawler)) ++picks[s->name];
  EXPECT_NEAR(picks["soldierAttack12002"], 200, 60);
  EXPECT_NEAR(picks["soldierAttack12003"], 900, 120);
  EXPECT_NEAR(picks["soldierAttack12004"], 900, 120);
  fighter->ai->carriedWeapon = nullptr;
  EXPECT_EQ(miscbossPickSoldierMove(fighter), nullptr);
  // Armed: a third each of 12010, 12006 and 12012.
  fighter->ai->carriedWeapon = hero;
  std::map<std::string, int> armed;
  for (int i = 0; i < 3000; ++i) ++armed[miscbossPickSoldierMove(fighter)->name];
  for (const char* n : {"soldierAttack12010", "soldierAttack12006", "soldierAttack12012"}) EXPECT_NEAR(armed[n], 1000, 150) << n;
  fighter->ai->carriedWeapon = nullptr;
}
}  // namespace
