#pragma once
// The front-end printer and menus on the trace device: the printer's small sprite set (every
// glyph 6 wide with an advance of 6 and 10 high), the front end's colour words at their start
// values, no character shaders, and the sound scripts' handle tables so the menu sounds play on
// the global emitter.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/main.h"
#include "frontend/fe_character_shader.h"
#include "frontend/fe_main.h"
#include "frontend/fe_print.h"
#include "render/print_fixture.h"
#include "render/xbprim.h"
#include "render/appresource.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

namespace fe_test {
class FrontEndTest : public test_support::PrintFixture {
 protected:
  void SetUp() override {
    PrintFixture::SetUp();
    FE_CharShader_Init();
    FE_MAIN_SetColours();
    FE_SetAlphaFactor(1.0f);
    FE_SetGradient(gFeGradientTopColour, gFeGradientBottomColour, 50.0f);
    for (FE_DIRECTION_TIMER& t : gFeDirectionTimers) t.held = 0.0f, t.repeating = 0;
    gMenuSoundsMuted = 0;
    gFrameTime = 1.0f / 60.0f;
    // Each test is a later frame than the last: a sound script refuses to start again within a
    // few frames of its last start, and the scripts keep that frame in their headers.
    gTotalFrameCount += 100;
    sndscript_init();
    sndemit_init();
  }
  void TearDown() override {
    sndscript_free_all();
    sndemit_free_all();
    sndscript_shutdown();
    sndemit_shutdown();
    FE_CharShader_Shutdown();
    PrintFixture::TearDown();
  }
  // Starts watching the glyph vertices written from now on.
  void watch() { from_ = gPrimVertexBuffer->writePtr; }
  // The vertices written since watch(), four a glyph quad.
  std::vector<PRIM_VERTEX> written() const {
    std::vector<PRIM_VERTEX> v;
    for (const uint8_t* p = from_; p < gPrimVertexBuffer->writePtr; p += sizeof(PRIM_VERTEX)) {
      PRIM_VERTEX one;
      std::memcpy(&one, p, sizeof one);
      v.push_back(one);
    }
    return v;
  }
  static uint32_t alphaOf(const PRIM_VERTEX& v) { return v.colour >> 24; }
  // A bar as the tests name it: place, size and the top and bottom colours (red in the low
  // byte, 128 full), in the form barsDrawn gives.
  static std::string bar(float x, float y, float w, float h, uint32_t top, uint32_t bottom) {
    char text[96];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f %.2f %08x %08x", double(x), double(y), double(w), double(h),
                  unsigned(prim_colour_to_argb(top)), unsigned(prim_colour_to_argb(bottom)));
    return text;
  }
  // The bars among the quads written since watch(): four-vertex quads at least 100 units wide
  // (a glyph is 6), each named as bar() names it.
  std::vector<std::string> barsDrawn() const {
    std::vector<std::string> out;
    const std::vector<PRIM_VERTEX> v = written();
    for (size_t i = 0; i + 4 <= v.size(); i += 4) {
      const PRIM_VERTEX &a = v[i], &b = v[i + 1], &c = v[i + 2], &d = v[i + 3];
      if (a.y != b.y || c.y != d.y || a.x != c.x || b.x != d.x || b.x - a.x < 100.0f) continue;
      char text[96];
      std::snprintf(text, sizeof text, "%.2f %.2f %.2f %.2f %08x %08x", double(a.x), double(a.y), double(b.x - a.x),
                    double(c.y - a.y), unsigned(a.colour), unsigned(c.colour));
      out.push_back(text);
    }
    return out;
  }
  // The names of the sound scripts the global emitter holds.
  static std::vector<const SNDSCRIPT_INSTRUCTION*> globalSounds() {
    std::vector<const SNDSCRIPT_INSTRUCTION*> out;
    if (SNDEMITTER* e = sndemit_from_handle(sndemit_global_handle()))
      for (const SNDSCRIPT_INSTRUCTION* s : e->script_data)
        if (s) out.push_back(s);
    return out;
  }

 private:
  const uint8_t* from_ = nullptr;
};
}  // namespace fe_test
