/*
 * Checks the byte helpers, the failed ASSERT and the pending-call list. A le::Writer appends
 * fields without gaps and a le::View reads them back by offset, its ok() turning false once a read
 * runs past the end. The pending list outlives a test, so it is cleared before recording.
 */
#include <gtest/gtest.h>

#include "host/le.h"
#include "core/pending.h"
#include "support/fatal.h"

TEST(LittleEndian, ReadsAndWritesRoundTrip) {
  le::Writer w;
  w.u16(0xBEEF);
  w.u32(0x12345678);
  w.f32(1.5f);
  w.text("abc", 6);
  ASSERT_EQ(w.size(), 2u + 4 + 4 + 6);
  EXPECT_EQ(w.bytes[0], 0xEF);
  EXPECT_EQ(w.bytes[2], 0x78);
  le::View v(w.bytes);
  EXPECT_EQ(v.u16(0), 0xBEEF);
  EXPECT_EQ(v.u32(2), 0x12345678u);
  EXPECT_EQ(v.f32(6), 1.5f);
  std::string s;
  EXPECT_TRUE(v.cstr(10, 6, s));
  EXPECT_EQ(s, "abc");
  EXPECT_TRUE(v.ok());
}

TEST(LittleEndian, ViewRefusesReadsPastTheEnd) {
  std::vector<uint8_t> bytes = {1, 2, 3, 'x', 'y'};
  le::View v(bytes);
  EXPECT_EQ(v.u32(2), 0u);
  EXPECT_FALSE(v.ok());
  // The failed read leaves v not ok, so cstr and sub get a fresh view.
  le::View w(bytes);
  std::string s;
  EXPECT_FALSE(w.cstr(3, 2, s));  // no terminator inside the field
  EXPECT_FALSE(w.sub(4, 2).ok());
  EXPECT_TRUE(w.sub(5, 0).ok());
  // SIZE_MAX + 2 would wrap to 1 and seem to fit in 5 bytes.
  EXPECT_FALSE(w.fits(SIZE_MAX, 2));
}

TEST(FailedCheck, FormatsFileLineAndMessage) {
  EXPECT_FATAL(ASSERT(1 + 1 == 3, "Handler stack overflow %d", 5), "Handler stack overflow 5");
  EXPECT_EQ(std::string(gAssertMessage).find(std::string(__FILE__) + "("), 0u);
  EXPECT_EQ(ASSERT(2 > 1, "never"), 1);
}

TEST(Pending, RecordsCallsInOrder) {
  pending::clear();
  pending::record("a");
  pending::record("b");
  EXPECT_EQ(pending::calls(), (std::vector<std::string>{"a", "b"}));
  pending::clear();
  EXPECT_TRUE(pending::calls().empty());
}
