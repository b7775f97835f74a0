// The shadow buffer's device objects: made with the device at shadow detail 2 (and no line-shadow
// buffers then), the texture matrix, the fall back to detail 1 with its two line-shadow buffers
// holding the whole pool when depth textures are missing or the buffer cannot be made, the reset
// the video options run, and the buffer surviving a scripted device loss; the shadow camera of
// each projector mode, and the render-list operations that switch casting and receiving.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "pc/pcdraw.h"
#include "pc/pcshadertables.h"
#include "pc/rend_fixture.h"
#include "render/appresource.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/shadow.h"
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

xmathVector through(const xmathMatrix& m, const xmathVector& p) {
  xmathVector out{};
  xmathTransformPoint(&m, &p, &out);
  return out;
}

// A projector of each mode, a camera with near 0.15 and far 2000, the player at (3, 0, 7).
class ShadowCameraTest : public rend_test::RendTest {
 protected:
  void SetUp() override {
    RendTest::SetUp();
    start();
    player.placement[0] = player.placement[1] = xmathMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 7, 1}};
    gPlayerSceneObject = &player;
    shadow.position = {0, 30, 0};
    shadow.direction = {0, -1, 0};
    shadow.shareOwner = &shadow;
    camera.shadow = &shadow;
    camera.shadowFade = 0.75f;
  }
  void TearDown() override {
    gPlayerSceneObject = nullptr;
    RendTest::TearDown();
  }
  SCENE_OBJECT player;
  SHADOW shadow;
  CAMERA camera;
  SHADOW_CAMERA sc;
};

TEST_F(ShadowCameraTest, EachModeGivesItsEyeAndProjection) {
  struct Case {
    const char* name;
    uint16_t flags;
    float cotangent;
    xmathVector eye;    // where the view puts its origin
    float width;        // of an orthographic volume; 0 for perspective
  } cases[] = {
      {"follow the player", SHADOW_FOLLOW_PLAYER, 0.3f, {3, 20.5f, 7}, 9.6f},
      {"aim at the player", SHADOW_AIM_AT_PLAYER, 0.3f, {0, 30, 0}, 12.0f},
      {"perspective", 0, 1.0f, {0, 30, 0}, 0},
  };
  for (const Case& c : cases) {
    shadow.flags = uint16_t(SHADOW_ENABLED | c.flags);
    shadow.cotangent = c.cotangent;
    shadow.fieldOfView = 60;
    sc = SHADOW_CAMERA{};
    xbox_shadow_setup_matrices(&sc, &camera, &gShadowBuffer);
    const xmathVector e = through(sc.view, c.eye);
    EXPECT_NEAR(e.x, 0, 1e-3f) << c.name;
    EXPECT_NEAR(e.y, 0, 1e-3f) << c.name;
    EXPECT_NEAR(e.z, 0, 1e-3f) << c.name;
    const float* p = sc.projection.m;
    if (c.width > 0) {
      EXPECT_NEAR(p[0], 2.0f / c.width, 1e-5f) << c.name;
      EXPECT_NEAR(p[5], 2.0f / c.width, 1e-5f) << c.name;
      EXPECT_EQ(p[11], 0.0f) << c.name;
      EXPECT_NEAR(p[10], 1.0f / (0.15f - 2000.0f), 1e-9f) << c.name;
    } else {
      EXPECT_NEAR(p[5], 1.0f / std::tan(30.0f * 3.14159265f / 180), 1e-4f) << c.name;
      EXPECT_NEAR(p[0], p[5], 1e-6f) << c.name;  // aspect 1
      EXPECT_EQ(p[11], -1.0f) << c.name;
    }
    EXPECT_EQ(sc.blend, 0.75f) << c.name;
  }
  // The player modes look at the player raised by half a unit: it lands on the buffer's centre
  // (its texel centre), at a depth of the buffer's depth scale times its 0..1 depth.
  shadow.flags = SHADOW_ENABLED | SHADOW_FOLLOW_PLAYER;
  shadow.cotangent = 0.3f;
  xbox_shadow_setup_matrices(&sc, &camera, &gShadowBuffer);
  const xmathVector4 at{3, 0.5f, 7, 1};
  float t[4] = {};
  for (int k = 0; k < 4; ++k)
    t[k] = at.x * sc.textureProjection.m[k] + at.y * sc.textureProjection.m[4 + k] +
           at.z * sc.textureProjection.m[8 + k] + at.w * sc.textureProjection.m[12 + k];
  EXPECT_NEAR(t[0] / t[3], 0.5f + 0.5f / 512, 1e-5f);
  EXPECT_NEAR(t[1] / t[3], 0.5f + 0.5f / 512, 1e-5f);
  const float depth01 = (20.0f - 0.15f) / (2000.0f - 0.15f);
  EXPECT_NEAR(t[2] / t[3] / gShadowDepthRange, depth01, 1e-5f);
  // The search light's shadow asks the back end for its pixel shaders.
  EXPECT_EQ(sc.shadowFlags, 0u);
  shadow.flags |= SHADOW_SEARCH_LIGHT;
  xbox_shadow_setup_matrices(&sc, &camera, &gShadowBuffer);
  EXPECT_EQ(sc.shadowFlags, 0x80u);
  // Below detail 2 nothing is built.
  gShadowDetail = 1;
  sc = SHADOW_CAMERA{};
  xbox_shadow_setup_matrices(&sc, &camera, &gShadowBuffer);
  EXPECT_EQ(sc.blend, 1.0f);
  EXPECT_EQ(sc.view.m[15], 0.0f);
}

std::vector<std::string> gTraced;

TEST_F(ShadowCameraTest, CastingStartAndEndSwitchTheTargetsAndReceivingTheMode) {
  ASSERT_NE(gShadowBuffer.target.colourSurface, nullptr);
  rend_begin_scene();
  shadow.flags = SHADOW_ENABLED | SHADOW_SEARCH_LIGHT;
  xbox_shadow_setup_matrices(&sc, &camera, &gShadowBuffer);
  IDirect3DSurface8* colour = gCurrentColourSurface;
  IDirect3DSurface8* depth = gCurrentDepthSurface;
  gTraced.clear();
  rend_set_trace_hook([](const char* t) { gTraced.push_back(t); });
  xbox_shadow_casting_start(&camera, &sc);
  EXPECT_EQ(gShadowRenderMode, 1);
  EXPECT_EQ(gCurrentColourSurface, gShadowBuffer.target.colourSurface);
  ASSERT_NE(gShadowBuffer.target.depthSurface, nullptr);  // the depth texture's level, taken
  EXPECT_EQ(gCurrentDepthSurface, gShadowBuffer.target.depthSurface);
  EXPECT_EQ(gViewMatrix, &gShadowCamera.view);
  EXPECT_EQ(gProjMatrix, &gShadowCamera.projection);
  EXPECT_EQ(0, std::memcmp(&gShadowProjectionMatrix, &sc.textureProjection, sizeof sc.textureProjection));
  EXPECT_EQ(gShadowValue, 0.75f);
  EXPECT_EQ(gShadowFlags, 0x80u);
  const auto clears = d3d8host::calls_of("Clear");
  ASSERT_FALSE(clears.empty());
  EXPECT_EQ(clears.back().args[3], 0xFFFFFFFFu);  // white
  xbox_shadow_casting_end();
  EXPECT_EQ(gShadowRenderMode, 0);
  EXPECT_EQ(gCurrentColourSurface, colour);
  EXPECT_EQ(gCurrentDepthSurface, depth);
  EXPECT_EQ(gShadowBuffer.target.depthSurface, nullptr);  // handed back
  xbox_shadow_receive(2);
  EXPECT_EQ(gShadowRenderMode, 2);
  // A receiver's stages show the buffer; the end of the camera's pass unbinds it everywhere.
  rend_set_linear_texture_surface(1, gShadowBuffer.target.depthTexture);
  xbox_shadow_receive(0);
  EXPECT_EQ(gShadowRenderMode, 0);
  xbox_shadow_receive(2);
  xbox_shadow_process_end();
  EXPECT_EQ(gShadowRenderMode, 0);
  for (IDirect3DBaseTexture8* t : gRenderStateCache->texture) EXPECT_NE(t, gShadowBuffer.target.depthTexture);
  rend_set_trace_hook(nullptr);
  const std::vector<std::string> names = {"xbox_shadow_casting_start()\r\n", "xbox_shadow_casting_end()\r\n",
                                          "xbox_shadow_receive()\r\n", "xbox_shadow_process_end()\r\n"};
  for (const std::string& n : names) EXPECT_NE(std::find(gTraced.begin(), gTraced.end(), n), gTraced.end()) << n;
  EXPECT_EQ(gTraced.front(), names[0]);  // each operation names itself first
}

TEST_F(ShadowCameraTest, BelowDetailTwoTheOperationsOnlyNameThemselves) {
  rend_begin_scene();
  gShadowDetail = 1;
  IDirect3DSurface8* colour = gCurrentColourSurface;
  d3d8host::clear_trace();
  gTraced.clear();
  rend_set_trace_hook([](const char* t) { gTraced.push_back(t); });
  xbox_shadow_casting_start(&camera, &sc);
  xbox_shadow_receive(2);
  EXPECT_EQ(gShadowRenderMode, 0);
  xbox_shadow_casting_end();
  xbox_shadow_process_end();
  rend_set_trace_hook(nullptr);
  EXPECT_EQ(gCurrentColourSurface, colour);
  EXPECT_TRUE(d3d8host::calls_of("SetRenderTarget").empty());
  EXPECT_EQ(gTraced, (std::vector<std::string>{"xbox_shadow_casting_start()\r\n", "xbox_shadow_receive()\r\n",
                                               "xbox_shadow_casting_end()\r\n", "xbox_shadow_process_end()\r\n"}));
}

}  // namespace
