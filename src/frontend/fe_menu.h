#pragma once
// Menus: the item list of a front-end screen. A menu adopts a screen's static option table,
// keeps the current item, reads the pad and the mouse to move the selection, calls the current
// option's handler and draws the items in one of nine layouts on the 512 x 448 virtual screen.
#include <cstdint>

#include "frontend/fe_option.h"

struct FE_SCREEN;
struct FE_MENU;
struct CAMERA;

enum FE_MENU_TYPE : int32_t {
  FE_MENU_CAROUSEL = 0,  // one line across the screen, left and right slide, wrapping
  FE_MENU_LIST = 1,      // rows of 30, at most 10 shown, scrolling; mouse
  FE_MENU_GRID = 2,      // three columns
  FE_MENU_LIST_TOP = 3,  // a list whose top line the screen sets
  FE_MENU_WHEEL = 4,     // seven rows round the current item, up and down slide, wrapping
  FE_MENU_TICKER = 5,    // seven rows scrolling by themselves; the handler is never called
  FE_MENU_STATIC = 6,    // nothing drawn; the screen draws and moves
  FE_MENU_LIST_RIGHT = 7,  // a list shifted right by 95
  FE_MENU_NONE = 8,      // nothing drawn, no input, the handler called every frame
};

// Menu flags.
constexpr uint32_t FE_MENU_BUSY = 1;     // a slide runs: back and accept are ignored
constexpr uint32_t FE_MENU_VISIBLE = 2;  // set at creation
constexpr uint32_t FE_MENU_ACTIVE = 4;   // takes input

// Slide flags.
constexpr uint32_t FE_MENU_SLIDING = 1;
constexpr uint32_t FE_MENU_MOVED = 2;  // a move was asked for in this frame

// The slide block other code reads (the back sphere turns with its speed).
struct FE_MENU_SLIDE {
  float destination;
  float offset;
  float speed;
  float maxSpeed;
  float acceleration;
};

using FE_MENU_RENDER_FILTER = int32_t (*)(FE_MENU* menu);

struct FE_MENU {
  FE_MENU_OPTION* items;
  // Current item, target item and item count, each a word of its own, and the moving bit.
  int32_t current;
  int32_t target;
  int32_t count;
  uint32_t moving;
  int32_t widest;  // the widest caption in the menu font
  uint32_t slideFlags;
  int32_t slideDirection;
  FE_MENU_SLIDE slide;
  float step;  // the signed distance of one slide step
  float highlightTimer;
  float highlight;  // 0..1
  int32_t type;
  uint32_t flags;
  FE_MENU_RENDER_FILTER renderFilter;
  int32_t extraHeight;
  int32_t top;  // the top line of a type-3 list
  int32_t reserved;
};

// Shared menu state of the front end: the first shown row of the list on screen, the
// updated-this-frame byte the draw clears, the hover bytes and the last mouse position seen.
enum FE_MENU_HOVER { FE_HOVER_UP, FE_HOVER_DOWN, FE_HOVER_ITEM, FE_HOVER_VALUE, FE_HOVER_LEFT, FE_HOVER_RIGHT };
extern int32_t gMenuScrollTop;
extern uint8_t gMenuUpdated;
extern uint8_t gMenuHover[6];
extern int32_t gMenuMouseX, gMenuMouseY;
// The camera the menus print with (the front end's; null prints at once).
extern const CAMERA* gFeMenuCamera;

// Fault injection: the next this many menu allocations fail as an exhausted heap would.
extern uint32_t gFeMenuAllocFailures;
FE_MENU* FE_MENU_Create();
void FE_MENU_Destroy(FE_MENU* menu);
void FE_MENU_Setup(FE_MENU* menu, FE_MENU_OPTION* options, int32_t count);
FE_MENU_OPTION* FE_MENU_GetOption(FE_MENU* menu, int32_t i);
int32_t FE_MENU_GetCurrent(const FE_MENU* menu);
int32_t FE_MENU_GetCount(const FE_MENU* menu);
void FE_MENU_SetCurrent(FE_MENU* menu, int32_t i);
void FE_MENU_SetType(FE_MENU* menu, int32_t type);
int32_t FE_MENU_GetType(const FE_MENU* menu);
void FE_MENU_SetFlags(FE_MENU* menu, uint32_t bits);
void FE_MENU_ClearFlags(FE_MENU* menu, uint32_t bits);
bool FE_MENU_TestFlags(const FE_MENU* menu, uint32_t bits);
void FE_MENU_SetRenderFilter(FE_MENU* menu, FE_MENU_RENDER_FILTER filter);
void FE_MENU_SetExtraHeight(FE_MENU* menu, int32_t extra);
int32_t FE_MENU_GetExtraHeight(const FE_MENU* menu);
FE_MENU_SLIDE* FE_MENU_GetSlide(FE_MENU* menu);

// One frame of input (while the menu is active) and the current option's handler.
void FE_MENU_Update(FE_SCREEN* screen, FE_MENU* menu);
void FE_MENU_CallCurrent(FE_SCREEN* screen, FE_MENU* menu);
void FE_MENU_Render(FE_MENU* menu);
// The height of the drawn block; 0 for a null menu.
int32_t FE_MENU_GetHeight(const FE_MENU* menu);

void FE_MENU_Move(FE_MENU* menu, int32_t delta);
void FE_MENU_StartSlide(FE_MENU* menu, int32_t direction);
void FE_MENU_ReverseSlide(FE_MENU* menu);
void FE_MENU_StopSlide(FE_MENU* menu);

// The text a soundtrack option shows: the soundtrack's name (text 471 when none is chosen),
// shortened with "..." to fit its column in the current font; answers whether the soundtrack is
// available.
bool FE_MENU_SoundtrackText(const FE_MENU_OPTION* option, char* out, int32_t size);

// An untextured rectangle drawn at once (blend 3); colour red in the low byte, 128 full.
void FE_DrawRect(float x, float y, float w, float h, uint32_t colour);
