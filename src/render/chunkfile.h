#pragma once
// Chunk headers and fix-up lists shared by bundles and the relocatable data files (mission,
// animation and shadow files), and the synchronous chunk-by-chunk file reader.
//
// Bodies are used where they lie. A 32-bit slot that holds an internal pointer keeps, on this
// machine, the offset from the start of its body; the fix-up list names those slots. Applying a
// fix-up list validates it (every slot inside the body, listed once, pointing inside the body) so
// that readers can later turn a slot into an address with chunkSlotPtr without surprises.
#include <cstddef>
#include <cstdint>

#include "host/le.h"

struct PCFILE;

constexpr uint32_t chunkId(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) | (uint32_t(uint8_t(s[2])) << 16) |
         (uint32_t(uint8_t(s[3])) << 24);
}

constexpr uint32_t CHUNK_TERM = chunkId("TERM");
constexpr uint32_t CHUNK_SKIP_FIXUP = 0xFFFFFFFFu;

// The 16-byte header of every chunk, decoded.
struct CHUNK_HEADER {
  uint32_t id = 0;
  uint32_t size = 0;
  uint16_t fixupCount = 0;
  uint16_t version = 0;
  int32_t number = 0;
};
constexpr size_t CHUNK_HEADER_SIZE = 16;

// Decodes a header from 16 bytes of file data.
CHUNK_HEADER chunkDecodeHeader(const uint8_t* bytes);

// Why a fix-up list was refused (null when it was accepted).
extern const char* const kChunkFixupOutside;    // slot not inside the body
extern const char* const kChunkFixupTwice;      // slot listed more than once
extern const char* const kChunkFixupBadTarget;  // slot's offset points outside the body

// Validates the fix-up list of one chunk: offsets is header.fixupCount little-endian u32 values.
// Returns null when every listed slot lies inside the body, is listed once and holds an offset
// no greater than the body's size; otherwise the reason. 0xFFFFFFFF entries are skipped.
const char* chunkApplyFixups(const CHUNK_HEADER& header, const uint8_t* body, const uint8_t* offsets);

// The same checks, then adds base to every listed slot (the slot then holds base + offset).
const char* chunkApplyFixupsToBase(const CHUNK_HEADER& header, uint8_t* body, uint32_t base,
                                   const uint8_t* offsets);

// The address a pointer slot of a body stands for: body + the offset the slot holds, or null
// when the slot lies outside the body, holds 0 together with allowNull, or points past it.
const uint8_t* chunkSlotPtr(const uint8_t* body, uint32_t size, uint32_t slot, bool allowNull = true);
// The same, but also requires room for count bytes at the target.
const uint8_t* chunkSlotSpan(const uint8_t* body, uint32_t size, uint32_t slot, uint64_t count);
// The offset a pointer slot holds, checked to leave room for count bytes; false when it does not.
bool chunkSlotOffset(const uint8_t* body, uint32_t size, uint32_t slot, uint64_t count, uint32_t& out);
// A zero-terminated text that a pointer slot points at; false when the slot is outside, null,
// or the text has no terminator inside the body.
bool chunkSlotText(const uint8_t* body, uint32_t size, uint32_t slot, const char*& out);

// Walks a relocatable file held in memory: header, fix-up list and body for every chunk up to the
// "TERM" header, validating each. onChunk(header, body, offsets) may stop the walk by returning
// false. Returns null when the stream is whole and ends with "TERM", otherwise why not.
using ChunkVisit = bool (*)(void* user, const CHUNK_HEADER& header, const uint8_t* body);
const char* chunkWalkRelocatable(le::View data, ChunkVisit onChunk, void* user);

// The synchronous reader of relocatable files, over the file layer.
PCFILE* chunkFileOpen(const char* name);
uint32_t chunkFileRead(PCFILE* file, uint32_t length, void* destination);
// Reads the fix-up list and body that follow header into body (at least header.size bytes) and
// validates the fix-ups; a bad list is a failed check.
uint32_t chunkFileReadFixedUp(PCFILE* file, const CHUNK_HEADER* header, void* body);
void chunkFileClose(PCFILE* file);
// Writing chunk files is not supported here.
PCFILE* chunkFileOpenWrite(const char* name);
