#pragma once
// The character-action table: the named action states that mission scripts start on a character
// through the game command CS_char_action (the character, the action's number). A row names a
// character type, the action's number for that type, its name and the state that starts it.
#include <cstdint>

struct CONTROL_STATE;
struct LEVEL_OBJECT;

struct CHARACTER_ACTION {
  int32_t characterType;  // the CHARACTER_TYPE index whose action it is
  int32_t action;         // the script's number of the action for that type
  const char* name;
  const CONTROL_STATE* state;
  uint32_t mayInterrupt;  // 0: waits while the character's state cannot be broken off (flags A bit 0)
};
extern const CHARACTER_ACTION gCharacterActions[];
extern const int32_t gCharacterActionCount;

// The row of the type's action, null when the type has no such action.
const CHARACTER_ACTION* characterActionFind(int32_t characterType, int32_t action);

enum CHARACTER_ACTION_RESULT : int32_t {
  CHAR_ACTION_STARTED = 1,
  CHAR_ACTION_WAITING = 0,   // the current state cannot be broken off: ask again next frame
  CHAR_ACTION_UNKNOWN = -1,  // no such action for the character's type (logged)
  CHAR_ACTION_NOT_ABLE = -2, // no character, no control state, or no health left
};
// Starts the action on the character (blend 0.1 s).
int32_t characterActionStart(LEVEL_OBJECT* character, int32_t action);
