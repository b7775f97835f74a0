// On the GL device: a line printed in a sprite font and the same line as system-font text land on
// the pixels their layouts give on the 512 x 448 screen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "prim_fixture.h"
#include "render/Print.h"

namespace {

class PrintPixels : public prim_test::PrimTest {
 protected:
  d3d8host::DeviceKind deviceKind() const override { return d3d8host::DeviceKind::Gl; }
  void configure() override { settings("[Render]\r\nScreenWidth=640\r\nScreenHeight=480\r\n"); }
  // The back buffer's pixel under a virtual-screen point, as 0xRRGGBB.
  uint32_t at(float x, float y) {
    const uint32_t px = uint32_t(x / 512.0f * float(gScreenWidthPixels));
    const uint32_t py = uint32_t(y / 448.0f * float(gScreenHeightPixels));
    return rend_test::back_buffer_pixel(dev(), px, py) & 0xFFFFFF;
  }
  static bool green(uint32_t v) { return ((v >> 8) & 0xFF) > 0x40 && (v & 0xFF) < 8 && (v >> 16) < 8; }
};

void clearScreen() {
  rend_set_viewport(&gScreenViewport);
  rend_clear_viewport(7, 0xFF000000u);
  rend_set_z_enable_and_write(0, 0);
  rend_set_cull_mode(1);  // a frame's 2D state: a strip's second triangle turns the other way
}

TEST_F(PrintPixels, SpriteFontAndSystemFontLinesLandWhereTheirLayoutsPutThem) {
  ASSERT_NE(dev(), nullptr);
  loadTestSet();  // font 253: glyphs 8 x 10 with an advance of 10, on a white page
  PrintInit(253);
  PrintSetFont(253);
  PrintSetColour(0, 128, 0, 128);
  render_list_add<&clearScreen>();
  // "II" at (100, 50): y doubles to 100; each glyph spans its advance, 10 x 10, with no spacing.
  EXPECT_EQ(PrintX("II", 100, 50, 0, nullptr), 120);
  // The same as system-font text at (300, 50): y doubles too; a glyph spans 0.7 of its advance
  // (7 units) and 0.8 of its height (8 units).
  add_prim_text("II", 300, 50, 0, 128, 0, 128);
  render_list_add<&xbox_draw_text_container>(int32_t(gOtherRenderList));
  nextPass();

  EXPECT_TRUE(green(at(103, 103))) << std::hex << at(103, 103);
  EXPECT_TRUE(green(at(117, 108))) << std::hex << at(117, 108);  // the second glyph
  EXPECT_EQ(at(97, 105), 0u);   // left of the line
  EXPECT_EQ(at(123, 105), 0u);  // right of it
  EXPECT_EQ(at(105, 97), 0u);   // above
  EXPECT_EQ(at(105, 113), 0u);  // below: glyph height 10 x height multiplier 1

  EXPECT_TRUE(green(at(302, 102))) << std::hex << at(302, 102);
  EXPECT_TRUE(green(at(312, 106))) << std::hex << at(312, 106);  // the second glyph, from 307
  EXPECT_EQ(at(297, 104), 0u);
  EXPECT_EQ(at(317, 104), 0u);  // past 314
  EXPECT_EQ(at(304, 111), 0u);  // past 108
}

}  // namespace
