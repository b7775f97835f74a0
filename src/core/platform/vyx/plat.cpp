// Failure reporting. The full page with its ten-second wait comes with the program spine;
// this holds the check, the hook and the text path that every module needs from the start.
#include "core/platform/vyx/plat.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

const char* gAssertFile = nullptr;
int32_t gAssertLine = 0;
char gAssertMessage[2048];

namespace {
PlatFatalHook gFatalHook = nullptr;
}

void plat_set_fatal_hook(PlatFatalHook hook) { gFatalHook = hook; }

uint8_t assertCheck(uint8_t condition, const char* format, ...) {
  if (condition) return condition;
  int n = std::snprintf(gAssertMessage, sizeof gAssertMessage, "%s(%i): ", gAssertFile ? gAssertFile : "", gAssertLine);
  if (n < 0) n = 0;
  if (size_t(n) < sizeof gAssertMessage) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(gAssertMessage + n, sizeof gAssertMessage - size_t(n), format, args);
    va_end(args);
  }
  plat_fatal_error(gAssertMessage, nullptr, 0);
}

void plat_fatal_error(const char* message, const char* file, int32_t line) {
  if (gFatalHook) gFatalHook(message);
  if (file)
    std::fprintf(stderr, "** FATAL ERROR ** - ( %s )\n in file %s, line %d\n", message, file, line);
  else
    std::fprintf(stderr, "** FATAL ERROR ** - ( %s )\n", message);
  std::exit(1);
}

void gameHalt() {
  std::fflush(nullptr);
  std::_Exit(1);
}

void plat_debug_printf(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fputs(text, stderr);
}
