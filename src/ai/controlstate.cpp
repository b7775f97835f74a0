// The control-state machine: definitions attached to characters, state changes with their exit
// and enter callbacks, the per-frame evaluation passes over the current state's transitions,
// animation starts with blends, animation sound events, footsteps, floor effects, landing dust
// and attack warnings.
#include "bosses/brontavex.h"
#include "ai/controlstate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/ai.h"
#include "ai/Stateai.h"
#include "ai/harek.h"
#include "ai/statehooks.h"
#include "bosses/freak.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "level/levelobj.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

// Slots 0 to gCharacterCount - 1 are in use. Their order means nothing, because a removal moves
// the last character into the hole.
LEVEL_OBJECT* gCharacterList[CS_MAX_CHARACTERS];
int32_t gCharacterCount = 0;
// The character the module tracks besides the player: the game runs its control-state step
// beside the player's each frame. No code names one, so the second step stays idle.
LEVEL_OBJECT* gControlStateTracked = nullptr;
// The pass number controlStateTakeBranch hands to its transition tests. At 0 the press, tap and
// double-tap conditions fail unless the transition carries CST_EVERY_PASS.
int32_t gStatePass = 0;
int32_t gStatePassCount = 0;
float gStateFrameTime = 0.0f;
// Indexed by state flag bits 51 to 56, read as bit - 51. They scale only the player's background
// animation: a state with bit 52 plays it at 1.4 times its speed.
float gSpeedFactors[6] = {1.0f, 1.4f, 1.125f, 1.125f, 1.0f, 1.0f};
// Set as soon as a branch's test passes, before the state change is tried, so it can name a
// transition whose change was then refused.
const CONTROL_TRANSITION* gLastBranchTransition = nullptr;

namespace {
// Null selects the built-in gControlStateCallbacks. The table and size accessors both decide by
// this pointer, so the two stay a matching pair.
const CS_CALLBACK* sTable = nullptr;
size_t sTableSize = 0;
uint32_t runtimeRandom() { return uint32_t(useful_rand()); }
CsRandomFn sRandom = runtimeRandom;

constexpr uint32_t LO_FROZEN = 1u << 24;
constexpr uint32_t TYPE_FOLLOWS_STATE = 1u << 19;

AI_DATA* ai(LEVEL_OBJECT* o) { return o->ai; }
bool isPlayer(const LEVEL_OBJECT* o) { return o && o == gPlayerLevelObject; }
// Each flag the state carries must be in the definition's capability mask. Flags 0x5 against mask
// 0x4 leave 0x1 and are refused. A character without a definition gets a mask of all ones and
// passes.
bool withinMask(const CONTROL_STATE* s, const AI_DATA* a) {
  const uint64_t mask = a->stateDef ? a->stateDef->capabilityMask : ~uint64_t(0);
  return (s->stateFlags & ~mask) == 0;
}
// The soldier types, whose missing return state is one of the generic two.
bool soldierType(int32_t t) { return t == 0 || t == 1 || t == 2 || t == 10 || t == 12 || t == 16 || t == 21 || t == 26; }
// The two markers stand for a state still to be looked up, so callers test for them before reading
// a state's flags or animation ids.
bool special(const CONTROL_STATE* s) { return s == CS_STATE_QUEUED || s == CS_STATE_RETURN; }
// Only the counters are reset. The old entries stay in the array, out of reach because reads stop
// at queueCount.
void emptyQueue(AI_DATA* a) { a->queueCount = a->queueRead = 0; }
void queueState(AI_DATA* a, const CONTROL_STATE* s) {
  // The queue holds five; a full queue refuses the entry quietly.
  if (a->queueCount < CS_MOVE_QUEUE) a->moveQueue[a->queueCount++] = s;
}
// Reduces the stick's turn to its sign. With no turn to report the answer is 0, which matches only
// the combo entries that ask for no direction.
int32_t heroStickDirection(LEVEL_OBJECT* o) {
  float turn;
  if (!harekGetStickTurn(o, &turn)) return 0;
  return turn > 0 ? 1 : turn < 0 ? -1 : 0;
}
CsComboDirectionFn sComboDirection = heroStickDirection;
// The entry's two-bit signed direction: 0 any, else +1 or -1.
int32_t entryDirection(uint32_t options) {
  // Bits 29 and 30 hold the direction. Options 0x60000000 give 3, which is -1 in two bits;
  // 0x20000000 give 1.
  const uint32_t d = (options >> 29) & 3;
  return d == 0 ? 0 : d == 1 ? 1 : d == 3 ? -1 : 2;  // 2 (binary 10) never matches
}
}  // namespace

// ---- the move queue ----
void controlStateClearQueue(LEVEL_OBJECT* o) { emptyQueue(ai(o)); }

// Answers 1 while there is still room after the push. Taking a move advances queueRead and leaves
// queueCount alone, so room comes back only when the queue is emptied.
int32_t controlStateQueueMove(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  AI_DATA* a = ai(o);
  // Pad input alone can push a fifth move: it is stored, the push answers 0 and the game goes on.
  if (a->queueCount < CS_MOVE_QUEUE) a->moveQueue[a->queueCount++] = s;
  if (a->queueCount < CS_MOVE_QUEUE) return 1;
  plat_debug_printf("Too many moves queued!\n");
  return 0;
}

// Null restores the hero's stick, so sComboDirection can be called without a check.
void controlStateSetComboDirectionSource(CsComboDirectionFn fn) { sComboDirection = fn ? fn : heroStickDirection; }

// Matches this frame's new presses against the current combo node. The first entry that fits moves
// comboNode on and queues the next state, which is entered later through CS_STATE_QUEUED. A press
// the node does not tolerate ends the combo input and answers 1; when nothing applies the answer
// is 0.
int32_t controlStateComboStep(LEVEL_OBJECT* o, const PAD_STATE* pad) {
  AI_DATA* a = ai(o);
  ASSERT(a->comboNode != nullptr, "No current combo for this character!!!");
  const COMBO_NODE* node = a->comboNode;
  if (!node) return 0;
  // Only buttons down now and up in the previous sample count, so holding a button does not feed
  // the combo again. Bits 0 to 15 and 16 to 19 decide whether there was a press at all.
  const uint64_t fresh = pad->held & ~pad->previous;
  const uint32_t low = uint32_t(fresh & 0xFFFF), high = uint32_t((fresh >> 16) & 0xF);
  if (!low && !high) return 0;
  const bool own = node->state == a->currentState;
  // A node whose entries count only in its own state ignores the presses made outside it (the
  // next attack queued but not yet entered, or left already) without ending the combo input.
  if (!own && (node->comboFlags & COMBO_OWN_STATE)) return 0;
  const int32_t direction = sComboDirection(o);
  {
    for (const COMBO_ENTRY& e : node->entries) {
      if (!e.next) continue;
      // The timing window is measured on the node's own animation. While the node runs ahead of
      // the current state, that animation is not playing yet and the window is skipped.
      const bool timed = (e.options & COMBO_TIMED) && own;
      // All of an entry's buttons must be new in the same step: an entry asking for 0x3 is not met
      // by a fresh 0x1.
      if ((uint32_t(fresh) & e.buttons) != e.buttons) continue;
      const int32_t d = entryDirection(e.options);
      if (d != 0 && d != direction) continue;
      if (timed) {
        // The played share of the background animation, or 1.0 when none is running. The window is
        // open at its start and closed at its end: with 0.5 to 0.8, a share of 0.5 fails and 0.8
        // passes.
        const float t = a->backgroundAnim >= 0 && o->sceneObject
                            ? 1.0f - objectGetAnimationTimeRemaining(o->sceneObject, uint32_t(a->backgroundAnim))
                            : 1.0f;
        if (!(e.windowStart < t && t <= e.windowEnd)) continue;
      }
      // The node advances before the push, so the next press is judged by the new node's entries
      // even though its state is only queued.
      a->comboNode = e.next;
      return controlStateQueueMove(o, e.next->state);
    }
  }
  // The first entry's keepMask speaks for the whole node. With 0x0030, a stray 0x0010 leaves the
  // combo open, while 0x0040 or any of bits 16 to 19 closes it.
  if ((low & ~uint32_t(node->entries[0].keepMask)) == 0 && !high) return 0;
  a->aiFlags &= ~CS_AI_COMBO;
  return 1;
}

// ---- scripted states ----
// Rows by the scripts' state numbers; the rows whose states have not landed hold none, and a
// script that names one sends the character to his default state.
#define NONE10 {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
#define NONE4 {}, {}, {}, {},
// A row's position is the script's number. To fill a row inside a NONE group, write out the
// group's other empty rows as well, or every later row moves to another number.
const SCRIPTED_STATE_ROW gScriptedStates[SCRIPTED_STATE_ROWS] = {
    NONE10 NONE10                       // rows 0-19
    NONE4                               // rows 20-23
    {&harekScriptSkippable10016, 0, 0, 0},  // row 24
    {}, {}, {}, {}, {}, {}, {},         // rows 25-31
    {&freakBreakOut, 0, 0, 0},          // row 32
    {}, {}, {}, {}, {}, {}, {},         // rows 33-39
    {&harekScriptLoop10024, 0, 0, 0},   // row 40
    {&harekStunned, 0, 0, 0},           // row 41
    NONE4                               // rows 42-45
    {&harekScriptSeq10060, 0, 0, 0},    // row 46
    {}, {}, {}, {}, {}, {}, {}, {},     // rows 47-54
    {&brontavexGunnerAim, 0, 0, 0},     // row 55
    {},                                 // row 56
    {&harekScriptLoop8220, 0, 0, 0},    // row 57
    {}, {}, {}, {}, {}, {},             // rows 58-63
    {&harekScriptHold10042, 0, 0, 0},   // row 64
    {}, {}, {}, {}, {}, {}, {},         // rows 65-71
    {&harekScriptSeq10066, 0, 0, 0},    // row 72
    {&harekIdle, 0, 0, 0},              // row 73
    {&harekScriptLoop8221, 0, 0, 0},    // row 74
    {&harekScriptSeq9960, 0, 0, 0},     // row 75
    {&harekScriptSeq10031, 0, 0, 0},    // row 76
};
#undef NONE4
#undef NONE10

// A row with a state is entered without a blend. A row without one sends the character back to his
// definition's default state over 0.1 s. A number out of range is logged and changes nothing.
void aiStructSetScriptedState(LEVEL_OBJECT* o, int32_t row) {
  AI_DATA* a = ai(o);
  if (row < 0 || row >= SCRIPTED_STATE_ROWS) {
    plat_debug_printf("**** WARNING: scripted state %d out of range ****\n", int(row));
    return;
  }
  const SCRIPTED_STATE_ROW& r = gScriptedStates[row];
  if (r.state) {
    const CONTROL_STATE* s = r.state;
    // With a bridge, the bridge state is entered now and the wanted state waits in the queue. The
    // queue is emptied first so that the wanted state is the next one read, ahead of any combo
    // move left there.
    if (r.bridgeIn)
      if (const CONTROL_STATE* b = stateAiBridgeIn(o, s)) {
        emptyQueue(a);
        queueState(a, s);
        s = b;
      }
    controlStateSet(o, s, 0);
    return;
  }
  const CONTROL_STATE* target = a->stateDef ? a->stateDef->defaultState : nullptr;
  if (!target) return;
  // Looks for the row the character is in now, since that row, and not the one asked for, says
  // whether leaving needs a bridge.
  for (const SCRIPTED_STATE_ROW& other : gScriptedStates)
    if (other.state && other.state == a->currentState) {
      if (other.bridgeOut)
        if (const CONTROL_STATE* b = stateAiBridgeOut(o, nullptr)) {
          emptyQueue(a);
          queueState(a, target);
          target = b;
        }
      break;
    }
  controlStateSet(o, target, CST_BLEND_01);
}
namespace {
// Null for a character without a scene object and for the id -1 that marks an empty layer.
ANIM_INSTANCE* instance(const LEVEL_OBJECT* o, int32_t id) {
  if (!o->sceneObject || id < 0) return nullptr;
  return objectFindAnimationInstance(o->sceneObject, uint32_t(id));
}
// Time left at the current playing rate: a duration of 2.0 at time 1.5 with a rate of 2.0 leaves
// 0.25. Instances of another kind, without an animation or with a rate of 0 report 0, so the
// "ending" conditions hold for them.
float remaining(const ANIM_INSTANCE* i) {
  if (i->kind != 0 || !i->animation) return 0.0f;
  const float rate = gAnimDefaultSpeed * i->speed;
  return rate != 0 ? (animDuration(i->animation) - i->time) / rate : 0.0f;
}
// Goes through the pad's button map to the physical input. A button out of range or mapped to no
// input reads 0, as if untouched.
uint8_t analogOf(uint32_t button) {
  if (button >= uint32_t(kPadButtons)) return 0;
  const int32_t input = gPad.map[button];
  if (input < 0 || input >= kPadInputs) return 0;
  return gPad.analog[input];
}
}  // namespace

// ---- callbacks ----
void controlStateUseCallbacks(const CS_CALLBACK* table, size_t count) {
  // A null table also zeroes the size, and the accessors fall back to the built-in table.
  sTable = table;
  sTableSize = table ? count : 0;
}
const CS_CALLBACK* controlStateCallbackTable() { return sTable ? sTable : gControlStateCallbacks; }
size_t controlStateCallbackTableSize() { return sTable ? sTableSize : gControlStateCallbackCount; }
// Index 0 means no callback. A row is handed out only when its kind is the one the caller is about
// to call; otherwise the answer is null, which callers take as "nothing to run".
const CS_CALLBACK* controlStateCallback(uint32_t index, CS_CALLBACK_KIND kind) {
  if (index == 0 || index >= controlStateCallbackTableSize()) return nullptr;
  const CS_CALLBACK* c = &controlStateCallbackTable()[index];
  return c->kind == kind ? c : nullptr;
}
// Also feeds the random condition, so a test can fix the draws for both. Null restores the game's
// generator.
void controlStateSetRandomSource(CsRandomFn fn) { sRandom = fn ? fn : runtimeRandom; }
uint32_t controlStateRandom() { return sRandom(); }

// The queued and return kinds give their marker whatever the target pointer holds. Any other kind
// but a plain state gives null, and such a transition does not fire.
const CONTROL_STATE* controlStateTransitionTarget(const CONTROL_TRANSITION* t) {
  if (t->targetKind == CS_TARGET_QUEUED) return CS_STATE_QUEUED;
  if (t->targetKind == CS_TARGET_RETURN) return CS_STATE_RETURN;
  return t->targetKind == CS_TARGET_STATE ? t->target : nullptr;
}

// ---- the list ----
// Slots past the count are emptied, so a walk over the whole array never meets a character
// that has gone.
void controlStateClearList() {
  for (LEVEL_OBJECT*& c : gCharacterList) c = nullptr;
  gCharacterCount = 0;
}
// The last character fills the hole: removing A from A, B, C leaves C, B. A walk that removes as
// it goes forward must look at the same index again. A character not in the list is ignored.
void controlStateRemoveCharacter(LEVEL_OBJECT* character) {
  for (int32_t i = 0; i < gCharacterCount; ++i)
    if (gCharacterList[i] == character) {
      gCharacterList[i] = gCharacterList[--gCharacterCount];
      gCharacterList[gCharacterCount] = nullptr;
      return;
    }
}

// Resets the character's state data, runs the definition's init callback and only then adds him to
// the list. No state is entered here; currentState stays null unless the callback sets one.
void controlStateInit(LEVEL_OBJECT* character, const CONTROL_STATE_DEF* definition) {
  AI_DATA* a = ai(character);
  a->stateDef = definition;
  a->currentState = nullptr;
  // These values mean "nothing running" to startOnLayer, which otherwise would try to fade out an
  // instance the character does not have.
  a->backgroundAnimId = a->actionAnimId = 0xFFFFFFFF;
  a->backgroundAnim = a->actionAnim = -1;
  levelObjectSetUpdateFunction(character, controlStateUpdate);
  a->motionYaw = 0;
  a->aiFlags &= ~(CS_AI_MIRROR | CS_AI_ENTER_RESULT | CS_AI_UPDATE_RESULT | CS_AI_EXIT_RESULT | CS_AI_SIGNAL |
                  CS_AI_BIT30 | CS_AI_COMBO);
  emptyQueue(a);
  a->comboNode = nullptr;
  a->heightCorrection = a->heightCorrectionTime = 0;
  if (definition)
    if (const CS_CALLBACK* c = controlStateCallback(definition->init, CS_CB_DEF_INIT)) c->init(character);
  ASSERT(gCharacterCount < CS_MAX_CHARACTERS, "Too many characters for control state list!!");
  // No search is made for an earlier entry: a character initialised twice holds two slots, and one
  // removal frees only the first.
  gCharacterList[gCharacterCount++] = character;
}

// Runs the definition's destroy callback and nothing more; the list entry is taken out separately
// by controlStateRemoveCharacter.
void controlStateDestroyCallback(LEVEL_OBJECT* character) {
  const AI_DATA* a = character ? character->ai : nullptr;
  const CONTROL_STATE_DEF* definition = a ? a->stateDef : nullptr;
  if (!definition) return;
  if (const CS_CALLBACK* c = controlStateCallback(definition->destroy, CS_CB_DEF_DESTROY)) c->destroy(character);
}

// ---- conditions ----
namespace {
// The background and action instances, looked up the first time a condition asks.
struct Instances {
  LEVEL_OBJECT* o;
  // The lookup is made at most once per walk over a transition's words, and the pointers are
  // dropped with it, so they are not carried over to a later test.
  bool looked = false;
  ANIM_INSTANCE* bg = nullptr;
  ANIM_INSTANCE* act = nullptr;
  void look() {
    if (looked) return;
    looked = true;
    bg = instance(o, o->ai->backgroundAnim);
    act = instance(o, o->ai->actionAnim);
  }
};
}  // namespace

// The conditions that read the background or action instance.
constexpr uint32_t kReadsInstances =
    1u << CSCOND_BACKGROUND_ANIM_ENDED | 1u << CSCOND_ACTION_ANIM_ENDING | 1u << CSCOND_BACKGROUND_ANIM_ENDING |
    1u << CSCOND_ACTION_ANIM_EVENT | 1u << CSCOND_BACKGROUND_ANIM_EVENT | 1u << CSCOND_ACTION_ANIM_LOOPED |
    1u << CSCOND_BACKGROUND_ANIM_LOOPED;

// The blend window an "ending" condition measures against: the transition's own, else one frame.
static float endingWindow(const CONTROL_TRANSITION* t) {
  // Without a blend the animation counts as ending during its last frame, so the next one can
  // start before it has run out.
  const float window = controlStateBlendWindow(t->transitionFlags);
  return window == 0 ? gFrameTime : window;
}

// The top five bits of the word choose the test and the operand bits give its value. The negate
// bit is left to the caller, so the answer here is the plain one.
static inline __attribute__((always_inline)) bool conditionHolds(LEVEL_OBJECT* o, const CONTROL_TRANSITION* t,
                                                                 uint32_t word, int32_t pass, Instances& inst) {
  AI_DATA* a = ai(o);
  const uint32_t op = word >> 27;
  // Looks the instances up only for the tests in kReadsInstances. A new condition that reads bg or
  // act must be added to that mask, or it sees null.
  if (op < 32 && ((kReadsInstances >> op) & 1)) inst.look();
  ANIM_INSTANCE* const bg = inst.bg;
  ANIM_INSTANCE* const act = inst.act;
  const uint32_t operand = word & CSCOND_OPERAND_MASK;
  const uint64_t mask = operand;  // the low word of the pad's masks only
  const uint64_t held = gPad.held & 0xFFFFFFFFu, prev = gPad.previous & 0xFFFFFFFFu;
  switch (op) {
    case CSCOND_CALLBACK: {
      const CS_CALLBACK* c = controlStateCallback(operand, CS_CB_CONDITION);
      return c && c->condition(o, t) != 0;
    }
    // Operands are in 1024ths of a second; a power of two, so the product is the exact quotient.
    case CSCOND_TIME_IN_STATE_BELOW: return a->timeInState < float(operand) * (1.0f / 1024.0f);
    // Both time tests are strict. With an operand of 512 the bound is 0.5 s, and at exactly 0.5
    // neither holds; their negated forms both do.
    case CSCOND_TIME_IN_STATE_ABOVE: return a->timeInState > float(operand) * (1.0f / 1024.0f);
    case CSCOND_BUTTON_RELEASED: return (prev & ~held & mask) != 0;
    // Also holds when the state has no background animation at all.
    case CSCOND_BACKGROUND_ANIM_ENDED: return bg == nullptr;
    case CSCOND_ACTION_ANIM_ENDING: return !act || remaining(act) < endingWindow(t);
    case CSCOND_BACKGROUND_ANIM_ENDING: return !bg || remaining(bg) < endingWindow(t);
    case CSCOND_BUTTON_HELD: return (held & mask) != 0;
    case CSCOND_BUTTON_NOT_HELD: return (held & mask) == 0;
    // Presses count only when pass is not 0, so that the evaluation passes that repeat within a
    // frame need not act on one press again.
    case CSCOND_BUTTON_PRESSED: return pass && (held & ~prev & mask) != 0;
    case CSCOND_BUTTON_CHORD: return inputButtonsPressedTogether(&gPad, mask);
    case CSCOND_BUTTON_DOUBLE_TAPPED: return pass && (gPad.doubleTapped & 0xFFFFFFFFu & mask) != 0;
    // The low byte of the operand is the button and the next byte the threshold: 0x8005 compares
    // button 5 with 128.
    case CSCOND_ANALOG_BELOW: return analogOf(operand & 255) < ((operand >> 8) & 255);
    case CSCOND_ANALOG_ABOVE: return analogOf(operand & 255) > ((operand >> 8) & 255);
    // Squares are compared, which spares the root. An operand of 100 asks for more than 10000. The
    // 64-bit product keeps a large operand from wrapping.
    case CSCOND_STICK_BEYOND: return uint64_t(operand) * operand < uint64_t(uint32_t(controlStateStickDeflection()));
    case CSCOND_STICK_WITHIN: return uint64_t(uint32_t(controlStateStickDeflection())) <= uint64_t(operand) * operand;
    case CSCOND_ACTION_ANIM_EVENT:
    case CSCOND_BACKGROUND_ANIM_EVENT: {
      ANIM_INSTANCE* i = op == CSCOND_ACTION_ANIM_EVENT ? act : bg;
      // Operands are 1-based; one outside the event word's 24 bits never holds.
      if (!i || operand < 1 || operand > 24) return false;
      // Event 1 is bit 8 of the event word and event 24 is bit 31; the bits below serve other
      // marks such as ANIM_EVENT_LOOPED.
      return (i->events >> (8 + operand - 1)) & 1;
    }
    case CSCOND_ACTION_ANIM_LOOPED: return act && (act->events & ANIM_EVENT_LOOPED);
    case CSCOND_BACKGROUND_ANIM_LOOPED: return bg && (bg->events & ANIM_EVENT_LOOPED);
    case CSCOND_SIGNAL: return (a->aiFlags & CS_AI_SIGNAL) != 0;
    // Holds while a queued move is unread. The move queued last can hold the whole queue back: if
    // its combo node waits for the signal, nothing is taken until CS_AI_SIGNAL is set.
    case CSCOND_MOVE_QUEUED: {
      if (a->queueRead >= a->queueCount) return false;
      const CONTROL_STATE* last = a->moveQueue[a->queueCount - 1];
      if (last && last->comboTable && (last->comboTable->comboFlags & COMBO_WAITS_SIGNAL) &&
          !(a->aiFlags & CS_AI_SIGNAL))
        return false;
      return true;
    }
    // The operand is a chance in 1024ths: 256 passes for draws 0 to 255, a quarter of the range.
    // Each test uses up a draw, so a transition tested in several passes gets several chances.
    case CSCOND_RANDOM: return (sRandom() & 1023) < operand;
    case CSCOND_ENTER_RESULT: return (a->aiFlags & CS_AI_ENTER_RESULT) != 0;
    case CSCOND_UPDATE_RESULT: return (a->aiFlags & CS_AI_UPDATE_RESULT) != 0;
    case CSCOND_EXIT_RESULT: return (a->aiFlags & CS_AI_EXIT_RESULT) != 0;
    case CSCOND_BUTTON_TAPPED: return pass && (gPad.tapped & 0xFFFFFFFFu & mask) != 0;
    default:
      ASSERT(false, "Invalid condition");
      return false;
  }
}

// Zero words are skipped. With no words left an AND transition holds and an OR transition does
// not. The walk stops at the first word that settles the answer, so word order decides whether a
// later callback or random draw happens.
static inline __attribute__((always_inline)) bool evaluateConditions(LEVEL_OBJECT* o, const CONTROL_TRANSITION* t,
                                                                     int32_t pass) {
  Instances inst{o};
  if (t->transitionFlags & CST_EVERY_PASS) pass = 1;
  const bool orMode = (t->transitionFlags & CST_OR) != 0;
  for (uint32_t word : t->conditions) {
    if (word == 0) continue;
    bool v = conditionHolds(o, t, word, pass, inst);
    if (word & CSCOND_NEGATE) v = !v;
    if (orMode && v) return true;
    if (!orMode && !v) return false;
  }
  return !orMode;
}

// Walks the words even when the transition has a decoded form, so the two ways of testing can be
// compared.
bool controlStateWordsHold(LEVEL_OBJECT* o, const CONTROL_TRANSITION* t, int32_t pass) {
  return evaluateConditions(o, t, pass);
}

// Decodes the words into bounds and masks when every one is a pure AND-joined test of the time in
// state, the held buttons or the AI flags; anything else (OR, callbacks, animations, presses, the
// random draw) keeps the walk over the words.
static void decodeConditions(const CONTROL_TRANSITION* t) {
  CS_DECODED_CONDITIONS d;
  // WORDS is set first, so any early keep() below records that the transition needs the walk and
  // is not decoded again.
  d.form = CS_DECODED_CONDITIONS::WORDS;
  // The result is stored on the transition itself and shared by every character that uses it.
  // Words changed after the first test would go unnoticed unless the form is set back to
  // UNDECODED.
  auto keep = [&] { t->decoded = d; };
  if (t->transitionFlags & CST_OR) return keep();
  for (uint32_t word : t->conditions) {
    if (word == 0) continue;
    const uint32_t op = word >> 27, operand = word & CSCOND_OPERAND_MASK;
    const bool negate = (word & CSCOND_NEGATE) != 0;
    const float bound = float(operand) * (1.0f / 1024.0f);
    // t < a && t < b is t < min(a, b), and !(t < a) && !(t < b) is !(t < max(a, b)), for any t.
    auto tighten = [&](uint8_t which, float& slot, bool smaller) {
      // The first bound of a kind is taken as it is; later ones only narrow it. "Below 0.5" and
      // "below 0.25" become below 0.25.
      if (!(d.timeTests & which)) slot = bound;
      else slot = smaller ? std::min(slot, bound) : std::max(slot, bound);
      d.timeTests |= which;
    };
    // A mask of one bit, such as 0x10, joins allHeld. A mask of several, such as 0x30, means "any
    // of these" and needs a slot of its own; a third such mask sends the transition back to the
    // walk. A mask of 0 takes a slot too and, as in the walk, cannot hold.
    auto someHeld = [&](uint32_t mask) {
      if (mask != 0 && (mask & (mask - 1)) == 0) d.allHeld |= mask;
      else if (d.anyHeldCount < 2) d.anyHeld[d.anyHeldCount++] = mask;
      else return false;
      return true;
    };
    uint32_t flag = 0;
    switch (op) {
      case CSCOND_TIME_IN_STATE_BELOW:
        negate ? tighten(CS_DECODED_CONDITIONS::NOT_BELOW, d.notBelow, false)
               : tighten(CS_DECODED_CONDITIONS::BELOW, d.below, true);
        continue;
      case CSCOND_TIME_IN_STATE_ABOVE:
        negate ? tighten(CS_DECODED_CONDITIONS::NOT_ABOVE, d.notAbove, true)
               : tighten(CS_DECODED_CONDITIONS::ABOVE, d.above, false);
        continue;
      case CSCOND_BUTTON_HELD:
        if (negate) d.noneHeld |= operand;
        else if (!someHeld(operand)) return keep();
        continue;
      // The mirror of the case above: "not held" bars every button of the mask, and its negation
      // asks for any one of them.
      case CSCOND_BUTTON_NOT_HELD:
        if (!negate) d.noneHeld |= operand;
        else if (!someHeld(operand)) return keep();
        continue;
      case CSCOND_SIGNAL: flag = CS_AI_SIGNAL; break;
      case CSCOND_ENTER_RESULT: flag = CS_AI_ENTER_RESULT; break;
      case CSCOND_UPDATE_RESULT: flag = CS_AI_UPDATE_RESULT; break;
      case CSCOND_EXIT_RESULT: flag = CS_AI_EXIT_RESULT; break;
      default: return keep();
    }
    (negate ? d.flagsClear : d.flagsSet) |= flag;
  }
  d.heldCare = d.allHeld | d.noneHeld;
  d.flagsCare = d.flagsSet | d.flagsClear;
  // A bit wanted both set and clear can't be met. The mask comparison in masksHold would see only
  // the "set" side, so the contradiction is recorded here.
  d.never = (d.allHeld & d.noneHeld) != 0 || (d.flagsSet & d.flagsClear) != 0;
  d.form = CS_DECODED_CONDITIONS::MASKS;
  keep();
}

// Every test of the decoded form is free of side effects and joined by AND, so they are made in
// the order cheapest first: the masks, then the bounds on the time in state.
static inline __attribute__((always_inline)) bool masksHold(const AI_DATA* a, const CS_DECODED_CONDITIONS& d) {
  // Each bit cared for is held (set) exactly where allHeld (flagsSet) has it.
  const uint32_t held = uint32_t(gPad.held);
  // With allHeld 0x10 and noneHeld 0x20, heldCare is 0x30. Held 0x10 differs nowhere and passes;
  // held 0x30 leaves 0x20 and fails. Buttons outside heldCare have no influence.
  if ((((held ^ d.allHeld) & d.heldCare) | ((a->aiFlags ^ d.flagsSet) & d.flagsCare)) != 0 || d.never) return false;
  for (uint8_t k = 0; k < d.anyHeldCount; ++k)
    if ((held & d.anyHeld[k]) == 0) return false;
  if (d.timeTests) {
    const float time = a->timeInState;
    // The comparisons are those of the walk, so a time right on a bound gives the same answer: at
    // 0.5, BELOW 0.5 fails and NOT_BELOW 0.5 passes.
    if ((d.timeTests & CS_DECODED_CONDITIONS::BELOW) && !(time < d.below)) return false;
    if ((d.timeTests & CS_DECODED_CONDITIONS::ABOVE) && !(time > d.above)) return false;
    if ((d.timeTests & CS_DECODED_CONDITIONS::NOT_BELOW) && time < d.notBelow) return false;
    if ((d.timeTests & CS_DECODED_CONDITIONS::NOT_ABOVE) && time > d.notAbove) return false;
  }
  return true;
}

static inline __attribute__((always_inline)) bool conditionsHold(LEVEL_OBJECT* o, const CONTROL_TRANSITION* t,
                                                                  int32_t pass) {
  // Decoding happens on the first test, so definitions need no preparation when they load.
  if (t->decoded.form == CS_DECODED_CONDITIONS::UNDECODED) decodeConditions(t);
  if (t->decoded.form == CS_DECODED_CONDITIONS::MASKS) return masksHold(ai(o), t->decoded);
  return evaluateConditions(o, t, pass);
}

bool evaluateTransition(LEVEL_OBJECT* o, const CONTROL_TRANSITION* t, int32_t pass) { return conditionsHold(o, t, pass); }

// The test of a transition not yet decoded, or whose conditions need the walk over the words, or
// whose target is not a plain state: kept out of line, so the common test below stays a leaf.
static __attribute__((noinline)) int32_t testTransitionInFull(LEVEL_OBJECT* character, const CONTROL_TRANSITION* t,
                                                              int32_t pass) {
  const CONTROL_STATE* target = controlStateTransitionTarget(t);
  if (!target) return 0;
  // The mask is checked before the conditions, so a target the character may not enter causes no
  // callback and no random draw.
  if (!special(target) && !withinMask(target, ai(character))) return 0;
  return conditionsHold(character, t, pass) ? 1 : 0;
}

int32_t controlStateTestTransition(LEVEL_OBJECT* character, const CONTROL_TRANSITION* t, int32_t pass) {
  // A decoded transition to a plain state: the capability mask and the masks, nothing else.
  const CONTROL_STATE* target = t->target;
  if (t->decoded.form == CS_DECODED_CONDITIONS::MASKS && t->targetKind == CS_TARGET_STATE && target &&
      !special(target)) {
    const AI_DATA* a = character->ai;
    // A target asking no capability is within every mask.
    if (target->stateFlags != 0 && !withinMask(target, a)) return 0;
    return masksHold(a, t->decoded) ? 1 : 0;
  }
  return testTransitionInFull(character, t, pass);
}

// The squared length of the stick's offset, from the difference of opposite directions: up 60 and
// right 80 give 3600 + 6400 = 10000. The largest value, 2 x 255 x 255, fits easily.
int32_t controlStateStickDeflection() {
  const int32_t dx = int32_t(analogOf(kPadStickUp)) - int32_t(analogOf(kPadStickDown));
  const int32_t dy = int32_t(analogOf(kPadStickLeft)) - int32_t(analogOf(kPadStickRight));
  return dx * dx + dy * dy;
}

// ---- animations ----
float controlStateBlendWindow(uint32_t f) {
  if (f & CST_BLEND_01) return 0.1f;
  if (f & CST_BLEND_02) return 0.2f;
  if (f & CST_BLEND_004) return 0.04f;
  return 0.0f;
}

uint32_t controlStateAnimStartFlags(uint32_t field, uint32_t aiFlags, bool blended) {
  // A toggle, not a set: a mirrorable animation already marked flipped plays unflipped on a
  // mirrored character.
  if ((field & CS_ANIM_MIRRORABLE) && (aiFlags & CS_AI_MIRROR)) field ^= CS_ANIM_FLIPPED;
  uint32_t flags = HOLD_POSE;
  if (field & CS_ANIM_OPT_28) flags |= 0x1000;
  if (field & CS_ANIM_OPT_29) flags |= ANIM_NO_HORIZONTAL | ANIM_NO_VERTICAL;
  if (field & CS_ANIM_FLIPPED) flags |= ANIM_MIRRORED;
  if (blended) flags |= FADE_IN;
  return flags;
}

// Replaces what runs on one of the two layers: the old instance is faded or cut, the new one
// started and its ids recorded. Answers 1 only when an animation was started; a kept, absent or
// failed one gives 0.
static int32_t startOnLayer(LEVEL_OBJECT* o, const CONTROL_STATE* s, uint32_t field, uint32_t blend, int32_t force,
                            bool background) {
  AI_DATA* a = ai(o);
  SCENE_OBJECT* so = o->sceneObject;
  const CONTROL_STATE_DEF* def = a->stateDef;
  float speed = (def ? def->animSpeed : 1.0f) * (background ? s->backgroundSpeed : s->actionSpeed);
  if (background && isPlayer(o)) {
    // Only the lowest of the set bits counts; the factors are not multiplied together.
    for (int b = 51; b <= 56; ++b)
      if (s->stateFlags & csBit(b)) {
        speed *= gSpeedFactors[b - 51];
        break;
      }
  }
  const float window = controlStateBlendWindow(blend);
  uint32_t& runningId = background ? a->backgroundAnimId : a->actionAnimId;
  int32_t& running = background ? a->backgroundAnim : a->actionAnim;
  const uint32_t compared = field & ~CS_ANIM_MIRRORABLE;
  // A background that already runs under the wanted id is left alone, so moving between states
  // that share it does not restart it. force overrides this.
  if (background && compared == runningId && !force) return 0;
  float phase = -1.0f;
  if (so && running >= 0) {
    if (ANIM_INSTANCE* old = objectFindAnimationInstance(so, uint32_t(running))) {
      // Remembers how far through its animation the old instance is, before it is stopped. The -1
      // it started with means there is nothing to carry over.
      if (old->kind == 0 && old->animation && animDuration(old->animation) > 0)
        phase = old->time / animDuration(old->animation);
      // The fade times are set before the stop, because the stop makes use of them.
      objectSetAnimationFadeTimes(so, uint32_t(running), window, window, window);
      objectStopAnimation(so, uint32_t(running), window > 0 ? (FADE_OUT | LEAD_OUT) : 0);
    }
  }
  // Cleared before the new start, so that every early return below leaves the layer marked empty.
  runningId = 0xFFFFFFFF;
  running = -1;
  if (field == 0 || compared == runningId || !so) return 0;
  const uint32_t id = objectStartAnimationOnLayer(so, field & CS_ANIM_ID_MASK,
                                                  controlStateAnimStartFlags(field, a->aiFlags, window > 0),
                                                  background ? 0 : 1);
  if (id == 0) return 0;
  objectSetAnimationSpeed(so, id, speed < 0 ? 0 : speed);
  objectSetAnimationFadeTimes(so, id, window, window, window);
  running = int32_t(id);
  runningId = field & CS_ANIM_ID_MASK;
  ANIM_INSTANCE* now = objectFindAnimationInstance(so, id);
  // A looping animation takes up the old one's phase, so a cycle such as a walk keeps its step: an
  // old one at 0.3 of its length puts a new loop of 2.0 at 0.6.
  if (now && phase >= 0 && (now->flags & ANIM_LOOP) && now->animation)
    now->time = phase * animDuration(now->animation);
  // Asks controlStateClawCheck, which runs at the player's next state change, to look at the
  // claws.
  if (background && isPlayer(o) && now && now->animation && (now->animation->flags & 0x800)) a->charFlags |= 0x800;
  // Drops the root motion gathered so far, so that none of it is applied on top of the new
  // animation.
  if (blend & CST_RESET_ROOT) {
    if (so->ground) std::memset(so->ground, 0, 4 * sizeof(float));
    for (float& v : a->frameMotion) v = 0;
  }
  return 1;
}

int32_t controlStateStartBackgroundAnim(LEVEL_OBJECT* o, const CONTROL_STATE* s, uint32_t field, uint32_t blend,
                                        int32_t force) {
  return startOnLayer(o, s, field, blend, force, true);
}
// The action layer has no test for the same id, so an action restarts each time it is asked for.
int32_t controlStateStartActionAnim(LEVEL_OBJECT* o, const CONTROL_STATE* s, uint32_t field, uint32_t blend) {
  return startOnLayer(o, s, field, blend, 1, false);
}

// The answer is the event bit itself, not 1. An instance that is gone gives 0.
uint32_t controlStateHasBackgroundAnimJustLooped(const SCENE_OBJECT* object, uint32_t instanceId) {
  ASSERT(object != nullptr, "controlStateHasBackgroundAnimJustLooped(): NULL obj pointer!");
  if (!object) return 0;
  const ANIM_INSTANCE* i = objectFindAnimationInstance(object, instanceId);
  return i ? (i->events & ANIM_EVENT_LOOPED) : 0;
}

// ---- the claw check ----
// The hero's claws follow his wish (charFlags bit 7) once a background start has asked for a check
// (bit 11): a claw bone's third row longer than 0.8 means out, shorter than 0.2 in.
void controlStateClawCheck(LEVEL_OBJECT* o) {
  AI_DATA* a = ai(o);
  SCENE_OBJECT* so = o->sceneObject;
  if (!(a->charFlags & 0x800)) return;
  // The request is used up even when the character has no model or bone matrices to measure.
  a->charFlags &= ~0x800u;
  if (!so || !so->model || !so->boneMatrices[gMatrixBuffer & 1]) return;
  static const uint32_t bones[2] = {0x800000, 0x1000000};
  static const uint32_t retract[2] = {1700, 1800}, extend[2] = {1900, 2000};
  const bool wantOut = (a->charFlags & 0x80) != 0;
  bool retracted = false, extended = false;
  for (int h = 0; h < 2; ++h) {
    const int32_t bone = modelFindBoneIndex(so->model, bones[h]);
    if (bone < 0) continue;
    const float* m = so->boneMatrices[gMatrixBuffer & 1][bone].m;
    const float length = std::sqrt(m[8] * m[8] + m[9] * m[9] + m[10] * m[10]);
    // Lengths from 0.2 to 0.8 start nothing, which leaves claws that are still moving to finish.
    if (!wantOut && length > 0.8f) {
      objectStartAnimationOnLayer(so, retract[h], 0x429, 0);
      retracted = true;
    } else if (wantOut && length < 0.2f) {
      objectStartAnimationOnLayer(so, extend[h], 0x429, 0);
      extended = true;
    }
  }
  // Played after the loop, so two hands moving together make one sound.
  if (retracted) sndemit_play_object_soundscript(o, sndscript_find("harek_claws_in"), 0.0f, __FILE__, __LINE__);
  if (extended) sndemit_play_object_soundscript(o, sndscript_find("harek_claws_out"), 0.0f, __FILE__, __LINE__);
}

// ---- state changes ----
int32_t controlStateTakeBranch(LEVEL_OBJECT* o, const CONTROL_STATE* s, uint32_t) {
  AI_DATA* a = ai(o);
  for (int32_t i = 0; i < s->transitionCount; ++i) {
    const CONTROL_TRANSITION* t = &s->transitions[i];
    if (!controlStateTestTransition(o, t, gStatePass)) continue;
    const CONTROL_STATE* target = controlStateTransitionTarget(t);
    const CS_CALLBACK* b = controlStateCallback(t->bridge, CS_CB_BRIDGE);
    const CONTROL_STATE* bridge = b ? b->bridge(o, target) : nullptr;
    gLastBranchTransition = t;
    if (bridge) {
      // The real target waits as the only queued move while the bridge state plays.
      emptyQueue(a);
      queueState(a, target);
      if (controlStateSet(o, bridge, t->transitionFlags)) return 1;
    } else if (controlStateSet(o, target, t->transitionFlags)) {
      return 1;
    }
  }
  return 0;
}

namespace {
// Marks the object as being in a state change. Callbacks can call controlStateSet again; only the
// outermost guard clears the bit, and it does so on every return path.
struct Guard {
  LEVEL_OBJECT* o;
  bool mine;
  explicit Guard(LEVEL_OBJECT* obj) : o(obj), mine(!(obj->guardWord & 1)) { o->guardWord |= 1; }
  ~Guard() {
    if (mine) o->guardWord &= ~1u;
  }
};
}  // namespace

// The order is: resolve the request, run the exit callback, switch, run the enter callback, start
// animations, set up the combo. Answers 0 when refused. Asking for the current state is refused
// too, so a state can't restart itself this way.
int32_t controlStateSet(LEVEL_OBJECT* o, const CONTROL_STATE* s, uint32_t blend) {
  Guard guard(o);
  AI_DATA* a = ai(o);
  if (!s || s == a->currentState) return 0;
  const bool player = isPlayer(o);
  if (player) controlStateClawCheck(o);
  if (s == CS_STATE_RETURN) {
    // The generic return state is filled in for these types only, and it stays on the character
    // for later returns.
    if (!a->returnState && (soldierType(o->typeId) || o->typeId == 17 || (o->typeFlags & 0x80000000u)))
      a->returnState = stateAiGenericReturnState(o);
    ASSERT(a->returnState != nullptr, "No bridge state defined");
    if (!a->returnState) return 0;
  }
  if (special(s)) {
    o->typeFlags &= ~TYPE_FOLLOWS_STATE;
  } else {
    if (!withinMask(s, a)) return 0;
    // CS_BRANCH in both animation ids marks a state that only chooses between others.
    if (s->backgroundAnimId == CS_BRANCH && s->actionAnimId == CS_BRANCH) return controlStateTakeBranch(o, s, blend);
  }
  // Taking the queued move while the target is frozen with no other character near would empty
  // the queue and then find nothing to take: the change is refused, nothing changes.
  if (s == CS_STATE_QUEUED && a->target && (a->target->flags & LO_FROZEN) &&
      !harekFindNearestCharacter(o, 5.0f, a->target))
    return 0;
  const CONTROL_STATE* old = a->currentState;
  // Bit 6 is cleared on every listed character, not just the player's target, once he enters a
  // state that does not keep the marks.
  if (player && !harekStateKeepsFightMarks(s))
    for (int32_t i = 0; i < gCharacterCount; ++i) gCharacterList[i]->worldFlags &= ~(1u << 6);
  if (s == CS_STATE_QUEUED) {
    ASSERT(a->queueRead < a->queueCount, "Bad move/state queueing! %s",
           o->sceneObject && o->sceneObject->model ? o->sceneObject->model->name : "");
    if (a->queueRead >= a->queueCount) return 0;
    // Taken before the exit callback runs, so the hooks below see the real state and not the
    // marker.
    s = a->moveQueue[a->queueRead++];
    if (!s) return 0;
  }
  if (player && a->attackHookPending) {
    // Cleared before the call, so a state change made inside the hook does not run it again.
    a->attackHookPending = 0;
    soldierFightStateChange(o, old, s);
  }
  if (old) {
    const CS_CALLBACK* ex = controlStateCallback(old->exit, CS_CB_STATE);
    // A state without an exit callback counts as a result of 1; the enter callback follows the
    // same rule.
    const int32_t r = ex ? ex->state(o, old) : 1;
    a->aiFlags = r ? (a->aiFlags | CS_AI_EXIT_RESULT) : (a->aiFlags & ~CS_AI_EXIT_RESULT);
    a->animSoundCursor = nullptr;
  }
  // An exit callback may have changed the state itself. Its choice then stands and this request is
  // dropped, though the answer is still 1.
  if (a->currentState == old) {
    // Looked up only now, so a return state set by the exit callback is the one used.
    if (s == CS_STATE_RETURN) s = a->returnState;
    a->currentState = s;
    ASSERT(s != nullptr, "0 controlState");
    // Kept to see whether the enter callback touches the type flags. If it does, its version
    // stands; if not, bit 19 follows the new state's CSF_TYPEFLAG_19.
    const uint32_t typeFlags = o->typeFlags;
    if (s->stateFlags & CSF_ROOT_REFERENCE) controlStateTakeRootReference(o, s);
    // Reset before the enter callback, so that scales the callback sets for its state survive.
    a->rootScaleH = a->rootScaleV = 1.0f;
    a->rootTurnTotal = 0;
    for (float& v : a->rootMoveTotal) v = 0;
    a->aiFlags &= ~(CS_AI_AIRBORNE | CS_AI_TAKEOFF);
    const CS_CALLBACK* en = controlStateCallback(s->enter, CS_CB_STATE);
    const int32_t r = en ? en->state(o, s) : 1;
    a->aiFlags = r ? (a->aiFlags | CS_AI_ENTER_RESULT) : (a->aiFlags & ~CS_AI_ENTER_RESULT);
    if (o->typeFlags == typeFlags) {
      if (s->stateFlags & CSF_TYPEFLAG_19)
        o->typeFlags |= TYPE_FOLLOWS_STATE;
      else
        o->typeFlags &= ~TYPE_FOLLOWS_STATE;
    }
    // Zeroed after the enter callback, which can still read how long the previous state lasted.
    a->timeInState = 0;
    // An enter callback may itself have changed the state: the animations are the new one's.
    if (a->currentState == s && !(s->stateFlags & CSF_KEEP_ANIMS)) {
      // Without a blend every other animation is cut at once. Spared are instances of another
      // kind, those with flag 0x400, and those already playing one of the two ids the state wants.
      if (!(blend & (CST_BLEND_02 | CST_BLEND_01 | CST_BLEND_004)) && o->sceneObject) {
        const uint32_t bgWant = s->backgroundAnimId & CS_ANIM_ID_MASK, actWant = s->actionAnimId & CS_ANIM_ID_MASK;
        for (ANIM_INSTANCE* i = o->sceneObject->animations; i;) {
          // Read before the stop, which may take the instance out of the list.
          ANIM_INSTANCE* next = i->next;
          const bool keep = i->kind != 0 || (i->flags & 0x400) ||
                            (i->animation && (i->animation->id() == bgWant || i->animation->id() == actWant));
          if (!keep) {
            // A layer whose instance is cut must forget it, or startOnLayer would compare with and
            // fade something no longer there.
            if (int32_t(i->id) == a->backgroundAnim) a->backgroundAnim = -1, a->backgroundAnimId = 0xFFFFFFFF;
            if (int32_t(i->id) == a->actionAnim) a->actionAnim = -1, a->actionAnimId = 0xFFFFFFFF;
            objectStopAnimation(o->sceneObject, i->id, 0);
          }
          i = next;
        }
      }
      controlStateStartBackgroundAnim(o, s, s->backgroundAnimId, blend, 0);
      controlStateStartActionAnim(o, s, s->actionAnimId, blend);
    }
    if (player) harekClearStateAttack(o);
    if (s->comboTable) {
      a->aiFlags |= CS_AI_COMBO;
      // Starting a combo whose node has no position bits discards moves left over from before. A
      // bridge state with such a node would lose the target queued behind it.
      if ((s->comboTable->comboFlags & COMBO_POSITION_MASK) == 0) emptyQueue(a);
    }
    a->comboNode = s->comboTable;
    // Cleared last, so a signal raised by the previous state or by the enter callback does not set
    // off the new state's transitions.
    a->aiFlags &= ~(CS_AI_SIGNAL | CS_AI_BIT30);
  }
  // Given the state the character is really in, which a callback may have made another than the
  // one asked for.
  if (player) harekStateChanged(o, a->currentState);
  return 1;
}
