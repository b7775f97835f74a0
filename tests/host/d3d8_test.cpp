// The Direct3D 8 stand-in: the value store's start values, the trace, scripted failures and
// loss, Reset's rules, and pixel checks on the GL device (offscreen, read back through locks).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/d3d8.h"
#include "host/d3d8_xtex.h"
#include "host/d3d8host.h"
#include "device_holder.h"

namespace {

// Float-valued render states travel as DWORDs holding the float's bit pattern, so expected values
// are built by copying the bytes, not by converting: 1.0f becomes 0x3F800000, not 1. memcpy avoids
// the undefined behaviour of reading a float through a DWORD pointer.
DWORD fbits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

using host_test::DeviceHolder;

// Faults, trace and adapter list are set through free functions, outside any one device, so they
// outlive a DeviceHolder. SetUp resets them before a test makes its device, and TearDown clears
// the faults again so that a script a test did not use up cannot hit a later one.
class StandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d8host::clear_faults();
    d3d8host::clear_trace();
    d3d8host::set_adapters({d3d8host::gl_adapter()});
  }
  void TearDown() override { d3d8host::clear_faults(); }
};

// Reads the states back before anything is set, then makes one change to check both the store and
// the trace.
TEST_F(StandIn, FreshDeviceHoldsTheStartValues) {
  DeviceHolder h(d3d8host::DeviceKind::Trace);
  ASSERT_NE(h.dev, nullptr);
  struct Case {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } cases[] = {
      {D3DRS_ZENABLE, D3DZB_TRUE}, {D3DRS_FILLMODE, D3DFILL_SOLID}, {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
      {D3DRS_ZWRITEENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ZERO},
      {D3DRS_CULLMODE, D3DCULL_CCW}, {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
      {D3DRS_ALPHAREF, 0}, {D3DRS_FOGEND, fbits(1.0f)}, {D3DRS_FOGDENSITY, fbits(1.0f)}, {D3DRS_LIGHTING, 1},
      {D3DRS_STENCILMASK, 0xFFFFFFFF}, {D3DRS_COLORWRITEENABLE, 0xF}, {D3DRS_BLENDOP, D3DBLENDOP_ADD},
      {D3DRS_POINTSIZE, fbits(1.0f)}, {D3DRS_MULTISAMPLEANTIALIAS, 1}, {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
  };
  for (const Case& c : cases) {
    // The filler matches no expected value in the table, so a getter that returns D3D_OK without
    // writing fails here, even for the states that start at 0.
    DWORD v = 0xDEAD;
    ASSERT_EQ(h.dev->GetRenderState(c.state, &v), D3D_OK);
    EXPECT_EQ(v, c.value) << "state " << c.state;
  }
  DWORD v;
  // The stage defaults depend on the stage: 0 modulates while 1 is disabled, and the texture
  // coordinate index equals the stage number. One set of defaults copied to each stage would fail
  // these checks.
  h.dev->GetTextureStageState(0, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, DWORD(D3DTOP_MODULATE));
  h.dev->GetTextureStageState(1, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, DWORD(D3DTOP_DISABLE));
  h.dev->GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &v);
  EXPECT_EQ(v, 3u);
  h.dev->GetTextureStageState(2, D3DTSS_ADDRESSU, &v);
  EXPECT_EQ(v, DWORD(D3DTADDRESS_WRAP));
  // The state set is kept and read back; the trace holds the call and its arguments.
  d3d8host::clear_trace();
  ASSERT_EQ(h.dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
  h.dev->GetRenderState(D3DRS_CULLMODE, &v);
  EXPECT_EQ(v, DWORD(D3DCULL_NONE));
  // Exactly one entry although two calls were made since the trace was cleared: GetRenderState
  // leaves no record. The text shows arguments as plain numbers, 22 being D3DRS_CULLMODE and 1
  // D3DCULL_NONE.
  ASSERT_EQ(d3d8host::trace().size(), 1u);
  EXPECT_EQ(d3d8host::trace()[0].text(), "SetRenderState(22, 1)");
}

TEST_F(StandIn, ScriptedFailuresHitTheNamedCallOnly) {
  DeviceHolder h(d3d8host::DeviceKind::Trace);
  // The last two arguments are how many calls fail and how many pass first. With 2 and 1, the
  // first SetRenderState succeeds, the second and third fail, and the fourth succeeds again.
  d3d8host::fail_call("SetRenderState", D3DERR_INVALIDCALL, 2, 1);
  EXPECT_EQ(h.dev->SetRenderState(D3DRS_ZBIAS, 1), D3D_OK);  // skipped
  EXPECT_EQ(h.dev->SetRenderState(D3DRS_ZBIAS, 2), D3DERR_INVALIDCALL);
  // A call of another name neither fails nor uses up one of the two failures; the next
  // SetRenderState still gets the second one.
  EXPECT_EQ(h.dev->SetTextureStageState(0, D3DTSS_ADDRESSU, 3), D3D_OK);
  EXPECT_EQ(h.dev->SetRenderState(D3DRS_ZBIAS, 3), D3DERR_INVALIDCALL);
  EXPECT_EQ(h.dev->SetRenderState(D3DRS_ZBIAS, 4), D3D_OK);  // used up
  DWORD v;
  h.dev->GetRenderState(D3DRS_ZBIAS, &v);
  EXPECT_EQ(v, 4u);
  d3d8host::fail_create(true);
  EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION), nullptr);
  // The scripted failure has to be off before the next line, or the null result would say nothing
  // about the version number.
  d3d8host::fail_create(false);
  EXPECT_EQ(Direct3DCreate8(120), nullptr);  // another interface version is not offered
}

// The front buffer holds the last picture presented at the current size: after a reset to
// another size and before the next present it reads black, not the old picture's rows.
TEST_F(StandIn, FrontBufferAfterAResetToAnotherSize) {
  // The same steps run on both kinds of device, so the two must agree on what the front buffer
  // holds. SCOPED_TRACE names the kind in a failure message.
  for (auto kind : {d3d8host::DeviceKind::Trace, d3d8host::DeviceKind::Gl}) {
    SCOPED_TRACE(kind == d3d8host::DeviceKind::Gl ? "gl" : "trace");
    DeviceHolder h(kind);
    ASSERT_NE(h.dev, nullptr);
    // Copies the front buffer into a fresh image surface of the given size and returns its pixels
    // row by row without padding, ready to compare with a flat vector. The caller passes the
    // current back buffer size. The checks are EXPECT because gtest's ASSERT macros return without
    // a value, which a lambda returning a vector cannot do.
    auto front = [&](UINT w, UINT hgt) {
      IDirect3DSurface8* s = nullptr;
      EXPECT_EQ(h.dev->CreateImageSurface(w, hgt, D3DFMT_A8R8G8B8, &s), D3D_OK);
      EXPECT_EQ(h.dev->GetFrontBuffer(s), D3D_OK);
      D3DLOCKED_RECT lr{};
      EXPECT_EQ(s->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
      std::vector<uint32_t> seen;
      for (UINT y = 0; y < hgt; ++y)
        for (UINT x = 0; x < w; ++x) {
          uint32_t v;
          // Rows are stepped by the lock's Pitch, not by w * 4, since a locked row may be longer
          // than its pixels.
          std::memcpy(&v, static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch + x * 4, 4);
          seen.push_back(v);
        }
      s->UnlockRect();
      s->Release();
      return seen;
    };
    ASSERT_EQ(h.dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(h.dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(front(64, 48), std::vector<uint32_t>(64 * 48, 0xFFFF0000u));
    D3DPRESENT_PARAMETERS p{};
    // Smaller than the first size in both directions, so rows of the old red picture would fill
    // the new one if they were carried over.
    p.BackBufferWidth = 32, p.BackBufferHeight = 16, p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1, p.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
    p.EnableAutoDepthStencil = 1, p.AutoDepthStencilFormat = D3DFMT_D24S8;
    ASSERT_EQ(h.dev->Reset(&p), D3D_OK);
    // Nothing has been presented since the reset. Black is expected with full alpha, 0xFF000000,
    // not as zeroed memory.
    EXPECT_EQ(front(32, 16), std::vector<uint32_t>(32 * 16, 0xFF000000u));
    ASSERT_EQ(h.dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(h.dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // A clear and present at the new size must show up, so the black above is a passing state and
    // not a front buffer that stopped updating.
    EXPECT_EQ(front(32, 16), std::vector<uint32_t>(32 * 16, 0xFF00FF00u));
  }
}

TEST_F(StandIn, DeviceLossScriptRunsLostNotResetThenBack) {
  DeviceHolder h(d3d8host::DeviceKind::Trace);
  // The first number counts the TestCooperativeLevel calls that report the device lost, the second
  // the resets that fail once it can be reset. With 2 and 1, two polls answer lost, the third
  // answers not reset, one Reset fails and the next succeeds.
  d3d8host::script_device_loss(2, 1);
  EXPECT_EQ(h.dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
  // Present fails while the device is lost but does not count as one of the two lost polls. The
  // Reset tried below in the same state uses up neither a poll nor the scripted failed reset.
  EXPECT_EQ(h.dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = 64, p.BackBufferHeight = 48, p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.EnableAutoDepthStencil = 1, p.AutoDepthStencilFormat = D3DFMT_D24S8;
  EXPECT_EQ(h.dev->Reset(&p), D3DERR_DEVICELOST);  // still lost: no reset possible
  EXPECT_EQ(h.dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(h.dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(h.dev->Reset(&p), D3DERR_DEVICELOST);  // the one scripted failed reset
  // A failed reset leaves the device waiting for a reset; it does not fall back to lost.
  EXPECT_EQ(h.dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(h.dev->Reset(&p), D3D_OK);
  EXPECT_EQ(h.dev->TestCooperativeLevel(), D3D_OK);
}

// Removes the obstacles one at a time: each refused Reset has a single cause, and the managed
// buffer stays alive throughout to show that it is not one of them.
TEST_F(StandIn, ResetRefusesWhileDefaultPoolObjectsOrBackBufferReferencesLive) {
  DeviceHolder h(d3d8host::DeviceKind::Trace);
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = 32, p.BackBufferHeight = 32, p.BackBufferFormat = D3DFMT_X8R8G8B8;
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(h.dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &vb), D3D_OK);
  IDirect3DVertexBuffer8* managed = nullptr;
  ASSERT_EQ(h.dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &managed), D3D_OK);
  EXPECT_EQ(h.dev->Reset(&p), D3DERR_INVALIDCALL);
  vb->Release();
  IDirect3DSurface8* bb = nullptr;
  // GetRenderTarget hands out a counted reference to the back buffer. That reference alone blocks
  // the Reset until it is released.
  h.dev->GetRenderTarget(&bb);
  EXPECT_EQ(h.dev->Reset(&p), D3DERR_INVALIDCALL);
  bb->Release();
  EXPECT_EQ(h.dev->Reset(&p), D3D_OK);  // managed objects survive a reset
  D3DSURFACE_DESC d;
  // Fetched again after the reset, since the back buffer now has the new size. This reference must
  // be released too.
  h.dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
  bb->GetDesc(&d);
  EXPECT_EQ(d.Width, 32u);
  bb->Release();
  managed->Release();
}

TEST_F(StandIn, BadArgumentsAreRefused) {
  DeviceHolder h(d3d8host::DeviceKind::Trace);
  IDirect3DTexture8* t = nullptr;
  EXPECT_EQ(h.dev->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
  EXPECT_EQ(h.dev->CreateTexture(4, 4, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
  // A render target has to live in the default pool; the GL render target test below creates one
  // there.
  EXPECT_EQ(h.dev->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
  // None of the three refused calls wrote an object to the output pointer.
  EXPECT_EQ(t, nullptr);
  // The right edge would be 60 + 10 = 70.
  D3DVIEWPORT8 vp{60, 0, 10, 10, 0, 1};  // past the 64-pixel target
  EXPECT_EQ(h.dev->SetViewport(&vp), D3DERR_INVALIDCALL);
  IDirect3DVertexBuffer8* vb = nullptr;
  // 72 bytes, which is three vertices at the stride of 24 set below: enough for one triangle but
  // not two.
  ASSERT_EQ(h.dev->CreateVertexBuffer(24 * 3, 0, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
  h.dev->SetStreamSource(0, vb, 24);
  EXPECT_EQ(h.dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL);  // 6 vertices of 3
  EXPECT_EQ(h.dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(h.dev->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  BYTE* data;
  ib->Lock(0, 0, &data, 0);
  // The declared vertex range of the draw below, 0 to 2, fits the buffer. The refusal must
  // therefore come from reading the index values: vertex 7 would start at byte 168 of 72.
  const uint16_t ix[3] = {0, 1, 7};
  std::memcpy(data, ix, 6);
  ib->Unlock();
  h.dev->SetIndices(ib, 0);
  EXPECT_EQ(h.dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3DERR_INVALIDCALL);  // index 7
  ib->Release();
  vb->Release();
}

// --- GL device -----------------------------------------------------------------------------

struct TlVertex {
  // The field order must match D3DFVF_XYZRHW | D3DFVF_DIFFUSE: four floats, then the colour as
  // ARGB, 20 bytes in all. Positions are already in screen pixels, so no transform applies.
  float x, y, z, rhw;
  uint32_t colour;
};

TEST_F(StandIn, GlClearReadsBackTheColourInsideTheViewportOnly) {
  DeviceHolder h(d3d8host::DeviceKind::Gl);
  ASSERT_NE(h.dev, nullptr);
  ASSERT_EQ(h.dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204080, 1.0f, 0), D3D_OK);
  EXPECT_EQ(h.pixel(0, 0), 0xFF204080u);
  EXPECT_EQ(h.pixel(63, 47), 0xFF204080u);
  D3DVIEWPORT8 vp{0, 0, 16, 8, 0, 1};  // the top-left corner
  ASSERT_EQ(h.dev->SetViewport(&vp), D3D_OK);
  ASSERT_EQ(h.dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
  EXPECT_EQ(h.pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(h.pixel(15, 7), 0xFFFF0000u);
  // The viewport covers columns 0 to 15 and rows 0 to 7, so these two are the first pixels past
  // its right and bottom edges. Clear is given no rectangles, yet it must stop at the viewport.
  EXPECT_EQ(h.pixel(16, 0), 0xFF204080u);
  EXPECT_EQ(h.pixel(0, 8), 0xFF204080u);
  EXPECT_EQ(h.dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // Asked after Present, since it reports on what that call did.
  EXPECT_TRUE(d3d8host::gamma_applied_at_present());
}

TEST_F(StandIn, GlDrawsTopLeftOriginCullsByDeviceWindingAndBlends) {
  DeviceHolder h(d3d8host::DeviceKind::Gl);
  ASSERT_NE(h.dev, nullptr);
  // 7 is the target, depth and stencil flags together.
  h.dev->Clear(0, nullptr, 7, 0xFF000000, 1.0f, 0);
  h.dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  h.dev->SetRenderState(D3DRS_LIGHTING, 0);
  // Clockwise on screen (y down): top-left, top-right, bottom-left of the upper-left 32x24.
  TlVertex cw[3] = {{0, 0, 0.5f, 1, 0xFF00FF00}, {32, 0, 0.5f, 1, 0xFF00FF00}, {0, 24, 0.5f, 1, 0xFF00FF00}};
  ASSERT_EQ(h.dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(TlVertex)), D3D_OK);
  EXPECT_EQ(h.pixel(2, 2), 0xFF00FF00u);    // drawn at the top: the origin is the top left
  // Row 45 is the mirror of row 2 in a 48-row target, so a picture drawn upside down would be
  // caught here.
  EXPECT_EQ(h.pixel(2, 45), 0xFF000000u);   // nothing at the bottom
  EXPECT_EQ(h.pixel(40, 2), 0xFF000000u);
  // The start value culls counter-clockwise triangles: the reversed one stays invisible.
  TlVertex ccw[3] = {cw[0], cw[2], cw[1]};
  for (auto& v : ccw) v.colour = 0xFFFF0000;
  // This triangle has the same depth as the green one, and the default less-or-equal test passes
  // equal depths. Culling is therefore what hides it, and the same depth lets it replace the green
  // once the cull mode is switched.
  h.dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(TlVertex));
  EXPECT_EQ(h.pixel(2, 2), 0xFF00FF00u);
  h.dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);  // now the clockwise one is culled
  for (auto& v : cw) v.colour = 0xFF0000FF;
  h.dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(TlVertex));
  EXPECT_EQ(h.pixel(2, 2), 0xFF00FF00u);
  h.dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(TlVertex));
  EXPECT_EQ(h.pixel(2, 2), 0xFFFF0000u);
  // Additive blending over red.
  h.dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  h.dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  h.dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  for (auto& v : ccw) v.colour = 0xFF000080;
  // One times source plus one times destination: 0xFFFF0000 + 0xFF000080 gives 0xFFFF0080, with
  // alpha held at 0xFF. The reversed triangle is used because clockwise ones are still culled.
  h.dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(TlVertex));
  EXPECT_EQ(h.pixel(2, 2), 0xFFFF0080u);
  // Depth: a nearer triangle drawn first hides a farther one drawn after.
  h.dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  h.dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  h.dev->Clear(0, nullptr, 7, 0xFF000000, 1.0f, 0);
  // The comma makes both assignments the loop body. Depth 0.2 is stored first, so the second
  // triangle at 0.8 fails the less-or-equal test and the white stays.
  for (auto& v : ccw) v.colour = 0xFFFFFFFF, v.z = 0.2f;
  h.dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(TlVertex));
  for (auto& v : ccw) v.colour = 0xFF0000FF, v.z = 0.8f;
  h.dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(TlVertex));
  EXPECT_EQ(h.pixel(2, 2), 0xFFFFFFFFu);
}

// A stream draw reads its vertices in order from its start even while an index buffer is bound
// (a model's indices stay bound after it); only the indexed draw goes through the indices.
TEST_F(StandIn, GlStreamDrawIgnoresTheBoundIndexBuffer) {
  DeviceHolder h(d3d8host::DeviceKind::Gl);
  ASSERT_NE(h.dev, nullptr);
  h.dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  h.dev->SetRenderState(D3DRS_LIGHTING, 0);
  h.dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Vertex 0 is a spare; 1-3 cover the upper-left 32x24.
  TlVertex v[4] = {{60, 40, 0.5f, 1, 0xFFFF0000}, {0, 0, 0.5f, 1, 0xFF00FF00}, {32, 0, 0.5f, 1, 0xFF00FF00},
                   {0, 24, 0.5f, 1, 0xFF00FF00}};
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(h.dev->CreateVertexBuffer(sizeof v, 0, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
  BYTE* to = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &to, 0), D3D_OK);
  std::memcpy(to, v, sizeof v);
  vb->Unlock();
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(h.dev->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  ASSERT_EQ(ib->Lock(0, 0, &to, 0), D3D_OK);
  std::memset(to, 0, 6);  // three times the spare vertex: nothing to see when drawn indexed
  ib->Unlock();
  h.dev->SetStreamSource(0, vb, sizeof(TlVertex));
  h.dev->SetIndices(ib, 0);
  h.dev->Clear(0, nullptr, 7, 0xFF000000, 1.0f, 0);
  // Starts at vertex 1 and so reads 1, 2 and 3, the visible triangle. Had it gone through the
  // indices, it would have drawn nothing.
  ASSERT_EQ(h.dev->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3D_OK);
  EXPECT_EQ(h.pixel(2, 2), 0xFF00FF00u);
  // The green from the stream draw must go first, or the black expected after the indexed draw
  // could not be told from a leftover.
  h.dev->Clear(0, nullptr, 7, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(h.dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 1), D3D_OK);
  EXPECT_EQ(h.pixel(2, 2), 0xFF000000u);
  // Unbinds both buffers before the test drops its own references.
  h.dev->SetStreamSource(0, nullptr, 0);
  h.dev->SetIndices(nullptr, 0);
  ib->Release();
  vb->Release();
}

TEST_F(StandIn, GlRenderTargetTextureTakesItsOwnClearAndKeepsTheBackBuffer) {
  DeviceHolder h(d3d8host::DeviceKind::Gl);
  ASSERT_NE(h.dev, nullptr);
  h.dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233, 1.0f, 0);
  IDirect3DSurface8 *mainColour = nullptr, *mainDepth = nullptr;
  // The current surfaces are saved so that they can be bound again later. Each getter returns a
  // counted reference, released at the end with the others.
  h.dev->GetRenderTarget(&mainColour);
  h.dev->GetDepthStencilSurface(&mainDepth);
  IDirect3DTexture8* rt = nullptr;
  ASSERT_EQ(h.dev->CreateTexture(32, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
  IDirect3DTexture8* depth = nullptr;
  // The depth texture has the same size as the colour one, as the two are bound as a pair.
  ASSERT_EQ(h.dev->CreateTexture(32, 16, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_DEFAULT, &depth), D3D_OK);
  IDirect3DSurface8 *level = nullptr, *depthLevel = nullptr;
  rt->GetSurfaceLevel(0, &level);
  depth->GetSurfaceLevel(0, &depthLevel);
  ASSERT_EQ(h.dev->SetRenderTarget(level, depthLevel), D3D_OK);
  // Alpha 0x80 differs from the opaque back buffer, so the check below also shows that the texture
  // keeps its alpha channel.
  ASSERT_EQ(h.dev->Clear(0, nullptr, 7, 0x80FFFFFF, 1.0f, 0), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(level->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  uint32_t v;
  // Reads pixel (31, 15), the last one of the 32x16 texture, so the clear must have covered the
  // whole new target and not just a corner.
  std::memcpy(&v, static_cast<uint8_t*>(lr.pBits) + 15 * lr.Pitch + 31 * 4, 4);
  EXPECT_EQ(v, 0x80FFFFFFu);
  level->UnlockRect();
  ASSERT_EQ(h.dev->SetRenderTarget(mainColour, mainDepth), D3D_OK);
  // The colour cleared before the switch must still be there: the clear of the texture went
  // nowhere else.
  EXPECT_EQ(h.pixel(5, 5), 0xFF112233u);
  level->Release();
  depthLevel->Release();
  rt->Release();
  depth->Release();
  mainColour->Release();
  mainDepth->Release();
}

TEST_F(StandIn, GlTextureUploadIsSampledRightWayUp) {
  DeviceHolder h(d3d8host::DeviceKind::Gl);
  ASSERT_NE(h.dev, nullptr);
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(h.dev->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  const uint32_t top = 0xFFFF0000, bottom = 0xFF0000FF;
  auto* p = static_cast<uint8_t*>(lr.pBits);
  // The first locked row is the top of the texture, at v = 0. The second row starts at Pitch,
  // which need not be the 8 bytes its two texels take.
  std::memcpy(p, &top, 4), std::memcpy(p + 4, &top, 4);
  std::memcpy(p + lr.Pitch, &bottom, 4), std::memcpy(p + lr.Pitch + 4, &bottom, 4);
  t->UnlockRect(0);
  struct V {
    float x, y, z, rhw;
    uint32_t c;
    float u, v;
  } quad[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0}, {64, 0, 0, 1, 0xFFFFFFFF, 1, 0},
               {0, 48, 0, 1, 0xFFFFFFFF, 0, 1}, {64, 48, 0, 1, 0xFFFFFFFF, 1, 1}};
  // The white vertex colour leaves the texels unchanged, because stage 0 starts out modulating
  // texture and diffuse.
  h.dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  h.dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  h.dev->SetTexture(0, t);
  ASSERT_EQ(h.dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
  // Rows 4 and 44 fall at about v = 0.09 and 0.93, well clear of the border between the two texel
  // rows at screen row 24. An upload turned upside down would swap the colours.
  EXPECT_EQ(h.pixel(32, 4), top);
  EXPECT_EQ(h.pixel(32, 44), bottom);
  t->Release();
}

TEST_F(StandIn, SavedBitmapHoldsTheSurfaceBottomUp) {
  DeviceHolder h(d3d8host::DeviceKind::Trace, 4, 2);
  IDirect3DSurface8* s = nullptr;
  ASSERT_EQ(h.dev->CreateImageSurface(3, 2, D3DFMT_X8R8G8B8, &s), D3D_OK);
  D3DLOCKED_RECT lr;
  s->LockRect(&lr, nullptr, 0);
  // The colour bytes all differ, so a wrong row order, channel order or offset shows up in the
  // file.
  const uint32_t px[2][3] = {{0x00010203, 0x00040506, 0x00070809}, {0x000A0B0C, 0x000D0E0F, 0x00101112}};
  for (int y = 0; y < 2; ++y) std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, px[y], 12);
  s->UnlockRect();
  const char* name = "stand_in_save.bmp";
  ASSERT_EQ(D3DXSaveSurfaceToFile(name, D3DXIFF_BMP, s, nullptr, nullptr), D3D_OK);
  std::ifstream f(name, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), {});
  // 54 bytes are the 14-byte file header and the 40-byte info header; two padded rows bring the
  // size to 78.
  ASSERT_EQ(b.size(), 54u + 2 * 12u);  // 9 bytes a row padded to 12
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[28], 24);  // bits per pixel
  // First stored row is the bottom one: 0x0C 0x0B 0x0A ...
  EXPECT_EQ(b[54], 0x0C);
  // Pixels are stored blue, green, red, so 0x000A0B0C comes out as 0C 0B 0A and its unused top
  // byte is dropped.
  EXPECT_EQ(b[55], 0x0B);
  EXPECT_EQ(b[56], 0x0A);
  // The second stored row begins 12 bytes on, at 66, with the blue byte of the top-left pixel
  // 0x00010203.
  EXPECT_EQ(b[54 + 12], 0x03);
  s->Release();
  std::remove(name);
}

}  // namespace
