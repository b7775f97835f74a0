// The camera set-up: the viewport in target pixels, the fog it records, and the recorded
// set-up running on the trace device.
#include <gtest/gtest.h>

#include <cstring>

#include "core/gamestate.h"
#include "prim_fixture.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/renderxbox.h"

namespace {

// Position 2048 is the centre of a 512 x 448 virtual screen. In the last row the left edge is 2300
// - 2048 + 256 - 128 = 380, which times 640 / 512 is 475; the width of 320 pixels is then cut to
// 640 - 475 = 165.
TEST(CameraSetUp, ViewportsInTargetPixels) {
  struct Case {
    int32_t x, y, w, h;
    uint32_t W, H;
    uint32_t out[4];
  };
  const Case cases[] = {
      {2048, 2048, 512, 448, 640, 480, {0, 0, 640, 480}},    // centred full screen
      {2048, 2048, 256, 224, 640, 480, {160, 120, 320, 240}},  // centred quarter
      {1900, 2048, 512, 448, 640, 480, {0, 0, 640, 480}},    // x below 0 moves to 0, width kept
      {1900, 2048, 600, 448, 640, 480, {0, 0, 640, 480}},    // ...and clipped to the target
      {2300, 2048, 256, 224, 640, 480, {475, 120, 165, 240}},  // runs off the right edge
  };
  for (const Case& k : cases) {
    CAMERA c;
    c.viewportX = k.x;
    c.viewportY = k.y;
    c.viewportWidth = k.w;
    c.viewportHeight = k.h;
    uint32_t out[6];
    xbox_camera_viewport(&c, k.W, k.H, out);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], k.out[i]) << k.x << " " << k.w << " [" << i << "]";
    float depth[2];
    // The last two of the six words hold the bits of floats, the near and far depth, so they are
    // copied out as bytes and not converted as integers.
    std::memcpy(depth, &out[4], sizeof depth);
    EXPECT_EQ(depth[0], 0.0f);
    EXPECT_EQ(depth[1], 1.0f);
  }
}

TEST(CameraSetUp, FogKeepsOutOfViewWithoutTheFogBitsAndIsCappedWithThem) {
  CAMERA c;
  c.fogCurrent[FOG_DISTANCE] = 40;
  c.fogCurrent[FOG_INTENSITY] = 200;
  c.fogCurrent[FOG_RED] = 10;
  c.fogCurrent[FOG_GREEN] = 20;
  // Blue is set above 255 on purpose, to show that the channel is capped at FF in the second half.
  c.fogCurrent[FOG_BLUE] = 300;
  c.flags = CAMERA_ACTIVE;
  uint32_t colour = 0;
  float start = 0, end = 0, density = 0;
  // Without the fog bits the camera's colour and intensity are ignored, but the start still comes
  // from its fog distance.
  xbox_camera_fog(&c, &colour, &start, &end, &density);
  EXPECT_EQ(colour, 0xFF00FFFFu);
  EXPECT_EQ(start, 40.0f);
  EXPECT_EQ(end, 900000.0f);
  EXPECT_EQ(density, 0.0f);

  c.flags |= 1u << 20;
  // Both are globals shared with the other tests in the program, so they are saved here and put
  // back at the end.
  const float senses = gSensesVision, far = gFogFarDistance;
  gSensesVision = 0.5f;
  gFogFarDistance = 100.0f;
  xbox_camera_fog(&c, &colour, &start, &end, &density);
  EXPECT_EQ(colour >> 24, 204u);  // intensity 200: f = 0.8
  EXPECT_EQ(colour & 0xFFFFFF, 0x0A14FFu);
  EXPECT_FLOAT_EQ(density, 0.8f);
  // With f = 0.8, f less its square is 0.16, so the far distance of 100 adds 16 and the end is 40
  // + 16 + 62.5 = 118.5.
  EXPECT_FLOAT_EQ(end, 40.0f + (0.8f - 0.64f) * 100.0f + 62.5f);
  gSensesVision = senses;
  gFogFarDistance = far;
}

// GoogleTest does not let TEST and TEST_F share a suite name, so the tests that need the device
// get their own class.
class CameraSetUpDevice : public prim_test::PrimTest {};

TEST_F(CameraSetUpDevice, TheRecordedSetUpSetsTheViewportAndTheViewOfTheBuildingCopy) {
  CAMERA c;
  c.viewportWidth = 256;
  c.viewportHeight = 224;
  cameraSetFieldOfView(&c, 90);
  xmathTranslationMatrix(&c.placement[gPrevMatrixBuffer & 1], 1, 2, 3);
  xbox_begin_camera_render(&c);
  // The view is stored at once: the inverse placement with columns 0 and 2 negated.
  const xmathMatrix& v = c.view[gPrevMatrixBuffer & 1];
  // The inverse of a move by (1, 2, 3) is (-1, -2, -3); negating columns 0 and 2 turns x and z
  // back to 1 and 3.
  EXPECT_FLOAT_EQ(v.m[12], 1.0f);
  EXPECT_FLOAT_EQ(v.m[13], -2.0f);
  EXPECT_FLOAT_EQ(v.m[14], 3.0f);
  EXPECT_FLOAT_EQ(v.m[0], -1.0f);
  EXPECT_FLOAT_EQ(v.m[5], 1.0f);
  EXPECT_TRUE(d3d8host::calls_of("SetViewport").empty());  // recorded only
  nextPass();
  const auto viewports = d3d8host::calls_of("SetViewport");
  ASSERT_FALSE(viewports.empty());
  std::string seen;
  for (const auto& call : viewports) {
    for (uint64_t a : call.args) seen += std::to_string(a) + " ";
    seen += "| ";
  }
  // The position was left at its default, so the quarter-size view lands centred, as in the
  // table's second row. The search accepts it in any of the pass's viewport calls.
  EXPECT_NE(seen.find("160 120 320 240"), std::string::npos) << seen;
}

}  // namespace
