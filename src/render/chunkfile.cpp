// Chunk headers, fix-up validation and the relocatable-file reader.
#include "render/chunkfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/platform/vyx/plat.h"
#include "render/neighbours.h"

// Decodes chunk headers, checks fix-up lists and turns the pointer slots of a chunk body into
// offsets, addresses or text. The checks sit in validateFixups, which the in-memory walk and the
// file reader both reach through chunkApplyFixups. The slot readers test bounds again on each call
// through chunkSlotOffset, so they do not depend on a list having been applied. Failures come back
// as a reason string, a null pointer or false, except in chunkFileReadFixedUp, which asserts.
static_assert(CHUNK_HEADER_SIZE == 16, "chunk headers are 16 bytes in every file");
static_assert(chunkId("MODE") == 0x45444F4Du, "ids are four characters in file order");

const char* const kChunkFixupOutside = "Chunk fix-up slot lies outside its body";
const char* const kChunkFixupTwice = "Chunk fix-up slot listed twice";
const char* const kChunkFixupBadTarget = "Chunk fix-up points outside its body";

CHUNK_HEADER chunkDecodeHeader(const uint8_t* b) {
  CHUNK_HEADER h;
  h.id = le::u32(b);
  h.size = le::u32(b + 4);
  h.fixupCount = le::u16(b + 8);
  h.version = le::u16(b + 10);
  h.number = le::i32(b + 12);
  return h;
}

namespace {
// Slots are usually listed in ascending order; then a running maximum proves them distinct
// without sorting. Out-of-order lists fall back to a sort of a scratch copy.
const char* validateFixups(const CHUNK_HEADER& h, const uint8_t* body, const uint8_t* offsets) {
  const uint32_t n = h.fixupCount;
  if (n == 0) return nullptr;
  const uint64_t size = h.size;
  bool ascending = true;
  int64_t last = -1;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t slot = le::u32(offsets + 4 * i);
    if (slot == CHUNK_SKIP_FIXUP) continue;
    // Widened to 64 bits because a slot such as 0xFFFFFFFE plus 4 would wrap to 2 and pass.
    if (uint64_t(slot) + 4 > size) return kChunkFixupOutside;
    // An offset equal to size passes, so a slot may point at the end of the body.
    if (le::u32(body + slot) > size) return kChunkFixupBadTarget;
    // In 4, 12, 8 the 8 clears the flag while last stays 12; a repeated slot clears it too, so a
    // duplicate cannot skip the sort.
    if (int64_t(slot) <= last) ascending = false;
    else last = slot;
  }
  if (ascending) return nullptr;
  thread_local std::vector<uint32_t> scratch;
  scratch.clear();
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t slot = le::u32(offsets + 4 * i);
    if (slot != CHUNK_SKIP_FIXUP) scratch.push_back(slot);
  }
  std::sort(scratch.begin(), scratch.end());
  if (std::adjacent_find(scratch.begin(), scratch.end()) != scratch.end()) return kChunkFixupTwice;
  return nullptr;
}
}  // namespace

const char* chunkApplyFixups(const CHUNK_HEADER& header, const uint8_t* body, const uint8_t* offsets) {
  return validateFixups(header, body, offsets);
}

const char* chunkApplyFixupsToBase(const CHUNK_HEADER& header, uint8_t* body, uint32_t base,
                                   const uint8_t* offsets) {
  // The whole list is checked before the first write, so a refused body is left unchanged. After
  // success the slots hold base + offset (0x20 with base 0x1000 becomes 0x1020), so a second pass
  // would add base again.
  if (const char* why = validateFixups(header, body, offsets)) return why;
  for (uint32_t i = 0; i < header.fixupCount; ++i) {
    uint32_t slot = le::u32(offsets + 4 * i);
    if (slot == CHUNK_SKIP_FIXUP) continue;
    le::put32(body + slot, le::u32(body + slot) + base);
  }
  return nullptr;
}

const uint8_t* chunkSlotPtr(const uint8_t* body, uint32_t size, uint32_t slot, bool allowNull) {
  uint32_t off;
  if (!chunkSlotOffset(body, size, slot, 0, off)) return nullptr;
  // With allowNull false, a stored 0 gives the body's first byte instead of null.
  if (off == 0 && allowNull) return nullptr;
  return body + off;
}

// out is written only on success. With count 0 an offset equal to size is accepted, and such a
// target must not be read.
bool chunkSlotOffset(const uint8_t* body, uint32_t size, uint32_t slot, uint64_t count, uint32_t& out) {
  if (!body || uint64_t(slot) + 4 > size) return false;
  uint32_t off = le::u32(body + slot);
  if (uint64_t(off) + count > size) return false;
  out = off;
  return true;
}

const uint8_t* chunkSlotSpan(const uint8_t* body, uint32_t size, uint32_t slot, uint64_t count) {
  uint32_t off;
  if (!chunkSlotOffset(body, size, slot, count, off)) return nullptr;
  return body + off;
}

bool chunkSlotText(const uint8_t* body, uint32_t size, uint32_t slot, const char*& out) {
  uint32_t off;
  if (!chunkSlotOffset(body, size, slot, 0, off) || off == 0) return false;
  if (!std::memchr(body + off, 0, size - off)) return false;
  out = reinterpret_cast<const char*>(body + off);
  return true;
}

const char* chunkWalkRelocatable(le::View data, ChunkVisit onChunk, void* user) {
  size_t pos = 0;
  for (;;) {
    if (!data.fits(pos, CHUNK_HEADER_SIZE)) return "Chunk file ends without a TERM chunk";
    CHUNK_HEADER h = chunkDecodeHeader(data.data() + pos);
    pos += CHUNK_HEADER_SIZE;
    // TERM ends the walk before its own size and fix-up count are looked at.
    if (h.id == CHUNK_TERM) return nullptr;
    size_t listBytes = size_t(h.fixupCount) * 4;
    if (!data.fits(pos, listBytes)) return "Chunk fix-up list runs past the end of the file";
    const uint8_t* offsets = data.data() + pos;
    pos += listBytes;
    if (!data.fits(pos, h.size)) return "Chunk body runs past the end of the file";
    const uint8_t* body = data.data() + pos;
    if (const char* why = chunkApplyFixups(h, body, offsets)) return why;
    pos += h.size;
    // A visitor that stops early gives the same null as a complete walk, and the chunks after it
    // stay unchecked.
    if (onChunk && !onChunk(user, h, body)) return nullptr;
  }
}

PCFILE* chunkFileOpen(const char* name) { return plat_file_open(name, 0x80000000u); }

uint32_t chunkFileRead(PCFILE* file, uint32_t length, void* destination) {
  return plat_file_read(destination, length, file);
}

uint32_t chunkFileReadFixedUp(PCFILE* file, const CHUNK_HEADER* header, void* body) {
  std::vector<uint8_t> offsets;
  // The list lies before the body, so it has to be read first for the next read to start at the
  // body.
  if (header->fixupCount != 0) {
    offsets.resize(size_t(header->fixupCount) * 4);
    plat_file_read(offsets.data(), uint32_t(offsets.size()), file);
  }
  uint32_t got = plat_file_read(body, header->size, file);
  if (!offsets.empty()) {
    const char* why = chunkApplyFixups(*header, static_cast<const uint8_t*>(body), offsets.data());
    ASSERT(why == nullptr, "%s", why);
  }
  return got;
}

void chunkFileClose(PCFILE* file) { plat_file_close(file); }

PCFILE* chunkFileOpenWrite(const char*) { return nullptr; }
