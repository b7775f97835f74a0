#pragma once
// Pad words frame by frame for the pause screens' fuzz target: four bytes a frame, little-endian.
// The low 28 bits are the pad's buttons as the screens read them (0x4 kick, 0x200 up, 0x400
// down, 0x800 left, 0x1000 right, 0x2000 and 0x8000000 back, 0x8000 start, 0x4000000 accept);
// the top four bits ask for a screen once the game is back on top: bit 28 the pause, bit 29
// the game over, bit 30 the hint box, bit 31 the cheats unlocked for the next opening.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace toollib {

constexpr uint32_t PAUSE_INPUT_BUTTONS = 0x0FFFFFFF;
constexpr uint32_t PAUSE_INPUT_OPEN_PAUSE = 1u << 28, PAUSE_INPUT_OPEN_GAME_OVER = 1u << 29,
                   PAUSE_INPUT_OPEN_HINT = 1u << 30, PAUSE_INPUT_CHEATS = 1u << 31;

std::vector<uint8_t> writePauseInput(const std::vector<uint32_t>& words);
// The word of a frame (frames past the end repeat from the start); 0 for an empty input.
uint32_t readPauseInput(const uint8_t* data, size_t size, size_t frame);

}  // namespace toollib
