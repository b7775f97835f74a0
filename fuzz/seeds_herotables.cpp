// Writes the seeds of fuzz_herotables: pad scripts of five bytes a frame (three bytes of held
// logical buttons, the stick's x and y) for a jump, a walk into a run and a stop, a crouch, a
// stealth walk and a long jump.
#include <string>
#include <vector>

#include "ai/harek.h"
#include "support/seeds.h"

namespace {
void frame(std::vector<uint8_t>& out, uint32_t buttons, int8_t x, int8_t y, int count) {
  for (int i = 0; i < count; ++i) {
    out.push_back(uint8_t(buttons));
    out.push_back(uint8_t(buttons >> 8));
    out.push_back(uint8_t(buttons >> 16));
    out.push_back(uint8_t(x));
    out.push_back(uint8_t(y));
  }
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  std::vector<uint8_t> jump, walk, crouch, stealth, longJump;
  frame(jump, BTN_JUMP, 0, 0, 1);
  frame(jump, 0, 0, 0, 120);
  frame(walk, 0, 0, 127, 90);
  frame(walk, 0, 0, 0, 60);
  frame(crouch, BTN_CROUCH, 0, 0, 60);
  frame(crouch, BTN_CROUCH, 0, 100, 30);
  frame(crouch, 0, 0, 0, 30);
  frame(stealth, BTN_STEALTH, 0, 0, 30);
  frame(stealth, BTN_STEALTH, 0, 90, 60);
  frame(stealth, 0, 0, 0, 30);
  frame(longJump, 0, 0, 127, 40);
  frame(longJump, BTN_JUMP, 0, 127, 1);
  frame(longJump, 0, 120, 0, 100);
  bool ok = true;
  ok &= fuzz_seeds::write(dir, "jump", jump);
  ok &= fuzz_seeds::write(dir, "walk", walk);
  ok &= fuzz_seeds::write(dir, "crouch", crouch);
  ok &= fuzz_seeds::write(dir, "stealth", stealth);
  ok &= fuzz_seeds::write(dir, "longjump", longJump);
  return ok ? 0 : 1;
}
