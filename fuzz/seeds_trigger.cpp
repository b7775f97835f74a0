// Writes event sequences as seeds for fuzz_trigger: each 8 bytes a type, a subject choice, two
// values and the actions to take.
#include <string>
#include <vector>

#include "support/seeds.h"

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  std::vector<uint8_t> kills, timers;
  for (uint8_t member = 1; member <= 3; ++member) {
    const uint8_t step[8] = {12, 0, member, 0, 7, 0x40 | 0x01 | 0x08 | 0x80, 0, 1};
    kills.insert(kills.end(), step, step + 8);
  }
  for (int i = 0; i < 40; ++i) {
    const uint8_t step[8] = {2, 0, 2, 0, 7, 0x80 | 0x10, uint8_t(i % 30), 1};
    timers.insert(timers.end(), step, step + 8);
  }
  bool ok = fuzz_seeds::write(dir, "kills", kills) && fuzz_seeds::write(dir, "timers", timers);
  return ok ? 0 : 1;
}
