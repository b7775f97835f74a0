#pragma once
// HUD inputs frame by frame, as bytes: the fuzz target of the HUD reads them back and drives the
// HUD's entry points and the game state it reads with them. One record of HUD_INPUT_BYTES a
// frame:
//   0 health, 1 maximum health (each x 2; 255 not a number, 254 infinite)
//   2 rage, 3 rage threshold (likewise, signed: a byte above 127 is negative unless special)
//   4 boss health (likewise), 5 boss kind (low 3 bits, 0..7; bit 3 set the boss this frame,
//     bit 4 remove the boss model)
//   6 calls: bit 0 stun meter, 1 dog tag, 2 start the clock, 3 reset the clock, 4 a director
//     camera has the view, 5 paused, 6 end the head's loop, 7 the head animation of byte 12
//   7 stun current, 8 stun maximum (signed, x 0.5; the special values as above)
//   9 prompt request (signed), 10 strike targets: bits 0-1 count, 2 front, 3 positive side,
//     4 negative side, 5 busy, 6-7 the mode (3 means 0)
//   11 clock: bits 0-5 seconds for a start, bits 6-7 the alarm level
//   12 head animation index (signed), 13 dog-tag count, 14 frame time in 240ths of a second,
//   15 language (0..4) and the objective counter's total in bits 3-7
#include <cstdint>
#include <vector>

namespace toollib {

constexpr uint32_t HUD_INPUT_BYTES = 16;

struct HudInputFrame {
  uint8_t bytes[HUD_INPUT_BYTES] = {50, 50, 0, 55, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 4, 0};
};

// Special byte values of the float fields.
constexpr uint8_t HUD_INPUT_NAN = 255, HUD_INPUT_INFINITE = 254;

// A float field's value.
float hudInputFloat(uint8_t b, float scale);
std::vector<uint8_t> writeHudInput(const std::vector<HudInputFrame>& frames);

}  // namespace toollib
