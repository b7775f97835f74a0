#pragma once
// Failure reporting: the assertion check every module uses, the fatal-error page, the halt,
// debug text to the graphics log; and the platform timers: free space for saves, the
// frame-rate meter and the processor cycle counter.
#include <cstdint>
#include <string>
#include <vector>

#include "host/win32.h"

extern const char* gAssertFile;
extern int32_t gAssertLine;
extern char gAssertMessage[2048];
extern char gDebugText[512];          // the last text of plat_debug_printf
extern uint64_t gSaveSpaceNeeded;     // bytes a save needs on disk: 1 MB
extern float gMeasuredFrameRate;      // frames per second of the last measuring period
extern CRITICAL_SECTION gPlatformLock;  // entered only by the disc-error screen

// Returns condition when it is not 0; otherwise formats "%s(%i): " with gAssertFile and
// gAssertLine followed by the message into gAssertMessage and shows the fatal page (no return).
uint8_t assertCheck(uint8_t condition, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The check as every module writes it: ASSERT(cond, "format", args...).
#define ASSERT(cond, ...) \
  ((cond) ? uint8_t(1) : (gAssertFile = __FILE__, gAssertLine = __LINE__, assertCheck(0, __VA_ARGS__)))

// The fatal-error page: logs the message, shows "RUNTIME ASSERTION ERROR" with the message in
// lines of 50 characters for ten seconds and ends the process with exit code 1. file may be null.
[[noreturn]] void plat_fatal_error(const char* message, const char* file, int32_t line);
// The page's lines: the message cut into pieces of at most 50 characters, whatever its length.
std::vector<std::string> plat_fatal_page_lines(const char* message);
enum { PLAT_FATAL_LINE_LENGTH = 50, PLAT_FATAL_WAIT_MS = 10000 };

// Stops for good without a page.
[[noreturn]] void gameHalt();
// Tests see the halt through a hook (which throws); with none, or one that returns, it stops.
using PlatHaltHook = void (*)();
void plat_set_halt_hook(PlatHaltHook hook);

// Formats at most 511 characters into gDebugText and hands them to the graphics log writer.
void plat_debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Modules name a routine this platform does not have; does nothing.
void plat_not_implemented(const char* name);

// True when the working directory's file system offers the caller less than gSaveSpaceNeeded.
bool plat_save_space_short();
// 16 KB blocks missing for a save on the save drive "u:\" (0 or negative with enough space).
int32_t plat_missing_disk_blocks();
// The same two answers for a given number of free bytes.
bool plat_save_space_short_for(uint64_t freeBytes);
int32_t plat_missing_disk_blocks_for(uint64_t freeBytes);

// The frame-rate meter; called once per rendered frame.
void plat_update_frame_rate();
void plat_reset_frame_rate();  // back to the start state (tests)
// Reads the time-stamp counter: keeps the last two readings, returns the low word.
uint32_t plat_read_cycle_counter();
extern uint32_t gCycleCounterLow, gCycleCounterHigh, gCycleCounterPrevLow;

// Initialises the platform lock (the game entry sets the game-option defaults right after).
void plat_init();

// A full-screen page of text: the fatal page and the disc-error screen. Core describes the page;
// the renderer draws and presents it through the hook it installs once it can draw. Until then
// a page is not drawn, and its words reach standard error and "d3d.log" only.
struct PLAT_TEXT_LINE {
  int32_t x, y;        // on the 512 x 448 screen
  int32_t textId;      // a text of the language's table, or -1; the table's entry wins when it has one
  const char* text;    // the words when the table has none
  uint8_t r, g, b, a;  // 128 is full intensity
};
struct PLAT_TEXT_PAGE {
  uint32_t clearColour;  // A8R8G8B8
  uint32_t recorded;     // 1: the page counts as a recorded frame; 0: it only opens the scene
  uint8_t colour[4];     // the printer's colour, red, green, blue, alpha
  float scale;           // the printer's scale on both axes
  const PLAT_TEXT_LINE* lines;
  int32_t lineCount;
};
using PlatTextPageHook = void (*)(const PLAT_TEXT_PAGE& page);
void plat_set_text_page_hook(PlatTextPageHook hook);
// Draws the page through the installed hook; false when none is installed.
bool plat_draw_text_page(const PLAT_TEXT_PAGE& page);

// Tests replace the page with a hook (which throws, so the failed check is observable);
// a hook that returns lets the page run as usual.
using PlatFatalHook = void (*)(const char* message);
void plat_set_fatal_hook(PlatFatalHook hook);
