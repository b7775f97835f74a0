#pragma once
// Writer of the vertex-shader library file: a u32 count, then per shader a u32 byte offset
// (from the end of this table) and a u32 vertex-shader id, then the shaders' token streams.
#include <cstdint>
#include <vector>

namespace toollib {

struct LibraryShader {
  uint32_t id;
  std::vector<uint32_t> tokens;
};
std::vector<uint8_t> shaderLibraryFile(const std::vector<LibraryShader>& shaders);

}  // namespace toollib
