#pragma once
// The high-score screen's table and the name-entry screen's handler and cursor.
#include <cstdint>

struct FE_MENU;
struct FE_SCREEN;
struct FE_MENU_OPTION;

// Draws the five entries (rank "%02d", initials, score "%010u") and answers 0, so the menu
// itself is not drawn.
int32_t FE_PLAYERPOINTS_DrawTable(FE_MENU* menu);
// The name entry's one option: accept closes the door with play to follow; left and right move
// the cursor.
intptr_t FE_ENTERNAME_OptionHandler(FE_SCREEN* screen, FE_MENU_OPTION* option, int32_t event);
// The initial the name entry types next, 0..2.
int32_t FE_ENTERNAME_Cursor();
