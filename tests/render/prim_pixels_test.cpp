// On the GL device: a sprite and a 2D prim block land on the pixels the 512 x 448 virtual
// screen gives them, in their colours where 128 is full, at two window sizes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "prim_fixture.h"

namespace {

struct Size {
  uint32_t width, height;
};

class PrimPixels : public prim_test::PrimTest, public ::testing::WithParamInterface<Size> {
 protected:
  d3d8host::DeviceKind deviceKind() const override { return d3d8host::DeviceKind::Gl; }
  void configure() override {
    settings("[Render]\r\nScreenWidth=" + std::to_string(GetParam().width) +
             "\r\nScreenHeight=" + std::to_string(GetParam().height) + "\r\n");
  }
  // The back buffer's pixel as 0xRRGGBB.
  uint32_t pixel(uint32_t x, uint32_t y) { return rend_test::back_buffer_pixel(dev(), x, y) & 0xFFFFFF; }
  static bool near(uint32_t a, uint32_t b) {
    for (int s = 0; s < 24; s += 8)
      if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 3) return false;
    return true;
  }
};

void clearScreen() {
  rend_set_viewport(&gScreenViewport);
  rend_clear_viewport(7, 0xFF000000u);
  rend_set_z_enable_and_write(0, 0);
}

TEST_P(PrimPixels, ASpriteAndA2DBlockLandAtTheVirtualScreensScale) {
  ASSERT_NE(dev(), nullptr);
  ASSERT_EQ(gScreenWidthPixels, GetParam().width);
  loadTestSet();
  const float W = float(GetParam().width), H = float(GetParam().height);
  render_list_add<&clearScreen>();
  // Sprite 10 (on a white page) at (128, 112), 64 x 56, colour bytes (64, 0, 128, 128).
  xbprim_add_sprite(camera(0), 10, 128, 112, 0, 64, 56, 0x80800040u, 0, 0);
  render_list_add<&xbox_draw_sprite_container>(static_cast<const CAMERA*>(camera(0)));
  // A green square from (300, 300) to (400, 400) in a 2D block.
  PRIM_BLOCK* b = primsOpen(nullptr, nullptr, PRIMORDER_NOW);
  primsSetScreen2DTransform(b, 0, 0);
  primsSetDepthAndAlphaTest(b, 8, 0, 0, 0);
  primsSetCullMode(b, 1);  // the strip's second triangle turns the other way
  const float square[4][3] = {{300, 300, 0}, {400, 300, 0}, {300, 400, 0}, {400, 400, 0}};
  const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  const uint32_t green = 0x80008000u;
  primsSetTextureFromVRAMTGA(b, 10);  // a white part of page 0
  primsAddStripCopyTextured(b, 4, &square[0][0], &uv[0][0], &green, 0);
  primsClose(b);
  nextPass();

  // Sprites map y through 230 lines about the centre: (1 + (y - 224) / 230) / 2 of the height.
  auto spriteY = [&](float y) { return uint32_t((1.0f + (y - 224.0f) / 230.0f) / 2.0f * H); };
  const uint32_t sx = uint32_t(160.0f / 512.0f * W), sy = spriteY(140.0f);
  EXPECT_TRUE(near(pixel(sx, sy), 0x8000FF)) << std::hex << pixel(sx, sy);
  EXPECT_EQ(pixel(uint32_t(120.0f / 512.0f * W), sy), 0u);                 // left of it
  EXPECT_EQ(pixel(sx, spriteY(176.0f)), 0u);                               // below it
  EXPECT_TRUE(near(pixel(uint32_t(132.0f / 512.0f * W), spriteY(116.0f)), 0x8000FF));  // inside its corner
  // The block maps the virtual screen onto the window: (x / 512, y / 448).
  const uint32_t bx = uint32_t(350.0f / 512.0f * W), by = uint32_t(350.0f / 448.0f * H);
  EXPECT_TRUE(near(pixel(bx, by), 0x00FF00)) << std::hex << pixel(bx, by);
  EXPECT_TRUE(near(pixel(uint32_t(304.0f / 512.0f * W), uint32_t(396.0f / 448.0f * H)), 0x00FF00));
  EXPECT_EQ(pixel(uint32_t(296.0f / 512.0f * W), by), 0u);
  EXPECT_EQ(pixel(bx, uint32_t(404.0f / 448.0f * H)), 0u);
}

// A filled untextured triangle covers its half of the square and leaves the other half, in its
// colour where 128 is full.
TEST_P(PrimPixels, AFilledTriangleCoversOnlyItsHalf) {
  ASSERT_NE(dev(), nullptr);
  const float W = float(GetParam().width), H = float(GetParam().height);
  render_list_add<&clearScreen>();
  PRIM_BLOCK* b = primsOpen(nullptr, nullptr, PRIMORDER_NOW);
  primsSetScreen2DTransform(b, 0, 0);
  primsSetDepthAndAlphaTest(b, 8, 0, 0, 0);
  primsSetCullMode(b, 1);
  // Corners (100, 100), (300, 100), (100, 300): the lower-left half of that square.
  const xmathVector p0{100, 100, 0}, p1{300, 100, 0}, p2{100, 300, 0};
  primsAddTriangleUntextured(b, &p0, &p1, &p2, 0x80000080u);  // red 128 (full), alpha 128
  primsClose(b);
  nextPass();
  auto at = [&](float x, float y) { return pixel(uint32_t(x / 512.0f * W), uint32_t(y / 448.0f * H)); };
  EXPECT_TRUE(near(at(150, 150), 0xFF0000)) << std::hex << at(150, 150);
  EXPECT_TRUE(near(at(110, 280), 0xFF0000)) << std::hex << at(110, 280);
  EXPECT_EQ(at(250, 250), 0u) << "beyond the hypotenuse";
  EXPECT_EQ(at(90, 150), 0u);
  EXPECT_EQ(at(150, 90), 0u);
}

INSTANTIATE_TEST_SUITE_P(TwoWindows, PrimPixels, ::testing::Values(Size{640, 480}, Size{800, 600}),
                         [](const auto& info) { return std::to_string(info.param.width); });

}  // namespace
