// Handle tables: serials, reuse after free, the full table and every failed check.
#include "core/handle.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/fatal.h"

namespace {
// Exercises a handle table whose handles are serial * capacity + slot, so the remainder by the
// capacity gives the slot and the quotient tells one use of that slot from the next. Each test
// builds its own small table with make() and works on it through the handle functions, sometimes
// setting the table's fields directly. Failed checks arrive as thrown exceptions, after which the
// table must still be whole, because TearDown destroys it.
struct TableFixture : testing::Test {
  handle_table* table = nullptr;
  int records[8] = {};
  void make(uint32_t capacity) { table = create_handle_table(capacity, "test_handles"); }
  void TearDown() override {
    if (table) destroy_handle_table(table);
  }
};

TEST_F(TableFixture, NewTableIssuesOneToNThenReportsFull) {
  make(4);
  EXPECT_EQ(table->cursor, 1u);
  // Slot 0 starts at serial 1 because serial 0 would give it 0 * 4 + 0 = 0, the null handle. Its
  // first handle is therefore 1 * 4 + 0 = 4.
  EXPECT_EQ(table->entries[0].serial, 1u);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(alloc_handle(table, &records[k]), k + 1);  // slot 0 last, as 4
  EXPECT_EQ(table->used, 4u);
  EXPECT_EQ(get_handle_data(table, 4), &records[3]);
  // Running out is not a failed check: the call logs, returns 0 and leaves the used count alone,
  // so stderr is captured to read the message.
  testing::internal::CaptureStderr();
  EXPECT_EQ(alloc_handle(table, &records[4]), 0u);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("No free handles in handle_table test_handles ("), std::string::npos) << log;
  EXPECT_EQ(table->used, 4u);
}

TEST_F(TableFixture, FreedSlotIsReusedUnderANewSerial) {
  make(4);
  for (uint32_t k = 0; k < 4; ++k) alloc_handle(table, &records[k]);
  EXPECT_EQ(free_handle(table, 1), &records[0]);
  EXPECT_EQ(table->used, 3u);
  EXPECT_EQ(get_handle_data(table, 1), nullptr);
  EXPECT_FALSE(is_handle_valid(table, 1));
  EXPECT_EQ(alloc_handle(table, &records[5]), 5u);  // slot 1, serial 1
  EXPECT_EQ(get_handle_data(table, 1), nullptr);
  EXPECT_FALSE(is_handle_valid(table, 1));
  EXPECT_EQ(get_handle_data(table, 5), &records[5]);
  EXPECT_TRUE(is_handle_valid(table, 5));
  // Slot 0's next handle after a free is 2 * capacity.
  EXPECT_EQ(free_handle(table, 4), &records[3]);
  EXPECT_EQ(alloc_handle(table, &records[6]), 8u);
}

TEST_F(TableFixture, AllocationScansForwardFromTheCursorAndWraps) {
  make(5);
  uint32_t h[5];
  for (uint32_t k = 0; k < 5; ++k) h[k] = alloc_handle(table, &records[k]);  // 1, 2, 3, 4, 5 (slot 0)
  // Slot 3 is freed before slot 2, yet slot 2 is handed out first: the order of freeing has no
  // say.
  free_handle(table, h[2]);  // slot 3
  free_handle(table, h[1]);  // slot 2
  // The cursor rests on slot 0; the scan goes 1 (taken), 2 (free).
  EXPECT_EQ(alloc_handle(table, &records[6]), 5u + 2u);
  EXPECT_EQ(alloc_handle(table, &records[7]), 5u + 3u);
  EXPECT_EQ(table->used, 5u);
}

TEST_F(TableFixture, HandleZeroNamesNothing) {
  make(4);
  alloc_handle(table, &records[0]);
  EXPECT_EQ(get_handle_data(table, NULL_HANDLE), nullptr);
  EXPECT_FALSE(is_handle_valid(table, NULL_HANDLE));
  EXPECT_FATAL(free_handle(table, NULL_HANDLE), "Handle == NULL_HANDLE");
}

TEST_F(TableFixture, DoubleFreeIsQuietUntilTheSlotIsReused) {
  make(4);
  const uint32_t h = alloc_handle(table, &records[0]);
  EXPECT_EQ(free_handle(table, h), &records[0]);
  EXPECT_EQ(free_handle(table, h), nullptr);
  // Fill until slot 1 is taken again under a new handle.
  uint32_t reused = 0;
  // Four slots are free, so at most four allocations reach slot 1 wherever the scan begins. With h
  // = 1 the handle that ends the loop is 1 * 4 + 1 = 5.
  for (int k = 0; k < 4 && reused == 0; ++k) {
    const uint32_t n = alloc_handle(table, &records[1]);
    if (n % 4 == h % 4) reused = n;
  }
  ASSERT_EQ(reused, h + 4);
  EXPECT_FATAL(free_handle(table, h), "free_handle - handle doesn't match");
  EXPECT_EQ(get_handle_data(table, reused), &records[1]);
}

TEST_F(TableFixture, BrokenInvariantsAreFailedChecks) {
  make(4);
  table->used = 5;
  EXPECT_FATAL(find_next_free_slot(table), "HANDLE_TABLE limit exceeded");
  table->used = 0;
  table->entries[2].data = &records[0];  // a free slot that still points somewhere
  EXPECT_FATAL(free_handle(table, 2), "free_handle - data not freed");
  table->entries[2].data = nullptr;
}

TEST_F(TableFixture, DestroyChecksItsArgument) {
  EXPECT_FATAL(destroy_handle_table(nullptr), "NULL table");
  make(2);
  handle_table_entry* entries = table->entries;
  // The pointer is saved and put back because the failed check leaves the table alive, and
  // TearDown needs the entries to destroy it.
  table->entries = nullptr;
  EXPECT_FATAL(destroy_handle_table(table), "NULL table entries");
  table->entries = entries;
}

TEST_F(TableFixture, FullFailedCheckCarriesTheSourceFile) {
  make(2);
  try {
    free_handle(table, NULL_HANDLE);
    FAIL() << "expected a failed check";
  } catch (const test_support::FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("handle.cpp("), std::string::npos) << e.what();
  }
}

TEST_F(TableFixture, SingleSlotTable) {
  // With capacity 1, slot 0 is the only slot, so the handles are the serials themselves: 1, then
  // 2.
  make(1);
  EXPECT_EQ(alloc_handle(table, &records[0]), 1u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(alloc_handle(table, &records[1]), 0u);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(free_handle(table, 1), &records[0]);
  EXPECT_EQ(alloc_handle(table, &records[1]), 2u);
}

TEST_F(TableFixture, SerialsRestartBeforeTheHandleOverflows) {
  make(3);
  // Slot 1 has been reused so often that serial * 3 + 1 no longer fits in 32 bits.
  table->entries[1].serial = UINT32_MAX / 3;
  // UINT32_MAX / 3 is 1431655765, and times 3 plus 1 that is 2^32, one too many. The serial
  // restarts at 1, not 0, giving 4.
  const uint32_t h = alloc_handle(table, &records[0]);
  EXPECT_EQ(h % 3, 1u);
  EXPECT_EQ(h, 1u * 3u + 1u);
  EXPECT_EQ(get_handle_data(table, h), &records[0]);
  // One below the limit still gives the large handle.
  table->entries[2].serial = (UINT32_MAX - 2) / 3;
  // 1431655764 * 3 + 2 = 4294967294 still fits, so this serial is kept.
  const uint32_t big = alloc_handle(table, &records[1]);
  EXPECT_EQ(big, table->entries[2].serial * 3u + 2u);
  EXPECT_EQ(big % 3, 2u);
}
}  // namespace
