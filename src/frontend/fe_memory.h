#pragma once
// The memory screens: the slot list ("Load Game"), the load question and the format question;
// and the caption and time stamp of a saved record, which the save point shows too.
#include <cstdint>

#include "frontend/savegame.h"

struct FE_SCREEN;

constexpr int32_t FE_MEMORY_SLOTS = 8;
constexpr int32_t FE_MEMORY_TEXT = 32;  // bytes of a caption and of a time stamp

// The caption ("ACT I I - PART I V" in the language's format, a challenge level's own text for
// start points 82 to 84, "?" for an act, part or start point outside its table) and the time
// stamp ("14:07:09 -- 03/05/03", month first in English, day first otherwise) of a record.
void FE_MEMORY_SlotCaption(const SAVE_RECORD* record, int32_t language, char caption[FE_MEMORY_TEXT],
                           char stamp[FE_MEMORY_TEXT]);
// Reads the eight slots again: captions, stamps, keys, which rows can be chosen and the cursor.
void FE_MEMORY_RefreshSlots();
// The load screen's and the format screen's states; each change restarts its frame count, and
// only state 1 lets the menu take input.
void FE_MEMORY_LOAD_SetState(FE_SCREEN* screen, int32_t state);
void FE_MEMORY_FORMAT_SetState(FE_SCREEN* screen, int32_t state);
int32_t FE_MEMORY_LOAD_State();
int32_t FE_MEMORY_FORMAT_State();
// The slot chosen last (1..8, 0 before any), a slot's key (-1 empty, else start point + 10 x
// mission), caption and stamp (index 0..7).
int32_t FE_MEMORY_ChosenSlot();
int32_t FE_MEMORY_SlotKey(int32_t index);
const char* FE_MEMORY_Caption(int32_t index);
const char* FE_MEMORY_Stamp(int32_t index);
