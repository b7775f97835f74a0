/*
 * Makes archives through the PKR library, PCM WAVE images, text that packs well and noise that
 * does not, and reads and writes whole files. An archive image is a real archive written to a
 * temporary path, read back and deleted. The generated contents depend on their arguments alone,
 * so the same seed gives the same bytes.
 */
#include "pkrbuild.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/le.h"
#include "core/platform/PKR/pkr.h"

namespace toollib {

bool writePkr(const std::string& path, const std::vector<PkrEntry>& entries, std::string* error) {
  char why[PKR_ERROR_SIZE];
  auto fail = [&](PKR_HANDLE* h) {
    // The error text is taken before the handle is closed, so that it is the text of the call that
    // failed.
    PKR_GetLastError(why);
    if (error) *error = why;
    if (h) PKR_Close(h);
    return false;
  };
  PKR_HANDLE* h = nullptr;
  if (!PKR_Create(&h, path.c_str())) return fail(nullptr);
  for (const PkrEntry& e : entries) {
    bool have = false;
    char* names = nullptr;
    uint32_t count = 0;
    // The list is fetched again for each entry, so a directory added for an earlier one is found
    // and not added twice. Names sit in slots of PKR_PATH_SIZE bytes.
    if (PKR_GetDirList(h, &names, &count)) {
      for (uint32_t i = 0; i < count && !have; ++i) have = e.dir == names + size_t(i) * PKR_PATH_SIZE;
      std::free(names);
    }
    if (!have && !PKR_AddDir(h, e.dir.c_str())) return fail(h);
    // At least one byte is asked for, as malloc(0) may return null.
    void* copy = std::malloc(e.content.size() ? e.content.size() : 1);
    if (!e.content.empty()) std::memcpy(copy, e.content.data(), e.content.size());
    PKR_SetDefaultCompression(h, e.compression);
    if (!PKR_AddMemFile(h, e.name.c_str(), e.dir.c_str(), copy, uint32_t(e.content.size()))) return fail(h);
  }
  if (!PKR_Close(h)) return fail(nullptr);
  return true;
}

std::vector<uint8_t> pkrImage(const std::vector<PkrEntry>& entries, const std::string& tmpDir) {
  // The process id keeps processes that share tmpDir from writing the same file.
  std::string path = tmpDir + "/image." + std::to_string(::getpid()) + ".pkr";
  std::vector<uint8_t> bytes;
  if (writePkr(path, entries)) bytes = readFile(path);
  std::remove(path.c_str());
  return bytes;
}

std::vector<uint8_t> wavImage(uint16_t channels, uint16_t bits, uint32_t frames, uint32_t rate, uint32_t seed,
                              bool trailer) {
  // Bits are rounded up to whole bytes: 12 bits take 2 bytes, 20 bits take 3.
  uint16_t container = uint16_t((bits + 7) / 8);
  uint32_t dataBytes = frames * channels * container;
  le::Writer w;
  w.raw("RIFF", 4);
  w.u32(0);  // patched below
  w.raw("WAVE", 4);
  w.raw("fmt ", 4);
  w.u32(16);
  w.u16(1);
  w.u16(channels);
  w.u32(rate);
  w.u32(rate * channels * container);
  w.u16(uint16_t(channels * container));
  w.u16(bits);
  w.raw("data", 4);
  w.u32(dataBytes);
  uint32_t noise = seed * 2654435761u + 1;
  // For 16 bits this is 16384, half of full scale, which leaves room for the noise of -32 to 31
  // added below.
  double amplitude = std::ldexp(1.0, bits - 2);
  for (uint32_t i = 0; i < frames; ++i)
    for (uint16_t c = 0; c < channels; ++c) {
      noise = noise * 1664525u + 1013904223u;
      double tone = std::sin(double(i) * (0.031 + 0.007 * c) + seed) * amplitude;
      int32_t v = int32_t(tone) + int32_t((noise >> 16) & 0x3F) - 32;
      // A 20-bit sample in 3 bytes gets its low 4 bits cleared.
      if (container == 3 && bits < 24) v &= ~((1 << (24 - bits)) - 1);
      for (uint16_t b = 0; b < container; ++b) w.u8(uint8_t(uint32_t(v) >> (8 * b)));
    }
  if (trailer) {
    w.raw("LIST", 4);
    w.u32(10);
    w.raw("INFOISFT\0\0", 10);
  }
  le::put32(w.bytes.data() + 4, uint32_t(w.size() - 8));
  return w.bytes;
}

std::vector<uint8_t> textBytes(size_t size, uint32_t seed) {
  static const char* words[] = {"claw ", "mission ", "act ", "room\n", "door ", "light ", "the ", "camera ",
                                "shadow ", "sound\r\n"};
  std::vector<uint8_t> out;
  uint32_t x = seed;
  while (out.size() < size) {
    x = x * 1103515245u + 12345u;
    const char* word = words[(x >> 16) % 10];
    out.insert(out.end(), word, word + std::strlen(word));
  }
  // The last word may run past the size, so the tail is cut off.
  out.resize(size);
  return out;
}

std::vector<uint8_t> noiseBytes(size_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  // The added 1 keeps seed 0 from giving a zero state, which the xorshift steps would never leave.
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    b = uint8_t(x >> 24);
  }
  return out;
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(fp);
  return bytes;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
  // Closing flushes buffered bytes, so a failed close also fails the write.
  return (std::fclose(fp) == 0) && ok;
}

}  // namespace toollib
