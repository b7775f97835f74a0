// Characters against objects: the cylinder against a crate's bone box through the pair test of
// the collision pass, the circle against a rectangle, the contact list's limit; and the small
// contact rules: falling objects, stalactites, beam probes, the hero's wall contact and the
// overlap tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/navi_fixture.h"
#include "collision/objcoll.h"
#include "collision/objcollneeds.h"
#include "core/main.h"
#include "core/pending.h"
#include "level/levelobj.h"
#include "psys/screenfx.h"
#include "render/model.h"
#include "render/object.h"
#include "support/calls.h"
#include "support/crate_model.h"
#include "ownedmodel.h"
#include "propmodel.h"
#include "roommodelwriter.h"

using navi_test::plan;

namespace {
struct RectCase {
  const char* name;
  float nowU, nowV, oldU, oldV;
  float separation, pushU, pushV;
};

// The unit square 0..1 by 0..1 and a circle of radius 0.25.
TEST(CircleVsRect, EachRegionOfTheOldPointHasItsOwnRule) {
  const RectCase cases[] = {
      // beyond one side: the penetration along that axis
      {"left", 0.1f, 0.5f, -0.5f, 0.5f, -0.35f, 0.35f, 0},
      {"right", 0.9f, 0.5f, 1.5f, 0.5f, -0.35f, -0.35f, 0},
      {"below, clear", 0.5f, -0.5f, 0.5f, -0.6f, 0.25f, 0, -0.25f},
      {"above", 0.5f, 1.1f, 0.5f, 1.5f, -0.15f, 0, -0.15f},
      // at a corner: away from the corner point
      {"corner", -0.1f, -0.1f, -0.5f, -0.5f, std::sqrt(0.02f) - 0.25f, -0.1f / std::sqrt(0.02f) * (std::sqrt(0.02f) - 0.25f),
       -0.1f / std::sqrt(0.02f) * (std::sqrt(0.02f) - 0.25f)},
      // inside: out through the nearest side by its distance and the radius
      {"inside near maxU", 0.9f, 0.5f, 0.5f, 0.5f, -0.35f, -0.35f, 0},
      {"inside near minV", 0.5f, 0.2f, 0.5f, 0.5f, -0.45f, 0, 0.45f},
  };
  for (const RectCase& c : cases) {
    float pu = 99, pv = 99;
    const float s = collisionCircleVsRect(0, 1, 0, 1, c.nowU, c.nowV, c.oldU, c.oldV, 0.25f, &pu, &pv);
    EXPECT_NEAR(s, c.separation, 1e-5f) << c.name;
    EXPECT_NEAR(pu, c.pushU, 1e-5f) << c.name;
    EXPECT_NEAR(pv, c.pushV, 1e-5f) << c.name;
  }
}

// A now point exactly on a corner gives no direction to push along: the side rule holds and
// nothing divides by zero.
TEST(CircleVsRect, ANowPointOnTheCornerTakesTheSideRule) {
  float pu = 0, pv = 0;
  const float s = collisionCircleVsRect(0, 1, 0, 1, 0, 0, -0.5f, -0.5f, 0.25f, &pu, &pv);
  EXPECT_TRUE(std::isfinite(s) && std::isfinite(pu) && std::isfinite(pv));
  EXPECT_FLOAT_EQ(s, -0.25f);
  EXPECT_FLOAT_EQ(pu, 0.25f);
  EXPECT_FLOAT_EQ(gCollisionRectContact.nu, -1.0f);
}

TEST(VerticalGap, AboveBelowAndOverlapping) {
  float g = 0;
  int32_t where = -1;
  EXPECT_FLOAT_EQ(collisionVerticalGap(3, 2.5f, 0, 2, &g, &where), 0.5f);
  EXPECT_EQ(where, 2);
  EXPECT_FLOAT_EQ(g, 0.5f);
  EXPECT_FLOAT_EQ(collisionVerticalGap(-1, -0.25f, 0, 2, &g, &where), 0.25f);
  EXPECT_EQ(where, 0);
  EXPECT_FLOAT_EQ(g, -0.25f);
  // Overlapping: the nearer way out, the signed gap pointing along it.
  EXPECT_FLOAT_EQ(collisionVerticalGap(1.5f, 2.5f, 0, 2, &g, &where), -0.5f);
  EXPECT_EQ(where, 1);
  EXPECT_FLOAT_EQ(g, -0.5f);
  EXPECT_FLOAT_EQ(collisionVerticalGap(-0.5f, 0.5f, 0, 2, &g, &where), -0.5f);
  EXPECT_EQ(where, 1);
  EXPECT_FLOAT_EQ(g, 0.5f);
}

TEST(Overlaps, CirclesAndCylindersIncludeTheirBounds) {
  const xmathVector a{0, 0, 0}, b{3, 10, 4};
  EXPECT_TRUE(collisionCirclesOverlap(&a, 2, &b, 3)) << "5 apart horizontally, whatever the height";
  EXPECT_FALSE(collisionCirclesOverlap(&a, 2, &b, 2.9f));
  EXPECT_TRUE(collisionCylindersOverlap(&a, 2, 0, 10, &b, 3, -1, 0)) << "heights touch at 10";
  EXPECT_FALSE(collisionCylindersOverlap(&a, 2, 0, 9.9f, &b, 3, 0, 1));
}

class ObjColl : public navi_test::NaviTest {
 protected:
  void SetUp() override {
    NaviTest::SetUp();
    collisionInitWitnesses();
    def.type = 2;
    def.min = {-0.3f, 0, -0.3f}, def.max = {0.3f, 1.8f, 0.3f};
    def.sphereCentre = {0, 0.9f, 0};
    def.sphereRadius = 0.9f;
    body.name = "body";
    collisionDefAttach(&body, def);
    ASSERT_NE(planRoom(0, plan({"......", "......", "......", "......", "......", "......"})), nullptr);
  }
  void TearDown() override {
    collisionDefDetach(&body);
    gCharacterCount = 0;
    gPlayerLevelObject = nullptr;
    NaviTest::TearDown();
    for (auto& m : owned) collisionDefDetach(&m->model);
  }
  LEVEL_OBJECT* character(xmathVector at) {
    xmathMatrix m;
    xmathTranslationMatrix(&m, at.x, at.y, at.z);
    LEVEL_OBJECT* o = levelObjectCreate(&scene, &body, &m, 0, 0, 0);
    EXPECT_NE(o, nullptr);
    o->objClass = 0;
    o->ai = new AI_DATA();  // the object owns it
    o->ai->pushRadius = 0.4f;
    return o;
  }
  // Where the object stands in the placement being built, and moving it there.
  static xmathVector at(const LEVEL_OBJECT* o) {
    const xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer & 1];
    return {m.m[12], m.m[13], m.m[14]};
  }
  static void moveTo(LEVEL_OBJECT* o, xmathVector p) {
    xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer & 1];
    m.m[12] = p.x, m.m[13] = p.y, m.m[14] = p.z;
  }
  static void standAt(LEVEL_OBJECT* o, xmathVector p) {
    for (xmathMatrix& m : o->sceneObject->placement) m.m[12] = p.x, m.m[13] = p.y, m.m[14] = p.z;
  }
  // Models outlive the fixture's scene objects, freed by its tear-down.
  test_support::CrateModel& newCrate(const char* name = "crate.mdl", xmathVector lo = {-0.5f, 0, -0.5f},
                                     xmathVector hi = {0.5f, 1, 0.5f}) {
    crates.push_back(std::make_unique<test_support::CrateModel>(name, lo, hi));
    return *crates.back();
  }
  COLLISION_DEF def;
  MODEL body;
  std::vector<std::unique_ptr<test_support::CrateModel>> crates;
  std::vector<std::unique_ptr<toollib::OwnedModel>> owned;
};
}  // namespace

// The crate's box is x 1.5..2.5, z 1.5..2.5, y 0..1. A character standing still on its top is
// recorded on the crate at its top, and the pair answers 1e-06.
TEST_F(ObjColl, StandingOnACratesTopRecordsTheFloorAndAnswersTheStandingGap) {
  test_support::CrateModel& crate = newCrate();
  LEVEL_OBJECT* box = crate.place(&scene, 2, 0, 2, 0);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->sceneObject->boneMatrices[0], nullptr);
  LEVEL_OBJECT* c = character({2, 1, 2});
  EXPECT_FLOAT_EQ(collisionCharacterVsObjectBoxes(c, box), COLLISION_STANDING_GAP);
  EXPECT_EQ(c->floorContactObject, box);
  EXPECT_FLOAT_EQ(c->floorContactHeight, 1.0f);
  EXPECT_EQ(collisionObjectContactCount(), 0);
}

// Beside the crate on the floor, 0.2 from its side: the circle of 0.45 overlaps and the pass's
// push moves the character out along the side's normal; far off the separation is positive.
TEST_F(ObjColl, ACharacterBesideTheBoxIsPushedOutAlongItsSide) {
  test_support::CrateModel& crate = newCrate();
  LEVEL_OBJECT* box = crate.place(&scene, 2, 0, 2, 0);
  LEVEL_OBJECT* c = character({1.3f, 0, 2});
  const float s = collisionCharacterVsObjectBoxes(c, box);
  EXPECT_NEAR(s, -(0.45f - 0.2f), 1e-5f);
  EXPECT_NEAR(collSystem.push.x, -0.25f, 1e-5f) << "away from the box";
  EXPECT_NEAR(collSystem.push.z, 0.0f, 1e-5f);
  standAt(c, {0.5f, 0, 2});
  EXPECT_NEAR(collisionCharacterVsObjectBoxes(c, box), 1.0f - 0.45f, 1e-5f);
}

// Whose old point was inside the box leaves through the side nearest its new point.
TEST_F(ObjColl, AnOldPointInsideTheBoxLeavesThroughTheNearestSide) {
  test_support::CrateModel& crate = newCrate();
  LEVEL_OBJECT* box = crate.place(&scene, 2, 0, 2, 0);
  LEVEL_OBJECT* c = character({2, 0.2f, 2});
  moveTo(c, {2, 0.2f, 2.4f});  // nearest the far z side (2.5)
  const float s = collisionCharacterVsObjectBoxes(c, box);
  EXPECT_NEAR(s, -(0.1f + 0.45f), 1e-5f);
  EXPECT_NEAR(collSystem.push.z, 0.55f, 1e-5f);
  EXPECT_NEAR(collSystem.push.x, 0.0f, 1e-5f);
}

// A crate turned a quarter about x has its z axis up: its box (z 0..1 in its frame, x and y
// -0.5..0.5) is tested in its own x-y plane, so the top lies at 1 above its origin.
TEST_F(ObjColl, ATiltedBoxIsTestedInItsOwnPlane) {
  test_support::CrateModel& crate = newCrate("tilted.mdl", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1});
  LEVEL_OBJECT* box = crate.place(&scene, 2, 0, 2, 0);
  ASSERT_NE(box, nullptr);
  xmathMatrix turn;
  xmathRotationMatrixX(&turn, -1.5707964f);
  if (turn.m[9] < 0) xmathRotationMatrixX(&turn, 1.5707964f);
  turn.m[12] = 2, turn.m[13] = 0, turn.m[14] = 2;
  for (xmathMatrix& m : box->sceneObject->placement) m = turn;
  for (int b = 0; b < 2; ++b) box->sceneObject->boneMatrices[b][0] = turn;
  ASSERT_GT(turn.m[9], 0.99f) << "the z axis points up";
  LEVEL_OBJECT* c = character({2, 1, 2});
  EXPECT_FLOAT_EQ(collisionCharacterVsObjectBoxes(c, box), COLLISION_STANDING_GAP);
  EXPECT_NEAR(c->floorContactHeight, 1.0f, 1e-5f);
  // Beside it in the world's x: the box's own x axis, pushed out along it.
  LEVEL_OBJECT* d = character({1.3f, 0.1f, 2});
  EXPECT_NEAR(collisionCharacterVsObjectBoxes(d, box), -0.25f, 1e-5f);
  EXPECT_NEAR(collSystem.push.x, -0.25f, 1e-5f);
}

// The hero collects a contact a box he overlaps: against a model of 24 coinciding boxes the list
// stops at 20, and he is pushed out of the contacts once.
TEST_F(ObjColl, TheHerosContactsStopAtTwenty) {
  toollib::ModelSpec spec = toollib::crateModelSpec("stack.mdl", {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f});
  toollib::CollisionDefSpec boxes = toollib::crateCollisionDef({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f});
  while (spec.bones.size() < 24) {
    toollib::BoneSpec b = spec.bones[0];
    b.id = uint32_t(1) << spec.bones.size();
    spec.bones.push_back(b);
    boxes.boneBoxes.push_back({-0.5f, 0, -0.5f});
    boxes.boneBoxes.push_back({0.5f, 1, 0.5f});
    boxes.boneEnable.push_back(1);
  }
  owned.push_back(std::make_unique<toollib::OwnedModel>(spec));
  toollib::OwnedModel& stack = *owned.back();
  const std::vector<uint8_t> bytes = toollib::collisionDefBytes(boxes);
  collisionDefRegister(&stack.model, bytes.data(), uint32_t(bytes.size()));
  ASSERT_NE(collisionDefFind(&stack.model), nullptr);
  ASSERT_EQ(collisionDefFind(&stack.model)->boneEnable.size(), 24u);
  xmathMatrix m;
  xmathTranslationMatrix(&m, 2, 0, 2);
  LEVEL_OBJECT* box = levelObjectCreate(&scene, &stack.model, &m, 0, 0, 0x2);
  ASSERT_NE(box, nullptr);
  LEVEL_OBJECT* hero = character({1.3f, 0, 2});
  gPlayerLevelObject = hero;
  EXPECT_EQ(collisionCharacterVsObjectBoxes(hero, box), 0.0f);
  EXPECT_EQ(collisionObjectContactCount(), COLLISION_MAX_OBJECT_CONTACTS);
  EXPECT_NEAR(at(hero).x, 1.5f - 0.45f, 1e-4f) << "pushed out of the contacts";
  EXPECT_TRUE(hero->stateFlags & 0x100000u);
}

// An object resting on a character never crushes it, nor one coming down within 0.3 of its own
// floor (the crush itself is the game frame's, with a guard that reacts to an attack).
TEST_F(ObjColl, NeitherARestingNorALowObjectCrushes) {
  test_support::CrateModel& crate = newCrate();
  LEVEL_OBJECT* c = character({2, 0, 2});
  const xmathVector down{0, -1, 0};
  const struct {
    const char* name;
    float from, to;
  } cases[] = {{"resting", 1.8f, 1.8f}, {"low over its floor", 0.25f, 0.2f}, {"rising", 1.8f, 1.9f}};
  for (const auto& k : cases) {
    LEVEL_OBJECT* o = crate.place(&scene, 2, k.from, 2, 0);
    o->sceneObject->placement[gPrevMatrixBuffer & 1].m[13] = k.to;
    o->floorHeight = 0;
    c->health = 80.0f;
    collisionHitByFallingObject(c, o, &down);
    EXPECT_EQ(c->health, 80.0f) << k.name;
  }
}

// With nothing near, a beam waits between probes, at most the random limit of 1.2 to 1.5 s, and
// reports nothing meanwhile; of five objects across it the probe reports the first four.
TEST_F(ObjColl, ABeamWaitsWhenNothingIsNearAndReportsFour) {
  test_support::CrateModel& crate = newCrate();
  COLLISION_BEAM_PROBE probe;
  collisionBeamProbeInit(nullptr, &probe, 0xFFFFFFFFu);
  const xmathVector from{0.2f, 0.5f, 0.5f}, to{5.8f, 0.5f, 0.5f};
  collisionBeamProbe(&from, &to, 0, 0.05f, &probe);
  EXPECT_EQ(probe.hitCount, 0);
  EXPECT_GE(probe.timer, 1.2f);
  EXPECT_LE(probe.timer, 1.5f);
  for (float x : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}) crate.place(&scene, x, 0, 0.5f, 0);
  gFrameTime = 1.0f / 60;
  int frames = 0;
  while (probe.timer > 0 && frames < 200) {
    collisionBeamProbe(&from, &to, 0, 0.05f, &probe);
    EXPECT_EQ(probe.hitCount, 0) << "waiting";
    ++frames;
  }
  EXPECT_GE(frames, 72);
  EXPECT_LE(frames, 90);
  collisionBeamProbe(&from, &to, 0, 0.05f, &probe);
  EXPECT_EQ(probe.hitCount, 4);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(probe.hitObjects[i], nullptr);
    EXPECT_LT(at(probe.hitObjects[i]).x, 4.5f) << "the nearest four";
  }
}

// A stalactite touched by the hero shatters only once it falls and only while his flag is set;
// the boss shatters it in any state; a shattered one takes no further contact.
TEST_F(ObjColl, StalactitesShatterByStateAndToucher) {
  test_support::CrateModel& crate = newCrate();
  LEVEL_OBJECT* hero = character({1, 0, 1});
  gPlayerLevelObject = hero;
  LEVEL_OBJECT* other = character({4, 0, 4});
  struct Case {
    int32_t state;
    bool heroFlag, byHero, shatters;
  } cases[] = {
      {0, true, true, false}, {1, true, true, false}, {2, false, true, false}, {2, true, true, true},
      {3, true, true, true},  {0, false, false, true}, {4, true, true, false}, {4, false, false, false},
  };
  for (const Case& k : cases) {
    LEVEL_OBJECT* s = crate.place(&scene, 2, 2, 2, 0);
    s->kind = STALACTITE_KIND;
    s->kindData = std::calloc(1, sizeof(ICE_STALACTITE));
    static_cast<ICE_STALACTITE*>(s->kindData)->state = k.state;
    hero->typeFlags = k.heroFlag ? 0x20000000u : 0;
    collisionStalactiteContact(s, k.byHero ? hero : other);
    const int32_t now = static_cast<ICE_STALACTITE*>(s->kindData)->state;
    EXPECT_EQ(bool(s->flags & LOBJ_OUT_OF_PLAY), k.shatters) << "state " << k.state << (k.byHero ? " hero" : " other");
    EXPECT_EQ(now, k.shatters ? STALACTITE_SHATTERED : k.state);
    levelObjectDestroy(s);
  }
}

// The hero's last wall contact keeps the normal and the mission frame; other characters keep
// nothing.
TEST_F(ObjColl, TheHeroKeepsHisLastWallNormalAndItsFrame) {
  LEVEL_OBJECT* hero = character({1, 0, 1});
  LEVEL_OBJECT* other = character({3, 0, 3});
  gPlayerLevelObject = hero;
  gMissionFrameCount = 77;
  const xmathVector n{0, 0, -1};
  collisionRecordHeroWallNormal(hero, &n);
  collisionRecordHeroWallNormal(other, &n);
  EXPECT_EQ(hero->ai->wallContactFrame, 77u);
  EXPECT_FLOAT_EQ(hero->ai->wallContactNormal.z, -1.0f);
  EXPECT_EQ(other->ai->wallContactFrame, 0u);
}
