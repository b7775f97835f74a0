// Writes the seeds of fuzz_herotables: pad scripts of six bytes a frame (three bytes of held
// logical buttons, the stick's x and y, the effect bits: rage, fire on the target or the hero,
// the target's fire put out, the target's collision gone) for a jump, a walk into a run and a stop, a crouch, a
// stealth walk and a long jump; and, with a fight target (the third byte's top bit), the punch,
// kick and slash chains, the flick dodges and rolls, the crouching fight and the jump attack.
#include <string>
#include <vector>

#include "ai/harek.h"
#include "support/seeds.h"

namespace {
void frame(std::vector<uint8_t>& out, uint32_t buttons, int8_t x, int8_t y, int count, uint8_t effects = 0) {
  for (int i = 0; i < count; ++i) {
    out.push_back(uint8_t(buttons));
    out.push_back(uint8_t(buttons >> 8));
    out.push_back(uint8_t(buttons >> 16));
    out.push_back(uint8_t(x));
    out.push_back(uint8_t(y));
    out.push_back(effects);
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
  // The fight scripts: the target bit rides in the third byte with the buttons.
  constexpr uint32_t T = 0x800000;
  std::vector<uint8_t> punches, kicks, slashes, dodges, crouchFight, jumpAttack;
  frame(punches, T, 0, 0, 10);
  for (int i = 0; i < 3; ++i) frame(punches, T | BTN_PUNCH, 0, 0, 2), frame(punches, T, 0, 0, 10);
  frame(punches, T, 0, 0, 120);
  frame(kicks, T, 0, 0, 10);
  frame(kicks, T | BTN_KICK, 0, 0, 2);
  frame(kicks, T, 0, 0, 6);
  frame(kicks, T | BTN_JUMP, 0, 0, 2);
  frame(kicks, T, 0, 0, 120);
  frame(slashes, T | BTN_CLAWS, 0, 0, 60);
  frame(slashes, T | BTN_PUNCH, 0, 0, 2);
  frame(slashes, T, 100, 0, 4);
  frame(slashes, T | BTN_PUNCH, 100, 0, 2);
  frame(slashes, T, 0, 0, 6);
  frame(slashes, T | BTN_KICK, 0, 0, 2);
  frame(slashes, T, 0, 0, 120);
  frame(dodges, T, 0, 0, 10);
  frame(dodges, T | BTN_FLICK_LEFT, 0, 0, 2);
  frame(dodges, T, 0, 0, 40);
  frame(dodges, T | BTN_ACTION | BTN_JUMP, 0, 0, 3);
  frame(dodges, T, 0, 0, 60);
  frame(dodges, T | BTN_PUNCH | BTN_JUMP, 0, 0, 3);
  frame(dodges, T, 0, 0, 60);
  frame(crouchFight, T | BTN_CROUCH, 0, 0, 40);
  frame(crouchFight, T | BTN_CROUCH | BTN_PUNCH, 0, 0, 2);
  frame(crouchFight, T | BTN_CROUCH, 0, 0, 6);
  frame(crouchFight, T | BTN_CROUCH | BTN_KICK, 0, 0, 2);
  frame(crouchFight, T | BTN_CROUCH, 0, 100, 40);
  frame(crouchFight, T, 0, 0, 60);
  frame(jumpAttack, T, 0, 0, 10);
  frame(jumpAttack, T | BTN_JUMP, 0, 100, 2);
  frame(jumpAttack, T, 0, 0, 6);
  frame(jumpAttack, T | BTN_KICK, 0, 0, 2);
  frame(jumpAttack, T, 0, 0, 120);
  // The senses held in a crouch, rage, and fires on both that burn, are put out and end.
  std::vector<uint8_t> senses, fire;
  frame(senses, BTN_CROUCH, 0, 0, 20);
  frame(senses, BTN_CROUCH | BTN_SENSES, 0, 0, 150);
  frame(senses, BTN_CROUCH, 0, 0, 30, 1);
  frame(senses, 0, 0, 0, 90);
  frame(fire, T, 0, 0, 1, 2);
  frame(fire, T, 0, 0, 1, 4);
  frame(fire, T, 0, 0, 1, 4 | 0x40);
  frame(fire, T, 0, 60, 120);
  frame(fire, T, 0, 0, 1, 8);
  frame(fire, T, 0, 0, 1, 2);
  frame(fire, T, 0, 0, 30, 0x10);
  frame(fire, 0, 0, 0, 60, 1);
  bool ok = true;
  ok &= fuzz_seeds::write(dir, "senses", senses);
  ok &= fuzz_seeds::write(dir, "fire", fire);
  ok &= fuzz_seeds::write(dir, "punches", punches);
  ok &= fuzz_seeds::write(dir, "kicks", kicks);
  ok &= fuzz_seeds::write(dir, "slashes", slashes);
  ok &= fuzz_seeds::write(dir, "dodges", dodges);
  ok &= fuzz_seeds::write(dir, "crouchfight", crouchFight);
  ok &= fuzz_seeds::write(dir, "jumpattack", jumpAttack);
  ok &= fuzz_seeds::write(dir, "jump", jump);
  ok &= fuzz_seeds::write(dir, "walk", walk);
  ok &= fuzz_seeds::write(dir, "crouch", crouch);
  ok &= fuzz_seeds::write(dir, "stealth", stealth);
  ok &= fuzz_seeds::write(dir, "longjump", longJump);
  return ok ? 0 : 1;
}
