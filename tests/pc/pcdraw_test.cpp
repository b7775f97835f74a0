// Primitive drawing and the shader adaption, on the trace device.
#include <gtest/gtest.h>

#include "host/d3d8host.h"
#include "pc/pcdraw.h"
#include "pc/pcshaders.h"
#include "rend_fixture.h"
#include "support/fatal.h"

namespace {

class Drawing : public rend_test::RendTest {
 protected:
  void SetUp() override {
    RendTest::SetUp();
    start();
    gShaderSetOk = 1;
    rend_clear_draw_stats();
    d3d8host::clear_trace();
  }
  void TearDown() override {
    gDirLightCount = 0;
    gPointLightCount = 0;
    gShadowRenderMode = 0;
    gShadowFlags = 0;
    RendTest::TearDown();
  }
};

TEST_F(Drawing, ShaderAdaptionStepsThroughTheVariants) {
  struct { int32_t type; int32_t dir, point, mode; uint32_t flags; bool skinned; int32_t want, ps; } cases[] = {
      {0, 0, 0, 0, 0, false, 0, 0},   {0, 1, 0, 0, 0, false, 1, 0},   {0, 2, 0, 0, 0, false, 1, 0},
      {0, 3, 0, 0, 0, false, 2, 0},   {0, 4, 0, 0, 0, false, 2, 0},   {69, 1, 0, 0, 0, false, 70, 0},
      {69, 3, 0, 0, 0, false, 71, 0}, {0, 1, 1, 2, 0, false, 4, 0},   {12, 0, 1, 2, 0x80, false, 15, 19},
      {0, 0, 1, 2, 0x80, false, 3, 20}, {0, 0, 1, 2, 0, true, 0, 0}, {120, 0, 1, 2, 0x80, false, 121, 19},
      {0, 0, 1, 1, 0, false, 0, 0},   {1, 4, 0, 0, 0, false, 1, 0},
  };
  for (auto c : cases) {
    gDirLightCount = c.dir;
    gPointLightCount = c.point;
    gShadowRenderMode = c.mode;
    gShadowFlags = c.flags;
    EXPECT_EQ(rend_shader_adaption(c.type, c.skinned), c.want) << c.type << " " << c.dir << " " << c.point;
    EXPECT_EQ(gAdaptedPixelShader, c.ps) << c.type;
  }
  gDirLightCount = 0;
  rend_shader_adaption(4, false);
  EXPECT_EQ(gShadowRole, 4);
  EXPECT_FATAL(rend_shader_adaption(-1, false), "invalid shader selected");
  EXPECT_FATAL(rend_shader_adaption(145, false), "invalid shader selected");
}

TEST_F(Drawing, PrimitivesReachTheDeviceOnlyWithKnownTypes) {
  EXPECT_TRUE(rend_execute_draw_prim(4, 3, 2, nullptr));
  auto draws = d3d8host::calls_of("DrawPrimitive");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].args, (std::vector<uint64_t>{4, 3, 2}));
  EXPECT_EQ(gDrawPrimitives[4], 2u);
  EXPECT_EQ(gDrawCalls[4], 1u);
  for (uint32_t type : {0u, 7u, 13u, 0x7FFFFFFFu, 0xFFFFFFFFu}) EXPECT_FALSE(rend_execute_draw_prim(type, 0, 1, nullptr)) << type;
  EXPECT_EQ(d3d8host::calls_of("DrawPrimitive").size(), 1u);
  EXPECT_NE(log().find("Got a QUADLIST primitive type!"), std::string::npos);
  gShaderSetOk = 0;
  EXPECT_FALSE(rend_execute_draw_prim(4, 0, 1, nullptr));
  EXPECT_EQ(d3d8host::calls_of("DrawPrimitive").size(), 1u);
}

TEST_F(Drawing, IndexedCodesAndTheRefusedOnes) {
  EXPECT_TRUE(rend_execute_draw_indexed(10, 12, 6, 4, 0));
  auto draws = d3d8host::calls_of("DrawIndexedPrimitive");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].args, (std::vector<uint64_t>{4, 0, 12, 6, 4}));
  EXPECT_TRUE(rend_execute_draw_indexed(4, 12, 0, 2, 5));
  EXPECT_EQ(d3d8host::calls_of("DrawPrimitive").back().args, (std::vector<uint64_t>{4, 5, 2}));
  EXPECT_EQ(gDrawCalls[10], 1u);
  // 13 would be an indexed triangle list on the device: it is refused before any call.
  EXPECT_FATAL(rend_execute_draw_indexed(13, 12, 0, 1, 0), "rend_execute_draw() - Primitive type invalid");
  EXPECT_EQ(d3d8host::calls_of("DrawIndexedPrimitive").size(), 1u);
}

}  // namespace
