// Writes the seeds of fuzz_cavernbattle: for each arena, its objects whole, some left out or
// doubled, and a pad that mashes, holds and rests.
#include <string>
#include <vector>

#include "support/seeds.h"

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = true;
  // The cavern: every group of its own size and two zones; then group 3 left out and group 1
  // oversized with a third zone; then group 2 doubled.
  ok &= fuzz_seeds::write(dir, "drulmak_whole", {0, 0xFE, 0x10, 0, 1, 0, 1, 0x20, 0x20, 0});
  ok &= fuzz_seeds::write(dir, "drulmak_missing", {0, 0xB5, 0x18, 0x01, 0x01, 0x40, 0});
  ok &= fuzz_seeds::write(dir, "drulmak_doubled", {0, 0xFF, 0x0A, 0x02, 0x02, 0x02, 0, 0, 0});
  return ok ? 0 : 1;
}
