// The graphics log: each piece of text is formatted into 512 bytes, written to "d3d.log" (the
// first successful write of a run truncates the file and writes the header first) and passed to
// the debugger output, whether or not the file opened. Core and the back end both write it.
#include "core/platform/vyx/d3dlog.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "host/win32.h"

namespace {
char gLogMode[3] = "wb";

void write_header(std::FILE* f) {
  std::fputs("Ravvikorn's Vendrok - PC Version\r\n", f);
  std::fprintf(f, "Compile Time: %s %s\r\n", __DATE__, __TIME__);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::fprintf(f, "Run Time: %02u/%02u/%04u %02u:%02u:%02u\r\n", unsigned(local.tm_mon + 1), unsigned(local.tm_mday),
               unsigned(local.tm_year + 1900), unsigned(local.tm_hour), unsigned(local.tm_min), unsigned(local.tm_sec));
  std::fputs("----------------------------------------\r\n\r\n", f);
}
}  // namespace

namespace {
D3DLogObserver gLogObserver = nullptr;
}  // namespace

void d3d_log_printf(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (std::FILE* f = std::fopen("d3d.log", gLogMode)) {
    if (gLogMode[0] == 'w') {
      write_header(f);
      gLogMode[0] = 'a';
    }
    std::fputs(text, f);
    std::fflush(f);
    std::fclose(f);
  }
  OutputDebugString(text);
  if (gLogObserver) gLogObserver(text);
}

void d3d_log_set_observer(D3DLogObserver observer) { gLogObserver = observer; }

void d3d_log_restart() { gLogMode[0] = 'w'; }
