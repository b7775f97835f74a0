// The boss battles' support characters through the game's own frames: the ally's beckon and its
// throw offer, the placeholders, and the soldier variants' poses and attack picks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "ai/soldierFight.h"
#include "ai/strikes.h"
#include "ai/unistate.h"
#include "ai/weapons.h"
#include "bosses/boss_world.h"
#include "bosses/brontavex.h"
#include "bosses/void_arena.h"
#include "level/Executor.h"
#include "psys/ParticleManager.h"
#include "psys/fxprims.h"
#include "psys/gobj.h"
#include "core/platform/vyx/plat.h"
#include "voidarenawriter.h"

namespace {
using boss_world::BossWorld;
using toollib::MissionWriter;

class Support : public BossWorld {
 protected:
  void SetUp() override {
    BossWorld::SetUp();
    toollib::ModelSpec spec = toollib::brontavexModelSpec("supporter");
    spec.mounts.push_back({"GUN", 1, {0.2f, 0, 0.3f}});  // where the arena soldiers wear their guns
    model = std::make_unique<scene_test::OwnedModel>(spec);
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

namespace {
// The arena spawner of script command 138, with four type-12 soldiers of group 0 left to make.
class Spawner : public Support {
 protected:
  void startGroup(int32_t maxAlive, int32_t count, bool armed = false) {
    MissionWriter m = corridor();
    toollib::CharTypeSpec t;
    t.typeIndex = VOID_ARENA_SOLDIER_TYPE;
    const int32_t type = m.addCharacterType("supporter", t);
    if (armed) {
      // An "MP5K" that may fire every frame, worn on the soldiers' gun mount.
      gun = std::make_unique<toollib::OwnedModel>(toollib::gunModelSpec("arenagun.mdl"));
      list(&gun->model);
      MissionWriter::Weapon w("MP5K", 40.0f);
      w.model = "arenagun.mdl";
      w.rateOfFire = 60.0f;
      m.weapons.push_back(w);
      m.typeWeapons.resize(size_t(type) + 1);
      m.typeWeapons[size_t(type)].push_back({"GUN", 0});
    }
    toollib::addArenaSoldierGroup(m, type, 4, {2, 0, -3}, {5, 0, 0}, 0);
    script = m.addScript(toollib::ScriptAsm().imm(0).imm(uint32_t(maxAlive)).imm(1).imm(5).imm(uint32_t(count)).cmd(138).ret());
    start(m);
    // The soldiers wait in the mission until the spawner makes them.
    for (LEVEL_OBJECT* c : characters) levelObjectDestroy(c);
    characters.clear();
    frames(2);
    onGun(true);
    gDebugText[0] = 0;
    ASSERT_NE(scriptStart(&gScriptExecutor, script, script, nullptr, 1, 0), nullptr);
    executorStepAll(&gScriptExecutor);
  }
  static void onGun(bool on) { gWorldFlags = (gWorldFlags & ~(0xFu << 16)) | (on ? 3u << 16 : 0u); }
  // The group's soldiers the spawner made.
  std::vector<LEVEL_OBJECT*> made() const {
    std::vector<LEVEL_OBJECT*> out;
    for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
      if (o->ai && miscbossTypeOf(o) == VOID_ARENA_SOLDIER_TYPE) out.push_back(o);
    return out;
  }
  void TearDown() override {
    onGun(false);
    Support::TearDown();
  }
  // Frames in which every soldier the spawner makes is watched from the frame it appears, labelled
  // by the parity of its ordinal.
  void framesWatching(int n) {
    for (int i = 0; i < n; ++i) {
      frames(1);
      for (LEVEL_OBJECT* s : made())
        if (std::find(seen.begin(), seen.end(), s) == seen.end()) {
          seen.push_back(s);
          watch(s, s->aiOrdinal & 1 ? "odd" : "even");
        }
    }
  }
  int32_t script = -1;
  std::unique_ptr<toollib::OwnedModel> gun;
  std::vector<LEVEL_OBJECT*> seen;
};

TEST_F(Spawner, ItSendsItsSoldiersThenFiresTurretGroupDefeatedAndRecallsThem) {
  startGroup(4, 2);
  frames(30);
  EXPECT_EQ(made().size(), 1u) << "one at once";
  frames(60);
  ASSERT_EQ(made().size(), 2u) << "one more each interval";
  EXPECT_TRUE(traced("trigger 32").empty());
  for (LEVEL_OBJECT* s : made()) EXPECT_NE(name(s), "arenaSoldierLeave");
  frames(60);
  EXPECT_EQ(traced("trigger 32").size(), 1u) << "Turret Group Defeated when spent";
  for (LEVEL_OBJECT* s : made()) EXPECT_TRUE(name(s) == "arenaSoldierLeave" || name(s) == "arenaSoldierGone") << name(s);
  frames(120);
  EXPECT_EQ(made().size(), 2u) << "no more once it ended";
}

TEST_F(Spawner, ItStopsAndRecallsItsSoldiersAsSoonAsTheHeroLeavesTheGun) {
  startGroup(4, 4);
  frames(70);
  ASSERT_EQ(made().size(), 2u);
  onGun(false);
  frames(1);
  for (LEVEL_OBJECT* s : made()) EXPECT_TRUE(name(s) == "arenaSoldierLeave" || name(s) == "arenaSoldierGone") << name(s);
  frames(180);
  EXPECT_EQ(made().size(), 2u) << "none sent after";
  EXPECT_TRUE(traced("trigger 32").empty());
}

// At the route's end each soldier takes a stance by its ordinal, then fires by its weapon: with a gun
// the first fire, the second while the arena allows gas, the third without a gun, each until its
// firing time is spent, and leaves.
class ArenaSoldier : public Spawner {
 protected:
  void firesAs(bool armed, int32_t gas, const std::string& fire) {
    startGroup(2, 2, armed);
    trace.clear();
    gVoidArenaGasAllowed = gas;
    forced().assign(100000, 1023);  // no rocket or gas throw on the fires' loops
    const float health = hero->health;
    framesWatching(300);
    ASSERT_EQ(made().size(), 2u);
    for (LEVEL_OBJECT* s : made()) EXPECT_EQ(s->ai->carriedWeapon != nullptr, armed);
    EXPECT_EQ(traced("odd: arenaSoldierStanceB").size(), 1u);
    EXPECT_EQ(traced("even: arenaSoldierStanceA").size(), 1u);
    EXPECT_TRUE(traced("odd: arenaSoldierStanceA").empty());
    EXPECT_EQ(traced("odd: " + fire).size(), 1u);
    EXPECT_EQ(traced("even: " + fire).size(), 1u);
    EXPECT_EQ(traced("odd: arenaSoldierLeave").size(), 1u) << "once the firing time is spent";
    if (armed) EXPECT_LT(hero->health, health) << "a tenth of the gun's damage a shot";
    else EXPECT_EQ(hero->health, health);
  }
  void TearDown() override {
    gVoidArenaGasAllowed = 0;
    gVoidArenaGasGrenadesInFlight = 0;
    if (!body.empty()) collisionDefDetach(&model->model);
    Spawner::TearDown();
  }
  // The soldiers' model gets a body the shots meet (skinned, the writers' character collision).
  void giveSoldiersBodies() {
    model->model.flags |= MODEL_FLAG_SKINNED;
    body = toollib::collisionDefBytes(toollib::ratCollisionDef(0.4f));
    collisionDefRegister(&model->model, body.data(), uint32_t(body.size()));
  }
  std::vector<uint8_t> body;
  // Runs the frames until the soldier's missile is in flight (at most four seconds).
  bool untilMissile(LEVEL_OBJECT* s) {
    for (int i = 0; i < 240; ++i) {
      framesWatching(1);
      for (PROJECTILE_SLOT* p = gProjectilePool.used; p; p = p->next)
        if (p->record && p->record->type == &gWeaponTypes[WT_HELICOPTER_MISSILE] && p->record->owner == s) return true;
    }
    return false;
  }
};
TEST_F(ArenaSoldier, ArmedTheyTakeTheFirstFire) { firesAs(true, 0, "arenaSoldierFire1"); }
TEST_F(ArenaSoldier, ArmedWhileGasIsAllowedTheyTakeTheSecondFire) { firesAs(true, 1, "arenaSoldierFire2"); }
TEST_F(ArenaSoldier, UnarmedTheyTakeTheThirdFire) { firesAs(false, 0, "arenaSoldierFire3"); }

// On the fires' loops: the first fire's rocket is a missile from the gun at the hero; the second
// fire's gas shot throws a grenade counted as gas in flight and ends in the leave.
TEST_F(ArenaSoldier, TheFirstFiresLoopFiresARocket) {
  startGroup(1, 4, true);  // one at a time: the spawner does not end and recall it
  forced().assign(100000, 0);  // every loop takes its odds
  framesWatching(2);
  ASSERT_EQ(made().size(), 1u);
  EXPECT_TRUE(untilMissile(made().front()));
  EXPECT_FALSE(traced("odd: arenaSoldierRocket").empty());
  EXPECT_TRUE(traced("odd: arenaSoldierGasAim").empty());
}
TEST_F(ArenaSoldier, TheSecondFiresLoopThrowsGas) {
  startGroup(1, 4, true);  // one at a time: the spawner does not end and recall it
  gVoidArenaGasAllowed = 1;
  forced().assign(100000, 0);
  framesWatching(300);
  ASSERT_EQ(made().size(), 1u);
  EXPECT_EQ(traced("odd: arenaSoldierGasAim").size(), 1u);
  EXPECT_EQ(gVoidArenaGasGrenadesInFlight, 1) << "one grenade thrown, counted as gas";
  EXPECT_FALSE(traced("odd: arenaSoldierLeave").empty()) << "the gas shot ends in the leave";
  EXPECT_TRUE(traced("odd: arenaSoldierRocket").empty());
}

// Shot down from the hero's gun, it takes the soldiers' death state once, its body flagged for
// removal.
TEST_F(ArenaSoldier, ShotDownItDiesAsASoldier) {
  giveSoldiersBodies();
  startGroup(1, 4, true);
  WepTypes_Init();  // as the mission start does: the shots' types, so they fly
  framesWatching(40);
  ASSERT_EQ(made().size(), 1u);
  LEVEL_OBJECT* s = made().front();
  for (int shot = 0; shot < 40 && s->health > 0; ++shot) {
    // From 2 m behind it along x, at its chest.
    const float* m = s->sceneObject->placement[gMatrixBuffer & 1].m;
    const xmathVector at{m[12] - 2.0f, m[13] + 1.0f, m[14]}, dir{1, 0, 0};
    WepTypes_FireAssaultCannon(&at, &dir, levelObjectRoom(s), hero);
    framesWatching(3);
  }
  EXPECT_LE(s->health, 0);
  EXPECT_EQ(traced("odd: uniDeath").size() + traced("even: uniDeath").size(), 1u);
  EXPECT_TRUE(s->worldFlags & (1u << 14));
  EXPECT_FLOAT_EQ(s->ai->bodyTimer, 0.5f);
}

TEST_F(Support, TheDefinitionsPassTheChecker) {
  char text[4096];
  for (int32_t type : {BRONTAVEX_TYPE, 11, VOID_ARENA_SOLDIER_TYPE, 22, 23, 25, 28, 31}) {
    SCOPED_TRACE(type);
    const CONTROL_STATE_DEF* d = controlStateDefFor(type);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(controlStateCheckDefinition(d, text, sizeof text), 0) << text;
  }
  // The gunners' loop of scripted row 55.
  EXPECT_EQ(gScriptedStates[55].state, &brontavexGunnerAim);
}
}  // namespace
