// Reads arbitrary bytes as the sprite set's index files: the first four bytes give the size of
// the page file, the rest is the ".INF". A set that is accepted is then used: every sprite is
// looked up, its page's bin chosen and its name compared.
#include <cstring>

#include "fuzz_support.h"
#include "host/le.h"
#include "render/vramtex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  if (size < 4) return 0;
  const uint32_t tpsSize = le::u32(data);
  VRAM_SET set = vramtexParse(data + 4, size - 4, tpsSize);
  if (!set.error.empty()) return 0;
  vramtexUseSet(std::move(set));
  volatile uint32_t sum = 0;
  for (int32_t id = -1; id <= int32_t(VRAM_SPRITE_COUNT); ++id) {
    try {
      if (const VRAM_SPRITE* s = vramtexGetSprite(id)) {
        if (s->page >= vramtexPageCount()) __builtin_trap();  // validated: every page is below the count
        sum = sum + s->page + uint32_t(s->flags >> 13 & 0xFF);
      }
    } catch (const fuzz_support::Refused&) {  // not available
    }
  }
  sum = sum + vramtexFindByName("font253_65") + vramtexFindByName("");
  vramtexUnload();
  return 0;
}
