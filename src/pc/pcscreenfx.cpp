// Full-screen effects buffers: their creation with the fallback to drawing straight into the
// back buffer, the copy passes recorded into the frame and executed from it, and the camera
// passes of the senses, stealth and zoom views.
#include "pc/pcscreenfx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "core/xmath.h"
#include "pc/pcdevice.h"
#include "pc/pcdraw.h"
#include "pc/pcrend.h"
#include "pc/pcrendlog.h"
#include "pc/pcrendstate.h"
#include "pc/pcrendutil.h"
#include "pc/pcshaders.h"
#include "pc/pcneeds.h"
#include "render/appresource.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/world.h"
#include "render/xbrendlist.h"
#include "render/xbworld.h"

// Each effect works in two stages. While a frame is recorded, a pass writes its quad's vertices
// through gRecorder and then queues a call holding the first vertex index, the mode and the target
// pointers as plain words; when the list is executed, a thunk unpacks those words and an executed
// pass sets the device state and draws from the buffer that gDrawBuffer gives. The camera passes
// bounce the picture from gEffectsBuffer to gEffectsBuffer2 and back. If those targets can't be
// made, gUseEffectsBuffers is cleared, drawing goes to gMainTarget, and of the camera passes only
// the feral one still draws, through the basic texture.
SCREENFX_COORDS gScreenFxCoordsA, gScreenFxCoordsB;
RENDER_TARGET gEffectsBuffer, gEffectsBuffer2;
RENDER_TARGET* gEffectsTarget = nullptr;
IDirect3DTexture8* gBasicEffectsTexture = nullptr;
IDirect3DSurface8* gBasicEffectsSurface = nullptr;
// Left, right, top, bottom, in the order record_quad takes them.
float gScreenFxQuad[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
SCREENFX_VALUES gScreenFxValues;
// Each flag asks for one capture: the pass that saves the textures clears it again.
uint8_t gScreenFxCaptureEffects = 0, gScreenFxCaptureStealth = 0, gScreenFxCaptureFeral = 0;

namespace {

// The render lists' recorder: vertices into the frame's dynamic buffer at its write position,
// calls into the main or the sub-routine list being recorded (each checked for room first).
uint32_t list_vertices(const SCREENFX_VERTEX* v, uint32_t count) {
  VERTEX_BUFFER* vb = gPrimVertexBuffer;
  if (!vb || !vb->writePtr) return SCREENFX_NO_VERTICES;  // no frame buffer locked: nothing recorded
  // Read before the write, so that it is the index of the first new vertex, which the recorded
  // call will draw from.
  const uint32_t first = vb->writeCount;
  xbprim_write_vertices(vb, v, count);
  return first;
}
// A record is the function, the argument count, then the arguments, so six arguments take eight
// words. The reference makes the advance move the global list pointer itself. Without room the
// call is dropped whole, though its vertices have been written by then.
void list_call(bool sub, SCREENFX_CALL fn, const uint64_t* args, uint32_t count) {
  RL_WORD*& at = sub ? gPrimCommandPtr : gRenderListPtr;
  if (!at || !(sub ? render_list_sub_room(2 + count) : render_list_main_room(2 + count))) return;
  at[0] = RL_WORD(reinterpret_cast<uintptr_t>(fn));
  at[1] = count;
  for (uint32_t i = 0; i < count; ++i) at[2 + i] = args[i];
  at += 2 + count;
  render_list_end(at);
}
const VERTEX_BUFFER* executed_buffer() { return &gRenderListT1VB[gRenderList & 1]; }

SCREENFX_RECORDER gRecorder{list_vertices, list_call};
const VERTEX_BUFFER* (*gDrawBuffer)() = executed_buffer;
// The player's position of the previous frame and the current camera's screen matrix of that
// frame block; false without a player or a camera.
bool player_focus(xmathVector* position, xmathMatrix* screen) {
  if (!gPlayerSceneObject || !gCurrentCamera) return false;
  // The position and the matrix come from the same block, so the projected point belongs to one
  // moment.
  const uint32_t b = gPrevMatrixBuffer & 1;
  const xmathMatrix& place = gPlayerSceneObject->placement[b];
  *position = xmathVector{place.m[12], place.m[13], place.m[14]};
  *screen = gCurrentCamera->frame[b].worldToScreen;
  return true;
}
bool (*gFocusSource)(xmathVector*, xmathMatrix*) = player_focus;

// Smallest power of two not below v: 640 gives 1024, 512 stays 512 and 0 gives 1. The second loop
// condition stops the shift before it would overflow to 0 and never end.
uint32_t next_pow2(uint32_t v) {
  uint32_t p = 1;
  while (p < v && p < 0x80000000u) p <<= 1;
  return p;
}

uint64_t word(const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); }
template <typename T>
T* ptr(uint64_t w) {
  return reinterpret_cast<T*>(uintptr_t(w));
}

// Thunks of the executed passes: the argument words as recorded.
void effects_to_effects_call(const uint64_t* a) {
  // The order of the words must match the array built in record_effects_to_effects; the mode was
  // stored through uint32_t, and the narrowing cast brings back its sign.
  pcscreenfx_effects_to_effects(ptr<RENDER_TARGET>(a[0]), ptr<RENDER_TARGET>(a[1]), int32_t(a[2]), uint32_t(a[3]),
                                uint32_t(a[4]), uint32_t(a[5]));
}
void effects_to_backbuffer_call(const uint64_t* a) {
  pcscreenfx_effects_to_backbuffer(ptr<RENDER_TARGET>(a[0]), int32_t(a[1]), uint32_t(a[2]), uint32_t(a[3]),
                                   uint32_t(a[4]));
}
void basic_feral_call(const uint64_t* a) { pcscreenfx_basic_feral_effect(uint32_t(a[0]), int32_t(a[1])); }
void clamp_stage0_call(const uint64_t*) { rend_set_texture_address(0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP); }

// A recorder set from outside may have empty entries, so the passes ask this before they record.
bool recording() { return gRecorder.vertices && gRecorder.call; }

SCREENFX_VERTEX vertex(float x, float y, uint32_t colour, float u, float v) {
  return SCREENFX_VERTEX{x, y, 1.0f, 0, 0, 0, colour, u, v, 0, 0};
}
// A fan quad: top left, top right, bottom right, bottom left.
void fan_quad(SCREENFX_VERTEX* out, float l, float r, float t, float b, float u0, float v0, float u1, float v1,
              uint32_t colour) {
  out[0] = vertex(l, t, colour, u0, v0);
  out[1] = vertex(r, t, colour, u1, v0);
  out[2] = vertex(r, b, colour, u1, v1);
  out[3] = vertex(l, b, colour, u0, v1);
}
// The same quad as two listed triangles.
void list_quad(SCREENFX_VERTEX* out, float l, float r, float t, float b, float u0, float v0, float u1, float v1,
               uint32_t colour) {
  SCREENFX_VERTEX q[4];
  fan_quad(q, l, r, t, b, u0, v0, u1, v1, colour);
  // The fan's corners split along the top left to bottom right diagonal: 0, 1, 2 and 0, 2, 3.
  // Listed triangles let many quads go out in one draw.
  out[0] = q[0], out[1] = q[1], out[2] = q[2];
  out[3] = q[0], out[4] = q[2], out[5] = q[3];
}

uint32_t record_quad(float l, float r, float t, float b, float u0, float v0, float u1, float v1, uint32_t colour) {
  SCREENFX_VERTEX q[4];
  fan_quad(q, l, r, t, b, u0, v0, u1, v1, colour);
  return gRecorder.vertices(q, 4);
}

void record_effects_to_effects(bool sub, RENDER_TARGET* s, RENDER_TARGET* d, int32_t mode, uint32_t first,
                               uint32_t colour) {
  // The fixed 1 is the number of quads, which draw_fans takes as its count.
  const uint64_t args[6] = {word(s), word(d), uint64_t(uint32_t(mode)), first, 1, colour};
  gRecorder.call(sub, effects_to_effects_call, args, 6);
}

void draw_fans(uint32_t first, uint32_t count) {
  const VERTEX_BUFFER* vb = gDrawBuffer ? gDrawBuffer() : nullptr;
  if (!vb) return;
  rend_set_stream(0, vb);
  // Each fan is four vertices and two triangles, so with first at 100 the second quad starts at
  // 104.
  for (uint32_t i = 0; i < count; ++i) rend_execute_draw_prim(D3DPT_TRIANGLEFAN, first + 4 * i, 2, vb);
}

void set_stage0_filters(uint32_t mag, uint32_t min, uint32_t mip) {
  IDirect3DDevice8* dev = rend_get_device();
  if (!dev) return;
  dev->SetTextureStageState(0, D3DTSS_MAGFILTER, mag);
  dev->SetTextureStageState(0, D3DTSS_MINFILTER, min);
  dev->SetTextureStageState(0, D3DTSS_MIPFILTER, mip);
}

// Needs gScreenFxCoordsA set beforehand, since its texture size comes from there. The format is
// the display mode's because the texture is filled by CopyRects, which doesn't convert formats.
bool create_basic_texture() {
  IDirect3DDevice8* dev = rend_get_device();
  if (!dev || !gCurrentAdapter || !gCurrentAdapter->currentMode) return false;
  HRESULT hr = dev->CreateTexture(gScreenFxCoordsA.textureWidth, gScreenFxCoordsA.textureHeight, 1,
                                  D3DUSAGE_RENDERTARGET, gCurrentAdapter->currentMode->format, D3DPOOL_DEFAULT,
                                  &gBasicEffectsTexture);
  if (hr != D3D_OK || !gBasicEffectsTexture) {
    d3d_check_result(hr);
    gBasicEffectsTexture = nullptr;
    d3d_log_printf("  Error creating basic effects texture!\r\n");
    return false;
  }
  // If this fails the texture stays until pcscreenfx_release_buffers. The feral fallback tests the
  // surface, not the texture, so it draws nothing in that state.
  hr = gBasicEffectsTexture->GetSurfaceLevel(0, &gBasicEffectsSurface);
  if (hr != D3D_OK || !gBasicEffectsSurface) {
    d3d_check_result(hr);
    gBasicEffectsSurface = nullptr;
    d3d_log_printf("  Error obtaining basic effects surface!\r\n");
    return false;
  }
  return true;
}

}  // namespace

void pcscreenfx_set_recorder(const SCREENFX_RECORDER& recorder) { gRecorder = recorder; }
// Puts back the recorder and the draw buffer together, since recorded vertex indices only make
// sense in the buffer they were written to. The focus source is left as it is.
void pcscreenfx_use_render_lists() {
  gRecorder = SCREENFX_RECORDER{list_vertices, list_call};
  gDrawBuffer = executed_buffer;
}
// A null source is allowed and makes the executed passes draw nothing, whereas a null focus source
// brings back player_focus.
void pcscreenfx_set_draw_buffer(const VERTEX_BUFFER* (*source)()) { gDrawBuffer = source; }
void pcscreenfx_set_focus_source(bool (*source)(xmathVector*, xmathMatrix*)) {
  gFocusSource = source ? source : player_focus;
}

// The picture fills only the top left of a power-of-two texture. For 640 by 480 the texture is
// 1024 by 512, uMax is 0.625 and vMax 0.9375. The minimums lie half a texel in, and a zero size is
// raised to 1 for the texture so that nothing divides by zero.
SCREENFX_COORDS pcscreenfx_coords_for(uint32_t width, uint32_t height) {
  SCREENFX_COORDS c;
  c.textureWidth = next_pow2(std::max(width, 1u));
  c.textureHeight = next_pow2(std::max(height, 1u));
  c.uMin = 0.5f / float(c.textureWidth);
  c.vMin = 0.5f / float(c.textureHeight);
  c.uMax = float(width) / float(c.textureWidth);
  c.vMax = float(height) / float(c.textureHeight);
  return c;
}

void pcscreenfx_init() {
  gScreenFxQuad[0] = -1.0f;
  gScreenFxQuad[1] = 1.0f;
  gScreenFxQuad[2] = 1.0f;
  gScreenFxQuad[3] = -1.0f;
  pcscreenfx_create_buffers();
}

// Ends in one of two states: both screen-sized targets exist and the flag stays set, or the flag
// is cleared and the fallback resources are tried. It overwrites the globals without releasing
// what they held, so on a repeat call pcscreenfx_release_buffers has to come first.
void pcscreenfx_create_buffers() {
  const uint32_t w = gScreenWidthPixels, h = gScreenHeightPixels;
  if (gUseEffectsBuffers) {
    if (!gCurrentAdapter || !gCurrentAdapter->effectsSupported) {
      d3d_log_printf("pcscreenfx_create_buffers(): disabling effects buffers (no hardware support)\r\n");
    } else {
      gScreenFxCoordsA = gScreenFxCoordsB = pcscreenfx_coords_for(w, h);
      RENDER_TARGET* buffers[2] = {&gEffectsBuffer, &gEffectsBuffer2};
      bool ok = true;
      for (int32_t i = 0; i < 2 && ok; ++i) {
        if (!rend_create_render_target(buffers[i], 2, w, h)) {
          d3d_log_printf("pcscreenfx_create_buffers(): ERROR creating effects buffer[%i] (disabling effect buffers)\r\n",
                         int(i));
          ok = false;
        }
      }
      if (ok) {
        gEffectsTarget = &gEffectsBuffer;
        return;
      }
      // Both are released even when the first one failed, so a half-made pair doesn't reach the
      // fallback below.
      rend_release_render_target(&gEffectsBuffer);
      rend_release_render_target(&gEffectsBuffer2);
    }
  }
  gEffectsBuffer = RENDER_TARGET{};
  gEffectsBuffer2 = RENDER_TARGET{};
  // Cleared here, the flag makes later calls go straight to the fallback until something sets it
  // again.
  gUseEffectsBuffers = 0;
  gScreenFxCoordsB.textureWidth = gScreenFxCoordsB.textureHeight = 512;
  gScreenFxCoordsB.uMin = gScreenFxCoordsB.vMin = 0.5f / 512.0f;
  gScreenFxCoordsB.uMax = gScreenFxCoordsB.vMax = 1.0f;
  // A failure here is only logged, and the rest of the fallback is still set up.
  if (!rend_create_render_target(&gEffectsBuffer2, 2, 512, 512))
    d3d_log_printf("pcscreenfx_create_buffers(): Error creating effects buffer #1 for offscreen cameras!\r\n");
  gEffectsTarget = &gMainTarget;
  // Half the screen each way, because the feral fallback copies and draws one quarter at a time:
  // 640 by 480 gives 320 by 240 in a 512 by 256 texture. It must precede create_basic_texture,
  // which reads these sizes.
  gScreenFxCoordsA = pcscreenfx_coords_for(w / 2, h / 2);
  create_basic_texture();
}

void pcscreenfx_release_buffers() {
  rend_release_render_target(&gEffectsBuffer);
  rend_release_render_target(&gEffectsBuffer2);
  gEffectsBuffer = RENDER_TARGET{};
  gEffectsBuffer2 = RENDER_TARGET{};
  if (gBasicEffectsSurface) gBasicEffectsSurface->Release();
  if (gBasicEffectsTexture) {
    // Comes before the Release, while the pointer still names a live texture.
    rend_invalidate_texture_surface(gBasicEffectsTexture);
    gBasicEffectsTexture->Release();
  }
  gBasicEffectsSurface = nullptr;
  gBasicEffectsTexture = nullptr;
  gEffectsTarget = nullptr;
}

void pcscreenfx_recreate_buffers() {
  pcscreenfx_release_buffers();
  pcscreenfx_create_buffers();
  // Set after both steps, when the targets are new and hold no drawn picture yet.
  gSkipRender = 1;
}

// Never returns null: after a release, when no target is chosen, callers get the address of the
// first effects buffer's record.
RENDER_TARGET* pcscreenfx_get_current_target() { return gEffectsTarget ? gEffectsTarget : &gEffectsBuffer; }

// --- recording ---

void pcscreenfx_copy_effects_to_effects(RENDER_TARGET* source, RENDER_TARGET* destination, int32_t mode,
                                        uint32_t colour, bool subList) {
  if (!ASSERT(gUseEffectsBuffers, "can't copy effects to effects if not using effects buffers!")) return;
  if (!recording()) return;
  // A colour of 0 stands for untinted, opaque white. Code that needs a real 0 has to record
  // through record_effects_to_effects, as the feral layers do.
  if (colour == 0) colour = 0xFFFFFFFF;
  const SCREENFX_COORDS& a = gScreenFxCoordsA;
  uint32_t first = record_quad(gScreenFxQuad[0], gScreenFxQuad[1], gScreenFxQuad[2], gScreenFxQuad[3], a.uMin, a.vMin,
                               a.uMax, a.vMax, colour);
  // With no vertices there must be no call either, or the executed pass would draw from a
  // meaningless index.
  if (first == SCREENFX_NO_VERTICES) return;
  record_effects_to_effects(subList, source, destination, mode, first, colour);
}

void pcscreenfx_copy_effects_to_effects_main(RENDER_TARGET* source, RENDER_TARGET* destination, int32_t mode,
                                             uint32_t colour) {
  pcscreenfx_copy_effects_to_effects(source, destination, mode, colour, false);
}

void pcscreenfx_copy_effects_to_backbuffer(RENDER_TARGET* source, int32_t mode, uint32_t colour) {
  if (!ASSERT(gUseEffectsBuffers, "can't copy effects to back buffer if not using effects buffers!")) return;
  if (!recording()) return;
  if (colour == 0) colour = 0xFFFFFFFF;
  const SCREENFX_COORDS& a = gScreenFxCoordsA;
  // Always the full screen, whatever gScreenFxQuad holds.
  uint32_t first = record_quad(-1.0f, 1.0f, 1.0f, -1.0f, a.uMin, a.vMin, a.uMax, a.vMax, colour);
  if (first == SCREENFX_NO_VERTICES) return;
  const uint64_t args[5] = {word(source), uint64_t(uint32_t(mode)), first, 1, colour};
  gRecorder.call(false, effects_to_backbuffer_call, args, 5);
}

void pcscreenfx_flush_to_backbuffer() {
  // Without effects buffers the scene is drawn on the back buffer already and stays there: the
  // empty effects record would leave later passes without a target or a clear mask.
  if (!gUseEffectsBuffers) return;
  if (gEffectsTarget) pcscreenfx_copy_effects_to_backbuffer(gEffectsTarget, 0, 0);
  // Whatever target was current, drawing after the flush starts again in the first effects buffer.
  gEffectsTarget = &gEffectsBuffer;
}

void pcscreenfx_cmd_nop() {}
void pcscreenfx_cmd_nop(RENDER_TARGET*) {}

// --- executed ---

void pcscreenfx_effects_to_effects(RENDER_TARGET* source, RENDER_TARGET* destination, int32_t mode,
                                   uint32_t first, uint32_t count, uint32_t colour) {
  // Source and destination should be different targets, since the source is bound as a texture
  // while the destination is drawn to.
  if (!source || !destination) return;
  rend_set_render_targets(destination->colourSurface, destination->depthSurface, 0xFFFFFFFF);
  // Has to follow the target change, because Direct3D 8 resets the viewport to the whole surface
  // when a render target is set.
  rend_set_viewport(&gScreenViewport);
  // Mode 7 starts from opaque black with depth and stencil cleared; the other modes draw over what
  // the destination holds.
  if (mode == 7) {
    IDirect3DDevice8* dev = rend_get_device();
    if (dev) dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
  }
  rend_set_texture_surface(0, source->colourTexture);
  // The quad covers the screen regardless of depth and leaves the destination's depth values
  // alone.
  rend_set_z_enable_and_write(0, 0);
  rend_set_alpha_test(0);
  rend_set_cull_mode(D3DCULL_NONE);
  // In Direct3D's write mask 1, 2 and 4 are red, green and blue and 8 is alpha. So 15 writes
  // everything, the 7 of mode 3 keeps the destination's alpha, and the 8 of mode 8 replaces only
  // the alpha.
  rend_set_color_write_enable_flags(15);
  int32_t shader = 134;
  switch (mode) {
    case 1:
      rend_set_final_blend(0);
      // Set on the device directly, so the end of the function must put the global filters back
      // for this mode.
      set_stage0_filters(D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_POINT);
      shader = 142;
      break;
    // Blends over the destination. The tint isn't read here because it already travels in the
    // vertex colours.
    case 3:
      rend_set_final_blend(7);
      rend_nop();
      (void)colour;
      rend_set_alpha_test(1);
      // Pixels whose alpha is below 132 are dropped, so those parts of the destination stay as
      // they were.
      rend_set_alpha_test_func(D3DCMP_GREATEREQUAL, 132);
      rend_set_color_write_enable_flags(7);
      shader = 143;
      break;
    case 6:
      rend_set_final_blend(0);
      rend_set_alpha_test(1);
      rend_set_alpha_test_func(D3DCMP_GREATEREQUAL, 144);
      shader = 139;
      break;
    case 7:
      rend_set_final_blend(3);
      shader = 140;
      break;
    case 8:
      rend_set_final_blend(0);
      rend_set_color_write_enable_flags(8);
      shader = 139;
      break;
    case 9:
    case 10:
      // The mode number doubles as the blend number, which is how the first feral layer (9) and
      // the later ones (10) differ.
      rend_set_final_blend(mode);
      rend_nop();
      shader = 140;
      break;
    default:
      rend_set_final_blend(0);
      break;
  }
  shaders_set(shader, 0u);
  draw_fans(first, count);
  rend_set_z_enable_and_write(1, 1);
  // Unbinds the source so that the next pass can draw into it, as the passes that copy back do.
  rend_set_texture_surface(0, nullptr);
  // Back to wrapping after every copy, so a clamp recorded before a pass holds for one copy only.
  rend_set_texture_address(0, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
  rend_set_color_write_enable_flags(15);
  if (mode == 1) set_stage0_filters(uint32_t(gMagFilter), uint32_t(gMinFilter), uint32_t(gMipFilter));
}

void pcscreenfx_effects_to_backbuffer(RENDER_TARGET* source, int32_t mode, uint32_t first, uint32_t count,
                                      uint32_t colour) {
  if (gScreenFxCaptureEffects && source) {
    // Saved before the copy is drawn, and once only, as the flag is cleared below. A null source
    // skips this, and the copy then returns at once.
    rend_save_texture(source, "EffectTex");
    rend_save_alpha_buffer(source, "EffectTexAlpha");
    gScreenFxCaptureEffects = 0;
  }
  pcscreenfx_effects_to_effects(source, &gMainTarget, mode, first, count, colour);
}

void pcscreenfx_basic_feral_effect(uint32_t first, int32_t layers) {
  if (!gBasicEffectsSurface || layers <= 0) return;
  IDirect3DDevice8* dev = rend_get_device();
  const VERTEX_BUFFER* vb = gDrawBuffer ? gDrawBuffer() : nullptr;
  if (!dev || !vb) return;
  rend_set_texture_surface(0, gBasicEffectsTexture);
  rend_set_z_enable_and_write(0, 0);
  rend_set_alpha_test(0);
  rend_set_cull_mode(D3DCULL_NONE);
  rend_set_color_write_enable_flags(15);
  shaders_set(134, 0u);
  rend_set_stream(0, vb);
  const int32_t hw = int32_t(gScreenWidthPixels / 2), hh = int32_t(gScreenHeightPixels / 2);
  const POINT corner[4] = {{0, 0}, {hw, 0}, {hw, hh}, {0, hh}};
  // Must match the layout pcscreenfx_basic_feral_vertices writes: one fan of 4, then 6 for each
  // further layer. Three layers make 16 per quarter, so the third quarter starts at first + 32.
  const uint32_t perQuarter = 4 + 6 * uint32_t(layers - 1);
  for (uint32_t q = 0; q < 4; ++q) {
    if (gMainTarget.colourSurface) {
      RECT r{corner[q].x, corner[q].y, corner[q].x + hw, corner[q].y + hh};
      POINT at{0, 0};
      // The texture holds one quarter at a time, so each quarter is copied just before its quads
      // are drawn and the next copy overwrites it.
      d3d_check_result(dev->CopyRects(gMainTarget.colourSurface, &r, 1, gBasicEffectsSurface, &at));
    }
    rend_set_final_blend(4);
    const uint32_t start = first + q * perQuarter;
    rend_execute_draw_prim(D3DPT_TRIANGLEFAN, start, 2, vb);
    // The layers after the first go out in one draw: three layers leave two quads, which is 2 * 3
    // - 2 = 4 triangles.
    if (layers > 1) rend_execute_draw_prim(D3DPT_TRIANGLELIST, start + 4, uint32_t(2 * layers - 2), vb);
  }
  rend_set_texture_surface(0, nullptr);
  rend_set_z_enable_and_write(1, 1);
}

// --- camera passes ---

void pcscreenfx_basic_feral_vertices(int32_t layers, SCREENFX_VERTEX* out, uint32_t* count) {
  *count = 0;
  if (layers < 1) return;
  // The cap bounds the output at 4 * (4 + 6 * 7) = 184 vertices, which the caller's array must
  // hold.
  layers = std::min(layers, 8);
  const SCREENFX_COORDS& a = gScreenFxCoordsA;
  // The layers step outwards by e and the last always ends 0.2 out. With four layers e is 0.05,
  // and the left edges of the first quarter run from -1.05 to -1.20.
  const float e = 0.2f / float(layers);
  const float W = 2.0f * float(a.textureWidth) / float(std::max(gScreenWidthPixels, 1u));
  const float H = 2.0f * float(a.textureHeight) / float(std::max(gScreenHeightPixels, 1u));
  // Each quarter's first quad's left top, and its direction away from the screen centre.
  const float start[4][2] = {{-1 - e, 1 + e}, {e, 1 + e}, {e, -e}, {-1 - e, -e}};
  const float away[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
  const int32_t step = 30 / layers;
  uint32_t n = 0;
  for (int32_t q = 0; q < 4; ++q) {
    for (int32_t j = 0; j < layers; ++j) {
      const float l = start[q][0] + away[q][0] * e * float(j);
      const float t = start[q][1] + away[q][1] * e * float(j);
      // Outer layers are fainter: four layers have a step of 7 and alphas of 40, 33, 26 and 19.
      // For up to 8 layers the result stays positive, so the unsigned value can't wrap.
      const uint32_t alpha = uint32_t(j == 0 ? 40 : 40 - step * j);
      const uint32_t colour = (alpha << 24) | 0xFFC0C0;
      if (j == 0) {
        fan_quad(out + n, l, l + W, t, t - H, a.uMin, a.vMin, a.uMax, a.vMax, colour);
        n += 4;
      } else {
        list_quad(out + n, l, l + W, t, t - H, a.uMin, a.vMin, a.uMax, a.vMax, colour);
        n += 6;
      }
    }
  }
  *count = n;
}

void pcscreenfx_feral_layers(int32_t layers, float* offsets, float* weights) {
  layers = std::clamp(layers, 1, 8);
  const float spread = gScreenFxValues.layerSpread, weight = gScreenFxValues.layerWeight;
  for (int32_t i = 0; i < layers; ++i) {
    // Offsets are evenly spaced from 0 and weights fall in a straight line. With a spread of 1 and
    // four layers the offsets are 0, 0.25, 0.5 and 0.75, and the weights 1, 0.75, 0.5 and 0.25
    // times layerWeight.
    offsets[i] = i == 0 ? 0.0f : std::fmod(offsets[i - 1] + spread / float(layers), spread);
    weights[i] = (1.0f - offsets[i] / spread) * weight;
  }
}

void pcscreenfx_feral_pass() {
  if (!recording()) return;
  if (!gUseEffectsBuffers) {
    if (gFeralLayers < 1 || !gBasicEffectsSurface) return;
    SCREENFX_VERTEX v[4 * (4 + 6 * 7)];
    uint32_t n = 0;
    pcscreenfx_basic_feral_vertices(gFeralLayers, v, &n);
    const uint32_t first = gRecorder.vertices(v, n);
    if (first == SCREENFX_NO_VERTICES) return;
    // The same cap of 8 as in the vertex builder; a larger count here would give the executed pass
    // a wrong stride between quarters.
    const uint64_t args[2] = {first, uint64_t(uint32_t(std::min(gFeralLayers, 8)))};
    gRecorder.call(false, basic_feral_call, args, 2);
    return;
  }
  SCREENFX_VALUES& fx = gScreenFxValues;
  const float s = fx.strengthScale * fx.feralStrength;
  if (!(s > 0.0f) && !(s < 0.0f)) return;  // 0 (or not a number) records nothing
  const int32_t layers = std::clamp(gFeralLayers, 1, 8);
  // Runs once per frame number, so a second recording in the same frame reuses the layers and
  // doesn't speed up the pulse.
  if (fx.lastFrame != gFrameCount) {
    fx.lastFrame = gFrameCount;
    pcscreenfx_feral_layers(layers, fx.offset, fx.weight);
    // Falls by 6 a second down to 1: at 60 frames a second that is 0.1 a frame, and a pulse of 4
    // takes half a second.
    fx.zoomPulse = std::max(1.0f, fx.zoomPulse - 6.0f * gFrameTime);
  }
  float cx = 0.5f, cy = 0.5f;
  xmathVector pos{}, screen{};
  xmathMatrix m{};
  if (gFocusSource && gFocusSource(&pos, &m)) {
    pos.y += 0.6f;
    xmathTransformPoint(&m, &pos, &screen);
    // The virtual screen's height (448), which the screen matrix maps to, not the window's.
    const float sh = float(std::max(gScreenHeight, 1));
    // The screen matrix centres on 2048: x of 1792, 2048 and 2304 become 0, 0.5 and 1. Points off
    // the screen are held at its edge.
    cx = std::clamp((screen.x - 2048.0f + 256.0f) / 512.0f, 0.0f, 1.0f);
    cy = std::clamp((screen.y - 2048.0f + sh / 2.0f) / sh, 0.0f, 1.0f);
    // std::clamp lets a NaN through, so the test has to come after it.
    if (std::isnan(cx)) cx = 0.5f;
    if (std::isnan(cy)) cy = 0.5f;
  }
  const SCREENFX_COORDS& a = gScreenFxCoordsA;
  for (int32_t i = 0; i < layers; ++i) {
    const uint32_t alpha = uint32_t(std::min(255.0f, fx.weight[i] * 255.0f));
    const float f = fx.zoomPulse * fx.offset[i];
    const float ax = -(f * cx), ay = -(f * (1.0f - cy));
    // Both sums come to 1 + f, the zoom of this layer. With f 0.25, a centred focus and uMax 1, ax
    // is -0.125, dx is 1.25 and u runs from 0.1 to 0.9; horizontally the focus stays in place. The
    // first layer has f 0 and isn't zoomed.
    const float dx = (1.0f - cx) * f + 1.0f - ax, dy = cy * f + 1.0f - ay;
    const float uL = std::min(-ax / dx, a.uMax), uR = std::min((1.0f - ax) / dx, a.uMax);
    const float vT = std::min(-ay / dy, a.vMax), vB = std::min((1.0f - ay) / dy, a.vMax);
    const uint32_t colour = alpha << 24;
    const uint32_t first =
        record_quad(gScreenFxQuad[0], gScreenFxQuad[1], gScreenFxQuad[2], gScreenFxQuad[3], uL, vT, uR, vB, colour);
    if (first == SCREENFX_NO_VERTICES) return;
    // The layers pile up in the second buffer while the first stays unchanged as their source; the
    // first layer has a mode of its own.
    record_effects_to_effects(false, &gEffectsBuffer, &gEffectsBuffer2, i == 0 ? 9 : 10, first, colour);
  }
  if (gScreenFxCaptureFeral) {
    rend_save_texture(&gEffectsBuffer2, "FeralDebug");
    rend_save_alpha_buffer(&gEffectsBuffer2, "FeralDebugAlpha");
    gScreenFxCaptureFeral = 0;
  }
  // Brings over only the alpha channel, after the layers and before the copy back, whose alpha
  // test decides which pixels are drawn.
  pcscreenfx_copy_effects_to_effects(&gEffectsBuffer, &gEffectsBuffer2, 8, 0, false);
  const uint32_t strength = uint32_t(std::clamp(s * 255.0f, 0.0f, 255.0f));
  const uint32_t tint = (uint32_t(fx.tint[0]) << 16) | (uint32_t(fx.tint[1]) << 8) | fx.tint[2];
  pcscreenfx_copy_effects_to_effects(&gEffectsBuffer2, &gEffectsBuffer, 3, (strength << 24) | tint, false);
}

uint32_t pcscreenfx_stealth_colour(float roomValue) {
  // 1 / sqrt of a value at or below 0 (or not a number) has no finite result: such a room
  // saturates every tinted channel instead of giving infinite or undefined colours.
  const uint8_t* base = gScreenFxValues.sensesTint;
  uint32_t c[3];
  const bool finite = roomValue > 0.0f && std::isfinite(roomValue);
  // A room value of 4 halves the tint, so 100 becomes 50; 0.25 doubles it, so 200 is capped at
  // 255. Positive infinity gives 0, the limit of the formula. The alpha is always 255, so the copy
  // never takes this colour for the untinted 0.
  const float k = finite ? 1.0f / std::sqrt(roomValue) : 0.0f;
  for (int i = 0; i < 3; ++i) {
    if (!finite) c[i] = std::isinf(roomValue) && roomValue > 0 ? 0u : (base[i] ? 255u : 0u);
    else c[i] = uint32_t(std::min(255.0f, float(base[i]) * k));
  }
  return 0xFF000000u | (c[0] << 16) | (c[1] << 8) | c[2];
}

void pcscreenfx_stealth_pass() {
  if (!gUseEffectsBuffers || !recording()) return;
  SCREENFX_VALUES& fx = gScreenFxValues;
  const uint32_t colour = pcscreenfx_stealth_colour(fx.roomEffectValue);
  constexpr float twoPi = 6.28318530718f;
  // One full turn a second, wrapped to stay below two pi.
  fx.tintAngle = std::fmod(fx.tintAngle + gFrameTime * twoPi, twoPi);
  // Catches a NaN as well as a negative angle, since fmod keeps the sign of its input.
  if (!(fx.tintAngle >= 0.0f)) fx.tintAngle = 0.0f;
  gRecorder.call(false, clamp_stage0_call, nullptr, 0);
  if (gScreenFxCaptureStealth) {
    rend_save_texture(&gEffectsBuffer, "OriginalTex");
    rend_save_alpha_buffer(&gEffectsBuffer, "OriginalAlpha");
  }
  pcscreenfx_copy_effects_to_effects(&gEffectsBuffer, &gEffectsBuffer2, 1, colour, false);
  // Converting a NaN to an integer is undefined, so a blend that isn't finite counts as 0.
  const float blend = std::isfinite(fx.sensesBlend) ? fx.sensesBlend : 0.0f;
  const uint32_t alpha = uint32_t(std::clamp(blend * 255.0f, 0.0f, 255.0f));
  // Lays the tinted copy over the picture it was made from, with the blend as alpha. The white
  // bits keep the colour from being 0 even when the blend is.
  pcscreenfx_copy_effects_to_effects(&gEffectsBuffer2, &gEffectsBuffer, 3, (alpha << 24) | 0xFFFFFF, false);
  if (gScreenFxCaptureStealth) {
    rend_save_texture(&gEffectsBuffer2, "StealthReadTex");
    rend_save_alpha_buffer(&gEffectsBuffer2, "StealthReadAlpha");
    rend_save_texture(&gEffectsBuffer, "StealthWriteTex");
    rend_save_alpha_buffer(&gEffectsBuffer, "StealthWriteAlpha");
    // Cleared only here, so the images from before and after the copies belong to the same
    // request.
    gScreenFxCaptureStealth = 0;
  }
}

void pcscreenfx_zoom_pass() {
  if (!gUseEffectsBuffers || !recording()) return;
  // The picture is first moved aside, because the enlarged version is drawn back into the buffer
  // it came from.
  pcscreenfx_copy_effects_to_effects_main(&gEffectsBuffer, &gEffectsBuffer2, 0, 0xFFFFFFFF);
  const SCREENFX_COORDS& a = gScreenFxCoordsA;
  // Sampling a smaller part of the picture over the full screen is what enlarges it: with uMax
  // 0.625, u runs from 0.05 to 0.59375.
  const uint32_t first = record_quad(-1.0f, 1.0f, 1.0f, -1.0f, 0.05f, 0.05f, 0.95f * a.uMax, 0.95f * a.vMax, 0xFFFFFFFF);
  if (first == SCREENFX_NO_VERTICES) return;
  record_effects_to_effects(false, &gEffectsBuffer2, &gEffectsBuffer, 6, first, 0xFFFFFFFF);
}

void pcscreenfx_reset_target() {
  // Without effects buffers the target must stay gMainTarget, as the first buffer's record is
  // empty.
  if (gUseEffectsBuffers) gEffectsTarget = &gEffectsBuffer;
}

// The world pass's names for the camera passes of screen-effect modes 6 and 7 (and every mode
// without its own pass).
void pcscreenfx_senses_view() { pcscreenfx_stealth_pass(); }
// In spite of the name this chooses the first effects buffer when effects buffers are in use, and
// otherwise changes nothing.
void pcscreenfx_select_backbuffer() { pcscreenfx_reset_target(); }

// The overlay characters' composition with effects buffers in use: they are drawn into the
// current effects target after the world, and the frame's flush to the back buffer carries them
// with the rest of the picture, so there is nothing more to compose.
void pcscreenfx_overlay_composite() {}
