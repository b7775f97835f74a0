// Streaming a 64 MB zlib entry through the asynchronous reader while the main thread polls
// once a frame, beside a plain synchronous read of the same entry. Also reports the longest
// time the main thread spent in one frame's poll (its stall).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../../support/ratio.h"
#include "core/platform/asyncfile.h"
#include "pkrbuild.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kSize = 64u << 20;
double gLongestStallMs = 0;

struct Setup {
  std::string folder, oldCwd;
  Setup() {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd)) oldCwd = cwd;
    folder = "/tmp/bench_asyncfile." + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    toollib::writePkr(folder + "/data.pkr", {{"data", "stream.bin", toollib::textBytes(kSize, 7), PKR_ZLIB}});
    if (::chdir(folder.c_str()) != 0) std::perror("chdir");
    pcfile_open_archives();
    async_startup();
  }
  ~Setup() {
    async_shutdown();
    pcfile_close_archives();
    if (!oldCwd.empty() && ::chdir(oldCwd.c_str()) != 0) std::perror("chdir");
    std::filesystem::remove_all(folder);
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void AsyncStream(benchmark::State& state) {
  setup();
  std::vector<uint8_t> out(kSize);
  for (auto _ : state) {
    async_open_and_read("data\\stream.bin", out.data(), false);
    // A frame: poll the flags, then the rest of the frame's work (here a short sleep).
    for (;;) {
      Clock::time_point t0 = Clock::now();
      bool done = async_is_read_complete() || async_get_error();
      double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      gLongestStallMs = std::max(gLongestStallMs, ms);
      if (done) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (async_get_error()) state.SkipWithError("async read failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}

void SyncRead(benchmark::State& state) {
  setup();
  std::vector<uint8_t> out(kSize);
  for (auto _ : state) {
    PCFILE* f = pcfile_open("data\\stream.bin");
    if (!f) {
      state.SkipWithError("sync read failed");
      break;
    }
    pcfile_read(out.data(), pcfile_size(f), f);
    pcfile_close(f);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}

BENCHMARK(AsyncStream)->Unit(benchmark::kMillisecond)->Iterations(ratio_iterations(5))->UseRealTime();
BENCHMARK(SyncRead)->Unit(benchmark::kMillisecond)->Iterations(ratio_iterations(5))->UseRealTime();

}  // namespace

RATIO_BENCH_MAIN({
  std::printf("longest main-thread stall per frame: %.3f ms\n", gLongestStallMs);
  // Throughput of the streamed read over the plain read (1.0: streaming costs nothing).
  reporter.printThroughputRatio("async_stream_vs_sync_read", "AsyncStream", "SyncRead");
  // The longest stall as a share of a 60 Hz frame.
  RatioReporter::printValue("async_longest_stall_vs_frame", gLongestStallMs / (1000.0 / 60.0), 5);
})
