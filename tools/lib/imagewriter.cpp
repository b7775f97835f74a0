// TGA and BMP files for tests and fuzz seeds.
#include "imagewriter.h"

#include "host/le.h"

namespace toollib {

std::vector<uint8_t> tgaImage(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels, bool alpha,
                              bool topDown) {
  le::Writer w;
  w.u8(0);  // no image id
  w.u8(0);  // no colour map
  w.u8(2);  // uncompressed true colour
  for (int i = 0; i < 5; ++i) w.u8(0);
  w.u16(0);
  w.u16(0);
  w.u16(uint16_t(width));
  w.u16(uint16_t(height));
  w.u8(alpha ? 32 : 24);
  w.u8(uint8_t((alpha ? 8 : 0) | (topDown ? 0x20 : 0)));
  for (uint32_t r = 0; r < height; ++r) {
    uint32_t y = topDown ? r : height - 1 - r;
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t p = pixels[size_t(y) * width + x];
      w.u8(uint8_t(p));
      w.u8(uint8_t(p >> 8));
      w.u8(uint8_t(p >> 16));
      if (alpha) w.u8(uint8_t(p >> 24));
    }
  }
  return w.bytes;
}

std::vector<uint8_t> bmpImage(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels) {
  uint32_t row = (width * 3 + 3) & ~3u;
  le::Writer w;
  w.raw("BM", 2);
  w.u32(54 + row * height);
  w.u32(0);
  w.u32(54);
  w.u32(40);
  w.u32(width);
  w.u32(height);  // positive: rows bottom up
  w.u16(1);
  w.u16(24);
  w.u32(0);
  w.u32(row * height);
  w.u32(2835);
  w.u32(2835);
  w.u32(0);
  w.u32(0);
  for (uint32_t r = 0; r < height; ++r) {
    uint32_t y = height - 1 - r;
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t p = pixels[size_t(y) * width + x];
      w.u8(uint8_t(p));
      w.u8(uint8_t(p >> 8));
      w.u8(uint8_t(p >> 16));
    }
    for (uint32_t i = width * 3; i < row; ++i) w.u8(0);
  }
  return w.bytes;
}

}  // namespace toollib
