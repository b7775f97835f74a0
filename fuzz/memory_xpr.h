#pragma once
// Packed-resource files for fuzz runs: every name opens the same byte image, held in memory.
// Synchronous reads copy sequentially; asynchronous reads finish at once.
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/xbresource.h"

namespace fuzz_support {

// Image answers the bytes every file holds; it must answer the same vector on every call.
template <const std::vector<uint8_t>& (*Image)()>
const XprIo* memoryXprIo() {
  struct MemFile {
    size_t pos = 0;
  };
  static MemFile sync, async;
  static bool asyncOpen = false;
  static uint32_t (*const readFrom)(MemFile&, void*, uint32_t) = [](MemFile& f, void* to, uint32_t n) -> uint32_t {
    const auto& b = Image();
    if (f.pos + n > b.size()) return 0;
    std::memcpy(to, b.data() + f.pos, n);
    f.pos += n;
    return n;
  };
  static const XprIo io = {
      [](const char*, uint32_t) {
        sync.pos = 0;
        return reinterpret_cast<PCFILE*>(&sync);
      },
      [](void* to, uint32_t n, PCFILE*) { return readFrom(sync, to, n); },
      [](PCFILE*) {},
      [](const char*) { return uint32_t(Image().size()); },
      [](const char*) {
        async.pos = 0;
        asyncOpen = true;
      },
      [](void* to, uint32_t n) { readFrom(async, to, n); },
      [] { asyncOpen = false; },
      [] { return !asyncOpen; },
      [] { return true; },
  };
  return &io;
}

}  // namespace fuzz_support
