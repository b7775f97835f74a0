// Route following through the state runner: routes of a mission made by our writer, with their
// points, assignments and triggers; paths from the path search over a floor plan of room 0.
#include <gtest/gtest.h>

#include "support/lone_piece.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIMOVE.h"
#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/aimoveneeds.h"
#include "ai/stateaineeds.h"
#include "collision/roomneeds.h"
#include "ai/statehooks.h"
#include "collision/collide.h"
#include "collision/navi.h"
#include "collision/pathfind.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "core/gamestate.h"
#include "core/pending.h"
#include "core/platform/vyx/plat.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "naviwriter.h"
#include "render/model.h"
#include "render/object.h"
#include "roommodelwriter.h"
#include "state_runner.h"
#include "support/calls.h"
#include "support/fatal.h"
#include "support/mission_fixture.h"
#include "floor_room.h"
#include "room_graph.h"

using toollib::MissionRef;
using toollib::MissionWriter;

namespace {
int32_t stepRoute(LEVEL_OBJECT* c, const CONTROL_STATE*) { return aiMoveStepRoute(c); }
int32_t stepPath(LEVEL_OBJECT* c, const CONTROL_STATE*) { return aiMoveFollowPathStep(c); }

enum : uint16_t { CB_ROUTE = 1, CB_PATH, CB_COUNT };
const CS_CALLBACK kCallbacks[] = {
    {"none", CS_CB_NONE, {}, {}, {}, {}, {}, {}, {}},
    csStateCallback("stepRoute", stepRoute),
    csStateCallback("stepPath", stepPath),
};
static_assert(sizeof(kCallbacks) / sizeof(kCallbacks[0]) == CB_COUNT);

extern const CONTROL_STATE sStand, sRoute, sPath, sFastPath;
const CONTROL_TRANSITION tDone[] = {{&sStand, 0, 0, 0, {csCond(CSCOND_UPDATE_RESULT)}}};
const CONTROL_STATE sStand = {"stand", 1, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
// A route state (stateFlags bit 15) and two path states, one of them fast (bit 11).
const CONTROL_STATE sRoute = {"route", 1, 0, 1, 1, tDone, 1, 0, CB_ROUTE, 0, nullptr, 1u << 15};
const CONTROL_STATE sPath = {"path", 1, 0, 1, 1, tDone, 1, 0, CB_PATH, 0, nullptr, 0};
const CONTROL_STATE sFastPath = {"fastPath", 1, 0, 1, 1, tDone, 1, 0, CB_PATH, 0, nullptr, 1u << 11};
const CONTROL_STATE_DEF kDef = {"walker", &sStand, 1.0f, 0, ~uint64_t(0), 0, 0, 0, 0, nullptr, nullptr, nullptr};

// A floor of 1 m cells from (x0, z0): rows along +z, '.' floor, '#' none.
struct FloorPlan {
  std::vector<std::string> rows;
  float x0 = 0, z0 = 0;
};
// The open floor most tests walk on: x -3..15, z -4..6.
FloorPlan openFloor() { return {std::vector<std::string>(10, std::string(18, '.')), -3, -4}; }

class RouteTest : public state_test::StateRunner {
 protected:
  void SetUp() override {
    StateRunner::SetUp();
    controlStateUseCallbacks(kCallbacks, CB_COUNT);
    animation(1, 1.0f, true);
    roomInit();
    gWorldTime = 100;
    gPathState = 0;
    pathfindInit();
    m.groups.push_back({"routes", -1});
    m.rooms.push_back({"routes", 0});
    m.types.push_back({"", 0, 100, 100.0f, 0, -1});
    walkerObject = m.addObject(0, 0, 0, 0);
    m.characters.push_back({"walker", 0, walkerObject, 0});
    toollib::ScriptAsm code;
    code.ret();
    script = m.addScript(code);
  }
  void TearDown() override {
    gPathOwner = nullptr;
    clearRoom();
    for (auto& c : characters) aiFreePathPoints(&c->object);
    test_support::unloadMission();
    dropFloor();
    StateRunner::TearDown();
    // The rooms' scene objects are reaped with the scene: only then do their models go.
    floorRoom.release();
  }
  // Builds room 0 with the floor plan as its navigation mesh (replacing any floor before).
  void floor(const FloorPlan& plan) { floorRoom.build(&scene, plan.rows, plan.x0, plan.z0); }
  void dropFloor() { floorRoom.drop(); }
  // Whether a path query ran since the last look: each one not refused stamps the asker's record
  // with the world time, which the look moves on past the throttle's two seconds.
  bool searched(LEVEL_OBJECT* o) {
    const bool ran = o->ai->lastPathTime == gWorldTime;
    gWorldTime += 10;
    return ran;
  }
  // A crate's model: a box 1 across and 2 high.
  void crateBox() {
    COLLISION_DEF box;
    box.type = 0;
    box.min = {-0.5f, -1, -0.5f}, box.max = {0.5f, 2, 0.5f};
    box.sphereCentre = {0, 0.5f, 0};
    box.sphereRadius = 1.8f;
    collisionDefAttach(&crateModel, box);
  }
  void clearRoom() {
    if (ROOM* r = roomGet(0)) r->objectCount = 0;
    collisionDefDetach(&crateModel);
  }
  // Lists an object in room 0 at a point, on the crate's model.
  void standInTheWay(LEVEL_OBJECT* o, float x, float z) {
    SCENE_OBJECT* so = o->sceneObject;
    so->model = &crateModel;
    so->room = 0;
    for (xmathMatrix& m : so->placement) xmathTranslationMatrix(&m, x, 0, z);
    ROOM* r = roomGet(0);
    r->objects[r->objectCount++] = o;
  }
  MODEL crateModel;

  // A route of points along x at z = 0, each with an object of its own and trigger 27 on it.
  int32_t route(const std::vector<float>& xs, int16_t shortest = 0, int16_t longest = 0, int16_t pause = 0) {
    MissionWriter::Route r;
    for (float x : xs) {
      MissionWriter::RoutePoint p;
      p.position[0] = x;
      p.object = m.addObject(x, 0, 0, 0);
      p.wait = x * 0.5f;
      m.triggers.push_back({{MT_OBJECT, p.object}, script, 27, {}, 1, 0, -1});
      pointTriggers.push_back(int32_t(m.triggers.size()) - 1);
      r.points.push_back(p);
    }
    r.shortest = shortest, r.longest = longest, r.pause = pause;
    m.routes.push_back(r);
    return int32_t(m.routes.size()) - 1;
  }
  // Loads the mission and makes the walker: its mission records and the triggers 3 and 34.
  LEVEL_OBJECT* load() {
    if (!floorRoom.built()) floor(openFloor());
    m.triggers.push_back({{MT_OBJECT, walkerObject}, script, 3, {}, 1, 0, -1});
    endTrigger = int32_t(m.triggers.size()) - 1;
    m.triggers.push_back({{MT_OBJECT, walkerObject}, script, 34, {}, 1, 0, -1});
    arrivedTrigger = int32_t(m.triggers.size()) - 1;
    if (!test_support::loadMission(m)) return nullptr;
    LEVEL_OBJECT* o = character(&kDef, "walker");
    o->missionEntry = test_support::missionRecordAddress(MT_CHARACTER, 0);
    o->missionObject = test_support::missionRecordAddress(MT_OBJECT, walkerObject);
    o->sceneObject->room = 0;  // on room 0's floor
    settle();
    return o;
  }
  // Frees the walkers' paths, drops them and unloads the mission.
  void dropWalkers() {
    for (auto& c : characters) aiFreePathPoints(&c->object);
    clearCharacters();
    test_support::unloadMission();
  }
  uint8_t* routeRecord(int32_t i) { return static_cast<uint8_t*>(test_support::missionRecordAddress(MT_ROUTE, i)); }
  uint8_t* entry(int32_t k) {
    const int64_t c = missionRecord(gMissionRoot, MT_CHARACTER, 0);
    return missionAddress(gMissionRoot, missionPointer(gMissionRoot, uint32_t(c) + 12) + 8 * k);
  }
  // Whether the trigger fired since the last look (its fired mark is cleared again).
  bool fired(int32_t t) {
    const uint32_t at = uint32_t(missionRecord(gMissionRoot, MT_TRIGGER, t)) + 16;
    const uint32_t flags = missionU32(gMissionRoot, at);
    missionPut32(gMissionRoot, at, flags & ~0x8u);
    return (flags & 0x8) != 0;
  }
  static void placeAt(LEVEL_OBJECT* o, float x, float z) {
    for (xmathMatrix& p : o->sceneObject->placement) {
      p.m[12] = x;
      p.m[13] = 0;
      p.m[14] = z;
    }
  }
  void frame(int n = 1) {
    for (int k = 0; k < n; ++k) {
      step(1);
      executorStepAll(&gScriptExecutor);
    }
  }
  MissionWriter m;
  int32_t walkerObject = 0, script = 0, endTrigger = -1, arrivedTrigger = -1;
  std::vector<int32_t> pointTriggers;
  ai_test::FloorRoom floorRoom{"routefloor"};
};

// Points between the first and the last count only when passed; the first and the last count
// within the radius; each point reached fires its trigger 27, the end fires 3 and the route
// state leaves on the step's answer.
TEST_F(RouteTest, MiddlePointsCountOnlyWhenPassed) {
  const int32_t r = route({0, 4, 8, 12});
  LEVEL_OBJECT* o = load();
  ASSERT_NE(o, nullptr);
  placeAt(o, -0.5f, 0);
  o->ai->routeFollow.route = routeRecord(r);
  const AI_ROUTE_START start{o->missionEntry, nullptr, 0};
  ASSERT_TRUE(aiMoveStartRoute(o, &start));
  controlStateSet(o, &sRoute, 0);
  struct Case {
    float x, z;
    int16_t index;  // the target point after the frame
    int32_t firedPoint;  // the point whose trigger fired, -1 none
  } cases[] = {
      {-0.5f, 0, 1, 0},   // the first point counts within 1.5
      {3.0f, 0.3f, 1, -1},  // a middle point 1.0 away but not passed
      {3.9f, 0, 1, -1},
      {4.1f, 0, 2, 1},    // passed
      {7.2f, 0, 2, -1},
      {8.05f, 0.5f, 3, 2},
      {10.8f, 0, 4, 3},   // the last point counts within 1.5: the route ends
  };
  for (const Case& c : cases) {
    placeAt(o, c.x, c.z);
    frame();
    EXPECT_EQ(o->ai->routeFollow.pointIndex, c.index) << c.x;
    for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(fired(pointTriggers[size_t(p)]), p == c.firedPoint) << c.x << " point " << p;
  }
  EXPECT_TRUE(fired(endTrigger)) << "trigger 3 End of Path";
  EXPECT_TRUE(o->stateFlags & (1u << 31));
  frame();
  EXPECT_EQ(stateName(o), "stand") << "without assignments the route's end is the step's answer";
  EXPECT_FLOAT_EQ(o->ai->routeFollow.pointWait, 6.0f) << "the wait of the last point reached";
}

// Assignments: a repeat count runs its route that many times before the next assignment; after
// the last the first starts again; 0 repeats for ever.
TEST_F(RouteTest, AssignmentsRepeatAndGoRound) {
  struct Case {
    uint16_t repeatsA, repeatsB;
    std::vector<int32_t> routes;  // the route current after each end
  } cases[] = {
      {2, 1, {0, 1, 0, 0, 1, 0}},
      {1, 1, {1, 0, 1, 0, 1, 0}},
      {0, 1, {0, 0, 0, 0, 0, 0}},
  };
  const int32_t a = route({0}), b = route({20});
  m.assignments.push_back({0, a, 0, 7});
  m.assignments.push_back({0, b, 0, 9});
  for (const Case& c : cases) {
    m.assignments[0].repeats = c.repeatsA;
    m.assignments[1].repeats = c.repeatsB;
    dropWalkers();
    m.triggers.resize(size_t(pointTriggers.back()) + 1);
    LEVEL_OBJECT* o = load();
    ASSERT_NE(o, nullptr);
    const AI_ROUTE_START start{o->missionEntry, entry(0), 0};
    ASSERT_TRUE(aiMoveStartRoute(o, &start));
    EXPECT_EQ(o->ai->routeFollow.repeatsLeft, c.repeatsA);
    controlStateSet(o, &sRoute, 0);
    std::vector<int32_t> seen;
    for (int k = 0; k < 6; ++k) {
      const int32_t now = o->ai->routeFollow.route == routeRecord(a) ? a : b;
      placeAt(o, now == a ? 0.0f : 20.0f, 0.5f);
      frame();
      ASSERT_TRUE(fired(endTrigger)) << "route end " << k;
      EXPECT_EQ(o->ai->routeFollow.endWait, now == a ? 7 : 9) << "the ended assignment's wait";
      seen.push_back(o->ai->routeFollow.route == routeRecord(a) ? a : b);
    }
    EXPECT_EQ(seen, c.routes) << c.repeatsA << " " << c.repeatsB;
    EXPECT_EQ(stateName(o), "route") << "an assignment list keeps the route state going";
  }
}

// At a route's end on the first assignment, a reinforcement (stateFlags bit 8) that hunts stops.
TEST_F(RouteTest, AHuntingReinforcementStopsAtTheEndOfItsFirstAssignment) {
  const int32_t a = route({0});
  m.assignments.push_back({0, a, 0, 0});
  LEVEL_OBJECT* o = load();
  ASSERT_NE(o, nullptr);
  const AI_ROUTE_START start{o->missionEntry, entry(0), 0};
  ASSERT_TRUE(aiMoveStartRoute(o, &start));
  o->stateFlags |= 1u << 8;
  o->ai->alertLevel = HUNTING;
  controlStateSet(o, &sRoute, 0);
  frame();
  EXPECT_EQ(stateName(o), "stand");
}

// Random pauses: equal intervals give exactly 60 x the interval; otherwise whole seconds from the
// shortest up to below the longest; no pause length gives -1 for both.
TEST_F(RouteTest, PauseCountdowns) {
  struct Case {
    int16_t shortest, longest, pause;
    int16_t low, high;  // the countdown's range
  } cases[] = {{3, 3, 2, 180, 180}, {2, 5, 1, 120, 240}, {2, 5, 0, -1, -1}, {0, 0, 4, -1, -1}};
  for (const Case& c : cases) route({0}, c.shortest, c.longest, c.pause);
  ASSERT_TRUE(test_support::loadMission(m));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    for (int draw = 0; draw < 20; ++draw) {
      aiMovePickRouteWait(routeRecord(int32_t(i)));
      const int16_t countdown = aiRouteI16(routeRecord(int32_t(i)), 18);
      EXPECT_GE(countdown, c.low) << i;
      EXPECT_LE(countdown, c.high) << i;
      EXPECT_EQ(countdown % 60 == 0 || countdown == -1, true) << countdown;
      EXPECT_EQ(aiRouteI16(routeRecord(int32_t(i)), 20), -1) << "the wait left";
    }
  }
}

// Path requests: bit 16 gives a one-point path without a search and is cleared; a path that is
// neither partial nor cut and ends 2.5 or more short answers 0 but is followed.
FloorPlan pocketFloor() {
  // A 12 x 12 pocket, a wall row, and a strip the pocket does not reach: a search from the
  // pocket to the strip floods it until its budget runs out.
  FloorPlan f{std::vector<std::string>(12, std::string(12, '.')), -3, -4};
  f.rows.push_back(std::string(12, '#'));
  f.rows.push_back(std::string(12, '.'));
  return f;
}
TEST_F(RouteTest, PathRequests) {
  LEVEL_OBJECT* o = load();
  ASSERT_NE(o, nullptr);
  placeAt(o, 0, 0);
  const xmathVector goal{10, 0, 0};
  o->stateFlags |= 1u << 16;
  searched(o);
  EXPECT_EQ(aiRequestPathToPoint(o, &goal, 0, nullptr), 1);
  EXPECT_FALSE(searched(o));
  EXPECT_EQ(o->ai->path.count, 1);
  EXPECT_FLOAT_EQ(o->ai->path.points[0].position.x, 10.0f);
  EXPECT_FALSE(o->stateFlags & (1u << 16));
  EXPECT_EQ(o->ai->routeFollow.routeState, -1);
  EXPECT_EQ(o->ai->routeFollow.assignmentIndex, 0xFF);

  struct Case {
    const char* name;
    FloorPlan plan;
    xmathVector goal;
    uint8_t flags;   // the path's flags among partial and cut
    bool short_;     // the path ends 2.5 or more short of the goal
    int32_t answer;
  } cases[] = {
      {"reached", openFloor(), {10, 0, 0}, 0, false, 1},
      // the floor ends at x = 7: the path ends on the triangle nearest the goal, over 3 short
      {"ends short", {std::vector<std::string>(10, std::string(10, '.')), -3, -4}, {10.5f, 0, 0}, 0, true, 0},
      {"partial", pocketFloor(), {0, 0, 9.5f}, PATH_PARTIAL, true, 1},
      // a corridor of 60 triangles: the chain is cut to its first 26
      {"cut", {{std::string(30, '.')}, -1, -0.5f}, {28.5f, 0, 0}, PATH_CUT, true, 1},
  };
  for (const Case& c : cases) {
    floor(c.plan);
    o->floor = nullptr;
    o->ai->routeFollow.stuck = 0;
    EXPECT_EQ(aiRequestPathToPoint(o, &c.goal, 0, nullptr), c.answer) << c.name;
    EXPECT_TRUE(searched(o)) << c.name << ": the next request searches again";
    ASSERT_GT(o->ai->path.count, 0) << c.name << ": the record follows the path whatever the answer";
    EXPECT_EQ(o->ai->path.pathFlags & (PATH_PARTIAL | PATH_CUT), c.flags) << c.name;
    const xmathVector last = o->ai->path.points[o->ai->path.count - 1].position;
    EXPECT_EQ(suppApproxPointDistance(&last, &c.goal) >= 2.5f, c.short_) << c.name;
    EXPECT_EQ(o->ai->routeFollow.stuck, 0) << c.name;
  }
  // A start with no floor at all gives no path.
  dropFloor();
  EXPECT_EQ(aiRequestPathToPoint(o, &goal, 0, nullptr), 0);
  EXPECT_EQ(o->ai->path.count, 0);
  EXPECT_EQ(o->ai->routeFollow.stuck, 1) << "a failed request marks the record stuck";
}

// A character that gains nothing in its first second on a point is stuck; the path step then
// re-paths only when the goal is more than 2.5 away, and otherwise reports arrival (trigger 34).
TEST_F(RouteTest, AStallRepathsOnlyBeyondTwoAndAHalf) {
  struct Case {
    float goalX;
    bool repath;
    const char* state;  // after the stall
  } cases[] = {{3.0f, true, "path"}, {2.0f, false, "stand"}};
  for (const Case& c : cases) {
    dropWalkers();
    m.triggers.clear();
    LEVEL_OBJECT* o = load();
    ASSERT_NE(o, nullptr);
    placeAt(o, 0, 0);
    const xmathVector goal{c.goalX, 0, 0};
    // Over open floor the path leads to the goal, out of reach of a walker that does not move.
    ASSERT_EQ(aiRequestPathToPoint(o, &goal, 0, nullptr), 1);
    searched(o);
    controlStateSet(o, &sPath, 0);
    frame(59);
    EXPECT_EQ(o->ai->routeFollow.stuck, 0) << "not yet a second on the point";
    EXPECT_FALSE(searched(o));
    frame(2);
    EXPECT_EQ(searched(o), c.repath) << c.goalX;
    EXPECT_EQ(stateName(o), c.state) << c.goalX;
    EXPECT_EQ(fired(arrivedTrigger), !c.repath) << "trigger 34 Pathfinding reached destination";
  }
}

// Frames shorter than a tick still add up to a second on the point (8 ms frames: 0.48 ticks
// each): the stall is noticed after a second, and the path step asks for a new path.
TEST_F(RouteTest, ShortFramesStillCountTimeOnAPoint) {
  LEVEL_OBJECT* o = load();
  ASSERT_NE(o, nullptr);
  placeAt(o, 0, 0);
  const xmathVector goal{8, 0, 0};
  ASSERT_EQ(aiRequestPathToPoint(o, &goal, 0, nullptr), 1);
  searched(o);
  gFrameTime = 0.008f;
  ROUTE_FOLLOW* rf = &o->ai->routeFollow;
  int frames = 0;
  bool again = false;
  while (!again && frames < 400) {
    aiMoveFollowPath(o, &o->sceneObject->placement[gMatrixBuffer & 1], &o->sceneObject->placement[gPrevMatrixBuffer & 1],
                     rf);
    ++frames;
    again = o->ai->lastPathTime == gWorldTime;
  }
  EXPECT_TRUE(again);
  EXPECT_NEAR(frames * 0.008f, 1.0f, 0.01f) << "a re-path after one second on the point";
  EXPECT_EQ(rf->ticksAtPoint, 0) << "the new path starts its own count";
}

// The 65th AI block gets the ordinal of the first; ordinals run 0..63.
TEST_F(RouteTest, OrdinalsWrapAfterSixtyFour) {
  gAiOrdinalCounter = 5;
  std::vector<LEVEL_OBJECT> objects(65);
  for (LEVEL_OBJECT& o : objects) aiMoveAssignOrdinal(&o);
  EXPECT_EQ(objects[64].aiOrdinal, objects[0].aiOrdinal);
  for (size_t i = 1; i < objects.size(); ++i) {
    EXPECT_LT(objects[i].aiOrdinal, 64);
    EXPECT_EQ(objects[i].aiOrdinal, (objects[i - 1].aiOrdinal + 1) & 63);
  }
}

// Mission data: a route without points, with a count of 0, with a point in no room or with a
// point that is not finite is refused on its own at load (the mission still loads); a character
// started on it stands, with its name logged.
TEST_F(RouteTest, BrokenRoutesAreRefusedAtLoadAndTheCharacterStands) {
  const int32_t sound = route({0, 4});
  MissionWriter::Route none;
  none.count = 2;
  m.routes.push_back(none);
  MissionWriter::Route zero = m.routes[size_t(sound)];
  zero.count = 0;
  m.routes.push_back(zero);
  MissionWriter::Route room = m.routes[size_t(sound)];
  room.points[1].room = 5;
  m.routes.push_back(room);
  MissionWriter::Route nan = m.routes[size_t(sound)];
  nan.points[0].position[2] = std::nanf("");
  m.routes.push_back(nan);
  MissionWriter::Route inf = m.routes[size_t(sound)];
  inf.points[1].position[0] = INFINITY;
  m.routes.push_back(inf);
  for (int32_t r = 1; r <= 5; ++r) m.assignments.push_back({0, r, 1, 0});
  LEVEL_OBJECT* o = load();
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(gMissionRoot->routeRefused.size(), 6u);
  EXPECT_FALSE(aiRouteIsRefused(routeRecord(sound)));
  for (int32_t r = 1; r <= 5; ++r) {
    EXPECT_TRUE(aiRouteIsRefused(routeRecord(r))) << r;
    EXPECT_NE(aiRouteCheck(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_ROUTE, r))), nullptr) << r;
  }
  for (int32_t k = 0; k < 5; ++k) {
    const AI_ROUTE_START start{o->missionEntry, entry(k), k};
    std::memset(gDebugText, 0, sizeof gDebugText);
    EXPECT_FALSE(aiMoveStartRoute(o, &start)) << k;
    EXPECT_NE(std::string(gDebugText).find("char walker has no valid path"), std::string::npos) << gDebugText;
    controlStateSet(o, &sRoute, 0);
    placeAt(o, 30, 30);
    frame();
    EXPECT_EQ(stateName(o), "stand") << "the route ends at once";
  }
  // A null route pointer in an assignment is refused the same way, without reading anything.
  o->ai->routeFollow.route = nullptr;
  const AI_ROUTE_START nothing{o->missionEntry, nullptr, 0};
  EXPECT_FALSE(aiMoveStartRoute(o, &nothing));
}

// A path with no points to aim at is a program fault.
TEST_F(RouteTest, AimingAtAnEmptyPathIsAFailedCheck) {
  LEVEL_OBJECT* o = load();
  ASSERT_NE(o, nullptr);
  EXPECT_FATAL(aiMoveAimAtPoint(o, &o->ai->routeFollow), "invalid ai pathfinding path");
}

// Collision notices: the flag bits always; the blocked bit unless the other is the player; a
// touched object with a kind record sets worldFlags bit 0; route states lose their facing.
TEST_F(RouteTest, CollisionNotices) {
  LEVEL_OBJECT* o = load();
  ASSERT_NE(o, nullptr);
  LEVEL_OBJECT hero, crate;
  int kind = 0;
  crate.kindData = &kind;
  gPlayerLevelObject = &hero;
  struct Case {
    LEVEL_OBJECT* other;
    bool blocked, touchedKind;
  } cases[] = {{nullptr, true, false}, {&hero, false, false}, {&crate, true, true}};
  controlStateSet(o, &sRoute, 0);
  for (const Case& c : cases) {
    o->flags = 0, o->stateFlags = 0, o->worldFlags = 0;
    o->ai->routeFollow.facingDone = 1;
    aiMoveNotifyCollision(o, c.other, 0x800);
    EXPECT_EQ(o->flags & 0x800, 0x800u);
    EXPECT_EQ((o->stateFlags >> 20) & 1, c.blocked ? 1u : 0u);
    EXPECT_EQ(o->worldFlags & 1, c.touchedKind ? 1u : 0u);
    EXPECT_EQ(o->ai->routeFollow.facingDone, 0);
  }
  gPlayerLevelObject = nullptr;
}

FloorPlan walledFloor() {
  // The open floor with a wall across it at x 2..3.
  FloorPlan f = openFloor();
  for (std::string& row : f.rows) row[5] = '#';
  return f;
}
// The straight walk: true without a floor; the floor walk must reach its end unblocked; with
// objects, only the player (or an object of a class not asked about) may stand on the segment.
TEST_F(RouteTest, StraightWalks) {
  LEVEL_OBJECT* o = load();
  ASSERT_NE(o, nullptr);
  LEVEL_OBJECT hero, crate, other;
  SCENE_OBJECT heroObject, crateObject, otherObject;
  hero.sceneObject = &heroObject, crate.sceneObject = &crateObject, other.sceneObject = &otherObject;
  hero.collideClass = crate.collideClass = 1;
  other.collideClass = 2;  // of a class the walk does not ask about
  gPlayerLevelObject = &hero;
  crateBox();
  const xmathVector move{3, 0, 0};
  struct Case {
    const char* name;
    bool hasFloor;
    bool wall;             // a wall across the segment
    LEVEL_OBJECT* inRoom;  // listed in the room, standing halfway along the walk
    float aside;           // how far off the walk's line it stands
    int32_t withObjects, answer;
  } cases[] = {
      {"no floor: nothing is asked", false, true, &crate, 0, 1, 1},
      {"open floor", true, false, nullptr, 0, 1, 1},
      {"a wall across", true, true, nullptr, 0, 1, 0},
      {"a wall across, no objects", true, true, nullptr, 0, 0, 0},
      {"the player on the way", true, false, &hero, 0, 1, 1},
      {"a crate on the way", true, false, &crate, 0, 1, 0},
      {"a crate, objects not asked", true, false, &crate, 0, 0, 1},
      {"a crate beside the line", true, false, &crate, 3, 1, 1},
      {"an object of another class", true, false, &other, 0, 1, 1},
  };
  for (const Case& c : cases) {
    floor(c.wall ? walledFloor() : openFloor());
    placeAt(o, 0.3f, 0.4f);
    const xmathVector at{0.3f, 0, 0.4f};
    o->floor = c.hasFloor ? naviEnsureTriangle(nullptr, roomGet(0), &at) : nullptr;
    if (c.hasFloor) {
      ASSERT_NE(o->floor, nullptr);
    }
    roomGet(0)->objectCount = 0;
    if (c.inRoom) standInTheWay(c.inRoom, at.x + 1.5f, at.z + c.aside);
    EXPECT_EQ(aiMoveCanWalkStraight(o, &move, 0.0f, c.withObjects), c.answer) << c.name;
  }
  roomGet(0)->objectCount = 0;
  o->floor = nullptr;
  gPlayerLevelObject = nullptr;
}

// Arrival radii and sharp turns.
TEST_F(RouteTest, ArrivalRadiusAndSharpTurns) {
  LEVEL_OBJECT* o = load();
  ASSERT_NE(o, nullptr);
  placeAt(o, 0, 0);
  ROUTE_FOLLOW rf{};
  rf.pointIndex = 1;
  const xmathMatrix* at = &o->sceneObject->placement[0];
  const xmathVector prev{0, 0, 0}, target{4, 0, 0};
  struct Case {
    xmathVector next;
    float radius;
  } cases[] = {{{8, 0, 0}, 1.5f}, {{4, 0, 4}, 2.0f}, {{0, 0, 0}, 2.5f}};
  for (const Case& c : cases)
    EXPECT_NEAR(aiMoveArrivalRadius(o, &rf, at, 3, &prev, &target, &c.next), c.radius, 1e-5f) << c.next.x;
  rf.pointIndex = 0;
  EXPECT_FLOAT_EQ(aiMoveArrivalRadius(o, &rf, at, 3, &prev, &target, &cases[2].next), 1.5f) << "the first point";
  controlStateSet(o, &sFastPath, 0);
  EXPECT_FLOAT_EQ(aiMoveBaseRadius(o), 0.25f);
  EXPECT_FLOAT_EQ(aiMoveTurnSpeed(o), 0.04f * 4.5f);
  struct Turn {
    xmathVector to;
    bool sharp;
  } turns[] = {{{8, 0, 0}, false}, {{4.5f, 0, 1.0f}, true}, {{5, 0, 0.9f}, false}, {{4, 0, 3}, false}, {{2, 0, 1}, true}};
  for (const Turn& t : turns) EXPECT_EQ(aiMoveIsSharpTurn(o, &rf, at, 3, &target, &t.to), t.sharp) << t.to.x << " " << t.to.z;
}

// The distance to a path's end: -1 without a path.
TEST_F(RouteTest, DistanceToThePathsEnd) {
  LEVEL_OBJECT* o = load();
  ASSERT_NE(o, nullptr);
  LEVEL_OBJECT other;
  other.sceneObject = object(&hero->model);
  placeAt(&other, 1, 0);
  EXPECT_FLOAT_EQ(suppDistanceToPathEnd(o, &other), -1.0f);
  placeAt(o, 0, 0);
  const xmathVector goal{5, 0, 4};
  ASSERT_EQ(aiRequestPathToPoint(o, &goal, 0, nullptr), 1);
  const xmathVector last = o->ai->path.points[o->ai->path.count - 1].position;
  EXPECT_NEAR(last.x, 5.0f, 1e-4f);
  EXPECT_NEAR(last.z, 4.0f, 1e-4f);
  EXPECT_NEAR(suppDistanceToPathEnd(o, &other), 4.0f + 0.25f * 4.0f, 1e-4f);
}
}  // namespace

namespace {
// A point reached with a sharp turn behind it (1.0 past it at 90 degrees) takes the speeds of the
// bend after the next point; a wide turn keeps those of the next point.
TEST_F(RouteTest, ASharpTurnTakesTheSpeedsOfTheFollowingBend) {
  struct Case {
    float bendZ;  // the point after the one passed: (4, 0, bendZ)
    bool sharp;
    float radius;
  } cases[] = {{1.0f, true, 2.5f}, {3.0f, false, 2.0f}};
  for (const Case& c : cases) {
    MissionWriter::Route r;
    for (xmathVector p : {xmathVector{0, 0, 0}, xmathVector{4, 0, 0}, xmathVector{4, 0, c.bendZ},
                          xmathVector{8, 0, c.bendZ}, xmathVector{4, 0, c.bendZ + 0.001f}}) {
      MissionWriter::RoutePoint q;
      q.position[0] = p.x, q.position[2] = p.z;
      r.points.push_back(q);
    }
    m.routes = {r};
    dropWalkers();
    m.triggers.clear();
    LEVEL_OBJECT* o = load();
    ASSERT_NE(o, nullptr);
    placeAt(o, -0.3f, 0);
    o->ai->routeFollow.route = routeRecord(0);
    const AI_ROUTE_START start{o->missionEntry, nullptr, 0};
    ASSERT_TRUE(aiMoveStartRoute(o, &start));
    controlStateSet(o, &sRoute, 0);
    frame();
    ASSERT_EQ(o->ai->routeFollow.pointIndex, 1);
    placeAt(o, 4.1f, 0);
    frame();
    ASSERT_EQ(o->ai->routeFollow.pointIndex, 2);
    EXPECT_EQ(o->ai->routeFollow.sharpTurn, c.sharp ? 1 : 0) << c.bendZ;
    EXPECT_NEAR(o->ai->routeFollow.arriveRadius, c.radius, 1e-4f) << c.bendZ;
    EXPECT_TRUE(o->worldFlags & (1u << 11)) << "moved on to a new point";
  }
}

// Vehicles: a first point within 6.0 counts at the first distance check; a next point within 2.0
// when the previous is reached turns by the whole error with no steering value; backwards the
// vehicle steers by its tail and stamps its turn frame.
TEST_F(RouteTest, VehiclesOnRails) {
  struct Case {
    float speed;
    xmathVector second;
    bool wholeTurn;
  } cases[] = {{10.0f, {1, 0, 5.5f}, true}, {10.0f, {12, 0, 20}, false}, {-10.0f, {12, 0, 20}, false}};
  for (const Case& c : cases) {
    MissionWriter::Route r;
    for (xmathVector p : {xmathVector{0, 0, 5}, c.second}) {
      MissionWriter::RoutePoint q;
      q.position[0] = p.x, q.position[2] = p.z;
      q.object = m.addObject(p.x, 0, p.z, 0);
      m.triggers.push_back({{MT_OBJECT, q.object}, script, 27, {}, 1, 0, -1});
      r.points.push_back(q);
    }
    m.routes = {r};
    dropWalkers();
    LEVEL_OBJECT* o = load();
    ASSERT_NE(o, nullptr);
    const int32_t firstTrigger = int32_t(m.triggers.size()) - 4;
    placeAt(o, 0, 0);
    float steering[4] = {0, 0, 99.0f, 0};
    o->extraData = steering;
    const AI_RAIL_START start{nullptr, routeRecord(0), c.speed};
    aiMoveStartRailRoute(o, &start);
    RAIL_FOLLOW* rail = aiMoveRailRecord(o);
    EXPECT_NEAR(rail->topSpeed, c.speed * 1560.0f / 216000.0f, 1e-6f);
    EXPECT_TRUE(o->stateFlags & (1u << 31));
    gFrameCount = 1000;
    o->turnFrame = 0;
    EXPECT_EQ(aiMoveRailUpdate(o), 0);
    EXPECT_EQ(rail->railState, 1);
    EXPECT_EQ(rail->pointIndex, 0);
    EXPECT_EQ(o->turnFrame, c.speed < 0 ? 1000u : 0u) << "the tail steering stamps the frame";
    placeAt(o, 0, 4.6f);  // the second point lies 2.0 or less away only in the first case
    aiMoveRailUpdate(o);
    EXPECT_EQ(rail->pointIndex, 1) << "reached at the first distance check";
    EXPECT_TRUE(fired(firstTrigger)) << "trigger 27 for the point's object";
    if (c.wholeTurn) {
      EXPECT_FLOAT_EQ(steering[2], 0.0f);
      EXPECT_GT(rail->turnLimit, 0.3f) << "the whole heading error";
    } else {
      EXPECT_NE(steering[2], 99.0f);
      EXPECT_GE(rail->turnLimit, 0.004363323f) << "at least a quarter degree a frame";
    }
    placeAt(o, c.second.x, c.second.z);
    aiMoveRailUpdate(o);
    EXPECT_EQ(rail->railState, 2);
    EXPECT_TRUE(fired(endTrigger)) << "trigger 3 at the last point";
    o->extraData = nullptr;
  }
}

// Dormancy: beyond 250 always, within 125 never; between, by the room's (or the route's) reach:
// the camera in room 1, one crossing from the walker's room, or in room 5, five crossings away.
TEST_F(RouteTest, FarCharactersAreDormant) {
  const int32_t r = route({0});
  LEVEL_OBJECT* o = load();
  ASSERT_NE(o, nullptr);
  ASSERT_TRUE(o->sceneObject && o->sceneObject->room == 0);
  test_support::RoomGraph rooms{6, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}};
  struct Case {
    float distance;
    int32_t cameraRoom;
    bool onRoute, player, dormant;
  } cases[] = {
      {100, 5, false, false, false}, {300, 1, false, false, true}, {200, 1, false, false, false},
      {200, 5, false, false, true},  {200, 1, true, false, false}, {200, 5, true, false, true},
      {300, 5, false, true, false},
  };
  const xmathVector camera{0, 0, 0};
  for (const Case& c : cases) {
    placeAt(o, c.distance, 0);
    controlStateSet(o, c.onRoute ? &sRoute : &sStand, 0);
    o->ai->routeFollow.route = c.onRoute ? routeRecord(r) : nullptr;
    gPlayerLevelObject = c.player ? o : nullptr;
    o->flags = LOBJ_UPDATE_WHEN_SEEN;
    LEVEL_OBJECT* const list = gLevelObjectList;
    gLevelObjectList = o;
    o->next = nullptr;
    aiMoveUpdateDormancy(&camera, c.cameraRoom);
    gLevelObjectList = list;
    EXPECT_EQ((o->flags & LOBJ_UPDATE_WHEN_SEEN) != 0, c.dormant) << c.distance << " " << c.cameraRoom << " " << c.onRoute;
  }
  gPlayerLevelObject = nullptr;
}

// The search point of a room that is not built: none, and no room.
TEST_F(RouteTest, NoSearchPointOutsideBuiltRooms) {
  LEVEL_OBJECT* o = load();
  ASSERT_NE(o, nullptr);
  for (int32_t room : {-1, 7}) {
    int32_t out = 99;
    EXPECT_EQ(suppFindSearchPoint(o, room, 0, &out, 0), nullptr);
    EXPECT_EQ(out, -1);
  }
}

// Path to a route's start: the first point of the entry's route in its room.
TEST_F(RouteTest, APathToTheStartOfARoute) {
  const int32_t r = route({6, 9});
  m.assignments.push_back({0, r, 1, 0});
  LEVEL_OBJECT* o = load();
  ASSERT_NE(o, nullptr);
  placeAt(o, 0, 0);
  EXPECT_EQ(aiMovePathToRouteStart(o, entry(0)), 1);
  ASSERT_GT(o->ai->path.count, 0);
  EXPECT_NEAR(o->ai->path.points[o->ai->path.count - 1].position.x, 6.0f, 1e-4f) << "the path ends at the route's start";
  EXPECT_FLOAT_EQ(o->ai->routeFollow.goalPos.x, 6.0f);
  EXPECT_EQ(o->ai->routeFollow.goalRoom, 0);
  EXPECT_EQ(o->ai->routeFollow.route, nullptr) << "a path, not the route, is followed";
}
}  // namespace

namespace {
// A route resumed at an index (stateFlags bit 29) ends its run when the next assignment takes over.
TEST_F(RouteTest, AResumedRouteEndsWhenTheNextAssignmentTakesOver) {
  const int32_t a = route({0}), b = route({20});
  m.assignments.push_back({0, a, 1, 0});
  m.assignments.push_back({0, b, 1, 0});
  LEVEL_OBJECT* o = load();
  ASSERT_NE(o, nullptr);
  const AI_ROUTE_START start{o->missionEntry, entry(0), 0};
  ASSERT_TRUE(aiMoveStartRoute(o, &start));
  o->stateFlags |= 1u << 29;
  controlStateSet(o, &sRoute, 0);
  placeAt(o, 0, 0.5f);
  frame();
  EXPECT_EQ(o->ai->routeFollow.assignmentIndex, 1);
  EXPECT_EQ(o->ai->routeFollow.route, routeRecord(b)) << "the next assignment's route is set";
  frame();
  EXPECT_EQ(stateName(o), "stand");
}

// A charging state (stateFlags bit 1) that slides along something bursts the destructibles around.
const CONTROL_STATE sCharge = {"charge", 1, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 1u << 1};
TEST_F(RouteTest, AChargeIntoAWallBurstsDestructibles) {
  LEVEL_OBJECT* o = load();
  ASSERT_NE(o, nullptr);
  struct Case {
    const CONTROL_STATE* state;
    uint32_t bits;
    size_t bursts;
  } cases[] = {{&sCharge, 0x800, 1}, {&sCharge, 0x8000, 0}, {&sStand, 0x800, 0}};
  // A piece 4 away from the charger's centre lies within the burst's reach of 5.
  const xmathMatrix& at = o->sceneObject->placement[gPrevMatrixBuffer & 1];
  test_support::LonePiece piece(0, {at.m[12] + 4.0f, at.m[13], at.m[14]});
  for (const Case& c : cases) {
    controlStateSet(o, c.state, 0);
    o->flags = 0;
    piece.mend();
    aiMoveNotifyCollision(o, nullptr, c.bits);
    EXPECT_EQ(piece.broken(), c.bursts == 1) << c.state->name << c.bits;
  }
}
}  // namespace
