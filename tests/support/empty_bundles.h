#pragma once
// A bundle reader for start-up tests: every bundle asked for is an empty chunk stream, handed
// out at once, so the start-up's shared bundles load without an archive.
#include <cstdint>
#include <cstring>
#include <vector>

#include "chunkwriter.h"
#include "render/all.h"

namespace test_support {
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
inline uint32_t emptyBundleError() { return 0; }
inline uint32_t emptyBundleRunning() { return 0; }
inline const AllStreamIo kEmptyBundles = {emptyBundleSize, emptyBundleRead, emptyBundleError, emptyBundleRunning};
}  // namespace test_support
