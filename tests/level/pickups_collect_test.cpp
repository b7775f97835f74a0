// Pickups the hero collects, made as model objects (a model number is a pickup kind) of a mission
// of our writer in two rooms built by the level-group loader, and run by the game's own frame.
#include <gtest/gtest.h>

#include <cstring>

#include "core/platform/vyx/plat.h"
#include "level/kind_fixture.h"
#include "level/missionplace.h"
#include "level/pickupuse.h"

namespace {
using toollib::MissionWriter;

class Pickups : public kind_test::KindRooms {
 protected:
  void SetUp() override {
    KindRooms::SetUp();
    buildRooms();
    kindModel(toollib::consoleModel("kindprop"));
    MissionWriter m = mission();
    m.modelNames.assign(41, "kindprop.mdl");
    m.modelClasses.push_back({"kindprop.mdl", 10, 0, 0});
    start(m);
    pickupInit(1);
  }
  void TearDown() override {
    pickupInit(1);
    KindRooms::TearDown();
  }
  static LEVEL_OBJECT* make(int32_t number, float x, float y = 0.0f, float z = 1.0f) {
    xmathMatrix at;
    xmathIdentityMatrix(&at);
    at.m[12] = x, at.m[13] = y, at.m[14] = z;
    return Mission_CreateModelObject(number, x < 10.0f ? 0 : 1, nullptr, &at);
  }
};

// An instant health pickup is out of play while the hero's health is full and comes back when he
// is hurt; collected, it heals him and is gone.
TEST_F(Pickups, InstantHealthWaitsWhileTheHeroIsWhole) {
  LEVEL_OBJECT* h = hero(2.0f, 0.0f);
  h->health = h->maxHealth = 100.0f;
  LEVEL_OBJECT* p = make(5, 4.0f);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->kind, 30);
  frames(2);
  EXPECT_TRUE(p->flags & LOBJ_OUT_OF_PLAY) << "health full";
  h->health = 40.0f;
  frames(2);
  EXPECT_FALSE(p->flags & LOBJ_OUT_OF_PLAY) << "hurt";
  EXPECT_FALSE(p->stateFlags & (1u << 7)) << "shown between its times";
  pickupCollect(p);
  EXPECT_GT(h->health, 40.0f);
  EXPECT_TRUE(p->linkWord & LOBJ_LINK_DESTROYED);
  EXPECT_EQ(pickupCollectedCount(), 0) << "an instant pickup is not listed";
  // Before its appear time it is hidden; after its vanish time it goes.
  LEVEL_OBJECT* later = make(9, 5.0f);
  pickupSetTimes(later, gWorldTime + 100.0f, gWorldTime + 200.0f);
  frame();
  EXPECT_TRUE(later->stateFlags & (1u << 7));
  pickupSetTimes(later, 0.0f, gWorldTime - 1.0f);
  frame();
  EXPECT_TRUE(later->linkWord & LOBJ_LINK_DESTROYED);
}

// Five items fill the list; a sixth is refused and stays in the world; one leaving the list (as
// a key used up) frees a place for it.
TEST_F(Pickups, ASixthItemStaysInTheWorldUntilAPlaceIsFreed) {
  LEVEL_OBJECT* h = hero(2.0f, 0.0f);
  h->health = 100.0f;
  LEVEL_OBJECT* items[6];
  for (int i = 0; i < 6; ++i) {
    items[i] = make(3, 3.0f + 0.5f * float(i), 0.0f, -2.0f);
    ASSERT_NE(items[i], nullptr);
  }
  for (int i = 0; i < 5; ++i) pickupCollect(items[i]);
  EXPECT_EQ(pickupCollectedCount(), 5);
  EXPECT_TRUE(items[0]->worldFlags & LOBJ_WORLD_OUT) << "out of the world while listed";
  gDebugText[0] = 0;
  pickupCollect(items[5]);
  EXPECT_STREQ(gDebugText, "Too many pickups\n");
  EXPECT_EQ(pickupCollectedCount(), 5);
  EXPECT_FALSE(items[5]->worldFlags & LOBJ_WORLD_OUT);
  pickupRemoveCollected(items[2], 1);
  EXPECT_EQ(pickupCollectedCount(), 4);
  EXPECT_TRUE(items[2]->linkWord & LOBJ_LINK_DESTROYED);
  EXPECT_EQ(pickupCollectedItem(2), items[3]) << "the later ones move up";
  pickupCollect(items[5]);
  EXPECT_EQ(pickupCollectedCount(), 5);
  EXPECT_EQ(pickupCollectedItem(4), items[5]);
}

// A pickup in the next room is taken only when the segment from it to the hero passes one of its
// room's portals; a dead hero takes nothing.
TEST_F(Pickups, APickupNextDoorNeedsAPortalOnTheSegment) {
  LEVEL_OBJECT* h = hero(8.0f, 4.0f);
  h->health = 100.0f;
  LEVEL_OBJECT* walled = make(3, 12.0f, 1.0f, 4.0f);
  ASSERT_NE(walled, nullptr);
  pickupCollect(walled);
  EXPECT_EQ(pickupCollectedCount(), 0) << "through the wall";
  place(h, 8.0f, 0.5f);
  LEVEL_OBJECT* through = make(3, 12.0f, 1.0f, 0.5f);
  h->health = 0.0f;
  pickupCollect(through);
  EXPECT_EQ(pickupCollectedCount(), 0) << "the hero is dead";
  h->health = 100.0f;
  pickupCollect(through);
  EXPECT_EQ(pickupCollectedCount(), 1) << "through the opening";
}

}  // namespace
