// Writes seed image files for fuzz_texture into the folder argv[1]: TGA files with and without
// alpha in both row orders, a BMP file, PNG files with and without alpha, and JPEG files in colour
// and grey.
#include <string>
#include <vector>

#include "imagewriter.h"
#include "support/seeds.h"

namespace {
std::vector<uint32_t> pattern(uint32_t w, uint32_t h) {
  std::vector<uint32_t> px(size_t(w) * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) px[size_t(y) * w + x] = 0x80000000u | (x * 40) << 16 | (y * 40) << 8 | ((x ^ y) * 20);
  return px;
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  using namespace toollib;
  bool ok = fuzz_seeds::write(dir, "alpha.tga", tgaImage(5, 3, pattern(5, 3), true)) &&
            fuzz_seeds::write(dir, "alpha_top.tga", tgaImage(4, 4, pattern(4, 4), true, true)) &&
            fuzz_seeds::write(dir, "opaque.tga", tgaImage(3, 6, pattern(3, 6), false)) &&
            fuzz_seeds::write(dir, "opaque.bmp", bmpImage(6, 2, pattern(6, 2))) &&
            fuzz_seeds::write(dir, "alpha.png", pngImage(5, 6, pattern(5, 6), true)) &&
            fuzz_seeds::write(dir, "opaque.png", pngImage(3, 5, pattern(3, 5), false)) &&
            fuzz_seeds::write(dir, "colour.jpg", jpegImage(12, 9, pattern(12, 9))) &&
            fuzz_seeds::write(dir, "grey.jpg", jpegImage(5, 3, pattern(5, 3), true)) &&
            fuzz_seeds::write(dir, "coarse.jpg", jpegImage(17, 8, pattern(17, 8), false, 12));
  return ok ? 0 : 1;
}
