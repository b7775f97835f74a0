// The world's draw records the frame's screen state into the render list, which runs on the
// trace device in the next pass; a camera's pass starts with the clear its flags ask for.
#include <gtest/gtest.h>

#include "pc/pcrendstate.h"
#include "prim_fixture.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/world.h"

namespace {

using prim_test::PrimTest;

std::vector<uint32_t> clearColours() {
  std::vector<uint32_t> out;
  for (const auto& c : d3d8host::calls_of("Clear")) out.push_back(uint32_t(c.args[3]));
  return out;
}
size_t draws() {
  return d3d8host::calls_of("DrawPrimitive").size() + d3d8host::calls_of("DrawPrimitiveUP").size() +
         d3d8host::calls_of("DrawIndexedPrimitive").size();
}

class WorldFrameTest : public PrimTest {};

TEST_F(WorldFrameTest, TheDrawIsRecordedAndRunsInTheNextPass) {
  gTrcVisibleScreenArea = 0;
  worldDraw();
  EXPECT_TRUE(clearColours().empty());  // recorded, not executed
  nextPass();
  EXPECT_EQ(clearColours(), (std::vector<uint32_t>{0xFF000000u}));
  // The 2D state for the handler's drawing: depth and alpha test off.
  std::vector<uint64_t> z = renderStates(D3DRS_ZENABLE);
  ASSERT_FALSE(z.empty());
  EXPECT_EQ(z.back(), 0u);
  std::vector<uint64_t> alpha = renderStates(D3DRS_ALPHATESTENABLE);
  ASSERT_FALSE(alpha.empty());
  EXPECT_EQ(alpha.back(), 0u);
  EXPECT_EQ(draws(), 0u);

  // The safe-area frame adds one draw: a strip of four vertices in dark, faint cyan (0x40008080
  // in the device's ARGB), drawn with culling off.
  d3d8host::clear_trace();
  gTrcVisibleScreenArea = 1;
  const uint32_t first = gPrimVertexBuffer->writeCount;
  worldDraw();
  const auto* v = reinterpret_cast<const PRIM_VERTEX*>(gPrimVertexBuffer->lockPtr) + first;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i].colour, 0x40008080u) << i;
  rend_set_cull_mode(3);  // the device culls when the frame starts
  nextPass();
  gTrcVisibleScreenArea = 0;
  EXPECT_EQ(draws(), 1u);
  // The cull mode the frame's draw is made with.
  uint64_t cull = 0;
  for (const auto& c : d3d8host::trace()) {
    if (c.method == "SetRenderState" && c.args[0] == D3DRS_CULLMODE) cull = c.args[1];
    if (c.method == "DrawPrimitive") break;
  }
  EXPECT_EQ(cull, uint64_t(D3DCULL_NONE));
}

TEST_F(WorldFrameTest, ACamerasPassClearsWithItsFogColourWhenFoggingIsPermitted) {
  SCENE* s = worldCreateScene(nullptr);
  SCENE_OBJECT* o = objectCreate(s, nullptr, nullptr);
  CAMERA* c = cameraCreate(o);
  c->flags = CAMERA_ACTIVE | 0x2 | (1u << 20);
  c->fogCurrent[FOG_RED] = 10;
  c->fogCurrent[FOG_GREEN] = 20;
  c->fogCurrent[FOG_BLUE] = 30;
  const uint32_t permitted = gFoggingPermitted;
  gFoggingPermitted = 1;
  worldBeginCamera(c);
  worldPopFrustrumClipMatrices();
  c->flags = CAMERA_ACTIVE | 0x4;
  worldBeginCamera(c);
  worldPopFrustrumClipMatrices();
  c->flags = CAMERA_ACTIVE;
  worldBeginCamera(c);  // no clear
  worldPopFrustrumClipMatrices();
  gFoggingPermitted = permitted;
  nextPass();
  const auto clears = d3d8host::calls_of("Clear");
  ASSERT_EQ(clears.size(), 2u);
  EXPECT_EQ(uint32_t(clears[0].args[3]), 0xFF0A141Eu);
  EXPECT_EQ(uint32_t(clears[1].args[3]), 0xFF000000u);
  worldDestroyScene(s);
  worldReapDestroyed();
  worldReapDestroyed();
}

}  // namespace
