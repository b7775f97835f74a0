/*
 * Serialises a sprite set into an index of fixed size followed by its names, in one zero-filled
 * buffer, so whatever is not written reads as zero. Sprites past id 744 are dropped, while the
 * name table grows with the names given.
 */
#include "vramwriter.h"

#include <algorithm>
#include <cstring>

#include "host/le.h"

namespace toollib {

std::vector<uint8_t> writeVramInf(const VramSetDesc& set) {
  constexpr size_t kSprites = 745, kRecord = 40, kName = 32;
  std::vector<uint8_t> out(kSprites * kRecord + set.names.size() * kName, 0);
  for (size_t id = 0; id < kSprites && id < set.sprites.size(); ++id) {
    const VramSpriteDesc& s = set.sprites[id];
    uint8_t* r = out.data() + id * kRecord;
    le::put16(r, s.page);
    r[2] = s.fontKind;
    le::put16(r + 8, uint16_t(s.width));
    le::put16(r + 10, uint16_t(s.height));
    // Index 1 with advance 8 gives 0x10001. The masks keep 12 bits of the index and 8 of the
    // advance, so a larger value cannot spill into its neighbour.
    le::put32(r + 20, (s.nameIndex & 0xFFF) | ((s.advance & 0xFF) << 13));
    le::putf(r + 24, s.uMin);
    le::putf(r + 28, 1.0f - s.vMin);
    le::putf(r + 32, s.uMax);
    le::putf(r + 36, 1.0f - s.vMax);
  }
  for (size_t i = 0; i < set.names.size(); ++i) {
    const std::string& n = set.names[i];
    // At most 31 bytes are copied, so the entry's last byte stays zero and ends the name.
    std::memcpy(out.data() + kSprites * kRecord + i * kName, n.data(), std::min(n.size(), kName - 1));
  }
  return out;
}

std::vector<uint8_t> writeVramTps(uint32_t pageCount) { return std::vector<uint8_t>(size_t(pageCount) * 12, 0); }

std::vector<uint8_t> puffSpriteSetInf() {
  VramSetDesc sprites;
  sprites.pageCount = 1;
  sprites.sprites.resize(745);
  sprites.names = {"none", "puff"};
  sprites.sprites[3] = {0, 0, 16, 16, 1, 0, 0.0f, 0.0f, 1.0f, 1.0f};
  return writeVramInf(sprites);
}

}  // namespace toollib
