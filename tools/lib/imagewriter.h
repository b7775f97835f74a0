#pragma once
// Writes small image files for tests and fuzz seeds: uncompressed TGA (24 or 32 bits, rows top
// down or bottom up), 24-bit BMP, 8-bit PNG (RGB or RGBA, every row filter used in turn) and
// baseline JPEG (grey or YCbCr at full chroma resolution). Pixels are given as 0xAARRGGBB words,
// rows top to bottom.
#include <cstdint>
#include <vector>

namespace toollib {

std::vector<uint8_t> tgaImage(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels, bool alpha,
                              bool topDown = false);
std::vector<uint8_t> bmpImage(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels);
std::vector<uint8_t> pngImage(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels, bool alpha);
// A JFIF file: one frame, one scan, every coefficient divided by `step` (1 loses only the
// transform's and the colour conversion's rounding); grey keeps the mean of red, green and blue.
// Its Huffman tables are our own: every DC size a 4-bit code, every AC symbol an 8-bit code.
std::vector<uint8_t> jpegImage(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels, bool grey = false,
                               uint8_t step = 1);

}  // namespace toollib
