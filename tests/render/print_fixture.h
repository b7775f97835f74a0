#pragma once
// The printer on the trace device: the back end and the render lists of prim_fixture.h, and a
// small sprite set without page textures: every glyph of fonts 117 and 253 is 6 units wide with
// an advance of 6 and 10 high, the 'W' of each font 12 high; the large buttons (733..744) are 10
// by 8 with an advance of 10; the small buttons (430..441) 8 by 6.
#include <utility>

#include "prim_fixture.h"
#include "render/Print.h"
#include "render/vramtex.h"

namespace test_support {
inline VRAM_SPRITE printSprite(int16_t width, int16_t height, uint32_t advance) {
  VRAM_SPRITE s{};
  s.width = width;
  s.height = height;
  s.flags = advance << 13;
  s.uMax = s.vMax = 1.0f;
  return s;
}
inline void usePrintSprites() {
  VRAM_SET set;
  set.sprites.resize(VRAM_SPRITE_COUNT, printSprite(6, 10, 6));
  set.sprites[117 + 54] = set.sprites[253 + 54] = printSprite(6, 12, 6);
  for (int32_t i = 0; i < 12; ++i) {
    set.sprites[size_t(733 + i)] = printSprite(10, 8, 10);
    set.sprites[size_t(430 + i)] = printSprite(8, 6, 8);
  }
  set.pageCount = 1;
  vramtexUseSet(std::move(set));
  PrintInit(117);
  PrintClearColourOverride();
  PrintClearDeferred();
  PrintSetBlur(0, 0.0f);
}

class PrintFixture : public prim_test::PrimTest {
 protected:
  void SetUp() override {
    PrimTest::SetUp();
    usePrintSprites();
  }
  // Runs what this pass recorded and counts the draws (one strip a glyph); a new pass starts.
  size_t draws() {
    nextPass();
    const size_t n = d3d8host::calls_of("DrawPrimitive").size();
    d3d8host::clear_trace();
    return n;
  }
};
}  // namespace test_support
