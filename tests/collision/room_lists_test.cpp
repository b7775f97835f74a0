// The rooms' smaller lists and queues: claw points, open doorways, the view-cone queue, debug
// boxes and the director-camera records freed with their room.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "psys/screenfx.h"
#include "render/camera.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/room_fixture.h"
#include "ai/ai.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "level/levelobj.h"
#include "render/xbprim.h"
#include "render/xbrendlist.h"
#include "support/calls.h"

namespace {
using room_test::RoomTest;
using test_support::count;

PRIM_POOLS& recordingPool() { return gPrimPools[gOtherRenderList & 1]; }
}  // namespace

TEST_F(RoomTest, ARoomHoldsTwoClawPointsAndChecksThemOnlyWithTheClawsOut) {
  buildCorridor(1);
  ROOM* r = gRoomTable[0];
  void* records[3][3] = {};
  EXPECT_TRUE(roomAddClawPoint(r, records[0]));
  EXPECT_TRUE(roomAddClawPoint(r, records[1]));
  EXPECT_FALSE(roomAddClawPoint(r, records[2])) << "a third is refused";
  EXPECT_FALSE(roomAddClawPoint(r, nullptr));
  EXPECT_EQ((r->contentCounts >> 15) & 0x1F, 2u);
  pending::clear();
  roomUpdatePlayerRoom(r);
  EXPECT_EQ(r->clawPoints[0].fired, 0u) << "the hero's claws are not out";
  {
    // With the hero's claws out the room checks its points; records that are not mission
    // objects have no position and fire nothing.
    LEVEL_OBJECT hero;
    AI_DATA block;
    block.charFlags = 0x100;
    hero.ai = &block;
    LEVEL_OBJECT* const saved = gPlayerLevelObject;
    gPlayerLevelObject = &hero;
    roomUpdatePlayerRoom(r);
    gPlayerLevelObject = saved;
    EXPECT_EQ(r->clawPoints[0].fired, 0u);
  }
  // Checked directly: the same.
  roomCheckClawPoints(r);
  EXPECT_EQ(r->clawPoints[0].fired, 0u);
  EXPECT_EQ(r->clawPoints[1].fired, 0u);
}

TEST_F(RoomTest, OpenDoorwaysCountPlainPortalsWithoutAShutDoor) {
  buildCorridor(3);
  LEVEL_OBJECT door{};
  struct Case {
    int room;
    int typeOfSecond;  // the room's second portal's type, -1 to leave it
    bool door;
    bool collisionOff;  // the door's collision word has bit 8 set
    int32_t open;
  };
  for (Case c : {Case{-1, -1, false, false, 0}, Case{7, -1, false, false, 0}, Case{0, -1, false, false, 1},
                 Case{1, -1, false, false, 2}, Case{1, 1, false, false, 1}, Case{1, -1, true, false, 2},
                 Case{1, -1, true, true, 1}}) {
    ROOM* r = roomGet(c.room);
    PORTAL* second = r && r->portalCount > 1 ? r->portals[1] : nullptr;
    const int16_t type = second ? second->type : 0;
    if (second && c.typeOfSecond >= 0) second->type = int16_t(c.typeOfSecond);
    if (second && c.door) second->door = &door;
    door.linkWord = c.collisionOff ? 0x100u : 0u;
    EXPECT_EQ(roomCountOpenDoorways(c.room), c.open) << c.room << " " << c.typeOfSecond << " " << c.door;
    if (second) second->type = type, second->door = nullptr;
  }
}

TEST_F(RoomTest, TheViewConeQueueHoldsSixteenAndEmptiesWhenDrawn) {
  xmathMatrix m;
  xmathIdentityMatrix(&m);
  for (int i = 0; i < 20; ++i) roomQueueViewConeDraw(&m, 0.1f, 5, 1);
  EXPECT_EQ(roomViewConeCount(), ROOM_VIEW_CONE_QUEUE);
  // Each drawn cone registers a sparkle at its apex with the current camera (ten at most).
  CAMERA sparkleCamera;
  for (xmathMatrix& v : sparkleCamera.view) {
    xmathIdentityMatrix(&v);
    v.m[14] = 1000.0f;  // everything near the origin lies in front
  }
  gCurrentCamera = &sparkleCamera;
  gScreenfxSparkleCount = 0;
  roomDrawViewCones();
  gCurrentCamera = nullptr;
  EXPECT_EQ(gScreenfxSparkleCount, SCREENFX_MAX_SPARKLES);
  gScreenfxSparkleCount = 0;
  EXPECT_EQ(roomViewConeCount(), 0);
  roomQueueViewConeDraw(&m, 0.1f, 5, 1);
  gGameCamTargetId = 12;
  roomInit();
  EXPECT_EQ(roomViewConeCount(), 0) << "a new level starts with an empty queue";
  EXPECT_EQ(gGameCamTargetId, -1) << "and no camera target";
}

TEST_F(RoomTest, DebugBoxesHaveEightCornersAndTwelveEdges) {
  const xmathVector lo{-1, 0, 2}, hi{3, 4, 5};
  xmathVector4 corners[8];
  roomBuildBoxCorners(corners, &lo, &hi);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(corners[i].x, (i & 1) ? 3.0f : -1.0f);
    EXPECT_EQ(corners[i].y, (i & 2) ? 4.0f : 0.0f);
    EXPECT_EQ(corners[i].z, (i & 4) ? 5.0f : 2.0f);
    EXPECT_EQ(corners[i].w, 1.0f);
  }
  const xmathVector box[2] = {lo, hi};
  xmathMatrix moved;
  xmathTranslationMatrix(&moved, 10, 0, 0);
  for (const xmathMatrix* m : {static_cast<const xmathMatrix*>(nullptr), static_cast<const xmathMatrix*>(&moved)}) {
    const float shift = m ? 10.0f : 0.0f;
    xbprim_reset_pools(int32_t(gOtherRenderList & 1));
    roomDrawDebugBox(m, box, 0xFF);
    const PRIM_POOLS& pool = recordingPool();
    ASSERT_EQ(pool.lineCount, 12u);
    // Every line is a box edge: it runs along one axis the box's length on that axis, from a
    // corner; four run along each axis.
    int perAxis[3] = {};
    const float lengths[3] = {4, 4, 3};
    for (uint32_t i = 0; i < pool.lineCount; ++i) {
      const LINE3D_RECORD& l = pool.lines[i];
      int axis = -1, differing = 0;
      for (int a = 0; a < 3; ++a)
        if (l.p0[a] != l.p1[a]) axis = a, ++differing;
      ASSERT_EQ(differing, 1) << i;
      ++perAxis[axis];
      EXPECT_FLOAT_EQ(std::fabs(l.p1[axis] - l.p0[axis]), lengths[axis]);
      EXPECT_TRUE(l.p0[0] == -1 + shift || l.p0[0] == 3 + shift) << l.p0[0];
      EXPECT_EQ(l.colour0, 0xFFu);
    }
    for (int a = 0; a < 3; ++a) EXPECT_EQ(perAxis[a], 4) << a;
  }
  pending::clear();
  roomDrawModelBox(nullptr, nullptr);
  EXPECT_EQ(count(pending::calls(), "modelCollisionBox"), 0u) << "no model, no box";
}

// The player room's debug display draws the room's box while the room debug switch is on, and
// nothing for a room that is not there or with the switch off.
TEST_F(RoomTest, ThePlayerRoomsDebugDisplayDrawsItsBoxWhileSwitchedOn) {
  buildCorridor(2);
  const MODEL* roomModel = gRoomTable[1]->sceneObject->model;
  COLLISION_DEF box;
  box.min = {-1, 0, -1};
  box.max = {1, 2, 1};
  collisionDefAttach(roomModel, box);
  struct Case {
    uint32_t debugSwitch;
    int32_t room;
    uint32_t lines;
  };
  for (const Case& c : {Case{0, 1, 0}, Case{1, 1, 12}, Case{1, 7, 0}, Case{1, -1, 0}}) {
    SCOPED_TRACE(testing::Message() << "switch " << c.debugSwitch << " room " << c.room);
    gRoomDebugSwitch = c.debugSwitch;
    xbprim_reset_pools(int32_t(gOtherRenderList & 1));
    roomDrawPlayerRoomDebug(c.room);
    EXPECT_EQ(recordingPool().lineCount, c.lines);
  }
  gRoomDebugSwitch = 0;
  collisionDefDetach(roomModel);
  // A room of no doors or lifts draws no door boxes.
  xbprim_reset_pools(int32_t(gOtherRenderList & 1));
  roomDrawDebugDoorsAndLifts(1);
  roomDrawDebugDoorsAndLifts(99);
  EXPECT_EQ(recordingPool().lineCount, 0u);
}

TEST_F(RoomTest, DirectorCameraRecordsAreFreedWithTheirRoomAndTheCurrentOneLetGo) {
  buildCorridor(2);
  ROOM* r = gRoomTable[1];
  EXPECT_FALSE(roomAllocDirectorCameras(r, 32, 0));
  ASSERT_TRUE(roomAllocDirectorCameras(r, 2, 3));
  EXPECT_EQ(r->contentCounts & 0x1F, 2u);
  EXPECT_EQ((r->contentCounts >> 5) & 0x1F, 3u);
  auto* records = static_cast<ROOM_DCAM_RECORD*>(r->dcamRecords);
  for (int i = 0; i < 3; ++i) records[i].samples = static_cast<RAIL_SAMPLE*>(std::malloc(sizeof(RAIL_SAMPLE)));
  struct Case {
    bool current;
    uint32_t flagsAfter;
  };
  // Freeing the rail camera that has the view lets it go and clears world flags 6-9 (the
  // sample arrays go with the room: the sanitiser's leak check sees them).
  ZONE_RAIL_CAMERA outside;
  for (Case c : {Case{false, 0x3C4u}, Case{true, 0x4u}}) {
    if (!gRoomTable[1]) {
      roomCreate(&scene, "corr1", 0, 1);
      r = gRoomTable[1];
      ASSERT_TRUE(roomAllocDirectorCameras(r, 0, 1));
      records = static_cast<ROOM_DCAM_RECORD*>(r->dcamRecords);
      records[0].samples = static_cast<RAIL_SAMPLE*>(std::malloc(sizeof(RAIL_SAMPLE)));
    }
    gCurrentRailCamera = c.current ? &records[0] : &outside;
    gWorldFlags = 0x3C4;
    roomDestroy(1);
    EXPECT_EQ(gWorldFlags, c.flagsAfter) << c.current;
    EXPECT_EQ(gCurrentRailCamera, c.current ? nullptr : &outside);
  }
  // A fixed camera of a room that goes is let go as well.
  roomCreate(&scene, "corr1", 0, 1);
  ASSERT_TRUE(roomAllocDirectorCameras(gRoomTable[1], 2, 0));
  gCurrentFixedCamera = static_cast<ROOM_DCAM_VOLUME*>(gRoomTable[1]->dcamVolumes) + 1;
  gWorldFlags = 0x44;
  roomDestroy(1);
  EXPECT_EQ(gCurrentFixedCamera, nullptr);
  EXPECT_EQ(gWorldFlags, 0x4u);
  gCurrentRailCamera = nullptr;
  gWorldFlags = 0;
}

TEST_F(RoomTest, SensesHighlightsAreDrawnForListedHighlightedRoomsWhileTheViewShows) {
  buildCorridor(3);
  gRoomTable[1]->flags |= ROOM_SENSES_HIGHLIGHT;
  gRoomTable[2]->flags |= ROOM_SENSES_HIGHLIGHT;
  CAMERA* c = camera({2, 1.5f, 0}, 0);
  roomFindVisibleRooms(c);
  ASSERT_TRUE(gWorldFlags & 0x80000000u) << "the pass saw a highlighted room";
  struct Case {
    float vision;
    bool bit;
    size_t draws;  // rooms handed to the mesh's highlight
  };
  for (Case k : {Case{0.5f, true, 2}, Case{0.0f, true, 0}, Case{1.0f, false, 0}}) {
    gSensesVision = k.vision;
    if (!k.bit) gWorldFlags &= ~0x80000000u;
    EXPECT_EQ(size_t(roomDrawSensesHighlight()), k.draws) << k.vision << " " << k.bit;
  }
  gSensesVision = 0;
  gWorldFlags = 0;
}
