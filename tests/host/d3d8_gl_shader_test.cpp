// The GL device running created shaders and the fixed-function vertex formats: triangles drawn
// through assembled shaders land on the same pixels, in the same colours, as the fixed-function
// path with the same transform; creation refuses what does not translate, with a log line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/d3d8.h"
#include "host/d3d8host.h"
#include "device_holder.h"
#include "shaderasm.h"

namespace {

struct GlDevice : host_test::DeviceHolder {
  static constexpr UINT W = 64, H = 48;
  GlDevice() : DeviceHolder(host_test::fresh_stand_in(d3d8host::DeviceKind::Gl), W, H) {
    if (dev) {
      dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
      dev->SetRenderState(D3DRS_ZENABLE, 0);
    }
  }
};

std::vector<DWORD> assemble(const std::string& text) {
  toollib::ShaderAsmResult a = toollib::assembleShader(text);
  EXPECT_TRUE(a.ok) << a.error;
  return a.tokens;
}

D3DMATRIX identity() {
  D3DMATRIX m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
  return m;
}

// A row-vector transform: scale, a turn about z, then a move.
D3DMATRIX transform(float scale, float angle, float dx, float dy) {
  D3DMATRIX m = identity();
  float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
  m.m[0][0] = c, m.m[0][1] = s, m.m[1][0] = -s, m.m[1][1] = c;
  m.m[3][0] = dx, m.m[3][1] = dy;
  return m;
}

// The matrix as the four constants a vertex shader's m4x4 reads (its columns).
std::vector<float> columns(const D3DMATRIX& m) {
  std::vector<float> c(16);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) c[size_t(r * 4 + k)] = m.m[k][r];
  return c;
}

struct Vertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
const Vertex kTriangle[3] = {{-0.6f, -0.5f, 0.5f, 0, 0, 1}, {0.7f, -0.4f, 0.5f, 0, 1, 1}, {-0.1f, 0.8f, 0.5f, 0, 0.5f, 0}};

const DWORD kDeclaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_D3DCOLOR),
                              D3DVSD_REG(2, D3DVSDT_FLOAT2), D3DVSD_END()};
const char* kTransformVs = "vs.1.1\nm4x4 oPos, v0, c0\nmov oD0, v1\nmov oT0, v2\n";

// A w x h A8R8G8B8 texture whose texel (x, y) is texel(x, y).
template <typename Texel>
IDirect3DTexture8* filled(IDirect3DDevice8* dev, UINT w, UINT h, Texel texel) {
  IDirect3DTexture8* t = nullptr;
  EXPECT_EQ(dev->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  if (!t) return nullptr;
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (UINT y = 0; y < h; ++y)
    for (UINT x = 0; x < w; ++x) {
      uint32_t c = texel(int(x), int(y));
      std::memcpy(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch + 4 * x, &c, 4);
    }
  t->UnlockRect(0);
  return t;
}

// A 2x2 texture: red, green over blue, white.
IDirect3DTexture8* checker(IDirect3DDevice8* dev) {
  return filled(dev, 2, 2, [](int x, int y) {
    const uint32_t texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    return texels[2 * y + x];
  });
}

// A full-screen quad at depth 0.5 in the vertex format, each corner's data after the position
// being vertex (colours as raw bits).
HRESULT drawFullScreen(IDirect3DDevice8* dev, DWORD fvf, const std::vector<float>& vertex) {
  const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  std::vector<float> data;
  for (const auto& corner : corners) {
    data.insert(data.end(), {corner[0], corner[1], 0.5f});
    data.insert(data.end(), vertex.begin(), vertex.end());
  }
  dev->SetVertexShader(fvf);
  return dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, data.data(), UINT((3 + vertex.size()) * 4));
}

// Each channel within one step of eight bits of the expected value.
void expectNear(uint32_t got, uint32_t expect) {
  for (int ch = 0; ch < 32; ch += 8) {
    int a = int((got >> ch) & 255), b = int((expect >> ch) & 255);
    EXPECT_LE(std::abs(a - b), 1) << std::hex << got << " expected " << expect;
  }
}

DWORD floatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

TEST(GlShaders, AssembledShadersLandTheFixedFunctionPixels) {
  struct Case {
    const char* name;
    D3DMATRIX m;
    uint32_t colour;
    bool shaderVs;       // the vertex half: the assembled transform, or fixed function
    const char* ps;      // the pixel half: assembly, or null for the texture stages
    bool textured;
  } cases[] = {
      {"plain", identity(), 0xFF20A0E0, true, nullptr, false},
      {"turned and moved", transform(0.8f, 0.7f, 0.2f, -0.1f), 0xFFFFFF00, true, nullptr, false},
      {"pixel shader on fixed vertices", transform(1.1f, -0.3f, 0, 0.1f), 0xFF804020, false, "ps.1.1\nmov r0, v0\n", false},
      {"both shaders", transform(0.9f, 2.0f, -0.1f, 0), 0xFF40C080, true, "ps.1.1\nmov r0, v0\n", false},
      {"textured both shaders", transform(0.9f, 0.2f, 0, 0), 0xFFFFFFFF, true, "ps.1.1\ntex t0\nmul r0, t0, v0\n", true},
      {"textured vertex shader", transform(1.0f, -0.5f, 0, 0), 0xFF8080FF, true, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlDevice g;
    ASSERT_NE(g.dev, nullptr);
    IDirect3DTexture8* tex = c.textured ? checker(g.dev) : nullptr;
    g.dev->SetTexture(0, tex);
    Vertex tri[3];
    std::memcpy(tri, kTriangle, sizeof tri);
    for (Vertex& v : tri) v.colour = c.colour;

    // The fixed-function reference: world transform, identity view and projection.
    D3DMATRIX id = identity();
    g.dev->SetTransform(D3DTS_WORLD, &c.m);
    g.dev->SetTransform(D3DTS_VIEW, &id);
    g.dev->SetTransform(D3DTS_PROJECTION, &id);
    g.dev->SetRenderState(D3DRS_LIGHTING, 0);
    g.dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    g.dev->SetPixelShader(0);
    g.dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(g.dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(Vertex)), D3D_OK);
    std::vector<uint32_t> reference = g.picture();
    size_t covered = 0;
    for (uint32_t p : reference) covered += p != 0xFF000000u;
    EXPECT_GT(covered, GlDevice::W * GlDevice::H / 8);  // the triangle is really there

    DWORD vs = 0, ps = 0;
    if (c.shaderVs) {
      std::vector<DWORD> tokens = assemble(kTransformVs);
      ASSERT_EQ(g.dev->CreateVertexShader(kDeclaration, tokens.data(), &vs, 0), D3D_OK);
      EXPECT_EQ(vs & 1, 1u);  // odd: never taken for a vertex format
      std::vector<float> k = columns(c.m);
      ASSERT_EQ(g.dev->SetVertexShaderConstant(0, k.data(), 4), D3D_OK);
      // Ruin the fixed-function transform so only the shader's constants can place the triangle.
      D3DMATRIX away = transform(0.1f, 0, 5, 5);
      g.dev->SetTransform(D3DTS_WORLD, &away);
    }
    if (c.ps) {
      std::vector<DWORD> tokens = assemble(c.ps);
      ASSERT_EQ(g.dev->CreatePixelShader(tokens.data(), &ps), D3D_OK);
      g.dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);  // the stages must not matter
    }
    g.dev->SetVertexShader(c.shaderVs ? vs : D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    g.dev->SetPixelShader(ps);
    g.dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(g.dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(Vertex)), D3D_OK);
    std::vector<uint32_t> shaded = g.picture();
    size_t differ = 0;
    for (size_t i = 0; i < shaded.size(); ++i) differ += shaded[i] != reference[i];
    EXPECT_EQ(differ, 0u);
    g.dev->SetVertexShader(D3DFVF_XYZ);
    if (vs) {
      EXPECT_EQ(g.dev->DeleteVertexShader(vs), D3D_OK);
    }
    if (ps) {
      EXPECT_EQ(g.dev->DeletePixelShader(ps), D3D_OK);
    }
    if (tex) tex->Release();
  }
}

TEST(GlShaders, ConstantsAndSecondStreamReachTheShader) {
  GlDevice g;
  ASSERT_NE(g.dev, nullptr);
  // Positions from stream 0, colours from stream 1, a tint from a constant.
  const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_SKIP(1), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_STREAM(1),
                        D3DVSD_REG(3, D3DVSDT_D3DCOLOR), D3DVSD_END()};
  std::vector<DWORD> tokens = assemble("vs.1.1\nmov oPos, v0\nmul oD0, v3, c5\n");
  DWORD vs = 0;
  ASSERT_EQ(g.dev->CreateVertexShader(decl, tokens.data(), &vs, 0), D3D_OK);
  struct P {
    float pad, x, y, z;
  } pos[4] = {{9, -1, -1, 0.5f}, {9, 1, -1, 0.5f}, {9, -1, 1, 0.5f}, {9, 1, 1, 0.5f}};
  uint32_t colours[4] = {0xFF00FFFF, 0xFF00FFFF, 0xFF00FFFF, 0xFF00FFFF};
  IDirect3DVertexBuffer8* vb[2] = {};
  ASSERT_EQ(g.dev->CreateVertexBuffer(sizeof pos, 0, 0, D3DPOOL_MANAGED, &vb[0]), D3D_OK);
  ASSERT_EQ(g.dev->CreateVertexBuffer(sizeof colours, 0, 0, D3DPOOL_MANAGED, &vb[1]), D3D_OK);
  BYTE* p = nullptr;
  vb[0]->Lock(0, 0, &p, 0), std::memcpy(p, pos, sizeof pos), vb[0]->Unlock();
  vb[1]->Lock(0, 0, &p, 0), std::memcpy(p, colours, sizeof colours), vb[1]->Unlock();
  g.dev->SetStreamSource(0, vb[0], sizeof(P));
  g.dev->SetStreamSource(1, vb[1], 4);
  g.dev->SetVertexShader(vs);
  struct Step {
    float tint[4];
    uint32_t expect;
  } steps[] = {{{1, 1, 1, 1}, 0xFF00FFFF}, {{0, 0.5f, 1, 1}, 0xFF0080FF}, {{1, 0, 0, 1}, 0xFF000000}};
  for (const Step& s : steps) {
    g.dev->SetVertexShaderConstant(5, s.tint, 1);
    g.dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
    ASSERT_EQ(g.dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    uint32_t got = g.pixel(20, 20);
    // 0.5 * 255 rounds either way on the way to 8 bits.
    EXPECT_TRUE(got == s.expect || got == s.expect - 0x100) << std::hex << got << " for " << s.expect;
  }
  // A deleted shader draws nothing and its handle is refused afterwards.
  g.dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
  ASSERT_EQ(g.dev->DeleteVertexShader(vs), D3D_OK);
  EXPECT_EQ(g.dev->DeleteVertexShader(vs), D3DERR_INVALIDCALL);
  g.dev->SetVertexShader(vs);
  g.dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  EXPECT_EQ(g.pixel(20, 20), 0xFF102030u);
  g.dev->SetStreamSource(0, nullptr, 0);
  g.dev->SetStreamSource(1, nullptr, 0);
  vb[0]->Release();
  vb[1]->Release();
}

// What the translation lacks is refused as a shader the device cannot run, so the game can go on
// without it; a stream or declaration that is not well formed is a bad call.
TEST(GlShaders, CreationRefusesWhatDoesNotTranslateWithALogLine) {
  const DWORD goodDecl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
  const DWORD badRegister[] = {D3DVSD_STREAM(0), D3DVSD_REG(16, D3DVSDT_FLOAT3), D3DVSD_END()};
  const DWORD badType[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, 9), D3DVSD_END()};
  struct Case {
    const char* name;
    bool pixel;
    const DWORD* decl;
    std::string text;
    const char* log;
    HRESULT result;
  } cases[] = {
      {"unsupported pixel instruction", true, nullptr,
       "ps.1.1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3tex t3, t0\nmov r0, t3\n",
       "CreatePixelShader failed: unsupported instruction texm3x3tex", D3DERR_NOTAVAILABLE},
      {"a later pixel shader version", true, nullptr, "", "CreatePixelShader failed: unsupported pixel shader version 1.4",
       D3DERR_NOTAVAILABLE},
      {"an instruction vertex shaders lack", false, goodDecl, "vs.1.1\nlrp r0, v0, v0, v0\nmov oPos, r0\n",
       "CreateVertexShader failed: unsupported instruction lrp", D3DERR_NOTAVAILABLE},
      {"a matrix without its last row", true, nullptr, "ps.1.1\ntex t0\ntexm3x2pad t1, t0\nmov r0, t1\n",
       "CreatePixelShader failed: texm3x2pad without the rest of its matrix", D3DERR_INVALIDCALL},
      {"vertex tokens as a pixel shader", true, nullptr, "vs.1.1\nmov oPos, v0\n", "CreatePixelShader failed: a vertex",
       D3DERR_INVALIDCALL},
      {"pixel tokens as a vertex shader", false, goodDecl, "ps.1.1\nmov r0, v0\n", "CreateVertexShader failed: a pixel",
       D3DERR_INVALIDCALL},
      {"register past the inputs", false, badRegister, "vs.1.1\nmov oPos, v0\n", "CreateVertexShader failed: declaration",
       D3DERR_INVALIDCALL},
      {"unknown input type", false, badType, "vs.1.1\nmov oPos, v0\n", "CreateVertexShader failed: declaration",
       D3DERR_INVALIDCALL},
  };
  GlDevice g;
  ASSERT_NE(g.dev, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DWORD> tokens = c.text.empty() ? std::vector<DWORD>{0xFFFF0104u, 0x0000FFFFu} : assemble(c.text);
    DWORD handle = 0xDEAD;
    testing::internal::CaptureStderr();
    HRESULT hr = c.pixel ? g.dev->CreatePixelShader(tokens.data(), &handle)
                         : g.dev->CreateVertexShader(c.decl, tokens.data(), &handle, 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(hr, c.result);
    EXPECT_EQ(handle, 0xDEADu);
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
  }
  // A token stream with an instruction number nobody knows ends the walk instead of reading on.
  const DWORD unknown[] = {0xFFFE0101u, 0x00001234u, 0x0000FFFFu};
  DWORD handle = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(g.dev->CreateVertexShader(goodDecl, unknown, &handle, 0), D3DERR_INVALIDCALL);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("CreateVertexShader failed"), std::string::npos);
}

// Lighting on with no light: a black diffuse and red ambient material, the ambient state given,
// and one material source switched to the value given.
void litByMaterial(IDirect3DDevice8* d, D3DRENDERSTATETYPE source, DWORD value, DWORD ambient) {
  D3DMATERIAL8 m{};
  m.Diffuse = {0, 0, 0, 1};
  m.Ambient = {1, 0, 0, 1};
  d->SetMaterial(&m);
  d->SetRenderState(D3DRS_LIGHTING, 1);
  d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
  d->SetRenderState(D3DRS_AMBIENT, ambient);
  d->SetRenderState(source, value);
}

TEST(GlFixedFunction, EveryVertexFormatAndTheStagesShadeAsSet) {
  // A full-screen quad in each format; the centre pixel holds what the states compute.
  struct Case {
    const char* name;
    DWORD fvf;
    std::vector<float> vertex;  // one vertex's data after the position (colours as raw bits)
    void (*setup)(IDirect3DDevice8*);
    uint32_t expect;
  };
  auto bitsOf = [](uint32_t c) {
    float f;
    std::memcpy(&f, &c, 4);
    return f;
  };
  Case cases[] = {
      {"lit by a directional light", D3DFVF_XYZ | D3DFVF_NORMAL, {0, 0, -1},
       [](IDirect3DDevice8* d) {
         D3DMATERIAL8 m{};
         m.Diffuse = {1, 0.5f, 0.25f, 1};
         m.Ambient = {1, 1, 1, 1};
         d->SetMaterial(&m);
         D3DLIGHT8 l{};
         l.Type = 3;
         l.Diffuse = {0.5f, 1, 1, 1};
         l.Direction = {0, 0, 1};  // shining along +z onto normals facing -z
         d->SetLight(0, &l);
         d->LightEnable(0, 1);
         d->SetRenderState(D3DRS_AMBIENT, 0xFF000020);  // blue 0.125 from the ambient
         d->SetRenderState(D3DRS_LIGHTING, 1);
       },
       0xFF808060},  // (0.5, 0.5, 0.25) lit plus the ambient's 0.125 blue
      {"light at an angle of 60 degrees", D3DFVF_XYZ | D3DFVF_NORMAL, {0, 0, -1},
       [](IDirect3DDevice8* d) {
         D3DMATERIAL8 m{};
         m.Diffuse = {1, 1, 1, 1};
         d->SetMaterial(&m);
         D3DLIGHT8 l{};
         l.Type = 3;
         l.Diffuse = {1, 1, 1, 1};
         l.Direction = {0.8660254f, 0, 0.5f};
         d->SetLight(1, &l);
         d->LightEnable(1, 1);
         d->SetRenderState(D3DRS_LIGHTING, 1);
       },
       0xFF808080},
      {"specular added when enabled", D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR,
       {bitsOf(0xFF400000), bitsOf(0xFF002000)},
       [](IDirect3DDevice8* d) {
         d->SetRenderState(D3DRS_LIGHTING, 0);
         d->SetRenderState(D3DRS_SPECULARENABLE, 1);
       },
       0xFF402000},
      {"specular ignored when disabled", D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR,
       {bitsOf(0xFF400000), bitsOf(0xFF002000)}, [](IDirect3DDevice8* d) { d->SetRenderState(D3DRS_LIGHTING, 0); },
       0xFF400000},
      {"second coordinate set picked by the stage", D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2,
       {bitsOf(0xFFFFFFFF), 0.25f, 0.25f, 0.75f, 0.75f},
       [](IDirect3DDevice8* d) {
         d->SetRenderState(D3DRS_LIGHTING, 0);
         d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
       },
       0xFFFFFFFF},  // (0.75, 0.75) is the white texel; set 0 would give red
      {"first coordinate set by default", D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2,
       {bitsOf(0xFFFFFFFF), 0.25f, 0.25f, 0.75f, 0.75f}, [](IDirect3DDevice8* d) { d->SetRenderState(D3DRS_LIGHTING, 0); },
       0xFFFF0000},
      {"three-float coordinates and a texture-factor stage", D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0),
       {bitsOf(0xFFFFFFFF), 0.75f, 0.25f, 9.0f},
       [](IDirect3DDevice8* d) {
         d->SetRenderState(D3DRS_LIGHTING, 0);
         d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF808080);
         d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
         d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TFACTOR);
         d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
       },
       0xFF008000},  // green texel times half
      {"coordinates past the edge show the border colour", D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
       {bitsOf(0xFFFFFFFF), 3.0f, 3.0f},
       [](IDirect3DDevice8* d) {
         d->SetRenderState(D3DRS_LIGHTING, 0);
         d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_BORDER);
         d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_BORDER);
         d->SetTextureStageState(0, D3DTSS_BORDERCOLOR, 0xFF20C040);
       },
       0xFF20C040},
      {"select the diffuse colour over the texture", D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
       {bitsOf(0xFF123456), 0.25f, 0.25f},
       [](IDirect3DDevice8* d) {
         d->SetRenderState(D3DRS_LIGHTING, 0);
         d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
         d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
       },
       0xFF123456},
      {"linear fog a quarter of the way in", D3DFVF_XYZ | D3DFVF_DIFFUSE, {bitsOf(0xFF000000)},
       [](IDirect3DDevice8* d) {
         float start = 0.25f, end = 1.25f;  // the quad at depth 0.5
         DWORD s, e;
         std::memcpy(&s, &start, 4), std::memcpy(&e, &end, 4);
         d->SetRenderState(D3DRS_LIGHTING, 0);
         d->SetRenderState(D3DRS_FOGENABLE, 1);
         d->SetRenderState(D3DRS_FOGVERTEXMODE, 3);
         d->SetRenderState(D3DRS_FOGSTART, s);
         d->SetRenderState(D3DRS_FOGEND, e);
         d->SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
       },
       0xFF404040},  // a quarter fog colour over black
      {"fog with start equal to end", D3DFVF_XYZ | D3DFVF_DIFFUSE, {bitsOf(0xFF000000)},
       [](IDirect3DDevice8* d) {
         float at = 0.25f;  // the quad lies past it: all fog
         DWORD v;
         std::memcpy(&v, &at, 4);
         d->SetRenderState(D3DRS_LIGHTING, 0);
         d->SetRenderState(D3DRS_FOGENABLE, 1);
         d->SetRenderState(D3DRS_FOGTABLEMODE, 3);
         d->SetRenderState(D3DRS_FOGSTART, v);
         d->SetRenderState(D3DRS_FOGEND, v);
         d->SetRenderState(D3DRS_FOGCOLOR, 0xFF00FF00);
       },
       0xFF00FF00},
      // No lights: what shows is the emissive colour plus the ambient state times the ambient
      // colour, each from the source the states name.
      {"ambient from the vertex colour", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE, {0, 0, -1, bitsOf(0xFF336699)},
       [](IDirect3DDevice8* d) { litByMaterial(d, D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1, 0xFFFFFFFF); }, 0xFF336699},
      {"ambient from the material", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE, {0, 0, -1, bitsOf(0xFF336699)},
       [](IDirect3DDevice8* d) { litByMaterial(d, D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL, 0xFFFFFFFF); }, 0xFFFF0000},
      {"ambient from a specular colour the format lacks", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE,
       {0, 0, -1, bitsOf(0xFF336699)},
       [](IDirect3DDevice8* d) { litByMaterial(d, D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR2, 0xFFFFFFFF); }, 0xFFFF0000},
      {"emissive from the specular colour", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR,
       {0, 0, -1, bitsOf(0xFF336699), bitsOf(0xFF204060)},
       [](IDirect3DDevice8* d) { litByMaterial(d, D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_COLOR2, 0xFF000000); }, 0xFF204060},
      {"blend weights skipped before the colour", D3DFVF_XYZB2 | D3DFVF_DIFFUSE, {0.5f, 0.5f, bitsOf(0xFF336699)},
       [](IDirect3DDevice8* d) { d->SetRenderState(D3DRS_LIGHTING, 0); }, 0xFF336699},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlDevice g;
    ASSERT_NE(g.dev, nullptr);
    // The checker only where the format carries coordinates to read it with.
    IDirect3DTexture8* tex = (c.fvf & D3DFVF_TEXCOUNT_MASK) ? checker(g.dev) : nullptr;
    g.dev->SetTexture(0, tex);
    D3DMATRIX id = identity();
    g.dev->SetTransform(D3DTS_WORLD, &id);
    g.dev->SetTransform(D3DTS_VIEW, &id);
    g.dev->SetTransform(D3DTS_PROJECTION, &id);
    c.setup(g.dev);
    g.dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(drawFullScreen(g.dev, c.fvf, c.vertex), D3D_OK);
    expectNear(g.pixel(GlDevice::W / 2, GlDevice::H / 2), c.expect);
    if (tex) tex->Release();
  }
}

// A texture new to a draw (or newly written) on a later stage goes to that stage's unit: stage 0
// keeps showing its own texture, on the draw that uploads the other and on the one after a lock.
TEST(GlFixedFunction, ALaterStagesUploadLeavesTheFirstStagesTexture) {
  GlDevice g;
  ASSERT_NE(g.dev, nullptr);
  D3DMATRIX id = identity();
  g.dev->SetTransform(D3DTS_WORLD, &id);
  g.dev->SetTransform(D3DTS_VIEW, &id);
  g.dev->SetTransform(D3DTS_PROJECTION, &id);
  g.dev->SetRenderState(D3DRS_LIGHTING, 0);
  IDirect3DTexture8* first = checker(g.dev);
  IDirect3DTexture8* second = filled(g.dev, 1, 1, [](int, int) { return 0xFF808080u; });
  ASSERT_TRUE(first && second);
  g.dev->SetTexture(0, first);
  g.dev->SetTexture(1, second);
  g.dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  g.dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  g.dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  struct Step {
    const char* name;
    uint32_t secondTexel;  // written by a lock before the draw (0: left as it is)
    uint32_t expect;       // the checker's red at (0.25, 0.25) times the second texel
  } steps[] = {{"first draw", 0, 0xFF800000}, {"after a lock", 0xFFFFFFFF, 0xFFFF0000}, {"again", 0, 0xFFFF0000}};
  const uint32_t white = 0xFFFFFFFF;
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    if (st.secondTexel) {
      D3DLOCKED_RECT lr{};
      ASSERT_EQ(second->LockRect(0, &lr, nullptr, 0), D3D_OK);
      std::memcpy(lr.pBits, &st.secondTexel, 4);
      second->UnlockRect(0);
    }
    float bits;
    std::memcpy(&bits, &white, 4);
    g.dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(drawFullScreen(g.dev, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, {bits, 0.25f, 0.25f}), D3D_OK);
    expectNear(g.pixel(GlDevice::W / 2, GlDevice::H / 2), st.expect);
  }
  g.dev->SetTexture(0, nullptr);
  g.dev->SetTexture(1, nullptr);
  first->Release();
  second->Release();
}

// The lookup texture of the dependent reads: 4x4 texels, each with its own red and green.
uint32_t grid(int x, int y) { return 0xFF000080u | uint32_t(0x20 + 0x40 * x) << 16 | uint32_t(0x20 + 0x40 * y) << 8; }
// A colour with its red, green and blue times f.
uint32_t scaled(uint32_t c, float f) {
  uint32_t out = c & 0xFF000000u;
  for (int ch = 0; ch < 24; ch += 8) out |= uint32_t(std::lround(float((c >> ch) & 255) * f)) << ch;
  return out;
}

// Stage 0's one texel, the colour the dependent reads start from: a 223, r 96, g 32, b 159, so
// (r, g, b, a) = (0.376, 0.125, 0.624, 0.875).
constexpr uint32_t kSourceTexel = 0xDF60209Fu;
// Vertices with three-float coordinates for all four stages.
constexpr DWORD kFourStages = D3DFVF_XYZ | D3DFVF_TEX4 | D3DFVF_TEXCOORDSIZE3(0) | D3DFVF_TEXCOORDSIZE3(1) |
                              D3DFVF_TEXCOORDSIZE3(2) | D3DFVF_TEXCOORDSIZE3(3);

TEST(GlPixelShaders, TextureAddressingLandsOnTheTexelItsMathsGives) {
  struct Case {
    const char* name;
    const char* ps;
    float coords[4][3];  // the texture coordinates of stages 0-3
    int gridStage;       // the stage holding the lookup texture (0: none)
    int bumpStage;       // the stage given the bump states
    float bump[6];       // BUMPENVMAT00, 01, 10, 11, BUMPENVLSCALE, BUMPENVLOFFSET
    uint32_t expect;
  } cases[] = {
      // texreg2ar: (a, r) = (0.875, 0.376)
      {"texreg2ar", "ps.1.1\ntex t0\ntexreg2ar t1, t0\nmov r0, t1", {}, 1, 0, {}, grid(3, 1)},
      // texreg2gb: (g, b) = (0.125, 0.624)
      {"texreg2gb", "ps.1.1\ntex t0\ntexreg2gb t1, t0\nmov r0, t1", {}, 1, 0, {}, grid(0, 2)},
      // texreg2rgb on a 2D texture: (r, g) = (0.376, 0.125)
      {"texreg2rgb", "ps.1.2\ntex t0\ntexreg2rgb t1, t0\nmov r0, t1", {}, 1, 0, {}, grid(1, 0)},
      // u = (1, 0, 0.5).rgb = 0.688, v = (0, 2, 1).rgb = 0.875; the second row's stage is read
      {"texm3x2tex", "ps.1.1\ntex t0\ntexm3x2pad t1, t0\ntexm3x2tex t2, t0\nmov r0, t2",
       {{}, {1, 0, 0.5f}, {0, 2, 1}}, 2, 0, {}, grid(2, 3)},
      // _bx2 reads (-0.247, -0.749, 0.247): u = (-1, 0, 0.5) . that = 0.371, v = (0, -0.5, 1) . that = 0.622
      {"texm3x2tex of a signed source", "ps.1.1\ntex t0\ntexm3x2pad t1, t0_bx2\ntexm3x2tex t2, t0_bx2\nmov r0, t2",
       {{}, {-1, 0, 0.5f}, {0, -0.5f, 1}}, 2, 0, {}, grid(1, 2)},
      // (0.5, 1, 0.25) . (96, 32, 159) / 255 = 119.75 / 255 in every channel
      {"texdp3", "ps.1.2\ntex t0\ntexdp3 t1, t0\nmov r0, t1", {{}, {0.5f, 1, 0.25f}}, 0, 0, {}, 0xFF787878},
      // u = 0.688, v = 0
      {"texdp3tex", "ps.1.2\ntex t0\ntexdp3tex t1, t0\nmov r0, t1", {{}, {1, 0, 0.5f}}, 1, 0, {}, grid(2, 0)},
      // rows (0, 0, 1), (1, 1, 0), (0.5, 0, 0) give b, r + g, r / 2
      {"texm3x3", "ps.1.2\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3 t3, t0\nmov r0, t3",
       {{}, {0, 0, 1}, {1, 1, 0}, {0.5f, 0, 0}}, 0, 0, {}, 0xFF9F8030},
      // u = 0.2 + 0.5 r + 2 g = 0.639, v = 0.1 + 1 r + 0 g = 0.476
      {"texbem", "ps.1.1\ntex t0\ntexbem t1, t0\nmov r0, t1", {{}, {0.2f, 0.1f, 0}}, 1, 1, {0.5f, 1, 2, 0},
       grid(2, 1)},
      // the matrix of another stage leaves the coordinates where they are
      {"texbem with the matrix on stage 0", "ps.1.1\ntex t0\ntexbem t1, t0\nmov r0, t1", {{}, {0.2f, 0.1f, 0}}, 1, 0,
       {0.5f, 1, 2, 0}, grid(0, 0)},
      // the texel above times 0.624 * 0.5 + 0.25
      {"texbeml", "ps.1.1\ntex t0\ntexbeml t1, t0\nmov r0, t1", {{}, {0.2f, 0.1f, 0}}, 1, 1,
       {0.5f, 1, 2, 0, 0.5f, 0.25f}, scaled(grid(2, 1), 159.0f / 255 * 0.5f + 0.25f)},
      {"texbeml luminance clamped to 1", "ps.1.1\ntex t0\ntexbeml t1, t0\nmov r0, t1", {{}, {0.2f, 0.1f, 0}}, 1, 1,
       {0.5f, 1, 2, 0, 4, 0}, grid(2, 1)},
      {"texbeml luminance clamped to 0", "ps.1.1\ntex t0\ntexbeml t1, t0\nmov r0, t1", {{}, {0.2f, 0.1f, 0}}, 1, 1,
       {0.5f, 1, 2, 0, 0.5f, -1}, 0xFF000000},
  };
  GlDevice g;
  ASSERT_NE(g.dev, nullptr);
  IDirect3DTexture8* source = filled(g.dev, 1, 1, [](int, int) { return kSourceTexel; });
  IDirect3DTexture8* lookup = filled(g.dev, 4, 4, grid);
  const D3DTEXTURESTAGESTATETYPE bumpStates[6] = {D3DTSS_BUMPENVMAT00, D3DTSS_BUMPENVMAT01, D3DTSS_BUMPENVMAT10,
                                                  D3DTSS_BUMPENVMAT11, D3DTSS_BUMPENVLSCALE, D3DTSS_BUMPENVLOFFSET};
  std::map<std::string, DWORD> shaders;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (DWORD st = 0; st < 4; ++st) {
      g.dev->SetTexture(st, st == 0 ? source : int(st) == c.gridStage ? lookup : nullptr);
      for (int k = 0; k < 6; ++k)
        g.dev->SetTextureStageState(st, bumpStates[k], floatBits(int(st) == c.bumpStage ? c.bump[k] : 0.0f));
    }
    // Cases of one text share the shader, so its states change between draws of one program.
    DWORD& ps = shaders[c.ps];
    if (!ps) {
      std::vector<DWORD> tokens = assemble(c.ps);
      ASSERT_EQ(g.dev->CreatePixelShader(tokens.data(), &ps), D3D_OK);
    }
    g.dev->SetPixelShader(ps);
    std::vector<float> vertex;
    for (const auto& set : c.coords) vertex.insert(vertex.end(), set, set + 3);
    g.dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(drawFullScreen(g.dev, kFourStages, vertex), D3D_OK);
    expectNear(g.pixel(GlDevice::W / 2, GlDevice::H / 2), c.expect);
  }
  g.dev->SetPixelShader(0);
  for (const auto& [text, ps] : shaders) EXPECT_EQ(g.dev->DeletePixelShader(ps), D3D_OK) << text;
  for (DWORD st = 0; st < 4; ++st) g.dev->SetTexture(st, nullptr);
  source->Release();
  lookup->Release();
}

// texm3x2depth: the pixel's depth is the first row's dot product over the second's (1 where the
// second is 0), tested against a depth buffer cleared to 0.5 while the quad itself lies at 0.5.
TEST(GlPixelShaders, TexM3x2DepthGivesTheDepthTested) {
  struct Case {
    const char* name;
    float row1[3], row2[3];
    DWORD zfunc;
    bool drawn;
  } cases[] = {
      {"a quarter is nearer", {0.25f, 0, 0}, {1, 0, 0}, D3DCMP_LESS, true},
      {"three quarters is not nearer", {0.75f, 0, 0}, {1, 0, 0}, D3DCMP_LESS, false},
      {"three quarters is farther", {0.75f, 0, 0}, {1, 0, 0}, D3DCMP_GREATER, true},
      {"rows reading green over blue", {0, 0.5f, 0}, {0, 0, 0.5f}, D3DCMP_LESS, true},  // 0.063 / 0.312
      {"a zero second row is the far plane", {0, 0, 0}, {0, 0, 0}, D3DCMP_GREATER, true},
      {"a zero second row is not near", {0.25f, 0, 0}, {0, 0, 0}, D3DCMP_LESS, false},
  };
  GlDevice g;
  ASSERT_NE(g.dev, nullptr);
  IDirect3DTexture8* source = filled(g.dev, 1, 1, [](int, int) { return kSourceTexel; });
  g.dev->SetTexture(0, source);
  std::vector<DWORD> tokens =
      assemble("ps.1.3\ndef c0, 0, 1, 0, 1\ntex t0\ntexm3x2pad t1, t0\ntexm3x2depth t2, t0\nmov r0, c0");
  DWORD ps = 0;
  ASSERT_EQ(g.dev->CreatePixelShader(tokens.data(), &ps), D3D_OK);
  g.dev->SetPixelShader(ps);
  g.dev->SetRenderState(D3DRS_ZENABLE, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g.dev->SetRenderState(D3DRS_ZFUNC, c.zfunc);
    std::vector<float> vertex(12, 0.0f);
    std::memcpy(&vertex[3], c.row1, sizeof c.row1);
    std::memcpy(&vertex[6], c.row2, sizeof c.row2);
    g.dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.5f, 0);
    ASSERT_EQ(drawFullScreen(g.dev, kFourStages, vertex), D3D_OK);
    EXPECT_EQ(g.pixel(GlDevice::W / 2, GlDevice::H / 2), c.drawn ? 0xFF00FF00u : 0xFF000000u);
  }
  g.dev->SetPixelShader(0);
  EXPECT_EQ(g.dev->DeletePixelShader(ps), D3D_OK);
  g.dev->SetTexture(0, nullptr);
  source->Release();
}

// A pixel shader reading a depth texture compares with it, as a shadow buffer lookup does: the
// stage's coordinates divided by their w give the texel and the reference, the reference in the
// depth format's own units (up to 2^bits - 1). The depth texture holds 0.5 everywhere.
TEST(GlPixelShaders, ADepthTextureStageComparesTheReferenceWithTheStoredDepth) {
  struct Case {
    const char* name;
    D3DFORMAT format;
    float reference, w;  // the reference depth in 0..1, and the coordinates' w
    bool twoStages;      // stage 0 a colour texture, stage 1 the depth texture
    uint32_t expect;     // colour bits of the pixel
  } cases[] = {
      {"a nearer point is lit", D3DFMT_D24S8, 0.25f, 1, false, 0xFFFFFF},
      {"a farther point is in shadow", D3DFMT_D24S8, 0.75f, 1, false, 0x000000},
      {"the coordinates are divided by w", D3DFMT_D24S8, 0.25f, 2, false, 0xFFFFFF},
      {"a farther point divided by w", D3DFMT_D24S8, 0.75f, 4, false, 0x000000},
      {"behind the projector is lit", D3DFMT_D24S8, 0.75f, -1, false, 0xFFFFFF},
      {"a 16-bit buffer counts in its own units", D3DFMT_D16, 0.75f, 1, false, 0x000000},
      {"a 16-bit buffer lights a nearer point", D3DFMT_D16, 0.25f, 1, false, 0xFFFFFF},
      {"the comparison darkens the colour stage", D3DFMT_D24S8, 0.75f, 1, true, 0x000000},
      {"the colour stage shows where lit", D3DFMT_D24S8, 0.25f, 1, true, 0x604020},
  };
  GlDevice g;
  ASSERT_NE(g.dev, nullptr);
  IDirect3DTexture8* colour = filled(g.dev, 1, 1, [](int, int) { return 0xFF604020u; });
  IDirect3DSurface8* back = nullptr;
  IDirect3DSurface8* backDepth = nullptr;
  ASSERT_EQ(g.dev->GetRenderTarget(&back), D3D_OK);
  ASSERT_EQ(g.dev->GetDepthStencilSurface(&backDepth), D3D_OK);
  std::map<bool, DWORD> shaders;
  for (bool two : {false, true}) {
    std::vector<DWORD> tokens = assemble(two ? "ps.1.1\ntex t0\ntex t1\nmul r0, t0, t1" : "ps.1.1\ntex t0\nmov r0, t0");
    ASSERT_EQ(g.dev->CreatePixelShader(tokens.data(), &shaders[two]), D3D_OK);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DTexture8* target = nullptr;
    IDirect3DTexture8* depth = nullptr;
    ASSERT_EQ(g.dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
    ASSERT_EQ(g.dev->CreateTexture(8, 8, 1, D3DUSAGE_DEPTHSTENCIL, c.format, D3DPOOL_DEFAULT, &depth), D3D_OK);
    IDirect3DSurface8* targetSurface = nullptr;
    IDirect3DSurface8* depthSurface = nullptr;
    target->GetSurfaceLevel(0, &targetSurface);
    depth->GetSurfaceLevel(0, &depthSurface);
    ASSERT_EQ(g.dev->SetRenderTarget(targetSurface, depthSurface), D3D_OK);
    g.dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 0.5f, 0);
    ASSERT_EQ(g.dev->SetRenderTarget(back, backDepth), D3D_OK);
    const float largest = c.format == D3DFMT_D16 ? 65535.0f : 16777215.0f;
    const float lookup[4] = {0.5f * c.w, 0.5f * c.w, c.reference * largest * c.w, c.w};
    std::vector<float> vertex;
    if (c.twoStages) vertex.insert(vertex.end(), {0.5f, 0.5f, 0, 1});
    vertex.insert(vertex.end(), lookup, lookup + 4);
    g.dev->SetTexture(0, c.twoStages ? colour : depth);
    g.dev->SetTexture(1, c.twoStages ? depth : nullptr);
    g.dev->SetPixelShader(shaders[c.twoStages]);
    g.dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0);
    const DWORD fvf = D3DFVF_XYZ | (c.twoStages ? D3DFVF_TEX2 : D3DFVF_TEX1) | D3DFVF_TEXCOORDSIZE4(0) |
                      D3DFVF_TEXCOORDSIZE4(1);
    ASSERT_EQ(drawFullScreen(g.dev, fvf, vertex), D3D_OK);
    expectNear(g.pixel(GlDevice::W / 2, GlDevice::H / 2) & 0xFFFFFF, c.expect);
    g.dev->SetTexture(0, nullptr);
    g.dev->SetTexture(1, nullptr);
    targetSurface->Release();
    depthSurface->Release();
    target->Release();
    depth->Release();
  }
  g.dev->SetPixelShader(0);
  for (auto& [two, ps] : shaders) EXPECT_EQ(g.dev->DeletePixelShader(ps), D3D_OK);
  back->Release();
  backDepth->Release();
  colour->Release();
}

}  // namespace
