// Rooms, portals, the visibility pass and the portal queries on levels built by our writer.
#include <gtest/gtest.h>

#include <algorithm>

#include "ai/cog.h"
#include "render/text.h"

#include "support/mission_fixture.h"

#include <vector>

#include "collision/room_fixture.h"
#include "collision/roomneeds.h"
#include "support/calls.h"
#include "support/fatal.h"

using room_test::RoomTest;

// The count is the highest room id in use plus one, so ids 3 and 7 give 8, while the live count
// holds only the rooms that exist. Slots between them stay null.
TEST_F(RoomTest, RoomsThreeAndSevenGiveACountOfEight) {
  toollib::RoomModelSpec s;
  roomModel("a", s);
  roomModel("b", s);
  ASSERT_NE(roomCreate(&scene, "a", 0, 3), nullptr);
  ASSERT_NE(roomCreate(&scene, "b", 0, 7), nullptr);
  EXPECT_EQ(gRoomCount, 8);
  EXPECT_EQ(gLiveRoomCount, 2);
  for (int id : {0, 1, 2, 4, 5, 6}) EXPECT_EQ(gRoomTable[id], nullptr) << id;
  // Destroying the highest room empties its slot but does not lower the count, so a walk up to
  // gRoomCount has to expect null entries, even at the end.
  roomDestroy(7);
  EXPECT_EQ(gRoomCount, 8);
  EXPECT_EQ(gRoomTable[7], nullptr);
  EXPECT_EQ(gLiveRoomCount, 1);
}

TEST_F(RoomTest, BadRoomIdsAndMissingModelsBuildNothing) {
  roomModel("a", {});
  struct Case {
    const char* name;
    int id;
  };
  // The first three cases name a registered model and fail on the id alone; the last has a usable
  // id and fails on the model. Both counts must still be zero afterwards, so a refused room leaves
  // no trace in them.
  for (Case c : {Case{"a", 190}, Case{"a", -1}, Case{"a", 1000}, Case{"missing", 2}}) {
    EXPECT_EQ(roomCreate(&scene, c.name, 0, c.id), nullptr) << c.name << " " << c.id;
  }
  EXPECT_EQ(gRoomCount, 0);
  EXPECT_EQ(gLiveRoomCount, 0);
}

TEST_F(RoomTest, TwentyPortalsBuildTwentyOneAreRefused) {
  for (int n : {20, 21}) {
    toollib::RoomModelSpec s;
    // The openings stand 100 apart along x, so no two of them coincide and each needs a portal of
    // its own.
    for (int i = 0; i < n; ++i) s.portals.push_back(toollib::portalWallX(float(i) * 100, -1, 1, 0, 2, 1));
    const std::string name = "p" + std::to_string(n);
    roomModel(name, s);
    ROOM* r = roomCreate(&scene, name.c_str(), 0, n);
    if (n == 20) {
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->portalCount, 20);
    } else {
      EXPECT_EQ(r, nullptr);
      // The refusal covers the whole room, not just the extra portal: the result is null and the
      // reason is left in the debug text.
      EXPECT_NE(std::string(gDebugText).find("TOO MANY PORTALS IN ROOM"), std::string::npos);
    }
  }
}

TEST_F(RoomTest, PortalRecordsOfTwoRoomsMergeAndAThirdIsRefused) {
  toollib::RoomModelSpec a, b, c;
  a.portals.push_back(toollib::portalWallX(10, -2, 2, 0, 3, -1));
  // The same opening with its corners in another order.
  const PORTAL_RECORD& r = a.portals[0];
  // The corners start from the third one and the normal is turned round, as seen from the
  // neighbour's side. Matching therefore can't rely on corner order or on equal normals.
  b.portals.push_back(toollib::portalQuad(r.corners[2], r.corners[3], r.corners[0], r.corners[1], {1, 0, 0}, 1));
  // An exact copy of b's record, so c meets a portal whose two sides are already taken.
  c.portals = b.portals;
  roomModel("a", a), roomModel("b", b), roomModel("c", c);
  ASSERT_NE(roomCreate(&scene, "a", 0, 0), nullptr);
  ASSERT_NE(roomCreate(&scene, "b", 0, 1), nullptr);
  EXPECT_EQ(gPortalCount, 1);
  EXPECT_EQ(gPortalList->rooms[0], 0);
  EXPECT_EQ(gPortalList->rooms[1], 1);
  EXPECT_EQ(gPortalList->type, 1) << "the second side's type-1 record marks the portal";
  ROOM* third = roomCreate(&scene, "c", 0, 2);
  // Only the portal is refused. The third room is still built, with no portals, and the message
  // names the room holding the second side and then the newcomer.
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->portalCount, 0);
  EXPECT_NE(std::string(gDebugText).find("Create Portal Err: b c"), std::string::npos) << gDebugText;
}

TEST_F(RoomTest, ARebuiltRoomFillsTheDetachedSide) {
  buildCorridor(2);
  // Room 0 made the portal, room 1 completed it; unload room 0 and build it again.
  roomDestroy(0);
  // Room 1 still holds the portal, so it outlives room 0; the side that left is marked -1, which
  // is what lets a later room claim it.
  ASSERT_EQ(gPortalCount, 1);
  EXPECT_EQ(gPortalList->rooms[0], -1);
  // The rebuilt room finds the half-empty portal by its corners and takes side 0 again. A second
  // portal here would leave room 1 joined to nothing.
  ASSERT_NE(roomCreate(&scene, "corr0", 0, 0), nullptr);
  EXPECT_EQ(gPortalCount, 1);
  EXPECT_EQ(gPortalList->rooms[0], 0);
  EXPECT_EQ(gPortalList->rooms[1], 1);
  EXPECT_EQ(gRoomTable[0]->portalCount, 1);
  roomDestroy(0);
  roomDestroy(1);
  EXPECT_EQ(gPortalCount, 0) << "a portal without rooms is freed";
}

TEST_F(RoomTest, HorizontalNormalMakesTypeTwoAndSetsTheRoomFlag) {
  toollib::RoomModelSpec s;
  // The quad lies flat at y = 5 with its normal pointing straight down. The record asks for type
  // 0, and building the room turns that into type 2.
  s.portals.push_back(toollib::portalQuad({0, 5, 0}, {2, 5, 0}, {2, 5, 2}, {0, 5, 2}, {0, -1, 0}, 0));
  roomModel("h", s);
  ROOM* r = roomCreate(&scene, "h", 0, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->portals[0]->type, 2);
  EXPECT_TRUE(r->flags & ROOM_HORIZONTAL_PORTAL);
}

TEST_F(RoomTest, NonFiniteRoomDataIsRefusedAtLoad) {
  toollib::RoomModelSpec s;
  s.portals.push_back(toollib::portalWallX(10, -2, 2, 0, 3, -1));
  std::vector<uint8_t> bytes = toollib::roomModelBytes(s);
  ROOM_MODEL m;
  std::string error;
  // The untouched bytes have to parse first; otherwise the failures below would prove nothing
  // about the damage done to them.
  ASSERT_TRUE(roomModelParse(bytes.data(), bytes.size(), &m, &error));
  std::vector<uint8_t> nan = bytes;
  // Overwrites one float of the first portal's corners with the bytes 00 00 C0 7F, which read in
  // little-endian order as 0x7FC00000, a quiet NaN.
  nan[ROOM_MODEL_HEADER_SIZE + 4] = 0x00, nan[ROOM_MODEL_HEADER_SIZE + 5] = 0x00;
  nan[ROOM_MODEL_HEADER_SIZE + 6] = 0xC0, nan[ROOM_MODEL_HEADER_SIZE + 7] = 0x7F;
  EXPECT_FALSE(roomModelParse(nan.data(), nan.size(), &m, &error));
  EXPECT_EQ(error, "portal corner not finite");
  // Short data is refused as well, whether a single byte is cut from the end or only 10 bytes are
  // given.
  EXPECT_FALSE(roomModelParse(bytes.data(), bytes.size() - 1, &m, &error));
  EXPECT_FALSE(roomModelParse(bytes.data(), 10, &m, &error));
}

TEST_F(RoomTest, LinkedRoomsIgnoreRepeatsAndTheFiftyFirst) {
  buildCorridor(1);
  ROOM* r = gRoomTable[0];
  ROOM others[52];
  for (int i = 0; i < 52; ++i) others[i].id = int16_t(100 + i);
  roomAddLinkedRoom(r, &others[0]);
  roomAddLinkedRoom(r, &others[0]);
  EXPECT_EQ(r->linkedCount, 1);
  // Offers 51 more rooms to a list that already holds one. others[49], with id 149, takes the
  // fiftieth and last place; the two after it are dropped without an error.
  for (int i = 1; i < 52; ++i) roomAddLinkedRoom(r, &others[i]);
  EXPECT_EQ(r->linkedCount, 50);
  EXPECT_EQ(r->linked[49], 149);
}

TEST_F(RoomTest, TriggerBoxFiresEntryOnceAndExitOnlyAfterEntry) {
  // The box's subject has an entry trigger (26) and an exit trigger (33), each starting a
  // script every time it fires.
  toollib::MissionWriter m;
  int32_t subject = m.addObject(0, 0, 0, -1);
  toollib::ScriptAsm code;
  code.ret();
  int32_t script = m.addScript(code);
  m.triggers.push_back({{MT_OBJECT, subject}, script, 26, {}, 1, 0, -1});
  m.triggers.push_back({{MT_OBJECT, subject}, script, 33, {}, 1, 0, -1});
  ASSERT_TRUE(test_support::loadMission(m));
  toollib::RoomModelSpec s;
  TRIGGER_BOX_RECORD t;
  xmathIdentityMatrix(&t.placement);
  t.min = {-1, -1, -1};
  t.max = {1, 1, 1};
  t.flags = TRIGGER_BOX_ACTIVE;
  s.triggerBoxes.push_back(t);
  roomModel("t", s);
  ROOM* r = roomCreate(&scene, "t", 0, 0);
  ASSERT_NE(r, nullptr);
  // Bits 10 to 14 of contentCounts hold the number of trigger boxes. Checking it first keeps the
  // access to triggerBoxes[0] valid.
  ASSERT_GT(r->contentCounts >> 10 & 0x1F, 0u);
  // The triggers belong to the mission object, so the box must point at that object's record
  // before any update; it is the link between the box and the scripts.
  r->triggerBoxes[0]->subject = test_support::missionRecordAddress(MT_OBJECT, subject);
  struct Step {
    float y;  // the player's height; raised by 1 for the test
    int32_t fired;
  };
  // With the raise of 1 the tested heights are 6, 0, 0, 0.5, 6, 6 and 0 against a box from -1 to
  // 1. The expected numbers are running totals: nothing on the first step outside, 1 on entry, no
  // change while inside, 2 on leaving, 3 on coming back.
  const Step steps[] = {{5, 0}, {-1, 1}, {-1, 1}, {-0.5f, 1}, {5, 2}, {5, 2}, {-1, 3}};
  size_t i = 0;
  for (const Step& st : steps) {
    gPlayerPosition = {0, st.y, 0};
    roomUpdatePlayerRoom(r);
    EXPECT_EQ(gScriptExecutor.running, st.fired) << "step " << i++;
  }
  test_support::unloadMission();
}

TEST_F(RoomTest, ToxicHazardShowsText247OnceAndInvulnerabilityKeepsTheLevel) {
  roomModel("x", {});
  ROOM* r = roomCreate(&scene, "x", 0, 0);
  roomSetHazard(r, 50, 3);
  gFrameTime = 0.1f;
  gToxicLevel = 0;
  cogReset();
  gHudFlags = 0;
  gPlayerInvulnerable = 1;
  // While invulnerable the player still gets the HUD's hazard bit, but the level does not rise.
  roomUpdatePlayerRoom(r);
  EXPECT_TRUE(gHudFlags & 0x40);
  EXPECT_EQ(gToxicLevel, 0);
  gPlayerInvulnerable = 0;
  textSelectLanguage(0);
  // Empties the queue so that the count below covers only the two updates that follow.
  textClearMessages();
  roomUpdatePlayerRoom(r);
  roomUpdatePlayerRoom(r);
  // Each update adds the rate times the frame time, 50 * 0.1 = 5, so two updates give 10.
  EXPECT_NEAR(gToxicLevel, 10.0f, 1e-4);
  EXPECT_EQ(textQueuedMessages(), 1) << "text 247 once";
  EXPECT_STREQ(gTextTable[247], "Toxic Damage. Health regeneration affected");
  textClearMessages();
  // A rate of 0 switches the hazard off, even though the second argument is unchanged.
  roomSetHazard(r, 0, 3);
  EXPECT_FALSE(r->flags & ROOM_HAZARD_ACTIVE);
}

// ---- visibility ----

TEST_F(RoomTest, VisibilityWalksOpenPortalsAndAShutPortalStopsIt) {
  buildCorridor(4);
  // The openings lie in one line along x and the camera looks straight down it, so each room is
  // visible through the one before.
  CAMERA* c = camera({2, 1.5f, 0}, 0);
  roomFindVisibleRooms(c);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(seen(i), 1) << i;
  EXPECT_EQ(roomVisibleCount, 4);
  // Marks from the first pass would otherwise remain and make rooms 2 and 3 look seen in the
  // second.
  roomClearVisibility();
  // Shut the opening between rooms 1 and 2.
  gRoomTable[1]->portals[1]->flags &= ~0xF0u;
  roomFindVisibleRooms(c);
  EXPECT_EQ(seen(0), 1);
  // Room 1's second portal is its far opening, as corridorSpec adds the near one first. Rooms 2
  // and 3 both go dark, since room 3 can be reached only through room 2.
  EXPECT_EQ(seen(1), 1);
  EXPECT_EQ(seen(2), 0);
  EXPECT_EQ(seen(3), 0);
  EXPECT_TRUE(gRoomTable[1]->portals[1]->flags & 1) << "a shut portal is still marked seen";
}

// The frame's order: the camera's room tracking marks the rooms from the player to the camera,
// then the pass walks the portals. The rooms the tracking marked are in the pass's list too, with
// those the portals opened: the camera's own room and the room beyond the opening.
TEST_F(RoomTest, TheRoomsTheTrackingMarkedAreListedWithThoseThePassOpens) {
  struct Case {
    const char* what;
    float playerX;
    int16_t playerRoom;
  };
  const Case cases[] = {
      {"the player before the camera in its room", 4, 0},
      {"the player beyond the opening, the camera behind him", 12, 1},
  };
  buildCorridor(2);
  const int32_t savedPlayerRoom = gPlayerRoom;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each call replaces the fixture's camera and its object, so the current camera must be set
    // again on every turn of the loop.
    CAMERA* c = camera({2, 1.5f, 0}, 0);
    gCurrentCamera = c;
    SCENE_OBJECT player;
    xmathIdentityMatrix(&player.placement[0]);
    player.placement[0].m[12] = k.playerX;
    // Both placement copies are filled, so the player's position is the same whichever matrix
    // buffer is read.
    player.placement[1] = player.placement[0];
    player.room = k.playerRoom;
    gPlayerSceneObject = &player;
    gPlayerRoom = k.playerRoom;
    // Clear before tracking, not between tracking and the pass: the marks that tracking leaves are
    // the very input this test hands to the pass.
    roomClearVisibility();
    roomTrackCameraRoom(c);
    ASSERT_EQ(c->object->room, 0) << "the camera stands in room 0";
    ASSERT_EQ(seen(0), 1) << "the tracking marked the camera's room";
    roomFindVisibleRooms(c);
    // A count of exactly 2 with both rooms found below also means that neither is listed twice,
    // although room 0 was marked before the pass began.
    EXPECT_EQ(roomVisibleCount, 2);
    for (int room = 0; room < 2; ++room)
      EXPECT_NE(std::find(roomVisibleList, roomVisibleList + roomVisibleCount, gRoomTable[room]),
                roomVisibleList + roomVisibleCount)
          << "room " << room << " listed";
    // The player object lives only for this turn of the loop, so the global pointer must be let go
    // before it ends.
    gPlayerSceneObject = nullptr;
    gCurrentCamera = nullptr;
  }
  gPlayerRoom = savedPlayerRoom;
}

TEST_F(RoomTest, ACameraLookingAwaySeesOnlyItsRoom) {
  buildCorridor(3);
  CAMERA* c = camera({2, 1.5f, 0}, 0);
  // Turn round: forward -x.
  for (xmathMatrix& m : cameraObject->placement) m.m[2] = 1, m.m[8] = -1;
  // Room 0's only opening is at x = 10, now behind the camera. Its own room is still marked, since
  // the walk starts there.
  roomFindVisibleRooms(c);
  EXPECT_EQ(seen(0), 1);
  EXPECT_EQ(seen(1), 0);
}

TEST_F(RoomTest, ASliverOfAPortalOpensNothing) {
  buildCorridor(2);
  CAMERA* c = camera({2, 1.5f, 0}, 0);
  // A view that holds the opening's edge z = 2 only along a line: the entry's set is a wedge
  // whose sides meet on that edge line.
  PLANE_SET wedge;
  wedge.count = 2;
  // In view space x is -z of the world: the edge z = 2 lies at view x = -2 at depth 8.
  const xmathVector eye{0, 0, 0}, e0{-2, -10, 8}, e1{-2, 10, 8};
  // Swapping the last two points turns the second plane round. The two half-spaces then share only
  // the plane through the eye and the edge, so the clipped opening has no area. The depth of 8 is
  // the opening at x = 10 less the camera at x = 2.
  ASSERT_TRUE(portalPlaneFromPoints(&eye, &e0, &e1, 1, wedge.planes[0]));
  ASSERT_TRUE(portalPlaneFromPoints(&eye, &e1, &e0, 1, wedge.planes[1]));
  c->frustum = wedge;
  roomFindVisibleRooms(c);
  EXPECT_EQ(seen(0), 1);
  EXPECT_EQ(seen(1), 0);
}

TEST_F(RoomTest, TheFiftySixthRoomIsMarkedButNotListed) {
  buildCorridor(60);
  CAMERA* c = camera({2, 1.5f, 0}, 0);
  roomFindVisibleRooms(c);
  // The list stops at 55 entries, rooms 0 to 54, but the walk goes on: rooms 55 to 59 get their
  // seen mark without a place in the list. Code that needs every visible room can't rely on the
  // list alone.
  EXPECT_EQ(roomVisibleCount, 55);
  EXPECT_EQ(roomVisibleList[54], gRoomTable[54]);
  EXPECT_EQ(seen(55), 1);
  EXPECT_EQ(seen(59), 1);
}

TEST_F(RoomTest, FrustumSetsHoldFourOrFivePlanes) {
  PLANE_SET four, five;
  portalBuildFrustumPlanes(1.0f, 1.5f, 100000.0f, &four, 0);
  portalBuildFrustumPlanes(1.0f, 1.5f, 100000.0f, &five, 1);
  EXPECT_EQ(four.count, 4u);
  EXPECT_EQ(five.count, 5u);
  // The fifth plane is the near one. Normals point out of the view, so this one faces back towards
  // the eye, along -z.
  EXPECT_EQ(five.planes[4][2], -1.0f);
}

TEST_F(RoomTest, ClippingAQuadByEveryPlaneStaysWithinTheBuffer) {
  // A heptagon-like set of seven planes around the axis each cut a corner of a big quad.
  PLANE_SET set;
  set.count = 7;
  for (int k = 0; k < 7; ++k) {
    const float a = 6.2831853f * float(k) / 7.0f;
    set.planes[k][0] = std::cos(a), set.planes[k][1] = std::sin(a), set.planes[k][2] = 0, set.planes[k][3] = -1;
  }
  // The first corner is repeated at the end: the clipper takes a closed outline, so four corners
  // make five points.
  const xmathVector quad[5] = {{-3, -3, 1}, {3, -3, 1}, {3, 3, 1}, {-3, 3, 1}, {-3, -3, 1}};
  CLIP_BUFFER out;
  portalClipPolygon(quad, 5, &set, &out);
  // The planes touch a unit circle well inside the quad, so what is left is a heptagon: seven
  // corners and the repeated first one make 8 points.
  EXPECT_GE(out.count, 8);
  EXPECT_LE(out.count, CLIP_POINTS_MAX);
}

TEST_F(RoomTest, ProgramFaultsOfTheHeapStayFailedChecks) {
  // A heap of two entries holds one pending room: a corridor seen through two openings needs more.
  portalInit(2);
  buildCorridor(3);
  CAMERA* c = camera({2, 1.5f, 0}, 0);
  roomFindVisibleRooms(c);  // 0 pushed, popped, 1 pushed, popped, 2 pushed: fits
  toollib::RoomModelSpec hub;
  hub.meshMin = {-10, 0, -10};
  hub.meshMax = {0, 5, 10};
  // Both openings are in the same wall and both are in view from x = -30. Popping the hub
  // therefore leaves two rooms pending at once, one more than the heap can hold, whereas the
  // corridor never had more than one.
  hub.portals.push_back(toollib::portalWallX(0, -9, -5, 0, 3, -1));
  hub.portals.push_back(toollib::portalWallX(0, 5, 9, 0, 3, -1));
  roomModel("hub", hub);
  toollib::RoomModelSpec s1, s2;
  s1.portals.push_back(toollib::portalWallX(0, -9, -5, 0, 3, 1));
  s2.portals.push_back(toollib::portalWallX(0, 5, 9, 0, 3, 1));
  roomModel("s1", s1), roomModel("s2", s2);
  ASSERT_NE(roomCreate(&scene, "hub", 0, 10), nullptr);
  ASSERT_NE(roomCreate(&scene, "s1", 0, 11), nullptr);
  ASSERT_NE(roomCreate(&scene, "s2", 0, 12), nullptr);
  CAMERA* h = camera({-30, 1.5f, 0}, 10);
  EXPECT_FATAL(roomFindVisibleRooms(h), "Too many rooms in heap");
  // Sets up a heap of 90 entries again so that the tiny one does not stay behind.
  portalInit(90);
}

// ---- queries ----

TEST_F(RoomTest, RoomOfAPoint) {
  buildCorridor(3);
  struct Case {
    xmathVector p;
    int16_t playerRoom;
    int32_t want;
  };
  // The first three points each lie in one room's box, and the player's room has no say. The last
  // lies in no box, so the answer falls back to the player's room, 1, and a message is left.
  const Case cases[] = {{{5, 1, 0}, 2, 0}, {{15, 1, 0}, 2, 1}, {{25, 1, 0}, 0, 2}, {{500, 1, 0}, 1, 1}};
  for (const Case& c : cases) {
    gPlayerRoom = c.playerRoom;
    EXPECT_EQ(get_roomid_from_pos(&c.p), c.want) << c.p.x;
  }
  EXPECT_STREQ(gDebugText, "get_roomid_from_pos PROBLEM\n");
  // Two boxes hold the point and no cast hits: the first candidate, not room 0.
  toollib::RoomModelSpec over;
  // This box spans x 10 to 30 and so covers rooms 1 and 2. The point at x = 25 is then held by
  // rooms 2 and 5. The player's room is still 1 from the loop, so an answer of 2 can't be the
  // fallback.
  over.meshMin = {10, 0, -5};
  over.meshMax = {30, 5, 5};
  roomModel("over", over);
  ASSERT_NE(roomCreate(&scene, "over", 0, 5), nullptr);
  const xmathVector p{25, 1, 0};
  EXPECT_EQ(get_roomid_from_pos(&p), 2);
}

TEST_F(RoomTest, SegmentsCrossPortals) {
  buildCorridor(3);
  // The opening spans z -2 to 2. The first segment runs along z = 0 and passes through it; the
  // second, at z = 4, crosses the same plane beside it and stays in room 0.
  const xmathVector from{5, 1, 0}, to{15, 1, 0}, beside{5, 1, 4}, besideTo{15, 1, 4};
  EXPECT_EQ(roomGetRoomAfterMove(0, &from, &to), 1);
  EXPECT_EQ(roomGetRoomAfterMove(0, &beside, &besideTo), 0) << "outside the opening's edges";
  EXPECT_EQ(roomFindRoomAfterMove(&from, &to, -1), 1);
  // Ends exactly on the plane with tolerance 0.
  const xmathVector onPlane{10, 1, 0};
  PORTAL* p = gRoomTable[0]->portals[0];
  // A segment that only reaches the plane, without going past it, already counts as a crossing.
  EXPECT_EQ(portalSegmentCross(p, 0, &from, &onPlane, nullptr, nullptr, 0.0f), p);
  // The excluded portal is never returned.
  EXPECT_EQ(portalFindCrossedPortal(gRoomTable[0], &from, &to, nullptr, nullptr, 1, 0, p, 0), nullptr);
  CROSSED_PORTAL_INFO info;
  EXPECT_EQ(portalGetCrossedPortalInfo(&from, &to, 0, &info), 1);
  EXPECT_EQ(info.portal, p);
  // The point is 5 away from the portal at x = 10, so a radius of 4 misses it and 6 finds it.
  EXPECT_EQ(portalFindNearestPortal(&from, 4.0f), nullptr);
  EXPECT_EQ(portalFindNearestPortal(&from, 6.0f), p);
  const xmathVector probe{11, 1, 0};  // ends just past the plane, within the radius
  const PORTAL_TEST_RESULT* r = portalTestSegment(p, &from, &probe, 0, 0);
  EXPECT_EQ(r->nearPortal, 1);
  EXPECT_EQ(r->crossed, 1);
  EXPECT_EQ(r->farRoom, gRoomTable[1]);
  // The same segment is tested again with only the type changed: a type-1 portal reports neither
  // nearness nor a room beyond.
  p->type = 1;
  r = portalTestSegment(p, &from, &probe, 0, 0);
  EXPECT_EQ(r->nearPortal, 0);
  EXPECT_EQ(r->farRoom, nullptr);
}

TEST_F(RoomTest, AnEmptyHeapPopIsAFailedCheck) {
  buildCorridor(1);
  CAMERA* c = camera({2, 1.5f, 0}, 0);
  // One room is pushed by hand, outside any visibility pass, so the first pop succeeds and the
  // second finds the heap empty.
  roomHeapPush(gRoomTable[0], nullptr, c);
  EXPECT_EQ(roomHeapPop(), gRoomTable[0]);
  EXPECT_FATAL(roomHeapPop(), "Bad POP from Room Heap");
}

TEST_F(RoomTest, TheFiveHundredthPopOfAPassIsAFailedCheck) {
  // Neighbours joined by two overlapping openings: each room is reached about four times.
  for (int i = 0; i < 150; ++i) {
    toollib::RoomModelSpec s = corridorSpec(i, 150);
    // The second opening is raised by 0.5, so its corners differ from the first and the two do not
    // merge. Neighbours are then joined by two separate portals.
    if (i > 0) s.portals.push_back(toollib::portalWallX(10.0f * i, -2, 2, 0.5f, 3.5f, 1));
    if (i + 1 < 150) s.portals.push_back(toollib::portalWallX(10.0f * i + 10, -2, 2, 0.5f, 3.5f, -1));
    const std::string name = "twin" + std::to_string(i);
    roomModel(name, s);
    ASSERT_NE(roomCreate(&scene, name.c_str(), 0, i), nullptr);
  }
  CAMERA* c = camera({2, 1.5f, 0}, 0);
  // About four visits to each of 150 rooms would take some 600 pops, past the limit of 500. The
  // limit is on pops in one pass, not on rooms.
  EXPECT_FATAL(roomFindVisibleRooms(c), "Heap iteration overflow");
  EXPECT_EQ(gRoomHeapPops, 500);
}

TEST_F(RoomTest, AViewCutIntoMoreThanSevenEdgesKeepsItsFirstPlanesAndSeesBeyond) {
  buildCorridor(2);
  CAMERA* c = camera({2, 1.5f, 0}, 0);
  // A seven-sided cone whose rim pokes out of the opening on every side: the clipped opening
  // has more than seven edges.
  PLANE_SET cone;
  cone.count = 7;
  for (int k = 0; k < 7; ++k) {
    const float a = 6.2831853f * float(k) / 7.0f;
    // At the opening's depth of 8 the sides stand 0.2475 * 8 = 1.98 from the axis. The opening
    // reaches 2 to each side and 1.5 up and down, so the outlines cut each other's corners and the
    // clipped shape gains edges.
    cone.planes[k][0] = std::cos(a), cone.planes[k][1] = std::sin(a), cone.planes[k][2] = -0.2475f;
    cone.planes[k][3] = 0;
  }
  c->frustum = cone;
  roomFindVisibleRooms(c);
  EXPECT_EQ(seen(1), 1) << "the looser set only shows more";
  const PORTAL* p = gRoomTable[0]->portals[0];
  ASSERT_NE(p->planes, nullptr);
  // The pass leaves the narrowed plane set on the portal it went through. Its count stops at
  // PLANE_SET_MAX however many edges the clipped opening has.
  EXPECT_EQ(p->planes->count, uint32_t(PLANE_SET_MAX));
}
