// The generic AI's route callbacks over route following: starting, resuming and sharing routes,
// the waits at points and at an assignment's end, the random pauses and the turn on the spot at
// a sharp corner. Routes and assignments come from a mission made by our writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ai/AIMOVE.h"
#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/aimoveneeds.h"
#include "ai/controlstate.h"
#include "ai/stateaineeds.h"
#include "collision/room_fixture.h"
#include "core/ranrot.h"
#include "level/aineeds.h"
#include "level/levelobj.h"
#include "render/object.h"
#include "render/scene_fixture.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/xmath.h"
#include "level/Executor.h"
#include "level/mission.h"
#include "heromodel.h"
#include "missionwriter.h"
#include "state_runner.h"
#include "support/mission_fixture.h"
#include "soldier_room.h"

using toollib::MissionWriter;

namespace {

const CONTROL_STATE sStand = {"stand", 1, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
const CONTROL_STATE_DEF kDef = {"patrol", &sStand, 1.0f, 0, ~uint64_t(0), 0, 0, 0, 0, nullptr, nullptr, nullptr};

// A path to a point, asked for as a direct one: it takes the route-follow
// record over, as any path does, without a floor to search.
int32_t pathTo(LEVEL_OBJECT* o, const xmathVector* point) {
  o->stateFlags |= AI_STATE_DIRECT_PATH;
  return aiRequestPathToPoint(o, point, 0, nullptr);
}

class SoldierRoutes : public state_test::StateRunner {
 protected:
  void SetUp() override {
    StateRunner::SetUp();
    animation(1, 1.0f, true);
    gFrameCount = 1000;
    m.groups.push_back({"patrols", -1});
    m.rooms.push_back({"patrols", 0});
    m.types.push_back({"", 0, 100, 100.0f, 0, -1});
    for (const char* name : {"walker", "other"}) {
      objects.push_back(m.addObject(0, 0, 0, 0));
      m.characters.push_back({name, 0, objects.back(), 0});
    }
  }
  void TearDown() override {
    for (auto& c : characters) {
      aiFreePathPoints(&c->object);
      stateAiForget(&c->object);
    }
    test_support::unloadMission();
    StateRunner::TearDown();
  }
  // A route of points along x at z = 0 (each with its wait), with its pause intervals.
  int32_t route(const std::vector<float>& xs, std::vector<float> waits = {}, int16_t shortest = 0,
                int16_t longest = 0, int16_t pause = 0) {
    MissionWriter::Route r;
    for (size_t i = 0; i < xs.size(); ++i) {
      MissionWriter::RoutePoint p;
      p.position[0] = xs[i];
      p.wait = i < waits.size() ? waits[i] : 0.0f;
      r.points.push_back(p);
    }
    r.shortest = shortest, r.longest = longest, r.pause = pause;
    m.routes.push_back(r);
    return int32_t(m.routes.size()) - 1;
  }
  // Loads the mission and makes its character k on its mission records.
  LEVEL_OBJECT* load(int32_t count = 1) {
    if (!test_support::loadMission(m)) return nullptr;
    LEVEL_OBJECT* first = nullptr;
    for (int32_t k = 0; k < count; ++k) {
      LEVEL_OBJECT* o = character(&kDef, k ? "other" : "walker");
      stateAiForget(o);
      o->missionEntry = test_support::missionRecordAddress(MT_CHARACTER, k);
      o->missionObject = test_support::missionRecordAddress(MT_OBJECT, objects[size_t(k)]);
      if (!first) first = o;
    }
    settle();
    return first;
  }
  uint8_t* routeRecord(int32_t i) { return static_cast<uint8_t*>(test_support::missionRecordAddress(MT_ROUTE, i)); }
  static void placeAt(LEVEL_OBJECT* o, float x, float z) {
    for (xmathMatrix& p : o->sceneObject->placement) xmathTranslationMatrix(&p, x, 0, z);
  }
  // Runs a route condition once a frame until it holds; answers the frames it took (-1: not in
  // the limit). Each frame advances the frame count, as the game's frame does.
  template <class F>
  static int framesUntil(F&& holds, int limit) {
    for (int f = 1; f <= limit; ++f) {
      ++gFrameCount;
      if (holds()) return f;
    }
    return -1;
  }
  MissionWriter m;
  std::vector<int32_t> objects;
};

// Starting the first route: entry 0 of the character's own assignments, the on-route flag set and
// the level NORMAL (HUNTING for the hunting start); a character on a route keeps it; one without
// assignments, or whose first route is a null pointer, starts nothing and says why.
TEST_F(SoldierRoutes, StartingTheFirstRoute) {
  const int32_t a = route({0, 5}), b = route({10, 15});
  m.assignments.push_back({0, a, 1, 0});
  m.assignments.push_back({0, b, 1, 0});
  m.assignments.push_back({1, -1, 1, 0});
  LEVEL_OBJECT* o = load(2);
  ASSERT_NE(o, nullptr);
  LEVEL_OBJECT* other = characters[1]->object.ai ? &characters[1]->object : nullptr;
  ASSERT_NE(other, nullptr);
  o->ai->alertLevel = AGITATED;
  EXPECT_EQ(stateAiStartFirstRoute(o, nullptr), 1);
  EXPECT_EQ(o->ai->routeFollow.route, routeRecord(a));
  EXPECT_EQ(o->ai->routeFollow.assignmentIndex, 0);
  EXPECT_NE(o->ai->routeFollow.assignments, nullptr) << "started from the assignment list";
  EXPECT_TRUE(o->flags & (1u << 31));
  EXPECT_EQ(o->ai->alertLevel, NORMAL);

  // On a route already (the second assignment's, say): kept as it is, at its point.
  o->ai->routeFollow.route = routeRecord(b);
  o->ai->routeFollow.pointIndex = 1;
  EXPECT_EQ(stateAiStartRouteHunting(o, nullptr), 1);
  EXPECT_EQ(o->ai->routeFollow.route, routeRecord(b));
  EXPECT_EQ(o->ai->routeFollow.pointIndex, 1);
  EXPECT_EQ(o->ai->alertLevel, HUNTING);

  // The other's only assignment names no route.
  std::memset(gDebugText, 0, sizeof gDebugText);
  EXPECT_EQ(stateAiStartFirstRoute(other, nullptr), 0);
  EXPECT_FALSE(other->flags & (1u << 31));
  EXPECT_NE(std::string(gDebugText).find("char other has no valid path"), std::string::npos) << gDebugText;
}

TEST_F(SoldierRoutes, NoAssignmentsNoRoute) {
  LEVEL_OBJECT* o = load();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(stateAiStartFirstRoute(o, nullptr), 0);
  EXPECT_EQ(stateAiResumeRoute(o, nullptr), 0);
  EXPECT_FALSE(o->flags & (1u << 31));
  EXPECT_EQ(o->ai->routeFollow.route, nullptr);
}

// A character sent after someone (a path takes its record over) goes back to the route it last
// walked, by its assignment entry so that the list goes on from there; the start of the first
// route, on a character still marked on a route, does the same.
TEST_F(SoldierRoutes, ResumingAfterAPath) {
  const int32_t a = route({0}), b = route({20, 24});
  m.assignments.push_back({0, a, 1, 0});
  m.assignments.push_back({0, b, 1, 0});
  LEVEL_OBJECT* o = load();
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(stateAiStartFirstRoute(o, nullptr), 1);
  placeAt(o, 0, 0.5f);
  stateAiStepRoute(o, nullptr);  // route a ends: the next assignment's route b is set
  ASSERT_EQ(o->ai->routeFollow.route, routeRecord(b));
  stateAiStepRoute(o, nullptr);
  const xmathVector far{40, 0, 0};
  ASSERT_EQ(pathTo(o, &far), 1);
  ASSERT_EQ(o->ai->routeFollow.route, nullptr) << "the path has the record";

  struct Case {
    const char* name;
    int32_t (*resume)(LEVEL_OBJECT*, const CONTROL_STATE*);
    int32_t level;
  } cases[] = {{"resume", stateAiResumeRoute, NORMAL},
               {"resume agitated", stateAiResumeRouteAgitated, AGITATED},
               {"first route", stateAiStartFirstRoute, NORMAL}};
  for (const Case& c : cases) {
    ASSERT_EQ(pathTo(o, &far), 1);
    o->ai->alertLevel = HUNTING;
    EXPECT_EQ(c.resume(o, nullptr), 1) << c.name;
    EXPECT_EQ(o->ai->routeFollow.route, routeRecord(b)) << c.name;
    EXPECT_EQ(o->ai->routeFollow.assignmentIndex, 1) << c.name;
    EXPECT_EQ(o->ai->routeFollow.pointIndex, 0) << c.name << ": restarted";
    EXPECT_EQ(o->ai->routeFollow.routeState, 0) << c.name;
    EXPECT_EQ(o->ai->alertLevel, c.level) << c.name;
  }
  // The list goes on from the resumed entry: b's end brings a back.
  placeAt(o, 20, 0);
  stateAiStepRoute(o, nullptr);
  placeAt(o, 24, 0);
  stateAiStepRoute(o, nullptr);
  EXPECT_EQ(o->ai->routeFollow.route, routeRecord(a));
}

// Following the chosen character's route: his, from its start, even while a path has his record;
// the follower's own route is still the one he goes back to.
TEST_F(SoldierRoutes, FollowingTheChosenCharactersRoute) {
  const int32_t mine = route({0, 3}), his = route({30, 34, 38});
  m.assignments.push_back({0, mine, 1, 0});
  m.assignments.push_back({1, his, 1, 0});
  LEVEL_OBJECT* o = load(2);
  ASSERT_NE(o, nullptr);
  LEVEL_OBJECT* him = &characters[1]->object;
  EXPECT_EQ(stateAiFollowCharacterRoute(o, nullptr), 0) << "no chosen character";
  stateAiData(o)->chosen = him;
  EXPECT_EQ(stateAiFollowCharacterRoute(o, nullptr), 0) << "the chosen one walks no route";

  ASSERT_EQ(stateAiStartFirstRoute(o, nullptr), 1);
  ASSERT_EQ(stateAiStartFirstRoute(him, nullptr), 1);
  placeAt(him, 30, 0);
  stateAiStepRoute(him, nullptr);
  ASSERT_EQ(him->ai->routeFollow.pointIndex, 1);
  const xmathVector far{50, 0, 0};
  ASSERT_EQ(pathTo(him, &far), 1);

  EXPECT_EQ(stateAiFollowCharacterRoute(o, nullptr), 1);
  EXPECT_EQ(o->ai->routeFollow.route, routeRecord(his));
  EXPECT_EQ(o->ai->routeFollow.pointIndex, 0);
  placeAt(o, 30, 0);
  stateAiStepRoute(o, nullptr);
  EXPECT_EQ(o->ai->routeFollow.pointIndex, 1) << "walks it";
  EXPECT_EQ(stateAiResumeRoute(o, nullptr), 1);
  EXPECT_EQ(o->ai->routeFollow.route, routeRecord(mine)) << "his own route again";
}

// Waits at points and at an assignment's end: the wait begins once, runs in 60-per-second ticks
// whatever the frame length (short frames add up), and leaving it aims the walk afresh.
TEST_F(SoldierRoutes, WaitsAtPointsAndAtTheEnd) {
  struct Case {
    const char* name;
    float pointWait;
    uint16_t endWait;
    float frameTime;
    int frames;  // frames until the wait is over; 0: no wait begins
  } cases[] = {
      {"half a second", 0.5f, 0, 1.0f / 60, 30},
      {"half a second in short frames", 0.5f, 0, 1.0f / 120, 60},
      {"half a second in long frames", 0.5f, 0, 1.0f / 30, 15},
      {"no wait", 0.0f, 0, 1.0f / 60, 0},
      {"a negative wait", -3.0f, 0, 1.0f / 60, 0},
      {"a wait that is not a number", std::nanf(""), 0, 1.0f / 60, 0},
      {"two seconds at the end", 0.0f, 2, 1.0f / 60, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t r = route({0, 8}, {c.pointWait, c.pointWait});
    m.assignments.clear();
    m.assignments.push_back({0, r, 0, c.endWait});
    for (auto& ch : characters) stateAiForget(&ch->object);
    clearCharacters();
    test_support::unloadMission();
    LEVEL_OBJECT* o = load();
    ASSERT_NE(o, nullptr);
    gFrameTime = c.frameTime;
    ASSERT_EQ(stateAiStartFirstRoute(o, nullptr), 1);
    placeAt(o, c.endWait ? 8.0f : 0.0f, 0);
    if (c.endWait) o->ai->routeFollow.pointIndex = 1;  // at the last point: the route ends
    stateAiStepRoute(o, nullptr);
    EXPECT_EQ(o->ai->routeFollow.pointIndex, c.endWait ? 0 : 1);
    if (c.frames == 0) {
      EXPECT_EQ(stateAiRouteWaitStart(o, nullptr), 0);
      continue;
    }
    ASSERT_EQ(stateAiRouteWaitStart(o, nullptr), 1);
    EXPECT_EQ(stateAiRouteWaitStart(o, nullptr), 0) << "a wait begins once";
    // Asked twice a frame, the wait still runs one frame's time.
    EXPECT_EQ(framesUntil([&] { return stateAiRouteWaitOver(o, nullptr) + stateAiRouteWaitOver(o, nullptr) > 0; }, 1000),
              c.frames);
    placeAt(o, 0.5f, 3);
    stateAiRouteAdvance(o, nullptr);
    EXPECT_EQ(aiRouteI16(routeRecord(r), 20), -1) << "no wait left";
    EXPECT_EQ(o->ai->routeFollow.lastDistance, 9999.9f);
    const xmathVector target = c.endWait ? xmathVector{0, 0, 0} : xmathVector{8, 0, 0};
    const xmathVector& dir = o->ai->routeFollow.approachDir;
    EXPECT_NEAR(dir.x * (target.x - 0.5f) + dir.z * (target.z - 3.0f),
                std::sqrt((target.x - 0.5f) * (target.x - 0.5f) + 9.0f), 1e-3f)
        << "aimed at the target from where the wait ended";
    EXPECT_EQ(stateAiRouteWaitStart(o, nullptr), 0);
  }
  gFrameTime = 1.0f / 60;
}

// The random pause: its countdown (60 x the interval when both intervals are equal) runs down
// while walking; at 0 the pause's length is the wait; leaving the wait picks the next countdown.
// A route without pauses never pauses.
TEST_F(SoldierRoutes, RandomPauses) {
  const int32_t paused = route({0, 50}, {}, 1, 1, 2), plain = route({0, 50});
  m.assignments.push_back({0, paused, 0, 0});
  m.assignments.push_back({1, plain, 0, 0});
  LEVEL_OBJECT* o = load(2);
  ASSERT_NE(o, nullptr);
  LEVEL_OBJECT* p = &characters[1]->object;
  ASSERT_EQ(stateAiStartFirstRoute(o, nullptr), 1);
  ASSERT_EQ(stateAiStartFirstRoute(p, nullptr), 1);
  ASSERT_EQ(aiRouteI16(routeRecord(paused), 18), 60);
  EXPECT_EQ(framesUntil([&] { return stateAiRouteCountDown(o, nullptr) + stateAiRouteCountDown(o, nullptr) > 0; }, 500), 60);
  EXPECT_EQ(aiRouteI16(routeRecord(paused), 20), 120) << "the pause's two seconds";
  EXPECT_EQ(framesUntil([&] { return stateAiRouteWaitOver(o, nullptr) != 0; }, 500), 120);
  stateAiRouteAdvance(o, nullptr);
  EXPECT_EQ(aiRouteI16(routeRecord(paused), 18), 60) << "the next countdown";
  EXPECT_EQ(aiRouteI16(routeRecord(paused), 20), -1);
  EXPECT_EQ(framesUntil([&] { return stateAiRouteCountDown(o, nullptr) != 0; }, 500), 60);

  EXPECT_EQ(aiRouteI16(routeRecord(plain), 18), -1);
  EXPECT_EQ(framesUntil([&] { return stateAiRouteCountDown(p, nullptr) != 0; }, 300), -1);
  EXPECT_EQ(aiRouteI16(routeRecord(plain), 18), -1) << "none stays none";
}

// A sharp corner: the point reached with the route doubling back marks the turn; turning on the
// spot goes in steps of at most 0.07 until the heading is within 0.0305 of the next point; the
// mark is cleared on leaving.
TEST_F(SoldierRoutes, TurningOnTheSpotAtASharpCorner) {
  const int32_t r = route({4, 0});
  m.assignments.push_back({0, r, 0, 0});
  LEVEL_OBJECT* o = load();
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(stateAiStartFirstRoute(o, nullptr), 1);
  EXPECT_EQ(stateAiRouteFlagA2(o, nullptr), 0);
  placeAt(o, 3.5f, 0);
  o->ai->heading = float(M_PI) * 0.5f;  // facing +x, along the first leg
  stateAiStepRoute(o, nullptr);
  ASSERT_EQ(o->ai->routeFollow.pointIndex, 1);
  ASSERT_EQ(stateAiRouteFlagA2(o, nullptr), 1) << "the route doubles back";

  const float goal = std::atan2(0.0f - 3.5f, 0.0f);  // towards x = 0
  float last = o->ai->heading;
  int frames = 0;
  while (!stateAiTurnToRoutePoint(o, nullptr) && frames < 1000) {
    ++frames;
    EXPECT_LE(std::fabs(xmathAngleDifference(last, o->ai->heading)), 0.07f + 1e-5f) << frames;
    last = o->ai->heading;
  }
  EXPECT_GT(frames, 40) << "half a turn in steps of at most 0.07";
  EXPECT_LT(frames, 1000);
  EXPECT_LE(std::fabs(xmathAngleDifference(o->ai->heading, goal)), 0.030543262f + 1e-5f);
  EXPECT_EQ(stateAiClearRouteFlagA2(o, nullptr), 1);
  EXPECT_EQ(stateAiRouteFlagA2(o, nullptr), 0);
}


// A guard made from the mission walks his patrol through the soldier tables: the start of his
// first route, the walk, the wait at a point that asks for one (the walk's lead-out, the wait,
// the lead-in) and the walk again.
class SoldierPatrol : public soldier_test::SoldierRoom {
 protected:
  void SetUp() override {
    setUpWorld(46);
    makeGrunt({10010, 10021, 10031, 10121, 10110}, {10020, 10022, 10030, 10032, 10120, 10123});
  }
};

using soldier_test::tableState;

TEST_F(SoldierPatrol, AGuardWaitsAtAPointOfHisPatrolAndWalksOn) {
  MissionWriter m;
  m.groups.push_back({"corridor", -1});
  m.rooms.push_back({"corr0", 0});
  m.rooms.push_back({"corr1", 0});
  const int32_t type = m.addCharacterType("grunt", toollib::guardType());
  const int32_t guard = m.addCharacter("guard", type, 3, 0, 0, 0);
  MissionWriter::Route r;
  for (float x : {3.0f, 8.0f}) {
    MissionWriter::RoutePoint p;
    p.position[0] = x;
    p.wait = x == 3.0f ? 1.0f : 0.0f;
    r.points.push_back(p);
  }
  m.routes.push_back(r);
  m.assignments.push_back({guard, 0, 0, 0});
  ASSERT_TRUE(test_support::loadMission(m));
  gMissionScene = &scene;
  gMissionRoot->data[missionRecord(gMissionRoot, MT_LEVELGROUP, 0) + 8] = 1;
  LEVEL_OBJECT* g = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, guard), -1, nullptr, nullptr);
  ASSERT_NE(g, nullptr);
  stateAiForget(g);
  g->ai->alertLevel = AGITATED;
  const CONTROL_STATE* start = tableState("aiState157");
  ASSERT_NE(start, nullptr);
  controlStateSet(g, start, 0);
  EXPECT_EQ(g->ai->routeFollow.route, test_support::missionRecordAddress(MT_ROUTE, 0));
  EXPECT_EQ(g->ai->alertLevel, NORMAL);
  EXPECT_TRUE(g->flags & (1u << 31)) << "on his route";
  // He stands on the first point: reached at the walk's first step, in the frame the lead-in
  // ends, with its second's wait; the walk's lead-out, the wait, the lead-in, the walk again.
  // The wait's second keeps him standing past the first loop of the stand (at 90 frames).
  std::vector<std::string> walk = run(g, 100);
  EXPECT_EQ(name(g), "aiState154") << "still waiting";
  for (const std::string& st : run(g, 140))
    if (st != walk.back()) walk.push_back(st);
  EXPECT_EQ(walk, (std::vector<std::string>{"aiState157", "aiState002", "aiState154", "aiState001", "aiState156"}));
  EXPECT_EQ(g->ai->routeFollow.pointIndex, 1) << "walking on to the second point";
  EXPECT_EQ(aiRouteI16(static_cast<uint8_t*>(test_support::missionRecordAddress(MT_ROUTE, 0)), 20), -1);
  aiFreePathPoints(g);
}

}  // namespace
