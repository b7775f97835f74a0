// Pickups the hero collects, made as model objects (a model number is a pickup kind) of a mission
// of our writer in two rooms built by the level-group loader, and run by the game's own frame.
#include <gtest/gtest.h>

#include <cstring>

#include "core/platform/vyx/plat.h"
#include "level/kind_fixture.h"
#include "level/missionplace.h"
#include "ai/ai.h"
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
    m.placed.push_back({0, m.addObject(6.0f, 0.0f, 3.0f, 0)});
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

// A placed entry's object carries at most three items in a block of the pool of 30; a 31st block
// is refused ("Too many CB") until the pool is cleared.
TEST_F(Pickups, CarriedBlocksHoldThreeItemsAndThePoolThirty) {
  void* entry = test_support::missionRecordAddress(MT_PLACED, 0);
  LEVEL_OBJECT** slot = Mission_CreatedSlot(test_support::missionRecordAddress(MT_OBJECT, 0));
  ASSERT_NE(slot, nullptr);
  LEVEL_OBJECT* crate = *slot;
  ASSERT_NE(crate, nullptr) << "made by the group's build";
  for (int32_t kind : {7, 8, 9, 10}) pickupAddCarriedItem(entry, kind);
  auto* block = static_cast<CARRIED_BLOCK*>(crate->carried);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->itemCount, 3) << "a full block takes nothing more";
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(block->slots[i].used, 1);
    EXPECT_EQ(block->slots[i].pickupKind, 7 + i);
    EXPECT_FLOAT_EQ(block->slots[i].dropFraction, 1.0f) << "drops only when forced";
  }
  EXPECT_TRUE(aiCarriedBlockHasItems(block));
  for (int i = 1; i < 30; ++i) EXPECT_NE(pickupAllocCarriedBlock(), nullptr) << i;
  gDebugText[0] = 0;
  EXPECT_EQ(pickupAllocCarriedBlock(), nullptr);
  EXPECT_STREQ(gDebugText, "Too many CB\n");
  crate->carried = nullptr;
  pickupClearCarriedBlocks();
  CARRIED_BLOCK* fresh = pickupAllocCarriedBlock();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->itemCount, 0);
  EXPECT_EQ(fresh->slots[0].pickupKind, -1);
  pickupClearCarriedBlocks();
}

}  // namespace
