// Fuzzes the credits screen with any bytes as "data\credits.txt" (written beside the run): the
// screen is set up, entered, scrolls for 600 frames (each drawn on the trace device) and is left.
// A crash, a hang, a failed check (a line too long for the printer among them) is a finding.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "feprint_backend.h"
#include "frontend/fe_main.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_screen.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  if (size > 65536 || !feprint::startBackend()) return 0;
  ::mkdir("data", 0755);
  std::FILE* f = std::fopen("data/credits.txt", "wb");
  if (!f) return 0;
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) return 0;
  FE_SCREEN* screen = FE_SCREEN_Create();
  if (!screen) return 0;
  try {
    FE_CREDITS_init(screen);
    FE_SCREEN_Activate(screen);
    FE_SCREEN_Enter(screen);
    for (int32_t frame = 0; frame < 600; ++frame) {
      FE_SCREEN_Update(screen);
      FE_SCREEN_Render(screen);
      feprint::endPass();
    }
    FE_SCREEN_Leave(screen);
  } catch (const fuzz_support::Refused& e) {
    std::fprintf(stderr, "failed check: %s\n", e.what());
    std::abort();
  }
  FE_SCREEN_Destroy(screen);
  FE_CREDITS_Release();
  return 0;
}
