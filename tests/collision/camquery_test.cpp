// The camera's collision queries over corridors of rooms built by our writers: each room x
// 10i..10i+10, y 0..5, z -5..5, its floor, ceiling and walls facing into it, the walls between
// rooms holding the 4 x 3 opening of the portal that joins them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "collision/camquery.h"
#include "collision/collide.h"
#include "collision/navi_fixture.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "support/crate_model.h"
#include "level/door.h"
#include "level/kind_fixture.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "level/levelobj.h"
#include "render/object.h"

namespace {
using Tri = std::array<xmathVector, 3>;
using toollib::NaviFaceSetSpec;

// Two triangles a b c, a c d; the face's normal is (b - a) x (c - a).
void quad(NaviFaceSetSpec& set, xmathVector a, xmathVector b, xmathVector c, xmathVector d) {
  set.faces.push_back(Tri{a, b, c});
  set.faces.push_back(Tri{a, c, d});
}
// The wall x = x facing +x (facing > 0) or -x, over z -5..5 and y 0..5, with the opening
// z -2..2, y 0..3 left out when asked.
void wallX(NaviFaceSetSpec& set, float x, float facing, bool opening) {
  auto piece = [&](float z0, float z1, float y0, float y1) {
    if (facing > 0) quad(set, {x, y0, z0}, {x, y1, z0}, {x, y1, z1}, {x, y0, z1});
    else quad(set, {x, y0, z0}, {x, y0, z1}, {x, y1, z1}, {x, y1, z0});
  };
  if (!opening) return piece(-5, 5, 0, 5);
  piece(-5, -2, 0, 5);
  piece(2, 5, 0, 5);
  piece(-2, 2, 3, 5);
}

xmathMatrix at(xmathVector p) {
  xmathMatrix m;
  xmathTranslationMatrix(&m, p.x, p.y, p.z);
  return m;
}

class CameraQueries : public navi_test::NaviTest {
 protected:
  void SetUp() override {
    NaviTest::SetUp();
    gMission = 0;
    gMissionFrameCount = 100;
    collisionCameraTargetsMarkStale();
  }
  void TearDown() override {
    gMission = 0;
    NaviTest::TearDown();
  }
  // A corridor of count rooms; the far end wall of the last room left open when asked.
  void corridor(int count, bool openEnd = false) {
    for (int i = 0; i < count; ++i) {
      toollib::NaviMeshSpec mesh;
      NaviFaceSetSpec& f = mesh.faces;
      const float x0 = 10.0f * i, x1 = x0 + 10;
      quad(f, {x0, 0, -5}, {x0, 0, 5}, {x1, 0, 5}, {x1, 0, -5});  // floor, up
      quad(f, {x0, 5, -5}, {x1, 5, -5}, {x1, 5, 5}, {x0, 5, 5});  // ceiling, down
      quad(f, {x0, 0, 5}, {x0, 5, 5}, {x1, 5, 5}, {x1, 0, 5});    // z = 5, facing -z
      quad(f, {x0, 0, -5}, {x1, 0, -5}, {x1, 5, -5}, {x0, 5, -5});  // z = -5, facing +z
      wallX(f, x0, 1, i > 0);
      if (i + 1 < count || !openEnd) wallX(f, x1, -1, i + 1 < count);
      ASSERT_NE(meshRoom(i, mesh, corridorSpec(i, count)), nullptr);
    }
  }
  static std::set<std::pair<int, int>> entries(const CAMERA_ROOM_LIST* list) {
    std::set<std::pair<int, int>> out;
    for (int i = 0; i < list->count; ++i) {
      const PORTAL* p = list->entries[i].portal;
      // A portal is named by the lower room it joins plus one (0 for none).
      const int portal = p ? std::min(p->rooms[0], p->rooms[1]) + 1 : 0;
      EXPECT_TRUE(out.insert({list->entries[i].room->id, portal}).second) << "listed twice";
    }
    return out;
  }
};

TEST_F(CameraQueries, TheGatherSpreadsThroughPortalsOncePerPortalUpToSixteen) {
  corridor(3);
  using E = std::set<std::pair<int, int>>;
  struct Case {
    const char* what;
    int room;
    xmathVector a, b;
    int first;
    E expected;
  } cases[] = {
      {"wholly inside one room", 0, {2, 1, 0}, {8, 2, 1}, 0, {{0, 0}}},
      {"into the next room", 0, {5, 1, 0}, {15, 1, 0}, 0, {{0, 0}, {1, 1}, {0, 1}}},
      {"the two neighbours, each through its own portal", 1, {5, 1, 0}, {25, 1, 0}, 1,
       {{1, 0}, {2, 2}, {0, 1}, {1, 2}, {1, 1}}},
      {"a start room the box misses gives way to its neighbour", 0, {12, 1, 0}, {18, 1, 0}, 1, {{1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CAMERA_ROOM_LIST* list = collisionGatherRoomsForSegment(c.room, &c.a, &c.b, 0.1f);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->entries[0].room->id, c.first);
    EXPECT_EQ(list->entries[0].portal, nullptr);
    EXPECT_EQ(entries(list), c.expected);
  }
  const xmathVector a{1, 1, 0}, b{2, 1, 0}, far{500, 1, 0}, farther{600, 1, 0};
  EXPECT_EQ(collisionGatherRoomsForSegment(-1, &a, &b, 0), nullptr);
  EXPECT_EQ(collisionGatherRoomsForSegment(7, &a, &b, 0), nullptr) << "no such room";
  EXPECT_EQ(collisionGatherRoomsForSegment(0, &far, &farther, 0), nullptr) << "no room touched";
}

TEST_F(CameraQueries, ASeventeenthEntryIsRefused) {
  corridor(10);
  const xmathVector a{1, 1, 0}, b{99, 1, 0};
  const CAMERA_ROOM_LIST* list = collisionGatherRoomsForSegment(0, &a, &b, 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, CAMERA_ROOM_LIST_MAX);
  entries(list);  // no pair twice
}

// The line and sweep tests: the hit nearest the start, its normal and room; a floor hit lifted
// by 1.5 radii; only the part of the segment beyond a portal counts in the room beyond it.
TEST_F(CameraQueries, LinesAndSweepsStopAtTheNearestFaceOfTheRoomsTheyPass) {
  corridor(3);
  struct Case {
    const char* what;
    xmathVector a, b;
    float radius;
    int clear;
    xmathVector point, normal;
    int room;
  } cases[] = {
      {"inside one room", {2, 1, 0}, {8, 2, 1}, 0, 1, {8, 2, 1}, {}, 0},
      {"through the side wall", {5, 1, 0}, {5, 1, 8}, 0, 0, {5, 1, 5}, {0, 0, -1}, 0},
      {"through the wall beside the opening", {5, 1, 4}, {15, 1, 4}, 0, 0, {10, 1, 4}, {-1, 0, 0}, 0},
      {"above the opening", {5, 4, 0}, {15, 4, 0}, 0, 0, {10, 4, 0}, {-1, 0, 0}, 0},
      {"through two openings to the far end", {5, 1, 0}, {35, 1, 0}, 0, 0, {30, 1, 0}, {-1, 0, 0}, 2},
      {"through the opening, short of the far end", {5, 1, 0}, {25, 1, 1}, 0, 1, {25, 1, 1}, {}, 2},
      {"down through the floor, lifted", {5, 2, 0}, {5, -1, 0}, 0.2f, 0, {5, 0.3f, 0}, {0, 1, 0}, 0},
      {"up through the ceiling is not lifted", {5, 2, 0}, {5, 7, 0}, 0.2f, 0, {5, 5, 0}, {0, -1, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t room = 0;
    xmathVector normal{9, 9, 9};
    const int32_t clear = c.radius > 0 ? collisionCameraSweepClear(&room, &c.a, &c.b, &normal, nullptr, c.radius, 1)
                                       : collisionCameraLineClear(&room, &c.a, &c.b, &normal, nullptr);
    EXPECT_EQ(clear, c.clear);
    EXPECT_NEAR(gCollisionHitPoint.x, c.point.x, 1e-4f);
    EXPECT_NEAR(gCollisionHitPoint.y, c.point.y, 1e-4f);
    EXPECT_NEAR(gCollisionHitPoint.z, c.point.z, 1e-4f);
    if (!c.clear) {
      EXPECT_FLOAT_EQ(normal.x, c.normal.x);
      EXPECT_FLOAT_EQ(normal.y, c.normal.y);
      EXPECT_FLOAT_EQ(normal.z, c.normal.z);
    }
    EXPECT_EQ(room, c.room);
  }
  // A start room that does not exist is never clear.
  int32_t none = -1;
  const xmathVector a{2, 1, 0}, b{3, 1, 0};
  EXPECT_EQ(collisionCameraLineClear(&none, &a, &b, nullptr, nullptr), 0);
}

TEST_F(CameraQueries, TheCameraPointStopsJustInFrontOfWhatItHitsAndTakesItsRoom) {
  corridor(3, true);
  struct Case {
    const char* what;
    int16_t room;
    xmathVector from, to;
    int stopped;
    xmathVector out;
    int16_t roomAfter;
    bool lost;
  } cases[] = {
      {"a free move", 0, {2, 1, 0}, {8, 2, 1}, 0, {8, 2, 1}, 0, false},
      {"into the next room", 0, {8, 1, 0}, {12, 1, 0}, 0, {12, 1, 0}, 1, false},
      {"into a wall", 0, {5, 1, 0}, {5, 1, 8}, 1, {5, 1, 5 - 0.0001f}, 0, false},
      {"onto the floor, lifted", 1, {15, 2, 0}, {15, -2, 0}, 1, {15, 0.375f + 0.0001f, 0}, 1, false},
      {"out of the open end into no room", 2, {25, 1, 0}, {40, 1, 0}, 0, {40, 1, 0}, 2, true},
      {"from no room the point stays", -1, {25, 1, 0}, {28, 1, 0}, 1, {25, 1, 0}, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gDebugText[0] = 0;
    int16_t room = c.room;
    const xmathMatrix from = at(c.from), to = at(c.to);
    xmathVector out;
    EXPECT_EQ(singlePointMethod(&room, 0.25f, &from, &to, &out), c.stopped);
    EXPECT_NEAR(out.x, c.out.x, 1e-5f);
    EXPECT_NEAR(out.y, c.out.y, 1e-5f);
    EXPECT_NEAR(out.z, c.out.z, 1e-5f);
    EXPECT_EQ(room, c.roomAfter);
    EXPECT_EQ(std::string(gDebugText) == "Can't find roomId in singlePointMethod\n", c.lost) << gDebugText;
    // The matrix form writes the same point into the to matrix.
    room = c.room;
    xmathMatrix moved = to;
    EXPECT_EQ(collisionResolveCameraMove(&room, 0.25f, &from, &moved), c.stopped);
    EXPECT_NEAR(moved.m[14], c.out.z, 1e-5f);
  }
  // The one-room form: a hit in front of the wall, a miss beyond its bounds.
  const xmathMatrix from = at({5, 1, 0}), into = at({5, 1, 8});
  xmathVector out;
  EXPECT_EQ(collisionSegmentVsCurrentRoom(gRoomTable[0], 0.25f, &from, &into, &out), 1);
  EXPECT_NEAR(out.z, 5 - 0.0001f, 1e-6f);
  EXPECT_EQ(collisionSegmentVsCurrentRoom(gRoomTable[2], 0.25f, &from, &into, &out), 0);
  EXPECT_FLOAT_EQ(out.z, 8);
}

TEST_F(CameraQueries, DuringABossBattleEveryQueryIsClearAndEveryMoveFree) {
  corridor(2);
  gMission |= 0x10000;
  const xmathVector a{5, 1, 0}, b{5, 1, 8};
  int32_t room = 0;
  EXPECT_EQ(collisionCameraLineClear(&room, &a, &b, nullptr, nullptr), 1);
  EXPECT_EQ(collisionCameraSweepClear(&room, &a, &b, nullptr, nullptr, 0.25f, 1), 1);
  int16_t r16 = 0;
  const xmathMatrix from = at(a), to = at(b);
  xmathVector out;
  EXPECT_EQ(singlePointMethod(&r16, 0.25f, &from, &to, &out), 0);
  EXPECT_FLOAT_EQ(out.z, 8);
  EXPECT_EQ(collisionSegmentVsCurrentRoom(gRoomTable[0], 0.25f, &from, &to, &out), 0);
  EXPECT_FLOAT_EQ(out.z, 8);
}

TEST_F(CameraQueries, TheBoundsQueriesFindTheSmallestRoomAndTheFirstExit) {
  corridor(2);
  const xmathVector a{5, 1, 0}, b{15, 1, 0};
  const CAMERA_ROOM_LIST* list = collisionGatherRoomsForSegment(0, &a, &b, 0);
  ASSERT_NE(list, nullptr);
  struct Case {
    xmathVector p;
    float radius;
    int found;
    int16_t room;
  } cases[] = {{{5, 1, 0}, 0, 1, 0}, {{15, 1, 0}, 0, 1, 1}, {{10.05f, 1, 0}, 0.1f, 1, 0}, {{30, 1, 0}, 0.1f, 0, 9}};
  for (const Case& c : cases) {
    int16_t room = 9;
    EXPECT_EQ(collisionFindRoomOfPoint(list, &room, &c.p, c.radius), c.found) << c.p.x;
    EXPECT_EQ(room, c.room) << c.p.x;
  }
  // The segment leaves room 0's bounds shrunk by 1 at x = 9 first (room 1's x max 19 comes later).
  int16_t room = -1;
  xmathVector point;
  const xmathVector from{5, 1, 0}, to{25, 1, 0};
  ASSERT_EQ(collisionSegmentLeavesRooms(list, &room, 1.0f, &from, &to, &point), 1);
  EXPECT_EQ(room, 0);
  EXPECT_NEAR(gCollisionHitPoint.x, 9, 1e-5f);
  EXPECT_FLOAT_EQ(gCollisionHitNormal.x, -1);
  EXPECT_NEAR(point.x, 9 - 0.0001f, 1e-5f);
  const xmathVector inside{5, 2, 0};
  EXPECT_EQ(collisionSegmentLeavesRooms(list, &room, 1.0f, &from, &inside, &point), 0);
}

// Camera targets: crates marked camera-collidable in room 0.
class CameraTargets : public CameraQueries {
 protected:
  void SetUp() override {
    CameraQueries::SetUp();
    corridor(2);
    crate = std::make_unique<test_support::CrateModel>();
  }
  void TearDown() override {
    CameraQueries::TearDown();
    crate.reset();
  }
  LEVEL_OBJECT* target(float x, float z) {
    LEVEL_OBJECT* o = crate->place(&scene, x, 0, z, 0);
    if (o) levelObjectSetCameraCollidable(o, 0);
    return o;
  }
  std::unique_ptr<test_support::CrateModel> crate;
};

TEST_F(CameraTargets, ATargetStopsTheLineUnlessItsBoxHoldsTheNearPoint) {
  LEVEL_OBJECT* box = target(5, 0);
  ASSERT_NE(box, nullptr);
  struct Case {
    const char* what;
    xmathVector a, b;
    int withTargets, clear;
    float hitZ;
  } cases[] = {
      {"across the crate", {5, 0.5f, -3}, {5, 0.5f, 3}, 1, 0, -0.5f},
      {"across it from the other side", {5, 0.5f, 3}, {5, 0.5f, -3}, 1, 0, 0.5f},
      {"from inside its box", {5, 0.5f, 0}, {5, 0.5f, 3}, 1, 1, 3},
      {"above it", {5, 1.5f, -3}, {5, 1.5f, 3}, 1, 1, 3},
      {"without targets", {5, 0.5f, -3}, {5, 0.5f, 3}, 0, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    collisionCameraTargetsMarkStale();
    gCameraTargetHitFlag = 0;
    int32_t room = 0;
    EXPECT_EQ(collisionCameraSweepClear(&room, &c.a, &c.b, nullptr, nullptr, 0, c.withTargets), c.clear);
    EXPECT_NEAR(gCollisionHitPoint.z, c.hitZ, 1e-4f);
    EXPECT_EQ(gCameraTargetHitFlag, c.clear ? 0 : 1);
    if (!c.clear) {
      EXPECT_EQ(gCameraTargetHit, box);
      EXPECT_FLOAT_EQ(gCameraTargetHitBox.max.y, 1);
    }
  }
}

TEST_F(CameraTargets, TheListIsRebuiltOncePerMissionFrameOrWhenMarkedStale) {
  LEVEL_OBJECT* box = target(5, 0);
  ASSERT_NE(box, nullptr);
  const xmathVector a{5, 0.5f, -3}, b{5, 0.5f, 3};
  int32_t room = 0;
  EXPECT_EQ(collisionCameraLineClear(&room, &a, &b, nullptr, nullptr), 0);
  box->flags &= ~0x400000u;  // no longer a camera target
  room = 0;
  EXPECT_EQ(collisionCameraLineClear(&room, &a, &b, nullptr, nullptr), 0) << "the same frame keeps its list";
  ++gMissionFrameCount;
  room = 0;
  EXPECT_EQ(collisionCameraLineClear(&room, &a, &b, nullptr, nullptr), 1) << "the next frame rebuilds it";
  box->flags |= 0x400000u;
  room = 0;
  EXPECT_EQ(collisionCameraLineClear(&room, &a, &b, nullptr, nullptr), 1);
  collisionCameraTargetsMarkStale();
  room = 0;
  EXPECT_EQ(collisionCameraLineClear(&room, &a, &b, nullptr, nullptr), 0) << "a stale list is rebuilt at once";
}

TEST_F(CameraTargets, TheListKeepsFortyAndNamesTheOverflow) {
  struct Case {
    int targets;
    int listed;
    const char* message;
  } cases[] = {{40, 40, ""}, {41, 40, "get_camera_lobj_collision_targets(): MAX EXCEEDED [count=41]\r\n"}};
  for (const Case& c : cases) {
    levelObjectDestroyAll();
    for (int i = 0; i < c.targets; ++i) ASSERT_NE(target(1.0f + 0.2f * float(i % 40), -4.0f + 8.0f * float(i / 40)), nullptr);
    // Left out: a crate that is not a camera target and one out of play.
    crate->place(&scene, 5, 0, 2, 0);
    target(5, 3)->flags |= LOBJ_OUT_OF_PLAY;
    CAMERA_TARGET_LIST list;
    gDebugText[0] = 0;
    const xmathVector centre{5, 1, 0};
    get_camera_lobj_collision_targets(gRoomTable[0], &centre, 6.0f, &list);
    EXPECT_EQ(list.count, c.listed) << c.targets;
    EXPECT_STREQ(gDebugText, c.message);
    for (int i = 0; i < list.count; ++i) EXPECT_TRUE(list.objects[i]->flags & 0x400000u);
  }
  // Far from everything only what the centre's sphere reaches is listed.
  CAMERA_TARGET_LIST list;
  const xmathVector centre{9.5f, 1, 0};
  get_camera_lobj_collision_targets(gRoomTable[0], &centre, 0.5f, &list);
  EXPECT_EQ(list.count, 0);
}

// A room whose model is built of volumes: a pillar x 4..6 (z -1..1) stops the line at its face
// and the sweep a radius before it; a volume hit is no camera-target hit.
TEST_F(CameraQueries, AVolumeRoomIsTestedThroughItsVolumes) {
  toollib::RoomModelSpec spec;
  spec.meshMin = {0, 0, -5};
  spec.meshMax = {10, 5, 5};
  spec.collision = toollib::boxVolumes({{{4, 0, -1}, {6, 5, 1}}});
  MODEL* model = roomModel("volroom", spec);
  model->flags |= 0x100;  // the model's own mark of a volume model
  ASSERT_NE(roomCreate(&scene, "volroom", 0, 0), nullptr);
  struct Case {
    xmathVector a, b;
    float radius;
    int clear;
    float hitX;
  } cases[] = {
      {{2, 1, 0}, {8, 1, 0}, 0, 0, 4},
      {{2, 1, 0}, {8, 1, 0}, 0.5f, 0, 3.5f},
      {{8, 1, 0}, {2, 1, 0}, 0, 0, 6},
      {{2, 1, 3}, {8, 1, 3}, 0.5f, 1, 8},
  };
  for (const Case& c : cases) {
    gCameraTargetHitFlag = 1;
    int32_t room = 0;
    xmathVector normal{};
    EXPECT_EQ(collisionCameraSweepClear(&room, &c.a, &c.b, &normal, nullptr, c.radius, 1), c.clear) << c.hitX;
    EXPECT_NEAR(gCollisionHitPoint.x, c.hitX, 1e-3f);
    if (!c.clear) {
      EXPECT_FLOAT_EQ(std::fabs(normal.x), 1.0f);
      EXPECT_EQ(gCameraTargetHitFlag, 0);
      EXPECT_EQ(gCollisionHitRoom, 0);
    }
  }
}

// The nearest door of the room is listed among the camera targets, camera target or not.
class CameraDoorTarget : public kind_test::KindRooms {};
TEST_F(CameraDoorTarget, TheRoomsNearestDoorIsATarget) {
  buildRooms();
  kindModel(toollib::doorModel("DOOR_ANI_O_A"));
  toollib::MissionWriter m = mission();
  toollib::MissionWriter::RoomRecord r;
  r.room = 0;
  r.model = "DOOR_ANI_O_A";
  r.position[0] = 10.0f;
  r.yaw = 1.5707963f;
  r.name = "door";
  m.doors.push_back(r);
  start(m);
  const uint32_t room = uint32_t(missionRecord(gMissionRoot, MT_ROOM, 0));
  LEVEL_OBJECT* door = doorRecordObject(uint32_t(missionPointer(gMissionRoot, room + 4)));
  ASSERT_NE(door, nullptr);
  CAMERA_TARGET_LIST list;
  const xmathVector centre{2, 1, 0};
  get_camera_lobj_collision_targets(gRoomTable[0], &centre, 0.5f, &list);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.objects[0], door);
}

}  // namespace
