// Script tasks through the game's own frame on missions of our writer: attachments carried by
// their parents, the on-screen countdown started by its command, the rescue countdown, the
// attack reaction and the record tests.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <memory>
#include <vector>

#include "ai/controlstate.h"
#include "core/gamestate.h"
#include "core/platform/vyx/d3dlog.h"
#include "frontend/hud.h"
#include "game/game_frame.h"
#include "level/Executor.h"
#include "level/RUNPARSE.h"
#include "level/mission.h"
#include "level/tasks.h"
#include "collision/navi_fixture.h"
#include "naviwriter.h"
#include "roommodelwriter.h"
#include "support/calls.h"
#include "missionwriter.h"
#include "heromodel.h"
#include "render/object.h"
#include "ai/harek.h"
#include "support/clock.h"
#include "support/mission_fixture.h"

namespace {
using toollib::MissionWriter;
using toollib::ScriptAsm;

std::string& logText() {
  static std::string text;
  return text;
}
void observe(const char* text) { logText() += text; }

class Tasks : public game_frame_test::GameFrame {
 protected:
  void SetUp() override {
    GameFrame::SetUp();
    gMission = 1;
    gGameFlags = 0;
    gMissionFrameCount = 10;
    gFrameStart = 0;
    gCollectibleCount = 0;
    gCheatDisableMissionCountdown = 0;
    gPauseState = 0;
    tasksReset();
    logText().clear();
    d3d_log_set_observer(observe);
  }
  void TearDown() override {
    d3d_log_set_observer(nullptr);
    tasksReset();
    gGameFlags = 0;
    GameFrame::TearDown();
  }
  // The corridor with the hero, the guard and a second guard (character 2, at x 6), a script
  // (0) that counts each of its runs as a collectible, triggers of the hero's countdown (type 6)
  // and of the second guard's rescue (types 40 and 41) that run it, and script 1 as given.
  void start(const ScriptAsm& code = ScriptAsm().ret(), const ScriptAsm& more = ScriptAsm().ret()) {
    MissionWriter m = twoRooms();
    const int32_t other = m.addCharacter("other", m.characters[1].type, 6, 0, 0, 0);
    m.addScript(ScriptAsm().imm(0).cmd(279).ret());
    m.addScript(code);
    m.addScript(more);  // script 2
    m.triggers.push_back({{MT_OBJECT, m.characters[0].object}, 0, 6, {}, 1, 0, -1});
    m.triggers.push_back({{MT_OBJECT, m.characters[size_t(other)].object}, 0, 40, {}, 1, 0, -1});
    m.triggers.push_back({{MT_OBJECT, m.characters[size_t(other)].object}, 0, 41, {}, 1, 0, -1});
    makeCharacters(m);
    guard->ai->currentState = &game_frame_test::kStill;
    second = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, other), -1, nullptr, soldier_test::armGuard);
    ASSERT_NE(second, nullptr);
    second->ai->currentState = &game_frame_test::kStill;
  }
  void runScript(int32_t n = 1) { ASSERT_NE(scriptStart(&gScriptExecutor, n, n, nullptr, 1, 0), nullptr); }
  float pass() {
    nowMs += 1000 / 60 + 1;
    test_support::TestClock::setMs(nowMs);
    mainRunPass();
    return gFrameTime;
  }
  static xmathVector at(LEVEL_OBJECT* o) {
    const xmathMatrix& m = o->sceneObject->placement[gMatrixBuffer & 1];
    return {m.m[12], m.m[13], m.m[14]};
  }
  // Both placements of the object at the point, turned by the heading about the vertical (a
  // character's own heading too: its update builds its placement from it).
  static void place(LEVEL_OBJECT* o, float x, float z, float heading) {
    if (o->ai) o->ai->heading = heading;
    for (xmathMatrix& m : o->sceneObject->placement) {
      xmathIdentityMatrix(&m);
      m.m[0] = std::cos(heading), m.m[2] = -std::sin(heading);
      m.m[8] = std::sin(heading), m.m[10] = std::cos(heading);
      m.m[12] = x, m.m[13] = 0, m.m[14] = z;
    }
  }
  test_support::TestClock clock{1000, 0};
  uint64_t nowMs = 1000;
  LEVEL_OBJECT* second = nullptr;
};

// A child rides its parent at the offset it had, in the parent's frame (mode 1 also turning with
// it); the frame after the parent is destroyed the link is gone and the child stands where it
// was last placed.
TEST_F(Tasks, AChildRidesItsParentAndStaysPutOnceTheParentIsDestroyed) {
  start();
  struct Case {
    int32_t mode;
    bool turnsChild;
  } cases[] = {{0, false}, {1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    tasksReset();
    place(second, 6, 0, 0);
    place(guard, 8, 1, 0);
    ASSERT_TRUE(taskAttach(guard, second, c.mode));
    EXPECT_TRUE(guard->flags & 0x8u) << "a child has no floor";
    // The parent turns a quarter about the vertical and moves on by 1 along x.
    place(second, 7, 0, 1.5707964f);
    for (int i = 0; i < 3; ++i) pass();
    const xmathVector p = at(guard);
    // The offset (2, 0, 1) turned a quarter: x' = x cos + z sin, z' = -x sin + z cos.
    EXPECT_NEAR(p.x, 7 + 1, 1e-3f);
    EXPECT_NEAR(p.z, -2, 1e-3f);
    const xmathMatrix& m = guard->sceneObject->placement[gMatrixBuffer & 1];
    EXPECT_NEAR(m.m[0], c.turnsChild ? 0.0f : 1.0f, 1e-3f) << "the child's x axis";
  }
  // The parent destroyed: the next frame ends the link, the child keeps its place.
  const xmathVector last = at(guard);
  levelObjectDestroy(second);
  for (int i = 0; i < 3; ++i) pass();
  EXPECT_NEAR(at(guard).x, last.x, 1e-4f);
  EXPECT_NEAR(at(guard).z, last.z, 1e-4f);
  for (const TASK_ATTACHMENT& a : gTaskAttachments) EXPECT_EQ(a.used, 0u);
}

// Thirty links at most: the thirty-first is refused with its message and the game goes on.
TEST_F(Tasks, AThirtyFirstAttachmentIsRefused) {
  start();
  for (int i = 0; i < TASK_ATTACHMENT_COUNT; ++i) ASSERT_TRUE(taskAttach(guard, second, 0));
  EXPECT_FALSE(taskAttach(hero, second, 0));
  EXPECT_NE(logText().find("Too many obj attach"), std::string::npos);
  EXPECT_FALSE(taskAttach(guard, guard, 0)) << "nothing rides itself";
  pass();
}

// Command 58 starts the countdown; it runs while the game draws, fires "On screen timer
// finished" once as it reaches a third of a second and stops. A pause holds it.
TEST_F(Tasks, TheCountdownFiresItsTriggerOnceAndStops) {
  start(ScriptAsm().imm(1).imm(0).imm(2).imm(0).imm(0).imm(0).cmd(58).ret());
  runScript();
  pass();
  ASSERT_EQ(gTaskCountdownActive, 1u);
  EXPECT_NEAR(gTaskCountdown.seconds, 2.0f, 0.05f);
  gPauseState = 2;
  for (int i = 0; i < 30; ++i) pass();
  EXPECT_NEAR(gTaskCountdown.seconds, 2.0f, 0.05f) << "held while the game is paused";
  gPauseState = 0;
  float elapsed = 0;
  while (gTaskCountdownActive && elapsed < 5.0f) elapsed += pass();
  EXPECT_NEAR(elapsed, 2.0f - 1.0f / 3.0f, 0.05f);
  for (int i = 0; i < 60; ++i) pass();
  EXPECT_EQ(gCollectibleCount, 1) << "the trigger's script ran once";
  EXPECT_EQ(gTaskCountdown.running, 0u);
}

// The mission's failure (or its end) stops the countdown; with more than a third of a second
// left no trigger fires. The inspector's "Disable Mission Countdown" holds it.
TEST_F(Tasks, AFailedMissionStopsTheCountdownWithoutItsTrigger) {
  start(ScriptAsm().imm(1).imm(0).imm(3).imm(0).imm(0).imm(0).cmd(58).ret());
  runScript();
  pass();
  gCheatDisableMissionCountdown = 1;
  for (int i = 0; i < 60; ++i) pass();
  EXPECT_NEAR(gTaskCountdown.seconds, 3.0f, 0.05f);
  gCheatDisableMissionCountdown = 0;
  for (int i = 0; i < 30; ++i) pass();
  EXPECT_LT(gTaskCountdown.seconds, 2.6f);
  // The mission fails (the flag the game-over path follows); the countdown stops on its next draw.
  gGameFlags |= GAME_FLAG_MISSION_FAILED;
  taskDrawCountdownTimer();
  gGameFlags &= ~GAME_FLAG_MISSION_FAILED;
  EXPECT_EQ(gTaskCountdownActive, 0u);
  EXPECT_GT(gTaskCountdown.seconds, 1.0f);
  for (int i = 0; i < 30; ++i) pass();
  EXPECT_EQ(gCollectibleCount, 0);
}

// A rescue countdown fails with "Failed to rescue" when it runs out; the hero reaching the
// character first rescues him ("Character rescued") and counts it. Either ends the watch.
TEST_F(Tasks, ARescueFailsWhenItsTimeRunsOutOrSucceedsWhenTheHeroArrives) {
  start();
  place(hero, 18, 0, 0);
  place(second, 6, 0, 0);
  taskStartRescue(second, 1.0f);
  float elapsed = 0;
  while ((second->typeFlags & (1u << 24)) && elapsed < 3.0f) elapsed += pass();
  EXPECT_NEAR(elapsed, 1.0f, 0.05f);
  for (int i = 0; i < 10; ++i) pass();
  EXPECT_EQ(gCollectibleCount, 1) << "failed";
  EXPECT_EQ(taskRescueCount(), 0);
  taskStartRescue(second, 5.0f);
  pass();
  // The hero steps up to him (both put back on the floor height the corridor has).
  hero->sceneObject->room = 0;
  place(second, 6, 0, 0);
  place(hero, 6.2f, 0, 0);
  pass();
  EXPECT_FALSE(second->typeFlags & (1u << 24));
  EXPECT_EQ(taskRescueCount(), 1);
  for (int i = 0; i < 10; ++i) pass();
  EXPECT_EQ(gCollectibleCount, 2) << "rescued";
}

// A follower walks the navigation mesh to its target: it turns to the path's points and walks
// them, and at the last one searches again, so it keeps following a target that moves.
TEST_F(Tasks, AFollowerWalksToItsTargetAndSearchesAgainWhenItMoves) {
  MissionWriter m = twoRooms();
  const int32_t room = m.addRoom("navroom2", 0);
  const int32_t type = m.characters[1].type;
  const int32_t f = m.addCharacter("follower", type, 102, 0, 2, room);
  const int32_t t = m.addCharacter("target", type, 108, 0, 8, room);
  toollib::RoomModelSpec spec;
  spec.meshMin = {100, 0, 0};
  spec.meshMax = {110, 5, 10};
  spec.navi = toollib::naviFromFloorPlan(navi_test::plan(std::vector<std::string>(10, ".........."), 100, 0, 0, 1.0f));
  roomModel("navroom2", spec);
  ASSERT_NE(roomCreate(&scene, "navroom2", 0, room), nullptr);
  makeCharacters(m);
  LEVEL_OBJECT* follower = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, f), -1, nullptr, nullptr);
  LEVEL_OBJECT* target = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, t), -1, nullptr, nullptr);
  ASSERT_TRUE(follower && target);
  follower->ai->currentState = target->ai->currentState = &game_frame_test::kStill;
  place(follower, 102, 2, 0);
  place(target, 108, 8, 0);
  taskFollow(follower, target, 0.1f);
  const TASK_FOLLOWER* rec = taskFollowerOf(follower);
  ASSERT_NE(rec, nullptr);
  auto distance = [&] {
    const xmathVector a = at(follower), b = at(target);
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
  };
  std::vector<int32_t> states;
  float elapsed = 0;
  while (elapsed < 20.0f && !(rec->state >= 3 && distance() < 1.0f)) {
    elapsed += pass();
    if (states.empty() || states.back() != rec->state) states.push_back(rec->state);
  }
  ASSERT_LT(distance(), 1.0f) << "reached the target";
  EXPECT_GT(elapsed, 5.0f) << "walked at most 0.022 a frame";
  ASSERT_GE(states.size(), 3u);
  EXPECT_EQ(states[0], 1) << "turning to the first point";
  EXPECT_EQ(states[1], 2) << "walking";
  // The target moves on: the follower at its last point searches again and follows.
  place(target, 102, 8, 0);
  elapsed = 0;
  while (elapsed < 20.0f && distance() >= 1.0f) elapsed += pass();
  EXPECT_LT(distance(), 1.0f) << "followed the moving target";
}

// The scripted target: with typeFlags bit 22 and a target set (as command 156 sets it) the aiming
// state's script-target condition holds; without the bit or the target it does not. The
// scripted spot state, through the frame, puts him at the placement of the target's record.
TEST_F(Tasks, TheScriptedTargetHoldsTheAimingConditionAndTheSpotStatePlacesHim) {
  start();
  const CONTROL_STATE* aiming = soldier_test::tableState("aiState058");
  ASSERT_NE(aiming, nullptr);
  const CONTROL_TRANSITION* branch = nullptr;
  for (int32_t i = 0; i < aiming->transitionCount; ++i)
    if (aiming->transitions[i].target == soldier_test::tableState("aiState055")) branch = &aiming->transitions[i];
  ASSERT_NE(branch, nullptr);
  const CS_CALLBACK* condition = controlStateCallback(branch->conditions[1] & CSCOND_OPERAND_MASK, CS_CB_CONDITION);
  ASSERT_TRUE(condition && condition->condition);
  struct Case {
    bool bit22;
    LEVEL_OBJECT* target;
    int32_t holds;
  } cases[] = {{true, hero, 1}, {false, hero, 0}, {true, nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bit22) + (c.target ? " target" : " none"));
    guard->typeFlags = c.bit22 ? (guard->typeFlags | (1u << 22)) : (guard->typeFlags & ~(1u << 22));
    stateAiSetScriptTarget(guard, c.target, nullptr);
    EXPECT_EQ(condition->condition(guard, branch), c.holds);
  }
  // The spot: the second guard's mission object, at (6, 0, 0).
  stateAiSetScriptTarget(guard, second, nullptr);
  place(guard, 1, 1, 0);
  controlStateSet(guard, soldier_test::tableState("aiState261"), 0);
  pass();
  EXPECT_NEAR(at(guard).x, 6.0f, 1e-3f);
  EXPECT_NEAR(at(guard).z, 0.0f, 1e-3f);
}

// The record tests: a pointer inside one of the mission's tables, never one just past it.
TEST_F(Tasks, TheRecordTestsKnowTheirTables) {
  start();
  const uint8_t* firstCharacter = static_cast<uint8_t*>(test_support::missionRecordAddress(MT_CHARACTER, 0));
  const uint8_t* pastCharacters = firstCharacter + 64 * gMissionRoot->tables[MT_CHARACTER].count;
  EXPECT_EQ(taskIsCharacterRecord(firstCharacter), 1u);
  EXPECT_EQ(taskIsCharacterRecord(firstCharacter + 70), 1u);
  EXPECT_EQ(taskIsCharacterRecord(pastCharacters), 0u);
  EXPECT_EQ(taskIsCharacterRecord(nullptr), 0u);
  EXPECT_EQ(taskIsRouteRecord(firstCharacter), 0u);
  EXPECT_EQ(taskIsSmallRecord(firstCharacter), 0u);
  EXPECT_EQ(taskIsWaypointRecord(firstCharacter), 0u);
  int local = 0;
  EXPECT_EQ(taskIsCharacterRecord(&local), 0u);
}

}  // namespace

// Command 6 makes the special object once, of the model named, and each frame it stands at the
// view's position, unturned; mode 2 forces it visible each frame, mode 1 lifts that, another mode
// leaves it. A later call makes no second object.
TEST_F(Tasks, TheSpecialObjectFollowsTheViewAndItsModeShowsIt) {
  start(ScriptAsm().room(1).text("grunt").imm(2).cs("create_object").ret(),
        ScriptAsm().room(1).text("grunt").imm(1).cs("create_object").ret());
  view({12, 1.5f, 0.5f}, 1, 0, 0);
  const int16_t before = gLevelObjectCount;
  runScript(1);
  pass();
  LEVEL_OBJECT* o = gTaskSpecialObject;
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(gLevelObjectCount, before + 1);
  EXPECT_TRUE(o->typeFlags & 0x2);
  EXPECT_TRUE(o->flags & (1u << 17));
  EXPECT_EQ(o->sceneObject->flags & 0xC0u, 0u);
  o->sceneObject->flags &= ~OBJECT_FORCED_VISIBLE;
  pass();
  EXPECT_TRUE(o->sceneObject->flags & OBJECT_FORCED_VISIBLE) << "mode 2 shows it each frame";
  xmathVector p = at(o);
  EXPECT_NEAR(p.x, 12, 1e-4f);
  EXPECT_NEAR(p.y, 1.5f, 1e-4f);
  EXPECT_NEAR(p.z, 0.5f, 1e-4f);
  EXPECT_NEAR(o->sceneObject->placement[gMatrixBuffer & 1].m[0], 1.0f, 1e-6f) << "unturned";
  // The view moves on and the object goes with it; mode 1 lifts the show and makes no second one.
  view({14, 2, -1}, 1, 1.0f, 0);
  runScript(2);
  pass();
  pass();
  EXPECT_EQ(gTaskSpecialObject, o);
  EXPECT_EQ(gLevelObjectCount, before + 1);
  EXPECT_FALSE(o->sceneObject->flags & OBJECT_FORCED_VISIBLE);
  p = at(o);
  EXPECT_NEAR(p.x, 14, 1e-4f);
  EXPECT_NEAR(p.z, -1, 1e-4f);
}

namespace {
// The hero's helmet on rooms with floors: the three piece models of our writer are listed as the
// mission's models, and the hero's model carries their mounts.
class Helmet : public Tasks {
 protected:
  Helmet() { withFloors = true; }
  void SetUp() override {
    Tasks::SetUp();
    for (const toollib::ModelSpec& spec : toollib::helmetModelSpecs()) {
      pieceModels.push_back(std::make_unique<scene_test::OwnedModel>(spec));
      list(&pieceModels.back()->model);
    }
    gHarekSpecialView = 0;
  }
  void TearDown() override {
    gHarekSpecialView = 0;
    Tasks::TearDown();
  }
  // Script 1 puts the helmet on the character, script 2 knocks it off.
  void startHelmet(int32_t character = 0) {
    start(ScriptAsm().character(character).cs("helmet_mounts").ret(),
          ScriptAsm().character(character).cs("helmet_mount_remove").ret());
  }
  static xmathVector worldOf(const TASK_HELMET_PIECE& p) {
    xmathMatrix m;
    if (p.worn) objectWornRootMatrix(p.object, &m);
    else m = p.object->placement[gMatrixBuffer & 1];
    return {m.m[12], m.m[13], m.m[14]};
  }
  static bool shown(const SCENE_OBJECT* so, uint32_t bone) { return so->boneWords[bone] & BONE_VISIBLE; }
  int32_t headBone() const { return modelFindBoneIndex(hero->sceneObject->model, TASK_HELMET_HIDDEN_PART); }
  std::vector<std::unique_ptr<scene_test::OwnedModel>> pieceModels;
};
}  // namespace

// Command 217 hides the hero's head and puts the three pieces on his head mounts, each forced
// visible with his shadow flags; they go with him, take his room, and hide while his close view
// is on. A second command makes no more pieces.
TEST_F(Helmet, ThePiecesAreWornOnTheHeadAndGoWithTheHero) {
  startHelmet();
  place(hero, 18, 0, 0);
  hero->sceneObject->flags |= 0x20;
  runScript(1);
  pass();
  ASSERT_GE(headBone(), 0);
  EXPECT_FALSE(shown(hero->sceneObject, uint32_t(headBone()))) << "the head part is hidden";
  const char* const mounts[] = {"HELM_LEFT", "HELM_RIGHT", "HELM_BACK"};
  for (int32_t i = 0; i < TASK_HELMET_PIECES; ++i) {
    SCOPED_TRACE(mounts[i]);
    const TASK_HELMET_PIECE& p = taskHelmetPiece(i);
    ASSERT_NE(p.object, nullptr);
    EXPECT_TRUE(p.worn);
    EXPECT_EQ(p.object->wearer, hero->sceneObject);
    EXPECT_EQ(p.object->model, &pieceModels[size_t(i)]->model);
    EXPECT_STREQ(toollib::helmetMountName(i), mounts[i]);
    EXPECT_TRUE(p.object->flags & OBJECT_FORCED_VISIBLE);
    EXPECT_TRUE(p.object->flags & 0x20) << "the hero's shadow flag copied";
    const xmathVector w = worldOf(p);
    EXPECT_NEAR(w.x, 18, 0.2f);
    EXPECT_GT(w.y, 1.7f) << "on the head";
  }
  // The hero walks into the near room: the pieces go along and take his room.
  const xmathVector near{8, 0, 0};
  levelObjectTeleport(hero, 0, &near);
  pass();
  pass();
  for (int32_t i = 0; i < TASK_HELMET_PIECES; ++i) {
    const TASK_HELMET_PIECE& p = taskHelmetPiece(i);
    EXPECT_NEAR(worldOf(p).x, 8, 0.2f);
    EXPECT_EQ(p.object->room, 0);
  }
  // Close on his head the pieces vanish, and come back after.
  gHarekSpecialView = 1;
  pass();
  EXPECT_FALSE(shown(taskHelmetPiece(0).object, 0));
  gHarekSpecialView = 0;
  pass();
  EXPECT_TRUE(shown(taskHelmetPiece(0).object, 0));
  // Worn already: the command again makes nothing new.
  SCENE_OBJECT* first = taskHelmetPiece(0).object;
  runScript(1);
  pass();
  EXPECT_EQ(taskHelmetPiece(0).object, first);
}

// Command 218 knocks every piece off: each leaves the head where it was, falls to the floor
// below, bounces and comes to rest there, still after that.
TEST_F(Helmet, KnockedOffThePiecesFallToTheFloorAndRest) {
  startHelmet();
  place(hero, 18, 0, 0);
  runScript(1);
  pass();
  pass();
  xmathVector before[TASK_HELMET_PIECES];
  for (int32_t i = 0; i < TASK_HELMET_PIECES; ++i) before[i] = worldOf(taskHelmetPiece(i));
  runScript(2);
  pass();
  for (int32_t i = 0; i < TASK_HELMET_PIECES; ++i) {
    EXPECT_FALSE(taskHelmetPiece(i).worn);
    EXPECT_EQ(taskHelmetPiece(i).object->wearer, nullptr);
  }
  float elapsed = 0;
  auto allResting = [] {
    for (int32_t i = 0; i < TASK_HELMET_PIECES; ++i)
      if (!taskHelmetPiece(i).resting) return false;
    return true;
  };
  bool fell = false;
  while (!allResting() && elapsed < 6.0f) {
    elapsed += pass();
    fell = fell || worldOf(taskHelmetPiece(0)).y < before[0].y - 0.5f;
  }
  EXPECT_TRUE(fell) << "they fall";
  ASSERT_TRUE(allResting()) << "and come to rest within " << elapsed << " s";
  for (int32_t i = 0; i < TASK_HELMET_PIECES; ++i) {
    SCOPED_TRACE(i);
    const xmathVector w = worldOf(taskHelmetPiece(i));
    EXPECT_NEAR(w.y, 0.0f, 1e-3f) << "on the floor";
    // The hero stood still: they drop where they were, with no throw.
    EXPECT_NEAR(w.x, before[i].x, 0.3f);
    EXPECT_NEAR(w.z, before[i].z, 0.3f);
  }
  const xmathVector rested = worldOf(taskHelmetPiece(1));
  for (int i = 0; i < 10; ++i) pass();
  EXPECT_EQ(worldOf(taskHelmetPiece(1)).x, rested.x);
  EXPECT_EQ(worldOf(taskHelmetPiece(1)).y, rested.y);
  // Off the head, nothing more is knocked off.
  runScript(2);
  pass();
  EXPECT_TRUE(taskHelmetPiece(1).resting);
}

// The destroyed wearer: a script destroys the hero while he wears the helmet. The pieces let
// him go and stay where they were; the frames after, which free his scene object, track the
// camera's room and draw on without him.
TEST_F(Helmet, TheDestroyedWearerLetsThePiecesGoAndTheFramesGoOn) {
  start(ScriptAsm().character(0).cs("helmet_mounts").ret(), ScriptAsm().character(0).imm(0).cs("kill_char").ret());
  place(hero, 18, 0, 0);
  runScript(1);
  pass();
  pass();
  ASSERT_TRUE(taskHelmetPiece(0).worn);
  ASSERT_EQ(gPlayerSceneObject, hero->sceneObject);
  xmathVector before[TASK_HELMET_PIECES];
  for (int32_t i = 0; i < TASK_HELMET_PIECES; ++i) before[i] = worldOf(taskHelmetPiece(i));
  runScript(2);
  // Enough frames for the dying scene object to be reaped and freed.
  for (int i = 0; i < 8; ++i) pass();
  EXPECT_EQ(hero->sceneObject, nullptr) << "destroyed";
  EXPECT_EQ(gPlayerSceneObject, nullptr) << "the freed scene object is forgotten";
  for (int32_t i = 0; i < TASK_HELMET_PIECES; ++i) {
    SCOPED_TRACE(i);
    const TASK_HELMET_PIECE& p = taskHelmetPiece(i);
    ASSERT_NE(p.object, nullptr);
    EXPECT_FALSE(p.worn);
    EXPECT_EQ(p.object->wearer, nullptr);
    const xmathVector w = worldOf(p);
    EXPECT_NEAR(w.x, before[i].x, 0.3f) << "left where it was";
    EXPECT_NEAR(w.y, before[i].y, 0.3f);
  }
}

// A costume wears no helmet; a wearer whose model lacks the mounts (the guard) or a data set
// without the piece models costs the pieces, logged, and the game goes on.
TEST_F(Helmet, ACostumeWearsNoHelmet) {
  startHelmet();
  gMission = 1 | (2u << 18);
  runScript(1);
  pass();
  EXPECT_EQ(taskHelmetPiece(0).object, nullptr);
  EXPECT_TRUE(shown(hero->sceneObject, uint32_t(headBone()))) << "nor is his head hidden";
  gMission = 1;
}

TEST_F(Helmet, AWearerWithoutTheMountsIsLoggedAndTheGameGoesOn) {
  // The guard's model has no head mounts for them.
  startHelmet(1);
  runScript(1);
  pass();
  EXPECT_NE(logText().find("helmet piece not created: HELM_LEFT"), std::string::npos) << logText();
  for (int32_t i = 0; i < TASK_HELMET_PIECES; ++i) EXPECT_EQ(taskHelmetPiece(i).object, nullptr);
  pass();
}

TEST_F(Tasks, WithoutThePieceModelsTheHelmetIsLoggedAndTheGameGoesOn) {
  start(ScriptAsm().character(0).cs("helmet_mounts").ret());
  runScript(1);
  pass();
  EXPECT_NE(logText().find("Can't find model: mount_helm_left.mdl"), std::string::npos) << logText();
  for (int32_t i = 0; i < TASK_HELMET_PIECES; ++i) EXPECT_EQ(taskHelmetPiece(i).object, nullptr);
  pass();
}
