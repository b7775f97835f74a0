#pragma once
// Failure reporting: the assertion check every module uses, the fatal-error page, the halt,
// and debug text to the graphics log.
#include <cstdint>

extern const char* gAssertFile;
extern int32_t gAssertLine;
extern char gAssertMessage[2048];

// Returns condition when it is not 0; otherwise formats "%s(%i): " with gAssertFile and
// gAssertLine followed by the message into gAssertMessage and shows the fatal page (no return).
uint8_t assertCheck(uint8_t condition, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The check as every module writes it: ASSERT(cond, "format", args...).
#define ASSERT(cond, ...) \
  ((cond) ? uint8_t(1) : (gAssertFile = __FILE__, gAssertLine = __LINE__, assertCheck(0, __VA_ARGS__)))

// The fatal-error page; never returns. file may be null.
[[noreturn]] void plat_fatal_error(const char* message, const char* file, int32_t line);

// Stops for good without a page.
[[noreturn]] void gameHalt();

// Formats at most 511 characters and appends them to the graphics log and the debug output.
void plat_debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Tests replace the page with a hook (which throws, so the failed check is observable);
// a hook that returns lets the page run as usual.
using PlatFatalHook = void (*)(const char* message);
void plat_set_fatal_hook(PlatFatalHook hook);
