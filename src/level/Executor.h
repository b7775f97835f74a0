#pragma once
// The mission script interpreter: 31 scripts at a time in 32 slots, each with a 64-word stack of
// tagged words, stepped once a frame; and the triggers that start scripts when game events happen.
//
// Scripts are verified when the mission is read (there are no branches, so one walk of the code
// proves it): known opcodes, commands below 296, inline data inside the block, table indexes
// below their counts, the stack depth within 0..64 at every step, called scripts leaving one word
// and no call cycles. A script that fails is refused alone: starting it does nothing.
#include <cstdint>

#include "core/xmath.h"
#include "level/missiondata.h"

// What a stack word holds, so a command can check what it gets.
enum SCRIPT_WORD_TAG : uint8_t {
  SW_NULL,   // a null reference (index -1 of a nullable table)
  SW_IMM,    // an immediate: an integer or an f32 bit pattern
  SW_SPAN,   // inline data: value is the block offset of its first word, extra its word count
  SW_REF,    // a table reference: table, value the record's index
  SW_FRAME,  // a word of a call frame
};
struct SCRIPT_WORD {
  uint8_t tag = SW_NULL;
  uint8_t table = 0;
  uint16_t pad = 0;
  uint32_t value = 0;
  uint32_t extra = 0;
};

constexpr int32_t SCRIPT_SLOTS = 32;
constexpr int32_t SCRIPT_STACK_WORDS = 64;
constexpr int32_t SCRIPT_OPCODES = 36;
constexpr int32_t GAME_COMMAND_COUNT = 297;
constexpr uint32_t SCRIPT_NULL_INSTRUCTION = 0xFFFFFFFFu;

struct SCRIPT_THREAD {
  SCRIPT_WORD stack[SCRIPT_STACK_WORDS];
  uint32_t savedSp = 0;  // words in use between frames
  uint32_t ip = 0;       // word offset of the next instruction in the block
  uint8_t active = 0;    // the slot is in use (ip 0 is a real offset)
  uint8_t depth = 0;     // call frames on the stack
  uint32_t result = 0;
  float wait = 0;
  uint32_t dataPtr = 0;
  uint32_t arg = 0;
  int32_t owner = -1;  // the MISSION_SCRIPT that started the slot
  int32_t script = -1;  // the MISSION_SCRIPT whose code runs now (changes across calls)
};

// The registers of one step: the slot being run and its stack pointer. Each step has its own,
// so a command that steps the executor again cannot clobber the script that called it.
struct SCRIPT_STEP {
  SCRIPT_THREAD* thread = nullptr;
  uint32_t sp = 0;
  int32_t finished = 0;
  int32_t refused = 0;  // a command refused its data: the script ends
  uint32_t dataPtr = 0;
};

struct PROXIMITY_ENTRY {
  uint32_t subject;  // block offset
  int32_t playerObject;  // block offset, -1 none
  float distance;
  int16_t frames;
  uint8_t active;
  uint8_t type;
  int32_t trigger;
};
struct TIMER_ENTRY {
  uint16_t duration;
  uint16_t left;
  uint8_t active;
  uint8_t type;
  int32_t trigger;
};

struct GAME_COMMAND;

struct EXECUTOR {
  SCRIPT_THREAD* slots = nullptr;
  int32_t running = 0;
  SCRIPT_STEP* current = nullptr;  // the step under way, null between steps
  uint32_t values[8] = {};
  int32_t valueCount = 0;
  PROXIMITY_ENTRY* proximity = nullptr;
  int32_t proximityCount = 0;
  TIMER_ENTRY* timers = nullptr;
  int32_t timerCount = 0;
  float timerAccumulator = 0;
  int32_t firstTick = 1;
  int32_t frameCounter = 0;
  int32_t paused = 0;
  int32_t stepping = 0;     // nesting of executorStepAll
  int32_t stepPending = 0;  // a step asked for while one ran
  const GAME_COMMAND* commands = nullptr;
};
using SCRIPT_EXECUTOR = EXECUTOR;

// A command handler: (executor, the step, its arguments a0.. in push order) -> 1 continue,
// 0 retry next frame, -1 end the turn.
using GAME_COMMAND_FN = int32_t (*)(EXECUTOR* executor, SCRIPT_STEP* step, const SCRIPT_WORD* args);
struct GAME_COMMAND {
  GAME_COMMAND_FN handler;
  uint32_t argc;
  const char* name;
};
extern const GAME_COMMAND gGameCommands[GAME_COMMAND_COUNT + 1];

// ---- the executor (the game's one is gScriptExecutor) ----
void executorAlloc(EXECUTOR* executor);
void executorFree(EXECUTOR* executor);
void executorReset(EXECUTOR* executor);
// Starts the script's code (the MISSION_SCRIPT of index script). Null when the executor is full,
// the script has no code or its code was refused.
SCRIPT_THREAD* scriptStart(EXECUTOR* executor, int32_t owner, int32_t script, SCRIPT_THREAD* slot, int32_t deferred,
                           uint32_t arg);
SCRIPT_THREAD* scriptFindFreeThread(EXECUTOR* executor);
void scriptStepThread(EXECUTOR* executor, SCRIPT_THREAD* slot);
int32_t scriptRunThread(EXECUTOR* executor, SCRIPT_STEP* step);
void executorStepAll(EXECUTOR* executor);
void executorStartScript(int32_t script, int32_t runNow);
void executorStopScriptsOfOwner(int32_t owner);
// Ends the running script with the message logged (a command refusing its data).
int32_t scriptRefuse(SCRIPT_STEP* step, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Arms every trigger and rebuilds the proximity and timer lists (part of the reset).
void executorResetTriggers(EXECUTOR* executor);
// The verifier: fills root->scriptOk (and the depths it found) for every script.
void executorVerifyScripts(MISSION_ROOT* root);

// ---- triggers ----
extern const int32_t kTriggerParamCount[TRIGGER_TYPE_COUNT];
extern const char* const kTriggerTypeNames[TRIGGER_TYPE_COUNT];
// Fires the armed triggers of the type that concern subject (a block address); 1 when one fired.
int32_t scriptFireTriggerOn(EXECUTOR* executor, const void* subject, int32_t type, int32_t only);
void scriptFireTrigger(EXECUTOR* executor, int32_t type, void* subject);
void Mission_FireTrigger(int32_t type, void* record);  // with the values cleared
void Mission_FireGroupTrigger(LEVEL_OBJECT* object, int32_t type);
void scriptClearTriggerResult(EXECUTOR* executor);  // the event carries no values
void executorAddValue(EXECUTOR* executor, uint32_t value);
void executorAddFloatValue(EXECUTOR* executor, float value);
void executorSetTriggerArmed(int32_t trigger, int32_t armed);
void executorRearmTrigger(int32_t trigger);
int32_t Mission_FindTrigger(const void* subject, int32_t type);  // index or -1
int32_t Mission_FindArmedTrigger(const void* subject, int32_t type);
int32_t Mission_HasTrigger(LEVEL_OBJECT* object, int32_t type, int32_t evenIfDisarmed);
int32_t Mission_HasSingleOnceTrigger(LEVEL_OBJECT* object);
void executorCheckProximity(EXECUTOR* executor);
void executorTickTimers(EXECUTOR* executor);
void executorFreeProximityList(EXECUTOR* executor);
void executorFreeTimerList(EXECUTOR* executor);
// The position of a mission object: its level object's, else its placement.
bool Mission_GetObjectPosition(const void* missionObject, xmathVector* out);
