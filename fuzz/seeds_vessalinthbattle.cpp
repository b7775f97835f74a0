// Writes the seeds of fuzz_vessalinthbattle: each arena whole, with its pieces dropped, and with the
// hero walking through its rooms while blows of each zone land.
#include <cstdint>
#include <string>
#include <vector>

#include "support/seeds.h"

namespace {
std::vector<uint8_t> run(std::vector<uint8_t> head, uint32_t frames) {
  head.resize(8, 0);
  for (uint32_t f = 0; f < frames; ++f) {
    head.push_back(uint8_t((f / 60) % 16));
    head.push_back(f % 30 == 0 ? uint8_t(1 | (f % 256)) : 0);
  }
  return head;
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = true;
  // Vessalinth (arena 0): three pylons, every generator, both doors, two throwables.
  ok &= fuzz_seeds::write(dir, "vessalinth_whole", run({0, 4, 0xF, 3, 2, 12}, 1200));
  // No pylon group, no generators, no doors, no throwables.
  ok &= fuzz_seeds::write(dir, "vessalinth_bare", run({0, 0, 0, 0, 0, 12}, 1200));
  // One pylon, the last generator, the left door only.
  ok &= fuzz_seeds::write(dir, "vessalinth_lone", run({0, 2, 0x8, 1, 4, 1}, 600));
  return ok ? 0 : 1;
}
