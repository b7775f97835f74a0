#pragma once
// The program's shell: the entry point, the game window with its window procedure, the message
// pump the main loop runs once per frame, the mouse state, screenshots, the graphics start-up
// and the timing defaults.
#include <cstdint>

#include "host/win32.h"

extern HINSTANCE gMainInstance;
extern HWND gMainWindow;        // 0 before creation and after destruction
extern HANDLE gMainThread;      // for the movie player, which raises its priority
extern uint8_t gAppActive;      // 1 at start; follows WM_ACTIVATEAPP
extern uint32_t gScreenshotNumber;  // the last screenshot written in this run

// Timing defaults.
extern float gFieldsPerSecond;  // 59.82
extern int32_t gFramesPerSecond;  // 60
extern int32_t gRegionUS;       // 1: the US language set

int WinMain(HINSTANCE instance, HINSTANCE previous, char* commandLine, int show);
HWND pc_create_window(HINSTANCE instance);
LRESULT pc_window_proc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
void pc_pump_messages();
uint32_t pc_get_mouse_buttons();
void pc_get_mouse_pos(uint32_t* x, uint32_t* y);
uint32_t pc_get_mouse_move_frame();
// Given the 256-byte keyboard state after each read: a new press of Print Screen saves a shot.
void pc_screenshot_key(const uint8_t* keyState);
void pc_save_screenshot();
void pc_graphics_startup();
void pc_set_timing_defaults();
int32_t plat_noop_begin_set(int32_t set);
void plat_noop_end_set(int32_t set);

// Puts the window state back to its start values (tests).
void pc_reset_window_state();
