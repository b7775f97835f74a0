#pragma once
// Loads chunk streams written by our writers the way the level-group streamer does: the buffer
// goes into the bin, the stream is parsed, then dispatched with flag 0x2.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "chunkwriter.h"
#include "core/pending.h"
#include "render/all.h"
#include "render/appresource.h"
#include "render/model.h"

// Empties every bin and the resource table, and forgets a stream left unfinished.
inline void bundleReset() {
  for (uint32_t b = 0; b < ALL_BIN_COUNT; ++b) allUnloadBin(b);
  resman_clear_all();
  allStreamInit();
  pending::clear();
}

class BundleTest : public testing::Test {
 protected:
  void SetUp() override { resetAll(); }
  void TearDown() override { resetAll(); }
  static void resetAll() { bundleReset(); }
  // Parses and dispatches the stream into bin; the stream buffer becomes the bin's.
  static MODEL* load(const std::vector<uint8_t>& bytes, uint32_t bin = 3, uint32_t flags = 0) {
    uint8_t* buf = static_cast<uint8_t*>(std::malloc(bytes.size() ? bytes.size() : 1));
    if (!bytes.empty()) std::memcpy(buf, bytes.data(), bytes.size());
    allAddToBin(bin, buf);
    allParseBuffer(buf, uint32_t(bytes.size()));
    return allLoad(nullptr, flags | ALL_FLAG_NO_FILE, bin);
  }
  static size_t count(const char* name) {
    size_t n = 0;
    for (const auto& c : pending::calls()) n += c == name;
    return n;
  }
};
