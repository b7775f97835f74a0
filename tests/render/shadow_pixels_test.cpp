// Shadows on the GL device through the shader pipeline: a caster drawn into the shadow buffer
// between casting start and end darkens the receiver drawn after it where the caster stands
// between it and the projector, and nowhere else; without a caster, or drawn as a plain object,
// the receiver is lit all over; the shadow comes back after a scripted device loss. Where the
// adapter has no depth textures the detail drops to 1 and a line shadow, drawn through the
// buffers made instead, darkens the ground under it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/vyx/settings.h"
#include "host/d3dx8math.h"
#include "pc/draw_fixture.h"
#include "pc/pcpipes.h"
#include "pc/pcpipeset.h"
#include "pc/pcshaders.h"
#include "pc/pcshadertables.h"
#include "pc/shader_files.h"
#include "demoset.h"
#include "prim_fixture.h"
#include "render/xbprim.h"
#include "render/camera.h"
#include "render/shadow.h"
#include "render/shadowbuffer.h"

namespace {
using namespace draw_test;

auto& gFiles = shader_files::files();

// Every vertex shader transforms the position by c2-c5 (rows) and passes the diffuse colour on;
// the shadow receivers' shaders also give stage 0 the position through the shadow matrix
// (c24-c27). Every pixel shader shows the colour; a receiver's multiplies it by the comparison
// with the shadow buffer on stage 0.
void shaderFiles() {
  const std::string transform =
      "vs.1.1\nmul r0, v0.x, c2\nmad r0, v0.y, c3, r0\nmad r0, v0.z, c4, r0\nadd oPos, r0, c5\nmov oD0, v11\n";
  const std::string receiver =
      transform + "mul r1, v0.x, c24\nmad r1, v0.y, c25, r1\nmad r1, v0.z, c26, r1\nadd oT0, r1, c27\n";
  le::Writer w;
  std::vector<std::vector<uint8_t>> bodies;
  for (uint32_t id = 0; id < VS_DESCRIPTOR_COUNT; ++id)
    bodies.push_back(shader_files::bytesOf(gVsDescriptors[id].role == 4 ? receiver : transform));
  w.u32(VS_DESCRIPTOR_COUNT);
  uint32_t offset = 0;
  for (uint32_t id = 0; id < VS_DESCRIPTOR_COUNT; ++id) {
    w.u32(offset), w.u32(id);
    offset += uint32_t(bodies[id].size());
  }
  for (const auto& b : bodies) w.raw(b.data(), b.size());
  gFiles["shaders\\shaders.bin"] = w.bytes;
  for (uint32_t id = 1; id < PIXEL_SHADER_COUNT; ++id)
    gFiles[std::string("shaders\\") + gPixelShaderTable[id].file] = shader_files::bytesOf("ps.1.1\nmov r0, v0\n");
  gFiles["shaders\\shadow1_tex0.pso"] = shader_files::bytesOf("ps.1.1\ntex t0\nmul r0, v0, t0\n");
}

// A plain type of the standard layout whose receiving variant shows "shadow1_tex0.pso".
int32_t receivingType() {
  for (uint32_t t = 0; t + 3 < SHADER_TYPE_COUNT; ++t) {
    const VS_DESCRIPTOR& d = gVsDescriptors[gShaderTypes[t].vertexShader];
    if (d.decl == VSDECL_STANDARD && d.adaption == 5 && d.role == 1 && gShaderTypes[t + 3].pixelShader == 9)
      return int32_t(t);
  }
  return -1;
}

// A flat square of side 2 * half at height y, in colour, as two triangles of the 44-byte layout.
void square(TestModel& m, IDirect3DDevice8* dev, float half, float y, uint32_t colour, int32_t type) {
  m.opaque[0].shader = type;
  m.opaque[0].drawFlags = (4u << 24) | DRAW_TWO_SIDED;  // a triangle list from the stream
  m.opaque[0].primitives = 2;
  m.opaque[0].vertexCount = 6;
  m.build(dev);
  const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
  le::Writer w;
  for (const auto& c : corners) {
    w.f32(c[0] * half), w.f32(y), w.f32(c[1] * half);
    w.f32(0), w.f32(1), w.f32(0);
    w.u32(colour);
    w.f32(0), w.f32(0), w.f32(0), w.f32(0);
  }
  BYTE* p = nullptr;
  ASSERT_EQ(m.vertexBuffer->Lock(0, 0, &p, 0), D3D_OK);
  std::memcpy(p, w.bytes.data(), w.bytes.size());
  m.vertexBuffer->Unlock();
  xmathIdentityMatrix(&m.object.placement[0]);
  xmathIdentityMatrix(&m.object.placement[1]);
  xmathIdentityMatrix(&m.firstSet[0]);
  m.model.shadow = &m.lod;
}

class ShadowPixels : public DrawTest {
 protected:
  void SetUp() override {
    kind_ = d3d8host::DeviceKind::Gl;
    DrawTest::SetUp();
    gFiles.clear();
    gShaderFileReader = shader_files::read;
    shaderFiles();
    gMatrixBuffer = 0;
    // The projector: 20 units above the origin looking straight down, a 60 degree cone.
    projector.flags = SHADOW_ENABLED | SHADOW_CAST | SHADOW_BUFFER_ALLOCATED;
    projector.position = {0, 20, 0};
    projector.direction = {0, -1, 0};
    projector.fieldOfView = 60;
    projector.shareOwner = &projector;
    camera.shadow = &projector;
    camera.shadowFade = 1.0f;
    camera.nearDistance = 1.0f;
    camera.farDistance = 100.0f;
    // The screen looks down on the receiver from above, 24 units across.
    const D3DXVECTOR3 eye{0, 30, 0}, at{0, 0, 0}, up{0, 0, -1};
    D3DXMatrixLookAtRH(reinterpret_cast<D3DXMATRIX*>(view.m), &eye, &at, &up);
    D3DXMatrixOrthoRH(reinterpret_cast<D3DXMATRIX*>(proj.m), 24, 24, 1, 100);
  }
  void TearDown() override {
    caster_.release();
    vsrend_release();
    pcpipes_bind_device(nullptr);
    for (auto& s : rend_pipeline_table) s = nullptr;
    gShaderFileReader = shaders_read_file;
    DrawTest::TearDown();
  }
  void pipeline() {
    rend_install_pipeline_kind(2);
    pcpipes_bind_device(dev());
    shaders_forget_state();
    rend_pipeline_call(PIPE_CREATE);
  }
  // One camera's pass as its render list runs it: the casters into the buffer, then the
  // receiver drawn as a receiver (or as a plain object), then the end of the camera's pass.
  void frame(bool withCaster, bool receive) {
    rend_begin_scene();
    rend_reset_render_states(gRenderStateCache);
    rend_apply_render_states(gRenderStateCache);
    SHADOW_CAMERA sc;
    xbox_shadow_setup_matrices(&sc, &camera, &gShadowBuffer);
    xbox_shadow_casting_start(&camera, &sc);
    if (withCaster) {
      rend_set_object_matrices(&caster_.object, &caster_.model, caster_.model.shadow, 0);
      rend_set_lights(0, 1, 0, 0);
      rend_draw_opaque_lod(caster_.model.shadow, 0xFFFFFFFFu);
    }
    xbox_shadow_casting_end();
    rend_set_viewport(&gScreenViewport);
    rend_set_view_matrix(&view);
    rend_set_proj_matrix(&proj);
    dev()->Clear(0, nullptr, 7, 0xFF000000u, 1.0f, 0);
    if (receive) xbox_shadow_receive(2);
    rend_set_object_matrices(&m_.object, &m_.model, &m_.lod, 0);
    rend_set_lights(0, receive ? 1 : 0, 0, 0);
    rend_draw_opaque_lod(&m_.lod, 0xFFFFFFFFu);
    if (receive) xbox_shadow_receive(0);
    xbox_shadow_process_end();
  }
  // The back buffer's pixel over world point (x, 0, z).
  uint32_t over(float x, float z) {
    const uint32_t px = uint32_t(320 + x / 24 * 640), py = uint32_t(240 + z / 24 * 480);
    return rend_test::back_buffer_pixel(dev(), px, py) & 0xFFFFFF;
  }

  SHADOW projector;
  CAMERA camera;
  xmathMatrix view, proj;
  TestModel caster_;
};

TEST_F(ShadowPixels, ACasterDarkensTheReceiverUnderItOnly) {
  ASSERT_NE(dev(), nullptr);
  ASSERT_NE(gShadowBuffer.target.depthTexture, nullptr);
  const int32_t type = receivingType();
  ASSERT_GE(type, 0);
  pipeline();
  square(m_, dev(), 10, 0, 0xFFC0A080u, type);  // the receiver, grey-brown
  square(caster_, dev(), 2, 8, 0xFF0000FFu, type);
  const uint32_t lit = 0xC0A080;
  struct Case {
    const char* name;
    bool caster, receive;
    uint32_t centre, aside;  // over the origin, and over (7, 0, 0)
  } cases[] = {
      {"a caster over the centre", true, true, 0x000000, lit},
      {"no caster", false, true, lit, lit},
      {"drawn as a plain object", true, false, lit, lit},
  };
  for (const Case& c : cases) {
    frame(c.caster, c.receive);
    ASSERT_EQ(gShaderSetOk, 1) << c.name;
    EXPECT_EQ(over(0, 0), c.centre) << c.name;
    EXPECT_EQ(over(1.5f, -1.5f), c.centre) << c.name;  // still under the caster
    EXPECT_EQ(over(7, 0), c.aside) << c.name;
    EXPECT_EQ(over(-7, 6), c.aside) << c.name;
  }
  EXPECT_EQ(gShadowRenderMode, 0);
  rend_pipeline_call(PIPE_RELEASE);
}

TEST_F(ShadowPixels, TheShadowComesBackAfterADeviceLoss) {
  ASSERT_NE(dev(), nullptr);
  const int32_t type = receivingType();
  ASSERT_GE(type, 0);
  pipeline();
  square(m_, dev(), 10, 0, 0xFFC0A080u, type);
  square(caster_, dev(), 2, 8, 0xFF0000FFu, type);
  frame(true, true);
  ASSERT_EQ(over(0, 0), 0x000000u);
  d3d8host::script_device_loss(2, 1);
  EXPECT_EQ(rend_check_device(), 0);
  for (int i = 0; i < 10 && rend_check_device() == 0; ++i) {
  }
  ASSERT_NE(gShadowBuffer.target.depthTexture, nullptr);
  EXPECT_EQ(gShadowDetail, 2);
  frame(true, true);
  EXPECT_EQ(over(0, 0), 0x000000u);
  EXPECT_EQ(over(7, 0), 0xC0A080u);
  rend_pipeline_call(PIPE_RELEASE);
}

class LineShadowPixels : public prim_test::PrimTest {
 protected:
  d3d8host::DeviceKind deviceKind() const override { return d3d8host::DeviceKind::Gl; }
  void configure() override {
    // The fixed-function adapter of the fixture without depth textures, and our round shadow
    // picture as "lshadow.tga" in the test's folder.
    d3d8host::AdapterSpec spec = d3d8host::gl_adapter();
    spec.caps.VertexShaderVersion = 0;
    spec.caps.PixelShaderVersion = 0;
    spec.depthTextureFormats.clear();
    d3d8host::set_adapters({spec});
    for (const toollib::DemoImage& image : toollib::demoImages())
      if (image.path == "lshadow.tga")
        std::ofstream("lshadow.tga", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.bytes.data()), std::streamsize(image.bytes.size()));
    openFileLayer();
  }
  uint32_t pixel(uint32_t x, uint32_t y) { return rend_test::back_buffer_pixel(dev(), x, y) & 0xFFFFFF; }
};

xmathMatrix gGroundView, gGroundProj;
// The ground seen from above, 24 units across, cleared to grey.
void groundView() {
  const D3DXVECTOR3 eye{0, 30, 0}, at{0, 0, 0}, up{0, 0, -1};
  D3DXMatrixLookAtRH(reinterpret_cast<D3DXMATRIX*>(gGroundView.m), &eye, &at, &up);
  D3DXMatrixOrthoRH(reinterpret_cast<D3DXMATRIX*>(gGroundProj.m), 24, 24, 1, 100);
  rend_set_viewport(&gScreenViewport);
  rend_clear_viewport(7, 0xFF909090u);
  rend_set_view_matrix(&gGroundView);
  rend_set_proj_matrix(&gGroundProj);
}
void drawLineShadows() { xbox_draw_line_shadow_container(); }

TEST_F(LineShadowPixels, WithoutDepthTexturesALineShadowDarkensTheGroundUnderIt) {
  ASSERT_NE(dev(), nullptr);
  EXPECT_EQ(gShadowDetail, 1);
  EXPECT_EQ(gShadowBuffer.target.depthTexture, nullptr);
  ASSERT_NE(gLShadowTexture, nullptr);
  // The casters' operations do nothing at this detail.
  render_list_add<&groundView>();
  SHADOW_CAMERA sc;
  CAMERA camera;
  render_list_add<&xbox_shadow_casting_start>(&camera, static_cast<const SHADOW_CAMERA*>(&sc));
  render_list_add<&xbox_shadow_casting_end>();
  const xmathVector at{0, 0, 0}, up{0, 1, 0};
  add_prim_line_shadow(&at, &up, 3.0f);
  render_list_add<&drawLineShadows>();
  nextPass();
  const uint32_t ground = pixel(320 + 200, 240);  // over (7.5, 0, 0)
  const uint32_t under = pixel(320, 240);         // over the origin
  EXPECT_EQ(ground, 0x909090u);
  for (int shift : {0, 8, 16})
    EXPECT_LT((under >> shift) & 0xFF, 0x90u) << std::hex << under;
  // The quad reaches 3 units each way; past it the ground is untouched.
  EXPECT_EQ(pixel(320 + 107, 240), 0x909090u);  // over (4, 0, 0)
}

}  // namespace
