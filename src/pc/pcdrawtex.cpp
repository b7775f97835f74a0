// Texture bindings behind the render-state cache, and the textures of a material's stages with
// the shadow-buffer stages of shadow receivers.
#include "host/le.h"
#include "host/d3d8.h"
#include "pc/pcdevice.h"
#include "pc/pcdraw.h"
#include "pc/pcneeds.h"
#include "pc/pcrend.h"
#include "pc/pcrendstate.h"
#include "pc/pcrendlog.h"
#include "pc/pcrendtarget.h"
#include "pc/pcrendutil.h"
#include "pc/pcscreenfx.h"
#include "pc/pcshaders.h"
#include "render/appresource.h"
#include "render/model.h"
#include "render/xbresource.h"

namespace {
// Binds the textures a draw needs and sets their addressing, skipping device calls for values
// gRenderStateCache already holds. rend_set_material_textures drives it: it counts the material's
// stages, sets each one, and appends shadow stages for a receiver. Materials come in two forms, a
// native record or bytes inside a body, and the helpers reduce both to one Stage. A texture is
// bound before its addressing is set, because binding can itself change the addressing.
IDirect3DDevice8* device() { return gCurrentAdapter ? gCurrentAdapter->device : nullptr; }

// One stage of a material: whether its record could be read, its texture (null when it names
// none or one outside the model's texture list) and its addressing.
struct Stage {
  bool known = false;
  IDirect3DBaseTexture8* texture = nullptr;
  uint32_t u = D3DTADDRESS_WRAP, v = D3DTADDRESS_WRAP;
};

// The stage count a material asks for, at most the four stages there are. A model record that
// does not lie inside its body has none.
uint32_t stageCount(const DRAW_MATERIAL& m) {
  // Wide enough for a signed native count and an unsigned count from the bytes: -1 gives 0 stages,
  // 9 gives 4.
  int64_t n = 0;
  if (m.native) {
    n = m.native->stages ? m.native->stageCount : 0;
  } else if (m.record && m.body && m.record >= m.body) {
    le::View v(m.body, m.bodySize);
    const size_t at = size_t(m.record - m.body);
    if (v.fits(at, MATERIAL_SIZE)) n = v.u32(at + MATERIAL_OFF_STAGE_COUNT);
  }
  if (n < 0) return 0;
  return n > MATERIAL_STAGES ? MATERIAL_STAGES : uint32_t(n);
}

Stage stageOf(const DRAW_MATERIAL& m, uint32_t i) {
  Stage s;
  if (m.native) {
    if (!m.native->stages || i >= uint32_t(m.native->stageCount)) return s;
    const MATERIAL_STAGE& st = m.native->stages[i];
    s.known = true;
    s.texture = static_cast<IDirect3DBaseTexture8*>(st.texture);
    s.u = st.addressU;
    s.v = st.addressV;
    return s;
  }
  if (!m.record || !m.body || m.record < m.body) return s;
  le::View v(m.body, m.bodySize);
  const size_t at = size_t(m.record - m.body);
  if (!v.fits(at, MATERIAL_SIZE)) return s;
  // The stage offset counts from the body, not from the material. With offset 0x200, stage 2 lies
  // at 0x218: its texture index is there, U at 0x21C and V at 0x220.
  const uint64_t stage = uint64_t(v.u32(at + MATERIAL_OFF_STAGES)) + uint64_t(i) * MATERIAL_STAGE_SIZE;
  if (!v.fits(size_t(stage), MATERIAL_STAGE_SIZE)) return s;
  s.known = true;
  const uint32_t index = v.u32(size_t(stage));
  s.u = v.u32(size_t(stage) + 4);
  s.v = v.u32(size_t(stage) + 8);
  // An index outside the list leaves the texture null but the stage known, so its addressing can
  // still be applied.
  if (m.textures && index < m.textureCount) s.texture = m.textures[index];
  return s;
}

void stageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value, const char* failure) {
  IDirect3DDevice8* dev = device();
  if (!dev) return;
  if (d3d_check_result(dev->SetTextureStageState(stage, type, value))) d3d_log_printf(failure, value);
}
}  // namespace

void rend_set_texture_address(uint32_t stage, uint32_t u, uint32_t v) {
  if (stage >= 4) return;
  RENDER_STATE_CACHE::Address& a = gRenderStateCache->stage[stage];
  if (a.u != u) {
    stageState(stage, D3DTSS_ADDRESSU, u, "  SetTextureStageState(ADDRESSU) fails!  mode [%u]\r\n");
    a.u = u;
  }
  if (a.v != v) {
    stageState(stage, D3DTSS_ADDRESSV, v, "  SetTextureStageState(ADDRESSV) fails!  mode [%u]\r\n");
    a.v = v;
  }
}

void rend_set_texture_surface(uint32_t stage, IDirect3DBaseTexture8* tex) {
  rend_trace("rend_set_texture_surface(): %i, %p\r\n", int(stage), static_cast<void*>(tex));
  // Null keeps the texture that is bound. A texture already bound returns here too, before the
  // border test below.
  if (stage >= 4 || !tex || gRenderStateCache->texture[stage] == tex) return;
  IDirect3DDevice8* dev = device();
  // A failed bind leaves the stage unbound in the cache, so that the next call tries again.
  gRenderStateCache->texture[stage] = dev && dev->SetTexture(stage, tex) >= 0 ? tex : nullptr;
  // Border addressing left by an earlier texture is not carried over to a new one;
  // rend_set_material_stage can set the material's own addressing afterwards.
  const RENDER_STATE_CACHE::Address& a = gRenderStateCache->stage[stage];
  if (a.u == D3DTADDRESS_BORDER || a.v == D3DTADDRESS_BORDER)
    rend_set_texture_address(stage, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
}

void rend_set_linear_texture_surface(uint32_t stage, IDirect3DBaseTexture8* tex) {
  rend_trace("rend_set_linear_texture_surface(): %i, %p\r\n", int(stage), static_cast<void*>(tex));
  if (stage >= 4) return;
  if (tex && gRenderStateCache->texture[stage] != tex) {
    IDirect3DDevice8* dev = device();
    if (!dev || dev->SetTexture(stage, tex) < 0)
      d3d_log_printf("  SetTexture() fails when setting a linear texture surface!\r\n");
    gRenderStateCache->texture[stage] = tex;
  }
  // Runs even when the texture was already bound, since the addressing may have changed in
  // between.
  rend_set_texture_address(stage, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
}

void rend_set_material_stage(uint32_t i, const DRAW_MATERIAL& m) {
  if (i >= MATERIAL_STAGES) return;
  // Such a material ignores the textures and addressing in its stage data and shows the second
  // effects buffer instead. The capture switch is cleared once used, so one request saves one
  // picture.
  if (rend_material_words(m).flags & MATERIAL_EFFECTS_BUFFER) {
    if (gCaptureSwitches[CAPTURE_SWITCH_OFFSCREEN]) {
      rend_save_texture(&gEffectsBuffer2, "OffscreenTex");
      gCaptureSwitches[CAPTURE_SWITCH_OFFSCREEN] = 0;
    }
    rend_set_linear_texture_surface(i, gEffectsBuffer2.colourTexture);
    return;
  }
  const Stage s = stageOf(m, i);
  if (!s.known) return;
  rend_set_texture_surface(i, s.texture);
  // With the toggle on, addressing is applied only while bit 0x10 of the tick count is clear:
  // ticks 0 to 15 set it, 16 to 31 leave it.
  if (gCorrectTexAddressing && (!gToggleTexAddressing || !(gTickCount60 & 0x10))) rend_set_texture_address(i, s.u, s.v);
}

void rend_set_shadow_stages(uint32_t first) {
  IDirect3DTexture8* depth = gShadowBuffer.target.depthTexture ? gShadowBuffer.target.depthTexture
                                                               : gShadowBuffer.target.colourTexture;
  const CXBPackedResource& pack = gSystemTextures[0].resource;
  IDirect3DTexture8* ramp = pack.textures && pack.textureCount > 0 ? pack.textures[0] : nullptr;
  // Each light takes two stages, depth then ramp. Starting at stage 1, the first light gets 1 and
  // 2; the second gets 3 for depth, and its ramp at 4 is dropped.
  for (int32_t i = 0; i < gPointLightCount; ++i) {
    const uint32_t stage = first + 2 * uint32_t(i);
    if (stage < 4) rend_set_linear_texture_surface(stage, depth);
    if (stage + 1 < 4) {
      rend_set_texture_surface(stage + 1, ramp);
      rend_set_texture_address(stage + 1, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
    }
  }
}

void rend_set_material_textures(const DRAW_MATERIAL& m) {
  const uint32_t n = stageCount(m);
  for (uint32_t i = 0; i < n; ++i) rend_set_material_stage(i, m);
  uint32_t total = n;
  if (gPointLightCount > 0 && gShadowRenderMode == 2 && (gShadowRole & 4)) {
    rend_set_shadow_stages(n);
    total += 2 * uint32_t(gPointLightCount);
  }
  // Two material stages and two lights make 2 + 4 = 6, recorded as 4.
  gRenderStateCache->activeStageCount = int32_t(total < 4 ? total : 4);
}
