// Writes console textures (five header words, then video data) as seeds for fuzz_pctexture.
#include <string>
#include <vector>

#include "host/le.h"
#include "support/seeds.h"

// Packs a texture's format and size into the header, appends patterned bytes and saves the seed.
// main calls it on the left of each &&, so a failed save doesn't skip the later ones but still
// makes the exit status 1.
static bool save(const std::string& dir, const std::string& name, uint32_t code, uint32_t mips, uint32_t lw,
                 uint32_t lh, size_t bytes) {
  le::Writer w;
  w.u32(4u << 16 | 1);
  w.u32(0);
  w.u32(0);
  // The sides are powers of two: argb_rot_4x4 passes lw = lh = 2 and packs to 0x02213C00.
  w.u32(code << 8 | mips << 16 | lw << 20 | lh << 24);
  w.u32(0);
  for (size_t i = 0; i < bytes; ++i) w.u8(uint8_t(i * 31 + 7));
  return fuzz_seeds::write(dir, name, w.bytes);
}

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = true;
  ok = save(dir, "argb_rot_4x4", 0x3C, 1, 2, 2, 64) && ok;
  ok = save(dir, "argb_8x4_chain", 0x06, 0, 3, 2, 128) && ok;
  ok = save(dir, "r565_16x16_chain", 0x05, 0, 4, 4, 512) && ok;
  ok = save(dir, "a1_2x8", 0x02, 1, 1, 3, 32) && ok;
  ok = save(dir, "a4_4x4_chain", 0x04, 0, 2, 2, 32) && ok;
  ok = save(dir, "dxt1_8x8_chain", 0x0C, 0, 3, 3, 32) && ok;
  ok = save(dir, "dxt2_2x2", 0x0E, 1, 1, 1, 16) && ok;
  ok = save(dir, "dxt4_16x4_chain", 0x0F, 0, 4, 2, 64) && ok;
  ok = save(dir, "unknown", 0x12, 1, 2, 2, 64) && ok;
  // Eight by eight texels of four bytes take 256 bytes, so these 100 end partway.
  ok = save(dir, "short", 0x06, 1, 3, 3, 100) && ok;
  return ok ? 0 : 1;
}
