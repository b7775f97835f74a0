// Writer of texture files.
#include "texfilewriter.h"

#include "host/le.h"

namespace toollib {

std::vector<uint8_t> writeTexFile(const std::vector<TexFileSpec>& textures) {
  le::Writer w;
  w.u32(0);
  w.u32(0);
  w.u32(uint32_t(textures.size()));
  w.u32(16);
  // Offsets count from the file's start, past 16 header bytes and 24 per descriptor: with two
  // textures the first data lies at 64 and the second follows it with no padding between.
  uint32_t at = 16 + 24 * uint32_t(textures.size());
  for (const TexFileSpec& t : textures) {
    w.u32(t.mipFlag);
    w.u32(t.format);
    w.u32(uint32_t(t.data.size()));
    w.u32(t.width);
    w.u32(t.height);
    w.u32(at);
    at += uint32_t(t.data.size());
  }
  for (const TexFileSpec& t : textures) w.raw(t.data.data(), t.data.size());
  return w.bytes;
}

}  // namespace toollib
