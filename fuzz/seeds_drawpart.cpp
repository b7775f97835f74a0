// Writes seeds for fuzz_drawpart into the folder argv[1]: levels of detail from the model writer
// (rigid, skinned with bone palettes, with transparent sections) beside texture-set bodies whose
// material records name stages, blend kinds and flags.
#include <string>
#include <vector>

#include "host/le.h"
#include "modelwriter.h"
#include "render/model.h"
#include "render/xbresource.h"
#include "support/seeds.h"

namespace {
// A texture-set body: a 16-byte head, the material records, then their stage arrays.
std::vector<uint8_t> setBody(uint32_t materials, uint32_t stages, uint32_t blend, uint32_t flags) {
  std::vector<uint8_t> b(16 + materials * MATERIAL_SIZE, 0);
  for (uint32_t m = 0; m < materials; ++m) {
    const uint32_t at = 16 + m * MATERIAL_SIZE;
    le::put32(&b[at + 0x3C], stages);
    // The stage array is appended below, so the body's present size is its offset. With two
    // materials of two stages, the second array starts 24 bytes after the first. Taking the size
    // after the insert would point past the array.
    le::put32(&b[at + 0x40], uint32_t(b.size()));
    le::put32(&b[at + 0x44], blend);
    // Odd records also get bit 0, so a set of two holds both settings of that bit.
    le::put32(&b[at + 0x48], flags | (m & 1));
    le::Writer w;
    for (uint32_t s = 0; s < stages; ++s) w.u32(s), w.u32(1 + s % 3), w.u32(1);
    b.insert(b.end(), w.bytes.begin(), w.bytes.end());
  }
  return b;
}

// Layout: an 8-byte head (bones, flags, mask, size of the level of detail), the level of detail,
// then the set. Only the first body has its size written; the set simply runs to the end.
std::vector<uint8_t> input(uint8_t bones, uint8_t modelFlags, uint16_t mask, const toollib::LodSpec& lod,
                           const std::vector<uint8_t>& set) {
  const toollib::ChunkBody body = toollib::lodBodyFrom(lod);
  le::Writer w;
  w.u8(bones), w.u8(modelFlags), w.u16(mask);
  w.u32(body.size());
  w.bytes.insert(w.bytes.end(), body.w.bytes.begin(), body.w.bytes.end());
  w.bytes.insert(w.bytes.end(), set.begin(), set.end());
  return w.bytes;
}

toollib::PrimSpec section(uint16_t flags, uint32_t material, uint32_t palette, uint32_t drawFlags) {
  toollib::PrimSpec p;
  p.flags = flags;
  // A byte offset into the set body, not an index: it must use the same 16-byte head and record
  // size as setBody().
  p.material = 16 + material * MATERIAL_SIZE;
  p.shaderId = 30;
  p.startVertex = 2;
  p.vertexCount = 6;
  p.primCount = 2;
  p.bonePalette = palette;
  p.primType = 10;
  // The top byte repeats primType, so drawFlags 8 becomes 0x0A000008.
  p.drawFlags = drawFlags | (10u << 24);
  return p;
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  toollib::LodSpec rigid;
  rigid.opaque = {section(0x40, 0, 0, 0), section(0x20, 1, 0, 1)};
  toollib::LodSpec palettes;
  palettes.opaque = {section(0x40, 0, 0, 8), section(0x40, 1, 1, 0), section(0x50, 0, 0, 0)};
  palettes.transparent = {section(0x40, 1, 1, 1)};
  // The sections above pick these lists by number, 0 or 1. The highest bone named is 3, within the
  // 4 bones given to palettes.bin.
  palettes.palettes = {{0, 1, 2}, {3, 1}};
  toollib::LodSpec wide;
  wide.opaque = {section(0x40, 0, 0, 0)};
  wide.palettes = {std::vector<uint32_t>(38, 4)};
  // Unlike a chain of separate writes, this one stops at the first failure.
  bool ok = fuzz_seeds::write(dir, "rigid.bin", input(1, 0, 0x40, rigid, setBody(2, 2, 0, 0))) &&
            fuzz_seeds::write(dir, "palettes.bin", input(4, 1, 0xFFFF, palettes, setBody(2, 4, 3, 0x8))) &&
            fuzz_seeds::write(dir, "hidden.bin", input(8, 0x81, 0x40, wide, setBody(1, 1, 1, 0))) &&
            fuzz_seeds::write(dir, "skinned.bin", input(3, 1, 0x40, rigid, setBody(1, 6, 0, 0)));
  return ok ? 0 : 1;
}
