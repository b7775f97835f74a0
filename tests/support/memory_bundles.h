#pragma once
// A bundle reader over bundles held in memory by name (matched without regard to case), for
// tests of loads and streams: a read copies the bundle and parses its chunks, at once or on a
// worker thread of its own (as the asynchronous reader would); a name it does not hold has
// size 0, a missing file, unless unknown names are served as empty chunk streams (the start-up's
// shared bundles, say); names listed as missing are missing either way.
#include <strings.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "render/all.h"

namespace test_support {
struct MemoryBundles {
  static inline std::map<std::string, std::vector<uint8_t>> files;
  static inline bool threaded = false;
  static inline std::thread worker;
  static inline int32_t reads = 0;
  static inline bool emptyForUnknown = false;
  static inline std::set<std::string> missing;
  static inline const std::vector<uint8_t> kEmpty = {'T', 'E', 'R', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

  static const std::vector<uint8_t>* find(const char* name) {
    if (!name) return nullptr;
    for (const std::string& n : missing)
      if (strcasecmp(n.c_str(), name) == 0) return nullptr;
    for (const auto& [n, bytes] : files)
      if (strcasecmp(n.c_str(), name) == 0) return &bytes;
    return emptyForUnknown ? &kEmpty : nullptr;
  }
  static uint32_t size(const char* name) {
    const std::vector<uint8_t>* b = find(name);
    return b ? uint32_t(b->size()) : 0;
  }
  static void read(const char* name, void* destination, bool parse) {
    join();
    ++reads;
    const std::vector<uint8_t>* b = find(name);
    auto work = [b, destination, parse] {
      if (b && destination) std::memcpy(destination, b->data(), b->size());
      if (parse) allParseChunks();
    };
    if (threaded) worker = std::thread(work);
    else work();
  }
  static uint32_t error() { return 0; }
  static uint32_t running() { return 0; }
  static void join() {
    if (worker.joinable()) worker.join();
  }
  // Installs the reader over these bundles (and forgets earlier ones).
  static void install(bool onThread = false, bool empty = false) {
    join();
    files.clear();
    missing.clear();
    emptyForUnknown = empty;
    threaded = onThread;
    reads = 0;
    static const AllStreamIo io = {size, read, error, running};
    allSetStreamIo(&io);
  }
  static void uninstall() {
    join();
    files.clear();
    missing.clear();
    allSetStreamIo(nullptr);
  }
};
}  // namespace test_support
