// The level-object pool, its passes, rooms' lists, out of the world and colour pulses.
#include <gtest/gtest.h>

#include <vector>

#include "ai/ai.h"
#include "camera/camera.h"
#include "collision/room_fixture.h"
#include "support/calls.h"
#include "support/fatal.h"

namespace {
// Exercises the lifetime of level objects against a two-room corridor: creation and its refusals,
// destruction, the update pass, room lists, leaving and re-entering the world, colour pulses and
// camera visibility. Objects come from one fixed pool and are linked through gLevelObjectList,
// while each room keeps its own counted array, so many checks compare the two. Destroying an
// object takes it out of the counts at once, but its record becomes free only through later update
// passes. Refusals are read back from gDebugText. Several tests overwrite counts or global
// pointers and put them back before they end.
class LevelObjectTest : public room_test::RoomTest {
 protected:
  // The globals outlive a single test, so they are zeroed here before the corridor is built.
  void SetUp() override {
    RoomTest::SetUp();
    gGameFlags = 0;
    gCutsceneActive = 0;
    gFreezeObjects = 0;
    buildCorridor(2);
  }
  // Places the object at x 5 for room 0 and x 15 for room 1. The result is null when creation is
  // refused.
  LEVEL_OBJECT* make(int room = 0) {
    xmathMatrix m;
    xmathTranslationMatrix(&m, 10.0f * room + 5, 0, 0);
    return levelObjectCreate(&scene, nullptr, &m, 0, room, 0);
  }
};

int gCalls = 0;
// Both functions bump the same counter but are distinct, which gives the regrouping two update
// functions to tell apart.
void countA(LEVEL_OBJECT*) { ++gCalls; }
void countB(LEVEL_OBJECT*) { ++gCalls; }
}  // namespace

// With 389 records and 130 places a room, 129 go to room 0, 130 to room 1, and the last 130 come
// straight from levelObjectAlloc.
TEST_F(LevelObjectTest, ThePoolHolds389AndThe390thFromDataIsRefused) {
  for (int i = 0; i < LEVEL_OBJECT_POOL_SIZE; ++i) {
    ROOM* r = gRoomTable[i < 129 ? 0 : 1];
    if (r->objectCount >= ROOM_MAX_OBJECTS) {
      // Rooms hold 130: spread the rest over objects made without a room list.
      LEVEL_OBJECT* o = levelObjectAlloc();
      ASSERT_NE(o, nullptr);
      continue;
    }
    ASSERT_NE(make(i < 129 ? 0 : 1), nullptr) << i;
  }
  EXPECT_EQ(levelObjectFreeCount(), 0);
  // Room 1 is full by now; emptying its count makes the exhausted pool the reason for the refusal.
  // Creation answers null, whereas the direct allocation below is fatal.
  gRoomTable[1]->objectCount = 0;
  EXPECT_EQ(make(1), nullptr);
  EXPECT_NE(std::string(gDebugText).find("TOO MANY ACTIVE LEVEL OBJECTS"), std::string::npos);
  EXPECT_FATAL(levelObjectAlloc(), "TOO MANY ACTIVE LEVEL OBJECTS");
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) o->sceneObject = nullptr;  // room lists were reset
  for (int i = 0; i < 2; ++i) gRoomTable[i]->objectCount = 0;
}

TEST_F(LevelObjectTest, BadPlacementsFromDataAreLoggedAndSkipped) {
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  EXPECT_EQ(levelObjectCreate(&scene, nullptr, &m, 0, -1, 0), nullptr);
  EXPECT_NE(std::string(gDebugText).find("has editor RoomID of -1"), std::string::npos);
  EXPECT_EQ(levelObjectCreate(&scene, nullptr, &m, 0, 50, 0), nullptr);
  EXPECT_NE(std::string(gDebugText).find("environment not available"), std::string::npos);
  toollib::RoomModelSpec bad;
  bad.collisionKind = 3;
  roomModel("bad", bad);
  ASSERT_NE(roomCreate(&scene, "bad", 0, 9), nullptr);
  EXPECT_EQ(levelObjectCreate(&scene, nullptr, &m, 0, 9, 0), nullptr);
  // The whole text is compared, so the messages logged earlier in this test must have been
  // replaced, not appended to.
  EXPECT_STREQ(gDebugText, "BAD ROOM: bad\n");
  // Only the count is raised, with no entries behind it, so it must return to 0 before anything
  // walks the list.
  gRoomTable[0]->objectCount = ROOM_MAX_OBJECTS;
  EXPECT_EQ(make(0), nullptr);
  EXPECT_NE(std::string(gDebugText).find("TOO MANY OBJECTS IN ROOM"), std::string::npos);
  gRoomTable[0]->objectCount = 0;
  EXPECT_EQ(gLevelObjectCount, 0);
}

TEST_F(LevelObjectTest, ADestroyedRecordIsFreeOnTheSecondPass) {
  LEVEL_OBJECT* o = make();
  // Taken while the object still holds its record, so the first pass must leave this number
  // unchanged and the second must add one.
  const int freeBefore = levelObjectFreeCount();
  levelObjectDestroy(o);
  levelObjectDestroy(o);  // a second destroy changes nothing
  EXPECT_EQ(gLevelObjectCount, 0);
  EXPECT_EQ(o->serial, 0);
  EXPECT_EQ(gRoomTable[0]->objectCount, 0);
  levelObjectUpdateAll();
  EXPECT_EQ(levelObjectFreeCount(), freeBefore);
  levelObjectUpdateAll();
  EXPECT_EQ(levelObjectFreeCount(), freeBefore + 1);
  EXPECT_EQ(gLevelObjectList, nullptr);
}

TEST_F(LevelObjectTest, DestroySkipsHeldThingsAlreadyDestroyed) {
  LEVEL_OBJECT* holder = make();
  LEVEL_OBJECT* weapon = make();
  holder->ai = new AI_DATA();
  holder->ai->holding = weapon;
  holder->ai->carriedWeapon = weapon;
  EXPECT_EQ(gLevelObjectCount, 2);
  // The weapon goes first, leaving both of the holder's pointers on a destroyed record. The count
  // must go 2, 1, 0; destroying the weapon again through either pointer would take it lower.
  levelObjectDestroy(weapon);
  levelObjectDestroy(holder);
  EXPECT_EQ(gLevelObjectCount, 0);
}

TEST_F(LevelObjectTest, SameFunctionObjectsEndAdjacentAndRegroupingEnds) {
  std::vector<LEVEL_OBJECT*> o;
  for (int i = 0; i < 5; ++i) o.push_back(make());
  levelObjectSetUpdateFunction(o[0], countA);
  levelObjectSetUpdateFunction(o[2], countB);
  levelObjectSetUpdateFunction(o[4], countA);
  levelObjectSetUpdateFunction(o[4], countA);  // a second install
  levelObjectSetUpdateFunction(o[1], nullptr);
  levelObjectSetUpdateFunction(o[3], countB);
  levelObjectDestroy(o[3]);  // installed then destroyed
  gCalls = 0;
  levelObjectUpdateAll();
  // Objects 0, 2 and 4 are called once each: 1 has no function, 3 is destroyed, and the double
  // install on 4 must not call it twice.
  EXPECT_EQ(gCalls, 3);
  LEVEL_OBJECT* prev = nullptr;
  int groups = 0;
  for (LEVEL_OBJECT* x = gLevelObjectList; x; x = x->next) {
    // A group starts wherever a function differs from the entry before it. An object without a
    // function between 0 and 4 would therefore split countA's group and make the total 3.
    if (x->update && (!prev || prev->update != x->update)) ++groups;
    prev = x;
  }
  EXPECT_EQ(groups, 2);
  EXPECT_TRUE(o[0]->next == o[4] || o[4]->next == o[0]);
}

TEST_F(LevelObjectTest, RoomListsAndMovesBetweenRooms) {
  LEVEL_OBJECT* a = make();
  LEVEL_OBJECT* b = make();
  LEVEL_OBJECT* c = make();
  ROOM* r = gRoomTable[0];
  // The object is already listed since its creation, so adding it again answers 0 and the count
  // stays 3.
  EXPECT_EQ(levelObjectAddToRoom(a, r), 0);
  EXPECT_EQ(r->objectCount, 3);
  levelObjectRemoveFromRoom(a, r);
  // The list a, b, c becomes c, b, so removal does not keep the order and an index is not a
  // lasting handle.
  EXPECT_EQ(r->objects[0], c) << "the last entry takes the gap";
  EXPECT_EQ(r->objects[1], b);
  // With b as the player's object, its move must also carry the player's current and previous room
  // along.
  gPlayerLevelObject = b;
  gPlayerRoom = 0;
  levelObjectSetRoom(b, 1);
  EXPECT_EQ(gPlayerRoom, 1);
  EXPECT_EQ(gPlayerPrevRoom, 0);
  EXPECT_EQ(gRoomTable[1]->objectCount, 1);
  gPlayerLevelObject = nullptr;
}

TEST_F(LevelObjectTest, OutOfTheWorldTwiceChangesNothing) {
  LEVEL_OBJECT* o = make();
  o->flags |= LOBJ_OUT_OF_PLAY;
  o->sceneObject->flags |= 1;
  levelObjectRemoveFromWorld(o);
  // A copy taken after the first removal; a second one that saved the flags again would overwrite
  // the bits to be restored on return.
  const LEVEL_OBJECT once = *o;
  levelObjectRemoveFromWorld(o);
  EXPECT_EQ(o->flags, once.flags);
  EXPECT_EQ(o->typeFlags, once.typeFlags);
  EXPECT_EQ(gRoomTable[0]->objectCount, 0);
  levelObjectSetRoom(o, 1);
  EXPECT_EQ(gRoomTable[1]->objectCount, 0) << "out of the world only the room id changes";
  // The motion it left with is gone when it comes back.
  float ground[4] = {1, 2, 3, 0.5f};
  // A local array stands in for the ground words so they can be read after the return. The
  // object's own pointer goes back before the array leaves scope.
  float* ownGround = o->sceneObject->ground;
  o->sceneObject->ground = ground;
  levelObjectCreateAIBlock(o);
  ASSERT_NE(o->ai, nullptr);
  o->ai->velocity[0] = o->ai->velocity[2] = 4.0f;
  levelObjectReturnToWorld(o);
  EXPECT_EQ(ground[0], 0.0f);
  EXPECT_EQ(ground[2], 0.0f);
  EXPECT_EQ(ground[3], 0.5f) << "the turn is not a ground word";
  EXPECT_EQ(o->ai->velocity[0], 0.0f);
  EXPECT_EQ(o->ai->velocity[2], 0.0f);
  o->sceneObject->ground = ownGround;
  EXPECT_TRUE(o->flags & LOBJ_OUT_OF_PLAY) << "the saved out-of-play bit comes back";
  EXPECT_TRUE(o->sceneObject->flags & 1);
  // The room id set while it was out decides which list it joins on return: room 1, not room 0
  // where it was made.
  EXPECT_EQ(gRoomTable[1]->objectCount, 1);
}

TEST_F(LevelObjectTest, ColourPulsesWithBouncesZeroAndTwo) {
  LEVEL_OBJECT* o = make();
  EXPECT_FALSE(levelObjectStartColourPulse(o, 100, 0, 0, 0, 0)) << "0 steps is refused";
  struct Case {
    int bounces;
    int stopsAfter;  // steps until the pulse ends, 0 never
  };
  // With 4 steps a leg, two bounces end after 4 out and 4 back, 8 in all. Zero bounces never end,
  // so the loop stops at its cap of 100.
  for (Case c : {Case{0, 0}, Case{2, 8}}) {
    // The second case starts over the endless pulse of the first, so a start must also succeed
    // while a pulse is running.
    ASSERT_TRUE(levelObjectStartColourPulse(o, 100, 0, 0, 4, c.bounces));
    EXPECT_EQ((o->colourPulse.word >> 24) & 0x3F, uint32_t(c.bounces)) << "bounces in bits 24-29";
    int steps = 0;
    while ((o->sceneObject->flags & SCENE_COLOUR_PULSE) && steps < 100) {
      levelObjectStepColourPulse(o);
      ++steps;
      if (steps == 4) {
        EXPECT_EQ(o->colourPulse.output[0], 100) << "the target at the far end";
        // What the object lighting reads: the colour, the steps taken and the steps in all.
        uint8_t colour[3];
        float elapsed = 0, total = 0;
        ASSERT_TRUE(levelObjectColourPulse(o, colour, &elapsed, &total));
        EXPECT_EQ(colour[0], 100);
        EXPECT_EQ(colour[1], 0);
        EXPECT_EQ(total, 4.0f);
        EXPECT_EQ(elapsed, 4.0f);
      }
    }
    EXPECT_EQ(steps, c.stopsAfter ? c.stopsAfter : 100) << c.bounces;
  }
  // Setting the count alone rewrites the bits but starts nothing, so the query below still answers
  // false.
  levelObjectSetColourPulseCount(o, 5);
  EXPECT_EQ((o->colourPulse.word >> 24) & 0x3F, 5u);
  uint8_t colour[3];
  float elapsed, total;
  EXPECT_FALSE(levelObjectColourPulse(o, colour, &elapsed, &total)) << "no pulse runs";
}

TEST_F(LevelObjectTest, ObjectsNeverVisibleAndForcedVisible) {
  LEVEL_OBJECT* a = make();
  LEVEL_OBJECT* b = make();
  a->stateFlags |= 0x80;
  b->sceneObject->flags |= OBJECT_FORCED_VISIBLE;
  // The room is seen through one camera bit only. The first object must end at 0 despite it, and
  // the second at all eight bits instead of that one.
  gRoomTable[0]->sceneObject->seenByCameras = 1;
  levelObjectUpdateVisibility(a);
  levelObjectUpdateVisibility(b);
  EXPECT_EQ(a->sceneObject->seenByCameras, 0);
  EXPECT_EQ(b->sceneObject->seenByCameras, 0xFF);
  EXPECT_EQ(b->linkWord & 0xF, 0xFu);
}
