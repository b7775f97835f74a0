// The Brontavex in the void arena, through the game's own frames: the ring from posts placed out
// of order, the walls' push, the charge and its speed, the shield's flash.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bosses/boss_world.h"
#include "bosses/brontavex.h"
#include "bosses/void_arena.h"
#include "core/gamestate.h"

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
    list(&post->model);
  }
  // The corridor's near room with a ring of four posts around (5, 0) keyed out of order, the
  // boss at its centre facing +x and the hero inside at (7.5, 0).
  void startArena(float heroX = 7.5f, float heroZ = 0) {
    MissionWriter m = corridor();
    m.characters[0].position[0] = heroX, m.characters[0].position[2] = heroZ;
    const float points[4][2] = {{9, 0}, {5, 4}, {1, 0}, {5, -4}};
    const int keys[4] = {2, 0, 3, 1};  // ring order: (5,4), (5,-4), (9,0), (1,0) would cross; keys fix it
    const int order[4] = {0, 1, 2, 3};
    for (int i : order) {
      MissionWriter::PlacedItem item;
      item.room = 0;
      item.type = 18;
      item.name = "arenapost";
      item.position[0] = points[i][0], item.position[2] = points[i][1];
      item.values[0] = float(keys[i]);
      m.placedItems.push_back(item);
    }
    toollib::CharTypeSpec t;
    t.typeIndex = BRONTAVEX_TYPE;
    m.addCharacter("brontavex", m.addCharacterType("brontavex", t), 5, 0, 0, 0);
    start(m);
    b = characters.at(0);
    b->health = b->maxHealth = 100;
    place(b, 5, 0, 1.5707964f);
    watch(b, "boss");
  }
  void TearDown() override {
    gBrontavex = gVoidArenaBoss = nullptr;
    BossWorld::TearDown();
  }
  std::unique_ptr<scene_test::OwnedModel> boss, post;
  LEVEL_OBJECT* b = nullptr;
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
  struct Case {
    float heroX, heroZ;
    bool charges;
  } cases[] = {{8.0f, 0.0f, true}, {6.0f, 0.0f, false}, {3.0f, 0.0f, false}, {7.5f, 1.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heroX);
    TearDown();
    SetUp();
    startArena(c.heroX, c.heroZ);
    pinHero(c.heroX, c.heroZ);
    place(b, 5, 0, 1.5707964f);
    frames(2);
    bool charged = false;
    for (const std::string& l : trace) charged |= l == "boss: brontavexWindUp";
    EXPECT_EQ(charged, c.charges);
  }
}

TEST_F(Brontavex, TheChargeSpeedsUpByAHundredthAFrameToItsPhasesTop) {
  for (int phase = 0; phase < 3; ++phase) {
    SCOPED_TRACE(phase);
    TearDown();
    SetUp();
    startArena(8.0f, 0.0f);
    gBossPhase = int8_t(phase);
    controlStateSet(b, &brontavexCharge, 0);
    frames(1);
    ASSERT_EQ(name(b), "brontavexCharge");
    EXPECT_NEAR(brontavexChargeSpeed(), 1.01f, 1e-4f);
    for (int i = 0; i < 60 && name(b) == "brontavexCharge"; ++i) {
      place(b, 5, 0, 1.5707964f);
      gBrontavexChargeBlocked = 0;
      frames(1);
    }
    EXPECT_NEAR(brontavexChargeSpeed(), 1.2f + 0.1f * float(phase), 1e-4f);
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
  startArena();
  frames(2);
  const CS_CALLBACK* h = controlStateCallback(b->ai->stateDef->hit, CS_CB_DEF_HIT);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->hit(b, hero, 0x40, 0), 0);
  EXPECT_FLOAT_EQ(b->health, 100.0f);
  EXPECT_NE(brontavexShieldDome(), 0u);
  EXPECT_FLOAT_EQ(brontavexShieldFlash(), 0.1f);
  frames(7);
  EXPECT_LE(brontavexShieldFlash(), 0.0f);
}

TEST_F(Brontavex, ANinthPostIsRefused) {
  startArena();
  frames(1);
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  m.m[12] = 5, m.m[14] = 1;
  for (int i = 0; i < 6; ++i) voidArenaAddPost(nullptr, &m, 0);
  EXPECT_EQ(gVoidArena->postCount, 8);
}
}  // namespace
