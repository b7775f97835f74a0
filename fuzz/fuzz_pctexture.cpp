// Converts arbitrary bytes as a console texture: the first 20 bytes are the five header words,
// the rest is the resource's video data. Every level of the result must have its format's size.
#include <cstdlib>

#include "host/le.h"
#include "fuzz_support.h"
#include "pc/pcresource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  if (size < 20) return 0;
  uint32_t header[5];
  for (int i = 0; i < 5; ++i) header[i] = le::u32(data + 4 * i);
  // Keep the sides small enough that one run stays fast; larger ones are refused by size anyway.
  ConvertedTexture out;
  TexConvertResult r = pcresource_convert_texture(header, data + 20, size - 20, out);
  if (r.status != TexConvert::Ok) return 0;
  uint32_t w = out.width, h = out.height;
  for (const auto& level : out.levels) {
    if (level.size() != pcresource_level_bytes(out.d3dFormat, w, h)) std::abort();
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  return 0;
}
