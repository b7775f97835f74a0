// A soldier's walk from one room into the next: two rooms of floor plans stitched through a
// portal, a crate standing in the way, a soldier of a mission made by our writer who asks for a
// path to a point in the far room and runs it frame by frame through the control-state machine
// (his animation carrying him, the mesh keeping his floor and room).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIMOVE.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/statehooks.h"
#include "collision/collision.h"
#include "collision/navi.h"
#include "collision/navimove.h"
#include "collision/path_fixture.h"
#include "collision/pathfind.h"
#include "collision/portal.h"
#include "core/gamestate.h"
#include "level/Executor.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "render/object.h"
#include "render/scene_fixture.h"
#include "support/mission_fixture.h"

using navi_test::plan;
using path_test::Box;
using toollib::MissionWriter;

namespace {

int32_t stepPath(LEVEL_OBJECT* c, const CONTROL_STATE*) { return aiMoveFollowPathStep(c); }

enum : uint16_t { CB_PATH = 1, CB_COUNT };
const CS_CALLBACK kCallbacks[] = {
    {"none", CS_CB_NONE, {}, {}, {}, {}, {}, {}, {}},
    csStateCallback("stepPath", stepPath),
};
static_assert(sizeof(kCallbacks) / sizeof(kCallbacks[0]) == CB_COUNT);

// The run along a path (a fast state, stateFlags bit 11: the last point counts within 0.25)
// leaves for the stand when the path step answers that the path is done.
constexpr uint16_t kRunAnim = 1, kStandAnim = 2;
constexpr float kRunSpeed = 3.0f;  // units a second, straight ahead
extern const CONTROL_STATE sStand, sRun;
const CONTROL_TRANSITION tDone[] = {{&sStand, 0, 0, 0, {csCond(CSCOND_UPDATE_RESULT)}}};
const CONTROL_STATE sStand = {"stand", kStandAnim, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
const CONTROL_STATE sRun = {"run", kRunAnim, 0, 1, 1, tDone, 1, 0, CB_PATH, 0, nullptr, 1u << 11};
const CONTROL_STATE_DEF kDef = {"soldier", &sStand, 1.0f, 0, ~uint64_t(0), 0, 0, 0, 0, nullptr, nullptr, nullptr};

std::vector<std::string> cells(int columns, int rows) {
  return std::vector<std::string>(size_t(rows), std::string(size_t(columns), '.'));
}

// The soldier at (2, 8) in room 0 runs to (18, 2) in room 1 past the corner of the opening at
// (10, 4), with a crate in the way: in the far room, on the leg after the bend at the opening
// (a detour of a later leg, which marks the path); or in the near room, on the first leg (a
// detour of the first leg, which leaves the mark clear and ends the path at that leg's end).
struct WalkCase {
  const char* name;
  int16_t crateRoom;
  float crateX, crateZ;
  bool detourMark;
};

class SoldierPath : public path_test::PathTest {
 protected:
  void SetUp() override {
    PathTest::SetUp();
    controlStateClearList();
    controlStateUseCallbacks(kCallbacks, CB_COUNT);
    gFrameTime = 1.0f / 60;
    gWorldTime = 100;
    gAnimDefaultSpeed = 1;
    gAnimCurves = 1;
    gPlayerLevelObject = nullptr;
    body = std::make_unique<scene_test::OwnedModel>(scene_test::chain("soldier", 3, 1.0f, MODEL_FLAG_GROUND));
    toollib::AnimSpec run = scene_test::anim(kRunAnim, 1.0f, ANIM_FLAG_LOOPS);
    run.groundKeys = {{1.0f, 0, 0, kRunSpeed, 0}};
    run.totalMotion = {0, 0, kRunSpeed, 0};
    body->add(run);
    body->add(scene_test::anim(kStandAnim, 1.0f, ANIM_FLAG_LOOPS));
  }
  void TearDown() override {
    if (soldier.ai) pathfindFreePath(&soldier.ai->path);
    if (soldier.sceneObject) soldier.sceneObject->levelObject = nullptr;
    soldier = LEVEL_OBJECT{};
    ai = AI_DATA{};
    m = MissionWriter{};
    test_support::unloadMission();
    controlStateUseCallbacks(nullptr, 0);
    controlStateClearList();
    PathTest::TearDown();
  }

  // Room 0 (x 0..10, z 0..10) opens at x = 10 between z 0 and 4 into room 1, a hall from x 10
  // of that many cells, z 0..6, in cells of that side; the rooms' meshes are stitched and the
  // portal's path sides built.
  void buildRooms(float side, int hallColumns) {
    const int n = int(10 / side);
    const toollib::NaviFloorPlan pa = plan(cells(n, n), 0, 0, 0, side), pb = plan(cells(hallColumns, int(6 / side)), 10, 0, 0, side);
    toollib::NaviMeshSpec a = toollib::naviFromFloorPlan(pa), b = toollib::naviFromFloorPlan(pb);
    openToPortal(a, pa, true, 0, 4);
    openToPortal(b, pb, false, 0, 4);
    toollib::RoomModelSpec ra, rb;
    ra.portals.push_back(toollib::portalWallX(10, 0, 4, -1, 3, -1));
    rb.portals.push_back(toollib::portalWallX(10, 0, 4, -1, 3, 1));
    A = meshRoom(0, a, ra);
    B = meshRoom(1, b, rb);
    ASSERT_TRUE(A && B);
    naviLinkLevelGroupRooms(nullptr);
    const int opening = int(2 / side), wall = int(7 / side);
    ASSERT_EQ(tri(A, a.planTriangle(n - 1, opening, 0))->next[1], tri(B, b.planTriangle(0, opening, 1)))
        << "the rooms are stitched";
    EXPECT_EQ(tri(A, a.planTriangle(n - 1, wall, 0))->next[1], nullptr) << "a wall beside the opening";
    markWallTriangles(A);
    markWallTriangles(B);
    pathfindBuildPortalSides(A);
    pathfindBuildPortalSides(B);
  }

  // The soldier of the mission (his mission object carrying trigger 34), standing in room 0.
  void makeSoldier(float x, float z) {
    m.groups.push_back({"rooms", -1});
    m.rooms.push_back({"navroom0", 0});
    m.rooms.push_back({"navroom1", 0});
    m.types.push_back({"soldier", 0, 100, 100.0f, 0, -1});
    const int32_t object = m.addObject(x, 0, z, 0);
    m.characters.push_back({"soldier", 0, object, 0});
    toollib::ScriptAsm code;
    code.ret();
    const int32_t script = m.addScript(code);
    m.triggers.push_back({{MT_OBJECT, object}, script, 34, {}, 1, 0, -1});
    arrivedTrigger = int32_t(m.triggers.size()) - 1;
    ASSERT_TRUE(test_support::loadMission(m));
    soldier.ai = &ai;
    soldier.objClass = 0;  // a character
    soldier.radius = ai.pushRadius;
    soldier.missionEntry = test_support::missionRecordAddress(MT_CHARACTER, 0);
    soldier.missionObject = test_support::missionRecordAddress(MT_OBJECT, object);
    SCENE_OBJECT* so = objectCreate(&scene, &body->model, nullptr);
    ASSERT_NE(so, nullptr);
    so->seenByCameras = 1;
    so->flags |= 0x30000;
    so->levelObject = &soldier;
    so->room = 0;
    soldier.sceneObject = so;
    for (xmathMatrix& p : so->placement) xmathTranslationMatrix(&p, x, 0, z);
    controlStateInit(&soldier, &kDef);
    controlStateSet(&soldier, &sStand, 0);
  }
  xmathVector position() const {
    const xmathMatrix& p = soldier.sceneObject->placement[gPrevMatrixBuffer & 1];
    return {p.m[12], p.m[13], p.m[14]};
  }
  // One game frame for the soldier: the matrix copies swap, his animations run (the run's
  // ground motion), his control state steps and moves him, the mesh pass keeps his floor and
  // room, and the script executor runs the triggers fired.
  void frame() {
    ++gFrameCount;
    gWorldTime += gFrameTime;
    gMatrixBuffer ^= 1;
    gPrevMatrixBuffer ^= 1;
    soldier.sceneObject->flags |= 0x30000;
    objectFrameUpdate(soldier.sceneObject, gFrameTime);
    controlStateUpdate(&soldier);
    naviUpdateObjectOnMesh(&soldier);
    // The level objects' portal probe that moves a walker into the room beyond is not built yet;
    // the collision core's own room update of an object stands in for it.
    const xmathVector at = position();
    collisionUpdateObjectRoom(&soldier, &at);
    executorStepAll(&gScriptExecutor);
  }
  // Whether the trigger fired since the last look (its fired mark is cleared again).
  bool fired(int32_t t) {
    const uint32_t at = uint32_t(missionRecord(gMissionRoot, MT_TRIGGER, t)) + 16;
    const uint32_t flags = missionU32(gMissionRoot, at);
    missionPut32(gMissionRoot, at, flags & ~0x8u);
    return (flags & 0x8) != 0;
  }
  static std::string stateName(const LEVEL_OBJECT* o) {
    return o->ai && o->ai->currentState ? o->ai->currentState->name : "(none)";
  }
  // Whether a leg from `from` through the path's points passes through the box grown by margin.
  static int32_t legThrough(Box* b, xmathVector from, const PATH_RESULT& path, float margin) {
    for (int i = 0; i < path.count; ++i) {
      const xmathVector to = path.points[i].position;
      xmathVector p, n;
      if (pathfindSegmentVsObjectBox(&b->object, &from, &to, margin, &p, &n)) return i;
      from = to;
    }
    return -1;
  }
  // Whether (x, z) lies inside the box grown by margin.
  static bool inside(const Box* b, float x, float z, float margin) {
    const float cx = b->scene.placement[0].m[12], cz = b->scene.placement[0].m[14];
    return std::fabs(x - cx) < b->half + margin && std::fabs(z - cz) < b->half + margin;
  }

  // The soldier at (2, 8) in room 0 asks for a path to the case's goal and runs it.
  void walk(const WalkCase& c);

  ROOM* A = nullptr;
  ROOM* B = nullptr;
  MissionWriter m;
  int32_t arrivedTrigger = -1;
  std::unique_ptr<scene_test::OwnedModel> body;
  LEVEL_OBJECT soldier;
  AI_DATA ai;
};

void SoldierPath::walk(const WalkCase& c) {
  buildRooms(1.0f, 10);
  Box* crate = placeBox(c.crateRoom, c.crateX, c.crateZ, 0.5f, 1.0f);
  const xmathVector start{2.0f, 0, 8.0f}, goal{18.0f, 0, 2.0f};
  makeSoldier(start.x, start.z);

  ASSERT_EQ(pathfindPathToPoint(&soldier, &goal, 1, &ai.routeFollow), 1);
  const PATH_RESULT& path = ai.path;
  ASSERT_GT(path.count, 0);
  EXPECT_EQ(path.status, PATH_STATUS_BUILT);
  EXPECT_EQ(ai.routeFollow.routeState, -1) << "the route-follow record follows the path";
  std::string points;
  for (int i = 0; i < path.count; ++i)
    points += "(" + std::to_string(path.points[i].position.x) + ", " + std::to_string(path.points[i].position.z) + ") ";
  SCOPED_TRACE(points);
  const PATH_POINT& last = path.points[path.count - 1];
  EXPECT_FALSE(path.pathFlags & PATH_PORTAL_ROUTE) << "16 away: the mesh search crosses the portal";
  EXPECT_EQ(bool(path.pathFlags & PATH_DETOUR), c.detourMark);
  EXPECT_GT(path.count, 1) << "bent at the opening's corner and around the crate";
  if (c.detourMark) {
    bool farSide = false;
    for (int i = 0; i + 1 < path.count; ++i)
      if (path.points[i].triangle && naviRoomOf(path.points[i].triangle) == 1) farSide = true;
    EXPECT_TRUE(farSide) << "a point before the last lies beyond the portal";
    EXPECT_NEAR(last.position.x, goal.x, 1e-4f);
    EXPECT_NEAR(last.position.z, goal.z, 1e-4f);
  } else {
    // The detour replaces the path from the blocked leg on: it ends where that leg ended, by the
    // opening, and the path asked for there leads on through the portal.
    ASSERT_NE(last.triangle, nullptr);
    EXPECT_EQ(naviRoomOf(last.triangle), 0);
    EXPECT_GT(last.position.x, 8.0f);
  }
  // No leg passes through the crate's box grown by the soldier's radius.
  EXPECT_EQ(legThrough(crate, start, path, ai.pushRadius), -1);

  // The run, frame by frame, until he stands (or 20 seconds).
  controlStateSet(&soldier, &sRun, 0);
  std::vector<std::string> states = {stateName(&soldier)};
  std::vector<int32_t> rooms = {soldier.sceneObject->room};
  int frames = 0, arrivedAt = -1, repaths = 0;
  const PATH_POINT* lastPoints = ai.path.points;
  xmathVector from = position();
  float nearest = 1e9f;
  for (; frames < 1200 && stateName(&soldier) != "stand"; ++frames) {
    frame();
    const xmathVector at = position();
    EXPECT_FALSE(inside(crate, at.x, at.z, 0.0f)) << "frame " << frames << " at " << at.x << ", " << at.z;
    nearest = std::fmin(nearest, std::fmax(std::fabs(at.x - c.crateX), std::fabs(at.z - c.crateZ)) - crate->half);
    if (states.back() != stateName(&soldier)) states.push_back(stateName(&soldier));
    if (rooms.back() != soldier.sceneObject->room) rooms.push_back(soldier.sceneObject->room);
    // Each new path he asks for on the way (a second on one point re-paths) keeps clear of it.
    if (ai.path.points != lastPoints) {
      lastPoints = ai.path.points;
      ++repaths;
      EXPECT_EQ(legThrough(crate, from, ai.path, ai.pushRadius), -1) << "the path asked for at frame " << frames;
    }
    from = at;
    if (fired(arrivedTrigger)) {
      EXPECT_EQ(arrivedAt, -1) << "trigger 34 fires once";
      arrivedAt = frames;
    }
  }
  const xmathVector end = position();
  EXPECT_EQ(stateName(&soldier), "stand") << "stopped after " << frames << " frames at " << end.x << ", " << end.z;
  EXPECT_EQ(states, (std::vector<std::string>{"run", "stand"}));
  EXPECT_EQ(rooms, (std::vector<int32_t>{0, 1})) << "his room changed at the portal";
  EXPECT_LE(std::hypot(end.x - goal.x, end.z - goal.z), 1.0f) << end.x << ", " << end.z;
  EXPECT_EQ(arrivedAt, frames - 1) << "trigger 34 Pathfinding reached destination, in the frame he stopped";
  EXPECT_GT(nearest, 0.0f);
  EXPECT_GT(repaths, 0) << "the checks of the new paths ran";
}

TEST_F(SoldierPath, ASoldiersPathCrossesThePortalBendsAroundACrateAndEndsAtTheGoal) {
  const WalkCase cases[] = {
      {"a crate in the far room", 1, 14.0f, 2.6f, true},
      {"a crate in the near room", 0, 5.5f, 5.7f, false},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    walk(c);
  }
}

}  // namespace
