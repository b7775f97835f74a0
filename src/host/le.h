#pragma once
// Little-endian reads and writes of file data, and a bounds-checked view over a byte range.
// Every multi-byte value read from a file goes through here; nothing casts a buffer to a struct.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace le {

inline uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t u32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t u64(const uint8_t* p) { return uint64_t(u32(p)) | (uint64_t(u32(p + 4)) << 32); }
inline int16_t i16(const uint8_t* p) { return int16_t(u16(p)); }
inline int32_t i32(const uint8_t* p) { return int32_t(u32(p)); }
inline float f32(const uint8_t* p) {
  uint32_t v = u32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

inline void put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
inline void putf(uint8_t* p, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  put32(p, v);
}

// Appends little-endian values to a growing byte vector (for our writers).
struct Writer {
  std::vector<uint8_t> bytes;
  void u8(uint8_t v) { bytes.push_back(v); }
  void u16(uint16_t v) { uint8_t b[2]; put16(b, v); bytes.insert(bytes.end(), b, b + 2); }
  void u32(uint32_t v) { uint8_t b[4]; put32(b, v); bytes.insert(bytes.end(), b, b + 4); }
  void i32(int32_t v) { u32(uint32_t(v)); }
  void f32(float v) { uint8_t b[4]; putf(b, v); bytes.insert(bytes.end(), b, b + 4); }
  void raw(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  // A fixed-size, zero-padded text field; the text is cut to size - 1 so it stays terminated.
  void text(const std::string& s, size_t size) {
    size_t n = s.size() < size ? s.size() : size - 1;
    raw(s.data(), n);
    bytes.insert(bytes.end(), size - n, 0);
  }
  void pad_to(size_t align) { while (bytes.size() % align) bytes.push_back(0); }
  size_t size() const { return bytes.size(); }
};

// A read-only view of [data, data + size). Every read checks that it fits; a failed read
// returns false (or 0) and leaves the view marked bad, so a parser can check once at the end.
class View {
 public:
  View() = default;
  View(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit View(const std::vector<uint8_t>& v) : data_(v.data()), size_(v.size()) {}

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool ok() const { return ok_; }
  bool fits(size_t offset, size_t count) const { return offset <= size_ && count <= size_ - offset; }

  // A sub-view of [offset, offset + count); an empty bad view when it does not fit.
  View sub(size_t offset, size_t count) const {
    if (!fits(offset, count)) { View v; v.ok_ = false; return v; }
    return View(data_ + offset, count);
  }

  uint8_t u8(size_t off) { return fits(off, 1) ? data_[off] : fail8(); }
  uint16_t u16(size_t off) { return fits(off, 2) ? le::u16(data_ + off) : uint16_t(fail8()); }
  uint32_t u32(size_t off) { return fits(off, 4) ? le::u32(data_ + off) : fail8(); }
  int32_t i32(size_t off) { return int32_t(u32(off)); }
  float f32(size_t off) { return fits(off, 4) ? le::f32(data_ + off) : float(fail8()); }

  // A zero-terminated text inside [off, off + field); false when no terminator lies inside.
  bool cstr(size_t off, size_t field, std::string& out) {
    if (!fits(off, field)) return fail();
    const void* z = std::memchr(data_ + off, 0, field);
    if (!z) return fail();
    out.assign(reinterpret_cast<const char*>(data_ + off), static_cast<const uint8_t*>(z) - (data_ + off));
    return true;
  }

 private:
  uint8_t fail8() { ok_ = false; return 0; }
  bool fail() { ok_ = false; return false; }
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool ok_ = true;
};

}  // namespace le
