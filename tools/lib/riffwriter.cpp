// RIFF files for tests and fuzz seeds.
#include "riffwriter.h"

#include "host/le.h"

namespace toollib {

std::vector<uint8_t> riffImage(const std::string& form, const std::vector<RiffChunkSpec>& chunks,
                               int64_t declaredRiffSize) {
  le::Writer w;
  w.raw("RIFF", 4);
  w.u32(0);
  w.raw(form.data(), 4);
  for (const RiffChunkSpec& c : chunks) {
    w.raw(c.id.data(), 4);
    // A declared size of 0 counts as given; only a negative one falls back to the body's. The body
    // is written whole either way.
    w.u32(uint32_t(c.declaredSize >= 0 ? uint64_t(c.declaredSize) : c.body.size()));
    w.raw(c.body.data(), c.body.size());
    // The pad goes by the real body size, and the chunk's own size does not count it.
    if (c.pad && (c.body.size() & 1)) w.u8(0);
  }
  // Patched last, once the length is known: 4 sample bytes in pcmWav make 12 + 24 + 12 = 48 bytes,
  // so 40 is written.
  le::put32(w.bytes.data() + 4, uint32_t(declaredRiffSize >= 0 ? uint64_t(declaredRiffSize) : w.size() - 8));
  return w.bytes;
}

std::vector<uint8_t> wavFormatBlock(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, bool extra,
                                    uint16_t extraSize) {
  // Bits round up to whole bytes: 12 bits in 2 channels give 2 * 2 = 4.
  uint16_t align = uint16_t(channels * ((bits + 7) / 8));
  le::Writer w;
  w.u16(tag);
  w.u16(channels);
  w.u32(rate);
  w.u32(rate * align);
  w.u16(align);
  w.u16(bits);
  if (extra) w.u16(extraSize);
  return w.bytes;
}

std::vector<uint8_t> pcmWav(uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& samples) {
  return riffImage("WAVE", {{"fmt ", wavFormatBlock(1, channels, rate, bits)}, {"data", samples}});
}

}  // namespace toollib
