// Electrified floor grids on two rooms of our writers built by the level-group loader: room
// creation makes a grid for a room whose mesh has electrified triangles, pairs them about 4 apart
// (none for a lone triangle), the script's switch, zones and live test, the contact of a
// character standing on the floor through the level objects' visual pass, and the release of a
// level group's grids; the placed scenery models of the rooms' placed items; the mount the
// hero rides taking the floor's damage.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/platform/vyx/plat.h"
#include "level/loadpart.h"
#include "level/kind_fixture.h"
#include "psys/effects.h"
#include "psys/electricgrid.h"
#include "render/camera.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

namespace {

using Cells = std::vector<std::vector<std::pair<int, int>>>;

class Grids : public kind_test::KindRooms {
 protected:
  void SetUp() override {
    KindRooms::SetUp();
    electricGridInit();  // as the mission start does
  }
  void TearDown() override {
    electricGridFreeAll();
    electricGridInit();
    KindRooms::TearDown();
  }
  // Rooms whose plan cells (column, row) are electrified, both halves of each.
  void electricRooms(const Cells& cells, bool twoGroups = false) {
    buildRooms({}, 0, [cells](int room, toollib::NaviMeshSpec& mesh) {
      if (size_t(room) >= cells.size()) return;
      for (auto [c, r] : cells[size_t(room)])
        for (int half = 0; half < 2; ++half) mesh.triangles[size_t(mesh.planTriangle(c, r, half))].flags |= NAVI_ELECTRIC_FLAG;
    });
    start(mission(twoGroups));
  }
  static ELECTRIC_GRID* grid(int32_t room) {
    for (ELECTRIC_GRID& g : gElectricGrids)
      if ((g.flags & GRID_IN_USE) && g.room == room) return &g;
    return nullptr;
  }
};

TEST_F(Grids, RoomCreationMakesAGridPairedAboutFourApart) {
  electricRooms({{{1, 5}, {5, 5}}, {{3, 3}}});
  EXPECT_EQ(gElectricGridCount, 2);
  ELECTRIC_GRID* g = grid(0);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->triangleCount, 4);
  EXPECT_EQ(g->sparkCount(), 3);
  EXPECT_TRUE(g->flags & GRID_ON);
  EXPECT_TRUE(gRoomTable[0]->flags & ROOM_ELECTRIC_LIVE);
  for (int32_t i = 0; i < g->triangleCount; ++i) {
    ASSERT_NE(g->triangles[i].partner, nullptr);
    EXPECT_NEAR(std::fabs(g->triangles[i].partner->centre.x - g->triangles[i].triangle->centre.x), 4.0f, 0.7f)
        << "a spark jumps to the other cell, not to its own cell's other half";
    EXPECT_TRUE(g->sparks[0].delay >= 0.0f && g->sparks[0].delay < 1.0f);
  }
  ELECTRIC_GRID* lone = grid(1);
  ASSERT_NE(lone, nullptr);
  EXPECT_EQ(lone->triangleCount, 2);
  // A room whose grid has a single electrified triangle has no partner for it.
  restart();
  electricGridFreeAll();
  electricGridInit();
  buildRooms({}, 0, [](int room, toollib::NaviMeshSpec& mesh) {
    if (room == 0) mesh.triangles[size_t(mesh.planTriangle(2, 2, 0))].flags |= NAVI_ELECTRIC_FLAG;
  });
  start(mission());
  ASSERT_NE(grid(0), nullptr);
  EXPECT_EQ(grid(0)->triangleCount, 1);
  EXPECT_EQ(grid(0)->triangles[0].partner, nullptr) << "no sparks in that room";
}

TEST_F(Grids, TheSwitchStoresAtMostThirteenSparksAndLogsARoomWithoutGrid) {
  electricRooms({{{1, 5}, {5, 5}}});
  struct Case {
    int32_t on, count, stored;
  } cases[] = {{1, 14, 13}, {0, 5, 5}, {1, 13, 13}, {1, 200, 13}, {1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    electricGridSwitch(0, c.on, c.count);
    EXPECT_EQ(grid(0)->sparkCount(), c.stored);
    EXPECT_EQ(bool(grid(0)->flags & GRID_ON), c.on != 0);
    EXPECT_EQ(bool(gRoomTable[0]->flags & ROOM_ELECTRIC_LIVE), c.on != 0);
  }
  gDebugText[0] = 0;
  electricGridSwitch(1, 1, 3);
  EXPECT_STREQ(gDebugText, "EF prob roomID 1\n");
}

TEST_F(Grids, ZonesShareTheSparksAndRefuseBadCounts) {
  electricRooms({{{1, 5}, {5, 5}}});
  ELECTRIC_GRID* g = grid(0);
  // A zone count of 0 would divide by 0; it, a fourth zone and a room without grid are refused.
  for (auto [count, zone, room] : {std::tuple{0, 0, 0}, std::tuple{4, 0, 0}, std::tuple{2, 3, 0}, std::tuple{2, 0, 1}}) {
    gDebugText[0] = 0;
    electricGridSetZone(room, count, zone, 3.0f, -2.0f, 1);
    EXPECT_NE(std::string(gDebugText).find("EF prob"), std::string::npos) << count << " " << zone << " " << room;
    EXPECT_FALSE(g->flags & GRID_ZONED);
  }
  electricGridSetZone(0, 2, 0, 2.5f, -2.5f, 1);
  EXPECT_EQ(g->zoneCount(), 2);
  EXPECT_EQ(g->sparkCount(), 13);
  for (int32_t i = 0; i < ELECTRIC_GRID_SPARKS; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(g->sparks[i].flags & SPARK_ZONED);
    EXPECT_EQ(int32_t((g->sparks[i].flags >> 17) & 0xF), i < 6 ? 0 : 1) << "sparks 0-5 zone 0, 6-12 zone 1";
  }
  // A zone not defined cannot be switched; a defined one can.
  gDebugText[0] = 0;
  electricGridSwitchZone(0, 1, 1);
  EXPECT_NE(std::string(gDebugText).find("EF prob"), std::string::npos);
  electricGridSwitchZone(0, 0, 0);
  EXPECT_EQ(g->zones[0].on, 0);
}

TEST_F(Grids, TheFloorIsLiveWithinThreeOfAZone) {
  electricRooms({{{1, 5}, {5, 5}}});
  EXPECT_EQ(electricGridIsLive(0, 100.0f), 1) << "no zones: live everywhere";
  electricGridSetZone(0, 1, 0, 2.5f, -2.5f, 1);
  struct Case {
    float height;
    int32_t live;
  } cases[] = {{0.0f, 1}, {2.5f + 2.9f, 1}, {2.5f + 3.0f, 0}, {-2.5f - 2.9f, 1}, {-2.5f - 3.0f, 0}};
  for (const Case& c : cases) EXPECT_EQ(electricGridIsLive(0, c.height), c.live) << c.height;
  electricGridSwitchZone(0, 0, 0);
  EXPECT_EQ(electricGridIsLive(0, 0.0f), 0) << "its zone off";
}

// The player standing on an electrified cell: hurt 60 a second through the visual pass, while
// the zone reaches his height (his feet at 0: a zone whose top is 2.9 below still does, one
// 3.0 below not).
TEST_F(Grids, APlayerOnTheFloorIsHurtWithinReachOfTheZone) {
  electricRooms({{{4, 4}, {4, 5}, {5, 4}, {5, 5}, {3, 4}, {3, 5}}});
  LEVEL_OBJECT* h = hero(4.5f, -0.5f);
  ASSERT_NE(h, nullptr);
  frames(3);
  ASSERT_NE(h->floor, nullptr);
  ASSERT_TRUE(h->floor->flags & NAVI_ELECTRIC_FLAG);
  struct Case {
    float top;
    bool hurt;
  } cases[] = {{-2.9f, true}, {-3.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    electricGridSetZone(0, 1, 0, c.top, c.top - 5.0f, 1);
    h->health = 100;
    gGamePaused = 0;
    levelObjectUpdateVisualEffects();
    EXPECT_EQ(h->health < 100.0f, c.hurt);
    EXPECT_EQ(h->ai->arcTimer > 0.0f, c.hurt);
    h->ai->arcTimer = 0;
  }
}

TEST_F(Grids, ReleasingALevelGroupReleasesItsRoomsGrids) {
  electricRooms({{{1, 5}, {5, 5}}, {{1, 5}, {5, 5}}}, true);
  ASSERT_EQ(gElectricGridCount, 2);
  Mission_UnloadLevelGroup(static_cast<LEVEL_GROUP*>(test_support::missionRecordAddress(MT_LEVELGROUP, 1)));
  EXPECT_EQ(gElectricGridCount, 1);
  EXPECT_NE(grid(0), nullptr);
  EXPECT_EQ(grid(1), nullptr);
}

SNDSCRIPT_INSTRUCTION gGridZap[2] = {{0, SNDSCRIPT_OP_PLAY, 1, 0, 100, 0, {0, 0}, 0, 0},
                                     {600, SNDSCRIPT_OP_END, 0, 0, 0, 0, {0, 0}, 0, 0}};

// A new grid's sparks wait out their first delay and then start with a zap at a start point
// they have not got yet: nothing is heard. Each later zap (a spark's life ending) is heard at its
// start point.
TEST_F(Grids, TheFirstZapOfANewGridIsSilent) {
  electricRooms({{{1, 5}, {5, 5}}});
  sndemit_init();
  sndscript_init();
  gElectricSFX = gGridZap;
  CAMERA* c = camera({2, 1.5f, 0}, 0);
  gCurrentCamera = c;
  roomFindVisibleRooms(c);
  ASSERT_TRUE(gRoomTable[0]->sceneObject->seenByCameras);
  ELECTRIC_GRID* g = grid(0);
  ASSERT_NE(g, nullptr);
  const int32_t quiet = sndemit_in_use();
  gFrameTime = 1.0f / 60.0f;
  gFrameCount = 100;  // no contact for a long while
  // Each spark's first delay is below a second and a life at least 1.5 s: after a second every
  // spark lives, none has ended, and nothing was heard.
  for (int f = 0; f < 61; ++f, ++gFrameCount) electricGridUpdate();
  for (int32_t i = 0; i < g->sparkCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(g->sparks[i].life, 0.0f) << "started";
    EXPECT_NE(g->sparks[i].start, nullptr);
  }
  EXPECT_EQ(sndemit_in_use(), quiet) << "the first zaps are silent";
  // A life is 1.5 to 1.65 s: by 2.7 s every spark has ended once, each end heard.
  for (int f = 0; f < 102; ++f, ++gFrameCount) electricGridUpdate();
  EXPECT_GE(sndemit_in_use(), quiet + g->sparkCount());
  gElectricSFX = nullptr;
  sndemit_free_all();
  sndscript_free_all();
  sndscript_shutdown();
  sndemit_shutdown();
  gCurrentCamera = nullptr;
}

// A placed item of type 3 becomes a scene object of "%s.mdl" of its name in the room's build:
// flag 0x400000, the item's placement in both copies, its room, and from the world's object
// pass on it is seen exactly when its room is.
TEST_F(Grids, APlacedSceneryModelIsSeenWhenItsRoomIs) {
  kindModel(toollib::consoleModel("pylon"));  // "pylon.mdl"
  buildRooms();
  toollib::MissionWriter m = mission();
  m.placedItems.push_back({1, 3, "pylon", {14, 0, 2}});
  m.placedItems.push_back({1, 3, "", {15, 0, 2}});  // no name: nothing made
  start(m);
  SCENE_OBJECT* made = nullptr;
  int32_t count = 0;
  for (SCENE_OBJECT* o = scene.objects; o; o = o->next)
    if (o->model && std::string(o->model->name) == "pylon.mdl") made = o, ++count;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(made->flags & 0x400000u);
  EXPECT_EQ(made->room, 1);
  for (int b = 0; b < 2; ++b) {
    EXPECT_FLOAT_EQ(made->placement[b].m[12], 14.0f);
    EXPECT_FLOAT_EQ(made->placement[b].m[14], 2.0f);
  }
  struct Case {
    uint8_t roomSeen;
  } cases[] = {{1}, {0}, {3}};
  for (const Case& c : cases) {
    gRoomTable[1]->sceneObject->seenByCameras = c.roomSeen;
    frame();
    EXPECT_EQ(made->seenByCameras, c.roomSeen);
  }
  // A placement that is not finite makes nothing.
  xmathMatrix bad;
  xmathIdentityMatrix(&bad);
  bad.m[13] = std::nanf("");
  EXPECT_EQ(placedModelCreate(gRoomTable[1], &bad, "pylon"), nullptr);
}

// The hero on a mount: the floor hurts what he rides, by who drives the view. The controllable
// void droid loses its own health (and is destroyed at 0, firing its trigger); the turret set
// piece shields him; any other mount passes the damage to the hero.
TEST_F(Grids, AMountedHeroOnTheFloorHurtsHisMount) {
  electricRooms({{{4, 4}, {4, 5}, {5, 4}, {5, 5}, {3, 4}, {3, 5}}});
  LEVEL_OBJECT* h = hero(4.5f, -0.5f);
  ASSERT_NE(h, nullptr);
  frames(3);
  ASSERT_NE(h->floor, nullptr);
  ASSERT_TRUE(h->floor->flags & NAVI_ELECTRIC_FLAG);
  gGamePaused = 0;
  gHealDelay = 1000;
  struct Case {
    uint32_t driver;
    float mountBefore, mountAfter, heroAfter;
  } cases[] = {{4, 100, 40, 100}, {4, 50, 0, 100}, {3, 100, 100, 100}, {2, 100, 100, 40}, {0, 100, 100, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    gMountFlags = 1;
    gWorldFlags = (gWorldFlags & ~0xF0000u) | (c.driver << 16);
    gMount.health = c.mountBefore;
    h->health = 100;
    levelObjectUpdateVisualEffects();
    EXPECT_FLOAT_EQ(gMount.health, c.mountAfter);
    EXPECT_FLOAT_EQ(h->health, c.heroAfter);
    EXPECT_EQ(h->ai->arcTimer, 0.0f) << "the mount takes it: the hero is not electrocuted";
  }
  // Off the mount the rule does nothing.
  gMountFlags = 0;
  gMount.health = 100;
  levelObjectMountDamage(h, nullptr, 0, 60);
  EXPECT_FLOAT_EQ(gMount.health, 100.0f);
  gWorldFlags &= ~0xF0000u;
}

}  // namespace
