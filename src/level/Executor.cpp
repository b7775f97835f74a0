// The script interpreter: the verifier that walks every script once at load, the slots, the
// stepping and the opcodes.
#include "level/Executor.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/mission.h"

// Checks and runs the mission scripts, programs for a small stack machine whose code lies in the
// mission block. executorVerifyScripts must run first, because scriptStart refuses a script it did
// not mark as good. A started script occupies a slot, and executorStepAll gives active slots their
// turns through scriptStepThread and scriptRunThread. A turn pushes operands and runs commands
// until one returns something other than 1 or the script ends. The step under way is kept in
// current, which is how nested starts, steps and stops notice that a script is running.
EXECUTOR gScriptExecutor;

namespace {
// What each opcode does; table opcodes name their table, nullable ones push null for -1.
enum OpKind : uint8_t { OP_NONE, OP_COMMAND, OP_IMMEDIATE, OP_RETURN, OP_INLINE, OP_TABLE, OP_NOP };
// The table and nullable fields count only for OP_TABLE; op() fills them with placeholders.
struct OpInfo {
  OpKind kind;
  MISSION_TABLE_ID table;
  bool nullable;
};
constexpr OpInfo op(OpKind k) { return {k, MT_OBJECT, false}; }
constexpr OpInfo tab(MISSION_TABLE_ID t, bool n = false) { return {OP_TABLE, t, n}; }
// Indexed by opcode number, so the order is part of the script format: entry 0 is the command
// opcode, 11 the return, 13 inline data and 25 the script reference that verify looks for by
// number.
const OpInfo kOps[SCRIPT_OPCODES] = {
    op(OP_COMMAND),   op(OP_NONE),      op(OP_NONE),           op(OP_NONE),          op(OP_NONE),
    op(OP_NONE),      op(OP_NONE),      op(OP_NONE),           op(OP_NONE),          op(OP_NONE),
    op(OP_IMMEDIATE), op(OP_RETURN),    op(OP_IMMEDIATE),      op(OP_INLINE),        tab(MT_DCAM),
    tab(MT_CHARACTER, true), tab(MT_ROUTE), tab(MT_ROOM),      tab(MT_RECORD12, true), op(OP_NOP),
    op(OP_IMMEDIATE), op(OP_NONE),      op(OP_NONE),           tab(MT_PLACED, true), tab(MT_SECCAM),
    tab(MT_SCRIPT, true), tab(MT_TRIGGER), tab(MT_LEVELGROUP), tab(MT_WORD),         tab(MT_CHARGROUP),
    tab(MT_CAMREC),   tab(MT_DCAMBOX),  tab(MT_PSYS),          tab(MT_OBJPOINT),     tab(MT_BBOX),
    tab(MT_OBJECTIVE),
};
constexpr int32_t CMD_CALL_SCRIPT = 34;
// Words a call puts on the stack beneath the callee's own. OP_RETURN pops these five plus the one
// result word.
constexpr uint32_t FRAME_WORDS = 5;

// ---------------------------------------------------------------- the verifier

enum : uint8_t { V_NEW, V_BUSY, V_OK, V_BAD };
// Proves scripts by walking their code while tracking only the stack depth. The state per script
// lets a callee be verified on demand, in the middle of its caller, and not walked again later.
struct Verifier {
  MISSION_ROOT* r;
  std::vector<uint8_t> state;

  // Always returns false, so a failed check can refuse and leave verify in one statement.
  bool refuse(int32_t s, const char* why) {
    plat_debug_printf("Script %d refused: %s", s, why);
    state[size_t(s)] = V_BAD;
    return false;
  }

  bool verify(int32_t s) {
    if (state[size_t(s)] == V_OK) return true;
    if (state[size_t(s)] == V_BAD) return false;
    if (state[size_t(s)] == V_BUSY) return false;  // the caller reports the cycle
    state[size_t(s)] = V_BUSY;
    int64_t code = missionPointer(r, uint32_t(missionRecord(r, MT_SCRIPT, s)) + 4);
    if (code < 0) {  // no code: starting and calling it do nothing
      state[size_t(s)] = V_OK;
      r->scriptNet[size_t(s)] = 0;
      return true;
    }
    if (code & 3) return refuse(s, "code is not on a word boundary");
    // Held in 64 bits so that adding an operand cannot wrap. An inline count of 0x40000000 is
    // 0x100000000 bytes here, which fails the fit test; in 32 bits it would become 0 and pass.
    uint64_t ip = uint64_t(code);
    int32_t depth = 0, peak = 0;
    // -2 means the last instruction pushed no script reference, -1 that it pushed a null one.
    int64_t lastScriptRef = -2;  // the index the instruction before pushed with opcode 25
    for (;;) {
      if (!missionFits(r, ip, 4)) return refuse(s, "code runs past the block");
      uint32_t o = missionU32(r, uint32_t(ip));
      ip += 4;
      if (o == SCRIPT_NULL_INSTRUCTION) return refuse(s, "Script contains NULL instruction");
      if (o >= uint32_t(SCRIPT_OPCODES) || kOps[o].kind == OP_NONE) return refuse(s, "unknown opcode");
      const OpInfo& k = kOps[o];
      int64_t pushedScript = -2;
      // Leaves lastScriptRef alone, so a no-op may stand between the script reference and the
      // call.
      if (k.kind == OP_NOP) continue;
      if (k.kind == OP_RETURN) {
        // With no branches, the first return reached is the end of the script. The depth here is
        // what a caller finds above its frame, and both numbers are at most 64, so they fit a
        // byte.
        r->scriptNet[size_t(s)] = uint8_t(depth);
        r->scriptPeak[size_t(s)] = uint8_t(peak);
        state[size_t(s)] = V_OK;
        return true;
      }
      if (!missionFits(r, ip, 4)) return refuse(s, "operand runs past the block");
      uint32_t w = missionU32(r, uint32_t(ip));
      ip += 4;
      if (k.kind == OP_COMMAND) {
        if (w >= uint32_t(GAME_COMMAND_COUNT)) return refuse(s, "command number out of range");
        int32_t argc = int32_t(gGameCommands[w].argc);
        if (depth < argc) return refuse(s, "command pops more words than were pushed");
        depth -= argc;
        // A result is written just above the stack without raising the depth. With depth 3 and two
        // arguments, depth becomes 1 and the need is 2.
        int32_t need = depth + 1;  // the word that receives the result
        if (w == uint32_t(CMD_CALL_SCRIPT)) {
          // The callee's depth has to be known now, so the target must be a constant pushed
          // directly before the call, not a computed value.
          if (lastScriptRef == -2) return refuse(s, "call target is not a script reference");
          if (lastScriptRef >= 0) {
            int32_t callee = int32_t(lastScriptRef);
            // A busy callee is one whose walk led here, including the script itself. This is
            // tested before the recursive call so that the log names the cycle.
            if (state[size_t(callee)] == V_BUSY) return refuse(s, "scripts call each other in a cycle");
            if (!verify(callee)) return refuse(s, "calls a refused script");
            // A callee without code, like a null target, adds no frame, so its net of 0 is
            // accepted.
            if (missionPointer(r, uint32_t(missionRecord(r, MT_SCRIPT, callee)) + 4) >= 0) {
              if (r->scriptNet[size_t(callee)] != 1) return refuse(s, "called script does not leave one word");
              // The callee's deepest point sits on top of the caller's words and the frame: depth
              // 2 and a callee peak of 10 need 2 + 5 + 1 + 10 = 18 words.
              need = depth + int32_t(FRAME_WORDS) + 1 + r->scriptPeak[size_t(callee)];
            }
          }
        }
        if (need > peak) peak = need;
        if (peak > SCRIPT_STACK_WORDS) return refuse(s, "stack deeper than 64 words");
        lastScriptRef = -2;
        continue;
      }
      if (k.kind == OP_INLINE) {
        if (!missionFits(r, ip, uint64_t(w) * 4)) return refuse(s, "inline data runs past the block");
        ip += uint64_t(w) * 4;
      } else if (k.kind == OP_TABLE) {
        int32_t index = int32_t(w);
        bool isNull = k.nullable && index == -1;
        if (!isNull && missionRecord(r, k.table, index) < 0) return refuse(s, "table index out of range");
        if (o == 25) pushedScript = isNull ? -1 : index;
      }
      ++depth;
      if (depth > peak) peak = depth;
      if (peak > SCRIPT_STACK_WORDS) return refuse(s, "stack deeper than 64 words");
      lastScriptRef = pushedScript;
    }
  }
};
}  // namespace

void executorVerifyScripts(MISSION_ROOT* root) {
  size_t n = root->tables[MT_SCRIPT].count;
  root->scriptOk.assign(n, 0);
  root->scriptNet.assign(n, 0);
  root->scriptPeak.assign(n, 0);
  Verifier v{root, std::vector<uint8_t>(n, V_NEW)};
  for (size_t s = 0; s < n; ++s) v.verify(int32_t(s));
  // Copied only after the whole loop. Scripts without code also count as good here, but
  // scriptStart still returns null for them.
  for (size_t s = 0; s < n; ++s) root->scriptOk[s] = v.state[s] == V_OK;
}

// ---------------------------------------------------------------- slots

void executorAlloc(EXECUTOR* e) {
  if (!e->slots) e->slots = new SCRIPT_THREAD[SCRIPT_SLOTS];
}

// Must not be called from inside a step, since scriptStepThread writes to its slot after the
// script's turn.
void executorFree(EXECUTOR* e) {
  delete[] e->slots;
  e->slots = nullptr;
  e->running = 0;
  executorFreeProximityList(e);
  executorFreeTimerList(e);
}

SCRIPT_THREAD* scriptFindFreeThread(EXECUTOR* e) {
  if (!e->slots) return nullptr;
  for (int32_t i = 0; i < SCRIPT_SLOTS; ++i)
    if (!e->slots[i].active) {
      e->slots[i].savedSp = 0;
      return &e->slots[i];
    }
  return nullptr;
}

SCRIPT_THREAD* scriptStart(EXECUTOR* e, int32_t owner, int32_t script, SCRIPT_THREAD* slot, int32_t deferred,
                           uint32_t arg) {
  MISSION_ROOT* r = gMissionRoot;
  // Keeps one slot free: with 30 running another may start, with 31 it may not.
  if (!e->slots || e->running + 1 >= SCRIPT_SLOTS) return nullptr;
  int64_t rec = missionRecord(r, MT_SCRIPT, script);
  if (rec < 0) return nullptr;
  int64_t code = missionPointer(r, uint32_t(rec) + 4);
  if (code < 0 || size_t(script) >= r->scriptOk.size() || !r->scriptOk[size_t(script)]) return nullptr;
  if (!slot) slot = scriptFindFreeThread(e);
  // A slot passed in by the caller must be idle, otherwise the script in it would be overwritten.
  if (!slot || slot->active) return nullptr;
  slot->ip = uint32_t(code);
  slot->active = 1;
  slot->arg = arg;
  // The low 16 bits of the first code word count the words from the code's start to the data: code
  // at 400 with a count of 11 gives 444.
  slot->dataPtr = uint32_t(code) + 4 * (missionU32(r, uint32_t(code)) & 0xFFFF);
  slot->wait = 0;
  slot->depth = 0;
  slot->owner = owner;
  slot->script = script;
  slot->savedSp = 0;
  e->running += 1;
  // A start from inside a step waits for its slot's turn: the step under way keeps its registers.
  if (!deferred && !e->current) scriptStepThread(e, slot);
  return slot;
}

// Returns -1 so that a handler can refuse and return in one statement. Text beyond 511 characters
// is cut off, and a null step only logs.
int32_t scriptRefuse(SCRIPT_STEP* step, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  plat_debug_printf("%s", text);
  if (step) step->refused = 1;
  return -1;
}

void scriptStepThread(EXECUTOR* e, SCRIPT_THREAD* slot) {
  if (!slot->active) return;
  // The turn that brings the wait to zero or below still runs nothing. A wait of 0.05 at 0.02 a
  // frame goes 0.03, 0.01, -0.01, and the script continues on the fourth turn.
  if (slot->wait > 0) {
    slot->wait -= gFrameTime;
    return;
  }
  SCRIPT_STEP step;
  step.thread = slot;
  step.sp = slot->savedSp;
  step.dataPtr = slot->dataPtr;
  // Steps can nest, so the outer one is put back afterwards instead of null.
  SCRIPT_STEP* outer = e->current;
  e->current = &step;
  int32_t ended = scriptRunThread(e, &step);
  e->current = outer;
  if (ended) {
    slot->active = 0;
    slot->savedSp = 0;
    e->running -= 1;
  } else {
    slot->savedSp = step.sp;
    slot->dataPtr = step.dataPtr;
  }
}

// Runs one turn and returns 1 when the script is over, 0 when it goes on later. The stack pointer
// lives in the step but ip and depth live in the slot, so a retry has to rewind all three here.
int32_t scriptRunThread(EXECUTOR* e, SCRIPT_STEP* step) {
  MISSION_ROOT* r = gMissionRoot;
  SCRIPT_THREAD* t = step->thread;
  SCRIPT_WORD* stack = t->stack;
  // The point a retry goes back to: the start of the turn, then the state after each command that
  // returned 1.
  uint32_t committed = t->ip, committedSp = step->sp;
  uint8_t committedDepth = t->depth;
  int32_t result = 1;
  const GAME_COMMAND* commands = e->commands ? e->commands : gGameCommands;
  while (result == 1) {
    // The verifier proved the code; these checks keep a block changed at run time from reading
    // or writing outside.
    if (!missionFits(r, t->ip, 4)) return scriptRefuse(step, "Script runs past its block"), 1;
    uint32_t o = missionU32(r, t->ip);
    t->ip += 4;
    if (o == SCRIPT_NULL_INSTRUCTION) {
      scriptRefuse(step, "Script contains NULL instruction");
      return 1;
    }
    if (o >= uint32_t(SCRIPT_OPCODES) || kOps[o].kind == OP_NONE) {
      scriptRefuse(step, "Script opcode %u unknown", o);
      return 1;
    }
    const OpInfo& k = kOps[o];
    switch (k.kind) {
      case OP_NOP: break;
      case OP_RETURN:
        if (t->depth == 0) {
          step->finished = 1;
          result = -1;
          break;
        }
        if (step->sp < FRAME_WORDS + 1) return scriptRefuse(step, "Script return without a frame"), 1;
        // Unwinds the frame from the top, skipping the word below the result. With sp at 8, the
        // result comes from word 7, arg from 5, dataPtr from 4, ip and script from 3, and sp ends
        // at 2.
        t->result = stack[--step->sp].value;
        step->sp -= 2;
        t->arg = stack[step->sp].value;
        step->dataPtr = stack[--step->sp].value;
        t->ip = stack[--step->sp].value;
        t->script = int32_t(stack[step->sp].extra);
        --step->sp;
        t->depth -= 1;
        break;
      case OP_COMMAND: {
        uint32_t index = missionU32(r, t->ip);
        t->ip += 4;
        if (index >= uint32_t(GAME_COMMAND_COUNT)) return scriptRefuse(step, "Script command %u unknown", index), 1;
        uint32_t argc = commands[index].argc;
        if (step->sp < argc) return scriptRefuse(step, "Script command %u lacks its arguments", index), 1;
        step->sp -= argc;
        uint32_t before = step->sp;
        // The arguments are already popped but still lie in the stack from before upward, so a
        // handler that pushes must read them first. It may move sp itself, which is why the
        // address is taken beforehand.
        result = commands[index].handler(e, step, &stack[before]);
        // Set by scriptRefuse, or by executorStopScriptsOfOwner when a command stops the very
        // script that runs it.
        if (step->refused) return 1;
        if (step->sp >= uint32_t(SCRIPT_STACK_WORDS)) return scriptRefuse(step, "Script stack overflow"), 1;
        // Stored at sp without raising it, so the next push overwrites it; the copy in t->result
        // remains.
        stack[step->sp] = SCRIPT_WORD{SW_IMM, 0, 0, uint32_t(result), 0};
        t->result = uint32_t(result);
        if (result == 1) {
          committed = t->ip;
          committedSp = step->sp;
          committedDepth = t->depth;
        }
        break;
      }
      default: {
        uint32_t w = missionU32(r, t->ip);
        t->ip += 4;
        if (step->sp >= uint32_t(SCRIPT_STACK_WORDS)) return scriptRefuse(step, "Script stack overflow"), 1;
        SCRIPT_WORD& top = stack[step->sp++];
        top = SCRIPT_WORD{};
        if (k.kind == OP_IMMEDIATE) {
          top.tag = SW_IMM;
          top.value = w;
        } else if (k.kind == OP_INLINE) {
          if (!missionFits(r, t->ip, uint64_t(w) * 4)) return scriptRefuse(step, "Script inline data runs past its block"), 1;
          top.tag = SW_SPAN;
          // The data stays in the block and only its offset and length are pushed. A count of 3
          // with ip at 104 gives value 104 and moves ip to 116.
          top.value = t->ip;
          top.extra = w;
          t->ip += 4 * w;
        } else if (k.nullable && int32_t(w) == -1) {
          top.tag = SW_NULL;
        } else {
          if (missionRecord(r, k.table, int32_t(w)) < 0) return scriptRefuse(step, "Script table index out of range"), 1;
          top.tag = SW_REF;
          top.table = k.table;
          top.value = w;
        }
        break;
      }
    }
  }
  if (result == 0) {
    // Retry: the command's operand pushes and the command run again next frame, on the same stack.
    t->ip = committed;
    step->sp = committedSp;
    t->depth = committedDepth;
  }
  // A command that returned -1 also comes here, but without finished set, so the script resumes
  // after that command on its next turn.
  return t->depth == 0 && step->finished;
}

void executorStepAll(EXECUTOR* e) {
  if (e->paused || !e->slots || !gMissionRoot) return;
  // A step asked for while one runs (a command starting scripts at once) runs after it.
  if (e->stepping) {
    e->stepPending = 1;
    return;
  }
  e->stepping = 1;
  // Repeats while a step was asked for during the round, at most eight times, so scripts that keep
  // asking cannot hold up the frame forever. Extra rounds also advance waits, proximity countdowns
  // and timers.
  for (int32_t round = 0; round < 8; ++round) {
    e->stepPending = 0;
    int32_t left = e->running;
    for (int32_t i = 0; i < SCRIPT_SLOTS && left > 0; ++i) {
      if (!e->slots[i].active) continue;
      --left;
      scriptStepThread(e, &e->slots[i]);
    }
    e->frameCounter += 1;
    // Runs after the scripts' turns, and triggers start their scripts deferred, so those get their
    // first turn in a later round or frame.
    executorCheckProximity(e);
    executorTickTimers(e);
    if (!e->stepPending || e->paused) break;
  }
  e->stepping = 0;
}

void scriptExecutorStep(EXECUTOR* e) { executorStepAll(e); }

void executorStartScript(int32_t script, int32_t runNow) {
  scriptStart(&gScriptExecutor, script, script, nullptr, 1, 0);
  // Steps the whole executor, not just the new script. Called from within a step, it only marks
  // another round as pending.
  if (runNow) executorStepAll(&gScriptExecutor);
}

void executorStopScriptsOfOwner(int32_t owner) {
  EXECUTOR* e = &gScriptExecutor;
  if (!e->slots) return;
  for (int32_t i = 0; i < SCRIPT_SLOTS; ++i) {
    SCRIPT_THREAD& t = e->slots[i];
    if (t.active && t.owner == owner) {
      // The slot being run keeps its registers; it ends when its step comes back.
      if (e->current && e->current->thread == &t) {
        // running is not lowered here, because scriptStepThread does that when the turn ends;
        // doing both would count the script twice.
        e->current->refused = 1;
        continue;
      }
      t.active = 0;
      e->running -= 1;
    }
  }
}

// Belongs between steps, because a step under way would afterwards restore its own current and
// could lower running again. Slots are cleared but not allocated; executorAlloc does that.
void executorReset(EXECUTOR* e) {
  if (e->slots)
    for (int32_t i = 0; i < SCRIPT_SLOTS; ++i) e->slots[i] = SCRIPT_THREAD{};
  e->running = 0;
  e->frameCounter = 0;
  e->paused = 0;
  e->stepping = 0;
  e->stepPending = 0;
  e->current = nullptr;
  e->valueCount = 0;
  e->commands = gGameCommands;
  e->timerAccumulator = 0;
  e->firstTick = 1;
  executorResetTriggers(e);
}
