// Triggers: repeat modes, groups, parameters, proximity and timers.
#include <gtest/gtest.h>

#include <cstring>

#include "core/main.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "support/mission_fixture.h"

using toollib::MissionRef;
using toollib::MissionWriter;
using toollib::ScriptAsm;

namespace {
// Builds small missions with a writer, loads them and checks which triggers start their scripts,
// how often and for which subjects. A test first fills the fixture's writer, then loads it, and
// only then looks up records by index, since the lookups go through the loaded mission. Events are
// either fired directly at a mission object or come from stepping the global executor, which
// drives the proximity and timer triggers. Results are read from the fire call's return value, the
// executor's running count and the flag word in the trigger's record. Float parameters are written
// as their raw bits.
uint32_t bitsOf(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

class Triggers : public ::testing::Test {
 protected:
  void SetUp() override {
    gFrameTime = 1.0f / 60;
    ScriptAsm code;
    // Script 0 returns at once, so one executor step is enough to end a run started by a trigger.
    code.ret();
    m.addScript(code);
  }
  void TearDown() override { test_support::unloadMission(); }
  // Bit 0x1 of this word means armed and bit 0x8 means fired. The word is read from the loaded
  // mission, so changes made by the executor show here.
  uint32_t flags(int32_t t) { return missionU32(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_TRIGGER, t)) + 16); }
  void* object(int32_t i) { return test_support::missionRecordAddress(MT_OBJECT, i); }
  // Fires and lets the started scripts end, so the executor never fills.
  int32_t fire(void* subject, int32_t type) {
    scriptClearTriggerResult(&gScriptExecutor);
    int32_t r = scriptFireTriggerOn(&gScriptExecutor, subject, type, -1);
    executorStepAll(&gScriptExecutor);
    return r;
  }
  MissionWriter m;
};
}  // namespace

TEST_F(Triggers, RepeatModes) {
  int32_t o = m.addObject(0, 0, 0, -1);
  m.triggers.push_back({{MT_OBJECT, o}, 0, 13, {}, 0, 0, -1});  // once
  // The two numbers after the parameters are the repeat mode and its count. The count matters for
  // mode 2: here 3, so firings one to three succeed and the fourth finds the trigger disarmed.
  m.triggers.push_back({{MT_OBJECT, o}, 0, 14, {}, 2, 3, -1});  // three times
  m.triggers.push_back({{MT_OBJECT, o}, 0, 15, {}, 1, 0, -1});  // always
  ASSERT_TRUE(test_support::loadMission(m));
  struct Case {
    int32_t type, trigger;
    int32_t firings[5];
  } cases[] = {{13, 0, {1, 0, 0, 0, 0}}, {14, 1, {1, 1, 1, 0, 0}}, {15, 2, {1, 1, 1, 1, 1}}};
  for (const Case& c : cases) {
    for (int k = 0; k < 5; ++k) EXPECT_EQ(fire(object(o), c.type), c.firings[k]) << c.type << " firing " << k;
    EXPECT_TRUE(flags(c.trigger) & 0x8) << "marked fired";
  }
  EXPECT_FALSE(flags(1) & 1) << "mode 2 disarmed after its count";
  executorSetTriggerArmed(1, 1);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(fire(object(o), 14), 1) << "the count came back with the arming";
  EXPECT_EQ(fire(object(o), 14), 0);
  // Unlike executorSetTriggerArmed above, this call respects the fired mark, so the used-up
  // trigger stays disarmed.
  executorRearmTrigger(1);
  EXPECT_EQ(fire(object(o), 14), 0) << "a fired trigger is not re-armed";
  EXPECT_EQ(fire(nullptr, 15), 0) << "a null subject fires nothing";
}

TEST_F(Triggers, ParametersMatchTheEventValuesOrAnything) {
  int32_t o = m.addObject(0, 0, 0, -1);
  // The first parameter must equal the event's first value; all bits set in the second accepts
  // anything. So (5, 1) and (5, 9) fire and (4, 1) does not. Mode 1 keeps the trigger armed
  // between cases.
  m.triggers.push_back({{MT_OBJECT, o}, 0, 1, {bitsOf(5.0f), 0xFFFFFFFFu}, 1, 0, -1});
  ASSERT_TRUE(test_support::loadMission(m));
  struct Case {
    float damage, importance;
    int32_t fired;
  } cases[] = {{5.0f, 1.0f, 1}, {5.0f, 9.0f, 1}, {4.0f, 1.0f, 0}};
  for (const Case& c : cases) {
    scriptClearTriggerResult(&gScriptExecutor);
    executorAddFloatValue(&gScriptExecutor, c.damage);
    // Values are matched in the order they are added, so damage goes before importance, and both
    // after the clear.
    executorAddFloatValue(&gScriptExecutor, c.importance);
    EXPECT_EQ(scriptFireTriggerOn(&gScriptExecutor, object(o), 1, -1), c.fired) << c.damage << " " << c.importance;
    executorStepAll(&gScriptExecutor);
  }
}

TEST_F(Triggers, AGroupsKillFiresOnTheLastDeath) {
  m.types.push_back({"", 0, 100, 100.0f, 0, -1});
  for (int i = 0; i < 3; ++i) m.characters.push_back({"guard", 0, m.addObject(0, 0, 0, -1), 0});
  m.charGroups.push_back({{0, 1, 2}});
  // The trigger names no object; its last field picks character group 0 instead.
  m.triggers.push_back({{}, 0, 12, {}, 0, 0, 0});
  ASSERT_TRUE(test_support::loadMission(m));
  for (int i = 0; i < 3; ++i) {
    uint32_t at = uint32_t(missionRecord(gMissionRoot, MT_OBJECT, i)) + 76;
    missionPut32(gMissionRoot, at, missionU32(gMissionRoot, at) | 0x2);  // killed
    LEVEL_OBJECT dead{};
    dead.missionEntry = test_support::missionRecordAddress(MT_CHARACTER, i);
    dead.missionObject = object(i);
    scriptClearTriggerResult(&gScriptExecutor);
    Mission_FireObjectTrigger(&dead, 12);
    // The executor is not stepped here, so a started script still counts as running. After deaths
    // 0 and 1 a member is still alive and the count stays 0; the third death makes it 1.
    EXPECT_EQ(gScriptExecutor.running, i == 2 ? 1 : 0) << "death " << i;
  }
}

TEST_F(Triggers, GroupConditionsByType) {
  m.types.push_back({"", 0, 100, 100.0f, 0, -1});
  for (int i = 0; i < 2; ++i) m.characters.push_back({"guard", 0, m.addObject(0, 0, 0, -1), 0});
  int32_t outsider = m.addObject(0, 0, 0, -1);
  // The -1 is an empty slot between two members. The type 39 case uses the member behind it, so
  // the gap must not end the search.
  m.charGroups.push_back({{0, -1, 1}});
  m.charGroups.push_back({{}});
  for (int32_t type : {39, 32, 20, 10, 5}) m.triggers.push_back({{}, 0, type, {}, 1, 0, 0});
  m.triggers.push_back({{}, 0, 43, {}, 1, 0, 1});  // the empty group
  ASSERT_TRUE(test_support::loadMission(m));
  struct Case {
    int32_t type;
    int32_t subject;
    int32_t fired;
  } cases[] = {
      {39, 1, 1}, {39, outsider, 0},  // seen: some member is the subject
      {32, outsider, 1},               // turret group: holds either way
      {20, outsider, 1},               // empty object destroyed: holds
      {10, 0, 0},                      // activated: no member has the flag
      {5, 0, 0},                       // other types fail
      {43, 0, 0},                      // a group without members fails
  };
  for (const Case& c : cases) EXPECT_EQ(fire(object(c.subject), c.type), c.fired) << c.type;
}

TEST_F(Triggers, ProximityAtExactlyTheDistanceFiresNeither) {
  m.types.push_back({"", 1, 100, 100.0f, 0, -1});
  int32_t player = m.addObject(0, 0, 0, 0);
  m.rooms.push_back({"r", -1});
  m.characters.push_back({"hero", 0, player, 0});
  int32_t near = m.addObject(10, 0, 0, 0);
  // Type 0 fires when the player is nearer than the distance, type 19 when he is farther. At
  // exactly 10 both comparisons are strict, so neither holds.
  m.triggers.push_back({{MT_OBJECT, near}, 0, 0, {bitsOf(10.0f)}, 0, 0, -1});
  m.triggers.push_back({{MT_OBJECT, near}, 0, 19, {bitsOf(10.0f)}, 0, 0, -1});
  ASSERT_TRUE(test_support::loadMission(m));
  // The mission's slot points at this local object, so it is cleared before the test returns. The
  // checks in between are EXPECTs, which do not leave early and skip that.
  LEVEL_OBJECT hero{};
  hero.missionObject = object(player);
  *Mission_CreatedSlot(object(player)) = &hero;  // positions come from the placement without a scene object
  for (int frame = 0; frame < 80; ++frame) executorStepAll(&gScriptExecutor);
  EXPECT_EQ(flags(0) & 0x8, 0u);
  EXPECT_EQ(flags(1) & 0x8, 0u);
  // One unit nearer: the inside trigger fires within 38 frames, once.
  missionPut32(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_OBJECT, near)) + 48, bitsOf(9.0f));
  for (int frame = 0; frame < 38; ++frame) executorStepAll(&gScriptExecutor);
  EXPECT_TRUE(flags(0) & 0x8);
  EXPECT_EQ(flags(1) & 0x8, 0u);
  *Mission_CreatedSlot(object(player)) = nullptr;
}

TEST_F(Triggers, ATimerFiresOnItsFifthTick) {
  int32_t o = m.addObject(0, 0, 0, -1);
  // The duration is a plain integer count of seconds, not float bits.
  m.triggers.push_back({{MT_OBJECT, o}, 0, 2, {5}, 0, 0, -1});
  ASSERT_TRUE(test_support::loadMission(m));
  gFrameTime = 1.0f;  // every step is a one-second tick
  for (int tick = 1; tick <= 5; ++tick) {
    executorStepAll(&gScriptExecutor);
    EXPECT_EQ((flags(0) & 0x8) != 0, tick == 5) << tick;
  }
  EXPECT_EQ(gScriptExecutor.values[0], 5u) << "the event carries the duration";
}

TEST_F(Triggers, LookupsByObject) {
  int32_t a = m.addObject(0, 0, 0, -1);
  int32_t b = m.addObject(0, 0, 0, -1);
  m.triggers.push_back({{MT_OBJECT, a}, 0, 13, {}, 0, 0, -1});
  m.triggers.push_back({{MT_OBJECT, b}, 0, 13, {}, 1, 0, -1});
  m.triggers.push_back({{MT_OBJECT, b}, 0, 12, {}, 0, 0, -1});
  ASSERT_TRUE(test_support::loadMission(m));
  LEVEL_OBJECT oa{}, ob{};
  oa.missionObject = object(a);
  ob.missionObject = object(b);
  // Type -1 matches any type and gives the lowest index: b owns triggers 1 and 2, so 1 comes back.
  EXPECT_EQ(Mission_FindTrigger(object(b), -1), 1);
  EXPECT_EQ(Mission_FindTrigger(object(b), 12), 2);
  EXPECT_EQ(Mission_FindArmedTrigger(object(a), 13), 0);
  EXPECT_EQ(Mission_HasSingleOnceTrigger(&oa), 1);
  // Object b fails because it has two triggers, the first of them repeating.
  EXPECT_EQ(Mission_HasSingleOnceTrigger(&ob), 0);
  executorSetTriggerArmed(0, 0);
  EXPECT_EQ(Mission_HasTrigger(&oa, 13, 0), 0);
  // The last argument 1 also accepts a disarmed trigger, while 0 asks for an armed one.
  EXPECT_EQ(Mission_HasTrigger(&oa, 13, 1), 1);
}

TEST_F(Triggers, ARestartArmsEveryTriggerAgain) {
  int32_t o = m.addObject(0, 0, 0, -1);
  m.triggers.push_back({{MT_OBJECT, o}, 0, 13, {}, 2, 2, -1});
  ASSERT_TRUE(test_support::loadMission(m));
  fire(object(o), 13);
  fire(object(o), 13);
  // Two firings use up the count of 2, leaving the fired bit alone with the armed bit cleared.
  EXPECT_EQ(flags(0), 0x8u);
  executorReset(&gScriptExecutor);
  EXPECT_EQ(flags(0), 0x1u) << "armed and not fired";
  // The remaining count, a 16-bit field at offset 28, is back at 2 as well; without it the
  // re-armed trigger would have no firings left.
  EXPECT_EQ(missionI16(gMissionRoot, uint32_t(missionRecord(gMissionRoot, MT_TRIGGER, 0)) + 28), 2);
}
