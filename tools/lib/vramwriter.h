#pragma once
// Writer of the sprite texture set's index files: ".INF" (745 records of 40 bytes, then the name
// table of 32-byte entries) and ".TPS" (12 bytes per texture page). The page textures are a
// packed resource (xprwriter.h).
#include <cstdint>
#include <string>
#include <vector>

namespace toollib {

struct VramSpriteDesc {
  uint16_t page = 0;
  uint8_t fontKind = 0;
  int16_t width = 0, height = 0;  // both 0: the sprite is not available
  uint32_t nameIndex = 0;
  uint32_t advance = 0;           // glyph advance (bits 13-20 of the flags)
  float uMin = 0, vMin = 0, uMax = 1, vMax = 1;  // v measured from the top of the page
};
struct VramSetDesc {
  std::vector<VramSpriteDesc> sprites;  // by id; missing ids are written as not available
  std::vector<std::string> names;       // the name table
  uint32_t pageCount = 1;
};

// The ".INF" bytes: v stored measured from the bottom of the page, as the files hold it.
std::vector<uint8_t> writeVramInf(const VramSetDesc& set);
std::vector<uint8_t> writeVramTps(uint32_t pageCount);
// The ".INF" bytes of a one-page set whose only sprite, id 3, is "puff" (16 x 16, the whole page):
// enough for particle definitions to name a sprite.
std::vector<uint8_t> puffSpriteSetInf();

}  // namespace toollib
