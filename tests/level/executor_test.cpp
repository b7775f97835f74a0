// The script interpreter: slots, retry, yield, wait, call and return, the verifier, and the
// commands' calling convention.
#include <gtest/gtest.h>

#include <string>

#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/Executor.h"
#include "level/RUNPARSE.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "support/mission_fixture.h"

using toollib::MissionWriter;
using toollib::ScriptAsm;

namespace {
// Command numbers used below.
constexpr uint32_t kWait = 8, kCall = 34, kHalt = 98, kNop0 = 0, kNop79 = 79, kCollectible = 279;

// Scripts are numbered in the order they are added, and script(n) operands and start(n) both use
// those numbers. The interpreter, the mission and gCollectibleBits are globals that outlive a
// test, so a test that reads the bits clears them first.
class Executor : public ::testing::Test {
 protected:
  void SetUp() override { gFrameTime = 1.0f / 60; }
  void TearDown() override { test_support::unloadMission(); }
  // Loads a mission holding these scripts.
  bool load(const std::vector<ScriptAsm>& scripts) {
    m = MissionWriter{};
    for (const ScriptAsm& s : scripts) m.addScript(s);
    // m is rebuilt on every call, so a mission that needs more than plain scripts has to be
    // assembled in the test and handed to loadMission directly.
    return test_support::loadMission(m);
  }
  SCRIPT_THREAD* start(int32_t script) { return scriptStart(&gScriptExecutor, script, script, nullptr, 1, 0); }
  MissionWriter m;
};
}  // namespace

TEST_F(Executor, ARetryDoesNotGrowTheStack) {
  ScriptAsm s;
  // Command 0 consumes the seven pushes, which brings the stack back to 0 before the 9 goes on.
  // The halt is retried from just after command 0, so a retry that kept its operand would show as
  // savedSp climbing by one a frame.
  s.imm(1).imm(2).imm(3).imm(4).imm(5).imm(6).imm(7).cmd(kNop0).imm(9).cmd(kHalt).ret();
  ASSERT_TRUE(load({s}));
  SCRIPT_THREAD* t = start(0);
  ASSERT_NE(t, nullptr);
  uint32_t sp = 0, ip = 0;
  for (int frame = 0; frame < 100; ++frame) {
    executorStepAll(&gScriptExecutor);
    if (frame == 0) {
      sp = t->savedSp;
      ip = t->ip;
    }
    EXPECT_EQ(t->savedSp, sp) << frame;
    EXPECT_EQ(t->ip, ip) << frame;
  }
  EXPECT_EQ(sp, 0u) << "the halt's operand is pushed again each frame and popped again";
  EXPECT_TRUE(t->active);
  EXPECT_EQ(t->result, 0u);
}

TEST_F(Executor, WaitResumesOnTheFirstFrameThatStartsAtOrBelowZero) {
  ScriptAsm s;
  s.immf(0.25f).cmd(kWait).imm(5).cmd(kCollectible).ret();
  ASSERT_TRUE(load({s}));
  // 0.25 and 0.125 are exact in binary, so the countdown lands on exactly 0 after two
  // subtractions. The third step reaches 0 but does not resume; only the fourth, which starts at
  // 0, runs the collectible command.
  gFrameTime = 0.125f;
  gCollectibleBits = 0;
  start(0);
  const uint32_t expected[] = {0, 0, 0, 1u << 5};  // wait set; 0.125 left; 0 left; resumes
  for (uint32_t bits : expected) {
    executorStepAll(&gScriptExecutor);
    EXPECT_EQ(gCollectibleBits, bits);
  }
  EXPECT_EQ(gScriptExecutor.running, 0);
}

TEST_F(Executor, ACallReturnsTheValueTheCalledScriptPushed) {
  ScriptAsm callee;
  // Command 79 takes no operands and its result does not raise the stack pointer, so 42 is still
  // the one word the callee leaves.
  callee.cmd(kNop79).imm(42).ret();
  ScriptAsm caller;
  caller.script(0).cmd(kCall).imm(3).cmd(kCollectible).ret();
  ASSERT_TRUE(load({callee, caller}));
  gCollectibleBits = 0;
  SCRIPT_THREAD* t = start(1);
  ASSERT_NE(t, nullptr);
  executorStepAll(&gScriptExecutor);
  EXPECT_EQ(gCollectibleBits, 1u << 3) << "the caller goes on after the call in the same run";
  EXPECT_EQ(gScriptExecutor.running, 0);
  // The thread is read after its script has ended. That works because nothing is started in
  // between that could take the slot over.
  EXPECT_EQ(t->result, 1u) << "the collectible command's result";
  EXPECT_EQ(t->depth, 0);
}

TEST_F(Executor, CallResultIsTheCalledScriptsLastPush) {
  ScriptAsm callee;
  callee.imm(42).ret();
  ScriptAsm caller;
  caller.script(0).cmd(kCall).ret();
  ASSERT_TRUE(load({callee, caller}));
  SCRIPT_THREAD* t = start(1);
  ASSERT_NE(t, nullptr);
  executorStepAll(&gScriptExecutor);
  EXPECT_EQ(t->result, 42u);
  EXPECT_EQ(t->depth, 0);
  EXPECT_EQ(gScriptExecutor.running, 0);
}

TEST_F(Executor, ACallOfAScriptWithoutCodeGoesOn) {
  ScriptAsm none;
  ScriptAsm caller;
  caller.script(0).cmd(kCall).imm(4).cmd(kCollectible).ret();
  m = MissionWriter{};
  // The record without code is pushed straight into the list to take index 0, which makes the
  // caller script 1.
  m.scripts.push_back({{}, 0});
  m.addScript(caller);
  ASSERT_TRUE(test_support::loadMission(m));
  gCollectibleBits = 0;
  start(1);
  executorStepAll(&gScriptExecutor);
  EXPECT_EQ(gCollectibleBits, 1u << 4);
}

TEST_F(Executor, AThirtySecondScriptIsRefused) {
  ScriptAsm s;
  s.imm(0).cmd(kHalt).ret();
  ASSERT_TRUE(load({s}));
  // Starting a script takes its slot at once; no step is needed. The refused start must leave the
  // running count as it was.
  for (int i = 0; i < 31; ++i) ASSERT_NE(start(0), nullptr) << i;
  EXPECT_EQ(gScriptExecutor.running, 31);
  EXPECT_EQ(start(0), nullptr);
  EXPECT_EQ(gScriptExecutor.running, 31);
}

TEST_F(Executor, ArgumentCountZeroWritesItsResultWithoutPopping) {
  ScriptAsm s;
  s.imm(11).imm(12).cmd(kNop79).cmd(kHalt).ret();
  ASSERT_TRUE(load({s}));
  SCRIPT_THREAD* t = start(0);
  executorStepAll(&gScriptExecutor);
  // Command 79 left both pushes and wrote 1 above them; the halt popped 12, wrote 0 there and
  // retries from after the nop.
  EXPECT_EQ(t->stack[0].value, 11u);
  EXPECT_EQ(t->stack[2].tag, SW_IMM);
  EXPECT_EQ(t->stack[2].value, 1u) << "the nop's result was written at the stack pointer";
  // The retry point is the state right after command 79, when two words were on the stack, so the
  // word the halt popped is counted again.
  EXPECT_EQ(t->savedSp, 2u);
}

TEST_F(Executor, TheVerifierRefusesBadScriptsAlone) {
  // A good script is loaded beside each bad one to show that the refusal is per script: the
  // mission still loads and script 0 still starts.
  ScriptAsm good;
  good.imm(1).cmd(kCollectible).ret();
  struct Case {
    const char* label;
    ScriptAsm code;
    const char* message;
  };
  std::vector<Case> cases;
  cases.push_back({"null instruction", ScriptAsm().raw(0xFFFFFFFFu), "Script contains NULL instruction"});
  cases.push_back({"unknown opcode", ScriptAsm().raw(5).ret(), "unknown opcode"});
  // Command numbers start at 0, so the count itself is the first number outside the table.
  cases.push_back({"command past the table", ScriptAsm().cmd(uint32_t(GAME_COMMAND_COUNT)).ret(), "command number"});
  // The one operand is there, but it is a plain number and not a script reference, so the
  // complaint is about the call target and not the stack depth.
  cases.push_back({"pops more than pushed", ScriptAsm().imm(1).cmd(kCall).ret(), "call target"});
  cases.push_back({"pop below zero", ScriptAsm().cmd(kWait).ret(), "pops more"});
  cases.push_back({"no return", ScriptAsm().imm(1), "past the block"});
  cases.push_back({"table index past the count", ScriptAsm().character(3).ret(), "table index"});
  cases.push_back({"inline data past the block", ScriptAsm().raw(13).raw(100000), "inline data"});
  {
    ScriptAsm deep;
    // 65 pushes are one more than the 64 words a script's stack may hold.
    for (int i = 0; i < 65; ++i) deep.imm(uint32_t(i));
    deep.ret();
    cases.push_back({"65 words", deep, "deeper than 64"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    m = MissionWriter{};
    m.addScript(good);
    m.addScript(c.code);
    ASSERT_TRUE(test_support::loadMission(m));
    EXPECT_NE(std::string(gDebugText).find(c.message), std::string::npos) << gDebugText;
    EXPECT_TRUE(gMissionRoot->scriptOk[0]);
    EXPECT_FALSE(gMissionRoot->scriptOk[1]);
    EXPECT_EQ(start(1), nullptr);
    EXPECT_NE(start(0), nullptr);
    // TearDown unloads only once, so each case has to drop its own mission before the next is
    // loaded.
    test_support::unloadMission();
  }
}

TEST_F(Executor, CalledScriptsMustLeaveOneWordAndMayNotCallInACycle) {
  ScriptAsm leavesTwo;
  // Two words left over are no problem for a script started directly; the rule applies only when
  // it is called, so the caller is the one refused.
  leavesTwo.imm(1).imm(2).ret();
  ScriptAsm callsTwo;
  callsTwo.script(0).cmd(kCall).ret();
  ScriptAsm a;  // 2 calls 3, 3 calls 2
  a.script(3).cmd(kCall).ret();
  ScriptAsm b;
  b.script(2).cmd(kCall).ret();
  ScriptAsm self;
  self.script(4).cmd(kCall).ret();
  // The order here fixes the indices the calls were written with: leavesTwo 0, callsTwo 1, a 2, b
  // 3, self 4. Reordering would point the calls at other scripts.
  ASSERT_TRUE(load({leavesTwo, callsTwo, a, b, self}));
  EXPECT_TRUE(gMissionRoot->scriptOk[0]) << "it is fine on its own";
  EXPECT_FALSE(gMissionRoot->scriptOk[1]);
  EXPECT_FALSE(gMissionRoot->scriptOk[2]);
  EXPECT_FALSE(gMissionRoot->scriptOk[3]);
  EXPECT_FALSE(gMissionRoot->scriptOk[4]);
}

TEST_F(Executor, CallsCountTheirFramesAgainstTheStack) {
  // The callee needs 40 words; called from 20 words up it overflows (20 + 5 frame words + 40).
  ScriptAsm callee;
  for (int i = 0; i < 39; ++i) callee.imm(0);
  // Each collectible command takes one word off, so 39 pushes less 38 leave the single word a
  // called script must leave.
  for (int i = 0; i < 38; ++i) callee.cmd(kCollectible);
  callee.ret();
  ScriptAsm low, high;
  low.script(0).cmd(kCall).ret();
  // The call pops its target, so 20 words stay below the frame: 20 + 5 + 40 = 65, one over the
  // limit of 64. The low caller needs only 0 + 5 + 40 = 45.
  for (int i = 0; i < 20; ++i) high.imm(0);
  high.script(0).cmd(kCall).ret();
  ASSERT_TRUE(load({callee, low, high}));
  EXPECT_TRUE(gMissionRoot->scriptOk[0]);
  EXPECT_TRUE(gMissionRoot->scriptOk[1]);
  EXPECT_FALSE(gMissionRoot->scriptOk[2]);
}

TEST_F(Executor, CommandsCheckTheKindOfTheirOperands) {
  // The trigger-arm command given a number where a trigger belongs ends the script, logged.
  ScriptAsm s;
  s.imm(0).imm(1).cmd(35).imm(2).cmd(kCollectible).ret();
  m = MissionWriter{};
  m.addScript(s);
  // Trigger 0 does exist, so the operand 0 fails for its kind and not for its range.
  m.triggers.push_back({{}, 0, 3, {}, 0, 0, -1});
  ASSERT_TRUE(test_support::loadMission(m));
  gCollectibleBits = 0;
  start(0);
  executorStepAll(&gScriptExecutor);
  EXPECT_EQ(gScriptExecutor.running, 0);
  EXPECT_EQ(gCollectibleBits, 0u);
  EXPECT_NE(std::string(gDebugText).find("wrong kind of operand"), std::string::npos) << gDebugText;
}

TEST_F(Executor, NestedStepsAreDeferredAndKeepTheRunningScriptsRegisters) {
  // Script 0 starts script 1 from inside its own step (as the director camera's run-now start
  // does); script 0 still finishes its own commands with its own stack.
  ScriptAsm other;
  other.imm(6).cmd(kCollectible).ret();
  ScriptAsm first;
  first.imm(1).cmd(kCollectible).imm(2).cmd(kCollectible).ret();
  ASSERT_TRUE(load({first, other}));
  gCollectibleBits = 0;
  start(0);
  // The test poses as a step in progress by setting current and stepping itself, so the start
  // below takes the nested path.
  SCRIPT_STEP step;
  step.thread = &gScriptExecutor.slots[0];
  gScriptExecutor.current = &step;
  gScriptExecutor.stepping = 1;
  executorStartScript(1, 1);
  EXPECT_EQ(gScriptExecutor.stepPending, 1) << "the step asked for waits";
  EXPECT_EQ(gCollectibleBits, 0u);
  gScriptExecutor.stepping = 0;
  // step is a local of this test, so the executor must not keep pointing at it.
  gScriptExecutor.current = nullptr;
  executorStepAll(&gScriptExecutor);
  EXPECT_EQ(gCollectibleBits, (1u << 1) | (1u << 2) | (1u << 6));
  EXPECT_EQ(gScriptExecutor.running, 0);
}

TEST_F(Executor, StoppingAScriptsSlotsFreesThem) {
  ScriptAsm s;
  s.imm(0).cmd(kHalt).ret();
  ASSERT_TRUE(load({s, s}));
  start(0);
  start(0);
  start(1);
  // start() passes the script's index for the owner too, so owner 0 has the first two slots and
  // the one started for script 1 remains.
  executorStopScriptsOfOwner(0);
  EXPECT_EQ(gScriptExecutor.running, 1);
}
