// The move queue, combo nodes and scripted states over a small attack graph: presses queue the
// next attack while one plays, the queue's limit, chords, keep masks, the own-state rule, the
// signal wait, timing windows and the stick direction; then the scripted rows.
#include <gtest/gtest.h>

#include <string>

#include "ai/Stateai.h"
#include "ai/harek.h"
#include "core/platform/vyx/plat.h"
#include "state_runner.h"
#include "support/fatal.h"

namespace {
using namespace state_test;

int32_t gDirection = 0;
int32_t direction(LEVEL_OBJECT*) { return gDirection; }

enum : uint16_t { CB_SIGNAL_SET = 1, CB_COUNT };
int32_t never(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return 0; }
const CS_CALLBACK kCallbacks[] = {
    {"none", CS_CB_NONE, {}, {}, {}, {}, {}, {}, {}},
    csConditionCallback("never", never),
};

constexpr uint32_t kEnded = csCond(CSCOND_BACKGROUND_ANIM_ENDED);
constexpr uint32_t kQueued = csCond(CSCOND_MOVE_QUEUED);
constexpr uint32_t kEvent1 = csCond(CSCOND_BACKGROUND_ANIM_EVENT, 1);
constexpr uint16_t P = 0x2, K = 0x4, J = 0x8, KEEP = 0x1E00;

extern const CONTROL_STATE sStance, sA1, sA2, sA3, sB2, sTimed, sWaits, sDir;
extern const COMBO_NODE nA1, nA2, nA3, nB2, nTimed, nWaits, nDir;
// A1 -(P)-> A2 -(P)-> A3; A1 -(P+K together)-> B2; A1 -(J)-> waits (bit 20); A1 -(P with stick +1)
// listed after the plain P in nDirFirst only.
const COMBO_NODE nA1 = {&sA1,
                        {{&nDir, P, KEEP, COMBO_DIR_POSITIVE, 0, 0},
                         {&nB2, P | K, 0, 0, 0, 0},
                         {&nA2, P, 0, 0, 0, 0},
                         {&nWaits, J, 0, 0, 0, 0},
                         {&nTimed, K, 0, COMBO_TIMED, 0.5f, 0.8f}},
                        0, nullptr, COMBO_OWN_STATE};
const COMBO_NODE nA2 = {&sA2, {{&nA3, P, KEEP, 0, 0, 0}}, 0, nullptr, COMBO_OWN_STATE | 1};
const COMBO_NODE nA3 = {&sA3, {{nullptr, 0, KEEP, 0, 0, 0}}, 0, nullptr, COMBO_OWN_STATE | 2};
const COMBO_NODE nB2 = {&sB2, {{nullptr, 0, KEEP, 0, 0, 0}}, 0, nullptr, COMBO_OWN_STATE | 1};
const COMBO_NODE nTimed = {&sTimed, {}, 0, nullptr, COMBO_OWN_STATE | 1};
const COMBO_NODE nWaits = {&sWaits, {}, 0, nullptr, COMBO_OWN_STATE | COMBO_WAITS_SIGNAL | 1};
const COMBO_NODE nDir = {&sDir, {}, 0, nullptr, COMBO_OWN_STATE | 1};

const CONTROL_TRANSITION tStance[] = {{&sA1, 0, 0, 0, {csCond(CSCOND_BUTTON_PRESSED, P)}}};
const CONTROL_TRANSITION tAttack[] = {{nullptr, CS_TARGET_QUEUED, 0, 0, {kQueued, kEvent1}},
                                      {&sStance, 0, 0, 0, {kEnded}}};
// Animations 10, 12 and 13: attacks, 1 s with event 1 raised from 0.5 s; 11: the stance, looping.
const CONTROL_STATE sStance = {"stance", 11, 0, 1, 1, tStance, 1, 0, 0, 0, nullptr, 0};
// Each link of the chain plays an animation of its own (one already playing would not restart).
#define ATTACK(n, anim, node) const CONTROL_STATE n = {#n, anim, 0, 1, 1, tAttack, 2, 0, 0, 0, &node, 0};
ATTACK(sA1, 10, nA1)
ATTACK(sA2, 12, nA2)
ATTACK(sA3, 13, nA3)
ATTACK(sB2, 12, nB2)
ATTACK(sTimed, 12, nTimed)
ATTACK(sWaits, 12, nWaits)
ATTACK(sDir, 12, nDir)
#undef ATTACK
const CONTROL_STATE_DEF kDef = {"combo", &sStance, 1.0f, 0, ~uint64_t(0), 0, 0, 0, 0, nullptr, nullptr, nullptr};

class MoveQueueTest : public StateRunner {
 protected:
  void SetUp() override {
    StateRunner::SetUp();
    controlStateUseCallbacks(kCallbacks, CB_COUNT);
    controlStateSetComboDirectionSource(direction);
    gDirection = 0;
    for (uint16_t id : {10, 12, 13}) animation(id, 1.0f, false, {{0, 0, 0}, {0, 15, 0x100}, {0, 29, 0x100}});
    animation(11, 1.0f, true);
    o = character(&kDef);
    settle();
  }
  void TearDown() override {
    controlStateSetComboDirectionSource(nullptr);
    StateRunner::TearDown();
  }
  // Presses the buttons for one frame, then lets go for one.
  void tap(uint64_t buttons) {
    press(buttons);
    step();
    release(buttons);
    step();
  }
  // The states the character passed through, each once, in order.
  std::string walk(int frames) {
    std::string out = stateName(o);
    for (int f = 0; f < frames; ++f) {
      step();
      if (out.rfind(stateName(o)) != out.size() - stateName(o).size()) out += " " + stateName(o);
    }
    return out;
  }
  LEVEL_OBJECT* o = nullptr;
};

TEST_F(MoveQueueTest, PressesDuringAnAttackQueueTheChainWhichWaitsForEventOne) {
  tap(P);  // stance -> A1
  EXPECT_EQ(o->ai->currentState, &sA1);
  EXPECT_TRUE(o->ai->aiFlags & CS_AI_COMBO);
  tap(P);  // queues A2 at once
  EXPECT_EQ(o->ai->currentState, &sA1);
  ASSERT_EQ(o->ai->queueCount, 1);
  EXPECT_EQ(o->ai->moveQueue[0], &sA2);
  tap(P);  // A2's presses count only once A2 is current: ignored, the combo input goes on
  EXPECT_EQ(o->ai->queueCount, 1);
  EXPECT_TRUE(o->ai->aiFlags & CS_AI_COMBO);
  EXPECT_EQ(walk(40), "sA1 sA2");  // taken once event 1 fires
  tap(P);
  EXPECT_EQ(walk(120), "sA2 sA3 stance");
}

TEST_F(MoveQueueTest, EntryMatchingRules) {
  struct Case {
    const char* name;
    uint64_t buttons;
    int32_t direction;
    int frameInAttack;  // frames into A1 before the press
    const CONTROL_STATE* queued;  // null: nothing
    bool comboStaysOn;
  };
  const Case cases[] = {
      {"plain punch", P, 0, 2, &sA2, true},
      {"punch with the stick to the positive side takes the first entry", P, 1, 2, &sDir, true},
      {"punch with the stick to the negative side", P, -1, 2, &sA2, true},
      {"punch and kick together: the chord entry", P | K, 0, 2, &sB2, true},
      {"a kept stick button", 0x200, 0, 2, nullptr, true},
      {"an unused button ends the combo input", 0x1, 0, 2, nullptr, false},
      {"a high-word button ends it too", 0x10000, 0, 2, nullptr, false},
      {"kick before its window", K, 0, 20, nullptr, false},
      {"kick inside its window", K, 0, 40, &sTimed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    controlStateSet(o, &sStance, 0);
    gDirection = c.direction;
    tap(P);
    ASSERT_EQ(o->ai->currentState, &sA1);
    step(c.frameInAttack - 1);
    press(c.buttons);
    step();
    release(c.buttons);
    if (c.queued) {
      ASSERT_EQ(o->ai->queueCount, 1);
      EXPECT_EQ(o->ai->moveQueue[0], c.queued);
    } else {
      EXPECT_EQ(o->ai->queueCount, 0);
    }
    EXPECT_EQ((o->ai->aiFlags & CS_AI_COMBO) != 0, c.comboStaysOn);
    step();
  }
}

TEST_F(MoveQueueTest, EndedComboInputQueuesNothingUntilAComboStateIsEntered) {
  tap(P);
  tap(0x1);  // ends the combo input
  tap(P);
  EXPECT_EQ(o->ai->queueCount, 0);
  EXPECT_EQ(walk(80), "sA1 stance");
  tap(P);  // A1 entered again: its node is live
  tap(P);
  EXPECT_EQ(o->ai->queueCount, 1);
}

TEST_F(MoveQueueTest, QueuedMoveWaitsForTheSignalWhenItsNodeSaysSo) {
  tap(P);
  tap(J);
  ASSERT_EQ(o->ai->queueCount, 1);
  step(40);  // event 1 has fired, no signal: A1 plays out
  EXPECT_EQ(o->ai->currentState, &sA1);
  o->ai->aiFlags |= CS_AI_SIGNAL;
  step();
  EXPECT_EQ(o->ai->currentState, &sWaits);
}

TEST_F(MoveQueueTest, QueueHoldsFiveAndTheFifthPushIsLoggedNotFatal) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(controlStateQueueMove(o, &sA2), 1);
  gDebugText[0] = 0;
  EXPECT_EQ(controlStateQueueMove(o, &sA3), 0);
  EXPECT_EQ(o->ai->queueCount, 5);
  EXPECT_EQ(o->ai->moveQueue[4], &sA3);
  EXPECT_NE(std::string(gDebugText).find("Too many moves queued!"), std::string::npos);
  EXPECT_EQ(controlStateQueueMove(o, &sB2), 0);
  EXPECT_EQ(o->ai->queueCount, 5);
  EXPECT_EQ(o->ai->moveQueue[4], &sA3);
  controlStateClearQueue(o);
  EXPECT_EQ(o->ai->queueCount + o->ai->queueRead, 0);
}

TEST_F(MoveQueueTest, PadMashingThroughAChainNeverStopsTheGame) {
  // Presses every other frame for four seconds: the queue never overflows into a stop.
  for (int f = 0; f < 240; ++f) {
    press(P);
    step();
    release(P);
    step();
    EXPECT_LE(o->ai->queueCount, CS_MOVE_QUEUE);
  }
}

TEST_F(MoveQueueTest, ComboStepWithoutANodeFailsItsCheck) {
  o->ai->comboNode = nullptr;
  EXPECT_FATAL(controlStateComboStep(o, &gPad), "No current combo for this character!!!");
}

TEST_F(MoveQueueTest, ScriptedRows) {
  // The hero's idle row enters the idle directly, nothing queued.
  EXPECT_EQ(gScriptedStates[73].state, &harekIdle);
  aiStructSetScriptedState(o, 73);
  EXPECT_EQ(o->ai->currentState, &harekIdle);
  EXPECT_EQ(o->ai->queueCount, 0);
  // A row without a state sends the character to his default state with a 0.1 s blend.
  aiStructSetScriptedState(o, 0);
  EXPECT_EQ(o->ai->currentState, &sStance);
  aiStructSetScriptedState(o, 500);  // out of range: nothing
  EXPECT_EQ(o->ai->currentState, &sStance);
}

}  // namespace
