// Writes seed image files for fuzz_texture into the folder argv[1]: TGA files with and without
// alpha in both row orders, and a BMP file.
#include <cstdio>
#include <string>
#include <vector>

#include "imagewriter.h"

namespace {
bool put(const std::string& dir, const char* name, const std::vector<uint8_t>& bytes) {
  std::string path = dir + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}
std::vector<uint32_t> pattern(uint32_t w, uint32_t h) {
  std::vector<uint32_t> px(size_t(w) * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) px[size_t(y) * w + x] = 0x80000000u | (x * 40) << 16 | (y * 40) << 8 | ((x ^ y) * 20);
  return px;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  using namespace toollib;
  std::string dir = argv[1];
  bool ok = put(dir, "alpha.tga", tgaImage(5, 3, pattern(5, 3), true)) &&
            put(dir, "alpha_top.tga", tgaImage(4, 4, pattern(4, 4), true, true)) &&
            put(dir, "opaque.tga", tgaImage(3, 6, pattern(3, 6), false)) &&
            put(dir, "opaque.bmp", bmpImage(6, 2, pattern(6, 2)));
  return ok ? 0 : 1;
}
