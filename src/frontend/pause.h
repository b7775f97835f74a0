#pragma once
// What every modal in-game screen shares: freezing and releasing the music, the sound channels
// and the rumble while the world stands still, the pause bookkeeping, the panel's box and
// rectangle; and the pause screen's menus, its start-point register and the strike list.
#include <cstdint>

#include "core/xmath.h"

// Rumble off, music paused, the sound requests of the frame carried out and every channel
// paused; bit 9 of gGameFlags marks the hardware frozen.
void pauseFreezeHardware();
// The same but the music keeps playing.
void pauseFreezeHardwareLeaveAudio();
// Music and sounds resume unless the level is being left; rumble off; bit 9 cleared.
void pauseUnfreezeHardware();
// Sounds resume (the music was left playing); rumble off; bit 9 cleared.
void pauseUnfreezeHardwareLeaveAudio();
// One untextured quad at the panels' depth, blended (red in the low byte of the colour). x and
// width in screen units, y and height in screen lines (two units of the primitive buffer).
void pauseDrawRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);

// Bit 9 of gGameFlags: the hardware is frozen by a modal screen.
constexpr uint32_t GAME_FLAG_HARDWARE_FROZEN = 0x200;

// gPauseState's bits.
constexpr uint32_t PAUSE_FREEZE_FRAME = 1u << 0;  // the freeze-frame view: no menu, no HUD
constexpr uint32_t PAUSE_PAUSED = 1u << 1;        // between pauseBegin and pauseEnd
constexpr uint32_t PAUSE_PANEL = 1u << 3;         // the menu panel is drawn
constexpr uint32_t PAUSE_OBJECTIVES = 1u << 6;    // the objectives page is shown
constexpr uint32_t PAUSE_STRIKES = 1u << 7;       // the strike list is shown
constexpr int32_t PAUSE_COUNT_SHIFT = 10;         // the current menu's item count

// The room-visibility pass and the level objects' visibility update, rerun each frame by the
// modal screens while the world is frozen; the game installs it (null: nothing is rerun).
extern void (*gModalRefreshVisibility)();
// Leaving the level once a modal screen has popped itself (the game's own leave), and the level
// restart of the game-over screen (shut down and started again, the music kept). The game
// installs both; null does nothing.
extern void (*gModalLeaveLevel)();
extern void (*gModalRestartLevel)();

// ---------------------------------------------------------------- the pause bookkeeping
// The HUD hidden, the volumes remembered, the letterbox border at 150 at once.
void pauseBegin();
// The HUD back, the border gone, the sound settings written; an empty soundtrack choice falls
// back to the remembered one.
void pauseEnd();

// ---------------------------------------------------------------- the menus
struct PAUSE_MENU_ITEM {
  uint32_t text;
  void (*callback)(int32_t y, int32_t selected);  // every frame for every visible row
};
struct PAUSE_MENU {
  uint16_t count;
  uint16_t title;
  const PAUSE_MENU_ITEM* items;
  int32_t x;            // kept, not used for drawing
  int32_t lineSpacing;  // the row step is its integer part of 64 %
};
// Nesting deeper than four menus, or backing out of the last, halts the game.
void pausePushMenu(const PAUSE_MENU* menu);
void pausePopMenu();
void pauseSetMenu(const PAUSE_MENU* menu);
int32_t pauseMenuDepth();
const PAUSE_MENU* pauseCurrentMenu();
int32_t pauseCursor();
// The panel: 0 opening, 1 closing, 2 open.
int32_t pausePanelState();

// The pause screen's menus, by their titles' texts.
extern const PAUSE_MENU gPauseMainMenu, gPauseCheatsMenu, gPauseSoundMenu, gPauseQuitMenu;

// ---------------------------------------------------------------- the start-point register
constexpr int32_t PAUSE_START_POINTS = 4;
struct PAUSE_START_POINT {
  int32_t room;
  xmathVector position;
  const char* name;
};
// Stores the next start point; a fifth is refused with "Too many start points" logged.
void pauseRegisterStartPoint(int32_t room, const xmathVector* position, const char* name);
void pauseResetStartPoints();
int32_t pauseStartPointCount();
const PAUSE_START_POINT* pauseStartPoint(int32_t index);

// ---------------------------------------------------------------- the panel's box
// The boxes pauseDrawBox drew in the current pass (the last sixteen), as given.
struct PAUSE_BOX_DRAW {
  int32_t x, y, z, width, height;
  uint32_t fill, edge;
};
int32_t pauseBoxesDrawn(const PAUSE_BOX_DRAW** boxes);

// ---------------------------------------------------------------- the strike list
// One frame of the strike list: slides in from the sides, then stands.
void strikeListDraw();
// The next draw slides in again.
void strikeListReset();
// The slide offset (-512 after a reset, 0 once in place).
int32_t strikeListOffset();
