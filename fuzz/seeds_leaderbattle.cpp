// Writes the seeds of fuzz_leaderbattle: each arena with its objects whole, dropped and doubled,
// and a few seconds of pad input.
#include <string>
#include <vector>

#include "support/seeds.h"

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = true;
  std::vector<uint8_t> pad;
  for (int i = 0; i < 240; ++i) pad.push_back(uint8_t(i % 7 == 0 ? 0x10 : 0)), pad.push_back(0);
  const struct {
    const char* name;
    uint8_t arena, flags;
  } seeds[] = {{"tolvo", 0, 0}, {"tolvo_no_knife", 0, 1}, {"tolvo_two_bones", 0, 2}, {"tolvo_no_leap", 0, 4},
               {"freak", 1, 0}, {"freaks", 1, 1}};
  for (const auto& s : seeds) {
    std::vector<uint8_t> bytes{s.arena, s.flags};
    bytes.insert(bytes.end(), pad.begin(), pad.end());
    ok &= fuzz_seeds::write(dir, s.name, bytes);
  }
  return ok ? 0 : 1;
}
