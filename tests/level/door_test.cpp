// Doors and pressure pads in two rooms of our writers, made by the level-group build from door
// records of our mission writer and run by the game's own frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ai/harek.h"
#include "collision/collide.h"
#include "collision/portal.h"
#include "core/platform/vyx/plat.h"
#include "level/door.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "level/kind_fixture.h"
#include "collision/navineeds.h"
#include "collision/roomneeds.h"
#include "level/pickupuse.h"

namespace {
using toollib::MissionWriter;

constexpr float kQuarterTurn = 1.5707963f;

class Doors : public kind_test::KindRooms {
 protected:
  // A door of that model name standing in the opening, its face towards +x.
  static void addDoor(MissionWriter& m, const std::string& model, const std::string& name = "door") {
    MissionWriter::RoomRecord r;
    r.room = 0;
    r.model = model;
    r.position[0] = 10.0f;
    r.yaw = kQuarterTurn;
    r.name = name;
    m.doors.push_back(r);
  }
  LEVEL_OBJECT* buildDoor(const std::string& model, bool twoGroups = false, const std::vector<int>& unloaded = {},
                          const std::vector<std::vector<std::pair<int, int>>>& pads = {}, uint32_t roomFlags = 0) {
    buildRooms(pads, roomFlags);
    kindModel(toollib::doorModel(model));
    MissionWriter m = mission(twoGroups);
    addDoor(m, model);
    start(m, unloaded);
    return doorRecordObject(record(0));
  }
  // The offset of door record i of room 0.
  static uint32_t record(int32_t i) {
    const uint32_t room = uint32_t(missionRecord(gMissionRoot, MT_ROOM, 0));
    return uint32_t(missionPointer(gMissionRoot, room + 4)) + DOOR_RECORD_SIZE * uint32_t(i);
  }
  static PORTAL* opening() { return gRoomTable[0]->portals[0]; }
  static uint32_t openBits(const PORTAL* p) { return (p->flags >> 4) & 0xF; }
  static uint32_t closedBits(const PORTAL* p) { return (p->flags >> 8) & 0xF; }
};

// The kind, side and sight of a door come from the tokens of its model name.
TEST(DoorNames, TheTokensGiveKindSideAndSight) {
  struct Case {
    const char* name;
    uint8_t kind, opensLeft, liftDoor, seeThrough;
  } cases[] = {
      {"DOOR_SW_X", DOOR_SWING, 1, 0, 0},        {"DOOR_SWR_X", DOOR_SWING, 0, 0, 0},
      {"DOOR_SWL_t1", DOOR_SWING, 1, 0, 1},      {"DOOR_ANI_T_O_VSLIDE1", DOOR_SLIDING, 0, 0, 0},
      {"DOOR_ANI_T_O_VSLIDE2", DOOR_SLIDING, 0, 0, 1}, {"DOOR_CLAW_A", DOOR_CLAW, 0, 0, 0},
      {"DOOR_LIFTDDL_A", DOOR_SLIDING, 1, 1, 0},  {"DOOR_LIFTDDR_A", DOOR_SLIDING, 0, 1, 0},
      {"DOOR_LIFTANI_A", DOOR_SLIDING, 0, 1, 0},  {"DOOR_TRAPANI_Tx", DOOR_TRAPDOOR, 0, 0, 1},
      {"DOOR_sw_X", DOOR_SLIDING, 0, 0, 0},      {"A_B_C_D_E_F_G", DOOR_SLIDING, 0, 0, 0},
  };
  for (const Case& c : cases) {
    DOOR_NAME_INFO info;
    ASSERT_TRUE(doorParseName(c.name, &info)) << c.name;
    EXPECT_EQ(info.kind, c.kind) << c.name;
    EXPECT_EQ(info.opensLeft, c.opensLeft) << c.name;
    EXPECT_EQ(info.liftDoor, c.liftDoor) << c.name;
    EXPECT_EQ(info.seeThrough, c.seeThrough) << c.name;
  }
  // Fewer than three tokens (no third token to read) and more than six underscores are refused.
  for (const char* bad : {"DOOR_SW", "DOOR", "", "A_B_C_D_E_F_G_H"}) {
    gDebugText[0] = 0;
    EXPECT_FALSE(doorParseName(bad, nullptr)) << bad;
    EXPECT_NE(std::strstr(gDebugText, "BAD DOOR NAME"), nullptr) << bad;
  }
  EXPECT_FALSE(doorParseName(nullptr, nullptr));
}

// A sliding door in the opening: the portal is closed while it is shut and open while it is
// open; it opens for the hero coming near and shuts again once he has gone and its animation
// has run.
TEST_F(Doors, ASlidingDoorOpensForTheHeroAndShutsWhenHeLeaves) {
  LEVEL_OBJECT* door = buildDoor("DOOR_ANI_O_A");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->kind, DOOR_SLIDING);
  EXPECT_EQ(door->portal, opening()) << "it found the portal it stands in";
  EXPECT_EQ(opening()->door, door);
  EXPECT_TRUE(door->flags & (1u << 30)) << "a usable object";
  DOOR* d = doorOf(door);
  EXPECT_EQ(d->soundKind, 3) << "the sliding door's default sound";
  EXPECT_FLOAT_EQ(d->openSpeed, 120.0f);
  bool listedBeyond = false;
  for (int i = 0; i < gRoomTable[1]->objectCount; ++i) listedBeyond |= gRoomTable[1]->objects[i] == door;
  EXPECT_TRUE(listedBeyond) << "listed in the room beyond its portal too";

  LEVEL_OBJECT* h = hero(3.0f, 0.0f);
  frames(3);
  EXPECT_EQ(d->isOpen, 0) << "nobody near";
  EXPECT_EQ(closedBits(opening()), 1u);
  EXPECT_EQ(openBits(opening()), 0u) << "not see-through";
  place(h, 9.0f, 0.0f);
  frames(30);
  EXPECT_EQ(d->isOpen, 1);
  EXPECT_EQ(openBits(opening()), 1u);
  EXPECT_EQ(closedBits(opening()), 0u);
  place(h, 2.0f, 0.0f);
  frames(60);
  EXPECT_EQ(d->isOpen, 0) << "closed again";
  EXPECT_EQ(closedBits(opening()), 1u);
}

// Proximity scans wait by the gap between the nearest character and the door's reach: 1 frame
// beyond 1.0, 3 beyond 2.0, 6 to 9 beyond 5.0, and 12 to 19 with nobody in its rooms.
TEST_F(Doors, TheScanWaitsLongerTheFartherTheNearestIs) {
  LEVEL_OBJECT* door = buildDoor("DOOR_ANI_O_A");
  ASSERT_NE(door, nullptr);
  DOOR* d = doorOf(door);
  LEVEL_OBJECT* h = hero(2.0f, 0.0f);
  struct Case {
    float gap;  // beyond the reach; below 0: nobody in the rooms
    int low, high;
  } cases[] = {{1.5f, 1, 1}, {3.0f, 3, 3}, {6.0f, 6, 9}, {-1.0f, 12, 19}};
  for (const Case& c : cases) {
    if (c.gap < 0) levelObjectRemoveFromWorld(h);
    else place(h, 10.0f - (d->reach + c.gap), 0.0f);
    d->scanWait = 0;
    frame();
    EXPECT_GE(d->scanWait, c.low) << c.gap;
    EXPECT_LE(d->scanWait, c.high) << c.gap;
    EXPECT_EQ(d->isOpen, 0);
  }
}

// A locked door with a key stays shut for the hero; an item of another kind does nothing, the
// key unlocks it (its last use answers 2) and the door opens.
TEST_F(Doors, AKeyDoorOpensOnlyAfterItsKey) {
  LEVEL_OBJECT* door = buildDoor("DOOR_ANI_O_A");
  ASSERT_NE(door, nullptr);
  DOOR* d = doorOf(door);
  doorLockWithKey(record(0), 7);
  EXPECT_EQ(doorIsLocked(door), 1);
  EXPECT_EQ(((opening()->flags >> 12) & 0xF), 0u) << "written at the next update";
  hero(9.0f, 0.0f);
  frames(30);
  EXPECT_EQ(d->isOpen, 0) << "locked";
  EXPECT_EQ(((opening()->flags >> 12) & 0xF), 1u) << "the portal knows it is locked";
  LEVEL_OBJECT* wrong = character(2.0f, 3.0f);
  wrong->pickupKind = 3;
  EXPECT_EQ(door->hitTest(door, wrong, 0), 0);
  LEVEL_OBJECT* key = character(2.0f, -3.0f);
  key->pickupKind = 7;
  key->useCount = 2;
  EXPECT_EQ(door->hitTest(door, key, 0), 1) << "a use left";
  doorLockWithKey(record(0), 7);
  EXPECT_EQ(door->hitTest(door, key, 0), 2) << "its last use";
  EXPECT_EQ(doorIsLocked(door), 0);
  EXPECT_EQ(d->keyKind, 0xFFFF);
  frames(30);
  EXPECT_EQ(d->isOpen, 1);
  EXPECT_EQ(door->hitTest(door, key, 1), 0) << "an unlocked door takes no key";
}

// A pressure pad under one character of weight 500 keeps the door shut; two open it, and the pad
// glows for 0.44 s from the frame the weight is reached.
TEST_F(Doors, TwoWeightsOf500OpenAPadThatGlowsForAShortWhile) {
  std::vector<std::pair<int, int>> cells;
  for (int c = 7; c < 10; ++c)
    for (int r = 3; r < 7; ++r) cells.push_back({c, r});
  buildRooms({cells});
  kindModel(toollib::doorModel("DOOR_ANI_O_A"));
  MissionWriter m = mission();
  addDoor(m, "DOOR_ANI_O_A");
  toollib::CharTypeSpec heavy;
  heavy.weight = 500.0f;
  m.addCharacter("heavy", m.addCharacterType("kindbody", heavy), 1.0f, 0.0f, 4.0f, 0);
  start(m);
  LEVEL_OBJECT* door = doorRecordObject(record(0));
  ASSERT_NE(door, nullptr);
  DOOR* d = doorOf(door);
  ASSERT_TRUE(d->doorFlags & DOORF_HAS_PAD);
  EXPECT_GT(d->padCellCount, 0);
  const int64_t t = characterTypeRecord(0);
  hero(2.0f, 0.0f);
  character(8.5f, -0.5f, t);
  frames(20);
  EXPECT_EQ(d->isOpen, 0) << "500 of 950";
  EXPECT_FLOAT_EQ(d->padGlow, 0.0f);
  character(8.5f, 0.5f, t);
  frame();
  EXPECT_FLOAT_EQ(d->padGlow, 0.44f - gFrameTime) << "started and run down by this frame";
  frames(20);
  EXPECT_EQ(d->isOpen, 1);
  EXPECT_FLOAT_EQ(d->padGlow, 0.0f) << "0.44 s have passed";
}

// The hero's claws on a claw door: a foot strike leaves it whole, a hand's strike takes a hit.
TEST_F(Doors, AClawDoorIgnoresTheHerosFeetAndTakesTheHandsStrikes) {
  LEVEL_OBJECT* door = buildDoor("DOOR_CLAW_A");
  ASSERT_NE(door, nullptr);
  DOOR* d = doorOf(door);
  const uint32_t hits = (d->doorFlags & DOORF_CLAW_HITS) >> 15;
  LEVEL_OBJECT* h = hero(9.0f, 0.0f);
  ASSERT_NE(h, nullptr);
  h->ai->charFlags |= HF_CLAWS_OUT;
  const xmathVector at{10.0f, 1.0f, 0.0f};
  collisionClawStrikeObject(h, door, &at, 0);
  EXPECT_EQ((d->doorFlags & DOORF_CLAW_HITS) >> 15, hits) << "the feet do nothing";
  gWorldTime += 0.25f;
  collisionClawStrikeObject(h, door, &at, 1);
  EXPECT_EQ((d->doorFlags & DOORF_CLAW_HITS) >> 15, hits - 1) << "a hand strikes it";
  EXPECT_TRUE(d->doorFlags & DOORF_CLAWED);
}

// A claw door breaks after its 2 or 3 hits: it leaves its portal, which is open and see-through.
TEST_F(Doors, AClawDoorBreaksAfterTwoOrThreeHitsAndItsPortalOpens) {
  LEVEL_OBJECT* door = buildDoor("DOOR_CLAW_A");
  ASSERT_NE(door, nullptr);
  DOOR* d = doorOf(door);
  const uint32_t hits = (d->doorFlags & DOORF_CLAW_HITS) >> 15;
  ASSERT_TRUE(hits == 2 || hits == 3) << hits;
  EXPECT_TRUE(d->doorFlags & DOORF_CLAW_BREAKABLE);
  frame();
  EXPECT_EQ(openBits(opening()), 0u) << "closed until clawed";
  doorClawHit(door, 1, 0);
  EXPECT_EQ((d->doorFlags & DOORF_CLAW_HITS) >> 15, hits) << "not struck";
  for (uint32_t i = 1; i < hits; ++i) {
    doorClawHit(door, 1, 1);
    EXPECT_EQ(door->portal, opening()) << "still standing after hit " << i;
  }
  frame();
  EXPECT_EQ(openBits(opening()), 1u) << "a clawed door shows through";
  doorClawHit(door, 1, 1);
  EXPECT_EQ(door->portal, nullptr);
  EXPECT_EQ(opening()->door, nullptr);
  EXPECT_EQ(openBits(opening()), 1u);
  EXPECT_EQ(opening()->flags & 0x30F00u, 0u) << "open, no closed or blocked bits";
}

// A door whose portal joins two level groups stays shut while either group is unloaded.
TEST_F(Doors, ADoorBetweenGroupsStaysShutWhileEitherIsUnloaded) {
  LEVEL_OBJECT* door = buildDoor("DOOR_ANI_O_A", true);
  ASSERT_NE(door, nullptr);
  DOOR* d = doorOf(door);
  EXPECT_TRUE(d->doorFlags & DOORF_TWO_GROUPS);
  LEVEL_OBJECT* h = hero(9.0f, 0.0f);
  for (int g : {1, 0}) {
    setGroupLoaded(g, false);
    frames(30);
    EXPECT_EQ(d->isOpen, 0) << "group " << g << " unloaded";
    setGroupLoaded(g, true);
  }
  frames(30);
  EXPECT_EQ(d->isOpen, 1) << "both loaded";
  (void)h;
}

// A swing door pushed from behind swings away from the pusher by its opening side.
TEST_F(Doors, APushedSwingDoorSwingsAwayByItsSide) {
  struct Case {
    const char* model;
    float pusherX;
    float target;
  } cases[] = {{"DOOR_SW_A", 11.0f, -1.63f}, {"DOOR_SW_A", 9.0f, 1.54f},
               {"DOOR_SWR_A", 11.0f, 1.54f}, {"DOOR_SWR_A", 9.0f, -1.63f}};
  for (const Case& c : cases) {
    LEVEL_OBJECT* door = buildDoor(c.model);
    ASSERT_NE(door, nullptr) << c.model;
    LEVEL_OBJECT* pusher = character(c.pusherX, 0.0f);
    doorSwingPush(door, pusher);
    DOOR* d = doorOf(door);
    EXPECT_FLOAT_EQ(d->targetAngle, c.target) << c.model << " " << c.pusherX;
    EXPECT_EQ(d->isOpen, 1);
    frames(40);
    EXPECT_FLOAT_EQ(d->angle, c.target) << "turned at 3 radians a second";
    restart();
  }
}

// A restart of the mission clears bits 0-2, 14, 15, 20 and 22 of each door record's kept word and
// keeps the rest; the door made again takes the word.
TEST_F(Doors, ARestartClearsTheNamedBitsOfTheKeptWord) {
  LEVEL_OBJECT* door = buildDoor("DOOR_ANI_O_A");
  ASSERT_NE(door, nullptr);
  for (int32_t command : {7, 9, 11, 13}) doorCommand(record(0), command, 0);
  const uint32_t before = doorRecordFlags(gMissionRoot, record(0));
  EXPECT_EQ(before & (DOORF_CLAW_BREAKABLE | DOORF_ALT_ANIMS | DOORF_SECOND_HINT | DOORF_NEVER_CLOSES),
            DOORF_CLAW_BREAKABLE | DOORF_ALT_ANIMS | DOORF_SECOND_HINT | DOORF_NEVER_CLOSES);
  gMissionRoot->doorFlags[record(0)] |= 0x7u | DOORF_TWO_GROUPS | (1u << 15);
  const uint32_t kept = gMissionRoot->doorFlags[record(0)];
  doorRestartRecords(gMissionRoot);
  EXPECT_EQ(doorRecordFlags(gMissionRoot, record(0)), kept & ~DOORF_RESTART_CLEARS);
  EXPECT_EQ(doorRecordObject(record(0)), nullptr) << "the made doors are forgotten";
  ROOM* room = gRoomTable[0];
  LEVEL_OBJECT* again = doorCreateOne(&scene, record(0), room);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(doorOf(again)->doorFlags & (DOORF_ALT_ANIMS | DOORF_NEVER_CLOSES), DOORF_ALT_ANIMS | DOORF_NEVER_CLOSES);
  EXPECT_FALSE(doorOf(again)->doorFlags & DOORF_SECOND_HINT);
}

// Bad door data never stops the game: a name refused, a missing model, a door looked up by a name
// the room lacks, a missing damaged model; each is logged and nothing is made or changed.
TEST_F(Doors, BadDoorDataIsLoggedAndSkipped) {
  buildRooms();
  kindModel(toollib::doorModel("DOOR_ANI_O_A"));
  MissionWriter m = mission();
  addDoor(m, "DOOR_SW", "short");
  addDoor(m, "DOOR_ANI_O_NOWHERE", "nowhere");
  addDoor(m, "DOOR_ANI_O_A", "good");
  start(m);
  EXPECT_EQ(doorRecordObject(record(0)), nullptr);
  EXPECT_EQ(doorRecordObject(record(1)), nullptr);
  ASSERT_NE(doorRecordObject(record(2)), nullptr);
  void* room = test_support::missionRecordAddress(MT_ROOM, 0);
  EXPECT_EQ(doorFindRecordByName(room, "good", 1), int64_t(record(2)));
  gDebugText[0] = 0;
  EXPECT_EQ(doorFindRecordByName(room, "absent", 1), -1);
  EXPECT_STREQ(gDebugText, "BAD DOOR: kindroom0  absent\n");
  gDebugText[0] = 0;
  doorCommand(record(2), 10, 0);
  EXPECT_NE(std::strstr(gDebugText, "Damaged door prob"), nullptr);
  doorCommand(record(0), 2, 0);  // a record without a door: nothing
  EXPECT_EQ(doorRecordObject(record(0)), nullptr);
}

}  // namespace
