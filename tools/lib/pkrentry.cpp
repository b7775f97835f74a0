// Archive entries in the decoders' own terms, whole or damaged, for tests and fuzz seeds.
#include <cstdlib>
#include <cstring>

#include "host/le.h"
#include "core/platform/PKR/pkr.h"
#include "pkrbuild.h"

namespace toollib {

// An unknown code leaves packed null and so gives the same empty result as refused content.
std::vector<uint8_t> decoderEntry(int32_t code, const std::vector<uint8_t>& content, EntryDamage damage) {
  uint32_t n = 0;
  void* packed = nullptr;
  const uint32_t size = uint32_t(content.size());
  if (code == PKR_ZLIB) packed = compressZLIB(content.data(), size, &n);
  else if (code == PKR_BZIP2) packed = compressBZIP(content.data(), size, &n);
  else if (code == PKR_WAVPACK) packed = compressWAVE(content.data(), size, &n);
  if (!packed) return {};
  std::vector<uint8_t> stored(static_cast<uint8_t*>(packed), static_cast<uint8_t*>(packed) + n);
  std::free(packed);
  // The CRC is taken over the unpacked content, so damage to the stream leaves it as it was.
  uint32_t crc = bufferCRC32(content.data(), size);
  uint32_t declared = size;
  switch (damage) {
    case EntryDamage::None: break;
    case EntryDamage::StreamBytes:
      // In a 100-byte stream this changes bytes 50, 57, 64 and 71; the modulo brings positions
      // past the end of a short stream back inside.
      for (size_t i = 0; i < 4; ++i) stored[(stored.size() / 2 + 7 * i) % stored.size()] ^= 0x5A;
      break;
    // The declared size and the CRC still describe the full content.
    case EntryDamage::StreamCut: stored.resize(stored.size() / 2); break;
    case EntryDamage::SizeShort: declared = size - 1; break;
    case EntryDamage::SizeLong: declared = size + 1; break;
    case EntryDamage::Crc: crc ^= 0x10000000u; break;
  }
  le::Writer w;
  w.u32(declared), w.u32(crc);
  w.bytes.insert(w.bytes.end(), stored.begin(), stored.end());
  return w.bytes;
}

}  // namespace toollib
