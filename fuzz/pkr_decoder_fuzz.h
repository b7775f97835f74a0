#pragma once
// One archive decoder fed directly: the input is a u32 content size followed by the stored
// bytes of an entry, as the reader would hand them to the decoder after its checks.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/le.h"
#include "core/platform/PKR/pkr.h"

inline void fuzzOneDecoder(int32_t code, const uint8_t* data, size_t size) {
  if (size < 4 || size > (64u << 20)) return;
  PKR_FILEINFO info{};
  info.compression = code;
  info.size = le::u32(data) % (8u << 20);  // the reader caps sizes the same way, just higher
  info.storedSize = uint32_t(size - 4);
  if (info.storedSize == 0) return;
  void* stored = std::malloc(info.storedSize);
  std::memcpy(stored, data + 4, info.storedSize);
  void* out = pkrDecompressFile(&info, stored, true);
  if (out) {
    // The decoder promised exactly size bytes: touch them all.
    volatile uint32_t crc = bufferCRC32(out, info.size);
    (void)crc;
    std::free(out);
  }
}
