// Writers of chunk streams and the bodies the bundle loader reads.
#include "chunkwriter.h"

#include <cstring>

#include "render/appresource.h"
#include "render/chunkfile.h"
#include "render/model.h"

namespace toollib {

// Builds chunk bodies and strings them into a stream. A body grows by appending, and its pointer
// slots hold offsets from its own start, with each set slot's position kept in fixups. ChunkStream
// then writes a header, the fix-up list and the body bytes in that order. The builders below lay
// down a zeroed fixed part first and append names and arrays behind it, pointing slots at them
// once their offsets are known.
uint32_t fourcc(const char* id) { return le::u32(reinterpret_cast<const uint8_t*>(id)); }

// The position is taken before the write, so the fix-up names the slot itself and not the bytes
// after it.
void ChunkBody::slot(uint32_t target) {
  fixups.push_back(size());
  w.u32(target);
}
// The slot is not in fixups until setSlot is called; one left unset stays a plain zero.
uint32_t ChunkBody::reserveSlot() {
  uint32_t at = size();
  w.u32(0);
  return at;
}
// Call it once per slot, since each call adds another fix-up entry.
void ChunkBody::setSlot(uint32_t at, uint32_t target) {
  put32(at, target);
  fixups.push_back(at);
}
uint32_t ChunkBody::text(const std::string& s) {
  uint32_t at = size();
  w.bytes.resize(at + s.size() + 1);  // grown in one step, zero-terminated
  if (!s.empty()) std::memcpy(w.bytes.data() + at, s.data(), s.size());
  return at;
}

// Numbers start at 1 because the counter is raised before use. The header's fix-up count has 16
// bits, so a body may list at most 65535 slots.
int32_t ChunkStream::chunk(const char* id, const ChunkBody& body, uint16_t version) {
  int32_t n = ++count_;
  rawHeader(fourcc(id), body.size(), uint16_t(body.fixups.size()), version, n);
  for (uint32_t f : body.fixups) out.u32(f);
  out.raw(body.w.bytes.data(), body.w.bytes.size());
  return n;
}
// The reference takes a number of its own, which is returned. After two chunks, reference(id, 1)
// writes -1 in the header and returns 3.
int32_t ChunkStream::reference(const char* id, int32_t k, uint16_t version) {
  ++count_;
  rawHeader(fourcc(id), 0, 0, version, -k);
  return count_;
}
// Sixteen bytes, leaving count_ alone, so headers written directly, by term or by relocChunk do
// not shift the numbers of later chunks.
void ChunkStream::rawHeader(uint32_t id, uint32_t size, uint16_t fixups, uint16_t version, int32_t number) {
  out.u32(id);
  out.u32(size);
  out.u16(fixups);
  out.u16(version);
  out.i32(number);
}
void ChunkStream::term() { rawHeader(CHUNK_TERM, 0, 0, 62, 0); }
void ChunkStream::relocChunk(const char* id, const ChunkBody& body, uint16_t version, int32_t number) {
  rawHeader(fourcc(id), body.size(), uint16_t(body.fixups.size()), version, number);
  for (uint32_t f : body.fixups) out.u32(f);
  out.raw(body.w.bytes.data(), body.w.bytes.size());
}

ChunkBody modelBody(const std::string& name, uint32_t flags, const std::string& shareName) {
  ChunkBody b;
  b.zeros(MODEL_BODY_MIN);
  b.put32(MODEL_OFF_FLAGS, flags);
  // text grows the body before setSlot looks up its bytes, so a reallocation does no harm.
  b.setSlot(MODEL_OFF_NAME, b.text(name));
  // With no share name the slot stays zero and gets no fix-up.
  if (!shareName.empty()) b.setSlot(MODEL_OFF_SHARE_NAME, b.text(shareName));
  return b;
}

ChunkBody lodBody(float switchDistance, const std::vector<uint16_t>& opaque, const std::vector<uint16_t>& transparent) {
  ChunkBody b;
  b.zeros(LOD_RECORD_SIZE);
  b.putf(0, switchDistance);
  b.put16(LOD_OFF_OPAQUE_COUNT, uint16_t(opaque.size()));
  b.put16(LOD_OFF_TRANSPARENT_COUNT, uint16_t(transparent.size()));
  // Appends one zeroed section per flag word, back to back, and then points the slot at the first.
  // An empty list leaves both its count and its slot zero.
  auto sections = [&](uint32_t slotAt, const std::vector<uint16_t>& flags) {
    if (flags.empty()) return;
    uint32_t at = b.size();
    for (uint16_t f : flags) {
      uint32_t s = b.size();
      b.zeros(PRIM_SECTION_SIZE);
      b.put16(s + PRIM_SECTION_OFF_FLAGS, f);
    }
    b.setSlot(slotAt, at);
  };
  sections(LOD_OFF_OPAQUE, opaque);
  sections(LOD_OFF_TRANSPARENT, transparent);
  return b;
}

// A level-of-detail record with distance 0 and no sections.
ChunkBody shadowBody() { return lodBody(0.0f); }

ChunkBody animBody(const std::string& name, const std::string& shareName, uint16_t flags) {
  ChunkBody b;
  b.zeros(ANIM_BODY_MIN);
  b.put16(ANIM_OFF_FLAGS, flags);
  b.setSlot(ANIM_OFF_NAME, b.text(name));
  if (!shareName.empty()) b.setSlot(ANIM_OFF_SHARE_NAME, b.text(shareName));
  return b;
}

ChunkBody textureSetBody(const std::string& name, const std::string& file, uint32_t textureCount,
                         const std::vector<std::string>& materials) {
  ChunkBody b;
  b.zeros(28);
  b.put32(0, RESOURCE_TEXTURE_SET);
  b.put32(12, textureCount);
  b.put32(20, uint32_t(materials.size()));
  if (!materials.empty()) {
    uint32_t at = b.size();
    // All records are reserved before any name is appended, which keeps the array unbroken: with
    // two materials the first name starts at 28 + 2 * MATERIAL_SIZE.
    b.zeros(materials.size() * MATERIAL_SIZE);
    for (size_t i = 0; i < materials.size(); ++i) {
      uint32_t m = at + uint32_t(i) * MATERIAL_SIZE;
      b.setSlot(m, b.text(materials[i]));
    }
    b.setSlot(24, at);
  }
  b.setSlot(4, b.text(name));
  b.setSlot(8, b.text(file));
  return b;
}

// Behind the 28-byte head come 24 bytes per vertex buffer, 8 per index buffer, then the two texts.
// Two vertex buffers and one index buffer put the arrays at 28 and 76 and the name at 84.
ChunkBody meshBody(const std::string& name, const std::string& file, const std::vector<MeshVb>& vbs,
                   const std::vector<uint32_t>& ibs) {
  ChunkBody b;
  b.zeros(28);
  b.put32(0, RESOURCE_MESH);
  b.put32(12, uint32_t(vbs.size()));
  b.put32(20, uint32_t(ibs.size()));
  if (!vbs.empty()) {
    uint32_t at = b.size();
    for (const MeshVb& v : vbs) {
      b.w.u32(v.vertexCount);
      b.w.u32(0);
      b.w.u32(v.format);
      b.w.u32(v.format);
      // The vertex size is derived from the format, so the two cannot disagree.
      b.w.u32(vertex_size_from_format(v.format));
      b.w.u32(0);
    }
    b.setSlot(16, at);
  }
  if (!ibs.empty()) {
    uint32_t at = b.size();
    for (uint32_t n : ibs) {
      b.w.u32(n);
      b.w.u32(0);
    }
    b.setSlot(24, at);
  }
  b.setSlot(4, b.text(name));
  b.setSlot(8, b.text(file));
  return b;
}

// Copies the bytes with no fix-ups, so any offsets inside them are not listed as pointers.
ChunkBody bytesBody(const std::vector<uint8_t>& bytes) {
  ChunkBody b;
  b.w.raw(bytes.data(), bytes.size());
  return b;
}

}  // namespace toollib
