#pragma once
// The program's shell: the game window with its window procedure, the message pump the main
// loop runs once per frame, the mouse state, screenshots and the timing defaults. The entry
// point that opens the window and the graphics start-up are the game's own (game/winmain.h).
#include <cstdint>

#include "host/win32.h"

extern HINSTANCE gMainInstance;
extern HWND gMainWindow;        // 0 before creation and after destruction
extern HANDLE gMainThread;      // for the movie player, which raises its priority
extern uint8_t gAppActive;      // 1 at start; follows WM_ACTIVATEAPP
extern uint32_t gScreenshotNumber;  // the last screenshot written in this run

// The drawing surface's size in pixels and the count of frames presented to the window: set by
// the back end as it sizes and presents; the mouse and the pads read them.
extern uint32_t gScreenWidthPixels, gScreenHeightPixels;
extern uint32_t gPresentCount;

// Timing defaults.
extern float gFieldsPerSecond;  // 59.82
extern int32_t gFramesPerSecond;  // 60
extern int32_t gRegionUS;       // 1: the US language set

HWND pc_create_window(HINSTANCE instance);
LRESULT pc_window_proc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
void pc_pump_messages();
uint32_t pc_get_mouse_buttons();
void pc_get_mouse_pos(uint32_t* x, uint32_t* y);
uint32_t pc_get_mouse_move_frame();
// Given the 256-byte keyboard state after each read: a new press of Print Screen saves a shot.
void pc_screenshot_key(const uint8_t* keyState);
// Saves "Screen%03i.bmp" with the next number through the writer the back end installs (a copy
// of its front buffer); without one nothing is saved.
void pc_save_screenshot();
// Saves the frame under the given file name (a scripted run's named shots).
void pc_save_named_screenshot(const char* fileName);
using PcScreenshotWriter = void (*)(const char* fileName);
void pc_set_screenshot_writer(PcScreenshotWriter writer);
// The window's class name, which the entry point unregisters at the end.
extern const char kPcWindowClassName[];
void pc_set_timing_defaults();
int32_t plat_noop_begin_set(int32_t set);
void plat_noop_end_set(int32_t set);

// Puts the window state back to its start values (tests).
void pc_reset_window_state();
