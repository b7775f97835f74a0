// What a draw costs the GL device: the second of two identical draws issues its draw call alone;
// user-pointer draws streamed either way draw the bytes each was given, also when the stream
// buffer wraps or a draw is too big for it; buffers and textures made after others were released
// draw their own contents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/d3d8.h"
#include "host/d3d8host.h"
#include "host/gl_funcs.h"
#include "device_holder.h"
#include "shaderasm.h"

namespace {

constexpr UINT W = 32, H = 32;

// Transformed vertices: pixel positions, a colour and one coordinate set.
struct Vertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Two triangles over the whole target.
std::vector<Vertex> screen(uint32_t colour) {
  const float w = float(W), h = float(H);
  return {{0, 0, 0.5f, 1, colour, 0, 0}, {w, 0, 0.5f, 1, colour, 1, 0}, {0, h, 0.5f, 1, colour, 0, 1},
          {w, 0, 0.5f, 1, colour, 1, 0}, {w, h, 0.5f, 1, colour, 1, 1}, {0, h, 0.5f, 1, colour, 0, 1}};
}

bool near(uint32_t got, uint32_t want) {
  for (int ch = 0; ch < 32; ch += 8)
    if (std::abs(int((got >> ch) & 255) - int((want >> ch) & 255)) > 1) return false;
  return true;
}

struct Device : host_test::DeviceHolder {
  Device() : DeviceHolder(host_test::fresh_stand_in(d3d8host::DeviceKind::Gl), W, H) {
    if (!dev) return;
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ZENABLE, 0);
    dev->SetRenderState(D3DRS_LIGHTING, 0);
    dev->SetVertexShader(kFvf);
    // The diffuse colour alone unless a case sets the texture stage.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  }
  IDirect3DVertexBuffer8* vertices(const void* data, size_t bytes) {
    IDirect3DVertexBuffer8* vb = nullptr;
    EXPECT_EQ(dev->CreateVertexBuffer(UINT(bytes), 0, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
    BYTE* p = nullptr;
    if (vb && vb->Lock(0, 0, &p, 0) == D3D_OK) {
      std::memcpy(p, data, bytes);
      vb->Unlock();
    }
    return vb;
  }
  IDirect3DIndexBuffer8* indices(const std::vector<uint16_t>& ix) {
    IDirect3DIndexBuffer8* ib = nullptr;
    EXPECT_EQ(dev->CreateIndexBuffer(UINT(ix.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    BYTE* p = nullptr;
    if (ib && ib->Lock(0, 0, &p, 0) == D3D_OK) {
      std::memcpy(p, ix.data(), ix.size() * 2);
      ib->Unlock();
    }
    return ib;
  }
  // A 4x4 texture of one colour.
  IDirect3DTexture8* texture(uint32_t colour) {
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT lr{};
    if (t && t->LockRect(0, &lr, nullptr, 0) == D3D_OK) {
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &colour, 4);
      t->UnlockRect(0);
    }
    return t;
  }
};

// Each kind of draw, made twice with nothing changed in between: GL sees the second as its draw
// call alone (a user-pointer draw through the mapping-per-draw path also maps and unmaps its
// bytes), and the picture is the one drawn.
TEST(D3d8GlCalls, SecondOfTwoIdenticalDrawsIssuesOnlyItsDrawCall) {
  enum Kind { Stream, Indexed, User, IndexedUser, Shaders, Lit };
  struct Case {
    const char* name;
    Kind kind;
    bool persistent;  // user-pointer bytes through the persistently mapped ring
    uint64_t glCalls;
  } cases[] = {
      {"vertex buffer, texture stage", Stream, true, 1},
      {"index buffer, texture stage", Indexed, true, 1},
      {"user pointer, mapped ring", User, true, 1},
      {"indexed user pointer, mapped ring", IndexedUser, true, 1},
      {"user pointer, mapping per draw", User, false, 3},
      {"indexed user pointer, mapping per draw", IndexedUser, false, 3},
      {"vertex and pixel shaders", Shaders, true, 1},
      {"lit, fogged and textured in two stages", Lit, true, 1},
  };
  const uint32_t kColour = 0xFF20C040;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d3d8host::set_persistent_streaming(c.persistent);
    Device d;
    d3d8host::set_persistent_streaming(true);
    ASSERT_NE(d.dev, nullptr);
    std::vector<Vertex> quad = screen(kColour);
    const std::vector<uint16_t> ix = {0, 1, 2, 3, 4, 5};
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    IDirect3DTexture8* tex = d.texture(0xFFFFFFFF);
    DWORD vs = 0, ps = 0;
    uint32_t expect = kColour;
    if (c.kind != User && c.kind != IndexedUser) {
      vb = d.vertices(quad.data(), quad.size() * sizeof(Vertex));
      d.dev->SetStreamSource(0, vb, sizeof(Vertex));
    }
    if (c.kind == Indexed) d.dev->SetIndices(ib = d.indices(ix), 0);
    if (c.kind == Stream || c.kind == Indexed) {
      d.dev->SetTexture(0, tex);
      d.dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
      d.dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      d.dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    }
    if (c.kind == Shaders) {
      const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT4), D3DVSD_SKIP(1) /* the colour */,
                            D3DVSD_REG(1, D3DVSDT_FLOAT2), D3DVSD_END()};
      // Clip-space positions from the pixel ones through c0 (scale) and c1 (offset); colour from c2.
      toollib::ShaderAsmResult v = toollib::assembleShader("vs.1.1\nmad oPos, v0, c0, c1\nmov oD0, c2\n");
      toollib::ShaderAsmResult p = toollib::assembleShader("ps.1.1\nmov r0, v0\n");
      ASSERT_TRUE(v.ok && p.ok) << v.error << p.error;
      ASSERT_EQ(d.dev->CreateVertexShader(decl, v.tokens.data(), &vs, 0), D3D_OK);
      ASSERT_EQ(d.dev->CreatePixelShader(p.tokens.data(), &ps), D3D_OK);
      const float k[12] = {2.0f / W, -2.0f / H, 1, 1, -1, 1, 0, 0, 0.25f, 0.5f, 0.75f, 1};
      d.dev->SetVertexShaderConstant(0, k, 3);
      d.dev->SetVertexShader(vs);
      d.dev->SetPixelShader(ps);
      expect = 0xFF4080BF;
    }
    if (c.kind == Lit) {
      // Untransformed vertices with normals under one directional light, fog on, two stages.
      struct LitVertex {
        float x, y, z, nx, ny, nz;
        uint32_t colour;
        float u, v;
      };
      const LitVertex v[6] = {{-1, -1, 0.5f, 0, 0, -1, kColour, 0, 0}, {1, -1, 0.5f, 0, 0, -1, kColour, 1, 0},
                              {-1, 1, 0.5f, 0, 0, -1, kColour, 0, 1}, {1, -1, 0.5f, 0, 0, -1, kColour, 1, 0},
                              {1, 1, 0.5f, 0, 0, -1, kColour, 1, 1}, {-1, 1, 0.5f, 0, 0, -1, kColour, 0, 1}};
      d.dev->SetStreamSource(0, nullptr, 0);
      vb->Release();
      vb = d.vertices(v, sizeof v);
      d.dev->SetStreamSource(0, vb, sizeof(LitVertex));
      d.dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1);
      D3DMATRIX id{};
      for (int i = 0; i < 4; ++i) id.m[i][i] = 1;
      d.dev->SetTransform(D3DTS_WORLD, &id);
      d.dev->SetTransform(D3DTS_VIEW, &id);
      d.dev->SetTransform(D3DTS_PROJECTION, &id);
      D3DLIGHT8 light{};
      light.Type = 3;  // directional
      light.Diffuse = {1, 1, 1, 1};
      light.Direction = {0, 0, 1};
      light.Range = 100;
      d.dev->SetLight(0, &light);
      d.dev->LightEnable(0, 1);
      d.dev->SetRenderState(D3DRS_LIGHTING, 1);
      D3DMATERIAL8 m{};
      m.Diffuse = {1, 1, 1, 1};
      d.dev->SetMaterial(&m);
      d.dev->SetRenderState(D3DRS_COLORVERTEX, 0);
      d.dev->SetRenderState(D3DRS_FOGENABLE, 1);
      d.dev->SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
      d.dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
      const float start = 0, end = 100;
      DWORD bits;
      std::memcpy(&bits, &start, 4);
      d.dev->SetRenderState(D3DRS_FOGSTART, bits);
      std::memcpy(&bits, &end, 4);
      d.dev->SetRenderState(D3DRS_FOGEND, bits);
      d.dev->SetTexture(0, tex);
      d.dev->SetTexture(1, tex);
      d.dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
      d.dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      d.dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
      d.dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
      d.dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      d.dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
      d.dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      d.dev->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
      d.dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
      expect = 0xFFFFFFFF;  // the white material fully lit, white fog, white textures
    }
    auto draw = [&] {
      switch (c.kind) {
        case Stream: case Shaders: case Lit: return d.dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
        case Indexed: return d.dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2);
        case User: return d.dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(Vertex));
        case IndexedUser:
          return d.dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 6, 2, ix.data(), D3DFMT_INDEX16, quad.data(),
                                               sizeof(Vertex));
      }
      return E_FAIL;
    };
    d.dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(draw(), D3D_OK);
    d3d8host::reset_gl_calls();
    ASSERT_EQ(draw(), D3D_OK);
    EXPECT_EQ(d3d8host::gl_calls(), c.glCalls);
    uint32_t got = d.centre();
    EXPECT_TRUE(near(got, expect)) << std::hex << got << " expected " << expect;
    d.dev->SetStreamSource(0, nullptr, 0);
    d.dev->SetIndices(nullptr, 0);
    d.dev->SetTexture(0, nullptr);
    d.dev->SetTexture(1, nullptr);
    d.dev->SetVertexShader(kFvf);
    d.dev->SetPixelShader(0);
    if (vs) d.dev->DeleteVertexShader(vs);
    if (ps) d.dev->DeletePixelShader(ps);
    if (vb) vb->Release();
    if (ib) ib->Release();
    tex->Release();
  }
}

// Draws whose bytes fill most of a quarter of the stream ring, one after another until the ring
// has wrapped twice, with a draw bigger than the whole ring among them; each draws degenerate
// triangles and then a quad of its own colour, which must be the picture after it.
TEST(D3d8GlCalls, UserPointerDrawsDrawTheirOwnBytesWhereverTheyAreStreamed) {
  const size_t kBig = (700u << 10) / sizeof(Vertex) / 6 * 6;  // vertices: about 700 KB
  const size_t kHuge = (5u << 20) / sizeof(Vertex) / 6 * 6;   // over 5 MB
  for (bool persistent : {true, false}) {
    SCOPED_TRACE(persistent ? "mapped ring" : "mapping per draw");
    d3d8host::set_persistent_streaming(persistent);
    Device d;
    d3d8host::set_persistent_streaming(true);
    ASSERT_NE(d.dev, nullptr);
    for (int i = 0; i < 14; ++i) {
      SCOPED_TRACE("draw " + std::to_string(i));
      const size_t n = i == 5 ? kHuge : kBig;
      const uint32_t colour = 0xFF000000u | uint32_t(i * 0x111111 + 0x203040);
      std::vector<Vertex> v(n, Vertex{1, 1, 0.5f, 1, 0xFFFF00FF, 0, 0});  // all at one point: nothing drawn
      std::vector<Vertex> quad = screen(colour);
      std::copy(quad.begin(), quad.end(), v.end() - 6);
      HRESULT hr;
      if (i % 2) {
        // Indexed: the first triangles name vertex 0 only, the last two the quad.
        std::vector<uint32_t> ix(n / 2, 0);
        for (int k = 0; k < 6; ++k) ix[ix.size() - 6 + size_t(k)] = uint32_t(n - 6 + size_t(k));
        hr = d.dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(n), UINT(ix.size() / 3), ix.data(), D3DFMT_INDEX32,
                                           v.data(), sizeof(Vertex));
      } else {
        hr = d.dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(n / 3), v.data(), sizeof(Vertex));
      }
      ASSERT_EQ(hr, D3D_OK);
      uint32_t got = d.centre();
      EXPECT_TRUE(near(got, colour)) << std::hex << got << " expected " << colour;
    }
  }
}

// Vertex buffers, index buffers and textures released between draws and made again (a driver
// may hand their GL names out again): each draw shows the contents of the objects it was given.
TEST(D3d8GlCalls, ObjectsMadeAfterOthersWereReleasedDrawTheirOwnContents) {
  Device d;
  ASSERT_NE(d.dev, nullptr);
  d.dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d.dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  const uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("round " + std::to_string(i));
    // The vertex colour and the texture colour differ each round; the index order too.
    std::vector<Vertex> quad = screen(colours[(i + 1) % 4]);
    IDirect3DVertexBuffer8* vb = d.vertices(quad.data(), quad.size() * sizeof(Vertex));
    IDirect3DIndexBuffer8* ib = d.indices(i % 2 ? std::vector<uint16_t>{5, 4, 3, 2, 1, 0} : std::vector<uint16_t>{0, 1, 2, 3, 4, 5});
    IDirect3DTexture8* tex = d.texture(colours[i]);
    d.dev->SetStreamSource(0, vb, sizeof(Vertex));
    d.dev->SetIndices(ib, 0);
    d.dev->SetTexture(0, tex);
    d.dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d.dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(d.dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2), D3D_OK);
    EXPECT_TRUE(near(d.centre(), colours[i])) << std::hex << d.centre();
    d.dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d.dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(d.dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    EXPECT_TRUE(near(d.centre(), colours[(i + 1) % 4])) << std::hex << d.centre();
    d.dev->SetStreamSource(0, nullptr, 0);
    d.dev->SetIndices(nullptr, 0);
    d.dev->SetTexture(0, nullptr);
    vb->Release();
    ib->Release();
    tex->Release();
  }
}

}  // namespace

namespace {
// GL state changed behind the device's back (as a hand-written frame on its context does):
// the device's next draw, once it has forgotten what it knew, sets again all it needs, and shows
// the picture it showed before.
TEST(D3d8GlCalls, StateChangedBehindTheDeviceIsSetAgainOnceItForgets) {
  Device d;
  ASSERT_NE(d.dev, nullptr);
  glfuncs::GlFuncs gl;
  ASSERT_TRUE(gl.load());
  const uint32_t kColour = 0xFF2080C0;
  IDirect3DTexture8* tex = d.texture(0xFFFFFFFF);
  d.dev->SetTexture(0, tex);
  d.dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d.dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d.dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  const uint32_t kOther = 0xFFC04010;
  auto draw = [&](uint32_t colour) {
    std::vector<Vertex> quad = screen(colour);
    d.dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    d.dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(Vertex));
  };
  draw(kOther);
  const std::vector<uint32_t> reference = d.picture();
  ASSERT_TRUE(near(reference[reference.size() / 2 + W / 2], kOther)) << std::hex << reference[reference.size() / 2];
  draw(kColour);
  ASSERT_TRUE(near(d.centre(), kColour)) << std::hex << d.centre();
  // Everything a draw relies on, changed the way another user of the context would.
  auto meddle = [&] {
    GLuint fbo = 0, other = 0;
    gl.GenFramebuffers(1, &fbo);
    gl.GenTextures(1, &other);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.UseProgram(0);
    gl.BindVertexArray(0);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, other);
    gl.ColorMask(0, 0, 0, 0);
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_ZERO, GL_ONE);
    gl.Enable(GL_CULL_FACE);
    gl.CullFace(GL_FRONT_AND_BACK);
    gl.Viewport(0, 0, 1, 1);
    gl.VertexAttrib4f(1, 0, 0, 0, 0);
    return [&gl, fbo, other]() mutable {
      gl.DeleteFramebuffers(1, &fbo);
      gl.DeleteTextures(1, &other);
    };
  };
  // Without forgetting, what the device believes GL holds keeps it from setting the colour mask
  // (and more) again: neither the clear nor the draw shows.
  auto tidy = meddle();
  draw(kOther);
  EXPECT_TRUE(near(d.centre(), kColour)) << "the fixture changes nothing the device relies on: " << std::hex
                                         << d.centre();
  tidy();
  auto tidyAgain = meddle();
  d3d8host::forget_gl_state();
  draw(kOther);
  EXPECT_TRUE(d.picture() == reference) << "the picture drawn after forgetting differs from the one before";
  tidyAgain();
  tex->Release();
}
}  // namespace
