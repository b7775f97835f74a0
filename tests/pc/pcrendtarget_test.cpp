// Render targets: sizes and scales, clear flags, switching and restoring, the shadow buffer's
// fallback when depth textures are refused, and the release of a half-made shadow target.
#include "rend_fixture.h"

namespace {
using namespace rend_test;
using Targets = RendTest;

TEST_F(Targets, SizesScalesAndClearFlags) {
  start();
  d3d8host::clear_trace();  // the effects buffers of the start-up
  SHADOW_BUFFER sb;
  rend_shadow_buffer_create(&sb);
  RENDER_TARGET& s = sb.target;
  ASSERT_NE(s.colourSurface, nullptr);
  EXPECT_EQ(s.textureWidth, 512u);
  EXPECT_FLOAT_EQ(s.halfTexelU, 1.0f / 1024.0f);
  EXPECT_FLOAT_EQ(s.uScale, 1.0f);
  EXPECT_EQ(s.clearFlags, 7u);  // D24S8, the last depth texture format
  EXPECT_EQ(gShadowDepthRange, 16777215.0f);
  EXPECT_EQ(s.depthSurface, nullptr);
  auto created = d3d8host::calls_of("CreateTexture");
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[0].args[4], uint64_t(D3DFMT_A8R8G8B8));  // the last renderable format
  EXPECT_EQ(created[1].args[4], uint64_t(D3DFMT_D24S8));
  RENDER_TARGET fx;
  ASSERT_TRUE(rend_create_render_target(&fx, 2, 640, 480));
  EXPECT_EQ(fx.textureWidth, 1024u);
  EXPECT_EQ(fx.textureHeight, 512u);
  EXPECT_FLOAT_EQ(fx.uScale, 0.625f);
  EXPECT_FLOAT_EQ(fx.vScale, 0.9375f);
  EXPECT_EQ(fx.clearFlags, 7u);
  // A record that holds a surface is taken as made.
  IDirect3DSurface8* before = fx.colourSurface;
  size_t calls = d3d8host::trace().size();
  EXPECT_TRUE(rend_create_render_target(&fx, 2, 64, 64));
  EXPECT_EQ(fx.colourSurface, before);
  EXPECT_EQ(fx.width, 640u);
  EXPECT_EQ(d3d8host::trace().size(), calls);
  RENDER_TARGET bad;
  EXPECT_FALSE(rend_create_render_target(&bad, 5, 8, 8));
  EXPECT_NE(log().find("rend_create_render_target(): Invalid target type given: 5\r\n"), std::string::npos);
  rend_release_render_target(&fx);
  rend_shadow_buffer_release(&sb);
  EXPECT_EQ(fx.colourTexture, nullptr);
  EXPECT_EQ(s.depthTexture, nullptr);
}

TEST_F(Targets, ShadowBuffersFallBackWhenDepthTexturesAreRefused) {
  auto spec = d3d8host::gl_adapter();
  spec.depthTextureFormats.clear();
  d3d8host::set_adapters({spec});
  start();
  d3d8host::clear_trace();
  SHADOW_BUFFER sb;
  rend_shadow_buffer_create(&sb);
  EXPECT_EQ(gShadowDetail, 1);
  EXPECT_EQ(sb.target.colourTexture, nullptr);
  EXPECT_TRUE(d3d8host::calls_of("CreateTexture").empty());
  EXPECT_NE(log().find("rend_shadow_buffer_create(): disabling high detail shadows (no depth texture support)\r\n"),
            std::string::npos);
}

TEST_F(Targets, HalfMadeShadowTargetIsReleased) {
  start();
  // The colour texture and its surface are made, then the depth texture is refused.
  d3d8host::fail_call("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 1, 1);
  SHADOW_BUFFER sb;
  rend_shadow_buffer_create(&sb);
  EXPECT_EQ(gShadowDetail, 1);
  EXPECT_EQ(sb.target.colourTexture, nullptr);
  EXPECT_EQ(sb.target.colourSurface, nullptr);
  std::string text = log();
  EXPECT_NE(text.find("  Error creating shadow buffer depth texture.\r\n"
                      "rend_shadow_buffer_create(): disabling high detail shadows (shadow buffer create fails)\r\n"),
            std::string::npos);
  // Nothing of it is left in the default pool: the device can be reset once the main target goes.
  rend_release_device_resources();
  EXPECT_TRUE(gCurrentAdapter->ResetD3DDevice());
}

TEST_F(Targets, SwitchAndRestoreKeepTheClearMaskAndViewport) {
  start();
  SHADOW_BUFFER sb;
  sb.width = sb.height = 256;
  sb.viewport = {1, 1, 254, 254, 0.0f, 1.0f};
  rend_shadow_buffer_create(&sb);
  gClearMask = 3;
  rend_set_render_targets(sb.target.colourSurface, nullptr, 0xFFFFFFFFu);
  EXPECT_EQ(gClearMask, 3u);
  EXPECT_EQ(gCurrentColourSurface, sb.target.colourSurface);
  d3d8host::clear_trace();
  rend_begin_shadow_target(&sb);
  ASSERT_NE(sb.target.depthSurface, nullptr);
  EXPECT_EQ(gClearMask, 7u);
  auto clears = d3d8host::calls_of("Clear");
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].text(), "Clear(0, 0, 7, 4294967295, 1065353216, 0)");
  D3DVIEWPORT8 vp;
  dev()->GetViewport(&vp);
  EXPECT_EQ(vp.X, 1u);
  EXPECT_EQ(vp.Width, 254u);
  rend_begin_shadow_target(&sb);  // a second pass holds one reference to the level, not two
  rend_restore_render_targets();
  EXPECT_EQ(gCurrentColourSurface, gMainTarget.colourSurface);
  dev()->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 640u);
  IDirect3DSurface8* current = nullptr;
  dev()->GetRenderTarget(&current);
  EXPECT_EQ(current, gMainTarget.colourSurface);
  current->Release();
  rend_shadow_buffer_release(&sb);
  rend_release_device_resources();
  EXPECT_TRUE(gCurrentAdapter->ResetD3DDevice());  // every reference went with the release
}

TEST_F(Targets, GlShadowPassClearsItsTargetWhiteAndLeavesTheBackBuffer) {
  d3d8host::set_device_kind(d3d8host::DeviceKind::Gl);
  start();
  rend_clear_viewport(7, 0xFF102030);
  SHADOW_BUFFER sb;
  rend_shadow_buffer_create(&sb);
  ASSERT_NE(sb.target.colourSurface, nullptr);
  rend_begin_shadow_target(&sb);
  rend_restore_render_targets();
  auto pixel = [](IDirect3DSurface8* s, UINT x, UINT y) {
    D3DLOCKED_RECT lr;
    EXPECT_EQ(s->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t v;
    std::memcpy(&v, static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch + x * 4, 4);
    s->UnlockRect();
    return v;
  };
  EXPECT_EQ(pixel(sb.target.colourSurface, 100, 100), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(gMainTarget.colourSurface, 100, 100), 0xFF102030u);
  rend_shadow_buffer_release(&sb);
}

}  // namespace
