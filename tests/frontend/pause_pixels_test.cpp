// On the GL device: the pause's box lands over the level's geometry. The level's pass leaves its
// depth in the buffer and the depth test and writes on; the box, on the far plane of the screen,
// must still be seen over it, and so must what is printed after it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "frontend/hud.h"
#include "frontend/pause.h"
#include "render/prim_fixture.h"

namespace {

class PausePixels : public prim_test::PrimTest {
 protected:
  d3d8host::DeviceKind deviceKind() const override { return d3d8host::DeviceKind::Gl; }
  void configure() override { settings("[Render]\r\nScreenWidth=640\r\nScreenHeight=480\r\n"); }
  uint32_t pixel(uint32_t x, uint32_t y) { return rend_test::back_buffer_pixel(dev(), x, y) & 0xFFFFFF; }
};

void clearScreen() {
  rend_set_viewport(&gScreenViewport);
  rend_clear_viewport(7, 0xFF000000u);
}
// What the end of a camera's pass leaves: the depth test and depth writes on.
void levelPassStates() { rend_set_z_enable_and_write(1, 1); }

// A green floor across the screen at half depth, written into the depth buffer as the level's
// geometry is.
void drawLevel() {
  PRIM_BLOCK* b = primsOpen(nullptr, nullptr, PRIMORDER_NOW);
  ASSERT_NE(b, nullptr);
  primsSetScreen2DTransform(b, 0, 0);
  primsSetDepthAndAlphaTest(b, 8, 0, 0, 1);
  primsSetZWriteEnable(b, 1);
  primsSetCullMode(b, 1);
  const float quad[4][3] = {{0, 0, 0.5f}, {512, 0, 0.5f}, {0, 448, 0.5f}, {512, 448, 0.5f}};
  const uint32_t green = 0x80008000u;
  primsAddStripCopyUntextured(b, 4, &quad[0][0], &green, 0);
  primsClose(b);
  render_list_add<&levelPassStates>();
}

TEST_F(PausePixels, TheBoxIsSeenOverTheLevelsGeometryAndLeavesTheDepthTestOffForTheTextsAfterIt) {
  ASSERT_NE(dev(), nullptr);
  render_list_add<&clearScreen>();
  drawLevel();
  // The main menu's box at full size, as the panel draws it.
  pauseDrawBox(102, 42, 50200, 307, 200, 0x50503030u, 0, 0, 0);
  // A block printed after the box, as the panel's texts are, sets no depth state of its own.
  PRIM_BLOCK* b = primsOpen(nullptr, nullptr, PRIMORDER_NOW);
  ASSERT_NE(b, nullptr);
  primsSetScreen2DTransform(b, 0, 0);
  primsSetCullMode(b, 1);
  const float text[4][3] = {{230, 300, 1.0f}, {280, 300, 1.0f}, {230, 330, 1.0f}, {280, 330, 1.0f}};
  const uint32_t white = 0x80808080u;
  primsAddStripCopyUntextured(b, 4, &text[0][0], &white, 0);
  primsClose(b);
  nextPass();

  const uint32_t level = pixel(20, 20);
  EXPECT_EQ(level, 0x00FF00u) << std::hex << level;
  // Inside the box (x 102..409, y 84..484 of the 448-line screen), away from the text.
  const uint32_t inBox = pixel(uint32_t(150.0f / 512 * 640), uint32_t(150.0f / 448 * 480));
  EXPECT_NE(inBox, level) << std::hex << inBox;
  const uint32_t inText = pixel(uint32_t(255.0f / 512 * 640), uint32_t(315.0f / 448 * 480));
  EXPECT_EQ(inText, 0xFFFFFFu) << std::hex << inText;
}

}  // namespace
