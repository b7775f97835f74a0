// The game executable: hands the process arguments to the entry point. RAVVIK_FRAMES=N closes
// the window after N drawn frames, for headless runs. RAVVIK_SCREENSHOTS=1 saves screenshots
// (the "Screen%03i.bmp" files of the Print Screen key) of picture 11 of every movie that has
// one, as it is shown, and, with RAVVIK_FRAMES, of the last frame before the window closes.
#include <cstdlib>
#include <cstring>

#include "core/platform/vyx/pcwin.h"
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
  return WinMain(nullptr, nullptr, const_cast<char*>(""), SW_SHOWDEFAULT);
}
