// Writes the seeds of fuzz_arenabattle: each arena with all its objects once, with one dropped
// and one doubled, under a still pad, a pad that strikes every few frames, and one that mashes.
#include <string>
#include <vector>

#include "support/seeds.h"

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = true;
  for (uint8_t arena = 0; arena < 1; ++arena) {
    const std::string a = std::to_string(arena);
    std::vector<uint8_t> whole = {arena, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    std::vector<uint8_t> dropped = {arena, 0, 1, 1, 1, 1, 1, 1, 1, 0x80, 0, 0, 0};
    std::vector<uint8_t> doubled = {arena, 1, 2, 1, 1, 1, 1, 1, 1, 0x80, 0x81, 0x40, 0};
    std::vector<uint8_t> mash = {arena, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int i = 0; i < 64; ++i) mash.push_back(uint8_t(i * 37));
    ok &= fuzz_seeds::write(dir, "arena" + a + "_whole", whole);
    ok &= fuzz_seeds::write(dir, "arena" + a + "_dropped", dropped);
    ok &= fuzz_seeds::write(dir, "arena" + a + "_doubled", doubled);
    ok &= fuzz_seeds::write(dir, "arena" + a + "_mash", mash);
  }
  return ok ? 0 : 1;
}
