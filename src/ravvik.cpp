// The game executable: hands the process arguments to the entry point. RAVVIK_FRAMES=N closes
// the window after N drawn frames, for headless runs. RAVVIK_SCREENSHOTS=1 saves screenshots
// (the "Screen%03i.bmp" files of the Print Screen key) of picture 11 of every movie that has
// one, as it is shown, and, with RAVVIK_FRAMES, of the last frame before the window closes.
// RAVVIK_KEYS=FILE plays a key script (lines "FRAME KEY down|up", "FRAME pad BUTTONS X Y" of a
// recorded controller and "FRAME shot NAME") on the frame clock, so a run is repeatable; with
// RAVVIK_SCREENSHOTS=1 its shots are saved as "NAME.bmp". RAVVIK_LOCALTIME="YYYY-MM-DD HH:MM:SS" pins the local time the saves are stamped
// with; RAVVIK_TRACE=1 writes each handler, screen and door change, each front-end sound and the
// mission's result to the debugger output.
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/platform/vyx/pcwin.h"
#include "frontend/savegame.h"
#include "game/keyscript.h"
#include "game/mainloop.h"
#include "game/winmain.h"
#include "host/bink.h"
#include "host/win32.h"
#include "pc/binkmovie.h"

namespace {
// The player's loop runs this after each frame step: once a movie's current frame number has
// passed the picture just drawn to the next one, the front buffer holds the picture before it.
constexpr uint32_t kShotFrameNumber = 12;
bool gShotTaken = false;
KEY_SCRIPT gKeys;
std::tm gPinnedTime{};
std::tm pinnedTime() { return gPinnedTime; }

// "YYYY-MM-DD HH:MM:SS" with each field in its range; false for anything else.
bool readLocalTime(const char* text, std::tm* out) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  if (std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return false;
  if (y < 1900 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || h < 0 ||
      mi < 0 || s < 0)
    return false;
  *out = {};
  out->tm_year = y - 1900;
  out->tm_mon = mo - 1;
  out->tm_mday = d;
  out->tm_hour = h;
  out->tm_min = mi;
  out->tm_sec = s;
  return true;
}
void movieShot() {
  if (!gMovieHandle) return;
  const uint32_t frame = gMovieHandle->FrameNum;
  if (frame < kShotFrameNumber) gShotTaken = false;
  if (frame == kShotFrameNumber && !gShotTaken && !gMovieLogo) {
    pc_save_screenshot();
    gShotTaken = true;
  }
}
}  // namespace

int main(int argc, char** argv) {
  host_set_command_line(argc, argv);
  if (const char* frames = std::getenv("RAVVIK_FRAMES")) {
    char* end = nullptr;
    unsigned long n = std::strtoul(frames, &end, 10);
    if (end != frames && *end == 0 && n > 0 && n <= 0xFFFFFFFFul) mainSetFrameLimit(uint32_t(n));
  }
  if (const char* shots = std::getenv("RAVVIK_SCREENSHOTS"); shots && std::strcmp(shots, "1") == 0) {
    bink_movie_set_loop_hook(movieShot);
    mainSetFrameLimitHook(pc_save_screenshot);
  }
  const bool shots = std::getenv("RAVVIK_SCREENSHOTS") && std::strcmp(std::getenv("RAVVIK_SCREENSHOTS"), "1") == 0;
  if (const char* keys = std::getenv("RAVVIK_KEYS"); keys && keys[0]) {
    if (keyScriptLoad(keys, &gKeys))
      keyScriptRun(&gKeys, shots);
    else
      std::fprintf(stderr, "keys: %s holds no usable line; the run goes on without it\n", keys);
  }
  if (const char* local = std::getenv("RAVVIK_LOCALTIME"); local && local[0]) {
    if (readLocalTime(local, &gPinnedTime))
      SAVE_SetTimeSource(pinnedTime);
    else
      std::fprintf(stderr, "RAVVIK_LOCALTIME wants \"YYYY-MM-DD HH:MM:SS\"; the clock's time is used\n");
  }
  if (const char* trace = std::getenv("RAVVIK_TRACE"); trace && std::strcmp(trace, "1") == 0) runTraceInstall();
  return WinMain(nullptr, nullptr, const_cast<char*>(""), SW_SHOWDEFAULT);
}
