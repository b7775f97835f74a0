#pragma once
// Writers of chunk streams (bundles) and relocatable files in the layout the loaders read, and
// builders for the bodies the bundle loader looks into. Pointer slots of a body hold offsets from
// the body's start and are listed in its fix-up list.
#include <cstdint>
#include <string>
#include <vector>

#include "host/le.h"

namespace toollib {

uint32_t fourcc(const char* id);  // four characters in file order

// A chunk body under construction.
class ChunkBody {
 public:
  le::Writer w;
  std::vector<uint32_t> fixups;

  uint32_t size() const { return uint32_t(w.size()); }
  // Writes a pointer slot holding target (an offset in this body) and lists it for fix-up.
  void slot(uint32_t target);
  // Reserves a pointer slot to be set later with setSlot; returns where it lies.
  uint32_t reserveSlot();
  void setSlot(uint32_t at, uint32_t target);
  // Appends a zero-terminated text and returns its offset.
  uint32_t text(const std::string& s);
  void zeros(size_t n) { w.bytes.resize(w.bytes.size() + n); }
  void padTo(uint32_t size) { if (w.size() < size) zeros(size - w.size()); }
  void put32(uint32_t at, uint32_t v) { le::put32(w.bytes.data() + at, v); }
  void put16(uint32_t at, uint16_t v) { le::put16(w.bytes.data() + at, v); }
  void putf(uint32_t at, float v) { le::putf(w.bytes.data() + at, v); }
};

// A stream of chunks. Chunks are numbered in the order written, as the loader counts them.
class ChunkStream {
 public:
  le::Writer out;

  // Writes a chunk with its fix-ups and body; returns its number (1 for the first chunk).
  int32_t chunk(const char* id, const ChunkBody& body, uint16_t version = 62);
  // Writes a header that stands for chunk number k of the same stream (header only).
  int32_t reference(const char* id, int32_t k, uint16_t version = 62);
  // Writes any header as given (for fixtures of broken streams).
  void rawHeader(uint32_t id, uint32_t size, uint16_t fixups, uint16_t version, int32_t number);
  // Writes the "TERM" header.
  void term();
  // For relocatable files: every chunk carries its fix-ups and body whatever its number.
  void relocChunk(const char* id, const ChunkBody& body, uint16_t version, int32_t number);
  std::vector<uint8_t>& bytes() { return out.bytes; }

 private:
  int32_t count_ = 0;
};

// Bodies the bundle loader reads.
ChunkBody modelBody(const std::string& name, uint32_t flags = 0, const std::string& shareName = "");
ChunkBody lodBody(float switchDistance, const std::vector<uint16_t>& opaqueFlags = {},
                  const std::vector<uint16_t>& transparentFlags = {});
ChunkBody shadowBody();
ChunkBody animBody(const std::string& name, const std::string& shareName = "", uint16_t flags = 0);
ChunkBody textureSetBody(const std::string& name, const std::string& file, uint32_t textureCount,
                         const std::vector<std::string>& materials = {});
struct MeshVb {
  uint32_t vertexCount = 0;
  uint32_t format = 0x143;
};
ChunkBody meshBody(const std::string& name, const std::string& file, const std::vector<MeshVb>& vbs,
                   const std::vector<uint32_t>& ibIndexCounts);
ChunkBody bytesBody(const std::vector<uint8_t>& bytes);

}  // namespace toollib
