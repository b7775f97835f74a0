/*
 * Checks the reading side of chunk files: decoding a header, checking and applying a body's fix-up
 * list, resolving the offsets held in body slots, and walking a whole relocatable stream. Inputs
 * are built in memory by the writer classes or by small helpers, so each test controls the exact
 * bytes. The fix-up and walk functions return nullptr on success and a reason text on refusal.
 * Where a named reason is expected, EXPECT_EQ compares pointers, so the function must return that
 * very constant and not an equal string.
 */
#include <gtest/gtest.h>

#include "chunkwriter.h"
#include "render/chunkfile.h"
#include "support/fatal.h"

using toollib::ChunkBody;
using toollib::ChunkStream;

namespace {
std::vector<uint8_t> words(std::initializer_list<uint32_t> v) {
  le::Writer w;
  for (uint32_t x : v) w.u32(x);
  return w.bytes;
}
// Only the size and the fix-up count vary between tests; the count is narrowed to 16 bits to fit
// its field.
CHUNK_HEADER headerFor(uint32_t size, size_t fixups) {
  CHUNK_HEADER h;
  h.id = chunkId("MODE");
  h.size = size;
  h.fixupCount = uint16_t(fixups);
  h.number = 1;
  return h;
}
}  // namespace

TEST(ChunkHeader, DecodesTheSixteenBytesInFileOrder) {
  ChunkStream s;
  s.rawHeader(chunkId("MODE"), 0x1234, 3, 62, -7);
  ASSERT_EQ(s.bytes().size(), CHUNK_HEADER_SIZE);
  // The id's four letters lie in reading order in the file, so as a little-endian word 'M' (0x4D)
  // is the lowest byte.
  EXPECT_EQ(le::u32(s.bytes().data()), 0x45444F4Du);
  CHUNK_HEADER h = chunkDecodeHeader(s.bytes().data());
  EXPECT_EQ(h.id, chunkId("MODE"));
  EXPECT_EQ(h.size, 0x1234u);
  EXPECT_EQ(h.fixupCount, 3);
  EXPECT_EQ(h.version, 62);
  EXPECT_EQ(h.number, -7);
}

TEST(ChunkFixups, AcceptsOrRefusesEachList) {
  // A 16-byte body: slots at 0 and 4 hold offsets 8 and 16 (one past the end is allowed),
  // slot 8 holds 17 (past the end).
  std::vector<uint8_t> body = words({8, 16, 17, 0});
  struct Case {
    const char* what;
    std::vector<uint32_t> offsets;
    const char* expect;
  } cases[] = {
      {"empty list", {}, nullptr},
      {"two good slots", {0, 4}, nullptr},
      {"skip entries", {0xFFFFFFFF, 4, 0xFFFFFFFF}, nullptr},
      {"out of order but distinct", {4, 0}, nullptr},
      {"slot straddles the end", {13}, kChunkFixupOutside},
      {"slot far outside", {0x7FFFFFFF}, kChunkFixupOutside},
      {"slot listed twice", {4, 0, 4}, kChunkFixupTwice},
      {"target past the body", {8}, kChunkFixupBadTarget},
  };
  // All cases share one body, so a slot accepted in one case must still hold a valid offset when a
  // later case lists it again.
  for (const Case& c : cases) {
    le::Writer list;
    for (uint32_t o : c.offsets) list.u32(o);
    CHUNK_HEADER h = headerFor(uint32_t(body.size()), c.offsets.size());
    EXPECT_EQ(chunkApplyFixups(h, body.data(), list.bytes.data()), c.expect) << c.what;
  }
}

TEST(ChunkFixups, ToBaseAddsTheBaseOnlyAtListedSlots) {
  std::vector<uint8_t> body = words({0x10, 0x10, 0x10, 0x10, 0, 0, 0, 0});
  // The skip entry counts towards the header's three fix-ups but changes no word; slots 4 and 12
  // become 0x10 + 0x1000 = 0x1010.
  std::vector<uint8_t> list = words({4, 0xFFFFFFFF, 12});
  CHUNK_HEADER h = headerFor(uint32_t(body.size()), 3);
  ASSERT_EQ(chunkApplyFixupsToBase(h, body.data(), 0x1000, list.data()), nullptr);
  EXPECT_EQ(le::u32(body.data() + 0), 0x10u);
  EXPECT_EQ(le::u32(body.data() + 4), 0x1010u);
  EXPECT_EQ(le::u32(body.data() + 8), 0x10u);
  EXPECT_EQ(le::u32(body.data() + 12), 0x1010u);
}

TEST(ChunkSlots, ResolveOnlyInsideTheBody) {
  ChunkBody b;
  b.zeros(12);
  b.setSlot(0, b.text("hero"));
  b.put32(4, 200);      // past the end
  b.put32(8, 0);        // null
  // Taken after the last write, because appending to the vector may move its bytes.
  const uint8_t* d = b.w.bytes.data();
  const char* text = nullptr;
  ASSERT_TRUE(chunkSlotText(d, b.size(), 0, text));
  EXPECT_STREQ(text, "hero");
  EXPECT_FALSE(chunkSlotText(d, b.size(), 4, text));
  EXPECT_FALSE(chunkSlotText(d, b.size(), 8, text));
  EXPECT_EQ(chunkSlotPtr(d, b.size(), 4), nullptr);
  EXPECT_EQ(chunkSlotPtr(d, b.size(), 8), nullptr);
  EXPECT_EQ(chunkSlotPtr(d, b.size(), b.size() - 2), nullptr);  // slot itself outside
  // The text starts at 12 and takes five bytes with its terminator, so the body is 17 bytes long:
  // a span of 5 just fits and one of 6 does not.
  EXPECT_EQ(chunkSlotSpan(d, b.size(), 0, 5), d + 12);
  EXPECT_EQ(chunkSlotSpan(d, b.size(), 0, 6), nullptr);
  // A text without terminator inside the body is refused.
  std::vector<uint8_t> open = words({4});
  open.push_back('x');
  EXPECT_FALSE(chunkSlotText(open.data(), uint32_t(open.size()), 0, text));
}

namespace {
struct Seen {
  std::vector<uint32_t> ids;
  std::vector<uint32_t> firstWords;
};
bool collect(void* user, const CHUNK_HEADER& h, const uint8_t* body) {
  auto* s = static_cast<Seen*>(user);
  s->ids.push_back(h.id);
  // A body under four bytes has no first word to read, so 0 is recorded for it.
  s->firstWords.push_back(h.size >= 4 ? le::u32(body) : 0);
  return true;
}
std::vector<uint8_t> relocFile() {
  ChunkStream s;
  ChunkBody a;
  a.slot(8);
  a.w.u32(0xFFFFFFFF);
  a.w.u32(7);
  s.relocChunk("DSMW", a, 106, 1);
  ChunkBody empty;
  s.relocChunk("ANIM", empty, 62, -1);  // carries its (empty) body whatever its number
  s.term();
  return s.bytes();
}
}  // namespace

TEST(RelocatableFile, WalksWriterOutputChunkByChunk) {
  std::vector<uint8_t> file = relocFile();
  Seen seen;
  EXPECT_EQ(chunkWalkRelocatable(le::View(file), collect, &seen), nullptr);
  EXPECT_EQ(seen.ids, (std::vector<uint32_t>{chunkId("DSMW"), chunkId("ANIM")}));
  EXPECT_EQ(seen.firstWords[0], 8u);  // the slot keeps its offset from the body's start
}

TEST(RelocatableFile, RefusesCutStreams) {
  std::vector<uint8_t> file = relocFile();
  // Every cut short of the TERM header is refused with a reason, never read past.
  for (size_t cut = 0; cut < file.size(); ++cut) {
    std::vector<uint8_t> part(file.begin(), file.begin() + cut);
    EXPECT_NE(chunkWalkRelocatable(le::View(part), nullptr, nullptr), nullptr) << cut;
  }
  // A fix-up slot outside its body is refused.
  ChunkStream s;
  ChunkBody b;
  b.w.u32(0);
  // The body is 4 bytes long, so a four-byte slot at 2 would end at 6.
  b.fixups.push_back(2);
  s.relocChunk("ANIM", b, 62, 1);
  s.term();
  EXPECT_EQ(chunkWalkRelocatable(le::View(s.bytes()), nullptr, nullptr), kChunkFixupOutside);
}

TEST(RelocatableFile, OpeningForWritingIsRefused) { EXPECT_EQ(chunkFileOpenWrite("out.dsm"), nullptr); }
