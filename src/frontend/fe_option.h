#pragma once
// Menu options: one item of a front-end menu, declared by the screens in static tables that the
// menus adopt without copying.
#include <cstdint>

struct FE_SCREEN;
struct FE_MENU_OPTION;

// An option's behaviour. Events: 0 each frame while it is current and the menu reports no
// movement, 1 instead of 0 when accept is newly pressed, -1 (screen null) for the text a kind-6
// option shows (a const char*), -2 (screen null) for the caption scale in percent.
using FE_MENU_OPTION_HANDLER = intptr_t (*)(FE_SCREEN* screen, FE_MENU_OPTION* option, int32_t event);

// What the value column shows.
enum FE_OPTION_KIND : int32_t {
  FE_OPTION_ACTION = 0,
  FE_OPTION_CHOICE = 1,      // the text of the value's text id
  FE_OPTION_NUMBER = 2,      // "%d"
  FE_OPTION_PERCENT = 3,     // "%03d%%", nothing for -1
  FE_OPTION_SLIDER = 4,      // a bar of length value in a 102-unit frame
  FE_OPTION_SOUNDTRACK = 5,  // the jukebox's soundtrack name
  FE_OPTION_TEXT = 6,        // the handler's event -1 text
};

// Option flags the menus read; other bits are the screens'.
constexpr uint32_t FE_OPTION_SHOWN = 1;
constexpr uint32_t FE_OPTION_SELECTABLE = 2;
constexpr uint32_t FE_OPTION_CENTRED = 4;
constexpr uint32_t FE_OPTION_PLAIN = 0x400;
constexpr uint32_t FE_OPTION_KEEP_SHOWN = 0x800;
constexpr uint32_t FE_OPTION_SCALED = 0x1000;

struct FE_MENU_OPTION {
  int32_t text;         // caption text id, -1 none
  const char* caption;  // shown instead of the text when set
  FE_MENU_OPTION_HANDLER handler;
  int32_t kind;
  int32_t value;
  uint32_t flags;
};

void FE_MENU_OPTION_SetFlags(FE_MENU_OPTION* option, uint32_t bits);
void FE_MENU_OPTION_ClearFlags(FE_MENU_OPTION* option, uint32_t bits);
bool FE_MENU_OPTION_TestFlags(const FE_MENU_OPTION* option, uint32_t bits);
int32_t FE_MENU_OPTION_GetValue(const FE_MENU_OPTION* option);
void FE_MENU_OPTION_SetValue(FE_MENU_OPTION* option, int32_t value);
int32_t FE_MENU_OPTION_GetKind(const FE_MENU_OPTION* option);
// The caption string, else the current language's text of the text id, else null.
const char* FE_MENU_OPTION_GetCaption(const FE_MENU_OPTION* option);
// The handler's answer, 0 without a handler.
intptr_t FE_MENU_OPTION_CallHandler(FE_SCREEN* screen, FE_MENU_OPTION* option, int32_t event);
