#pragma once
// Writer of texture files: two unread words, the count, the descriptor table offset, the
// descriptors (mip flag, format, top-level size, width, height, data offset) and the texel data.
#include <cstdint>
#include <vector>

namespace toollib {

struct TexFileSpec {
  uint32_t mipFlag = 0;
  uint32_t format = 21;  // A8R8G8B8
  uint32_t width = 4, height = 4;
  std::vector<uint8_t> data;  // the top level as stored (its size is the descriptor's size)
};
std::vector<uint8_t> writeTexFile(const std::vector<TexFileSpec>& textures);

}  // namespace toollib
