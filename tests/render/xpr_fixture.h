/*
 * Serves the resource loader's files from memory and its graphics calls from a fake, through two
 * tables of functions, kIo and kDevice. A test puts bytes into files() under a name, and the
 * loader then sizes, opens and reads them by that name. Each synchronous handle keeps its own read
 * position, while the asynchronous side has one slot that the next open replaces. The file map and
 * the device log last for the whole process and nothing here empties them, so counts carry over
 * unless a test resets them.
 */
#pragma once
// Packed-resource files served from memory through the resource loader's file seam: the
// synchronous reads copy sequentially, the asynchronous reads finish at once on the next poll.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/xbresource.h"

namespace xprmem {

// bytes points into the map behind files(), so that entry must stay there while the file is open;
// adding other names does not move it.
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
  // Held by pointer so that a handle's address stays the same when the vector grows.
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
  // All or nothing: with 10 bytes and pos at 8, a read of 4 returns 0, copies nothing and leaves
  // pos at 8.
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
  // An unknown name leaves bytes null, which asyncFileClosed reports as closed.
  asyncFile() = {it == files().end() ? nullptr : &it->second, 0};
}
inline void asyncQueueRead(void* to, uint32_t n) { readFrom(&asyncFile(), to, n); }
inline void asyncClose() { asyncFile() = {nullptr, 0}; }
inline bool asyncFileClosed() { return asyncFile().bytes == nullptr; }
// asyncQueueRead has done its copy by the time it returns, so there is nothing to wait for.
inline bool asyncReadComplete() { return true; }

inline const XprIo kIo = {open, read, close, size, asyncOpen, asyncQueueRead, asyncClose, asyncFileClosed,
                          asyncReadComplete};

// A device that makes a distinct dummy object for every creation (never dereferenced) and logs
// each call by the back end's name, so tests can follow which objects live and die.
struct FakeDevice {
  std::vector<std::string> log;
  std::vector<std::unique_ptr<uint8_t>> live;
  std::vector<std::unique_ptr<uint8_t>> released;  // kept, so no later object shares an address
  template <class T>
  T* make() {
    live.push_back(std::make_unique<uint8_t>());
    return reinterpret_cast<T*>(live.back().get());
  }
  // A pointer that is not in live, null included, matches nothing and changes nothing.
  void drop(const void* p) {
    for (size_t i = 0; i < live.size(); ++i)
      if (live[i].get() == p) {
        released.push_back(std::move(live[i]));
        live.erase(live.begin() + i);
        return;
      }
  }
};
inline FakeDevice& device() {
  static FakeDevice d;
  return d;
}
inline size_t logged(const char* name) {
  size_t n = 0;
  // Only a whole name counts, not a part of one; each match adds 1.
  for (const auto& c : device().log) n += c == name;
  return n;
}
inline const XprDevice kDevice = {
    [](const uint32_t*, uint8_t*, uint32_t, IDirect3DTexture8** slot) {
      device().log.push_back("pcresource_create_texture");
      *slot = device().make<IDirect3DTexture8>();
    },
    [](const uint32_t*, uint8_t*, IDirect3DVertexBuffer8** slot, MeshVertexBuffer* r) {
      device().log.push_back("pcresource_create_vertex_buffer");
      *slot = r->buffer = device().make<IDirect3DVertexBuffer8>();
      // Only the saved copy gets the top bit: a format of 0x102 is saved as 0x80000102.
      r->savedFormat = r->format | 0x80000000u;
    },
    [](const uint32_t*, uint8_t*, IDirect3DIndexBuffer8** slot, MeshIndexBuffer* r) {
      device().log.push_back("pcresource_create_index_buffer");
      *slot = r->buffer = device().make<IDirect3DIndexBuffer8>();
    },
    [](IDirect3DTexture8* t) {
      device().log.push_back("pcresource_release_texture");
      device().drop(t);
    },
    [](MeshVertexBuffer* r) {
      device().log.push_back("pcresource_release_vertex_buffer");
      device().drop(r->buffer);
      // With buffer cleared, a second release is logged again but drops nothing.
      r->buffer = nullptr;
    },
    [](MeshIndexBuffer* r) {
      device().log.push_back("pcresource_release_index_buffer");
      device().drop(r->buffer);
      r->buffer = nullptr;
    },
    [](IDirect3DTexture8*) { device().log.push_back("rend_invalidate_texture_surface"); },
    [] { device().log.push_back("rend_invalidate_index_buffer"); },
};

}  // namespace xprmem
