#pragma once
// A test clock behind GetTickCount and the performance counter: it stands at a set time and
// moves on by a fixed step at every reading, so code that busy-waits on it finishes.
#include <atomic>
#include <cstdint>

#include "host/win32.h"

namespace test_support {
struct TestClock {
  static inline std::atomic<uint64_t> now{0};   // nanoseconds
  static inline std::atomic<uint64_t> step{1000};  // added after every reading
  static uint64_t read() { return now.fetch_add(step.load()); }

  explicit TestClock(uint64_t startMs = 1000, uint64_t stepNs = 1000) {
    now = startMs * 1000000ull;
    step = stepNs;
    host_set_clock(read);
  }
  ~TestClock() { host_set_clock(nullptr); }
  static void setMs(uint64_t ms) { now = ms * 1000000ull; }
  static uint64_t ms() { return now.load() / 1000000ull; }
};
}  // namespace test_support
