// The hero's claw contacts on a writer-built room, through the game's frame and the pad: a punch
// on a crate with the claws in deals the class's strike damage, with them out its claw damage and
// sparks; strikes are throttled; the spark surface comes from the floor's triangle or is the
// wall's; a room of an unknown collision type is skipped; the claw tips answer the claw points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/harek.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "level/levelobj.h"
#include "psys/effects.h"
#include "render/model.h"
#include "render/object.h"
#include "ai/wall_room.h"
#include "support/crate_model.h"
#include "support/mission_fixture.h"
#include "support/particle_defs.h"

namespace {

const std::vector<std::string> kOpenFloor(10, "..........");
constexpr float kStrike = 3.0f, kClaw = 7.0f;

class Claws : public wall_test::WallRoom {
 protected:
  void SetUp() override {
    WallRoom::SetUp();
    heroModel->model.flags |= MODEL_FLAG_BOUNDS;
    cameraSees = true;
    gEffectsClawSparks = 0;
    addToMission = [](toollib::MissionWriter& m) {
      toollib::MissionWriter::ModelClass c;
      c.model = "crate.mdl";
      c.type = 2;
      c.strikeDamage = kStrike;
      c.clawDamage = kClaw;
      m.modelClasses.push_back(c);
    };
  }
  void TearDown() override {
    gEffectsClawSparks = 0;
    WallRoom::TearDown();
  }
  // The hero at x 5, z -1.5 facing +z; a crate struck by his right arm (segment 2) in front of
  // his right shoulder.
  LEVEL_OBJECT* heroAndCrate() {
    build(kOpenFloor, {}, 5.0f, -1.5f, 0.0f);
    LEVEL_OBJECT* o = crate.place(&scene, 5.25f, 0.0f, -0.9f, 0);
    if (!o) return nullptr;
    o->objClass = 1;
    o->classDef = test_support::missionRecordAddress(MT_MODELCLASS, 0);
    o->health = 100.0f;
    frames(2);
    return o;
  }
  void press(uint64_t m) {
    hold(m, true);
    frame();
    hold(m, false);
  }
  // Punches and lets the punch play out.
  void punch() {
    press(BTN_PUNCH);
    for (int i = 0; i < 60 && hero->ai->currentState == &harekPunch; ++i) frame();
    frames(20);
  }
  bool clawsOut() const { return hero->ai->charFlags & HF_CLAWS_OUT; }
  void punchTheCrate(bool out, float damage, bool sparks);

  test_support::CrateModel crate;
};

// A punch on the crate (claws out or in): the damage it deals and whether it sparks; a second
// punch strikes again.
void Claws::punchTheCrate(bool out, float damage, bool sparks) {
  LEVEL_OBJECT* o = heroAndCrate();
  ASSERT_NE(o, nullptr);
  if (out) {
    press(BTN_CLAWS);
    for (int i = 0; i < 120 && !clawsOut(); ++i) frame();
    ASSERT_TRUE(clawsOut()) << state();
    frames(30);
  }
  test_support::ParticleDefs defs({"clawspark"});
  gEffectsClawSparks = 0;
  // A punch's channel stays open longer than a fifth of a second: it may strike more than once,
  // each strike dealing the damage of the hand's state.
  const float before = o->health;
  punch();
  const float dealt = before - o->health;
  EXPECT_GE(dealt, damage);
  EXPECT_FLOAT_EQ(std::fmod(dealt, damage), 0.0f) << dealt;
  EXPECT_EQ(test_support::ParticleDefs::live("clawspark"), sparks ? 1u : 0u);
  punch();
  EXPECT_GT(before - o->health, dealt) << "the second punch strikes again";
  EXPECT_FLOAT_EQ(std::fmod(before - o->health, damage), 0.0f);
}

TEST_F(Claws, APunchWithTheClawsInDealsTheStrikeDamageWithoutSparks) { punchTheCrate(false, kStrike, false); }
TEST_F(Claws, APunchWithTheClawsOutDealsTheClawDamageAndSparks) { punchTheCrate(true, kClaw, true); }

TEST_F(Claws, ASecondStrikeWithinAFifthOfASecondDoesNothing) {
  LEVEL_OBJECT* o = heroAndCrate();
  ASSERT_NE(o, nullptr);
  const xmathVector at{5.25f, 1.0f, -1.3f};
  collisionClawStrikeObject(hero, o, &at, 1);
  EXPECT_FLOAT_EQ(o->health, 100.0f - kStrike);
  gWorldTime += 0.1f;
  collisionClawStrikeObject(hero, o, &at, 1);
  EXPECT_FLOAT_EQ(o->health, 100.0f - kStrike) << "within 0.2 s";
  gWorldTime += 0.15f;
  collisionClawStrikeObject(hero, o, &at, 0);
  EXPECT_FLOAT_EQ(o->health, 100.0f - 2 * kStrike) << "a foot strikes a crate too";
}

TEST_F(Claws, AStrikeThatEmptiesTheCratesHealthKillsIt) {
  LEVEL_OBJECT* o = heroAndCrate();
  ASSERT_NE(o, nullptr);
  o->health = 2.0f;
  const xmathVector at{5.25f, 1.0f, -1.3f};
  collisionClawStrikeObject(hero, o, &at, 1);
  EXPECT_TRUE(o->stateFlags & (1u << 15)) << "its kill is under way";
}

TEST_F(Claws, SparksTakeTheFloorTrianglesSurfaceOrElevenOnAWall) {
  build(kOpenFloor, {}, 5.0f, -1.5f, 0.0f);
  ROOM* room = roomGet(0);
  ASSERT_NE(room, nullptr);
  const xmathVector under{5.0f, 0.0f, -1.5f};
  NAVI_TRIANGLE* t = naviFindTriangleAtPoint(room, &under, -1.2f, 0.2f, 0);
  ASSERT_NE(t, nullptr);
  t->surface = 0x25;  // surface 5 in the low bits
  const xmathVector p{5.0f, 0.1f, -1.5f}, up{0, 1, 0}, side{0, 0, -1};
  collSystem.clawSurfaceTime = -10.0f;
  EXPECT_EQ(collisionGetClawSurface(&p, &up, 0), 5u);
  EXPECT_EQ(collisionGetClawSurface(&p, &side, 0), 5u) << "held for a second";
  gWorldTime += 1.01f;
  EXPECT_EQ(collisionGetClawSurface(&p, &side, 0), 11u);
  gWorldTime += 1.01f;
  EXPECT_EQ(collisionGetClawSurface(&p, &up, -5), 0u) << "no room";
}

TEST_F(Claws, ARoomOfAnUnknownCollisionTypeIsSkipped) {
  build(kOpenFloor, {}, 5.0f, -1.5f, 0.0f);
  ROOM* room = roomGet(0);
  ASSERT_NE(room, nullptr);
  ASSERT_NE(room->sceneObject, nullptr);
  COLLISION_DEF def;
  def.type = 7;
  const COLLISION_DEF* kept = collisionDefFind(room->sceneObject->model);
  const COLLISION_DEF saved = kept ? *kept : COLLISION_DEF{};
  collisionDefAttach(room->sceneObject->model, def);
  const xmathVector a{5.0f, 1.0f, -1.5f};
  xmathVector b{5.0f, -1.0f, -1.5f};
  xmathVector n{9, 9, 9};
  EXPECT_EQ(collisionSegmentVsRoom(&a, &b, room, &n, 0.05f), 0);
  EXPECT_FLOAT_EQ(b.y, -1.0f) << "the end is left";
  if (kept) collisionDefAttach(room->sceneObject->model, saved);
  else collisionDefDetach(room->sceneObject->model);
}

TEST_F(Claws, TheClawTipsAnswerABoxOnlyWhileTheirChannelIsOpen) {
  build(kOpenFloor, {}, 5.0f, -1.5f, 0.0f);
  frames(2);
  xmathVector tip;
  objectGetBonePosition(hero->sceneObject, &tip, 0x1000000, 1, 0);
  const xmathVector lo{tip.x - 0.1f, tip.y - 0.1f, tip.z - 0.1f}, hi{tip.x + 0.1f, tip.y + 0.1f, tip.z + 0.1f};
  hero->sceneObject->eventWord = 0;
  EXPECT_EQ(collisionHeroClawTestBox(hero, &lo, &hi), 0);
  hero->sceneObject->eventWord = 0x20000;
  EXPECT_EQ(collisionHeroClawTestBox(hero, &lo, &hi), 1);
  const xmathVector far{tip.x + 5, tip.y, tip.z}, farHi{tip.x + 6, tip.y + 1, tip.z + 1};
  EXPECT_EQ(collisionHeroClawTestBox(hero, &far, &farHi), 0);
  hero->sceneObject->eventWord = 0;
}

}  // namespace
