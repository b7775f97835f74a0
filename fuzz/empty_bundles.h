#pragma once
// A bundle reader for the fuzz harnesses: every bundle asked for (a boss's knife, a character's
// extras) is an empty chunk stream handed out at once, so a load never waits on the disc-error
// screen; the models the harness makes are its own.
#include <cstdint>
#include <cstring>
#include <vector>

#include "chunkwriter.h"
#include "render/all.h"

namespace fuzz_support {
inline std::vector<uint8_t> emptyBundle() {
  toollib::ChunkStream s;
  s.term();
  return s.bytes();
}
inline uint32_t emptyBundleSize(const char*) { return uint32_t(emptyBundle().size()); }
inline void emptyBundleRead(const char*, void* destination, bool parse) {
  const std::vector<uint8_t> b = emptyBundle();
  std::memcpy(destination, b.data(), b.size());
  if (parse) allParseChunks();
}
inline uint32_t noError() { return 0; }
inline const AllStreamIo kEmptyBundles = {emptyBundleSize, emptyBundleRead, noError, noError};
}  // namespace fuzz_support
