// The senses in a level in play through the main loop's own pass: the hero's eye is where his
// head bone stands, and a line of sight from a given point ends there; a guard sent to
// investigate plans his search on the rooms' navigation meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ai/Stateai.h"
#include "collision/navi.h"
#include "collision/pathfind.h"
#include "game/game_frame.h"
#include "groupbundle.h"

namespace {
using game_frame_test::GameFrame;

// The line from a point high in the near room (x 1, y 4.95) to the hero in the far room crosses
// the opening at x = 10, whose top is at 3 (a line passes within 0.2 of an opening's edges). The
// hero stands where the line to his eye passes that top by the given margin (above: blocked;
// below: seen); a line to an eye 1.5 above his feet would pass under it in both.
constexpr float kTop = 3.2f;
struct EyeLineCase {
  const char* label;
  float marginAboveTop;
  bool seen;
};
class EyeLine : public GameFrame, public ::testing::WithParamInterface<EyeLineCase> {};

TEST_P(EyeLine, ALineFromAPointEndsAtTheHerosHeadBone) {
  const EyeLineCase& c = GetParam();
  makeCharacters();
  view({1, 1.5f, 0}, 0, 0, 0);
  frames(2);
  const float eye = aiGetEyeHeight(hero);
  const float foot = hero->sceneObject->placement[gPrevMatrixBuffer & 1].m[13];
  // The generated hero's head bone stands 1.85 above his feet at rest: above the 1.5 that other
  // characters' eyes are given.
  EXPECT_NEAR(eye - foot, 1.85f, 0.15f);
  EXPECT_GT(eye - foot, 1.6f);
  const xmathVector from{1, 4.95f, 0};
  const float crossing = kTop + c.marginAboveTop;
  // Where the line from the point through (10, crossing) comes down to the eye's height.
  const float x = from.x + 9.0f * (from.y - eye) / (from.y - crossing);
  ASSERT_GT(x, 10.5f);
  ASSERT_LT(x, 19.5f);
  put(hero, x, 0, 1);
  frames(2);
  // His idle sways his head a little: where the line to his eye of this frame crosses the
  // opening, and where it would cross with an eye 1.5 above his feet.
  auto crossingOf = [&](float height) { return from.y + (height - from.y) * 9.0f / (x - from.x); };
  const float now = aiGetEyeHeight(hero);
  ASSERT_EQ(crossingOf(now) > kTop, !c.seen);
  ASSERT_LT(crossingOf(foot + 1.5f), kTop);
  const float at[3] = {from.x, from.y, from.z};
  LOS_SIGHT_RESULT r;
  EXPECT_EQ(aiLineOfSightTest(guard, at, hero, &r, 0, 0), c.seen) << "hero at x = " << x;
  // Any other character's eye is 1.5 above his feet.
  EXPECT_FLOAT_EQ(aiGetEyeHeight(guard), guard->sceneObject->placement[gPrevMatrixBuffer & 1].m[13] + 1.5f);
}

INSTANTIATE_TEST_SUITE_P(Margins, EyeLine,
                         ::testing::Values(EyeLineCase{"over_the_top", 0.09f, false},
                                           EyeLineCase{"under_the_top", -0.3f, true}),
                         [](const ::testing::TestParamInfo<EyeLineCase>& i) { return std::string(i.param.label); });

}  // namespace

namespace {

// The two walled rooms of the demo's kind (x 0..10 and 10..20, a doorway between them at x 10),
// their floors navigation meshes stitched through the doorway as the level group's load does,
// with the hero and the guard of the corridor mission.
class NavRooms : public GameFrame {
 protected:
  void SetUp() override {
    GameFrame::SetUp();
    roomReleaseRenderObjects();
    roomDestroyAll();
    roomInit();
    const toollib::GroupRoomSpec near = toollib::walledRoom("walled0", 0, false, true);
    const toollib::GroupRoomSpec far = toollib::walledRoom("walled1", 10, true, false);
    roomModel(near.name, near.room);
    roomModel(far.name, far.room);
    ASSERT_NE(roomCreate(&scene, near.name.c_str(), 0, 0), nullptr);
    ASSERT_NE(roomCreate(&scene, far.name.c_str(), 0, 1), nullptr);
    naviLinkLevelGroupRooms(nullptr);
    pathfindBuildPortalSides(gRoomTable[0]);
    pathfindBuildPortalSides(gRoomTable[1]);
    // The path search as the level's init leaves it (pushing out, smoothing and detours on),
    // whatever an earlier test of the process left.
    gPathState = 0;
    pathfindInit();
  }
  void TearDown() override {
    if (guard && guard->ai) pathfindFreePath(&guard->ai->path);
    GameFrame::TearDown();
  }
};

// A guard sent to investigate plans his search through the game's frames: to where the hero
// stands when he sees him, else to a search point of the room the hero is in, beyond the doorway;
// he walks the path in the investigation's loop rather than giving up.
struct SearchCase {
  const char* label;
  float heroX, heroZ;
  int16_t heroRoom;
  bool seen;
};
class Investigation : public NavRooms, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(Investigation, AGuardInvestigatingPathsToWhereTheHeroMayBe) {
  const SearchCase& c = GetParam();
  // The hero starts where the case puts him (his floor is found where he stands); the guard
  // stands near the west wall, facing +z.
  toollib::MissionWriter m = twoRooms();
  toollib::MissionWriter::Object& start = m.objects[size_t(m.characters[0].object)];
  start.position[0] = c.heroX, start.position[2] = c.heroZ;
  start.room = c.heroRoom;
  load(m);
  hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, nullptr);
  ASSERT_NE(hero, nullptr);
  hero->ai->currentState = &game_frame_test::kStill;
  guard = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 1), -1, nullptr, soldier_test::armGuard);
  ASSERT_NE(guard, nullptr);
  put(guard, 3.3f, 0, 0.2f);
  view({1, 1.5f, 0}, 0, 0, 0);
  frames(2);
  ASSERT_NE(guard->floor, nullptr) << "the frames found the guard's floor";
  ASSERT_NE(hero->floor, nullptr);
  ASSERT_EQ(stateAiCanSeeTarget(guard), c.seen);
  const CONTROL_STATE* investigate = soldier_test::tableState("aiState019");
  ASSERT_NE(investigate, nullptr);
  controlStateSet(guard, investigate, 0);
  frames(1);
  const PATH_RESULT& path = guard->ai->path;
  ASSERT_GT(path.count, 0) << "a path was planned";
  const PATH_POINT& end = path.points[path.count - 1];
  ASSERT_NE(end.triangle, nullptr);
  EXPECT_EQ(naviRoomOf(end.triangle), c.heroRoom);
  if (c.seen) {
    EXPECT_LT(std::hypot(end.position.x - c.heroX, end.position.z - c.heroZ), 1.0f) << "to the hero's own floor";
  } else {
    EXPECT_GT(end.position.x, 10.0f) << "a search point beyond the doorway";
    // The walk from where he stands along the points (a smoothed path may hold its end alone).
    bool throughDoorway = false;
    float fromX = 3.3f;
    for (int16_t i = 0; i < path.count; ++i) {
      throughDoorway |= fromX <= 10.0f && path.points[i].position.x >= 10.0f;
      fromX = path.points[i].position.x;
    }
    EXPECT_TRUE(throughDoorway);
  }
  // The lead-in ends and he walks the path in the investigation's loop.
  std::vector<std::string> states = frames(60);
  EXPECT_EQ(std::find(states.begin(), states.end(), std::string("aiState014")), states.end())
      << "the investigation did not fail";
  EXPECT_NE(std::find(states.begin(), states.end(), std::string("aiState018")), states.end());
}

// A guard sent towards the hero's room (aiState162, as a start state leads to) plans the same
// search for the hero through the game's frames and walks it in aiState161.
TEST_P(Investigation, AGuardSentTowardsTheHerosRoomPathsToWhereHeMayBe) {
  const SearchCase& c = GetParam();
  toollib::MissionWriter m = twoRooms();
  toollib::MissionWriter::Object& start = m.objects[size_t(m.characters[0].object)];
  start.position[0] = c.heroX, start.position[2] = c.heroZ;
  start.room = c.heroRoom;
  load(m);
  hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, nullptr);
  ASSERT_NE(hero, nullptr);
  hero->ai->currentState = &game_frame_test::kStill;
  guard = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, 1), -1, nullptr, soldier_test::armGuard);
  ASSERT_NE(guard, nullptr);
  put(guard, 3.3f, 0, 0.2f);
  view({1, 1.5f, 0}, 0, 0, 0);
  frames(2);
  ASSERT_NE(guard->floor, nullptr);
  const CONTROL_STATE* towards = soldier_test::tableState("aiState162");
  ASSERT_NE(towards, nullptr);
  controlStateSet(guard, towards, 0);
  const std::vector<std::string> states = frames(2);
  const PATH_RESULT& path = guard->ai->path;
  ASSERT_GT(path.count, 0) << "a path was planned";
  ASSERT_NE(path.points[path.count - 1].triangle, nullptr);
  EXPECT_EQ(naviRoomOf(path.points[path.count - 1].triangle), c.heroRoom);
  std::string seen;
  for (const std::string& s : states) seen += s + " ";
  EXPECT_NE(std::find(states.begin(), states.end(), std::string("aiState161")), states.end()) << seen;
  EXPECT_EQ(std::find(states.begin(), states.end(), std::string("soldierGuardIdle")), states.end());
}

INSTANTIATE_TEST_SUITE_P(Targets, Investigation,
                         ::testing::Values(SearchCase{"hero_seen", 3.4f, 4.3f, 0, true},
                                           SearchCase{"hero_beyond_the_doorway", 15, 3, 1, false}),
                         [](const ::testing::TestParamInfo<SearchCase>& i) { return std::string(i.param.label); });

}  // namespace
