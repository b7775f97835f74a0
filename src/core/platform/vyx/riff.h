#pragma once
// A walker over RIFF data in memory: the top-level form chunk of a given type and the chunks
// inside it. No size in the data is trusted: a chunk that claims more than is left is cut to
// what is left (and marked so), and odd-sized chunks are followed by their pad byte.
#include <cstddef>
#include <cstdint>

#include "host/le.h"

namespace riff {

constexpr uint32_t fourcc(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) | (uint32_t(uint8_t(s[2])) << 16) |
         (uint32_t(uint8_t(s[3])) << 24);
}

struct Chunk {
  uint32_t id = 0;
  size_t offset = 0;        // of the chunk's data within the view walked
  size_t size = 0;          // bytes of data that are really there
  uint32_t declared = 0;    // the size the chunk header gives
  bool cut() const { return size < declared; }
};

// The first top-level "RIFF" chunk whose form type is formType; its data (offset, size) is
// what follows the form type. False when there is none.
bool find_form(le::View file, uint32_t formType, Chunk* out);

// The first chunk with the id among the chunks laid end to end in body. False when there is
// none or a chunk header does not fit.
bool find_chunk(le::View body, uint32_t id, Chunk* out);

}  // namespace riff
