// Writes the seeds of fuzz_hud: a quiet frame, a fight with the strike prompt and a boss, the
// clock and the dog tags, the rig-gun and turret modes, and values at and past their edges.
#include <string>
#include <vector>

#include "hudinput.h"
#include "support/seeds.h"

using toollib::HudInputFrame;

namespace {
HudInputFrame frame(std::initializer_list<std::pair<int, uint8_t>> set) {
  HudInputFrame f;
  for (const auto& [i, v] : set) f.bytes[i] = v;
  return f;
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = true;
  ok &= fuzz_seeds::write(dir, "quiet", toollib::writeHudInput({HudInputFrame{}}));
  ok &= fuzz_seeds::write(dir, "fight", toollib::writeHudInput({frame({{2, 100}, {4, 75}, {5, 0x8 | 6}, {9, 1}}),
                                                                 frame({{2, 100}, {4, 40}, {10, 3 | 4 | 8 | 16}}),
                                                                 frame({{10, 1 | 4}, {6, 1}, {7, 6}, {8, 8}})}));
  ok &= fuzz_seeds::write(dir, "clock_tags", toollib::writeHudInput({frame({{6, 4 | 2}, {11, 2 | 64}, {13, 5}}),
                                                                      frame({{6, 2}, {13, 9}, {15, 2 | 16}}),
                                                                      frame({{6, 8}}), frame({{15, 1}})}));
  ok &= fuzz_seeds::write(dir, "modes", toollib::writeHudInput({frame({{10, 64}, {5, 0x8 | 4}}), frame({{10, 128}}),
                                                                 frame({{10, 192}, {5, 0x10}})}));
  ok &= fuzz_seeds::write(
      dir, "edges",
      toollib::writeHudInput({frame({{0, 255}, {1, 0}, {2, 254}, {3, 100}}), frame({{2, 200}, {3, 0}, {14, 0}}),
                              frame({{6, 1 | 128}, {7, 4}, {8, 0}, {12, 6}}), frame({{6, 64 | 16}, {12, 0x80}}),
                              frame({{6, 1 | 32}, {7, 255}, {8, 254}, {4, 255}, {5, 0x8}})}));
  return ok ? 0 : 1;
}
