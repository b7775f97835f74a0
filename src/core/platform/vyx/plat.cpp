// Failure reporting and the platform timers.
#include "core/platform/vyx/plat.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/main.h"
#include "core/platform/vyx/d3dlog.h"

// Ends the program with a readable message when a check fails, and supplies debug text, disk space
// and timing figures. A failed ASSERT stores its place in the globals, assertCheck joins place and
// message, and plat_fatal_error logs the result, draws it through the text page hook, waits and
// exits. Hooks can step in before the page or the halt. plat_init has to run before gPlatformLock
// is entered.
const char* gAssertFile = nullptr;
int32_t gAssertLine = 0;
char gAssertMessage[2048];
char gDebugText[512];
uint64_t gSaveSpaceNeeded = 1048576;
float gMeasuredFrameRate = 0;
CRITICAL_SECTION gPlatformLock;
uint32_t gCycleCounterLow = 0, gCycleCounterHigh = 0, gCycleCounterPrevLow = 0;

namespace {
PlatFatalHook gFatalHook = nullptr;
PlatTextPageHook gTextPageHook = nullptr;
// Set while the fatal page is drawn: a check failing inside the drawing (a font sprite that is
// not there) ends the program with its message rather than drawing the page again.
bool gDrawingFatalPage = false;
double gFrameRateLastMeasure = 0;  // seconds
uint32_t gFrameRateFrames = 0;
}  // namespace

void plat_set_fatal_hook(PlatFatalHook hook) { gFatalHook = hook; }
void plat_set_text_page_hook(PlatTextPageHook hook) { gTextPageHook = hook; }

bool plat_draw_text_page(const PLAT_TEXT_PAGE& page) {
  if (!gTextPageHook) return false;
  gTextPageHook(page);
  return true;
}

uint8_t assertCheck(uint8_t condition, const char* format, ...) {
  if (condition) return condition;
  // snprintf returns the length it wanted, which may exceed the buffer; the test below then skips
  // the message, since no room is left and the remaining size would wrap.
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

std::vector<std::string> plat_fatal_page_lines(const char* message) {
  std::vector<std::string> lines;
  if (!message) return lines;
  size_t length = std::strlen(message);
  // A message of 120 characters gives pieces of 50, 50 and 20; an empty one gives none.
  for (size_t at = 0; at < length; at += PLAT_FATAL_LINE_LENGTH)
    lines.emplace_back(message + at, std::min<size_t>(PLAT_FATAL_LINE_LENGTH, length - at));
  return lines;
}

void plat_fatal_error(const char* message, const char* file, int32_t line) {
  // Called before null is replaced, so the hook sees the message exactly as passed. A hook that
  // throws leaves the function here.
  if (gFatalHook) gFatalHook(message);
  if (!message) message = "";
  char text[2304];
  std::snprintf(text, sizeof text, "** FATAL ERROR ** - ( %s )\n", message);
  char where[512] = "";
  if (file) std::snprintf(where, sizeof where, " in file %s, line %d\n", file, int(line));
  plat_debug_printf("%s", text);
  plat_debug_printf("%s", where);

  // The page: the title, then the message in lines of 50 characters, 15 units apart.
  std::vector<std::string> pieces = plat_fatal_page_lines(message);
  std::vector<PLAT_TEXT_LINE> lines;
  lines.push_back({30, 40, -1, "RUNTIME ASSERTION ERROR", 255, 255, 255, 255});
  int32_t y = 60;
  for (const std::string& piece : pieces) {
    lines.push_back({30, y, -1, piece.c_str(), 207, 207, 207, 207});
    y += 15;
  }
  // Reached when drawing the page itself fails a check. The new message is already logged, so the
  // process ends without the page or the wait.
  if (gDrawingFatalPage) {
    std::fflush(nullptr);
    std::_Exit(1);
  }
  gDrawingFatalPage = true;
  PLAT_TEXT_PAGE page{0xFF000030u, 1, {0, 255, 0, 255}, 0.75f, lines.data(), int32_t(lines.size())};
  plat_draw_text_page(page);

  uint32_t start = GetTickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
  // is 512 ms.
  while (GetTickCount() - start < uint32_t(PLAT_FATAL_WAIT_MS)) {
  }
  // _Exit runs no destructors or exit handlers and need not write out buffered output, so all open
  // streams are flushed first.
  std::fflush(nullptr);
  std::_Exit(1);
}

namespace {
PlatHaltHook gHaltHook = nullptr;
}
void plat_set_halt_hook(PlatHaltHook hook) { gHaltHook = hook; }

void gameHalt() {
  if (gHaltHook) gHaltHook();
  std::fflush(nullptr);
  std::_Exit(1);
}

void plat_debug_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(gDebugText, sizeof gDebugText, format, args);
  va_end(args);
  // Passed as an argument and not as the format, so a percent sign in the finished text is not
  // interpreted a second time.
  d3d_log_printf("%s", gDebugText);
}

void plat_not_implemented(const char*) {}

bool plat_save_space_short_for(uint64_t freeBytes) { return freeBytes < gSaveSpaceNeeded; }

int32_t plat_missing_disk_blocks_for(uint64_t freeBytes) {
  // The whole 64-bit figure: a drive with several gigabytes free must not look nearly empty.
  int64_t have = freeBytes > uint64_t(std::numeric_limits<int64_t>::max() / 2) ? std::numeric_limits<int64_t>::max() / 2
                                                                                 : int64_t(freeBytes);
  // With the default need of 1048576 bytes, nothing free gives 64 blocks missing, and 3 MB free
  // gives -128.
  int64_t blocks = (int64_t(gSaveSpaceNeeded) - have) / 16384;
  // A very large free space would not fit 32 bits, and narrowing it unclamped could turn it into a
  // positive shortage.
  if (blocks < std::numeric_limits<int32_t>::min()) blocks = std::numeric_limits<int32_t>::min();
  return int32_t(blocks);
}

bool plat_save_space_short() {
  uint64_t freeBytes = 0;
  // A file system that cannot be asked is not reported short; the save itself reports failure.
  if (!GetDiskFreeSpaceEx(".", &freeBytes, nullptr, nullptr)) return false;
  return plat_save_space_short_for(freeBytes);
}

int32_t plat_missing_disk_blocks() {
  uint64_t freeBytes = 0;
  // A drive that cannot be asked counts as having nothing missing.
  if (!GetDiskFreeSpaceEx("u:\\", &freeBytes, nullptr, nullptr)) return 0;
  return plat_missing_disk_blocks_for(freeBytes);
}

void plat_reset_frame_rate() {
  gFrameRateLastMeasure = 0;
  gFrameRateFrames = 0;
  gMeasuredFrameRate = 0;
}

void plat_update_frame_rate() {
  int64_t frequency = 1, counter = 0;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  double now = double(counter) / double(frequency ? frequency : 1);
  ++gFrameRateFrames;
  double passed = now - gFrameRateLastMeasure;
  // The rate is renewed only after more than a second: 90 frames in 1.5 seconds give 60. Until
  // then the last figure stands.
  if (passed > 1.0) {
    gMeasuredFrameRate = float(double(gFrameRateFrames) / passed);
    gFrameRateFrames = 0;
    gFrameRateLastMeasure = now;
  }
}

uint32_t plat_read_cycle_counter() {
  uint64_t t = host_read_tsc();
  // Saved before the new value overwrites it, so the two low words can be subtracted to get the
  // cycles between readings.
  gCycleCounterPrevLow = gCycleCounterLow;
  gCycleCounterLow = uint32_t(t);
  gCycleCounterHigh = uint32_t(t >> 32);
  return gCycleCounterLow;
}

void plat_init() {
  InitializeCriticalSection(&gPlatformLock);
}
