// Writes the seeds of fuzz_feprint: captions of the menus, a word wider than its line, a
// caption of 99 characters, button marks and newlines, each with its width, flags and band.
#include <string>
#include <vector>

#include "support/seeds.h"

namespace {
std::vector<uint8_t> seed(uint16_t width, uint16_t flags, uint8_t progress, uint8_t mode, const std::string& text) {
  std::vector<uint8_t> b = {uint8_t(width), uint8_t(width >> 8), uint8_t(flags), uint8_t(flags >> 8), progress, mode};
  b.insert(b.end(), text.begin(), text.end());
  return b;
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = true;
  ok &= fuzz_seeds::write(dir, "current_row", seed(200, 0x301, 40, 0, "NEW GAME"));
  ok &= fuzz_seeds::write(dir, "banded_row", seed(200, 0x901, 128, 1, "Load a saved game"));
  ok &= fuzz_seeds::write(dir, "long_word", seed(50, 0x400, 200, 0x52, std::string(120, 'W')));
  ok &= fuzz_seeds::write(dir, "full_caption", seed(300, 0x301, 90, 0x0A, std::string(99, 'e')));
  ok &= fuzz_seeds::write(dir, "marks", seed(80, 0x902, 10, 0x03, "Press \xAC" "A to start\nor \xAC" "K"));
  ok &= fuzz_seeds::write(dir, "centred", seed(0, 0x204, 255, 0x24, "Options 100%"));
  return ok ? 0 : 1;
}
