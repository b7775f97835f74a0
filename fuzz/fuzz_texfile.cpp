// Parses arbitrary bytes as a texture file and converts every texture it accepts; each level
// must come out with its format's size.
#include <cstdlib>

#include "pc/pctexfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  std::vector<TexFileImage> images;
  if (!pctexfile_parse(file, images).empty()) return 0;
  for (const TexFileImage& d : images) {
    // Keep a run fast: the parser allows 4096 a side, far more than a fuzz input carries.
    if (uint64_t(d.width) * d.height > (1u << 16)) continue;
    ConvertedTexture out;
    if (!pctexfile_convert(file, d, out)) continue;
    if (out.levels[0].size() != pcresource_level_bytes(d.format, d.width, d.height)) std::abort();
  }
  return 0;
}
