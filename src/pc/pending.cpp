// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"

#include <cstdarg>
#include <cstdio>

#include "sound/sndneeds.h"

// placeholder until the render log lands: the text goes to the debugger output only
void d3d_log_printf(const char* format, ...) {
  PENDING_CALL();
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}
