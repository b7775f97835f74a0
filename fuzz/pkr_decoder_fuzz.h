#pragma once
// One archive decoder fed directly, as the reader hands it an entry after its record checks:
// the input is a u32 content size, the u32 CRC-32 the record gives, then the stored bytes. The
// entry is decoded and its CRC tested as the reader does.
//
// zlib and libbzip2 are the system's libraries, built without coverage, so the fuzzer alone would
// see only our thin wrapper and keep a handful of inputs the codec refuses at its header. Two
// things make it work inside the streams instead:
// - a mutator that keeps the entry an entry: it damages the stream past the codec's header (a
//   libFuzzer mutation of that part, a few changed bits, a cut or an extension), moves the
//   declared size or the CRC a little, or decodes the entry, mutates the content and encodes it
//   again, so new valid streams of other sizes and contents keep coming;
// - outcome counters libFuzzer reads beside its own coverage: the codec's result and how far
//   it got into the stream and into the output (log2 buckets), so inputs that fail deeper in a
//   stream, or at another check, count as new.
#include <zlib.h>
#include <bzlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "host/le.h"
#include "core/platform/PKR/pkr.h"
#include "core/platform/PKR/pkr_internal.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace pkr_fuzz {

constexpr size_t kHead = 8;                    // size and CRC words before the stored bytes
constexpr uint32_t kSizeCap = 8u << 20;        // the reader caps sizes the same way, just higher
constexpr uint32_t kPlainCap = 256u << 10;     // content the mutator re-encodes at most

// Read by libFuzzer as extra features: [codec result][bucket], for the output and input ends.
constexpr size_t kResults = 32, kBuckets = 24;
__attribute__((used, section("__libfuzzer_extra_counters"))) static uint8_t gOutcome[2][kResults][kBuckets];

inline size_t bucket(uint64_t n) {
  size_t b = 0;
  while (n && b + 1 < kBuckets) n >>= 1, ++b;
  return b;
}
inline void note(size_t result, uint64_t in, uint64_t out) {
  result %= kResults;
  gOutcome[0][result][bucket(out)] = 1;
  gOutcome[1][result][bucket(in)] = 1;
}

// The bytes the codec's own header takes: the mutator leaves them, so damage lands in the data.
inline size_t codecHeader(int32_t code) {
  switch (code) {
    case PKR_ZLIB: return 2;      // method and flags
    case PKR_BZIP2: return 4;     // "BZh" and the block size
    case PKR_WAVPACK: return 32;  // the first block's header
    default: return 0;
  }
}

// How far the codec gets on its own: zlib and libbzip2 once more, streaming into a scratch buffer
// one byte longer than the declared size. WavPack is built with coverage, so only its result counts.
inline void noteProgress(int32_t code, const uint8_t* stored, uint32_t storedSize, uint32_t size, bool decoded,
                         bool crcOk) {
  if (code == PKR_WAVPACK) {
    note(decoded ? (crcOk ? 1 : 2) : 3, storedSize, decoded ? size : 0);
    return;
  }
  std::vector<uint8_t> scratch(size_t(size) + 1);
  if (code == PKR_ZLIB) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK) return;
    zs.next_in = const_cast<Bytef*>(stored);
    zs.avail_in = storedSize;
    zs.next_out = scratch.data();
    zs.avail_out = uInt(scratch.size());
    const int rc = inflate(&zs, Z_FINISH);
    note(size_t(rc - Z_VERSION_ERROR) + (crcOk ? 0 : 9), zs.total_in, zs.total_out);
    inflateEnd(&zs);
  } else if (code == PKR_BZIP2) {
    bz_stream bs;
    std::memset(&bs, 0, sizeof bs);
    if (BZ2_bzDecompressInit(&bs, 0, 0) != BZ_OK) return;
    bs.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(stored));
    bs.avail_in = storedSize;
    bs.next_out = reinterpret_cast<char*>(scratch.data());
    bs.avail_out = unsigned(scratch.size());
    int rc = BZ_OK;
    while (rc == BZ_OK && bs.avail_in > 0 && bs.avail_out > 0) rc = BZ2_bzDecompress(&bs);
    note(size_t(rc - BZ_CONFIG_ERROR) + (crcOk ? 0 : 14), bs.total_in_lo32, bs.total_out_lo32);
    BZ2_bzDecompressEnd(&bs);
  }
}

inline void fuzzOneDecoder(int32_t code, const uint8_t* data, size_t size) {
  if (size <= kHead || size > (64u << 20)) return;
  PKR_FILEINFO info{};
  info.compression = code;
  info.size = le::u32(data) % kSizeCap;
  info.crc32 = le::u32(data + 4);
  info.storedSize = uint32_t(size - kHead);
  void* stored = std::malloc(info.storedSize);
  std::memcpy(stored, data + kHead, info.storedSize);
  uint32_t crc = 0;
  void* out = pkr::decodeWithCrc(&info, stored, &crc);
  bool crcOk = false;
  if (out) {
    // The decoder promised exactly size bytes: check them all as the reader does.
    crcOk = crc == info.crc32 && fileCRCCheck(out, info.size, info.crc32);
    std::free(out);
  }
  noteProgress(code, data + kHead, info.storedSize, info.size, out != nullptr, crcOk);
}

// The content of an entry when its stream decodes as it stands.
inline bool decodeEntry(int32_t code, const uint8_t* data, size_t size, std::vector<uint8_t>* plain) {
  if (size <= kHead) return false;
  const uint32_t n = le::u32(data) % kSizeCap;
  if (n > kPlainCap) return false;
  PKR_FILEINFO info{};
  info.compression = code;
  info.size = n;
  info.storedSize = uint32_t(size - kHead);
  void* stored = std::malloc(info.storedSize);
  std::memcpy(stored, data + kHead, info.storedSize);
  auto* out = static_cast<uint8_t*>(pkrDecompressFile(&info, stored, true));
  if (!out) return false;
  plain->assign(out, out + n);
  std::free(out);
  return true;
}

// Encodes content as a whole, consistent entry in data; 0 when it does not fit or the codec refuses.
inline size_t encodeEntry(int32_t code, const std::vector<uint8_t>& plain, uint8_t* data, size_t maxSize) {
  uint32_t n = 0;
  void* packed = nullptr;
  const uint32_t size = uint32_t(plain.size());
  if (code == PKR_ZLIB) packed = compressZLIB(plain.data(), size, &n);
  else if (code == PKR_BZIP2) packed = compressBZIP(plain.data(), size, &n);
  else if (code == PKR_WAVPACK) packed = compressWAVE(plain.data(), size, &n);
  if (!packed) return 0;
  size_t total = 0;
  if (kHead + n <= maxSize) {
    le::put32(data, size);
    le::put32(data + 4, bufferCRC32(plain.data(), size));
    std::memcpy(data + kHead, packed, n);
    total = kHead + n;
  }
  std::free(packed);
  return total;
}

// New content for a re-encode: a mutation of the old. A WAVE image keeps its header, so the
// codec still takes it, and only its samples change (in place).
inline void mutateContent(int32_t code, std::vector<uint8_t>& plain, std::minstd_rand& rng) {
  if (code == PKR_WAVPACK) {
    constexpr size_t kWaveHeader = 44;
    if (plain.size() <= kWaveHeader) return;
    const size_t n = plain.size() - kWaveHeader;
    std::vector<uint8_t> samples(plain.begin() + kWaveHeader, plain.end());
    const size_t got = LLVMFuzzerMutate(samples.data(), n, n);
    std::memcpy(plain.data() + kWaveHeader, samples.data(), got);
    return;
  }
  const size_t old = plain.size();
  const size_t room = std::min<size_t>(kPlainCap, old * 2 + 64);
  plain.resize(room);
  plain.resize(LLVMFuzzerMutate(plain.data(), old, room));
  if (rng() % 8 == 0 && !plain.empty()) {
    // Now and then a long run of one byte, which compresses to very little.
    const size_t at = rng() % plain.size();
    const size_t len = std::min<size_t>(plain.size() - at, 1 + rng() % 4096);
    std::memset(plain.data() + at, int(rng() & 0xFF), len);
  }
}

inline size_t mutateEntry(int32_t code, uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  std::minstd_rand rng(seed);
  const size_t head = kHead + codecHeader(code);
  if (size <= head || maxSize <= head + 16) return LLVMFuzzerMutate(data, size, maxSize);
  const uint32_t mode = rng() % 100;
  if (mode < 30) {
    // libFuzzer's own mutations, inside the stream.
    return head + LLVMFuzzerMutate(data + head, size - head, maxSize - head);
  }
  if (mode < 50) {
    // A few changed bits or bytes, anywhere past the codec's header.
    for (uint32_t k = 1 + rng() % 3; k > 0; --k) {
      const size_t at = head + rng() % (size - head);
      if (rng() & 1) data[at] ^= uint8_t(1u << (rng() % 8));
      else data[at] = uint8_t(rng());
    }
    return size;
  }
  if (mode < 62) {
    // The declared size a little off, or far off: the exact-size checks.
    const uint32_t n = le::u32(data);
    static const int32_t kSteps[] = {1, -1, 2, -2, 7, -7, 64, -64};
    uint32_t m;
    switch (rng() % 4) {
      case 0: m = n * 2; break;
      case 1: m = n / 2; break;
      default: m = n + uint32_t(kSteps[rng() % 8]); break;
    }
    le::put32(data, m);
    return size;
  }
  if (mode < 70) {
    // The stream cut short, or more bytes after it.
    if (rng() & 1) return head + rng() % (size - head);
    const size_t extra = std::min<size_t>(maxSize - size, 1 + rng() % 32);
    for (size_t i = 0; i < extra; ++i) data[size + i] = uint8_t(rng());
    return size + extra;
  }
  if (mode < 74) {
    // A CRC that does not match a stream that may still decode.
    data[4 + rng() % 4] ^= uint8_t(1u << (rng() % 8));
    return size;
  }
  // Decode, mutate the content, encode again: a whole entry of other size and content, which
  // half of the time is damaged at once.
  std::vector<uint8_t> plain;
  if (!decodeEntry(code, data, size, &plain)) {
    if (code == PKR_WAVPACK) return head + LLVMFuzzerMutate(data + head, size - head, maxSize - head);
    plain.assign(data + kHead, data + std::min<size_t>(size, kHead + kPlainCap));
  }
  mutateContent(code, plain, rng);
  const size_t made = encodeEntry(code, plain, data, maxSize);
  if (made == 0) return head + LLVMFuzzerMutate(data + head, size - head, maxSize - head);
  if (made > head && (rng() & 1)) {
    const size_t at = head + rng() % (made - head);
    data[at] ^= uint8_t(1u << (rng() % 8));
  }
  return made;
}

}  // namespace pkr_fuzz

// The target and its mutator for one codec.
#define PKR_DECODER_FUZZ_TARGET(code)                                                                 \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {                          \
    pkr_fuzz::fuzzOneDecoder(code, data, size);                                                       \
    return 0;                                                                                         \
  }                                                                                                   \
  extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) { \
    return pkr_fuzz::mutateEntry(code, data, size, maxSize, seed);                                    \
  }
