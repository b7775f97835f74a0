// Timers over the monotonic clock, with a replaceable source for tests.
#include <atomic>
#include <chrono>
#include <thread>

#include "host/win32.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace {
// Derives both the tick count and the performance counter from nowNanoseconds, which calls the
// clock stored here or, when it is null, reads the steady clock. Sleep and host_read_tsc ignore a
// replacement clock.
std::atomic<HostClock> gClock{nullptr};

uint64_t realNanoseconds() {
  // The first call fixes the zero point, so readings count from then.
  static const auto start = std::chrono::steady_clock::now();
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
}

uint64_t nowNanoseconds() {
  HostClock c = gClock.load();
  return c ? c() : realNanoseconds();
}
}  // namespace

void host_set_clock(HostClock clock) { gClock.store(clock); }

// 1500000000 ns gives 1500; the cast keeps the low 32 bits, so the real clock's count wraps after
// about 49.7 days.
uint32_t GetTickCount() { return uint32_t(nowNanoseconds() / 1000000u); }

bool QueryPerformanceCounter(int64_t* count) {
  if (!count) return false;
  *count = int64_t(nowNanoseconds());
  return true;
}

bool QueryPerformanceFrequency(int64_t* frequency) {
  if (!frequency) return false;
  *frequency = 1000000000;
  return true;
}

void Sleep(uint32_t milliseconds) {
  // Zero offers the processor to other threads without a timed wait.
  if (milliseconds == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint64_t host_read_tsc() {
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  return realNanoseconds();
#endif
}
