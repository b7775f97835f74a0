#pragma once
// The game commands: the table of 296 rows, the argument readers, the operand resolver and the
// group iterator, and the commands that steer the mission itself.
#include <cstdint>

#include "level/Executor.h"

struct LEVEL_OBJECT;
struct SNDSCRIPT_INSTRUCTION;

// ---- arguments ----
// An immediate's bits (0 for null); a reference or inline data where a number belongs refuses
// the script.
int32_t executorIntArg(SCRIPT_STEP* step, const SCRIPT_WORD& word);
float executorFloatArg(SCRIPT_STEP* step, const SCRIPT_WORD& word);
// The block offset of a table reference (-1 for null); a word of another kind refuses the script.
int64_t executorRefArg(SCRIPT_STEP* step, const SCRIPT_WORD& word, MISSION_TABLE_ID table);
// Inline data read as a text that ends inside its span; null (and the script refused) otherwise.
const char* executorTextArg(SCRIPT_STEP* step, const SCRIPT_WORD& word);

// The operand resolver: the level object of a character, placed-object or 12-byte record
// operand. Null operand: "Character NOT SELECTED"; with mustExist and nothing made: "Character %s
// NOT CREATED"; both refuse the script (logged) and answer null.
LEVEL_OBJECT* taskGetOperandObject(SCRIPT_STEP* step, const SCRIPT_WORD& operand, int32_t mustExist,
                                   const char* label);
// The MISSION_OBJECT offset of such an operand, -1 when it has none.
int64_t executorOperandMissionObject(const SCRIPT_WORD& operand);
using CHARACTER_CALLBACK = void (*)(int64_t record, LEVEL_OBJECT* object, const SCRIPT_WORD* args);
// Applies the callback to one operand or to every member of a character group.
void executorForEachCharacter(SCRIPT_STEP* step, const SCRIPT_WORD& operand, const SCRIPT_WORD* args,
                              CHARACTER_CALLBACK callback);

// ---- mission flow ----
constexpr int32_t START_POINT_COUNT = 85;
struct START_POINT {
  int64_t placement = -1;  // block offset of the placement record
  int32_t script = -1;     // MISSION_SCRIPT index
};
extern START_POINT gStartPoints[START_POINT_COUNT];
constexpr int32_t SCRIPT_SOUND_COUNT = 97;
// The script sound table (entry 30 null); null outside it.
SNDSCRIPT_INSTRUCTION* scriptSound(int32_t index);
extern uint32_t gCollectibleBits;
extern int32_t gCollectibleCount;
extern uint8_t gMarkedRoomFlag;
extern uint8_t gGameCompleted;
extern int32_t gLastMission;
extern uint8_t gMissionRestartFlag;  // the next start is a restart (set by the pause menu and command 64)

// The word beside an object's thrown motion that command 202 sets (0 until set; kept by the
// object and its serial).
uint32_t commandThrowMotionWord(const LEVEL_OBJECT* object);
