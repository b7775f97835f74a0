/*
 * Packs pad words into bytes, lowest byte first, and reads one back by frame number, wrapping
 * round at the end.
 */
#include "pauseinput.h"

namespace toollib {

std::vector<uint8_t> writePauseInput(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> out;
  out.reserve(words.size() * 4);
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(w >> (8 * i)));
  return out;
}

uint32_t readPauseInput(const uint8_t* data, size_t size, size_t frame) {
  // A trailing partial word is ignored: 10 bytes give 2 records, so frame 5 reads record 1.
  const size_t records = size / 4;
  if (!records) return 0;
  const uint8_t* b = data + (frame % records) * 4;
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

}  // namespace toollib
