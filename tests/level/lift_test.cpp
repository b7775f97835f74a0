// Lifts in two rooms of our writers, made by the level-group build from lift records of our
// mission writer and run by the game's own frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/kind_fixture.h"
#include "level/lift.h"
#include "level/mission.h"

namespace {
using toollib::MissionWriter;

constexpr int32_t kLiftActivated = 11, kLiftReached = 38;

class Lifts : public kind_test::KindRooms {
 protected:
  // A lift of that type at (5, height, 0) in room 0, a hero with triggers of "Lift activated" and
  // "Lift reached level" that fire once.
  LEVEL_OBJECT* buildLift(const std::string& type, float height = 0.0f) {
    buildRooms();
    kindModel(toollib::liftPlatformModel(type));
    MissionWriter m = mission();
    m.lifts.push_back({0, type, {5.0f, height, 0.0f}, 0, "", 0});
    heroObject = m.addObject(2.0f, 0.0f, 0.0f, 0);
    toollib::ScriptAsm done;
    done.ret();
    const int32_t script = m.addScript(done);
    for (int32_t type : {kLiftActivated, kLiftReached})
      m.triggers.push_back({toollib::MissionRef{MT_OBJECT, heroObject}, script, type, {}, 0, 1, -1});
    start(m);
    LEVEL_OBJECT* h = hero(2.0f, 0.0f);
    h->missionEntry = h->missionObject = test_support::missionRecordAddress(MT_OBJECT, heroObject);
    return liftRecordObject(record(0));
  }
  static uint32_t record(int32_t i) {
    const uint32_t room = uint32_t(missionRecord(gMissionRoot, MT_ROOM, 0));
    return uint32_t(missionPointer(gMissionRoot, room + 12)) + LIFT_RECORD_SIZE * uint32_t(i);
  }
  bool armed(int32_t type) const {
    return Mission_FindArmedTrigger(test_support::missionRecordAddress(MT_OBJECT, heroObject), type) >= 0;
  }
  static float height(const LEVEL_OBJECT* o) { return o->sceneObject->placement[gPrevMatrixBuffer & 1].m[13]; }
  int32_t heroObject = -1;
};

// The level a lift starts at is the stop nearest its placement: level 1 for "LIFT_PLAT", whose
// other stop lies 10.65 above; level 0 for a lift whose first stop is its placement.
TEST_F(Lifts, ALiftStartsAtTheStopNearestItsPlacement) {
  struct Case {
    const char* type;
    int level;
    float other;  // the other stop's height above the placement
  } cases[] = {{"LIFT_PLAT", 1, 10.65f}, {"LIFT_WINCH", 0, -24.0f}, {"LIFT_M3L2_O", 0, -45.5f}};
  for (const Case& c : cases) {
    LEVEL_OBJECT* o = buildLift(c.type, 2.0f);
    ASSERT_NE(o, nullptr) << c.type;
    LIFT* l = liftOf(o);
    EXPECT_EQ(o->kind, LIFT_KIND);
    EXPECT_EQ(l->level, c.level) << c.type;
    EXPECT_FLOAT_EQ(liftLevelHeight(l, 1 - c.level), 2.0f + c.other) << c.type;
    EXPECT_FLOAT_EQ(liftLevelHeight(l, c.level), 2.0f);
    EXPECT_TRUE(l->command & LIFTC_PAD);
    EXPECT_EQ(liftGetTypeFlag(o), l->type->typeFlag);
    restart();
  }
  EXPECT_EQ(liftGetTypeFlag(nullptr), 1) << "anything that is no lift";
}

// Asking for the level the lift stands at answers 0 and fires nothing; a level past the last is
// the last; a move accelerates at 2.88 a second to its speed (3.0 takes about 1.04 s), arrives at
// the stop's height and fires "Lift reached level".
TEST_F(Lifts, ARequestedLevelIsClampedAndTheMoveArrivesAtItsStop) {
  LEVEL_OBJECT* o = buildLift("LIFT_PLAT");
  ASSERT_NE(o, nullptr);
  LIFT* l = liftOf(o);
  EXPECT_EQ(liftRequestLevel(o, 1), 0);
  EXPECT_TRUE(armed(kLiftActivated)) << "no trigger for the level it stands at";
  EXPECT_EQ(liftRequestLevel(o, 5), 0) << "level 5 of two is level 1, where it stands";
  EXPECT_EQ(liftRequestLevel(o, -3), 1) << "up to level 0";
  EXPECT_FALSE(armed(kLiftActivated)) << "Lift activated";
  frame();
  EXPECT_EQ(l->moving, 1);
  EXPECT_FLOAT_EQ(l->maxSpeed, 3.0f);
  // Each frame from the start's on accelerates.
  int n = 0;
  for (; n < 200 && l->speed < l->maxSpeed; ++n) frame();
  EXPECT_NEAR(float(n) * gFrameTime, 3.0f / 2.88f, gFrameTime + 1e-4f);
  EXPECT_GT(height(o), 0.0f);
  EXPECT_TRUE(armed(kLiftReached));
  for (int i = 0; i < 200 && l->moving; ++i) frame();
  EXPECT_EQ(l->moving, 0);
  EXPECT_EQ(l->level, 0);
  EXPECT_FLOAT_EQ(height(o), 10.65f);
  EXPECT_FLOAT_EQ(l->speed, 0.0f);
  EXPECT_FALSE(armed(kLiftReached)) << "Lift reached level";
}

// Script command 0 moves up from the level asked for last (the level it stands at once it has
// arrived); a locked lift refuses it at once, and locking, unlocking and the pad switch take
// effect at once, also on a scripted lift that keeps running.
TEST_F(Lifts, CommandsLockAtOnceAndCommandZeroMovesUpFromTheRequestedLevel) {
  LEVEL_OBJECT* o = buildLift("LIFT_PLAT");
  ASSERT_NE(o, nullptr);
  LIFT* l = liftOf(o);
  liftCommand(record(0), 6, 3.0f);
  EXPECT_TRUE(l->command & LIFTC_LOCKED);
  EXPECT_FALSE(l->command & LIFTC_PENDING) << "nothing left waiting";
  liftCommand(record(0), 0, 3.0f);
  EXPECT_FALSE(l->command & LIFTC_PENDING) << "refused";
  frames(5);
  EXPECT_EQ(l->moving, 0);
  liftCommand(record(0), 7, 3.0f);
  EXPECT_FALSE(l->command & (LIFTC_LOCKED | LIFTC_PENDING));
  liftCommand(record(0), 0, 2.0f);
  EXPECT_EQ(l->requestedLevel, 0);
  frame();
  EXPECT_EQ(l->moving, 1);
  EXPECT_EQ(l->direction, LIFT_UP);
  EXPECT_FLOAT_EQ(l->maxSpeed, 2.0f) << "the script's speed";
  liftCommand(record(0), 8, 2.0f);
  EXPECT_FALSE(l->command & (LIFTC_PAD | LIFTC_PENDING));
  restart();
  LEVEL_OBJECT* s = buildLift("LIFT_M3L2_O");
  ASSERT_NE(s, nullptr);
  for (int32_t c : {6, 7, 8, 6}) {
    liftCommand(record(0), c, 3.0f);
    frames(2);
  }
  EXPECT_TRUE(liftOf(s)->command & LIFTC_LOCKED);
  gDebugText[0] = 0;
  liftCommand(record(0), 9, 3.0f);
  EXPECT_NE(std::strstr(gDebugText, "Bad lift command 9"), nullptr);
  frames(2);
}

// A scripted lift: command 2 given while it moves waits until it stands and then opens its doors;
// with its doors open it does not leave; command 5 puts it at its last level in one frame.
TEST_F(Lifts, AScriptedLiftOpensItsDoorsOnlyStandingAndResetsAtOnce) {
  LEVEL_OBJECT* o = buildLift("LIFT_M3L2_O");
  ASSERT_NE(o, nullptr);
  LIFT* l = liftOf(o);
  liftCommand(record(0), 1, 30.0f);
  frame();
  EXPECT_EQ(l->moving, 1);
  liftCommand(record(0), 2, 30.0f);
  frame();
  EXPECT_EQ(l->doorsOpen, 0u) << "it moves";
  EXPECT_TRUE(l->command & LIFTC_PENDING);
  for (int i = 0; i < 400 && l->moving; ++i) frame();
  EXPECT_EQ(l->level, 1);
  EXPECT_FLOAT_EQ(height(o), -45.5f);
  frame();
  EXPECT_EQ(l->doorsOpen, 1u);
  EXPECT_FALSE(l->command & LIFTC_PENDING);
  liftCommand(record(0), 0, 30.0f);
  frame();
  EXPECT_EQ(l->doorsOpen, 0u) << "closed for the move";
  const float before = height(o);
  frame();
  EXPECT_FLOAT_EQ(height(o), before) << "not while its doors are closing";
  for (int i = 0; i < 60 && height(o) == before; ++i) frame();
  EXPECT_GT(height(o), before) << "the doors shut, it leaves";
  const float bonesBefore[2] = {o->sceneObject->boneMatrices[0][0].m[13], o->sceneObject->boneMatrices[1][0].m[13]};
  const float from = height(o);
  liftCommand(record(0), 5, 3.0f);
  EXPECT_EQ(l->moving, 0);
  EXPECT_EQ(l->level, 1);
  EXPECT_FLOAT_EQ(height(o), -45.5f);
  EXPECT_EQ(l->direction, LIFT_RESET);
  for (int k = 0; k < 2; ++k)
    EXPECT_NEAR(o->sceneObject->boneMatrices[k][0].m[13], bonesBefore[k] + (-45.5f - from), 1e-3f)
        << "the bones moved with it, copy " << k;
  frame();
  EXPECT_EQ(l->moving, 0);
  EXPECT_FLOAT_EQ(height(o), -45.5f);
}

// Bad lift data never stops the game: a model no type names is refused ("Cant setup lift"), a
// command on a record without a lift and a name the room lacks are logged.
TEST_F(Lifts, BadLiftDataIsLoggedAndSkipped) {
  buildRooms();
  kindModel(toollib::liftPlatformModel("LIFT_NONE"));
  MissionWriter m = mission();
  m.lifts.push_back({0, "LIFT_NONE", {5.0f, 0.0f, 0.0f}, 0, "", 0});
  start(m);
  EXPECT_EQ(liftRecordObject(record(0)), nullptr);
  EXPECT_EQ(liftFindAt(nullptr), nullptr);
  gDebugText[0] = 0;
  liftCommand(record(0), 0, 3.0f);
  EXPECT_STREQ(gDebugText, "Cant find lift\n");
  EXPECT_EQ(liftFindRecordByName(test_support::missionRecordAddress(MT_ROOM, 0), "LIFT_NONE"), int64_t(record(0)));
  EXPECT_EQ(liftFindRecordByName(test_support::missionRecordAddress(MT_ROOM, 0), "LIFT_X"), -1);
  EXPECT_STREQ(gDebugText, "BAD Lift: kindroom0  LIFT_X\n");
}

}  // namespace
