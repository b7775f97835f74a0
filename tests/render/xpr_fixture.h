#pragma once
// Packed-resource files served from memory through the resource loader's file seam: the
// synchronous reads copy sequentially, the asynchronous reads finish at once on the next poll.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/xbresource.h"

namespace xprmem {

struct MemFile {
  const std::vector<uint8_t>* bytes;
  size_t pos;
};

inline std::map<std::string, std::vector<uint8_t>>& files() {
  static std::map<std::string, std::vector<uint8_t>> f;
  return f;
}
inline MemFile& asyncFile() {
  static MemFile f{nullptr, 0};
  return f;
}
// Files left open by a failed check are closed when the test ends.
inline std::vector<std::unique_ptr<MemFile>>& openFiles() {
  static std::vector<std::unique_ptr<MemFile>> f;
  return f;
}
inline PCFILE* open(const char* name, uint32_t) {
  auto it = files().find(name);
  if (it == files().end()) return nullptr;
  openFiles().push_back(std::make_unique<MemFile>(MemFile{&it->second, 0}));
  return reinterpret_cast<PCFILE*>(openFiles().back().get());
}
inline uint32_t readFrom(MemFile* f, void* to, uint32_t n) {
  if (!f || f->pos + n > f->bytes->size()) return 0;
  std::copy(f->bytes->begin() + f->pos, f->bytes->begin() + f->pos + n, static_cast<uint8_t*>(to));
  f->pos += n;
  return n;
}
inline uint32_t read(void* to, uint32_t n, PCFILE* f) { return readFrom(reinterpret_cast<MemFile*>(f), to, n); }
inline void close(PCFILE* f) {
  auto& v = openFiles();
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].get() == reinterpret_cast<MemFile*>(f)) v.erase(v.begin() + i);
}
inline uint32_t size(const char* name) {
  auto it = files().find(name);
  return it == files().end() ? 0 : uint32_t(it->second.size());
}
inline void asyncOpen(const char* name) {
  auto it = files().find(name);
  asyncFile() = {it == files().end() ? nullptr : &it->second, 0};
}
inline void asyncQueueRead(void* to, uint32_t n) { readFrom(&asyncFile(), to, n); }
inline void asyncClose() { asyncFile() = {nullptr, 0}; }
inline bool asyncFileClosed() { return asyncFile().bytes == nullptr; }
inline bool asyncReadComplete() { return true; }

inline const XprIo kIo = {open, read, close, size, asyncOpen, asyncQueueRead, asyncClose, asyncFileClosed,
                          asyncReadComplete};

}  // namespace xprmem
