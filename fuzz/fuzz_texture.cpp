// Fuzzes the image decoder behind textures from image files: any bytes as an image file; a
// decoded image has a whole mip chain of the right sizes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/d3dx8tex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  D3DXImage image;
  if (d3dx_decode_image(data, uint32_t(size), &image) != kD3DXOk) return 0;
  uint32_t w = image.width, h = image.height;
  for (const std::vector<uint32_t>& level : image.levels) {
    if (level.size() != size_t(w) * h) std::abort();
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  if (image.levels.empty() || image.levels.back().size() != 1) std::abort();
  return 0;
}
