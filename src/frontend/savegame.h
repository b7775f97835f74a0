#pragma once
// Saving: the high-score table, the option block and the current save record.
#include <cstdint>

#include "core/gamestate.h"  // gVibrationOption, gStickDirectionOption

struct HISCORE_TABLE {
  uint32_t score[5];
  char initials[5][3];
  uint8_t pad;
  uint32_t word[5];
};
static_assert(sizeof(HISCORE_TABLE) == 56, "the high-score table is 56 bytes in the file");
extern HISCORE_TABLE gHiscoreTable;
extern char gEnteredInitials[3];
extern uint8_t gCurrentSave[144];
// Builds the save folder path and reads the high scores; returns 1.
int32_t SAVE_StartUp();
