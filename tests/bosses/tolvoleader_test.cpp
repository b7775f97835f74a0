// The squad leader in the boss world: his decision table with its random rows forced, the blow
// that dazes him during the throw and the strike it offers, the strike at no health that ends
// in his death, the damage meter's stun blow, the charged mode after the taunts, the free
// distance behind him and the refusals of a missing knife or leap.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/harekseqneeds.h"
#include "bosses/boss_world.h"
#include "bosses/freak.h"
#include "bosses/tolvoleader.h"
#include "core/platform/vyx/plat.h"
#include "psys/swipetrail.h"
#include "collision/navi.h"
#include "naviwriter.h"
#include "tolvomodel.h"

namespace {
using boss_world::BossWorld;
using toollib::MissionWriter;

class SquadLeader : public BossWorld {
 protected:
  // The boss at x in the near room facing +x (the hero stands at x 18 unless a test pins him).
  void make(uint32_t knifeBones = 1, bool withLeap = true, float x = 12) {
    bossModel = std::make_unique<scene_test::OwnedModel>(toollib::squadLeaderModelSpec("tolvo.mdl"));
    for (const toollib::AnimSpec& a : toollib::squadLeaderAnimSpecs(withLeap)) bossModel->add(a);
    list(&bossModel->model);
    if (knifeBones > 0) {
      knifeModel = std::make_unique<scene_test::OwnedModel>(toollib::tolvoKnifeModelSpec(knifeBones));
      for (const toollib::AnimSpec& a : toollib::tolvoKnifeAnimSpecs()) knifeModel->add(a);
      list(&knifeModel->model);
    }
    MissionWriter m = corridor();
    toollib::CharTypeSpec t;
    t.typeIndex = SQUAD_LEADER_TYPE;
    m.addCharacter("tolvo", m.addCharacterType("tolvo", t), x, 0, 0, x < 10 ? 0 : 1);
    gDebugText[0] = 0;
    start(m);
    boss = characters.at(0);
    place(boss, x, 0, 1.5707964f);
    watch(boss, "boss");
  }
  // A wall across the corridor at x (both faces), in the room of x, until the test ends.
  void wall(float x) {
    toollib::NaviFloorPlan plan;
    plan.rows = {"."};
    plan.x0 = x - 0.5f;
    toollib::NaviMeshSpec spec = toollib::naviFromFloorPlan(plan);
    const xmathVector a{x, -1, -5}, b{x, 3, -5}, c{x, 3, 5}, d{x, -1, 5};
    spec.faces.faces = {{a, b, c}, {a, c, d}, {a, c, b}, {a, d, c}};
    const std::vector<uint8_t> bytes = toollib::naviMeshBytes(spec);
    wallMesh = std::make_unique<NAVI_MESH>();
    std::string error;
    ASSERT_TRUE(naviMeshParse(bytes.data(), bytes.size(), wallMesh.get(), &error)) << error;
    wallRoom = naviRoomMesh(gRoomTable[x < 10 ? 0 : 1]);
    ASSERT_NE(wallRoom, nullptr);
    std::swap(wallRoom->faces, wallMesh->faces);
  }
  void TearDown() override {
    if (wallRoom) std::swap(wallRoom->faces, wallMesh->faces);
    wallRoom = nullptr;
    if (boss) levelObjectDestroy(boss);
    boss = nullptr;
    BossWorld::TearDown();
  }
  int32_t blow(int16_t zone = 0x40) {
    const CS_CALLBACK* h = controlStateCallback(boss->ai->stateDef->hit, CS_CB_DEF_HIT);
    return h ? h->hit(boss, hero, zone, 0) : -1;
  }
  // Frames until the boss is in the state (at most the limit); whether he got there.
  bool until(const CONTROL_STATE* s, int limit) {
    for (int i = 0; i < limit && boss->ai->currentState != s; ++i) frames(1);
    return boss->ai->currentState == s;
  }
  bool entered(const std::string& state) const {
    for (const std::string& l : trace)
      if (l == "boss: " + state) return true;
    return false;
  }
  void refused(uint32_t bones, bool leap, const char* message, const char* never);
  void charged(float heroX, const CONTROL_STATE* taunt, float seconds);
  std::unique_ptr<scene_test::OwnedModel> bossModel, knifeModel;
  std::unique_ptr<NAVI_MESH> wallMesh;
  NAVI_MESH* wallRoom = nullptr;
  LEVEL_OBJECT* boss = nullptr;
};

TEST_F(SquadLeader, HisInitMakesHimABossWithHisKnifeAndTrail) {
  make();
  EXPECT_EQ(gSquadLeader, boss);
  EXPECT_EQ(squadLeaderObject(), boss);
  EXPECT_TRUE(boss->stateFlags & BOSS_FLAG);
  EXPECT_EQ(boss->kind, 27);
  EXPECT_FLOAT_EQ(gLockCancelDistance, 15.0f);
  ASSERT_NE(gSquadLeaderBattle.knife.object, nullptr);
  EXPECT_TRUE(gSquadLeaderBattle.hasKnife);
  EXPECT_TRUE(gSquadLeaderBattle.hasLeap);
  ASSERT_NE(swipeTrailGet(gSquadLeaderBattle.knife.trail), nullptr);
  EXPECT_EQ(swipeTrailGet(gSquadLeaderBattle.knife.trail)->startColour, 0x80FFFFFFu) << "white";
  EXPECT_EQ(gSquadLeaderBattle.mode, SQUAD_LEADER_NORMAL);
}

// Each refusal is logged and the rows it closes are never taken: he fights on with the rest.
void SquadLeader::refused(uint32_t bones, bool leap, const char* message, const char* never) {
  testing::internal::CaptureStderr();
  make(bones, leap);
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find(message), std::string::npos) << logged;
  // The hero 4.0 in front: in throw range; every draw takes its row.
  pinHero(16, 0);
  for (int i = 0; i < 3000; ++i) force({TAKE});
  frames(600);
  EXPECT_FALSE(entered(never));
  EXPECT_TRUE(entered("tolvoWalk20000") || entered("tolvoAttack30003")) << "he fights on";
}
TEST_F(SquadLeader, WithoutAKnifeModelHeNeverThrows) { refused(0, true, "tolvo_knife model", "tolvoThrow30001"); }
TEST_F(SquadLeader, AKnifeOfTwoBonesIsRefused) {
  refused(2, true, "I assume the knife has one bone. It doesn't. Problems big man", "tolvoThrow30001");
}
TEST_F(SquadLeader, WithoutTheLeapAnimationHeNeverLeaps) { refused(1, false, "oh knickers", "tolvoLeap30018"); }

TEST_F(SquadLeader, ABlowDuringTheThrowDazesHimAndOffersTheStrikeForASecond) {
  make();
  pinHero(16, 0);  // d 4.0: the throw's row is the first that holds
  hero->ai->target = boss;
  force({TAKE});
  ASSERT_TRUE(until(&tolvoThrow30001, 120));
  frames(10);
  EXPECT_EQ(blow(), 1);
  EXPECT_EQ(name(boss), "tolvoDaze10009");
  EXPECT_EQ(gSquadLeaderBattle.knife.animation, -1) << "the knife stops";
  EXPECT_EQ(gSquadLeaderBattle.knife.free, 0);
  ASSERT_TRUE(until(&tolvoStun10010, 120));
  pinHero(13.5f, 0);  // within 2.0, before him
  int offered = 0, inStun = 0;
  for (int i = 0; i < 120 && boss->ai->currentState == &tolvoStun10010; ++i) {
    if (gStrikeTargetFrontObject == boss) ++offered;
    ++inStun;
    frames(1);
  }
  EXPECT_NEAR(inStun, 60, 2) << "1.0 s";
  EXPECT_GE(offered, inStun - 2);
  EXPECT_EQ(name(boss), "tolvoRecover10011");
  frames(1);
  EXPECT_EQ(gStrikeTargetFrontObject, nullptr) << "no offer outside the stun";
}

TEST_F(SquadLeader, AtNoHealthTheStrikeIsOfferedFromBehindAndEndsInHisDefeat) {
  make();
  pinHero(10, 0);  // behind him
  hero->ai->target = boss;
  boss->health = 2;
  EXPECT_EQ(blow(), 1);
  EXPECT_EQ(boss->health, 0.0f);
  ASSERT_TRUE(until(&tolvoStun10010, 240));
  frames(1);
  EXPECT_EQ(gStrikeTargetFrontObject, boss) << "anywhere the scan reaches";
  // The hero's strike code asks the definition for the strike and plays it.
  const CS_CALLBACK* q = controlStateCallback(boss->ai->stateDef->heroQuery, CS_CB_DEF_HERO_QUERY);
  ASSERT_NE(q, nullptr);
  const CONTROL_STATE* strike = q->heroQuery(boss, nullptr);
  ASSERT_EQ(strike, &harekSquadLeaderSeq9911);
  pinned = false;
  controlStateSet(hero, strike, 0);
  EXPECT_EQ(name(boss), "tolvoStruck30200");
  ASSERT_TRUE(until(&tolvoDeath30105, 240));
  frames(90);
  EXPECT_EQ(traced("trigger"), std::vector<std::string>{"trigger 31"}) << "Boss Defeated, once";
}

TEST_F(SquadLeader, WithTheMeterAtSixtyAndTheHeroNearHeAnswersWithTheStunBlow) {
  make();
  pinHero(13.2f, 0);  // d 1.2: near
  // Heavy blows: the meter takes what each deals.
  gBossServices.damage = [](LEVEL_OBJECT* a, LEVEL_OBJECT* v, int32_t z, float sc, SOLDIER_HIT_RECORD* out,
                            const CONTROL_STATE* r, const CONTROL_STATE* ret) {
    if (v != gSquadLeader) return bossGameServices().damage(a, v, z, sc, out, r, ret);
    if (r) controlStateSet(v, r, 0);
    return 31.0f;
  };
  blow();
  blow();
  blow();
  // Each blow's own update already took its 0.1.
  EXPECT_NEAR(gSquadLeaderBattle.meter, 92.7f, 1e-3f);
  frames(1);
  EXPECT_NEAR(gSquadLeaderBattle.meter, 92.6f, 1e-3f) << "0.1 a frame";
  for (int i = 0; i < 200; ++i) force({SKIP});
  watch(hero, "hero");
  trace.push_back("boss: " + name(boss));
  trace.push_back("hero: " + name(hero));
  frames(120);
  EXPECT_TRUE(entered("tolvoStunBlow10007"));
  bool dazed = false;
  for (const std::string& l : trace) dazed = dazed || l == "hero: harekKnockBack";
  EXPECT_TRUE(dazed) << "the hero dazed (920)";
}

// After the taunt the charged mode lasts its time with a blue trail and fast close attacks.
void SquadLeader::charged(float heroX, const CONTROL_STATE* taunt, float seconds) {
  struct Case {
    float heroX;
    const CONTROL_STATE* taunt;
    float seconds;
  } cases[] = {{heroX, taunt, seconds}};
  for (const Case& c : cases) {
    make(1, true, 6);
    pinHero(c.heroX, 0);  // d 12 or 10.5 for the first, 10.5 is also beyond 9.5: the second skips it
    if (c.taunt == &tolvoTaunt10006) force({SKIP});
    force({TAKE});
    ASSERT_TRUE(until(c.taunt, 120));
    for (int i = 0; i < 90 && boss->ai->currentState == c.taunt; ++i) frames(1);
    const float begun = gWorldTime;
    EXPECT_EQ(gSquadLeaderBattle.mode, SQUAD_LEADER_CHARGED);
    EXPECT_NEAR(gSquadLeaderBattle.chargedEnd - begun, c.seconds, 0.05f);
    frames(1);
    EXPECT_EQ(swipeTrailGet(gSquadLeaderBattle.knife.trail)->startColour, 0x800000FFu) << "blue";
    // Near him a close attack plays 1.35 times faster.
    pinHero(7.2f, 0);
    for (int i = 0; i < 400; ++i) force({SKIP});
    const CONTROL_STATE* attack = nullptr;
    for (int i = 0; i < 300 && !attack; ++i) {
      frames(1);
      for (const CONTROL_STATE* s : {&tolvoAttack30013, &tolvoKnifeAttack30025, &tolvoAttack30003})
        if (boss->ai->currentState == s) attack = s;
    }
    ASSERT_NE(attack, nullptr);
    ASSERT_GE(boss->ai->backgroundAnim, 0);
    EXPECT_FLOAT_EQ(objectFindAnimationInstance(boss->sceneObject, uint32_t(boss->ai->backgroundAnim))->speed, 1.35f);
    // The mode ends on time and the trail turns white.
    while (gWorldTime < gSquadLeaderBattle.chargedEnd + 0.1f) frames(30);
    EXPECT_EQ(gSquadLeaderBattle.mode, SQUAD_LEADER_NORMAL);
    frames(1);
    EXPECT_EQ(swipeTrailGet(gSquadLeaderBattle.knife.trail)->startColour, 0x80FFFFFFu);
  }
}

TEST_F(SquadLeader, AfterTaunt10005TheChargedModeLasts40Seconds) { charged(18, &tolvoTaunt10005, 40); }
TEST_F(SquadLeader, AfterTaunt10006TheChargedModeLasts20Seconds) { charged(16.5f, &tolvoTaunt10006, 20); }

TEST_F(SquadLeader, TheThrownKnifePinsTheHeroAndTakes13PercentAndFreesHimWhenItTurns) {
  make();
  pinHero(16, 0);
  watch(hero, "hero");
  const float full = hero->health;
  force({TAKE});
  ASSERT_TRUE(until(&tolvoThrow30001, 120));
  int pinnedFrames = 0;
  for (int i = 0; i < 150 && boss->ai->currentState == &tolvoThrow30001; ++i) {
    frames(1);
    if (hero->ai->currentState == &harekAttachedToObject) ++pinnedFrames;
  }
  EXPECT_GT(pinnedFrames, 0);
  EXPECT_FLOAT_EQ(full - hero->health, std::trunc(hero->maxHealth * 0.13f)) << "once";
  EXPECT_NE(hero->ai->currentState, &harekAttachedToObject) << "freed as the knife came back";
}

// While pinned the hero rides the flying knife: his placement is the knife's each frame, until
// it turns back and lets him go.
TEST_F(SquadLeader, ThePinnedHeroRidesTheKnifeUntilItTurns) {
  make();
  pinHero(16, 0);
  force({TAKE});
  ASSERT_TRUE(until(&tolvoThrow30001, 120));
  for (int i = 0; i < 150 && hero->ai->currentState != &harekAttachedToObject; ++i) frames(1);
  ASSERT_EQ(hero->ai->currentState, &harekAttachedToObject);
  pinned = false;  // the knife carries him now
  const SCENE_OBJECT* knife = gSquadLeaderBattle.knife.object;
  ASSERT_NE(knife, nullptr);
  int carried = 0;
  float start = hero->sceneObject->placement[gMatrixBuffer & 1].m[12];
  for (int i = 0; i < 150 && hero->ai->currentState == &harekAttachedToObject; ++i) {
    frames(1);
    if (hero->ai->currentState != &harekAttachedToObject) break;
    const float* h = hero->sceneObject->placement[gMatrixBuffer & 1].m;
    const float* k = knife->placement[gMatrixBuffer & 1].m;
    EXPECT_NEAR(h[12], k[12], 1e-3f) << i;
    EXPECT_NEAR(h[14], k[14], 1e-3f) << i;
    ++carried;
  }
  EXPECT_GT(carried, 0);
  EXPECT_NE(hero->ai->currentState, &harekAttachedToObject) << "let go as the knife turned";
  EXPECT_EQ(setPieceCarrierReleased(), 1);
  EXPECT_NE(hero->sceneObject->placement[gMatrixBuffer & 1].m[12], start) << "carried away from where it struck";
}

TEST_F(SquadLeader, TheSlashingKnifeHurtsTheHeroOncePerSlash) {
  make();
  boss->health = boss->maxHealth * 0.5f;  // half: the slash's band
  force({TAKE});       // the short taunt (d 6)
  ASSERT_TRUE(until(&tolvoTaunt10006, 120));
  pinHero(14, 0);      // d 2: within the slash's reach
  force({TAKE});       // the slash
  ASSERT_TRUE(until(&tolvoSlash30015, 120));
  const float before = hero->health;
  for (int i = 0; i < 90 && boss->ai->currentState == &tolvoSlash30015; ++i) frames(1);
  EXPECT_FLOAT_EQ(before - hero->health, std::trunc(hero->maxHealth * 0.1f));
  EXPECT_EQ(gSquadLeaderBattle.knife.slashHit, 1);
}

TEST_F(SquadLeader, TheGrabsEndTakes12PercentAndLetsTheHeroGo) {
  make();
  boss->health = boss->maxHealth * 0.2f;  // below a quarter
  pinHero(13.2f, 0);   // d 1.2
  // The idle's close rows skip to 30013; at its end the hub skips the leap back and grabs.
  force({SKIP, SKIP, SKIP, SKIP, SKIP, SKIP, TAKE});
  ASSERT_TRUE(until(&tolvoGrab30017, 240));
  EXPECT_EQ(hero->ai->currentState, &harekSquadLeaderSeq9910) << "held";
  const float before = hero->health;
  for (int i = 0; i < 90 && boss->ai->currentState == &tolvoGrab30017; ++i) frames(1);
  EXPECT_FLOAT_EQ(before - hero->health, std::trunc(hero->maxHealth * 0.12f));
  EXPECT_EQ(hero->ai->steerMode, 0) << "free steering";
  EXPECT_FALSE(hero->sceneObject->flags & (1u << 10));
}

TEST_F(SquadLeader, AKnifeThatMeetsAWallFliesBackAndSparesTheHeroBeyondIt) {
  make();
  wall(15);
  pinHero(16.5f, 0);  // beyond the wall, in throw range
  force({TAKE});
  ASSERT_TRUE(until(&tolvoThrow30001, 120));
  float farthest = 0;
  for (int i = 0; i < 150 && boss->ai->currentState == &tolvoThrow30001; ++i) {
    frames(1);
    if (gSquadLeaderBattle.knife.object) farthest = std::fmax(farthest, gSquadLeaderBattle.knife.object->placement[gMatrixBuffer & 1].m[12]);
  }
  EXPECT_EQ(gSquadLeaderBattle.knife.stuck, 1);
  EXPECT_LT(farthest, 15.5f) << "turned at the wall";
  EXPECT_FLOAT_EQ(hero->health, hero->maxHealth) << "never reached";
}

TEST_F(SquadLeader, WithAWallCloseBehindHimHeLeapsBackToIt) {
  make(1, true, 16);
  wall(12);           // 4.0 behind him
  pinHero(19, 0);     // d 3: the throw skipped, the leap's row is next
  frames(1);
  EXPECT_NEAR(gSquadLeaderBattle.w, 4.0f, 0.01f);
  force({SKIP, TAKE});  // the throw skipped, the leap taken
  ASSERT_TRUE(until(&tolvoLeap30019, 240));
  const float from = where(boss).x;
  for (int i = 0; i < 90 && boss->ai->currentState == &tolvoLeap30019; ++i) frames(1);
  EXPECT_NEAR(from - where(boss).x, 2.0f, 0.2f) << "w - 2.0 backwards";
  ASSERT_TRUE(until(&tolvoStun10010, 240)) << "then dazed";
}

TEST_F(SquadLeader, WithNoWallBehindTheFreeDistanceIs31AndHeNeverLeaps) {
  make();
  pinHero(15, 0);
  frames(1);
  EXPECT_FLOAT_EQ(gSquadLeaderBattle.w, 31.0f);
  EXPECT_NEAR(gSquadLeaderBattle.d, 3.0f, 0.5f);
  EXPECT_NEAR(gSquadLeaderBattle.angle, 0.0f, 1.0f) << "he faces the hero";
  for (int i = 0; i < 3000; ++i) force({TAKE});
  frames(900);
  EXPECT_FALSE(entered("tolvoLeap30018"));
}

TEST_F(SquadLeader, OnTopOfTheHeroTheAngleIsZero) {
  make();
  pinHero(12, 0);
  frames(1);
  EXPECT_EQ(gSquadLeaderBattle.angle, 0.0f);
  EXPECT_FALSE(std::isnan(gSquadLeaderBattle.angle));
}
}  // namespace

namespace {
TEST(SquadLeaderTables, TheDefinitionsPassTheChecker) {
  char text[2048];
  EXPECT_EQ(controlStateCheckDefinition(&gSquadLeaderDef, text, sizeof text), 0) << text;
  EXPECT_EQ(controlStateCheckDefinition(&gFreakDef, text, sizeof text), 0) << text;
  EXPECT_EQ(controlStateDefFor(SQUAD_LEADER_TYPE), &gSquadLeaderDef);
  EXPECT_EQ(controlStateDefFor(FREAK_TYPE), &gFreakDef);
  EXPECT_EQ(gScriptedStates[32].state, &freakBreakOut);
}
}  // namespace
