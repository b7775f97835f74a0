// The shader library on a real device: the adapter hands the device the declaration of each
// vertex layout, the library's shaders are made, bound, released on a device loss and made again
// after the reset; and a packed triangle drawn through the shader pipeline lands on the same
// pixels as through the fixed-function pipeline.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/le.h"
#include "core/xmath.h"
#include "host/d3d8.h"
#include "host/d3d8host.h"
#include "pc/pcpipes.h"
#include "pc/pcresourcevb.h"
#include "pc/pcshaders.h"
#include "pc/tnlrend.h"
#include "rend_fixture.h"
#include "shader_files.h"
#include "shaderasm.h"

namespace {

using d3d8host::DeviceKind;

using shader_files::bytesOf;
using shader_files::tokensOf;
auto& gFiles = shader_files::files();

// A vertex shader reading only what every layout carries (position and diffuse), plus the first
// texture pair for the layouts that have one.
std::string vertexShaderFor(VsDecl decl) {
  bool textured = decl == VSDECL_STANDARD || decl == VSDECL_BUMP || decl == VSDECL_ANIM_TEX || decl == VSDECL_ANIM_TEX_SKIN;
  return std::string("vs.1.1\nm4x4 oPos, v0, c2\nmov oD0, v11\n") + (textured ? "mov oT0.xy, v4\n" : "");
}

// shaders.bin holding every vertex shader id, each written for its descriptor's layout.
std::vector<uint8_t> fullLibrary() {
  std::vector<std::vector<uint8_t>> code;
  for (uint32_t id = 0; id < VS_DESCRIPTOR_COUNT; ++id) code.push_back(bytesOf(vertexShaderFor(gVsDescriptors[id].decl)));
  le::Writer w;
  w.u32(VS_DESCRIPTOR_COUNT);
  uint32_t offset = 0;
  for (uint32_t id = 0; id < VS_DESCRIPTOR_COUNT; ++id) w.u32(offset), w.u32(id), offset += uint32_t(code[id].size());
  for (const auto& c : code) w.raw(c.data(), c.size());
  return w.bytes;
}

// Every pixel-shader file: the diffuse colour alone where no texture stage is used, else the
// first stage's texel times the diffuse colour.
void pixelShaderFiles() {
  for (uint32_t id = 1; id < PIXEL_SHADER_COUNT; ++id)
    gFiles[std::string("shaders\\") + gPixelShaderTable[id].file] =
        bytesOf(gPixelShaderTable[id].stages ? "ps.1.1\ntex t0\nmul r0, t0, v0\n" : "ps.1.1\nmov r0, v0\n");
}

template <class F>
REND_PIPELINE_FN slot(F f) {
  return reinterpret_cast<REND_PIPELINE_FN>(f);
}

class ShaderPipelineOnDevice : public rend_test::RendTest {
 protected:
  void SetUp() override {
    rend_test::RendTest::SetUp();
    gFiles.clear();
    gShaderFileReader = shader_files::read;
  }
  void TearDown() override {
    vsrend_release();
    pcpipes_bind_device(nullptr);
    for (auto& s : rend_pipeline_table) s = nullptr;
    gShaderFileReader = shaders_read_file;
    d3d8host::set_recording(false);
    rend_test::RendTest::TearDown();
  }
  // The shader pipeline's creation, release and binding slots, as the pipeline installer sets them.
  void installShaderPipeline() {
    gPipelineKind = 2;
    rend_pipeline_table[kPipeCreate] = slot(vsrend_create);
    rend_pipeline_table[kPipeRelease] = slot(vsrend_release);
    rend_pipeline_table[kPipeSetShader] = slot(vsrend_set_shader);
    rend_pipeline_table[kPipeSetPixelShader] = slot(vsrend_set_pixel_shader);
  }
  void installFixedFunctionPipeline() {
    gPipelineKind = 1;
    for (auto& s : rend_pipeline_table) s = nullptr;
    rend_pipeline_table[kPipeSetShader] = slot(tnlrend_set_shader);
    rend_pipeline_table[kPipeSetPixelShader] = slot(tnlrend_set_pixel_shader);
  }
  static size_t made(const SHADER_SLOT* slots, uint32_t n) {
    size_t k = 0;
    for (uint32_t i = 0; i < n; ++i) k += slots[i].handle != 0;
    return k;
  }
};

size_t decl_bytes(DWORD type) { return type == D3DVSDT_FLOAT2 ? 8 : type == D3DVSDT_FLOAT3 ? 12 : type == D3DVSDT_D3DCOLOR ? 4 : 0; }

TEST(ShaderDeclarations, EveryLayoutAsDeviceTokens) {
  struct Row {
    VsDecl decl;
    std::vector<uint32_t> tokens;
  } rows[] = {
      {VSDECL_STANDARD,
       {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT3), D3DVSD_REG(11, D3DVSDT_D3DCOLOR),
        D3DVSD_REG(4, D3DVSDT_FLOAT2), D3DVSD_REG(5, D3DVSDT_FLOAT2), D3DVSD_END()}},
      {VSDECL_ANIM_TEX_SKIN,
       {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(2, D3DVSDT_D3DCOLOR), D3DVSD_REG(11, D3DVSDT_D3DCOLOR),
        D3DVSD_REG(4, D3DVSDT_FLOAT2), D3DVSD_REG(6, D3DVSDT_D3DCOLOR), D3DVSD_REG(7, D3DVSDT_D3DCOLOR),
        D3DVSD_REG(8, D3DVSDT_D3DCOLOR), D3DVSD_REG(9, D3DVSDT_D3DCOLOR), D3DVSD_END()}},
  };
  for (const Row& r : rows) EXPECT_EQ(pcpipes_declaration_tokens(r.decl), r.tokens) << shaders_declaration(r.decl).name;
  // Every layout: one stream, its inputs in order, and the inputs' sizes add up to its stride.
  for (uint32_t d = 0; d < VSDECL_COUNT; ++d) {
    const VsDeclaration& layout = shaders_declaration(VsDecl(d));
    std::vector<uint32_t> t = pcpipes_declaration_tokens(VsDecl(d));
    ASSERT_EQ(t.size(), layout.count + 2) << layout.name;
    EXPECT_EQ(t.front(), D3DVSD_STREAM(0));
    EXPECT_EQ(t.back(), D3DVSD_END());
    size_t bytes = 0;
    for (uint32_t i = 0; i < layout.count; ++i) {
      EXPECT_EQ(t[i + 1] & 0x1F, layout.inputs[i].reg) << layout.name << " input " << i;
      bytes += decl_bytes((t[i + 1] >> 16) & 0xF);
    }
    EXPECT_EQ(bytes, layout.stride) << layout.name;
  }
  EXPECT_TRUE(pcpipes_declaration_tokens(VSDECL_COUNT).empty());
}

class AdapterOnDevice : public ShaderPipelineOnDevice, public ::testing::WithParamInterface<DeviceKind> {};

// The device takes the declaration the adapter built with a shader reading every input of its
// layout (where the draw below shows the offsets land right); streams whose end token lies past
// the tokens given are refused before the device walks them.
TEST_P(AdapterOnDevice, CreatesAgainstTheLayoutsDeclaration) {
  d3d8host::set_device_kind(GetParam());
  start();
  ASSERT_NE(dev(), nullptr);
  pcpipes_bind_device(dev());
  for (uint32_t d = 0; d < VSDECL_COUNT; ++d) {
    const VsDeclaration& layout = shaders_declaration(VsDecl(d));
    std::string all = "vs.1.1\nmov oPos, v0\n";
    for (uint32_t i = 1; i < layout.count; ++i) all += "add oD0, v0, v" + std::to_string(layout.inputs[i].reg) + "\n";
    std::vector<uint32_t> tokens = tokensOf(all);
    uint32_t h = 0;
    EXPECT_EQ(gShaderDevice->createVertexShader(VsDecl(d), tokens.data(), tokens.size(), &h), D3D_OK) << layout.name;
    EXPECT_EQ(h & 1, 1u) << layout.name;
    EXPECT_EQ(gShaderDevice->deleteVertexShader(h), D3D_OK);
  }
  std::vector<uint32_t> vs = tokensOf(vertexShaderFor(VSDECL_STANDARD)), ps = tokensOf("ps.1.1\nmov r0, v0\n");
  uint32_t h = 0;
  size_t before = d3d8host::calls_of("CreateVertexShader").size() + d3d8host::calls_of("CreatePixelShader").size();
  EXPECT_LT(gShaderDevice->createVertexShader(VSDECL_STANDARD, vs.data(), vs.size() - 1, &h), 0);
  EXPECT_LT(gShaderDevice->createPixelShader(ps.data(), ps.size() - 1, &h), 0);
  EXPECT_LT(gShaderDevice->createVertexShader(VSDECL_COUNT, vs.data(), vs.size(), &h), 0);
  EXPECT_EQ(h, 0u);
  if (GetParam() == DeviceKind::Trace) {
    EXPECT_EQ(d3d8host::calls_of("CreateVertexShader").size() + d3d8host::calls_of("CreatePixelShader").size(), before);
  }
  EXPECT_EQ(gShaderDevice->createPixelShader(ps.data(), ps.size(), &h), D3D_OK);
  EXPECT_NE(h, 0u);
  EXPECT_EQ(gShaderDevice->deletePixelShader(h), D3D_OK);
  EXPECT_LT(gShaderDevice->deletePixelShader(h), 0);  // already gone
}

// The library is made on the device, binds, is released when the device is lost and made again
// once a reset works (the first reset is scripted to fail), and binds again afterwards.
TEST_P(AdapterOnDevice, LibraryLoadsBindsReleasesAndReloadsAcrossALoss) {
  d3d8host::set_device_kind(GetParam());
  d3d8host::set_recording(true);
  start();
  ASSERT_NE(dev(), nullptr);
  pcpipes_bind_device(dev());
  installShaderPipeline();
  gFiles["shaders\\shaders.bin"] = fullLibrary();
  pixelShaderFiles();
  d3d8host::clear_trace();
  vsrend_create();
  EXPECT_EQ(made(gVsSlots, VS_SLOT_COUNT), VS_DESCRIPTOR_COUNT);
  EXPECT_EQ(made(gPsSlots, PS_SLOT_COUNT), PIXEL_SHADER_COUNT - 1);
  EXPECT_EQ(d3d8host::calls_of("CreateVertexShader").size(), VS_DESCRIPTOR_COUNT);
  for (const auto& c : d3d8host::calls_of("CreateVertexShader")) EXPECT_EQ(c.args[3], 0u);  // usage
  for (uint32_t id = 0; id < VS_DESCRIPTOR_COUNT; ++id) EXPECT_EQ(gVsSlots[id].handle & 1, 1u) << id;

  auto bindsType = [&](int32_t type) {
    shaders_forget_state();
    shaders_set(type, 0u);
    EXPECT_EQ(gShaderSetOk, 1) << type;
    DWORD bound = 0;
    EXPECT_EQ(dev()->GetVertexShader(&bound), D3D_OK);
    EXPECT_EQ(bound, gVsSlots[gShaderTypes[type].vertexShader].handle) << type;
    auto ps = d3d8host::calls_of("SetPixelShader");
    ASSERT_FALSE(ps.empty());
    EXPECT_EQ(ps.back().args[0], gPsSlots[gShaderTypes[type].pixelShader].handle) << type;
  };
  for (int32_t type : {0, 69, 108, 130}) bindsType(type);

  d3d8host::script_device_loss(1, 1);
  d3d8host::clear_trace();
  EXPECT_EQ(rend_check_device(), 0);  // lost: everything released
  EXPECT_EQ(d3d8host::calls_of("DeleteVertexShader").size(), VS_DESCRIPTOR_COUNT);
  EXPECT_EQ(d3d8host::calls_of("DeletePixelShader").size(), PIXEL_SHADER_COUNT - 1);
  EXPECT_EQ(made(gVsSlots, VS_SLOT_COUNT) + made(gPsSlots, PS_SLOT_COUNT), 0u);
  EXPECT_EQ(gShaderLibrary, nullptr);
  EXPECT_EQ(rend_check_device(), 0);  // the first reset fails: still nothing made
  EXPECT_EQ(made(gVsSlots, VS_SLOT_COUNT), 0u);
  EXPECT_TRUE(d3d8host::calls_of("CreateVertexShader").empty());
  EXPECT_EQ(rend_check_device(), 1);  // reset: made again
  EXPECT_EQ(made(gVsSlots, VS_SLOT_COUNT), VS_DESCRIPTOR_COUNT);
  EXPECT_EQ(made(gPsSlots, PS_SLOT_COUNT), PIXEL_SHADER_COUNT - 1);
  EXPECT_EQ(d3d8host::calls_of("CreateVertexShader").size(), VS_DESCRIPTOR_COUNT);
  EXPECT_NE(gShaderLibrary, nullptr);
  for (int32_t type : {0, 69, 108, 130}) bindsType(type);
  // Released again at shut-down: every shader made after the reset is deleted without a fault.
  d3d8host::clear_trace();
  vsrend_release();
  EXPECT_EQ(d3d8host::calls_of("DeleteVertexShader").size(), VS_DESCRIPTOR_COUNT);
}

INSTANTIATE_TEST_SUITE_P(Devices, AdapterOnDevice, ::testing::Values(DeviceKind::Gl, DeviceKind::Trace),
                         [](const auto& info) { return info.param == DeviceKind::Gl ? "Gl" : "Trace"; });

// The packed triangle and swizzled texture of the fixed-function check, drawn through both
// pipelines with the same pixel-shader ids: the centre pixels agree with each other and with the
// colour maths of those ids. A third pass runs the shader pipeline with pixel-shader files the
// device cannot run: the texture stages draw those ids, to the same pixels.
TEST_F(ShaderPipelineOnDevice, PackedTriangleGivesTheSamePixelsThroughBothPipelines) {
  d3d8host::set_device_kind(DeviceKind::Gl);
  start();
  ASSERT_NE(dev(), nullptr);
  pcpipes_bind_device(dev());
  gFiles["shaders\\shaders.bin"] = fullLibrary();
  pixelShaderFiles();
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

  struct Case {
    uint32_t ps;
    uint32_t expect;
  } cases[] = {
      {3, 0xFF008040u},  // diffuse x texture: half of (0, 255, 128)
      {2, 0xFF808080u},  // the diffuse colour alone
  };
  std::map<uint32_t, uint32_t> fixed;
  for (int pipeline : {1, 2, 3}) {
    if (pipeline == 1) installFixedFunctionPipeline();
    else installShaderPipeline();
    if (pipeline == 3) {
      const std::vector<uint8_t> cube = shader_files::bytesOf(
          "ps.1.1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3tex t3, t0\nmov r0, t3");
      for (const Case& c : cases) gFiles[std::string("shaders\\") + gPixelShaderTable[c.ps].file] = cube;
    }
    MeshVertexBuffer record{3, 0, 0x121, 0x121, 24, nullptr};
    uint32_t desc[3] = {0, 0, 0};
    IDirect3DVertexBuffer8* out = nullptr;
    pcresource_vb_create(desc, w.bytes.data(), &out, &record);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(record.vertexSize, 44u);
    shaders_forget_state();
    if (pipeline == 1) {
      gTnlInputs = TnlInputs{};
      tnlrend_create();
      tnlrend_load_identity_transforms();
      dev()->SetRenderState(D3DRS_LIGHTING, 0);
    } else {
      vsrend_create();
      ASSERT_NE(gVsSlots[gShaderTypes[108].vertexShader].handle, 0u);
      for (const Case& c : cases) EXPECT_EQ(gPsSlots[c.ps].notAvailable, pipeline == 3) << c.ps;
      vsrend_set_world_view_proj(gIdentityMatrix.m);
    }
    dev()->SetRenderState(D3DRS_FOGENABLE, 0);
    dev()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev()->SetRenderState(D3DRS_ZENABLE, 0);
    dev()->SetTexture(0, texture);
    dev()->SetStreamSource(0, out, 44);
    for (const Case& c : cases) {
      shaders_forget_state();
      shaders_set(108, c.ps);
      ASSERT_EQ(gShaderSetOk, 1) << pipeline << " ps " << c.ps;
      dev()->Clear(0, nullptr, 7, 0xFF000000, 1.0f, 0);
      ASSERT_EQ(dev()->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
      uint32_t got = rend_test::centre_pixel(dev());
      for (int s : {0, 8, 16, 24})
        EXPECT_NEAR(int((got >> s) & 0xFF), int((c.expect >> s) & 0xFF), 2) << pipeline << " ps " << c.ps << " shift " << s;
      if (pipeline == 1) fixed[c.ps] = got;
      else EXPECT_EQ(got, fixed[c.ps]) << "ps " << c.ps << ": the pipelines disagree";
    }
    dev()->SetStreamSource(0, nullptr, 0);
    pcresource_vb_release(&record);
    if (pipeline != 1) vsrend_release();
  }
  dev()->SetTexture(0, nullptr);
  texture->Release();
}

}  // namespace
