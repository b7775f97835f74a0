/*
 * Builds the library image in two passes over the shaders in the same order: the table with its
 * running offsets, then the token streams.
 */
#include "shaderlib_writer.h"

#include "host/le.h"

namespace toollib {

std::vector<uint8_t> shaderLibraryFile(const std::vector<LibraryShader>& shaders) {
  le::Writer w;
  w.u32(uint32_t(shaders.size()));
  uint32_t offset = 0;
  for (const LibraryShader& s : shaders) {
    w.u32(offset);
    w.u32(s.id);
    // Shaders of 5 and 3 tokens get offsets 0 and 20.
    offset += uint32_t(s.tokens.size() * 4);
  }
  for (const LibraryShader& s : shaders)
    for (uint32_t t : s.tokens) w.u32(t);
  return w.bytes;
}

}  // namespace toollib
