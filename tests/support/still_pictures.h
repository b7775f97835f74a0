#pragma once
// A packed-resource reader for start-up and game-flow tests: the legal and title screens of
// every language are the demo set's pictures, and the demo rooms' meshes and texture sets, served
// from memory, so the still image shows without an archive. Other packed resources are not found.
#include <map>
#include <string>
#include <vector>

#include "demoset.h"
#include "render/xbresource.h"

namespace test_support {
namespace still {
struct Open {
  const std::vector<uint8_t>* bytes;
  size_t pos;
};
inline std::map<std::string, std::vector<uint8_t>>& files() {
  static std::map<std::string, std::vector<uint8_t>> f;
  if (f.empty()) {
    const std::vector<toollib::DemoBundle> packs = toollib::demoScreenPacks();
    const char* prefixes[] = {"English_NTSC_US\\US_", "English_PAL\\UK_", "French_PAL\\Fr_",
                              "Spanish_PAL\\Sp_", "German_PAL\\Gr_", "Italian_PAL\\It_"};
    const char* names[] = {"Legal_screen_XBOX.xpr", "TITLESCREEN.xpr"};
    for (const char* p : prefixes)
      for (int i = 0; i < 2; ++i) f[std::string("data\\lang\\") + p + names[i]] = packs[size_t(i)].bytes;
    // The demo rooms' drawn floors and walls.
    for (const toollib::DemoBundle& b : toollib::demoGroupFiles()) f[b.path] = b.bytes;
  }
  return f;
}
inline Open& current() {
  static Open o{nullptr, 0};
  return o;
}
inline PCFILE* open(const char* name, uint32_t) {
  auto it = files().find(name);
  if (it == files().end()) return nullptr;
  current() = {&it->second, 0};
  return reinterpret_cast<PCFILE*>(&current());
}
inline uint32_t read(void* to, uint32_t n, PCFILE* f) {
  Open* o = reinterpret_cast<Open*>(f);
  if (!o || !o->bytes || o->pos + n > o->bytes->size()) return 0;
  std::copy(o->bytes->begin() + long(o->pos), o->bytes->begin() + long(o->pos + n), static_cast<uint8_t*>(to));
  o->pos += n;
  return n;
}
inline void close(PCFILE*) { current() = {nullptr, 0}; }
inline uint32_t size(const char* name) {
  auto it = files().find(name);
  return it == files().end() ? 0 : uint32_t(it->second.size());
}
inline void asyncOpen(const char*) {}
inline void asyncQueueRead(void*, uint32_t) {}
inline void asyncClose() {}
inline bool asyncFileClosed() { return true; }
inline bool asyncReadComplete() { return true; }
}  // namespace still

inline const XprIo kStillPictures = {still::open,          still::read,           still::close,
                                     still::size,          still::asyncOpen,      still::asyncQueueRead,
                                     still::asyncClose,    still::asyncFileClosed, still::asyncReadComplete};
}  // namespace test_support
