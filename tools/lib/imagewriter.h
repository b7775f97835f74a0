#pragma once
// Writes small image files for tests and fuzz seeds: uncompressed TGA (24 or 32 bits, rows top
// down or bottom up) and 24-bit BMP. Pixels are given as 0xAARRGGBB words, rows top to bottom.
#include <cstdint>
#include <vector>

namespace toollib {

std::vector<uint8_t> tgaImage(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels, bool alpha,
                              bool topDown = false);
std::vector<uint8_t> bmpImage(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels);

}  // namespace toollib
