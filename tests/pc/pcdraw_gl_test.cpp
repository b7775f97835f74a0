// A rigid model drawn on the GL device through both pipelines: its section covers the centre of
// the screen exactly when bone 0's matrix, times the view and the projection in that order,
// puts it there; a hidden root bone puts it out of sight.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/platform/vyx/settings.h"
#include "draw_fixture.h"
#include "pc/pcpipes.h"
#include "pc/pcresourcevb.h"
#include "pc/pcshaders.h"
#include "pc/pcshadertables.h"
#include "shader_files.h"
#include "shaderasm.h"

namespace {
using namespace draw_test;

auto& gFiles = shader_files::files();
const auto shaderFile = shader_files::bytesOf;

// Every vertex shader transforms the position by c2-c5 as four rows (row vectors) and passes
// the diffuse colour on; every pixel shader shows the diffuse colour.
void shaderFiles() {
  const std::vector<uint8_t> vs = shaderFile(
      "vs.1.1\nmul r0, v0.x, c2\nmad r0, v0.y, c3, r0\nmad r0, v0.z, c4, r0\nadd oPos, r0, c5\nmov oD0, v11\n");
  le::Writer w;
  w.u32(VS_DESCRIPTOR_COUNT);
  for (uint32_t id = 0; id < VS_DESCRIPTOR_COUNT; ++id) w.u32(id * uint32_t(vs.size())), w.u32(id);
  for (uint32_t id = 0; id < VS_DESCRIPTOR_COUNT; ++id) w.raw(vs.data(), vs.size());
  gFiles["shaders\\shaders.bin"] = w.bytes;
  for (uint32_t id = 1; id < PIXEL_SHADER_COUNT; ++id)
    gFiles[std::string("shaders\\") + gPixelShaderTable[id].file] = shaderFile("ps.1.1\nmov r0, v0\n");
}

// A type drawing the standard layout with no texture stage and no light steps.
int32_t plainType() {
  for (uint32_t t = 0; t < SHADER_TYPE_COUNT; ++t) {
    const VS_DESCRIPTOR& d = gVsDescriptors[gShaderTypes[t].vertexShader];
    if (d.decl == VSDECL_STANDARD && d.adaption == 0 && gShaderTypes[t].pixelShader != 0 &&
        gPixelShaderTable[gShaderTypes[t].pixelShader].stages == 0)
      return int32_t(t);
  }
  return -1;
}

class DrawOnGl : public DrawTest {
 protected:
  void SetUp() override {
    kind_ = d3d8host::DeviceKind::Gl;
    DrawTest::SetUp();
    gFiles.clear();
    gShaderFileReader = shader_files::read;
    shaderFiles();
  }
  void TearDown() override {
    if (converted_) pcresource_vb_release(&m_.vertexRecord());
    vsrend_release();
    pcpipes_bind_device(nullptr);
    for (auto& s : rend_pipeline_table) s = nullptr;
    gShaderFileReader = shaders_read_file;
    DrawTest::TearDown();
  }
  bool converted_ = false;
};

TEST_F(DrawOnGl, RigidModelLandsWhereBoneZeroTimesViewTimesProjectionPutsIt) {
  ASSERT_NE(dev(), nullptr);
  const int32_t type = plainType();
  ASSERT_GE(type, 0);
  m_.opaque[0].shader = type;
  m_.opaque[0].drawFlags = (4u << 24) | DRAW_TWO_SIDED;
  m_.opaque[0].primitives = 1;
  m_.opaque[0].startVertex = 0;
  m_.build(dev());
  // One console triangle (0x121: position, one pair, colour) wide around the origin: at y = 0
  // it spans x from -2.25 to 2.25.
  le::Writer w;
  const float pos[3][2] = {{-3, -1}, {3, -1}, {0, 3}};
  for (auto& p : pos) w.f32(p[0]), w.f32(p[1]), w.f32(0.5f), w.f32(0), w.f32(0), w.u32(0xFF80C040u);
  MeshVertexBuffer& vb = m_.vertexRecord();
  vb = MeshVertexBuffer{3, 0, 0x121, 0x121, 24, nullptr};
  uint32_t desc[3] = {0, 0, 0};
  IDirect3DVertexBuffer8* out = nullptr;
  pcresource_vb_create(desc, w.bytes.data(), &out, &vb);
  ASSERT_NE(out, nullptr);
  converted_ = true;
  // The projection halves x and y: bone 0 moving x by 1.8 moves the triangle by 0.9 and keeps
  // the centre covered; the other order would move it by 1.8, past the centre.
  xmathMatrix view = tagged(0), proj = tagged(0);
  proj.m[0] = proj.m[5] = 0.5f;
  const uint32_t clear = 0xFF203040u;
  struct Case {
    float x;
    bool hidden, covered;
  } cases[] = {{0, false, true}, {1.8f, false, true}, {3.0f, false, false}, {-1.8f, false, true}, {0, true, false}};
  for (int kind : {1, 2}) {
    for (const Case& c : cases) {
      rend_install_pipeline_kind(kind);
      pcpipes_bind_device(dev());
      shaders_forget_state();
      rend_pipeline_call(PIPE_CREATE);
      rend_reset_render_states(gRenderStateCache);
      rend_apply_render_states(gRenderStateCache);
      rend_set_z_enable(0);
      rend_set_view_matrix(&view);
      rend_set_proj_matrix(&proj);
      m_.firstSet[0] = tagged(c.x);
      m_.boneWords[0] = c.hidden ? 0 : BONE_VISIBLE;
      dev()->Clear(0, nullptr, 7, clear, 1.0f, 0);
      rend_set_object_matrices(&m_.object, &m_.model, &m_.lod, 0);
      rend_draw_opaque_lod(&m_.lod, 0xFFFF);
      ASSERT_EQ(gShaderSetOk, 1) << kind;
      EXPECT_EQ(gDrawCalls[4], 1u) << kind;
      rend_clear_draw_stats();
      const uint32_t got = rend_test::centre_pixel(dev());
      EXPECT_EQ(got != clear, c.covered) << "pipeline " << kind << " x " << c.x << " hidden " << c.hidden << " pixel "
                                         << std::hex << got;
      rend_pipeline_call(PIPE_RELEASE);
    }
  }
}

}  // namespace
