// The placed-object kind table, run by the placed-object set-up on model objects of a mission of
// our writer (a model object's number is its pickup kind) in a room built by the level-group
// loader, and by the game's own frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ai/kindneeds.h"
#include "core/pending.h"
#include "level/kind_fixture.h"
#include "level/missionplace.h"
#include "level/placeneeds.h"
#include "psys/herohit.h"
#include "support/calls.h"

namespace {
using toollib::MissionWriter;

class PlacedKinds : public kind_test::KindRooms {
 protected:
  // Model numbers 0..40 all name the prop, whose one class makes them.
  void SetUp() override {
    KindRooms::SetUp();
    buildRooms();
    kindModel(toollib::consoleModel("kindprop"));
    MissionWriter m = mission();
    m.modelNames.assign(41, "kindprop.mdl");
    m.modelClasses.push_back({"kindprop.mdl", 10, 0, 0});
    start(m);
  }
  static LEVEL_OBJECT* make(int32_t number, float x = 3.0f) {
    xmathMatrix at;
    xmathIdentityMatrix(&at);
    at.m[12] = x, at.m[14] = 1.0f;
    return Mission_CreateModelObject(number, 0, nullptr, &at);
  }
};

// The table by kind: the kind code, flags and values each initialiser gives; kinds 4, above 38
// and none (255) get nothing.
TEST_F(PlacedKinds, EachKindTakesItsInitialiserAndOthersNone) {
  LEVEL_OBJECT* plain = make(4);
  ASSERT_NE(plain, nullptr);
  const uint16_t baseKind = plain->kind;
  const uint8_t baseClass = plain->collideClass;
  struct Case {
    int32_t number;
    uint16_t kind;  // 0: the plain object's
    uint32_t flags;  // bits that must be set
    uint32_t stateFlags;
  } cases[] = {
      {0, 17, 1u << 30, 0},        {1, 18, 1u << 29, 0},       {3, 0, 1u << 29, 0},      {5, 30, 1u << 29, 0},
      {11, 30, 1u << 29, 0},       {18, 0, 0, 0x40002},        {19, 0, 0, 0x40002},      {21, 0, 0x408, 0x40080},
      {25, 0, 0, 0x40002},         {30, 28, 0, 0},             {38, 30, 1u << 29, 0},    {39, 0, 0, 0},
      {40, 0, 0, 0},
  };
  for (const Case& c : cases) {
    LEVEL_OBJECT* o = make(c.number);
    ASSERT_NE(o, nullptr) << c.number;
    EXPECT_EQ(o->kind, c.kind ? c.kind : baseKind) << c.number;
    EXPECT_EQ(o->flags & c.flags, c.flags) << c.number;
    EXPECT_EQ(o->stateFlags & c.stateFlags, c.stateFlags) << c.number;
    if (c.number == 39 || c.number == 40) {
      EXPECT_EQ(o->collideClass, baseClass) << "no initialiser";
    }
    levelObjectDestroy(o);
  }
  EXPECT_EQ(plain->collideClass, baseClass) << "kind 4 has no row";
  EXPECT_EQ(placedObjectKindOf(plain), 4);
  plain->pickupKind = 255;
  EXPECT_EQ(placedObjectKindOf(plain), -1);
}

// The pickups' amounts and their pickup word.
TEST_F(PlacedKinds, PickupsTakeTheirAmountsAndWords) {
  struct Case {
    int32_t number;
    int32_t slot;
    float amount;
    uint32_t word;
  } cases[] = {{5, 3, 0.3f, 27}, {9, 2, 25.0f, 28}, {12, 3, 1.0f, 29}, {14, 3, 0.6f, 29}, {36, -1, 0, 0x10d},
               {37, -1, 0, 0x14a}};
  for (const Case& c : cases) {
    LEVEL_OBJECT* o = make(c.number);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->collideClass, 64);
    EXPECT_FLOAT_EQ(o->kindFloats[1], 172800.0f);
    if (c.slot >= 0) {
      EXPECT_FLOAT_EQ(o->kindFloats[c.slot], c.amount) << c.number;
    }
    uint32_t word;
    std::memcpy(&word, &o->kindFloats[4], 4);
    EXPECT_EQ(word & 0x7FF, c.word) << c.number;
    EXPECT_EQ(o->update, pickupUpdateInstant);
    EXPECT_TRUE(o->sceneObject->flags & 0x2);
    levelObjectDestroy(o);
  }
}

// A kind-0 object counts the hits of kind-18 objects (and forced ones) and acts once, at its
// second, in its per-frame update; other hitters are ignored.
TEST_F(PlacedKinds, ACounterHitTwiceByKind18ActsOnce) {
  LEVEL_OBJECT* counter = make(0);
  LEVEL_OBJECT* hitter = make(1, 5.0f);
  LEVEL_OBJECT* other = make(3, 7.0f);
  ASSERT_NE(counter, nullptr);
  ASSERT_EQ(hitter->kind, 18);
  constexpr uint32_t kDying = 1u << 15;
  EXPECT_EQ(counter->hitTest(counter, other, 0), 0) << "not of kind 18";
  EXPECT_EQ(counter->hitTest(counter, hitter, 0), 3);
  frames(3);
  EXPECT_FALSE(counter->stateFlags & kDying) << "one hit";
  EXPECT_EQ(effectsHeroHitEffectLeft(), 2.0f) << "the hit's effect on the hero's slot";
  EXPECT_EQ(counter->hitTest(counter, hitter, 0), 3);
  frames(1);
  // The second hit kills it, once.
  EXPECT_TRUE(counter->stateFlags & kDying) << "killed";
  const uint32_t done = static_cast<const uint32_t*>(counter->kindData)[0];
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(counter->hitTest(counter, nullptr, 1), 1) << "forced";
  frames(3);
  EXPECT_EQ(static_cast<const uint32_t*>(counter->kindData)[0], 1u) << "done stays";
}

// A character (pickup kind 255) gets no initialiser.
TEST_F(PlacedKinds, ACharacterGetsNone) {
  LEVEL_OBJECT* c = character(4.0f, 2.0f);
  ASSERT_NE(c, nullptr);
  const uint16_t kind = c->kind;
  const uint32_t flags = c->flags;
  placedObjectInitKind(c);
  EXPECT_EQ(c->kind, kind);
  EXPECT_EQ(c->flags, flags);
  EXPECT_EQ(placedObjectKindOf(c), -1);
}

}  // namespace
