// The shadow buffer's device objects: made with the device at shadow detail 2 (and no line-shadow
// buffers then), the texture matrix, the fall back to detail 1 with its two line-shadow buffers
// holding the whole pool when depth textures are missing or the buffer cannot be made, the reset
// the video options run, and the buffer surviving a scripted device loss.
#include <gtest/gtest.h>

#include "pc/rend_fixture.h"
#include "render/appresource.h"
#include "render/shadowbuffer.h"

namespace {

using ShadowBuffer = rend_test::RendTest;

TEST_F(ShadowBuffer, DetailTwoMakesTheBufferAndNoLineShadowBuffers) {
  start();
  EXPECT_EQ(gShadowDetail, 2);
  EXPECT_NE(gShadowBuffer.target.depthTexture, nullptr);
  EXPECT_NE(gShadowBuffer.target.colourSurface, nullptr);
  EXPECT_EQ(gLShadowVB[0].buffer, nullptr);
  EXPECT_EQ(gLShadowVB[1].buffer, nullptr);
  const xmathMatrix& t = gShadowBuffer.textureMatrix;
  EXPECT_EQ(t.m[0], 0.5f);
  EXPECT_EQ(t.m[5], -0.5f);
  EXPECT_EQ(t.m[10], gShadowDepthRange);  // the renderer's depth scale
  EXPECT_GT(gShadowDepthRange, 1.0f);
  EXPECT_EQ(t.m[12], 0.5f + 0.5f / 512);
  EXPECT_EQ(t.m[13], 0.5f + 0.5f / 512);
  EXPECT_EQ(t.m[15], 1.0f);
  EXPECT_EQ(gShadowBuffer.viewport.Width, 512u);
  EXPECT_EQ(gShadowCamera.blend, 1.0f);
}

TEST_F(ShadowBuffer, WithoutDepthTexturesTheDetailDropsAndLineShadowsHoldTheWholePool) {
  auto spec = d3d8host::gl_adapter();
  spec.depthTextureFormats.clear();
  d3d8host::set_adapters({spec});
  start();
  EXPECT_EQ(gShadowDetail, 1);
  EXPECT_NE(log().find("rend_shadow_buffer_create(): disabling high detail shadows (no depth texture support)\r\n"),
            std::string::npos);
  EXPECT_EQ(gShadowBuffer.target.colourTexture, nullptr);
  for (const VERTEX_BUFFER& vb : gLShadowVB) {
    ASSERT_NE(vb.buffer, nullptr);
    EXPECT_EQ(vb.vertexCount, 128u * 6);
    EXPECT_EQ(vb.format, 0x143u);
  }
}

TEST_F(ShadowBuffer, AFailedCreationDropsTheDetailThroughTheRestore) {
  start();
  xbox_shadow_release_resources();
  // The colour texture is made, then the depth texture is refused.
  d3d8host::fail_call("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 1, 1);
  xbox_shadow_restore_resources();
  EXPECT_EQ(gShadowDetail, 1);
  EXPECT_NE(log().find("rend_shadow_buffer_create(): disabling high detail shadows (shadow buffer create fails)\r\n"),
            std::string::npos);
  EXPECT_EQ(gShadowBuffer.target.colourTexture, nullptr);
  EXPECT_NE(gLShadowVB[0].buffer, nullptr);
  EXPECT_NE(gLShadowVB[1].buffer, nullptr);
}

TEST_F(ShadowBuffer, TheResetRemakesTheResourcesAndSkipsTheFrame) {
  start();
  IDirect3DTexture8* before = gShadowBuffer.target.depthTexture;
  ASSERT_NE(before, nullptr);
  gSkipRender = 0;
  xbox_shadow_reset_resources();
  EXPECT_EQ(gSkipRender, 1);
  EXPECT_NE(gShadowBuffer.target.depthTexture, nullptr);
  // At detail 1 the reset gives line-shadow buffers instead, each made once.
  gShadowDetail = 1;
  xbox_shadow_reset_resources();
  xbox_shadow_reset_resources();
  EXPECT_EQ(gShadowBuffer.target.depthTexture, nullptr);
  EXPECT_EQ(gLShadowVB[0].vertexCount, 128u * 6);
  EXPECT_NE(gLShadowVB[1].buffer, nullptr);
  // Detail 0: nothing.
  gShadowDetail = 0;
  xbox_shadow_release_resources();
  release_VB(&gLShadowVB[0]);
  xbox_shadow_restore_resources();
  EXPECT_EQ(gLShadowVB[0].buffer, nullptr);
  EXPECT_EQ(gShadowBuffer.target.depthTexture, nullptr);
}

TEST_F(ShadowBuffer, TheBufferSurvivesADeviceLoss) {
  start();
  d3d8host::script_device_loss(2, 1);
  EXPECT_EQ(rend_check_device(), 0);
  EXPECT_EQ(gShadowBuffer.target.depthTexture, nullptr);
  for (int i = 0; i < 10 && rend_check_device() == 0; ++i) {
  }
  EXPECT_NE(gShadowBuffer.target.depthTexture, nullptr);
  EXPECT_EQ(gShadowDetail, 2);
}

}  // namespace
