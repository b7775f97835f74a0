// The Brontavex in the void arena, through the game's own frames: the ring from posts placed out
// of order, the walls' push, the charge and its speed, the shield's flash.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/Stateai.h"
#include "ai/weapons.h"
#include "ai/stateaineeds.h"
#include "bosses/boss_world.h"
#include "bosses/brontavex.h"
#include "bosses/void_arena.h"
#include "core/gamestate.h"
#include "voidarenawriter.h"
#include "core/platform/vyx/plat.h"
#include "psys/ParticleManager.h"
#include "psys/fxprims.h"
#include "psys/gobj.h"
#include "psys/ParticleSystem.h"
#include "psys/shockwave.h"
#include "render/appresource.h"
#include "render/model.h"
#include "render/xbprim.h"
#include "support/particle_defs.h"

namespace {
using boss_world::BossWorld;
using toollib::MissionWriter;

class Brontavex : public BossWorld {
 protected:
  void SetUp() override {
    BossWorld::SetUp();
    boss = std::make_unique<scene_test::OwnedModel>(toollib::brontavexModelSpec("brontavex"));
    for (const toollib::AnimSpec& a : toollib::brontavexAnimSpecs()) boss->add(a);
    list(&boss->model);
    post = std::make_unique<scene_test::OwnedModel>(toollib::arenaPostModelSpec("arenapost"));
    // The column's switching on and off.
    for (uint16_t id : {0, 1}) {
      toollib::AnimSpec a;
      a.name = "post" + std::to_string(id);
      a.id = id;
      post->add(a);
    }
    list(&post->model);
  }
  // The corridor's near room with a ring of four posts around (5, 0) keyed out of order, the
  // boss at its centre facing +x and the hero inside at (7.5, 0).
  void startArena(float heroX = 7.5f, float heroZ = 0, bool withAlly = false) {
    MissionWriter m = corridor();
    // Placed from (9, 0) round; the keys begin the ring at (5, -4).
    toollib::addVoidArenaPosts(m, 0, {{9, 0, 0}, {5, 0, 4}, {1, 0, 0}, {5, 0, -4}}, {1, 2, 3, 0});
    toollib::CharTypeSpec t;
    t.typeIndex = BRONTAVEX_TYPE;
    m.addCharacter("brontavex", m.addCharacterType("brontavex", t), 5, 0, 0, 0);
    if (withAlly) {
      toollib::CharTypeSpec at;
      at.typeIndex = 11;
      m.addCharacter("ally", m.addCharacterType("brontavex", at), 3, 0, 2, 0);
    }
    if (withGunner) {
      toollib::CharTypeSpec gt;
      gt.typeIndex = VOID_ARENA_SOLDIER_TYPE;
      const int32_t g = m.addCharacter("gunner", m.addCharacterType("harek", gt), 3, 0, -2, 0);  // a hand to throw with
      m.objects[size_t(m.characters[size_t(g)].object)].flags |= 1u << 21;  // throws gas
    }
    for (const xmathVector& p : actionPointsAt) m.actionPoints[0].push_back({m.addObject(p.x, 0, p.z, 0), 1, -1});
    heroStart = {heroX, 0, heroZ};
    start(m);
    buildPlacedItems();
    b = characters.at(0);
    b->health = b->maxHealth = 100;
    place(b, 5, 0, 1.5707964f);
    place(hero, heroX, heroZ);
    watch(b, "boss");
  }
  void TearDown() override {
    // The level's shutdown: the arena's general objects go with their records.
    gobjKillAll();
    gobjFlushKilled();
    particlemgr_clear_scene(nullptr);
    hemisphere_clear_scene(nullptr);
    gBrontavex = gVoidArenaBoss = nullptr;
    BossWorld::TearDown();
  }
  int32_t blow() {
    const CS_CALLBACK* h = controlStateCallback(b->ai->stateDef->hit, CS_CB_DEF_HIT);
    return h ? h->hit(b, hero, 0x40, 0) : -1;
  }
  bool reaches(const std::string& state, int limit = 900) {
    for (int i = 0; i < limit; ++i) {
      if (name(b) == state) return true;
      frames(1);
    }
    return name(b) == state;
  }
  bool entered(const std::string& state) const {
    for (const std::string& l : trace)
      if (l == "boss: " + state) return true;
    return false;
  }
  // The boss charges into the column at (9, 0) and is electrocuted; once the shock begins it
  // is moved back to the centre, clear of the columns.
  bool electrocute() {
    place(b, 8.6f, 0, 1.5707964f);
    controlStateSet(b, &brontavexCharge, 0);
    if (!reaches("brontavexShock10820", 10)) return false;
    place(b, 5, 0, 1.5707964f);
    return reaches("brontavexStun10710");
  }
  // The hero stands where the test wants him from the first frame.
  void heroMade() override { place(hero, heroStart.x, heroStart.z); }
  std::unique_ptr<scene_test::OwnedModel> boss, post;
  LEVEL_OBJECT* b = nullptr;
  bool withGunner = false;
  std::vector<xmathVector> actionPointsAt;  // the arena's action points (room 0)  // an arena gunner whose grenades are gas, the last character
  xmathVector heroStart{18, 0, 0};
};

TEST_F(Brontavex, PostsPlacedOutOfOrderFormTheRingWithItsWallsFacingOut) {
  startArena();
  frames(3);
  ASSERT_NE(gVoidArena, nullptr);
  ASSERT_EQ(gVoidArena->postCount, 4);
  EXPECT_EQ(gVoidArena->stage, 2);
  for (int i = 0; i < 4; ++i) EXPECT_LE(gVoidArena->posts[i].key, i == 3 ? 99 : gVoidArena->posts[i + 1].key);
  EXPECT_NEAR(gVoidArenaCentre.x, 5.0f, 1e-4f);
  EXPECT_NEAR(gVoidArenaCentre.z, 0.0f, 1e-4f);
  ASSERT_EQ(gVoidArena->wallCount, 4);
  for (int i = 0; i < 4; ++i) {
    const VOID_ARENA_WALL& w = gVoidArena->walls[i];
    SCOPED_TRACE(i);
    EXPECT_LT(w.normal.x * gVoidArenaCentre.x + w.normal.z * gVoidArenaCentre.z - w.d, 0.0f) << "the centre is inside";
  }
}

TEST_F(Brontavex, AHeroMovedPastAWallInOneFrameIsPushedBackInAndHurt) {
  startArena();
  frames(3);
  // 3.0 beyond the wall between (9, 0) and (5, 4).
  place(hero, 7 + 3.0f * 0.7071f + 0.3f, 2 + 3.0f * 0.7071f + 0.3f);
  const float before = hero->health;
  frames(1);
  const xmathVector p = where(hero);
  for (int i = 0; i < gVoidArena->wallCount; ++i) {
    const VOID_ARENA_WALL& w = gVoidArena->walls[i];
    EXPECT_LE(w.normal.x * p.x + w.normal.z * p.z - w.d, 1e-3f) << "wall " << i;
  }
  EXPECT_LT(hero->health, before);
}

TEST_F(Brontavex, InPhaseZeroItChargesWheneverTheHeroIsInFrontBeyondOneAndAHalf) {
  startArena();
  frames(2);
  struct Case {
    float heroX, heroZ;
    bool charges;
  } cases[] = {{8.0f, 0.0f, true}, {6.0f, 0.0f, false}, {3.0f, 0.0f, false}, {7.5f, 1.0f, true}, {6.8f, -2.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.heroX << ", " << c.heroZ);
    pinHero(c.heroX, c.heroZ);
    place(b, 5, 0, 1.5707964f);
    controlStateSet(b, &brontavexWait, 0);
    trace.clear();
    frames(2);
    EXPECT_EQ(name(b) == "brontavexWindUp", c.charges) << name(b);
  }
}

TEST_F(Brontavex, TheChargeSpeedsUpByAHundredthAFrameToItsPhasesTop) {
  // From (2.5, 0) the point 6.0 ahead stays inside the ring.
  startArena(8.0f, 0.0f);
  frames(2);
  for (int phase = 0; phase < 3; ++phase) {
    SCOPED_TRACE(phase);
    gBossPhase = int8_t(phase);
    controlStateSet(b, &brontavexWait, 0);
    place(b, 2.5f, 0, 1.5707964f);
    frames(1);  // the arena's charge check of this place
    place(b, 2.5f, 0, 1.5707964f);
    controlStateSet(b, &brontavexCharge, 0);
    frames(1);
    ASSERT_EQ(name(b), "brontavexCharge");
    EXPECT_NEAR(brontavexChargeSpeed(), 1.01f, 1e-4f);
    for (int i = 0; i < 60 && name(b) == "brontavexCharge"; ++i) {
      place(b, 2.5f, 0, 1.5707964f);
      frames(1);
    }
    ASSERT_EQ(name(b), "brontavexCharge");
    EXPECT_NEAR(brontavexChargeSpeed(), 1.2f + 0.1f * float(phase), 1e-4f);
  }
}

TEST_F(Brontavex, AChargeStopsAtOnceWhileTheHeroIsDown) {
  startArena(8.0f, 0.0f);
  frames(2);
  for (const CONTROL_STATE* s : {&brontavexWindUp, &brontavexRunUp, &brontavexCharge}) {
    SCOPED_TRACE(s->name);
    place(b, 5, 0, 1.5707964f);
    controlStateSet(b, s, 0);
    controlStateSet(hero, &gPlayerBlownUpState, 0);  // knocked down: his animation keeps him there
    frames(1);
    EXPECT_EQ(name(b), "brontavexChargeStop");
    hero->ai->currentState = &game_frame_test::kStill;
  }
}

TEST_F(Brontavex, AChargeStopsWhenItsPointAheadLeavesTheRing) {
  startArena(8.5f, 0.0f);
  frames(2);
  controlStateSet(b, &brontavexCharge, 0);
  // At (7, 0) facing +x the point 6.0 ahead lies past the wall at x 9.
  place(b, 7, 0, 1.5707964f);
  frames(3);
  EXPECT_EQ(gBrontavexChargeBlocked, 1);
  bool stopped = false;
  for (const std::string& l : trace) stopped |= l == "boss: brontavexChargeStop";
  EXPECT_TRUE(stopped);
}

TEST_F(Brontavex, ABlowOnTheShieldBouncesAndFlashesTheDomeForATenthOfASecond) {
  startArena(3.0f, 2.0f);
  frames(2);
  // The skid drops the shield of the charge it began with.
  controlStateSet(b, &brontavexSkid, 0);
  for (int i = 0; i < 120 && name(b) == "brontavexSkid"; ++i) frames(1);
  ASSERT_NE(name(b), "brontavexSkid");
  ASSERT_EQ(brontavexShieldDome(), 0u);
  const CS_CALLBACK* h = controlStateCallback(b->ai->stateDef->hit, CS_CB_DEF_HIT);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->hit(b, hero, 0x40, 0), 0);
  EXPECT_FLOAT_EQ(b->health, 100.0f);
  EXPECT_NE(brontavexShieldDome(), 0u);
  EXPECT_FLOAT_EQ(brontavexShieldFlash(), 0.1f);
  frames(7);
  EXPECT_LE(brontavexShieldFlash(), 0.0f);
}

TEST_F(Brontavex, AfterAnElectrocutionTwoBlowsWithinThePhasesWindowOpenTheStrikeAndAThirdBounces) {
  struct Case {
    float health;
    int phase;
    float window;
  } cases[] = {{100, 0, 3.0f}, {50, 1, 2.5f}, {30, 2, 2.0f}};
  startArena(7.5f, 2.0f);
  frames(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    b->health = c.health;
    gBossPhase = int8_t(c.phase);  // as the window before this one left it
    ASSERT_TRUE(electrocute()) << name(b);
    EXPECT_FLOAT_EQ(b->health, c.health - 5.0f) << "the shock's own damage";
    EXPECT_EQ(gBossPhase, c.phase);
    EXPECT_FLOAT_EQ(b->ai->bossStunDuration, c.window);
    EXPECT_EQ(gBossVulnerable, 0);
    EXPECT_EQ(blow(), 1);
    frames(1);
    EXPECT_EQ(gBossVulnerable, 0);
    EXPECT_EQ(blow(), 1);
    frames(1);
    EXPECT_EQ(gBossVulnerable, 1) << "two blows inside the window";
    const float h = b->health;
    EXPECT_EQ(blow(), 0) << "a third bounces";
    EXPECT_FLOAT_EQ(b->health, h);
    // The window closes at its length.
    frames(int(c.window * 60) + 5);
    EXPECT_EQ(gBossVulnerable, 0);
    EXPECT_EQ(b->ai->bossStunOpen, 0);
  }
}

TEST_F(Brontavex, BlowsLandInThePoundsWindowButNeverOpenTheStrike) {
  struct Case {
    float health;
    int phase;
  } cases[] = {{100, 0}, {50, 1}, {32, 2}};
  startArena(7.5f, 2.0f);
  frames(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    b->health = c.health;
    gBossPhase = int8_t(c.phase);
    controlStateSet(b, &brontavexPound, 0);
    ASSERT_TRUE(reaches("brontavexWindow10238")) << name(b);
    EXPECT_FLOAT_EQ(b->ai->bossStunDuration, 2.0f - 0.5f * float(c.phase));
    for (int i = 0; i < 3; ++i) {
      const float before = b->health;
      EXPECT_EQ(blow(), 1);
      EXPECT_LT(b->health, before);
      frames(2);
      EXPECT_EQ(gBossVulnerable, 0);
    }
    for (int i = 0; i < 200 && b->ai->bossStunOpen; ++i) frames(1);
    EXPECT_EQ(blow(), 0) << "the window has closed";
  }
}

TEST_F(Brontavex, WithoutAStunWindowBlowsNeverHurtIt) {
  startArena(7.5f, 2.0f);
  frames(2);
  for (const CONTROL_STATE* s : {&brontavexIdle, &brontavexWait, &brontavexCharge, &brontavexRecovery}) {
    SCOPED_TRACE(s->name);
    controlStateSet(b, s, 0);
    EXPECT_EQ(blow(), 0);
    EXPECT_FLOAT_EQ(b->health, 100.0f);
  }
}

TEST_F(Brontavex, EachStrikeTakesSevenAndAHalfPerCentAndTheLastLeavesItDazedAskingForRescue) {
  startArena(6.0f, 0.0f);
  frames(2);
  struct Case {
    const CONTROL_STATE* heroState;
    const char* partner;
  } cases[] = {{&harekBrontavexSeq9802, "brontavexPartner10700"},
               {&harekBrontavexSeq9804, "brontavexPartner10750"},
               {&harekBrontavexSeq9805, "brontavexPartner10755"},
               {&harekBrontavexSeq9806, "brontavexPartner10760"}};
  float health = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.partner);
    controlStateSet(b, &brontavexRecovery, 0);
    frames(1);
    controlStateSet(hero, c.heroState, 0);
    EXPECT_EQ(name(b), c.partner);
    ASSERT_TRUE(reaches("brontavexRecovery10711", 300)) << name(b);
    health -= 7.5f;
    EXPECT_FLOAT_EQ(b->health, health);
    hero->ai->currentState = &game_frame_test::kStill;
  }
  b->health = 7.5f;
  controlStateSet(b, &brontavexRecovery, 0);
  frames(1);
  trace.clear();
  controlStateSet(hero, &harekBrontavexSeq9802, 0);
  hero->ai->currentState = &game_frame_test::kStill;
  ASSERT_TRUE(reaches("brontavexDazed10710", 600)) << name(b);
  EXPECT_TRUE(entered("brontavexDefeat10715"));
  EXPECT_EQ(gBossPhase, gBossPhaseCount);
  EXPECT_EQ(gAllyThrowAvailable, 1);
  frames(2);
  EXPECT_EQ(traced("trigger"), std::vector<std::string>{"trigger 41"}) << "\"Failed to rescue\" once";
  frames(120);
  EXPECT_EQ(traced("trigger").size(), 1u) << "the loop does not fire it again";
  EXPECT_EQ(blow(), 0) << "beaten, it ignores blows";
}

TEST_F(Brontavex, TheAllysThrowIsOfferedOnceAndFlingsTheDazedBossIntoTheWallToItsDefeat) {
  startArena(3.0f, 0.5f, true);
  LEVEL_OBJECT* ally = characters.at(1);
  EXPECT_EQ(gPendrathAlly, ally);
  watch(ally, "ally");
  frames(2);
  // Beaten and dazed.
  b->health = 7.5f;
  controlStateSet(b, &brontavexRecovery, 0);
  frames(1);
  controlStateSet(hero, &harekBrontavexSeq9802, 0);
  hero->ai->currentState = &game_frame_test::kStill;
  ASSERT_TRUE(reaches("brontavexDazed10710", 600)) << name(b);
  ASSERT_EQ(gAllyThrowAvailable, 1);
  // The hero face to face with the ally, 1.0 away: the throw is offered.
  place(ally, 3, 2, 3.1415927f);
  pinHero(3, 1);
  place(hero, 3, 1, 0);
  hero->ai->target = ally;
  gStrikeTargetFront = 0;
  const CS_CALLBACK* check = controlStateCallback(ally->ai->stateDef->override, CS_CB_DEF_OVERRIDE);
  const CS_CALLBACK* query = controlStateCallback(ally->ai->stateDef->heroQuery, CS_CB_DEF_HERO_QUERY);
  ASSERT_NE(check, nullptr);
  ASSERT_NE(query, nullptr);
  check->destroy(ally);
  ASSERT_EQ(gStrikeTargetFrontObject, ally);
  const CONTROL_STATE* throwState = query->heroQuery(hero, nullptr);
  ASSERT_EQ(throwState, &harekBrontavexSeq9803);
  EXPECT_EQ(gAllyThrowAvailable, 0) << "taken";
  pinned = false;
  trace.clear();
  controlStateSet(hero, throwState, 0);
  EXPECT_EQ(name(ally), "allyGrabHero");

  ASSERT_TRUE(reaches("brontavexRest", 900)) << name(b) << " ally " << name(ally);
  EXPECT_TRUE(entered("brontavexFling10830"));
  EXPECT_TRUE(entered("brontavexEnd10840"));
  EXPECT_EQ(traced("trigger 31").size(), 1u) << "Boss Defeated";
  EXPECT_EQ(traced("text"), std::vector<std::string>{"text 53"});
  // Offered once: the check finds nothing to offer now.
  gStrikeTargetFront = 0;
  gStrikeTargetFrontObject = nullptr;
  hero->ai->currentState = &game_frame_test::kStill;
  place(ally, 3, 2, 3.1415927f);
  place(hero, 3, 1, 0);
  check->destroy(ally);
  EXPECT_EQ(gStrikeTargetFrontObject, nullptr);
}

// Missions of the posts alone, around (5, 0).
class VoidArenaPosts : public Brontavex {
 protected:
  void startPosts(int count) {
    MissionWriter m = corridor();
    std::vector<xmathVector> points;
    std::vector<int32_t> keys;
    for (int i = 0; i < count; ++i) {
      const float a = 6.2831853f * float(i) / float(count);
      points.push_back({5 + 4 * std::cos(a), 0, 4 * std::sin(a)});
      keys.push_back(i);
    }
    toollib::addVoidArenaPosts(m, 0, points, keys);
    gDebugText[0] = 0;
    start(m);
    buildPlacedItems();
  }
  void expectNoWalls() {
    ASSERT_NE(gVoidArena, nullptr);
    EXPECT_EQ(gVoidArena->wallCount, 0);
    gWorldFlags |= 1u << 11;
    const xmathVector p{5, 0, 0};
    xmathVector n{0, 0, 0};
    EXPECT_EQ(voidArenaWallHit(&p, 0.5f, &n), 0);
    gWorldFlags &= ~(1u << 11);
  }
};

TEST_F(VoidArenaPosts, ANinthPostIsRefusedAndTheEightFormTheRing) {
  startPosts(9);
  ASSERT_NE(gVoidArena, nullptr);
  EXPECT_EQ(gVoidArena->postCount, 8);
  EXPECT_NE(std::string(gDebugText).find("Too many arena posts"), std::string::npos) << gDebugText;
  frames(2);
  EXPECT_EQ(gVoidArena->wallCount, 8);
}

TEST_F(VoidArenaPosts, OnePostBuildsNoWalls) {
  startPosts(1);
  frames(2);
  expectNoWalls();
}
TEST_F(VoidArenaPosts, TwoPostsBuildNoWalls) {
  startPosts(2);
  frames(2);
  expectNoWalls();
}

TEST_F(Brontavex, ABlownUpHeroIsPushedBackInButNotHurt) {
  startArena();
  frames(3);
  controlStateSet(hero, &gPlayerBlownUpState, 0);
  place(hero, 7 + 2.0f * 0.7071f + 0.5f, 2 + 2.0f * 0.7071f + 0.5f);
  const float before = hero->health;
  frames(1);
  const xmathVector p = where(hero);
  for (int i = 0; i < gVoidArena->wallCount; ++i) {
    const VOID_ARENA_WALL& w = gVoidArena->walls[i];
    EXPECT_LE(w.normal.x * p.x + w.normal.z * p.z - w.d, 1e-3f) << "wall " << i;
  }
  EXPECT_FLOAT_EQ(hero->health, before);
}

TEST_F(Brontavex, InTheLastPhaseThereIsNoGasAndAColumnShocksTheBossOnce) {
  startArena(3.0f, 2.0f);
  frames(3);  // set up, switched on, running
  EXPECT_EQ(gVoidArenaGasAllowed, 1) << "phase 0 without clouds asks for gas";
  gBossPhase = gBossPhaseCount;
  controlStateSet(b, &brontavexDazed, 0);
  place(b, 8.4f, 0, 1.5707964f);
  trace.clear();
  frames(30);
  EXPECT_EQ(gVoidArenaGasAllowed, 0);
  EXPECT_EQ(traced("effect m4columnimpact").size(), 1u);
  EXPECT_EQ(traced("effect m4brontthrow").size(), 1u);
  EXPECT_EQ(b->ai->bossShocked, 1);
}

TEST_F(Brontavex, AFlingFromTheAllysOwnSpotKeepsTheBossesFacing) {
  startArena(3.0f, 2.0f, true);
  LEVEL_OBJECT* ally = characters.at(1);
  frames(3);
  struct Case {
    float allyX, allyZ;
    xmathVector expected;
  } cases[] = {{5, 0, {1, 0, 0}}, {5, -1, {0, 0, 1}}, {4, 0, {1, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.allyX << ", " << c.allyZ);
    controlStateSet(b, &brontavexDazed, 0);  // the fling starts afresh each time
    place(b, 5, 0, 1.5707964f);
    place(ally, c.allyX, c.allyZ);
    frames(1);
    place(b, 5, 0, 1.5707964f);
    place(ally, c.allyX, c.allyZ);
    ASSERT_EQ(gPendrathAlly, ally);
    controlStateSet(b, &brontavexFling, 0);
    const xmathVector d = brontavexFlingDirection();
    EXPECT_NEAR(d.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(d.y, 0.0f, 1e-6f);
    EXPECT_NEAR(d.z, c.expected.z, 1e-4f);
  }
}


// The live system of the definition, or null.
const ParticleSystem* liveSystem(const char* name) {
  for (const ParticleSystem* p = gParticleManager.live; p; p = p->next)
    if (p->def && p->def->name == name) return p;
  return nullptr;
}
size_t liveSystems(const char* name) { return test_support::ParticleDefs::live(name); }

// The frames draw what the battle makes on the trace device's render lists: the ring of a gas
// cloud's birth is recorded into the frame's dynamic vertex buffer and drawn the next pass.
TEST_F(Brontavex, AGasCloudAndItsRingDrawInTheArenasFrames) {
  startBackEnd();
  test_support::ParticleDefs defs({"mutanthuntergascloud", "m4column", "m4columnspark", "brontersparks"}, false);
  startArena();
  frames(3);
  const xmathVector at{6.0f, 0.5f, 1.0f};
  voidArenaSpawnGasCloud(&at);
  ASSERT_NE(gShockwaveList, nullptr) << "the ring of its birth";
  ASSERT_TRUE(particle_system_exists(gVoidArenaGasClouds[0].effect));
  size_t drawn = 0;
  uint32_t ringVertices = 0;
  for (int f = 0; f < 20; ++f) {
    frames(1);
    drawn += d3d8host::calls_of("DrawPrimitive").size() + d3d8host::calls_of("DrawPrimitiveUP").size();
    if (f == 0) ringVertices = gPrimVertexBuffer->writeCount;
  }
  EXPECT_GT(ringVertices, 0u) << "the ring's strips were recorded";
  EXPECT_GT(drawn, 0u) << "the recorded frames were drawn on the device";
  EXPECT_EQ(std::string(gDebugText).find("overflow"), std::string::npos) << gDebugText;
}

// The columns ride their posts' "EMIT" bone from the switch-on; a charge's stop starts the sparks
// on the boss's bone of type 0x80, following its buffered matrix, and the skid's end stops them.
TEST_F(Brontavex, TheColumnsRideTheirEmitBonesAndTheSparksTheBossesBoneOfType0x80) {
  test_support::ParticleDefs defs({"m4column", "m4columnspark", "brontersparks"}, false);
  startArena(8.0f, 0.0f);
  frames(3);
  ASSERT_EQ(liveSystems("m4column"), 4u) << "one a post";
  for (const ParticleSystem* p = gParticleManager.live; p; p = p->next) {
    if (!p->def || p->def->name != "m4column") continue;
    ASSERT_NE(p->host, nullptr);
    const MODEL_MOUNT emit = modelMount(p->host->model, 0);
    EXPECT_STREQ(emit.name, "EMIT");
    EXPECT_EQ(p->hostBone, emit.bone);
    EXPECT_NEAR(p->refOffset.y, 3.0f, 1e-5f) << "at the mount point's offset on its bone";
  }
  place(b, 5, 0, 1.5707964f);
  controlStateSet(b, &brontavexCharge, 0);
  hero->ai->currentState = &gPlayerBlownUpState;  // down: the charge stops at once
  ASSERT_TRUE(reaches("brontavexChargeStop", 5));
  for (int f = 0; f < 300 && name(b) == "brontavexChargeStop"; ++f) frames(1);
  hero->ai->currentState = &game_frame_test::kStill;
  const ParticleSystem* sparks = liveSystem("brontersparks");
  ASSERT_NE(sparks, nullptr) << "started as the stop ended";
  EXPECT_EQ(sparks->host, b->sceneObject);
  ASSERT_GE(sparks->hostBone, 0);
  EXPECT_TRUE(modelBoneTypeBits(b->sceneObject->model, uint32_t(sparks->hostBone)) & 0x80u);
  EXPECT_TRUE(sparks->flags & PSYS_FOLLOW_BUFFERED_MATRIX);
  for (int f = 0; f < 600 && (name(b) == "brontavexSkid" || name(b) == "brontavexChargeStop"); ++f) frames(1);
  EXPECT_TRUE(entered("brontavexSkid") || entered("brontavexWallDaze"));
  EXPECT_FALSE(b->flags & (1u << 14)) << "the skid's end clears the sparks' bit";
  const ParticleSystem* after = liveSystem("brontersparks");
  EXPECT_TRUE(!after || (after->emissionTime <= 0 && !(after->flags & PSYS_STATE_CONTINUOUS)))
      << "the emission stopped; the particles die out";
}
// A gas grenade of a gunner whose mission record throws gas flies, lands and bursts into a cloud
// at its landing point: a live cloud slot, its system, the ring of its birth, and the gas shot
// it took from the count.
TEST_F(Brontavex, AGasGrenadesBurstBearsACloudWhereItLands) {
  startBackEnd();  // the ring of its birth draws
  test_support::ParticleDefs defs({"mutanthuntergascloud"}, false);
  withGunner = true;
  startArena();
  frames(3);
  LEVEL_OBJECT* gunner = characters.back();
  WepControl_Init();  // the projectiles' pool and the weapons' table, as the mission start readies them
  WepTypes_Init();
  if (STATEAI_DATA* d = stateAiData(gunner)) {
    d->sightPosition[0] = 5.0f, d->sightPosition[1] = 1.5f, d->sightPosition[2] = 1.0f;
  }
  gunner->typeFlags |= 1u << 23;  // throws at its point, as the gunners' aim sets it
  xmathVector hand = where(gunner);
  Weapon_GetThrowHand(gunner, &hand);
  Weapon_ThrowGrenade(&hand, 0, gunner, nullptr);
  gVoidArenaGasGrenadesInFlight = 1;  // counted as the gunner's fire counts it
  const VOID_ARENA_GAS_CLOUD* born = nullptr;
  for (int f = 0; f < 600 && !born; ++f) {
    frames(1);
    for (const VOID_ARENA_GAS_CLOUD& c : gVoidArenaGasClouds)
      if (c.active) born = &c;
  }
  ASSERT_NE(born, nullptr) << "the grenade burst into a cloud";
  EXPECT_TRUE(particle_system_exists(born->effect));
  EXPECT_EQ(liveSystems("mutanthuntergascloud"), 1u);
  EXPECT_NE(gShockwaveList, nullptr) << "the ring of its birth";
  EXPECT_EQ(gVoidArenaGasGrenadesInFlight, 0) << "the cloud took its shot";
  EXPECT_NEAR(born->life, 10.0f, 1e-5f);
  // Gas throws scatter by up to 7.0 each way about the point thrown at.
  EXPECT_LE(std::fabs(born->position.x - 5.0f), 7.5f);
  EXPECT_LE(std::fabs(born->position.z - 1.0f), 7.5f);
}

// With all 24 slots alive a new cloud is dropped: no slot changes, no ring, no system.
TEST_F(Brontavex, ACloudWithoutAFreeSlotIsDropped) {
  test_support::ParticleDefs defs({"mutanthuntergascloud"}, false);
  startArena();
  frames(3);
  for (int i = 0; i < VOID_ARENA_GAS_CLOUDS; ++i) {
    const xmathVector at{4.0f + 0.05f * float(i), 0.5f, 0};
    voidArenaSpawnGasCloud(&at);
  }
  ASSERT_EQ(liveSystems("mutanthuntergascloud"), size_t(VOID_ARENA_GAS_CLOUDS));
  shockwaveClearScene(nullptr);
  std::vector<uint32_t> before;
  for (const VOID_ARENA_GAS_CLOUD& c : gVoidArenaGasClouds) before.push_back(c.effect);
  gVoidArenaGasGrenadesInFlight = 1;
  const xmathVector extra{6, 0.5f, 0};
  voidArenaSpawnGasCloud(&extra);
  EXPECT_EQ(liveSystems("mutanthuntergascloud"), size_t(VOID_ARENA_GAS_CLOUDS));
  EXPECT_EQ(gShockwaveList, nullptr);
  EXPECT_EQ(gVoidArenaGasGrenadesInFlight, 1) << "a dropped cloud takes no shot";
  for (int i = 0; i < VOID_ARENA_GAS_CLOUDS; ++i) EXPECT_EQ(gVoidArenaGasClouds[i].effect, before[size_t(i)]) << i;
}
// The boss beaten by a strike: the strike partner's sounds come at their times, the defeat walk
// goes to the nearest action point and, once there, plays its walk out before the dazed loop.
TEST_F(Brontavex, TheStrikesSoundsComeOnTimeAndTheDefeatWalkEndsOnArrival) {
  actionPointsAt = {{6.0f, 0, 2.0f}};
  startArena(6.0f, 0.0f);
  frames(2);
  b->health = 7.5f;
  controlStateSet(b, &brontavexRecovery, 0);
  frames(1);
  trace.clear();
  controlStateSet(hero, &harekBrontavexSeq9802, 0);
  ASSERT_EQ(name(b), "brontavexPartner10700");
  hero->ai->currentState = &game_frame_test::kStill;
  std::vector<std::pair<std::string, int>> sounds;
  int frame = 0;
  for (; frame < 300 && name(b) == "brontavexPartner10700"; ++frame) {
    const size_t before = trace.size();
    frames(1);
    for (size_t i = before; i < trace.size(); ++i)
      if (trace[i] == "sound brontimpact" || trace[i] == "sound bronthurt") sounds.push_back({trace[i], frame + 1});
  }
  const std::vector<std::pair<std::string, float>> expected = {
      {"sound brontimpact", 1.5f}, {"sound bronthurt", 1.65f}, {"sound brontimpact", 1.8f}, {"sound bronthurt", 1.95f},
      {"sound brontimpact", 2.1f}, {"sound bronthurt", 2.2f},  {"sound brontimpact", 2.3f}, {"sound bronthurt", 2.5f}};
  ASSERT_EQ(sounds.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sounds[i].first, expected[i].first);
    EXPECT_NEAR(float(sounds[i].second) / 60.0f, expected[i].second, 2.5f / 60.0f) << "within a frame of its time";
  }
  ASSERT_TRUE(reaches("brontavexWalk10716", 600)) << name(b);
  const xmathVector from = where(b);
  int walked = 0;
  while (walked < 200 && name(b) == "brontavexWalk10716") {
    frames(1);
    ++walked;
  }
  EXPECT_EQ(name(b), "brontavexWalk10717");
  EXPECT_LT(walked, 90) << "it arrived before the walk's 1.5 s ran out";
  const xmathVector p = where(b);
  EXPECT_LT(std::hypot(p.x - 6.0f, p.z - 2.0f), std::hypot(from.x - 6.0f, from.z - 2.0f) - 0.5f)
      << "it walked to the action point: " << p.x << ", " << p.z;
  EXPECT_TRUE(reaches("brontavexDazed10710", 120));
}
}  // namespace
