// Destructibles in two rooms of our writers: a wall in the opening between them, pieces and
// floor parts, made by the level-group build from the mission writer's destructible records and
// placed items, and run by the game's own frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "collision/los.h"
#include "collision/navi.h"
#include "collision/portal.h"
#include "collision/roomneeds.h"
#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/destruct.h"
#include "level/kind_fixture.h"
#include "level/mission.h"
#include "level/missiondata.h"

namespace {
using toollib::MissionWriter;
using toollib::ScriptAsm;

constexpr float kQuarterTurn = 1.5707963f;
constexpr int32_t kWeakGroup = 5, kProofGroup = 6;

class Destructibles : public kind_test::KindRooms {
 protected:
  void TearDown() override {
    gMission = 2;
    KindRooms::TearDown();
  }
  // Rooms whose meshes carry the wall's faces in the opening (both ways round) and, in room 0,
  // floor part 1 of group kWeakGroup under plan cell (3, 3) and part 2 of kProofGroup under (6, 3).
  void rooms() {
    buildRooms({}, 0, [](int, toollib::NaviMeshSpec& mesh) {
      const xmathVector a{10, 0, -2}, b{10, 0, 2}, c{10, 3, 2}, d{10, 3, -2};
      toollib::NaviFaceSetSpec wall;
      wall.faces = {{a, b, c}, {a, c, d}, {a, c, b}, {a, d, c}};
      mesh.walls.push_back(wall);
      if (mesh.planTriangle(0, 0, 0) >= 0 && mesh.vertices[0].x < 10.0f) {
        for (int c = 0; c < 10; ++c) cellIndex[c] = mesh.planTriangle(c, 3, 0);
        toollib::naviMarkDestructibleFloor(mesh, {mesh.planTriangle(3, 3, 0), mesh.planTriangle(3, 3, 1)},
                                           kWeakGroup, 1);
        toollib::naviMarkDestructibleFloor(mesh, {mesh.planTriangle(6, 3, 0), mesh.planTriangle(6, 3, 1)},
                                           kProofGroup, 2);
      }
    });
    kindModel(toollib::breakableWallModel("WALL_BREAK_A"));
    kindModel(toollib::breakableWallModel("DESTRUCTION_M3L1CANTEEN"));
    kindModel(toollib::consoleModel("FLOOR_SLAB_A"));
  }
  static void addRecord(MissionWriter& m, const std::string& model, int32_t room, float x, float z, float yaw = 0) {
    MissionWriter::RoomRecord r;
    r.room = room;
    r.model = model;
    r.position[0] = x;
    r.position[2] = z;
    r.yaw = yaw;
    m.destructibles.push_back(r);
  }
  static void addWall(MissionWriter& m) { addRecord(m, "WALL_BREAK_A", 0, 10.0f, 0.0f, kQuarterTurn); }
  // A floor part over a plan cell of room 0.
  static void addFloorPart(MissionWriter& m, int column, int group, int part, uint16_t standProof) {
    MissionWriter::PlacedItem item;
    item.room = 0;
    item.type = 13;
    item.name = "FLOOR_SLAB_A";
    item.position[0] = float(column) + 0.5f;
    item.position[2] = -1.5f;
    m.placedItemWords[m.placedItems.size()] = {uint16_t(group), uint16_t(part), standProof};
    m.placedItems.push_back(item);
  }
  // The object of destructible record i (in the order the writer lists them per room).
  static LEVEL_OBJECT* recordObject(int32_t room, int32_t i) {
    const uint32_t r = uint32_t(missionRecord(gMissionRoot, MT_ROOM, room));
    const int64_t first = missionPointer(gMissionRoot, r + 68);
    return first < 0 ? nullptr
                     : missionRecordObject(gMissionRoot, uint32_t(first) + DESTRUCT_RECORD_SIZE * uint32_t(i));
  }
  static LEVEL_OBJECT* floorPart(int32_t part) {
    for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
      if (const DESTRUCT_PART* p = destructPartOf(o); p && p->partType == DESTRUCT_FLOOR && p->part == part) return o;
    return nullptr;
  }
  static bool listedIn(int32_t room, const LEVEL_OBJECT* o) {
    int32_t n = 0;
    const DESTRUCT_PAIR* list = destructRoomPairs(gRoomTable[room], &n);
    for (int32_t i = 0; i < n; ++i)
      if (list[i].object == o) return true;
    return false;
  }
  static PORTAL* opening() { return gRoomTable[0]->portals[0]; }
  static int16_t state(const LEVEL_OBJECT* o) { return destructPartOf(o)->state; }
  // The first triangle of the plan cell (column, 3) of room 0 (found by index: a broken triangle
  // is no longer found by point).
  static NAVI_TRIANGLE* cellTriangle(int column) {
    NAVI_MESH* mesh = naviRoomMesh(gRoomTable[0]);
    return &mesh->triangles[size_t(cellIndex[column])];
  }
  static inline int32_t cellIndex[10] = {};
};

// A wall found in the opening closes it until it is blown up; then the opening is open, the
// wall's faces no longer stop a segment, and each kind-10 object of both rooms hears "Wall
// Exploded" once.
TEST_F(Destructibles, AWallFillsItsOpeningUntilItIsBlownUp) {
  rooms();
  MissionWriter m = mission();
  ScriptAsm code;
  code.ret();
  m.addScript(code);
  const struct {
    float x;
    int32_t room;
  } listeners[] = {{3, 0}, {6, 0}, {15, 1}};
  for (const auto& l : listeners) {
    const int32_t object = m.addObject(l.x, 0, 2, l.room);
    m.triggers.push_back({toollib::MissionRef{MT_OBJECT, object}, 0, 4, {}, 1, 0, -1});
  }
  addWall(m);
  start(m);
  LEVEL_OBJECT* wall = recordObject(0, 0);
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(destructPartOf(wall)->partType, DESTRUCT_WALL);
  EXPECT_EQ(wall->portal, opening());
  EXPECT_EQ((opening()->flags >> 4) & 0xF, 0u) << "closed";
  EXPECT_TRUE(opening()->portalFlags2 & 2);
  EXPECT_TRUE(listedIn(0, wall) && listedIn(1, wall)) << "listed on both sides";
  int32_t objects = 0;
  for (int i = 0; i < 3; ++i) {
    LEVEL_OBJECT* o = character(listeners[i].x, 2);
    ASSERT_NE(o, nullptr);
    o->missionObject = test_support::missionRecordAddress(MT_OBJECT, i);
    ++objects;
  }
  const xmathVector in0{5, 1.5f, 0}, in1{15, 1.5f, 0};
  EXPECT_EQ(destructRoomWallBlocks(gRoomTable[0], &in0, &in1, nullptr, nullptr), 1);
  EXPECT_EQ(destructRoomWallBlocks(gRoomTable[1], &in1, &in0, nullptr, nullptr), 1);
  xmathVector hit{0, 0, 0};
  ASSERT_EQ(destructRoomWallBlocks(gRoomTable[0], &in0, &in1, &hit, nullptr), 1);
  EXPECT_NEAR(hit.x, 10.0f, 1e-3f);
  const LOS_ROOM_WALK* sight = losTraceRooms(0, &in0, &in1, 1, 1, 0);
  ASSERT_NE(sight, nullptr);
  EXPECT_EQ(sight->blocked, 1) << "line of sight stops at the wall";

  frame();
  const xmathVector blast{8.5f, 1.5f, 0};
  EXPECT_EQ(destructBlowUpInRadius(0, &blast, 2.0f), 0) << "only a wall broke";
  EXPECT_EQ(state(wall), DESTRUCT_BROKEN);
  EXPECT_EQ((opening()->flags >> 4) & 0xF, 1u) << "open";
  EXPECT_FALSE(opening()->portalFlags2 & 2);
  EXPECT_TRUE(wall->flags & LOBJ_OUT_OF_PLAY);
  EXPECT_EQ(gScriptExecutor.running, objects) << "once for each object of both rooms";
  // Listed on both sides, the wall is still taken once by one blast.
  EXPECT_EQ(destructRoomWallBlocks(gRoomTable[0], &in0, &in1, nullptr, nullptr), 0);
  sight = losTraceRooms(0, &in0, &in1, 1, 1, 0);
  EXPECT_EQ(sight->blocked, 0) << "and passes once it is gone";
  EXPECT_EQ(sight->count, 2);
  // Broken already: only a forced blast breaks it (and tells the scripts) again.
  EXPECT_EQ(destructBlowUpInRadius(0, &blast, 2.0f), 0);
  EXPECT_EQ(gScriptExecutor.running, objects);
  destructBlowUpInRadius(0, &blast, 2.0f, 1);
  EXPECT_EQ(gScriptExecutor.running, 2 * objects) << "a forced blast breaks it once more";
}

// A blast reaches a part whose centre lies exactly its radius away, not beyond; a locked part
// and the canteen piece are never broken by a radius blast (a direct blow-up still breaks the
// canteen).
TEST_F(Destructibles, ABlastReachesWhatLiesWithinItsRadius) {
  rooms();
  MissionWriter m = mission();
  addRecord(m, "WALL_BREAK_A", 0, 3.0f, 3.0f);
  addRecord(m, "DESTRUCTION_M3L1CANTEEN", 0, 7.0f, 3.0f);
  start(m);
  LEVEL_OBJECT* piece = recordObject(0, 0);
  LEVEL_OBJECT* canteen = recordObject(0, 1);
  ASSERT_NE(piece, nullptr);
  ASSERT_NE(canteen, nullptr);
  EXPECT_EQ(destructPartOf(piece)->partType, DESTRUCT_PIECE);
  EXPECT_EQ(state(canteen), DESTRUCT_BLAST_PROOF);
  const xmathVector centre = destructPartOf(piece)->centre;
  const xmathVector at{centre.x - 2.0f, centre.y, centre.z};
  // The nearest breakable of the types asked, within its height range.
  EXPECT_EQ(destructFindNearest(&at, 50.0f, 2, -10.0f, 10.0f), piece);
  EXPECT_EQ(destructFindNearest(&at, 50.0f, 4, -10.0f, 10.0f), nullptr) << "no floor part";
  EXPECT_EQ(destructFindNearest(&at, 50.0f, 2, 1.0f, 10.0f), nullptr) << "below the range";
  EXPECT_EQ(destructFindNearest(&at, 1.0f, 2, -10.0f, 10.0f), nullptr) << "too far";
  struct Case {
    float radius;
    int32_t locked;
    int16_t after;
  } cases[] = {{1.99f, 0, DESTRUCT_INTACT}, {2.0f, 1, DESTRUCT_INTACT}, {2.0f, 0, DESTRUCT_BROKEN}};
  for (const Case& c : cases) {
    destructSetBreakable(piece, !c.locked);
    destructBlowUpInRadius(0, &at, c.radius, 1);
    EXPECT_EQ(state(piece), c.after) << c.radius << " locked " << c.locked;
  }
  const xmathVector near{7.0f, 1.0f, 3.0f};
  destructBlowUpInRadius(0, &near, 5.0f, 1);
  EXPECT_EQ(state(canteen), DESTRUCT_BLAST_PROOF) << "proof against radius blasts";
  destructBlowUp(canteen, 0, nullptr);
  EXPECT_EQ(state(canteen), DESTRUCT_BROKEN);
  // The nearest breakable search passes over broken parts.
  EXPECT_EQ(destructFindNearest(&near, 50.0f, 0x7, -10.0f, 10.0f), nullptr);
}

// Floor parts: a character standing on one breaks it (it falls for ten seconds and goes) unless
// it is stand-proof; one dropping onto it waits until it stands; a blast breaks either.
TEST_F(Destructibles, FloorPartsGiveWayUnderCharactersAndBlasts) {
  rooms();
  MissionWriter m = mission();
  addFloorPart(m, 3, kWeakGroup, 1, 0);
  addFloorPart(m, 6, kProofGroup, 2, 1);
  start(m);
  LEVEL_OBJECT* weak = floorPart(1);
  LEVEL_OBJECT* proof = floorPart(2);
  ASSERT_NE(weak, nullptr);
  ASSERT_NE(proof, nullptr);
  EXPECT_EQ(destructPartOf(weak)->group, kWeakGroup);
  EXPECT_EQ(destructPartOf(proof)->standProof, 1);
  EXPECT_TRUE(listedIn(0, weak));

  LEVEL_OBJECT* onProof = character(6.5f, -1.5f);
  ASSERT_NE(onProof, nullptr);
  frames(3);
  EXPECT_EQ(state(proof), DESTRUCT_INTACT) << "stand-proof";
  EXPECT_FALSE(naviTriangleFlags(cellTriangle(6)) & NAVI_BROKEN);

  LEVEL_OBJECT* dropping = character(3.5f, -1.5f);
  ASSERT_NE(dropping, nullptr);
  dropping->topHeight = dropping->floorHeight + 2.0f;
  destructStandOnFloor(dropping, cellTriangle(3));
  EXPECT_EQ(state(weak), DESTRUCT_INTACT) << "still dropping";
  levelObjectSetHeights(dropping, 0.0f);  // landed
  frames(3);
  EXPECT_EQ(state(weak), DESTRUCT_BROKEN) << "stood on";
  EXPECT_TRUE(naviTriangleFlags(cellTriangle(3)) & NAVI_BROKEN);
  const float startHeight = weak->sceneObject->placement[gPrevMatrixBuffer & 1].m[13];
  frames(30);
  ASSERT_FALSE(weak->linkWord & LOBJ_LINK_DESTROYED);
  EXPECT_LT(weak->sceneObject->placement[gPrevMatrixBuffer & 1].m[13], startHeight - 1.0f) << "falling";
  frames(280);
  EXPECT_TRUE(floorPart(1) == nullptr || (weak->linkWord & LOBJ_LINK_DESTROYED)) << "gone after ten seconds";
  EXPECT_FALSE(listedIn(0, weak));

  const xmathVector over{6.5f, 0.5f, -1.5f};
  EXPECT_EQ(destructBlowUpInRadius(0, &over, 1.5f, 0, 0, 1), 0) << "placed floor parts skipped when asked";
  EXPECT_EQ(state(proof), DESTRUCT_INTACT);
  EXPECT_EQ(destructBlowUpInRadius(0, &over, 1.5f), 1) << "a floor group broke";
  EXPECT_EQ(state(proof), DESTRUCT_BROKEN);
  EXPECT_TRUE(naviTriangleFlags(cellTriangle(6)) & NAVI_BROKEN);
}

// A room lists 40 parts; the next is refused with its message. In mission 6 none is made.
TEST_F(Destructibles, ARoomListsFortyAndMissionSixNone) {
  rooms();
  MissionWriter m = mission();
  for (int i = 0; i < 41; ++i) addRecord(m, "WALL_BREAK_A", 0, 1.0f + 0.2f * float(i), -3.5f);
  gDebugText[0] = 0;
  start(m);
  int32_t n = 0;
  destructRoomPairs(gRoomTable[0], &n);
  EXPECT_EQ(n, DESTRUCT_ROOM_MAX);
  EXPECT_NE(std::strstr(gDebugText, "Too many blowup walls"), nullptr);

  restart();
  rooms();
  gMission = 6;
  MissionWriter six = mission();
  addWall(six);
  addFloorPart(six, 3, kWeakGroup, 1, 0);
  start(six);
  EXPECT_EQ(recordObject(0, 0), nullptr);
  EXPECT_EQ(floorPart(1), nullptr);
  EXPECT_FALSE(opening()->portalFlags2 & 2) << "no wall fills the opening";
}

}  // namespace
