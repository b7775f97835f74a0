// The control-state machine over small state graphs: conditions, combining, passes, changes with
// their callbacks, branches, bridges, animation starts and blends, and its failed checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "ai/harek.h"
#include "ai/statehooks.h"
#include "core/pending.h"
#include "core/platform/vyx/plat.h"
#include "state_runner.h"
#include "support/fatal.h"
#include "support/particle_defs.h"

namespace {
using namespace state_test;

// The answer condValue gives. SetUp puts it back to false, so a test that needs the condition to
// hold sets it first.
bool gCondValue = false;
uint32_t gRandomValue = 0;
// Where exitRedirect sends the character. SetUp points it at sRedirected for each test.
const CONTROL_STATE* gRedirect = nullptr;

// Leaves "enter <state>" in the trace. Only states with CB_ENTER in their table row show up there,
// so a state missing from an expected trace may have been entered all the same: "leaves" has no
// enter callback.
int32_t enterNote(LEVEL_OBJECT*, const CONTROL_STATE* s) {
  note(std::string("enter ") + s->name);
  return 1;
}
int32_t exitNote(LEVEL_OBJECT*, const CONTROL_STATE* s) {
  note(std::string("exit ") + s->name);
  return 1;
}
// Changes state from inside an exit callback. The machine still counts the old state as current at
// that point, so the nested change runs this same callback once more, and the static flag stops
// the recursion there. It is cleared afterwards so that a later exit redirects again.
int32_t exitRedirect(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  // The nested change leaves this state again: only the outer exit redirects.
  static bool inside = false;
  note(std::string("exit ") + s->name + (inside ? "" : " redirects"));
  if (inside) return 1;
  inside = true;
  controlStateSet(o, gRedirect, 0);
  inside = false;
  return 1;
}
// Empties the return state halfway through a change. A change to CS_STATE_RETURN then passes its
// first check with a valid pointer and finds nothing once the exit callback has run, which
// ReturnStateAndItsChecks relies on.
int32_t exitClearReturn(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  o->ai->returnState = nullptr;
  return 1;
}
int32_t updateNote(LEVEL_OBJECT*, const CONTROL_STATE* s) {
  note(std::string("update ") + s->name);
  return 1;
}
// The switchable condition: it lets a test choose whether a transition holds without touching the
// pad or the clock.
int32_t condValue(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gCondValue ? 1 : 0; }
int32_t condTrue(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return 1; }
// As a pre-update callback, the answer 0 ends the character's frame before its first pass: no
// transition is tried and no state time is counted.
int32_t preZero(LEVEL_OBJECT*) { return 0; }
// Declared ahead of its definition because bridgeTo takes its address and the callback table must
// in turn exist before the states that index it.
extern const CONTROL_STATE sBridge;
// The state to enter in place of the transition's own target. The machine puts that target in the
// move queue, to be taken later with CS_STATE_QUEUED.
const CONTROL_STATE* bridgeTo(LEVEL_OBJECT*, const CONTROL_STATE*) { return &sBridge; }
// The warning callback of kDef. It also serves as a callback of the wrong kind where the table
// checker and the destroy call must turn one down.
void warningNote(LEVEL_OBJECT*, LEVEL_OBJECT*, int32_t id, uint32_t height) {
  note("warned " + std::to_string(id) + " " + std::to_string(height));
}

// The object handed to the last destroy callback, so a test can tell which of several characters
// was meant.
LEVEL_OBJECT* gDestroyed = nullptr;
void destroyNote(LEVEL_OBJECT* o) {
  gDestroyed = o;
  note("destroyed");
}

// Indices into kCallbacks, which is how states, transitions and definitions name their callbacks.
// They start at 1 because entry 0 means no callback, so a 0 in a table row calls nothing. The
// order here and the order of the rows below must be the same.
enum : uint16_t { CB_ENTER = 1, CB_EXIT, CB_EXIT_REDIRECT, CB_EXIT_CLEAR_RETURN, CB_UPDATE, CB_COND, CB_TRUE,
                  CB_PRE_ZERO, CB_BRIDGE, CB_WARNING, CB_DESTROY, CB_COUNT };
// Each row carries the kind of its function beside the pointer. The kind is what lets the checker
// and the destroy call refuse an index that leads to a function of another signature.
const CS_CALLBACK kCallbacks[] = {
    {"none", CS_CB_NONE, {}, {}, {}, {}, {}, {}, {}},
    csStateCallback("enterNote", enterNote),
    csStateCallback("exitNote", exitNote),
    csStateCallback("exitRedirect", exitRedirect),
    csStateCallback("exitClearReturn", exitClearReturn),
    csStateCallback("updateNote", updateNote),
    csConditionCallback("condValue", condValue),
    csConditionCallback("condTrue", condTrue),
    csPreCallback("preZero", preZero),
    csBridgeCallback("bridgeTo", bridgeTo),
    csWarningCallback("warningNote", warningNote),
    csDestroyCallback("destroyNote", destroyNote),
};
// Catches a row or an index added on one side only. Two rows that changed places would still
// compile, with states calling the wrong function.
static_assert(sizeof(kCallbacks) / sizeof(kCallbacks[0]) == CB_COUNT);

// The operand is a mask, not a button number: 1 is button 0. A press is an edge, held now and not
// held in the previous frame, so a button kept down fires it once.
constexpr uint32_t kPress = csCond(CSCOND_BUTTON_PRESSED, 1);
constexpr uint32_t kAlways = csCond(CSCOND_CALLBACK, CB_TRUE);

// idle (1 loop / 2 once) -> walk on a press of button 0; walk (1, shared) -> run on a press.
extern const CONTROL_STATE sIdle, sWalk, sRun, sRefused, sBranch, sTargetA, sTargetB, sRedirected, sLeaves,
    sCycleA, sCycleB, sNoAnims;
// In each row the fields are the target state, a special target kind used when there is no state,
// the bridge callback, the CST_ flags and up to seven condition words.
const CONTROL_TRANSITION tIdle[] = {{&sWalk, 0, 0, 0, {kPress}}};
const CONTROL_TRANSITION tWalk[] = {{&sRun, 0, 0, 0, {kPress}}};
// Fires as soon as button 0 is up and blends over 0.2 s, which gives the tests a blended entry
// into idle.
const CONTROL_TRANSITION tRun[] = {{&sIdle, 0, 0, CST_BLEND_02, {csCond(CSCOND_BUTTON_NOT_HELD, 1)}}};
// The order matters, since the first row that holds is taken. With gCondValue false the choice
// falls to row 2, targetB; with it true, to row 1, targetA.
const CONTROL_TRANSITION tBranch[] = {
    {&sRefused, 0, 0, 0, {}},                                   // outside the capability mask
    {&sTargetA, 0, 0, 0, {csCond(CSCOND_CALLBACK, CB_COND)}},  // holds only when told
    {&sTargetB, 0, 0, CST_BLEND_01, {}},
    {&sTargetA, 0, 0, 0, {}},
};
// Two states that each lead to the other without a condition, so a frame would go round for as
// long as passes are allowed.
const CONTROL_TRANSITION tCycleA[] = {{&sCycleB, 0, 0, 0, {kAlways}}};
const CONTROL_TRANSITION tCycleB[] = {{&sCycleA, 0, 0, 0, {kAlways}}};
const CONTROL_TRANSITION tToBranch[] = {{&sBranch, 0, 0, 0, {kPress}}};
const CONTROL_TRANSITION tBridged[] = {{&sRun, 0, CB_BRIDGE, 0, {kPress}}};
// Kind 3 with no state is no valid target. Having no conditions, the row holds at once, and the
// update reaches the failed check on its first pass.
const CONTROL_TRANSITION tBadKind[] = {{nullptr, 3, 0, 0, {}}};
// The fields run: name, background animation, action animation, two numbers that are 1 throughout
// these tables, the transitions and their count, the enter, update and exit callbacks, a pointer
// left null here, and the state's flags.
const CONTROL_STATE sIdle = {"idle", 1, 2, 1, 1, tIdle, 1, CB_ENTER, CB_UPDATE, CB_EXIT, nullptr, 0};
const CONTROL_STATE sWalk = {"walk", 1, 0, 1, 1, tWalk, 1, CB_ENTER, 0, CB_EXIT, nullptr, 0};
const CONTROL_STATE sRun = {"run", 3, 0, 1, 1, tRun, 1, CB_ENTER, 0, CB_EXIT, nullptr, 0};
// Bit 34 is the one kDef's capability mask leaves out, so a character of kDef cannot enter this
// state. A definition whose mask is all ones could.
const CONTROL_STATE sRefused = {"refused", 3, 0, 1, 1, nullptr, 0, CB_ENTER, 0, 0, nullptr, csBit(34)};
// CS_BRANCH in both animation fields makes this a branch. A change to it picks one of its
// transitions and enters that target instead, so it does not become the current state.
const CONTROL_STATE sBranch = {"branch", CS_BRANCH, CS_BRANCH, 1, 1, tBranch, 4, 0, 0, 0, nullptr, 0};
const CONTROL_STATE sTargetA = {"targetA", 3, 0, 1, 1, nullptr, 0, CB_ENTER, 0, 0, nullptr, 0};
const CONTROL_STATE sTargetB = {"targetB", 3, 0, 1, 1, nullptr, 0, CB_ENTER, 0, 0, nullptr, 0};
const CONTROL_STATE sRedirected = {"redirected", 3, 0, 1, 1, nullptr, 0, CB_ENTER, 0, 0, nullptr, 0};
const CONTROL_STATE sLeaves = {"leaves", 1, 0, 1, 1, tToBranch, 1, 0, 0, CB_EXIT_REDIRECT, nullptr, 0};
const CONTROL_STATE sCycleA = {"cycleA", 1, 0, 1, 1, tCycleA, 1, 0, 0, 0, nullptr, 0};
const CONTROL_STATE sCycleB = {"cycleB", 1, 0, 1, 1, tCycleB, 1, 0, 0, 0, nullptr, 0};
const CONTROL_STATE sBridge = {"bridge", 3, 0, 1, 1, nullptr, 0, CB_ENTER, 0, 0, nullptr, 0};
const CONTROL_STATE sBridged = {"bridged", 1, 0, 1, 1, tBridged, 1, 0, 0, 0, nullptr, 0};
// Names background animation 3 although the flag forbids starting it. If the flag were ignored,
// the change from idle's animation 1 would show.
const CONTROL_STATE sNoAnims = {"noAnims", 3, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, CSF_KEEP_ANIMS};
const CONTROL_STATE sBadKind = {"badKind", 1, 0, 1, 1, tBadKind, 1, 0, 0, 0, nullptr, 0};
const CONTROL_STATE sClearsReturn = {"clearsReturn", 1, 0, 1, 1, nullptr, 0, 0, 0, CB_EXIT_CLEAR_RETURN, nullptr, 0};

// Starts in idle. Its mask has every bit but 34, which is what makes sRefused unreachable while
// the other states, whose flags do not use that bit, stay open.
const CONTROL_STATE_DEF kDef = {"test", &sIdle, 1.0f, 0x67FC79E, ~csBit(34), 0, 0, 0, CB_WARNING,
                                nullptr, nullptr, nullptr};
const CONTROL_STATE_DEF kPreZeroDef = {"preZero", &sIdle, 1.0f, 0, ~uint64_t(0), 0, CB_PRE_ZERO, 0, 0,
                                       nullptr, nullptr, nullptr};
const CONTROL_STATE_DEF kCycleDef = {"cycle", &sCycleA, 1.0f, 0, ~uint64_t(0), 0, 0, 0, 0, nullptr, nullptr, nullptr};

// Small state graphs on top of StateRunner, which supplies the characters, the stepped frames and
// the trace. SetUp installs the callback table and the three animations the states name. A test
// then creates characters from one of the definitions above, steps or calls the machine directly,
// and looks at the AI block, the animation instances or the trace.
class ControlStateTest : public StateRunner {
 protected:
  void SetUp() override {
    StateRunner::SetUp();
    // Done for each test, because a test may swap the table: the table checker's test does. The
    // states hold only indices, so with another table installed they would call other functions.
    controlStateUseCallbacks(kCallbacks, CB_COUNT);
    // Animations 1 and 3 loop with a length of 1 s, and 2 plays once in 0.5 s. The times set in
    // the condition cases (0.495 and 0.995) lie just before these ends, with less than one 1/60 s
    // frame left.
    animation(1, 1.0f, true);
    animation(2, 0.5f);
    animation(3, 1.0f, true);
    gCondValue = false;
    gRedirect = &sRedirected;
  }

 public:
  using SceneTest::reap;
  // Looks the instance up by its id on each call, because a state change puts another id in the AI
  // block. It is public because the condition cases reach it through a plain ControlStateTest
  // reference.
  ANIM_INSTANCE* bg(LEVEL_OBJECT* o) { return objectFindAnimationInstance(o->sceneObject, o->ai->backgroundAnim); }
  ANIM_INSTANCE* act(LEVEL_OBJECT* o) { return objectFindAnimationInstance(o->sceneObject, o->ai->actionAnim); }
};

// ---- conditions, one word each: holding, failing, and both negated ----
struct OpCase {
  const char* name;
  uint32_t word;
  // Brings the pad, the AI block or an animation into the situation where the plain condition
  // holds, or where it fails, as the flag says. It runs on a fresh idle character.
  std::function<void(ControlStateTest&, LEVEL_OBJECT*, bool hold)> set;
};

// Four runs for each opcode, plain and negated, holding and failing. The expected answer is hold
// != negate: a negated word in a holding situation gives 0, in a failing one 1.
TEST_F(ControlStateTest, EachOpcodeHoldsFailsAndNegates) {
  // Makes the random condition repeatable. Its holding case returns 4096 + 100 against an operand
  // of 512, so it holds only if the draw is cut down to its low bits before it is compared; the
  // failing case returns 900.
  controlStateSetRandomSource([] { return gRandomValue; });
  // Released and pressed are worked out from both words: held 0 with previous 1 is a release, held
  // 1 with previous 0 a press.
  auto pad = [](uint64_t held, uint64_t prev) {
    gPad.held = held;
    gPad.previous = prev;
  };
  // Time operands count 1024 to the second, so 512 is 0.5 s and the times 0.2 and 0.7 lie on
  // either side. Button operands are masks: for the held test any one bit is enough, as pad 4
  // against mask 6 shows, while the not-held test fails on any one bit, as pad 2 shows.
  const OpCase cases[] = {
      {"callback", csCond(CSCOND_CALLBACK, CB_COND), [](auto&, auto*, bool h) { gCondValue = h; }},
      {"time below", csCond(CSCOND_TIME_IN_STATE_BELOW, 512), [](auto&, auto* o, bool h) { o->ai->timeInState = h ? 0.2f : 0.7f; }},
      {"time above", csCond(CSCOND_TIME_IN_STATE_ABOVE, 512), [](auto&, auto* o, bool h) { o->ai->timeInState = h ? 0.7f : 0.2f; }},
      {"released", csCond(CSCOND_BUTTON_RELEASED, 1), [&](auto&, auto*, bool h) { pad(h ? 0 : 1, 1); }},
      {"bg ended", csCond(CSCOND_BACKGROUND_ANIM_ENDED), [](auto& t, auto* o, bool h) {
         // An instance that no longer exists counts as ended. In the failing case the looping
         // background is simply left playing.
         if (h) objectRemoveAnimInstance(o->sceneObject, t.bg(o)->id);
       }},
      {"action ending", csCond(CSCOND_ACTION_ANIM_ENDING), [](auto& t, auto* o, bool h) { t.act(o)->time = h ? 0.495f : 0.0f; }},
      {"bg ending", csCond(CSCOND_BACKGROUND_ANIM_ENDING), [](auto& t, auto* o, bool h) { t.bg(o)->time = h ? 0.995f : 0.5f; }},
      {"held", csCond(CSCOND_BUTTON_HELD, 6), [&](auto&, auto*, bool h) { pad(h ? 4 : 1, 0); }},
      {"not held", csCond(CSCOND_BUTTON_NOT_HELD, 6), [&](auto&, auto*, bool h) { pad(h ? 1 : 2, 0); }},
      {"pressed", csCond(CSCOND_BUTTON_PRESSED, 1), [&](auto&, auto*, bool h) { pad(1, h ? 0 : 1); }},
      {"chord", csCond(CSCOND_BUTTON_CHORD, 3), [&](auto&, auto*, bool h) {
         // Button 1 is already down and button 0 joins it in this frame. Both press times are set
         // to now in either case, so the missing button 1 alone makes the failing case fail.
         pad(h ? 3 : 1, 2);
         gPad.pressTime[0] = gPad.pressTime[1] = gWorldTime;
       }},
      {"double tapped", csCond(CSCOND_BUTTON_DOUBLE_TAPPED, 2), [](auto&, auto*, bool h) { gPad.doubleTapped = h ? 2 : 1; }},
      {"analog below", csCond(CSCOND_ANALOG_BELOW, (100 << 8) | 3), [](auto&, auto*, bool h) { gPad.analog[3] = h ? 50 : 150; }},
      {"analog above", csCond(CSCOND_ANALOG_ABOVE, (100 << 8) | 3), [](auto&, auto*, bool h) { gPad.analog[3] = h ? 150 : 50; }},
      {"stick beyond", csCond(CSCOND_STICK_BEYOND, 100), [](auto&, auto*, bool h) { gPad.analog[kPadStickUp] = h ? 200 : 50; }},
      {"stick within", csCond(CSCOND_STICK_WITHIN, 100), [](auto&, auto*, bool h) { gPad.analog[kPadStickLeft] = h ? 50 : 200; }},
      {"action event 1 is bit 8", csCond(CSCOND_ACTION_ANIM_EVENT, 1), [](auto& t, auto* o, bool h) { t.act(o)->events = h ? 0x100 : 0x80; }},
      {"bg event 3", csCond(CSCOND_BACKGROUND_ANIM_EVENT, 3), [](auto& t, auto* o, bool h) { t.bg(o)->events = h ? 0x400 : 0x100; }},
      {"action looped", csCond(CSCOND_ACTION_ANIM_LOOPED), [](auto& t, auto* o, bool h) { t.act(o)->events = h ? ANIM_EVENT_LOOPED : 0; }},
      {"bg looped", csCond(CSCOND_BACKGROUND_ANIM_LOOPED), [](auto& t, auto* o, bool h) { t.bg(o)->events = h ? ANIM_EVENT_LOOPED : 0; }},
      {"signal", csCond(CSCOND_SIGNAL), [](auto&, auto* o, bool h) { o->ai->aiFlags = h ? CS_AI_SIGNAL : 0; }},
      {"move queued", csCond(CSCOND_MOVE_QUEUED), [](auto&, auto* o, bool h) {
         // A move is waiting while queueRead is below queueCount: 0 of 1 holds, 1 of 1 is used up
         // although the entry is still in the array.
         o->ai->moveQueue[0] = &sRun;
         o->ai->queueCount = 1;
         o->ai->queueRead = h ? 0 : 1;
       }},
      {"random", csCond(CSCOND_RANDOM, 512), [](auto&, auto*, bool h) { gRandomValue = h ? (4096 + 100) : 900; }},
      {"enter result", csCond(CSCOND_ENTER_RESULT), [](auto&, auto* o, bool h) { o->ai->aiFlags = h ? CS_AI_ENTER_RESULT : 0; }},
      {"update result", csCond(CSCOND_UPDATE_RESULT), [](auto&, auto* o, bool h) { o->ai->aiFlags = h ? CS_AI_UPDATE_RESULT : 0; }},
      {"exit result", csCond(CSCOND_EXIT_RESULT), [](auto&, auto* o, bool h) { o->ai->aiFlags = h ? CS_AI_EXIT_RESULT : 0; }},
      {"tapped", csCond(CSCOND_BUTTON_TAPPED, 8), [](auto&, auto*, bool h) { gPad.tapped = h ? 8 : 4; }},
  };
  // A new opcode does not compile here until it has a case of its own.
  static_assert(sizeof(cases) / sizeof(cases[0]) == CSCOND_COUNT);
  for (const OpCase& c : cases) {
    for (bool negate : {false, true}) {
      for (bool hold : {true, false}) {
        SCOPED_TRACE(std::string(c.name) + (negate ? " negated" : "") + (hold ? " holding" : " failing"));
        // Nothing may carry over from the run before: a flag, a press time or a removed animation
        // would decide the next case. The characters go first, then the list the machine walks,
        // then the pad.
        clearCharacters();
        controlStateClearList();
        gPad = PAD_STATE{};
        // Each button reads the input of the same number, and those beyond the inputs read none
        // (-1). Without the map a mask bit in a case need not mean the same bit of the pad word.
        for (int b = 0; b < kPadButtons; ++b) gPad.map[b] = b < kPadInputs ? b : -1;
        LEVEL_OBJECT* o = character(&kDef);
        ASSERT_NE(bg(o), nullptr);
        ASSERT_NE(act(o), nullptr);
        c.set(*this, o, hold);
        // The target has to be one that kDef's mask admits. With a refused target the answer would
        // be 0 in all four runs, whatever the condition says.
        const CONTROL_TRANSITION t = {&sWalk, 0, 0, 0, {negate ? (c.word | CSCOND_NEGATE) : c.word}};
        EXPECT_EQ(controlStateTestTransition(o, &t, 1), (hold != negate) ? 1 : 0);
      }
    }
  }
}

// The decoded bounds and masks answer as the walk over the words does: seeded transitions of up
// to seven pure tests (times, held buttons, AI flags, each maybe negated, repeats and single- and
// many-bit masks included), each tested against characters whose times sit on, beside and away
// from the bounds, with seeded pads and flags.
TEST_F(ControlStateTest, DecodedConditionsAnswerAsTheWordsDo) {
  // A fixed seed, so a failing transition number names the same transition on every run.
  uint32_t seed = 12345;
  // A linear congruential generator modulo 2^32. Its lowest bits repeat after a few draws, so they
  // are shifted out before the callers take remainders by 8 or 16.
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
  const uint32_t ops[] = {CSCOND_TIME_IN_STATE_BELOW, CSCOND_TIME_IN_STATE_ABOVE, CSCOND_BUTTON_HELD,
                          CSCOND_BUTTON_NOT_HELD, CSCOND_SIGNAL, CSCOND_ENTER_RESULT, CSCOND_UPDATE_RESULT,
                          CSCOND_EXIT_RESULT};
  const uint32_t flagBits[] = {CS_AI_SIGNAL, CS_AI_ENTER_RESULT, CS_AI_UPDATE_RESULT, CS_AI_EXIT_RESULT};
  LEVEL_OBJECT* o = character(&kDef);
  int held = 0, failed = 0, decoded = 0;
  for (int n = 0; n < 400; ++n) {
    CONTROL_TRANSITION t = {&sWalk, 0, 0, 0, {}};
    const int words = int(next() % 8);
    for (int w = 0; w < words; ++w) {
      const uint32_t op = ops[next() % 8];
      uint32_t operand = 0;
      // Relies on the order of the opcodes: among those in ops, only the two time tests are
      // numbered up to CSCOND_TIME_IN_STATE_ABOVE. The flag tests keep operand 0.
      if (op <= CSCOND_TIME_IN_STATE_ABOVE) operand = 256 * (next() % 8);  // 0 to 1.75 s by quarters
      else if (op == CSCOND_BUTTON_HELD || op == CSCOND_BUTTON_NOT_HELD) operand = next() % 16;
      // The slot is drawn too, so a later word may replace an earlier one and gaps of zero words
      // are left between them. A transition therefore has at most as many tests as were drawn, and
      // about a third of them are negated.
      t.conditions[next() % 7] = csCond(CS_CONDITION(op), operand, next() % 3 == 0);
    }
    for (int k = 0; k < 12; ++k) {
      // Eighths of a second from 0 to 1.875 against bounds on quarters: every second time can sit
      // exactly on a bound. Both are exact in a float, so a "below" decoded as "not above" would
      // be caught at equality.
      o->ai->timeInState = float(next() % 16) * 0.125f;
      gPad.held = next() % 16;
      o->ai->aiFlags = 0;
      for (uint32_t bit : flagBits)
        if (next() & 1) o->ai->aiFlags |= bit;
      // The walk over the words is the reference. The two calls after it must agree with it for
      // the same character, pad and flags.
      const int32_t words = controlStateWordsHold(o, &t, 1) ? 1 : 0;
      ASSERT_EQ(controlStateTestTransition(o, &t, 1), words)
          << "transition " << n << " time " << o->ai->timeInState << " held " << gPad.held;
      ASSERT_EQ(evaluateTransition(o, &t, 1) ? 1 : 0, words) << "transition " << n;
      (words ? held : failed)++;
    }
    // Counted once for each of the 400 transitions, while held and failed count each of the 4800
    // answers.
    decoded += t.decoded.form == CS_DECODED_CONDITIONS::MASKS;
  }
  // Most draws take the decoded form (three many-bit "some held" tests keep the words), and
  // both answers come often.
  EXPECT_GT(decoded, 300);
  // Without these two bounds the comparison could pass on transitions that nearly all fail, or
  // nearly all hold, and prove little.
  EXPECT_GT(held, 400);
  EXPECT_GT(failed, 400);
}

TEST_F(ControlStateTest, CombiningAndEmptyWordsAndInvalidOpcode) {
  LEVEL_OBJECT* o = character(&kDef);
  gCondValue = false;
  // One word that holds and one that does not while gCondValue is false. Both go through
  // callbacks, so the pad and the clock play no part.
  const uint32_t yes = kAlways, no = csCond(CSCOND_CALLBACK, CB_COND);
  struct Case {
    uint32_t flags;
    uint32_t words[7];
    int32_t expected;
  } cases[] = {
      {0, {}, 1},                  // AND with no words fires
      {CST_OR, {}, 0},             // OR with none never
      {CST_OR | CST_BLEND_02, {}, 0},
      {0, {yes, 0, yes}, 1},       // zero words are skipped
      {0, {yes, no}, 0},
      {CST_OR, {no, 0, no, yes}, 1},
      {CST_OR, {no, no}, 0},
      {0, {no | CSCOND_NEGATE}, 1},
  };
  for (const Case& c : cases) {
    CONTROL_TRANSITION t = {&sWalk, 0, 0, c.flags, {}};
    for (int i = 0; i < 7; ++i) t.conditions[i] = c.words[i];
    EXPECT_EQ(controlStateTestTransition(o, &t, 1), c.expected) << std::hex << c.flags << " " << c.words[0];
  }
  // The targets: 0 is inert, a state outside the mask never holds; 1 and 2 are not masked.
  const CONTROL_TRANSITION inert = {nullptr, 0, 0, 0, {}}, masked = {&sRefused, 0, 0, 0, {}},
                           queued = {nullptr, CS_TARGET_QUEUED, 0, 0, {}};
  // None of the three has a condition, and an AND of nothing fires, so each answer comes from the
  // target alone.
  EXPECT_EQ(controlStateTestTransition(o, &inert, 1), 0);
  EXPECT_EQ(controlStateTestTransition(o, &masked, 1), 0);
  EXPECT_EQ(controlStateTestTransition(o, &queued, 1), 1);
  // The opcode sits in the top bits, from bit 27 up. The valid ones run below CSCOND_COUNT, which
  // the case table above shows to be 27, so this is the first invalid one.
  const CONTROL_TRANSITION bad = {&sWalk, 0, 0, 0, {27u << 27}};
  EXPECT_FATAL(controlStateTestTransition(o, &bad, 1), "Invalid condition");
}

TEST_F(ControlStateTest, ActionEndingWithoutActionAnimationHoldsAtOnce) {
  LEVEL_OBJECT* o = character(&kDef);
  controlStateSet(o, &sWalk, 0);  // walk has no action animation
  // -1 is the mark for no action instance, set because walk's action field is 0. A transition that
  // waits for the action's end must not wait forever in such a state.
  EXPECT_EQ(o->ai->actionAnim, -1);
  const CONTROL_TRANSITION t = {&sRun, 0, 0, 0, {csCond(CSCOND_ACTION_ANIM_ENDING)}};
  EXPECT_EQ(controlStateTestTransition(o, &t, 1), 1);
}

TEST_F(ControlStateTest, StickBeyondSquaresInSixtyFourBits) {
  LEVEL_OBJECT* o = character(&kDef);
  // Full deflection on two axes at once, with the opposite directions left at 0.
  gPad.analog[kPadStickUp] = 254;
  gPad.analog[kPadStickLeft] = 254;
  // 65536 squared is 2^32: in 32 bits it would wrap to 0 and the stick would count as beyond.
  const CONTROL_TRANSITION beyond = {&sRun, 0, 0, 0, {csCond(CSCOND_STICK_BEYOND, 65536)}};
  const CONTROL_TRANSITION within = {&sRun, 0, 0, 0, {csCond(CSCOND_STICK_WITHIN, 65536)}};
  EXPECT_EQ(controlStateTestTransition(o, &beyond, 1), 0);
  EXPECT_EQ(controlStateTestTransition(o, &within, 1), 1);
  // The deflection is given squared: 2 * 254 * 254 = 129032. It is compared with the squared
  // operand, here 4294967296.
  EXPECT_EQ(controlStateStickDeflection(), 2 * 254 * 254);
}

// ---- the update ----
TEST_F(ControlStateTest, PressWalksOneStatePerFrameAndSharedBackgroundKeepsPlaying) {
  LEVEL_OBJECT* o = character(&kDef, "hero");
  // Leaves the trace empty and the character at rest in idle, so the trace below begins with the
  // first step after the press.
  settle();
  const int32_t idleBg = o->ai->backgroundAnim;
  press(1);
  step();
  EXPECT_EQ(o->ai->backgroundAnim, idleBg);  // walk shares animation 1: no restart
  // The button has to come up between the two presses. Held through, it would give no second edge
  // and the character would stay in walk.
  release(1);
  step();
  press(1);
  step();
  release(1);
  // The release takes run back to idle. In the trace flag 0x20 is HOLD_POSE, and 0x28 adds FADE_IN
  // because this transition blends. "passes 2" marks a frame with a change: one pass to leave a
  // state and one in which the new state finds nothing to do.
  step();
  // Walk keeps idle's background running (no start); run starts at once; the return to idle
  // blends (FADE_IN) and its update runs on the second pass.
  EXPECT_EQ(trace, (Trace{"update idle", "exit idle", "enter walk", "f1 hero: walk passes 2",
                          "f2 hero: walk passes 1", "exit walk", "enter run", "f3 hero: run passes 2",
                          "start 3 flags 0x20", "exit run", "enter idle", "update idle", "f4 hero: idle passes 2",
                          "start 1 flags 0x28", "start 2 flags 0x28"}));
}

TEST_F(ControlStateTest, PressedHoldsOnFirstPassOnlyUnlessEveryPass) {
  static const CONTROL_STATE* const kNext[2] = {&sWalk, &sRun};
  (void)kNext;
  // With the flag the press may walk on within the same frame.
  static const CONTROL_TRANSITION tA[] = {{&sWalk, 0, 0, CST_EVERY_PASS, {kPress}}};
  static const CONTROL_TRANSITION tB[] = {{&sRun, 0, 0, CST_EVERY_PASS, {kPress}}};
  // Built from the last state back to the first, because a local state can only point to
  // transitions already defined.
  static const CONTROL_STATE walk2 = {"walk2", 1, 0, 1, 1, tB, 1, 0, 0, 0, nullptr, 0};
  static const CONTROL_TRANSITION tA2[] = {{&walk2, 0, 0, CST_EVERY_PASS, {kPress}}};
  static const CONTROL_STATE idle2 = {"idle2", 1, 0, 1, 1, tA2, 1, 0, 0, 0, nullptr, 0};
  (void)tA;
  // Two characters see the same press in the same frame, so the difference between them comes from
  // the transition flag alone.
  LEVEL_OBJECT* a = character(&kDef, "a");
  LEVEL_OBJECT* b = character(&kDef, "b");
  controlStateSet(b, &idle2, 0);
  settle();
  press(1);
  step();
  EXPECT_EQ(a->ai->currentState, &sWalk);  // not on to run: the second pass does not see the press
  EXPECT_EQ(b->ai->currentState, &sRun);   // walked two states in one frame
}

TEST_F(ControlStateTest, ChainWithinOneFrameGivesEachStateTheFrameTimeOnLaterPasses) {
  // Pass 1 goes from s1 to s2, pass 2 from s2 to targetA, and pass 3 finds no transition there and
  // ends the frame: three passes.
  static const CONTROL_TRANSITION t2[] = {{&sTargetA, 0, 0, 0, {kAlways}}};
  static const CONTROL_STATE s2 = {"s2", 1, 0, 1, 1, t2, 1, 0, 0, 0, nullptr, 0};
  static const CONTROL_TRANSITION t1[] = {{&s2, 0, 0, 0, {kAlways}}};
  static const CONTROL_STATE s1 = {"s1", 1, 0, 1, 1, t1, 1, 0, 0, 0, nullptr, 0};
  LEVEL_OBJECT* o = character(&kDef);
  controlStateSet(o, &s1, 0);
  step();
  EXPECT_EQ(o->ai->currentState, &sTargetA);
  EXPECT_EQ(gStatePassCount, 3);
  EXPECT_FLOAT_EQ(o->ai->timeInState, gFrameTime);  // entered on pass 2, counted on pass 3
  // The time for the passes is used up at the end of the update, so nothing outside it counts the
  // frame again.
  EXPECT_EQ(gStateFrameTime, 0.0f);
}

TEST_F(ControlStateTest, PreUpdateZeroStopsTransitionsAndTime) {
  LEVEL_OBJECT* o = character(&kPreZeroDef);
  settle();
  press(1);
  // The press and three frames would take kDef's character to walk with time on its clock. Here
  // each frame has 0 passes and both stay as they were.
  step(3);
  EXPECT_EQ(o->ai->currentState, &sIdle);
  EXPECT_EQ(o->ai->timeInState, 0.0f);
  EXPECT_EQ(trace, (Trace{"f1 c: idle passes 0", "f2 c: idle passes 0", "f3 c: idle passes 0"}));
}

TEST_F(ControlStateTest, AlwaysTrueCycleStopsAfterSixtyFourPasses) {
  LEVEL_OBJECT* o = character(&kCycleDef);
  step();
  EXPECT_EQ(gStatePassCount, CS_MAX_PASSES);
  // Reaching the limit is a report in the debug text, not a fatal error: the character stays in a
  // valid state of the cycle and can go on in the next frame.
  EXPECT_NE(std::string(gDebugText).find("passes in one frame, stopped in state cycle"), std::string::npos) << gDebugText;
  EXPECT_NE(o->ai->currentState, nullptr);
}

TEST_F(ControlStateTest, RefusedChanges) {
  LEVEL_OBJECT* o = character(&kDef);
  settle();
  EXPECT_EQ(controlStateSet(o, &sIdle, 0), 0);      // the current state
  EXPECT_EQ(controlStateSet(o, nullptr, 0), 0);     // state 0
  EXPECT_EQ(controlStateSet(o, &sRefused, 0), 0);   // outside the capability mask
  EXPECT_EQ(o->ai->currentState, &sIdle);
  // Idle has an exit callback, so an empty trace shows that a change is refused before the old
  // state is left.
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(o->guardWord, 0u);
}

TEST_F(ControlStateTest, ExitCallbackThatChangesStateWins) {
  LEVEL_OBJECT* o = character(&kDef);
  controlStateSet(o, &sLeaves, 0);
  settle();
  // Answers 1 although run was not entered: the result says that the state changed, not that it is
  // the one asked for. A caller that needs to know must look at currentState.
  EXPECT_EQ(controlStateSet(o, &sRun, 0), 1);
  EXPECT_EQ(o->ai->currentState, &sRedirected);
  // The nested change leaves "leaves" itself; the outer one enters nothing.
  EXPECT_EQ(trace, (Trace{"exit leaves redirects", "exit leaves", "enter redirected"}));
  EXPECT_EQ(o->guardWord, 0u);
}

TEST_F(ControlStateTest, BranchTakesFirstEnterableTarget) {
  LEVEL_OBJECT* o = character(&kDef);
  settle();
  // The masked target and the unheld condition are passed over; targetB is the first that holds.
  EXPECT_EQ(controlStateSet(o, &sBranch, 0), 1);
  EXPECT_EQ(o->ai->currentState, &sTargetB);
  // The branch leaves behind which row it took. Row 0 falls to the capability mask and row 1 to
  // gCondValue, so row 2 is the answer.
  EXPECT_EQ(gLastBranchTransition, &tBranch[2]);
  EXPECT_NE(bg(o)->flags & FADE_IN, 0u);  // the branch's own blend flags
  // Now row 1 holds and comes before row 2. Going back to idle first gives the branch a state to
  // leave again.
  gCondValue = true;
  controlStateSet(o, &sIdle, 0);
  EXPECT_EQ(controlStateSet(o, &sBranch, 0), 1);
  EXPECT_EQ(o->ai->currentState, &sTargetA);
  // From an update: a press into the branch.
  controlStateSet(o, &sLeaves, 0);
  gRedirect = nullptr;
}

TEST_F(ControlStateTest, BridgeQueuesTargetAndTakingItMovesOn) {
  LEVEL_OBJECT* o = character(&kDef);
  // Its single transition names run as the target and bridgeTo as the bridge, so the press should
  // lead to "bridge" with run waiting in the queue.
  controlStateSet(o, &sBridged, 0);
  press(1);
  step();
  EXPECT_EQ(o->ai->currentState, &sBridge);
  ASSERT_EQ(o->ai->queueCount, 1);
  EXPECT_EQ(o->ai->moveQueue[0], &sRun);
  // Taking the queued move advances queueRead and leaves the entry in place. With read equal to
  // count the queue is empty, and asking again is a fatal error rather than a refusal.
  EXPECT_EQ(controlStateSet(o, CS_STATE_QUEUED, 0), 1);
  EXPECT_EQ(o->ai->currentState, &sRun);
  EXPECT_EQ(o->ai->queueRead, 1);
  // Nothing left to take.
  controlStateSet(o, &sIdle, 0);
  EXPECT_FATAL(controlStateSet(o, CS_STATE_QUEUED, 0), "Bad move/state queueing! runner");
}

TEST_F(ControlStateTest, QueuedMoveAgainstFrozenTargetIsRefused) {
  LEVEL_OBJECT* o = character(&kDef);
  LEVEL_OBJECT* foe = character(&kDef, "foe");
  // Bit 24 of the target's flags is what marks it as frozen to this check.
  foe->flags |= 1u << 24;
  o->ai->target = foe;
  o->ai->moveQueue[0] = &sRun;
  o->ai->queueCount = 1;
  EXPECT_EQ(controlStateSet(o, CS_STATE_QUEUED, 0), 0);
  EXPECT_EQ(o->ai->currentState, &sIdle);
  // The refusal comes before the queue is touched: the move stays at 0 of 1 and can be asked for
  // again once the target is free.
  EXPECT_EQ(o->ai->queueCount, 1);
  EXPECT_EQ(o->ai->queueRead, 0);
}

TEST_F(ControlStateTest, ReturnStateAndItsChecks) {
  LEVEL_OBJECT* o = character(&kDef);
  o->typeId = 5;  // not a soldier: no generic return state
  // With neither a return state of its own nor a generic one there is nowhere to go, and the
  // change fails before anything is left.
  EXPECT_FATAL(controlStateSet(o, CS_STATE_RETURN, 0), "No bridge state defined");
  o->ai->returnState = &sRun;
  EXPECT_EQ(controlStateSet(o, CS_STATE_RETURN, 0), 1);
  EXPECT_EQ(o->ai->currentState, &sRun);
  controlStateSet(o, &sClearsReturn, 0);
  // Set after clearsReturn has been entered and valid at the time of the call. Its exit callback
  // then clears it, so the fatal error comes from the second check, made after the old state has
  // been left.
  o->ai->returnState = &sWalk;
  EXPECT_FATAL(controlStateSet(o, CS_STATE_RETURN, 0), "0 controlState");
}

TEST_F(ControlStateTest, BlendsAndStopsOnEntry) {
  LEVEL_OBJECT* o = character(&kDef);
  // Two more instances on another layer, alike but for the flag. What happens to them shows which
  // animations a state change may stop.
  const uint32_t extra = objectStartAnimationOnLayer(o->sceneObject, 3, 0, 4);
  const uint32_t kept = objectStartAnimationOnLayer(o->sceneObject, 3, ANIM_REVERSE_HORIZONTAL, 4);
  // Read before the change, which puts the new instance's id in its place.
  const int32_t oldBg = o->ai->backgroundAnim;
  // Blended: the other animations go on, the old one leads out; the new one fades in over 0.2 s.
  controlStateSet(o, &sRun, CST_BLEND_02);
  EXPECT_NE(objectFindAnimationInstance(o->sceneObject, extra), nullptr);
  EXPECT_NE(objectGetAnimationFlags(o->sceneObject, oldBg) & LEADING_OUT, 0u);
  EXPECT_FLOAT_EQ(bg(o)->fadeInTime, 0.2f);
  EXPECT_NE(bg(o)->flags & FADE_IN, 0u);
  // At once: every other keyframed animation is stopped unless marked 0x400.
  controlStateSet(o, &sIdle, 0);
  reap();
  EXPECT_EQ(objectIsAnimationPlaying(o->sceneObject, extra), 0);
  EXPECT_NE(objectFindAnimationInstance(o->sceneObject, kept), nullptr);
  // A state with bit 29 starts nothing.
  const int32_t before = o->ai->backgroundAnim;
  // The state names animation 3 while idle is playing 1, so an ordinary change would have given a
  // new instance.
  controlStateSet(o, &sNoAnims, 0);
  EXPECT_EQ(o->ai->backgroundAnim, before);
}

TEST_F(ControlStateTest, AnimationStartFlags) {
  struct Case {
    uint32_t field, aiFlags;
    bool blended;
    uint32_t flags;
  } cases[] = {
      {1, 0, false, HOLD_POSE},
      {1, 0, true, HOLD_POSE | FADE_IN},
      {1 | CS_ANIM_OPT_28, 0, false, HOLD_POSE | 0x1000},
      {1 | CS_ANIM_OPT_29, 0, false, HOLD_POSE | 0x200 | 0x800},
      {1 | CS_ANIM_FLIPPED, 0, false, HOLD_POSE | ANIM_MIRRORED},
      {1 | CS_ANIM_MIRRORABLE, CS_AI_MIRROR, false, HOLD_POSE | ANIM_MIRRORED},
      {1 | CS_ANIM_MIRRORABLE | CS_ANIM_FLIPPED, CS_AI_MIRROR, false, HOLD_POSE},
      {1 | CS_ANIM_FLIPPED, CS_AI_MIRROR, false, HOLD_POSE | ANIM_MIRRORED},  // not mirrorable
  };
  // FLIPPED and the character's mirror flag cancel each other out when both apply, and the mirror
  // flag applies only to a MIRRORABLE field. So mirrorable, flipped and mirrored together end up
  // unmirrored, while flipped without MIRRORABLE stays mirrored.
  for (const Case& c : cases) EXPECT_EQ(controlStateAnimStartFlags(c.field, c.aiFlags, c.blended), c.flags) << std::hex << c.field;
  // With two blend bits set the 0.1 s one wins here, although the table checker counts such a pair
  // as a fault. A flag word without a blend bit gives 0, a start at once.
  EXPECT_FLOAT_EQ(controlStateBlendWindow(CST_BLEND_01 | CST_BLEND_02), 0.1f);
  EXPECT_FLOAT_EQ(controlStateBlendWindow(CST_BLEND_004), 0.04f);
  EXPECT_FLOAT_EQ(controlStateBlendWindow(CST_OR), 0.0f);
}

TEST_F(ControlStateTest, FailedChecksOfTheMachine) {
  // A character without a definition can still be put in a state by hand, which the bad target
  // kind below needs.
  LEVEL_OBJECT* o = character(nullptr);
  EXPECT_FATAL(controlStateUpdate(o), "No control state pointer for this level object!");
  EXPECT_FATAL(controlStateHasBackgroundAnimJustLooped(nullptr, 1), "controlStateHasBackgroundAnimJustLooped(): NULL obj pointer!");
  controlStateSet(o, &sBadKind, 0);
  EXPECT_FATAL(controlStateUpdate(o), "No next state in transition!");
  while (gCharacterCount < CS_MAX_CHARACTERS) gCharacterList[gCharacterCount++] = o;
  // The list is full of the same object by now; only the count matters to the check made when one
  // more character is added.
  EXPECT_FATAL(character(&kDef), "Too many characters for control state list!!");
}

TEST_F(ControlStateTest, ListRemovalMovesTheLastIn) {
  LEVEL_OBJECT* a = character(&kDef, "a");
  LEVEL_OBJECT* b = character(&kDef, "b");
  LEVEL_OBJECT* c = character(&kDef, "c");
  // The list is a, b, c. The last entry moves into the gap, giving c, b, so the order is not kept,
  // and a loop that removes while walking upwards has to look at the same index again.
  controlStateRemoveCharacter(a);
  ASSERT_EQ(gCharacterCount, 2);
  EXPECT_EQ(gCharacterList[0], c);
  EXPECT_EQ(gCharacterList[1], b);
  controlStateRemoveCharacter(a);  // not listed
  EXPECT_EQ(gCharacterCount, 2);
  // Leaving the list does not take the update function off the object.
  EXPECT_EQ(a->update, &controlStateUpdate);
}

// ---- footsteps, dust, warnings ----
TEST_F(ControlStateTest, FootstepTablesAndSurfacesOutsideThem) {
  // The first argument is true for bare feet, the second is the floor's surface. A surface without
  // an entry gives null, so callers must test the result before reading the script or effect.
  EXPECT_STREQ(controlStateFootstep(true, 4)->script, "barefootmetal");
  EXPECT_STREQ(controlStateFootstep(true, 14)->effect, "m1slushsplash");
  EXPECT_STREQ(controlStateFootstep(false, 5)->script, "footstepsnow");
  EXPECT_STREQ(controlStateFootstep(false, 0)->script, "footstepconcreteb");
  EXPECT_EQ(controlStateFootstep(false, 15), nullptr);
  EXPECT_EQ(controlStateFootstep(true, 31), nullptr);
  EXPECT_STREQ(controlStateLandingDust(14), "dustslam");
  EXPECT_STREQ(controlStateLandingDust(5), "m1snowslam");
  EXPECT_EQ(controlStateLandingDust(1), nullptr);
  EXPECT_EQ(controlStateLandingDust(31), nullptr);
  // A character on a floor of surface 20 walks on without a footstep or an effect.
  LEVEL_OBJECT* o = character(&kDef);
  // Only the pointer being set matters: the surface is read from floorSurface, so the int behind
  // it is not looked at as a triangle.
  static int floor;
  o->floor = reinterpret_cast<NAVI_TRIANGLE*>(&floor);
  o->floorSurface = 20;
  gPlayerLevelObject = o;
  pending::clear();
  o->sceneObject->eventsSet = 0x400000;
  controlStateUpdate(o);
  const auto calls = pending::calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "create_particle_system"), 0);
  gPlayerLevelObject = nullptr;
}

TEST_F(ControlStateTest, AttackWarningHeights) {
  struct Case {
    float rel;
    uint32_t c40, c80, cC0;
  } cases[] = {{-0.7f, 0xC0, 0, 0}, {-0.45f, 0x80, 0xC0, 0}, {0.0f, 0x40, 0x80, 0xC0},
               {0.45f, 0, 0x40, 0x80}, {0.7f, 0, 0, 0x40},  {0.3f, 0, 0, 0}, {-0.6f, 0, 0, 0}};
  // The codes 0x40, 0x80 and 0xC0 are three heights one step apart, and rel shifts them: about
  // -0.45 moves one step up, -0.7 two, 0.45 and 0.7 as many down. So 0x40 at -0.45 becomes 0x80,
  // and 0xC0 leaves the range and gives 0. The values 0.3 and -0.6 fall in gaps between the bands
  // and give no warning.
  for (const Case& c : cases) {
    EXPECT_EQ(controlStateWarningHeight(0x40, c.rel), c.c40) << c.rel;
    EXPECT_EQ(controlStateWarningHeight(0x80, c.rel), c.c80) << c.rel;
    EXPECT_EQ(controlStateWarningHeight(0xC0, c.rel), c.cC0) << c.rel;
  }
  // Code 0 is no attack height and gives no warning even at equal height.
  EXPECT_EQ(controlStateWarningHeight(0, 0.0f), 0u);
}

// ---- the tables ----
TEST_F(ControlStateTest, TableCheckerPassesEveryTableAndCatchesFaults) {
  char text[2048];
  // The program's definitions name the program's callbacks.
  controlStateUseCallbacks(nullptr, 0);
  for (int t = 0; t < CS_DEF_COUNT; ++t) {
    // Some numbers have no definition and are passed over.
    if (const CONTROL_STATE_DEF* d = controlStateDefFor(t)) {
      EXPECT_EQ(controlStateCheckDefinition(d, text, sizeof text), 0) << t << ": " << text;
    }
  }
  // Back to the test's table before the test's definitions are checked; their indices mean nothing
  // in the program's own.
  controlStateUseCallbacks(kCallbacks, CB_COUNT);
  EXPECT_EQ(controlStateCheckDefinition(&kDef, text, sizeof text), 0) << text;
  EXPECT_EQ(controlStateCheckDefinition(&kCycleDef, text, sizeof text), 0) << text;
  static const CONTROL_TRANSITION bad[] = {
      {&sIdle, 0, 0, CST_BLEND_01 | CST_BLEND_02, {}},
      {&sIdle, 0, 0, 0x40, {}},
      {nullptr, 4, 0, 0, {}},
      {&sIdle, 0, CB_ENTER, 0, {}},                         // a state callback as a bridge
      {&sIdle, 0, 0, 0, {csCond(CSCOND_CALLBACK, 99)}},     // no such callback
      {&sIdle, 0, 0, 0, {30u << 27}},                       // no such opcode
      {&sIdle, 0, 0, 0, {csCond(CSCOND_ACTION_ANIM_EVENT, 0)}},
  };
  static const CONTROL_STATE badState = {nullptr, CS_BRANCH, 0, 1, 1, bad, 7, CB_COND, 0, 0, nullptr, 0};
  static const CONTROL_STATE_DEF badDef = {"bad", &badState, 1, 0, ~uint64_t(0), CB_ENTER, 0, 0, 0, nullptr, nullptr, nullptr};
  // The faults add up: one for each of the seven transitions, three for the state (no name, the
  // branch mark in only one animation field, a condition as its enter callback) and one for the
  // state callback in the definition. The checker goes on after a fault instead of stopping at the
  // first.
  EXPECT_EQ(controlStateCheckDefinition(&badDef, text, sizeof text), 11) << text;
}

TEST_F(ControlStateTest, DefinitionOverlayTakesOverWhenFilled) {
  EXPECT_EQ(controlStateDefFor(-1), nullptr);
  EXPECT_EQ(controlStateDefFor(32), nullptr);
  // A filled overlay entry hides the built-in definition of the same number. The lookup answers
  // the overlay's own address, so later edits to the entry take effect too.
  gControlStateDefOverlay[14] = kDef;
  EXPECT_EQ(controlStateDefFor(14), &gControlStateDefOverlay[14]);
  controlStateResetModule();
  EXPECT_EQ(controlStateDefFor(14), gControlStateDefs[14]);
}

}  // namespace

namespace {
using namespace state_test;


TEST_F(ControlStateTest, MaskedTargetNeverFiresFromTheUpdate) {
  // The refused target stands first and its condition holds on every pass, so it would win each
  // time if the mask were tested only after the choice.
  static const CONTROL_TRANSITION t[] = {{&sRefused, 0, 0, 0, {kAlways}}, {&sTargetA, 0, 0, 0, {kPress}}};
  static const CONTROL_STATE s = {"wantsRefused", 1, 0, 1, 1, t, 2, 0, 0, 0, nullptr, 0};
  LEVEL_OBJECT* o = character(&kDef);
  controlStateSet(o, &s, 0);
  step(2);
  EXPECT_EQ(o->ai->currentState, &s);
  press(1);
  step();
  EXPECT_EQ(o->ai->currentState, &sTargetA);  // the next transition is still tried
}

TEST_F(ControlStateTest, SoundEventsAdvanceOneEntryAFrameAndRestartOnLoop) {
  LEVEL_OBJECT* o = character(&kDef);
  // The entries are sorted by time, and the one with time 0 and no sound ends the list. The cursor
  // may rest on that last entry but not go past it.
  static const CS_ANIM_SOUND_EVENT events[] = {{0.02f, 8, nullptr}, {0.03f, 8, nullptr}, {0.5f, 8, nullptr}, {0, 0, nullptr}};
  o->ai->animSoundEvents = events;
  o->ai->animSoundCursor = events;
  step();  // background time 1/60: the first entry's time has not come
  EXPECT_EQ(o->ai->animSoundCursor, &events[0]);
  step();  // 2/60 passes both 0.02 and 0.03: one entry a frame
  EXPECT_EQ(o->ai->animSoundCursor, &events[1]);
  step();
  EXPECT_EQ(o->ai->animSoundCursor, &events[2]);
  // 43 frames in all, about 0.72 s: past the third entry's 0.5 s and short of the animation's end
  // at 1 s.
  step(40);  // 0.5 reached, then the list's end holds the cursor
  EXPECT_EQ(o->ai->animSoundCursor, &events[3]);
  // When the background loops the cursor is back at the start (the first entry not yet due).
  for (int f = 0; f < 30 && !controlStateHasBackgroundAnimJustLooped(o->sceneObject, o->ai->backgroundAnim); ++f) step();
  ASSERT_TRUE(controlStateHasBackgroundAnimJustLooped(o->sceneObject, o->ai->backgroundAnim));
  EXPECT_EQ(o->ai->animSoundCursor, &events[0]);
}

TEST_F(ControlStateTest, LandingDustAndFootEffectsBySurface) {
  // Flag bit 1 is what makes a state raise dust when the landing event comes.
  static const CONTROL_STATE landing = {"landing", 1, 0, 1, 1, nullptr, 0, 0, 0, 0, nullptr, csBit(1)};
  static int floor;
  // Every effect the tables name, as definitions of the particle manager.
  std::vector<std::string> names;
  // Collected from the tables themselves, so a new surface entry brings its effect into the test
  // without a change here.
  for (uint32_t surface = 0; surface < CS_SURFACES; ++surface) {
    if (const char* dust = controlStateLandingDust(surface)) names.push_back(dust);
    for (bool bare : {false, true})
      if (const CS_FOOTSTEP* f = controlStateFootstep(bare, surface); f && f->effect) names.push_back(f->effect);
  }
  test_support::ParticleDefs defs(names);
  LEVEL_OBJECT* o = character(&kDef);
  controlStateSet(o, &landing, 0);
  o->floor = reinterpret_cast<NAVI_TRIANGLE*>(&floor);
  struct Case {
    uint8_t surface;
    uint32_t behaviour;
    size_t dust;
  } cases[] = {{0, 0, 1}, {5, 0, 1}, {1, 0, 0}, {0, 1u << 27, 0}, {31, 0, 0}};
  // Dust comes on surfaces 0 and 5, none on 1, which has no entry, nor on 31, outside the table.
  // Surface 0 gives none either once behaviour bit 27 is set.
  for (const Case& c : cases) {
    o->floorSurface = c.surface;
    o->behaviourFlags = c.behaviour;
    // The effects stay alive from case to case, so each one compares the growth and not the total.
    const size_t before = defs.live();
    o->sceneObject->eventWord = 0x8000;
    controlStateUpdate(o);
    EXPECT_EQ(defs.live() - before, c.dust) << int(c.surface);
    if (c.dust) {
      EXPECT_EQ(gParticleManager.live->def->name, controlStateLandingDust(c.surface)) << int(c.surface);
    }
  }
  // The player barefoot in mission 1 on surface 14 splashes at the foot whose event is set.
  controlStateSet(o, &sWalk, 0);
  gPlayerLevelObject = o;
  gMission = 1;
  o->floorSurface = 14;
  size_t before = defs.live();
  // Clears the landing event, so that a new effect can only come from the foot.
  o->sceneObject->eventWord = 0;
  o->sceneObject->eventsSet = 0x800000;
  controlStateUpdate(o);
  EXPECT_EQ(defs.live() - before, 1u);
  EXPECT_EQ(gParticleManager.live->def->name, controlStateFootstep(true, 14)->effect);
  gMission = 2;  // shoes: no effects
  before = defs.live();
  controlStateUpdate(o);
  EXPECT_EQ(defs.live() - before, 0u);
  gPlayerLevelObject = nullptr;
  gMission = 0;
}

TEST_F(ControlStateTest, HeightCorrectionSpreadsOverItsTime) {
  LEVEL_OBJECT* o = character(&kDef);
  o->ai->heightCorrection = 1.0f;
  // Four frames' worth. One frame of 1/60 s takes a quarter of the correction, 0.25, and leaves
  // 0.75 over 3/60 s. The pending 0.5 is added whole in the same frame, which makes the rise 0.75.
  o->ai->heightCorrectionTime = 4.0f / 60;
  o->ai->pendingMotion[1] = 0.5f;
  // Element 13 is the height in the placement's translation. It is read from one buffer before the
  // update and from the other after it, because the update writes the placement being built.
  const float y0 = o->sceneObject->placement[gMatrixBuffer].m[13];
  controlStateUpdate(o);
  // The frame's motion went into the placement being built, and was used up.
  EXPECT_FLOAT_EQ(o->sceneObject->placement[gPrevMatrixBuffer].m[13] - y0, 0.25f + 0.5f);
  EXPECT_EQ(o->ai->frameMotion[1], 0.0f);
  EXPECT_FLOAT_EQ(o->ai->heightCorrection, 0.75f);
  EXPECT_FLOAT_EQ(o->ai->heightCorrectionTime, 3.0f / 60);
  EXPECT_EQ(o->ai->pendingMotion[1], 0.0f);
}

TEST_F(ControlStateTest, AlertTimerClearsTheAlertBit) {
  LEVEL_OBJECT* o = character(&kDef);
  o->typeFlags = 1u << 18;
  // One and a half frames: the first step leaves half a frame, the second runs out. The half keeps
  // the result clear of rounding at exactly 0.
  o->ai->alertTimer = 1.5f / 60;
  step();
  EXPECT_NE(o->typeFlags & (1u << 18), 0u);
  step();
  EXPECT_EQ(o->typeFlags & (1u << 18), 0u);
}

}  // namespace

namespace {
using namespace state_test;

TEST_F(ControlStateTest, ClawCheckStartsTheHandsThatDisagree) {
  LEVEL_OBJECT* o = character(&kDef);
  gPlayerLevelObject = o;
  SCENE_OBJECT* so = o->sceneObject;
  ASSERT_NE(so->boneMatrices[gMatrixBuffer], nullptr);
  // The machine judges a claw by the length of its bone's third axis: here 1.0 is out, 0.1 is in
  // and 0.5 is neither.
  auto setClaw = [&](uint32_t boneId, float length) {
    xmathMatrix& m = so->boneMatrices[gMatrixBuffer][modelFindBoneIndex(so->model, boneId)];
    m.m[8] = 0, m.m[9] = 0, m.m[10] = length;
  };
  setClaw(0x800000, 1.0f);  // out
  setClaw(0x1000000, 0.5f); // between: left alone
  // No check pending: nothing.
  gDebugText[0] = 0;
  controlStateSet(o, &sWalk, 0);
  EXPECT_EQ(std::string(gDebugText).find("1700"), std::string::npos);
  // Claws wanted in, the first hand is out: its retract animation starts.
  o->ai->charFlags = 0x800;
  controlStateSet(o, &sRun, 0);
  // No claw animation is defined in this test, so the attempt to start one shows as this message
  // with its number.
  EXPECT_NE(std::string(gDebugText).find("Animation doesn't exist: 1700"), std::string::npos) << gDebugText;
  EXPECT_EQ(o->ai->charFlags & 0x800, 0u);
  // Wanted out, the second hand is in: its extend animation.
  setClaw(0x1000000, 0.1f);
  // The first hand is still at 1.0, which now agrees with the wanted position, so only the second
  // hand starts an animation.
  o->ai->charFlags = 0x880;
  controlStateSet(o, &sIdle, 0);
  EXPECT_NE(std::string(gDebugText).find("Animation doesn't exist: 2000"), std::string::npos) << gDebugText;
  gPlayerLevelObject = nullptr;
}

}  // namespace

namespace {
using namespace state_test;

// Every state change of the player forgets whom his last attack struck and takes the soldier
// fight's marks off the characters, except the jump attack's landing, which belongs to the same
// blow; other characters' changes touch neither.
TEST_F(ControlStateTest, ThePlayersChangeForgetsHisStruckObjectAndOnlyTheJumpAttacksLandingKeepsTheMarks) {
  LEVEL_OBJECT* hero = character(&kDef, "hero");
  LEVEL_OBJECT* foe = character(&kDef, "foe");
  LEVEL_OBJECT* other = character(&kDef, "other");
  gPlayerLevelObject = hero;
  struct Case {
    const CONTROL_STATE* state;
    bool marksKept;
  } cases[] = {{&harekJumpAttackLand, true}, {&sWalk, false}, {&harekJumpAttack, false}, {&sIdle, false}};
  for (const Case& c : cases) {
    // Bit 6 is the fight's mark and bit 0 an unrelated one, there to show that nothing else is
    // cleared. Both fields are set again for each case because the change before has cleared them.
    foe->worldFlags = (1u << 6) | 1u;
    hero->ai->struckObject = foe;
    // The cases are ordered so that each names a state other than the current one; a change to the
    // current state is refused and would touch neither the mark nor the struck object.
    ASSERT_EQ(controlStateSet(hero, c.state, 0), 1) << c.state->name;
    EXPECT_EQ(hero->ai->currentState, c.state);
    EXPECT_EQ(foe->worldFlags, c.marksKept ? (1u << 6) | 1u : 1u) << c.state->name;
    EXPECT_EQ(hero->ai->struckObject, nullptr) << c.state->name;
  }
  other->ai->struckObject = foe;
  foe->worldFlags = 1u << 6;
  controlStateSet(other, &sWalk, 0);
  EXPECT_EQ(other->ai->struckObject, foe) << "not the player";
  EXPECT_EQ(foe->worldFlags, 1u << 6);
  gPlayerLevelObject = nullptr;
}

TEST_F(ControlStateTest, PlayerChangeClearsFightMarksAndForcedStartRestarts) {
  LEVEL_OBJECT* hero = character(&kDef, "hero");
  LEVEL_OBJECT* foe = character(&kDef, "foe");
  foe->worldFlags = (1u << 6) | 1u;
  controlStateSet(foe, &sWalk, 0);  // not the player: marks stay
  EXPECT_EQ(foe->worldFlags, (1u << 6) | 1u);
  gPlayerLevelObject = hero;
  controlStateSet(hero, &sWalk, 0);
  EXPECT_EQ(foe->worldFlags, 1u);
  gPlayerLevelObject = nullptr;
  // The same background field: kept without force, restarted with it.
  const int32_t before = hero->ai->backgroundAnim;
  // The last argument forces a restart. Without it an animation field equal to the one playing is
  // left alone and the call answers 0, which is how walk goes on with idle's background.
  EXPECT_EQ(controlStateStartBackgroundAnim(hero, &sWalk, 1, 0, 0), 0);
  EXPECT_EQ(hero->ai->backgroundAnim, before);
  EXPECT_EQ(controlStateStartBackgroundAnim(hero, &sWalk, 1, 0, 1), 1);
  EXPECT_NE(hero->ai->backgroundAnim, before);
  // The id is kept without the option bits, while the comparison for a restart takes the whole
  // field, as the next call shows.
  EXPECT_EQ(hero->ai->backgroundAnimId, 1u);
  // Option bits make it another field: restarted.
  const int32_t forced = hero->ai->backgroundAnim;
  EXPECT_EQ(controlStateStartBackgroundAnim(hero, &sWalk, 1 | CS_ANIM_OPT_28, 0, 0), 1);
  EXPECT_NE(hero->ai->backgroundAnim, forced);
}

// The definition's destroy callback runs for a character whose definition has one; a wrong kind
// of callback at that index, no definition or no AI block calls nothing.
TEST_F(ControlStateTest, DestroyCallsTheDefinitionsDestroyCallbackOnly) {
  static CONTROL_STATE_DEF withDestroy = kDef;
  withDestroy.destroy = CB_DESTROY;
  static CONTROL_STATE_DEF wrongKind = kDef;
  // The index is valid and leads to a real function, but one of another signature, so only the
  // kind in the callback table keeps it from being called.
  wrongKind.destroy = CB_WARNING;
  LEVEL_OBJECT* a = character(&withDestroy, "a");
  LEVEL_OBJECT* b = character(&kDef, "b");
  LEVEL_OBJECT* c = character(&wrongKind, "c");
  trace.clear();
  gDestroyed = nullptr;
  for (LEVEL_OBJECT* o : {a, b, c}) controlStateDestroyCallback(o);
  // Zeroed, so it has no AI block from which to reach a definition.
  LEVEL_OBJECT bare{};
  controlStateDestroyCallback(&bare);
  controlStateDestroyCallback(nullptr);
  // Five calls and one note: a alone has a destroy callback of the right kind.
  EXPECT_EQ(trace, Trace{"destroyed"});
  EXPECT_EQ(gDestroyed, a);
  char text[256];
  EXPECT_EQ(controlStateCheckDefinition(&withDestroy, text, sizeof text), 0) << text;
  // Every callback field of a definition is checked against the kind its callers expect.
  for (uint16_t CONTROL_STATE_DEF::*field :
       {&CONTROL_STATE_DEF::destroy, &CONTROL_STATE_DEF::hit, &CONTROL_STATE_DEF::death,
        &CONTROL_STATE_DEF::hitReaction, &CONTROL_STATE_DEF::override, &CONTROL_STATE_DEF::heroQuery,
        &CONTROL_STATE_DEF::grab, &CONTROL_STATE_DEF::init}) {
    // A fresh copy for each field, so the checker should count exactly one fault. If faults piled
    // up in one copy, a field that is not checked could go unnoticed.
    CONTROL_STATE_DEF bad = kDef;
    bad.*field = CB_WARNING;
    EXPECT_EQ(controlStateCheckDefinition(&bad, text, sizeof text), 1);
    EXPECT_NE(std::string(text).find("is not of its kind"), std::string::npos) << text;
  }
}

}  // namespace
