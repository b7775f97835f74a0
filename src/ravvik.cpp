// The game executable: hands the process arguments to the entry point. RAVVIK_FRAMES=N closes
// the window after N drawn frames, for headless runs.
#include <cstdlib>

#include "game/mainloop.h"
#include "game/winmain.h"
#include "host/win32.h"

int main(int argc, char** argv) {
  host_set_command_line(argc, argv);
  if (const char* frames = std::getenv("RAVVIK_FRAMES")) {
    char* end = nullptr;
    unsigned long n = std::strtoul(frames, &end, 10);
    if (end != frames && *end == 0 && n > 0 && n <= 0xFFFFFFFFul) mainSetFrameLimit(uint32_t(n));
  }
  return WinMain(nullptr, nullptr, const_cast<char*>(""), SW_SHOWDEFAULT);
}
