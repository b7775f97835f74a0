// Reading a zlib and a bzip2 entry through the archive reader (positioned read, decode into
// the exact size, CRC test) beside the raw codec call on the same stored bytes.
#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "../../support/ratio.h"
#include "core/platform/PKR/pkr.h"
#include "pkrbuild.h"

namespace {

// One instance serves the four benchmarks. It packs the same 8 MiB (8,388,608 bytes) of text twice
// into a temporary archive, once per codec, then keeps the open handle, the whole archive in
// memory and the info of both entries. The reader benchmarks go through h, while the raw ones
// decode straight from image and so touch no file while timed.
struct Fixture {
  std::string path;
  PKR_HANDLE* h = nullptr;
  std::vector<uint8_t> image;
  std::map<std::string, PKR_FILEINFO> info;
  std::vector<uint8_t> content;

  Fixture() {
    content = toollib::textBytes(8u << 20, 5);
    // The process id keeps two runs at the same time from overwriting or deleting each other's
    // archive.
    path = "/tmp/bench_pkr_read." + std::to_string(::getpid()) + ".pkr";
    toollib::writePkr(path, {{"data", "big.zlib", content, PKR_ZLIB}, {"data", "big.bz2", content, PKR_BZIP2}});
    image = toollib::readFile(path);
    PKR_Open(&h, path.c_str(), true);
    for (const char* name : {"big.zlib", "big.bz2"}) PKR_GetFileInfo(h, "data", name, &info[name]);
  }
  ~Fixture() {
    PKR_Close(h);
    std::remove(path.c_str());
  }
  // The entry's offset counts from the start of the archive file, so it indexes image directly;
  // the pointer holds as long as image is not resized.
  const uint8_t* stored(const char* name) { return image.data() + info[name].offset; }
};

// Built at the first call and destroyed at normal exit, which closes the handle and then removes
// the temporary file.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void ReadZlibEntry(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    void* data = nullptr;
    uint32_t size = 0;
    // SkipWithError does not leave the loop body, so the lines below still run once after a failed
    // read.
    if (!PKR_ReadFile(f.h, "data", "big.zlib", &data, &size)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(data);
    std::free(data);
  }
  // Decoded bytes are counted, not stored ones, and by the same formula in each benchmark, so the
  // throughputs divide directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.content.size()));
}

void RawUncompress(benchmark::State& state) {
  Fixture& f = fixture();
  const PKR_FILEINFO& info = f.info["big.zlib"];
  for (auto _ : state) {
    // Allocated and freed inside the loop because the reader also hands out a fresh buffer for
    // each read.
    void* out = std::malloc(info.size);
    // In and out parameter: the buffer's capacity going in, the decoded length coming out, so it
    // is set again before every call.
    uLongf n = info.size;
    if (uncompress(static_cast<Bytef*>(out), &n, f.stored("big.zlib"), info.storedSize) != Z_OK)
      state.SkipWithError("uncompress failed");
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.content.size()));
}

void ReadBzip2Entry(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    void* data = nullptr;
    uint32_t size = 0;
    if (!PKR_ReadFile(f.h, "data", "big.bz2", &data, &size)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(data);
    std::free(data);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.content.size()));
}

void RawBzip2Decompress(benchmark::State& state) {
  Fixture& f = fixture();
  const PKR_FILEINFO& info = f.info["big.bz2"];
  for (auto _ : state) {
    void* out = std::malloc(info.size);
    unsigned int n = info.size;
    // The two closing zeros choose bzip2's faster decoder, which takes more memory, and no
    // diagnostic output.
    if (BZ2_bzBuffToBuffDecompress(static_cast<char*>(out), &n,
                                   const_cast<char*>(reinterpret_cast<const char*>(f.stored("big.bz2"))),
                                   info.storedSize, 0, 0) != BZ_OK)
      state.SkipWithError("decompress failed");
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.content.size()));
}

BENCHMARK(ReadZlibEntry)->Unit(benchmark::kMillisecond)->MinTime(ratio_min_time(0.5));
BENCHMARK(RawUncompress)->Unit(benchmark::kMillisecond)->MinTime(ratio_min_time(0.5));
BENCHMARK(ReadBzip2Entry)->Unit(benchmark::kMillisecond)->MinTime(ratio_min_time(0.5));
BENCHMARK(RawBzip2Decompress)->Unit(benchmark::kMillisecond)->MinTime(ratio_min_time(0.5));

}  // namespace

// Throughput of the archive read over the raw codec's: 1.0 is as fast as the bare call.
RATIO_BENCH_MAIN(reporter.printThroughputRatio("pkr_read_zlib_vs_uncompress", "ReadZlibEntry", "RawUncompress");
                 reporter.printThroughputRatio("pkr_read_bzip2_vs_bzbufftobuff", "ReadBzip2Entry", "RawBzip2Decompress"))
