// The mission's alarm on missions of our writer: raising and resetting it, alerts of characters,
// groups and zones of rooms, investigation, and the action points handed to alerted guards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/soldier_room.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "frontend/hud.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/missionalarm.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "support/mission_fixture.h"

namespace {
using toollib::MissionWriter;

const CONTROL_STATE kStill = {"still", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0};
const CONTROL_STATE kHolding = {"holding", 0, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, 0x10000000u};

class Alarm : public soldier_test::SoldierRoom {
 protected:
  void SetUp() override {
    setUpWorld(7);
    makeGuardAndHeroModels();
    gMissionFrameCount = 100;
  }
  void TearDown() override {
    SoldierRoom::TearDown();
    gPlayerLevelObject = nullptr;
    gAlarmLevel = 0;
    gMission = 1;
  }
  // The corridor with a second guard (character 2) in the far room and the two guards in
  // character group 0; the writer is handed to the test to add its own tables first.
  static MissionWriter corridor() {
    MissionWriter m = twoRooms();
    m.addCharacter("guard2", 1, 12, 0, 0, 1);
    m.addCharacterGroup({1, 2});
    return m;
  }
  void start(const MissionWriter& m) {
    load(m);
    hero = Mission_CreateCharacter(&scene, test_support::missionRecordAddress(MT_CHARACTER, 0), 1, nullptr);
    ASSERT_NE(hero, nullptr);
    hero->ai->currentState = &kStill;
    for (int32_t i = 1; i < int32_t(gMissionRoot->tables[MT_CHARACTER].count); ++i) {
      LEVEL_OBJECT* g = aiCreateCharacter(test_support::missionRecordAddress(MT_CHARACTER, i), -1, nullptr,
                                          soldier_test::armGuard);
      ASSERT_NE(g, nullptr);
      guards.push_back(g);
    }
    Mission_ResetActionPoints();
  }
  uint32_t triggerFlags(int32_t t) {
    return missionU32(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_TRIGGER, t)) + 16);
  }
  const void* group(int32_t i) { return test_support::missionRecordAddress(MT_CHARGROUP, i); }
  LEVEL_OBJECT* hero = nullptr;
  std::vector<LEVEL_OBJECT*> guards;
};

// "Red Alert" on the hero counts its firings down from two; a source marked with stateFlags bit
// 19 only restarts the alarm's frame; mission 7 keeps its alarm; a raise not above the level
// answers 0 and still restarts the display time and the frame.
TEST_F(Alarm, RaisingAnswersWhetherItRoseAndLevelThreeFiresRedAlertEachTime) {
  MissionWriter m = corridor();
  toollib::ScriptAsm code;
  m.addScript(code.ret());
  m.triggers.push_back({{MT_OBJECT, 0}, 0, 30, {}, 2, 2, -1});  // "Red Alert" on the hero, twice
  start(m);
  ASSERT_STREQ(kTriggerTypeNames[30], "Red Alert");
  struct Step {
    int32_t mission, level;
    bool markedSource;
    int32_t answer, levelAfter;
    bool displayRestarted;
  } steps[] = {
      {7, 3, false, 0, 0, false},  // mission 7: nothing at all
      {1, 2, false, 1, 2, true},
      {1, 1, false, 0, 1, true},   // not above: 0, but the level is set and the display restarted
      {1, 3, false, 1, 3, true},   // the first "Red Alert"
      {1, 2, true, 0, 3, false},   // a marked source changes nothing more
      {1, 3, false, 0, 3, true},   // the second "Red Alert": the trigger's count is used up
  };
  int k = 0;
  for (const Step& s : steps) {
    gMission = uint32_t(s.mission);
    gMissionFrameCount = 200 + uint32_t(k);
    gAlarmStartFrame = 0;
    gHudAlarmDisplay.displayTime = 1.0f;
    guards[0]->stateFlags = s.markedSource ? (1u << 19) : 0;
    EXPECT_EQ(Mission_SetAlarmLevel(guards[0], s.level, nullptr, -1), s.answer) << "step " << k;
    EXPECT_EQ(gAlarmLevel, s.levelAfter) << "step " << k;
    EXPECT_EQ(gAlarmStartFrame, s.mission == 7 ? 0u : gMissionFrameCount) << "step " << k;
    EXPECT_FLOAT_EQ(gHudAlarmDisplay.displayTime, s.displayRestarted ? 30.0f : 1.0f) << "step " << k;
    EXPECT_EQ((triggerFlags(0) & 1) != 0, k < 5) << "Red Alert still armed after step " << k;
    executorStepAll(&gScriptExecutor);
    ++k;
  }
}

// Red sends the given group and the zone of the room: a guard whose mission object has flag 0x10
// runs for an alarm point while no alarm point sounds, the others for an action point; a guard
// that refuses is marked and left out of later alerts; the reset forgets all of it.
TEST_F(Alarm, RedAlertsTheGroupAndTheZoneAndTheResetForgetsIt) {
  MissionWriter m = corridor();
  m.roomZones = {"east", "east"};
  m.addCharacter("guard3", 1, 5, 0, 0, 0);      // in the zone, not in the group
  m.addCharacter("refuser", 1, 6, 0, 0, 0);     // refuses every alert
  m.objects[size_t(m.characters[2].object)].flags = 0x10;
  m.objects[size_t(m.characters[4].object)].flags = 0x10000;
  start(m);
  for (LEVEL_OBJECT* g : guards) g->ai->currentState = &kStill;
  EXPECT_STREQ(Mission_GetRoomZoneName(1), "east");
  EXPECT_EQ(Mission_GetRoomZoneName(-1), nullptr);
  EXPECT_EQ(Mission_SetAlarmLevel(hero, 3, group(0), 0), 1);
  EXPECT_EQ(gAlarmLevel, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Mission_IsCharacterAlerted(guards[size_t(i)]), 1) << i;
  EXPECT_STREQ(name(guards[0]).c_str(), "aiState222");
  EXPECT_STREQ(name(guards[1]).c_str(), "aiState086") << "mission object flag 0x10, no alarm point sounding";
  LEVEL_OBJECT* refuser = guards[3];
  EXPECT_EQ(Mission_IsCharacterAlerted(refuser), 0);
  EXPECT_TRUE(refuser->worldFlags & (1u << 13));
  EXPECT_EQ(stateAiData(refuser)->alarmResponse, 2);
  EXPECT_EQ(Mission_IsCharacterAlerted(hero), 0) << "the hero is never alerted";
  for (int r = 0; r < 2; ++r) EXPECT_TRUE(gRoomTable[r]->flags & 0x0800) << r;
  // A zone alert by name counts those who accept; the refuser stays out.
  EXPECT_EQ(Mission_AlertZoneByName("east"), 3);
  EXPECT_EQ(Mission_AlertZoneByName("East"), 0) << "names match exactly";
  EXPECT_EQ(Mission_AlertRoom(1), 1);
  Mission_ResetAlarm();
  EXPECT_EQ(gAlarmLevel, 0);
  for (LEVEL_OBJECT* g : guards) {
    EXPECT_EQ(Mission_IsCharacterAlerted(g), 0);
    EXPECT_FALSE(g->worldFlags & (1u << 13));
  }
  for (int r = 0; r < 2; ++r) EXPECT_FALSE(gRoomTable[r]->flags & 0x0800) << r;
}

// Investigation: the group's members not taken get the point, the triangle and the room and the
// group's order; characters that hear a noise are sent to it.
TEST_F(Alarm, GroupsAndNoisesSendCharactersToInvestigate) {
  MissionWriter m = corridor();
  start(m);
  uint32_t* taken = nullptr;
  ASSERT_NE(Mission_GroupMember(group(0), 1, &taken), nullptr);
  *taken = 1;
  const xmathVector point{4, 0, 1};
  Mission_SendGroupToInvestigate(group(0), &point, 0, nullptr);
  const STATEAI_DATA* d = stateAiData(guards[0]);
  EXPECT_TRUE(guards[0]->worldFlags & (1u << 15));
  EXPECT_TRUE(guards[0]->worldFlags & (1u << 23));
  EXPECT_FLOAT_EQ(d->sightPosition[2], 1.0f);
  EXPECT_EQ(d->sightRoom, 0);
  EXPECT_FALSE(guards[1]->worldFlags & (1u << 15)) << "a taken member is left alone";
  // A noise 8.0 from the near guard and 1.0 from the far one: both hear it (a range of 8).
  const xmathVector noise{11, 0, 0};
  guards[0]->worldFlags = 0;
  EXPECT_EQ(Mission_AlertCharactersToNoise(&noise, nullptr, 1, nullptr), 2);
  EXPECT_EQ(Mission_AlertCharactersToNoise(nullptr, nullptr, 1, nullptr), 0);
  const xmathVector far{40, 0, 0};
  guards[0]->worldFlags = guards[1]->worldFlags = 0;
  EXPECT_EQ(Mission_AlertCharactersToNoise(&far, nullptr, 1, nullptr), 0);
  EXPECT_EQ(Mission_AlertCharactersNearPoint(&noise, 1.0f), 1) << "the near guard, inclusive";
}

// A character taken off the control-state list (a destroyed one) hears no more noises and
// joins no more alerts: only the listed characters are walked, never the array's stale slots.
TEST_F(Alarm, ACharacterTakenOffTheListIsNeverAlerted) {
  MissionWriter m = corridor();
  start(m);
  const xmathVector noise{11, 0, 0};
  ASSERT_EQ(Mission_AlertCharactersToNoise(&noise, nullptr, 1, nullptr), 2);
  guards[0]->worldFlags = guards[1]->worldFlags = 0;
  controlStateRemoveCharacter(guards[1]);
  EXPECT_EQ(gCharacterList[gCharacterCount], nullptr) << "the freed slot is emptied";
  EXPECT_EQ(Mission_AlertCharactersToNoise(&noise, nullptr, 1, nullptr), 1);
  EXPECT_FALSE(guards[1]->worldFlags & (1u << 15));
  EXPECT_EQ(Mission_AlertCharactersNearPoint(&noise, 20.0f), 1);
  controlStateInit(guards[1], guards[1]->ai->stateDef);  // back on the list for the teardown
}

// Action points within 25.0 of the guard are offered (exactly 25.0 too), the nearest first; a
// point not offered or held by another character is passed over; a holder whose character is
// gone frees his entry on the way; the current entry is kept while its point is offered.
TEST_F(Alarm, ActionPointsAreOfferedWithinTwentyFive) {
  MissionWriter m = corridor();
  struct Point {
    float x;
    uint32_t offered;
    int32_t holder;
  } points[] = {{28.0f, 1, -1}, {28.01f, 1, -1}, {10.0f, 0, -1}, {9.0f, 1, 2}};
  for (const Point& p : points) m.actionPoints[0].push_back({m.addObject(p.x, 0, 0, 1), p.offered, p.holder});
  m.actionPoints[1].push_back({m.addObject(80.0f, 0, 0, 1), 1, -1});
  start(m);
  LEVEL_OBJECT* g = guards[0];  // at x 3
  auto entry = [&](int32_t list, int32_t i) {
    return test_support::missionRecordAddress(list == 0 ? MT_ACTION1 : MT_ACTION2, i);
  };
  guards[1]->ai->currentState = &kHolding;
  EXPECT_EQ(Mission_FindNearestPoint(g, 0, nullptr), entry(0, 0))
      << "the held point 6.0 away is passed over while its holder's state holds it";
  EXPECT_EQ(Mission_FindNearestPoint(g, 0, entry(0, 1)), entry(0, 1)) << "the current entry is kept";
  EXPECT_EQ(Mission_FindNearestPoint(g, 0, entry(0, 2)), entry(0, 0)) << "a current point not offered is left";
  EXPECT_EQ(stateAiHasActionPoint(g, nullptr), 1);
  EXPECT_EQ(stateAiHoldsActionList1(g, nullptr), 0);
  EXPECT_EQ(stateAiHoldsActionList1(guards[1], nullptr), 0) << "his entry's holder word names him, his own word nothing";
  // The second list wins only for a guard marked 0x40 and not alerted; otherwise the first.
  EXPECT_EQ(Mission_ClaimNearestActionPoint(g), entry(0, 0));
  EXPECT_FALSE(g->worldFlags & (1u << 19));
  // The holder's state no longer holds a point: his entry is freed and becomes the nearest.
  guards[1]->ai->currentState = &kStill;
  EXPECT_EQ(Mission_FindNearestPoint(g, 0, nullptr), entry(0, 3));
  // Beyond 25.0 nothing of the first list: the second list's point, with the mark.
  put(g, 60, 0, 1);
  EXPECT_EQ(Mission_FindNearestPoint(g, 0, nullptr), nullptr);
  EXPECT_EQ(stateAiHasActionPoint(g, nullptr), 1) << "the second list's";
  EXPECT_EQ(Mission_ClaimNearestActionPoint(g), entry(1, 0));
  EXPECT_TRUE(g->worldFlags & (1u << 19));
}

}  // namespace

namespace {
// A guard sent to his action point (aiState037) claims the nearest and asks for a path to it;
// with no way there (these rooms have no floors) he turns where he stands to the way the point
// faces (+z here): from behind through aiState033, otherwise through aiState034, and leaves for
// aiState032 once within 5 degrees of it; already facing it he does not turn.
struct TurnCase {
  const char* what;
  float heading;
  const char* turnState;  // the turning state passed through, null for none
};
class ActionPointTurn : public Alarm, public testing::WithParamInterface<TurnCase> {};
TEST_P(ActionPointTurn, AGuardTurnsToTheWayHisActionPointFaces) {
  const TurnCase& c = GetParam();
  MissionWriter m = corridor();
  m.actionPoints[0].push_back({m.addObject(6.0f, 0, 0, 0), 1, -1});
  start(m);
  LEVEL_OBJECT* g = guards[0];
  g->ai->heading = c.heading;
  const CONTROL_STATE* go = soldier_test::tableState("aiState037");
  ASSERT_NE(go, nullptr);
  controlStateSet(g, go, 0);
  EXPECT_EQ(stateAiData(g)->actionPoint, test_support::missionRecordAddress(MT_ACTION1, 0)) << "claimed";
  EXPECT_EQ(stateAiActionPointBehind(g, nullptr), std::fabs(c.heading) > 1.5708f ? 1 : 0);
  const std::vector<std::string> seen = run(g, 240);
  std::string path;
  for (const std::string& s : seen) path += s + " ";
  const auto passed = [&](const char* state) { return std::find(seen.begin(), seen.end(), state) != seen.end(); };
  if (c.turnState) {
    EXPECT_TRUE(passed(c.turnState)) << path;
  } else {
    EXPECT_FALSE(passed("aiState033")) << path;
  }
  EXPECT_TRUE(passed("aiState032") || passed("aiState031")) << "he finishes turning: " << path;
  EXPECT_LE(std::fabs(xmathAngleDifference(g->ai->heading, 0.0f)), 0.0873f) << path;
}
INSTANTIATE_TEST_SUITE_P(Cases, ActionPointTurn,
                         testing::Values(TurnCase{"fromBehind", 3.0f, "aiState033"},
                                         TurnCase{"fromTheSide", 1.0f, "aiState034"},
                                         TurnCase{"alreadyFacing", 0.02f, nullptr}),
                         [](const testing::TestParamInfo<TurnCase>& i) { return std::string(i.param.what); });
}  // namespace

// The hunter: the first listed character whose sight (12.0) reaches the hero is marked, and
// only while few others hunt (a mission object with flag bit 6 counts as many until its
// character has worldFlags bit 18); the walk stops at him either way.
TEST_F(Alarm, TheFirstCharacterInSightOfTheHeroIsPickedAsHunter) {
  MissionWriter m = corridor();
  m.objects[size_t(m.characters[1].object)].flags = 1u << 6;
  start(m);
  for (LEVEL_OBJECT* g : guards) g->ai->currentState = &kStill;
  constexpr uint32_t kHunter = 1u << 16, kCounted = 1u << 18;
  struct Case {
    float nearX;  // the near guard's x; the hero stands at 18, the far guard at 12
    uint32_t nearWorld;
    std::vector<bool> picked;
  };
  for (const Case& c : {Case{3, kCounted, {false, true}}, Case{7, kCounted, {true, false}},
                        Case{7, 0, {false, false}}, Case{4, 0, {false, true}}}) {
    put(guards[0], c.nearX, 0, 0);
    for (LEVEL_OBJECT* g : guards) g->worldFlags = 0;
    guards[0]->worldFlags = c.nearWorld;
    Mission_PickHunter();
    std::vector<bool> picked;
    for (LEVEL_OBJECT* g : guards) picked.push_back((g->worldFlags & kHunter) != 0);
    EXPECT_EQ(picked, c.picked) << c.nearX << " " << c.nearWorld;
  }
  EXPECT_FALSE(hero->worldFlags & kHunter) << "never the hero";
}
