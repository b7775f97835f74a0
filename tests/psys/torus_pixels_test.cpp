// On the GL device: a flat torus drawn through the camera's ordered list, as the world pass
// draws it, covers its ring and leaves its hole and the space beyond it showing the background.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "psys/fxprims.h"
#include "render/prim_fixture.h"

namespace {

class TorusPixels : public prim_test::PrimTest {
 protected:
  d3d8host::DeviceKind deviceKind() const override { return d3d8host::DeviceKind::Gl; }
  void TearDown() override {
    torus_clear_scene(nullptr);
    PrimTest::TearDown();
  }
  // The test set with the flat ring's sprite on the white page 0.
  void loadSet(uint32_t sprite) {
    toollib::VramSetDesc d = prim_test::testSetDesc();
    d.sprites[sprite] = toollib::VramSpriteDesc{0, 0, 4, 4, 2, 0, 0.0f, 0.0f, 1.0f, 1.0f};
    std::filesystem::create_directories("DATA/VRAM");
    auto put = [](const char* name, const std::vector<uint8_t>& bytes) {
      std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    put("DATA/VRAM/TEST_0.INF", toollib::writeVramInf(d));
    put("DATA/VRAM/TEST_0.TPS", toollib::writeVramTps(2));
    put("DATA/VRAM/TEST_0.xpr", prim_test::testPages());
    openFileLayer();
    vramtexLoad("DATA\\VRAM\\TEST");
    ASSERT_TRUE(vramtexLoaded());
  }
  // The back buffer's pixel at a point of the view (x and y in -1..1).
  uint32_t pixel(float x, float y) {
    const uint32_t px = uint32_t((x + 1) * 0.5f * float(gScreenWidthPixels));
    const uint32_t py = uint32_t((1 - y) * 0.5f * float(gScreenHeightPixels));
    return rend_test::back_buffer_pixel(dev(), px, py) & 0xFFFFFF;
  }
};

void clearScreen() {
  rend_set_viewport(&gScreenViewport);
  rend_clear_viewport(7, 0xFF000000u);
}

TEST_F(TorusPixels, AFlatRingCoversItsBandAndNotItsHole) {
  ASSERT_NE(dev(), nullptr);
  constexpr int32_t kFlat = 5;  // the flat full ring
  loadSet(gTorusKinds[kFlat].sprite);
  showCameras(1);
  CAMERA* view = camera(0);
  // The ring's plane (its local x and z) turned to face the view: local z along world y.
  xmathMatrix frame;
  xmathIdentityMatrix(&frame);
  frame.m[5] = 0, frame.m[6] = 1, frame.m[9] = 1, frame.m[10] = 0;
  frame.m[14] = 0.5f;
  const uint32_t h = torus_create(kFlat, &frame, nullptr, 0.5f, 0);
  ASSERT_NE(h, 0u);
  torus_set_size(h, 0.5f, 0.2f, -1);  // the band from radius 0.3 to 0.7
  render_list_add<&clearScreen>();
  torus_draw_all(view);
  render_list_add<&render_list_draw_ordered_list>(&render_list_camera_lists(view)->ordered, 0u);
  nextPass();
  struct Case {
    const char* what;
    float radius;
    bool covered;
  } cases[] = {
      {"the hole's centre", 0.0f, false}, {"inside the hole", 0.2f, false}, {"the band's middle", 0.5f, true},
      {"near its inner edge", 0.35f, true}, {"near its outer edge", 0.65f, true}, {"beyond the band", 0.85f, false},
  };
  for (const Case& c : cases)
    for (float angle : {0.3f, 1.9f, 3.6f, 5.2f}) {
      const uint32_t p = pixel(c.radius * std::cos(angle), c.radius * std::sin(angle));
      EXPECT_EQ(p != 0, c.covered) << c.what << " at " << angle << ": " << std::hex << p;
    }
}

}  // namespace
