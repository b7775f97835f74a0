// Draws of the Direct3D 8 stand-in: a draw whose inputs would be read past the end of a stream is
// refused on either device; on the GL device the alpha test and fog apply after either pixel half
// and whichever vertex half fed it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/d3d8.h"
#include "host/d3d8host.h"
#include "device_holder.h"
#include "shaderasm.h"

namespace {

// The state set here keeps the two tests independent of winding, depth and lights: a quad is drawn
// whichever way it faces, and a vertex's own diffuse colour reaches the pixel stage unlit. Device
// creation may leave dev null, so the calls are guarded and each test asserts dev before using it.
struct Device : host_test::DeviceHolder {
  static constexpr UINT W = 32, H = 32;
  explicit Device(d3d8host::DeviceKind kind) : DeviceHolder(host_test::fresh_stand_in(kind), W, H) {
    if (dev) {
      dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
      dev->SetRenderState(D3DRS_ZENABLE, 0);
      dev->SetRenderState(D3DRS_LIGHTING, 0);
    }
  }
  // The buffer is made exactly as long as bytes, because the refusal cases depend on where the
  // data ends. The caller owns the returned reference and must release it.
  IDirect3DVertexBuffer8* buffer(const std::vector<uint8_t>& bytes) {
    IDirect3DVertexBuffer8* vb = nullptr;
    EXPECT_EQ(dev->CreateVertexBuffer(UINT(bytes.size()), 0, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
    BYTE* p = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
    std::memcpy(p, bytes.data(), bytes.size());
    vb->Unlock();
    return vb;
  }
};

// A failed assembly is reported but does not stop the test; the tokens are returned either way.
std::vector<DWORD> assemble(const std::string& text) {
  toollib::ShaderAsmResult a = toollib::assembleShader(text);
  EXPECT_TRUE(a.ok) << a.error;
  return a.tokens;
}

// Every draw call, each with the last vertex's inputs either just inside the bound data or
// reaching past it: through a vertex format whose vertex is longer than the stride, and through a
// declaration whose second stream or input offset runs past the buffer.
TEST(D3d8Draw, InputsReadPastTheLastVertexRefuseTheDraw) {
  // 12 bytes of position, 4 of colour and 8 for one texture coordinate pair.
  const DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 24 bytes a vertex
  const DWORD twoStreams[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_STREAM(1),
                              D3DVSD_REG(1, D3DVSDT_D3DCOLOR), D3DVSD_END()};
  // The colour sits at offset 12, right after the position, so a stride of 12 puts it outside its
  // own vertex.
  const DWORD colourAfter[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_D3DCOLOR),
                               D3DVSD_END()};  // 16 bytes a vertex
  enum Call { Stream, Indexed, User, IndexedUser };
  // A triangle reads vertices 0 to 2, so a stream must reach 2 * stride + the bytes one vertex
  // reads. With the 24-byte format at stride 16 that is 32 + 24 = 56: 48 bytes are refused and 56
  // accepted, though the vertices overlap. The second stream needs 2 * 4 + 4 = 12 bytes, so 8 are
  // one vertex short. For colourAfter at stride 12 the need is 24 + 16 = 40 against 36 bound.
  struct Case {
    const char* name;
    Call call;
    const DWORD* declaration;  // null: the vertex format
    UINT stride;               // stream 0 (or the user-pointer stride)
    // Zero leaves that stream unbound, as in the user-pointer cases, which bring their own memory.
    UINT stream0Bytes, stream1Bytes;
    HRESULT expect;
  } cases[] = {
      {"format within the stride", Stream, nullptr, 24, 72, 0, D3D_OK},
      {"format longer than the stride", Stream, nullptr, 16, 48, 0, D3DERR_INVALIDCALL},
      {"format longer than the stride, room after", Stream, nullptr, 16, 56, 0, D3D_OK},
      {"indexed, format within the stride", Indexed, nullptr, 24, 72, 0, D3D_OK},
      {"indexed, format longer than the stride", Indexed, nullptr, 16, 48, 0, D3DERR_INVALIDCALL},
      {"user pointer, format within the stride", User, nullptr, 24, 0, 0, D3D_OK},
      {"user pointer, format longer than the stride", User, nullptr, 20, 0, 0, D3DERR_INVALIDCALL},
      {"indexed user pointer, format longer than the stride", IndexedUser, nullptr, 20, 0, 0, D3DERR_INVALIDCALL},
      {"indexed user pointer, format within the stride", IndexedUser, nullptr, 24, 0, 0, D3D_OK},
      {"second stream holds every vertex", Stream, twoStreams, 12, 36, 12, D3D_OK},
      {"second stream one vertex short", Stream, twoStreams, 12, 36, 8, D3DERR_INVALIDCALL},
      {"indexed, second stream one vertex short", Indexed, twoStreams, 12, 36, 8, D3DERR_INVALIDCALL},
      {"declared input past the stride", Stream, colourAfter, 12, 36, 0, D3DERR_INVALIDCALL},
      {"declared input within the stride", Stream, colourAfter, 16, 48, 0, D3D_OK},
  };
  for (d3d8host::DeviceKind kind : {d3d8host::DeviceKind::Trace, d3d8host::DeviceKind::Gl}) {
    Device d(kind);
    ASSERT_NE(d.dev, nullptr);
    std::vector<DWORD> vsTokens = assemble("vs.1.1\nmov oPos, v0\nmov oD0, v1\n");
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (kind == d3d8host::DeviceKind::Gl ? " (GL)" : " (trace)"));
      // A vertex format and a shader handle are passed through the same SetVertexShader call, so
      // vs holds either one.
      DWORD vs = kFvf;
      if (c.declaration) {
        ASSERT_EQ(d.dev->CreateVertexShader(c.declaration, vsTokens.data(), &vs, 0), D3D_OK);
      }
      d.dev->SetVertexShader(vs);
      IDirect3DVertexBuffer8* vb[2] = {};
      // The pointer is kept in vb while being bound, so that it can be released at the end of the
      // case.
      if (c.stream0Bytes) d.dev->SetStreamSource(0, vb[0] = d.buffer(std::vector<uint8_t>(c.stream0Bytes, 0)), c.stride);
      if (c.stream1Bytes) d.dev->SetStreamSource(1, vb[1] = d.buffer(std::vector<uint8_t>(c.stream1Bytes, 0)), 4);
      IDirect3DIndexBuffer8* ib = nullptr;
      // A check that looked just at the final index would see vertex 1, which ends at 16 + 24 = 40
      // of 48 bytes in the long-format case, and let the draw through.
      const uint16_t indices[3] = {2, 0, 1};  // the last vertex named first
      if (c.call == Indexed) {
        ASSERT_EQ(d.dev->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
        BYTE* p = nullptr;
        ib->Lock(0, 0, &p, 0);
        std::memcpy(p, indices, sizeof indices);
        ib->Unlock();
        d.dev->SetIndices(ib, 0);
      }
      // A user pointer carries no length, so a format longer than the stride is what gets refused.
      // The 64 spare bytes keep the read inside this vector even if such a draw were accepted: at
      // stride 20 the last vertex ends at 64 of 124 bytes.
      std::vector<uint8_t> user(3 * size_t(c.stride) + 64, 0);
      // Starts as a value that no case expects, so a call that was not made cannot pass.
      HRESULT hr = E_FAIL;
      switch (c.call) {
        case Stream: hr = d.dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1); break;
        case Indexed: hr = d.dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1); break;
        case User: hr = d.dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, user.data(), c.stride); break;
        case IndexedUser:
          // The argument order differs from DrawIndexedPrimitive: here the 1 after the vertex
          // count is the primitive count, with no start index before it.
          hr = d.dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, user.data(), c.stride);
          break;
      }
      EXPECT_EQ(hr, c.expect);
      // Everything is unbound before it is released, and the format replaces the shader before
      // that shader is deleted. Without this a stream or index buffer from one case would still be
      // bound in the next.
      d.dev->SetStreamSource(0, nullptr, 0);
      d.dev->SetStreamSource(1, nullptr, 0);
      d.dev->SetIndices(nullptr, 0);
      d.dev->SetVertexShader(kFvf);
      if (c.declaration) d.dev->DeleteVertexShader(vs);
      for (IDirect3DVertexBuffer8* b : vb)
        if (b) b->Release();
      if (ib) ib->Release();
    }
  }
}

// The 16-byte layout has to match both the declaration and the XYZ and DIFFUSE vertex format,
// since the same quad feeds either vertex half.
struct Vertex {
  float x, y, z;
  uint32_t colour;
};

// Compares the four 8-bit channels separately and allows a difference of one in each, for
// rounding: a quarter of 255 is 63.75, which may be stored as 63 or 64.
bool near(uint32_t got, uint32_t want) {
  for (int ch = 0; ch < 32; ch += 8)
    if (std::abs(int((got >> ch) & 255) - int((want >> ch) & 255)) > 1) return false;
  return true;
}

// A full-screen quad of one colour through each pairing of vertex and pixel halves; the vertex
// shader puts a constant in its fog output and the pixel shader a constant in its alpha.
TEST(D3d8Draw, AlphaTestAndFogFollowEveryPairOfHalves) {
  const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_D3DCOLOR), D3DVSD_END()};
  const char* kVs = "vs.1.1\nmov oPos, v0\nmov oD0, v1\nmov oFog, c4.x\n";
  // The colour comes from the vertex and the alpha from c1, so a case can change the tested alpha
  // without touching the quad.
  const char* kPs = "ps.1.1\nmov r0.rgb, v0\n+mov r0.a, c1\n";
  // Black differs from both the blue clear and the white fog, so the centre pixel tells a drawn, a
  // rejected and a fogged pixel apart.
  const uint32_t kColour = 0xFF000000;  // black, opaque
  struct Case {
    const char* name;
    bool shaderVs, shaderPs;
    // Against a reference of 128 with GREATER, 0.75 gives about 191 and is drawn, while 0.25 gives
    // about 64 and is rejected, leaving the clear colour.
    float vertexAlpha;  // the pixel shader's c1 (the alpha the test sees)
    DWORD alphaTest, alphaFunc, alphaRef;
    DWORD fog;           // FOGENABLE
    // A factor of 1 means no fog and 0 means all fog. At 0.75 the black quad keeps three quarters
    // and takes a quarter of the white fog, about 64 or 0x40 in each colour channel.
    float fogFactor;     // the vertex shader's oFog
    uint32_t expect;     // the centre pixel over a clear of 0xFF0000FF
  } cases[] = {
      {"shaders, alpha over the reference", true, true, 0.75f, 1, D3DCMP_GREATER, 128, 0, 1, 0xFF000000},
      {"shaders, alpha under the reference", true, true, 0.25f, 1, D3DCMP_GREATER, 128, 0, 1, 0xFF0000FF},
      {"fixed vertices, pixel shader, alpha under", false, true, 0.25f, 1, D3DCMP_GREATER, 128, 0, 1, 0xFF0000FF},
      {"shaders, alpha test off", true, true, 0.25f, 0, D3DCMP_GREATER, 128, 0, 1, 0xFF000000},
      {"shaders, fog three quarters clear", true, true, 1.0f, 0, D3DCMP_ALWAYS, 0, 1, 0.75f, 0xFF404040},
      {"vertex shader, stages, fog three quarters clear", true, false, 1.0f, 0, D3DCMP_ALWAYS, 0, 1, 0.75f, 0xFF404040},
      {"vertex shader, stages, all fog", true, false, 1.0f, 0, D3DCMP_ALWAYS, 0, 1, 0.0f, 0xFFFFFFFF},
      {"shaders, fog off", true, true, 1.0f, 0, D3DCMP_ALWAYS, 0, 0, 0.0f, 0xFF000000},
  };
  Device d(d3d8host::DeviceKind::Gl);
  ASSERT_NE(d.dev, nullptr);
  std::vector<DWORD> vsTokens = assemble(kVs), psTokens = assemble(kPs);
  DWORD vs = 0, ps = 0;
  ASSERT_EQ(d.dev->CreateVertexShader(decl, vsTokens.data(), &vs, 0), D3D_OK);
  ASSERT_EQ(d.dev->CreatePixelShader(psTokens.data(), &ps), D3D_OK);
  // Identity transforms make the fixed vertex half place the quad where the vertex shader does,
  // which copies positions through unchanged.
  D3DMATRIX id{};
  for (int i = 0; i < 4; ++i) id.m[i][i] = 1;
  d.dev->SetTransform(D3DTS_WORLD, &id);
  d.dev->SetTransform(D3DTS_VIEW, &id);
  d.dev->SetTransform(D3DTS_PROJECTION, &id);
  // With no pixel shader set, stage 0 passes on the diffuse colour and alpha, so no texture is
  // needed.
  d.dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d.dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  d.dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d.dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  d.dev->SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
  // With table fog off, the factor comes from the vertex half's fog output instead of being worked
  // out from depth.
  d.dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
  // In strip order the corners span -1 to 1 both ways, so the two triangles cover the whole
  // target, its centre included.
  const Vertex quad[4] = {{-1, -1, 0.5f, kColour}, {1, -1, 0.5f, kColour}, {-1, 1, 0.5f, kColour}, {1, 1, 0.5f, kColour}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The shader's alpha move reads the fourth component of c1, so the value goes last; the fog
    // factor goes first because oFog takes c4.x.
    const float alpha[4] = {0, 0, 0, c.vertexAlpha};
    const float fog[4] = {c.fogFactor, 0, 0, 0};
    d.dev->SetPixelShaderConstant(1, alpha, 1);
    d.dev->SetVertexShaderConstant(4, fog, 1);
    // Each case sets all the alpha and fog states it depends on, so none carries over from the row
    // before.
    d.dev->SetRenderState(D3DRS_ALPHATESTENABLE, c.alphaTest);
    d.dev->SetRenderState(D3DRS_ALPHAFUNC, c.alphaFunc);
    d.dev->SetRenderState(D3DRS_ALPHAREF, c.alphaRef);
    d.dev->SetRenderState(D3DRS_FOGENABLE, c.fog);
    d.dev->SetVertexShader(c.shaderVs ? vs : D3DFVF_XYZ | D3DFVF_DIFFUSE);
    d.dev->SetPixelShader(c.shaderPs ? ps : 0);
    // Clearing per case removes the previous quad; otherwise a rejected draw would show the old
    // pixel instead of blue.
    d.dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    ASSERT_EQ(d.dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    uint32_t got = d.centre();
    EXPECT_TRUE(near(got, c.expect)) << std::hex << got << " expected " << c.expect;
  }
  // Both shaders are replaced as the current ones before their handles are deleted.
  d.dev->SetVertexShader(D3DFVF_XYZ);
  d.dev->SetPixelShader(0);
  d.dev->DeleteVertexShader(vs);
  d.dev->DeletePixelShader(ps);
}

}  // namespace
