// A packed vertex buffer drawn through the fixed-function pipeline on the GL device: the pixel
// shows the material set-up's colour maths.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/le.h"
#include "host/d3d8.h"
#include "host/d3d8host.h"
#include "pc/pcpipes.h"
#include "pc/pcresourcevb.h"
#include "pc/pcshaders.h"
#include "pc/tnlrend.h"
#include "rend_fixture.h"

namespace {

class FixedFunctionOnGl : public rend_test::RendTest {};

TEST_F(FixedFunctionOnGl, PackedTriangleAndSwizzledTextureThroughTheStages) {
  d3d8host::set_device_kind(d3d8host::DeviceKind::Gl);
  start();
  ASSERT_NE(dev(), nullptr);
  gPipelineKind = 1;
  pcpipes_bind_device(dev());
  // A 2x2 swizzled A8R8G8B8 texture: texel (1, 0) is stored third.
  const uint32_t stored[4] = {0xFFFF0000u, 0xFF0000FFu, 0xFF00FF80u, 0xFFFFFFFFu};
  std::vector<uint8_t> video(16);
  for (int i = 0; i < 4; ++i) le::put32(&video[4 * i], stored[i]);
  uint32_t header[5] = {4u << 16 | 1, 0, 0, 0x06u << 8 | 1u << 16 | 1u << 20 | 1u << 24, 0};
  IDirect3DTexture8* texture = nullptr;
  CreateTexture(header, video.data(), video.size(), &texture);
  ASSERT_NE(texture, nullptr);
  // Three console vertices (0x121: position, one pair, colour) covering the screen, every one
  // sampling texel (1, 0).
  le::Writer w;
  const float pos[3][2] = {{-1, -1}, {3, -1}, {-1, 3}};
  for (auto& p : pos) w.f32(p[0]), w.f32(p[1]), w.f32(0.5f), w.f32(0.75f), w.f32(0.25f), w.u32(0xFF808080u);
  MeshVertexBuffer record{3, 0, 0x121, 0x121, 24, nullptr};
  uint32_t desc[3] = {0, 0, 0};
  IDirect3DVertexBuffer8* out = nullptr;
  pcresource_vb_create(desc, w.bytes.data(), &out, &record);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(record.vertexSize, 44u);
  EXPECT_EQ(record.format, 0x143u);
  gTnlInputs = TnlInputs{};
  shaders_forget_state();
  tnlrend_create();
  tnlrend_load_identity_transforms();
  dev()->SetRenderState(D3DRS_LIGHTING, 0);
  dev()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev()->SetRenderState(D3DRS_ZENABLE, 0);
  dev()->SetTexture(0, texture);
  dev()->SetStreamSource(0, out, 44);
  struct { uint32_t ps; uint32_t expect; } cases[] = {
      {3, 0xFF008040u},  // diffuse x texture: half of (0, 255, 128)
      {2, 0xFF808080u},  // no stage: the diffuse colour alone
  };
  ASSERT_EQ(tnlrend_set_shader(108), 1);
  for (auto c : cases) {
    ASSERT_EQ(tnlrend_set_pixel_shader(c.ps), 1);
    dev()->Clear(0, nullptr, 7, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(dev()->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    uint32_t got = rend_test::centre_pixel(dev());
    for (int s : {0, 8, 16, 24}) EXPECT_NEAR(int((got >> s) & 0xFF), int((c.expect >> s) & 0xFF), 2) << c.ps << " shift " << s;
  }
  dev()->SetTexture(0, nullptr);
  texture->Release();
  pcresource_vb_release(&record);
  pcpipes_bind_device(nullptr);
}

}  // namespace
