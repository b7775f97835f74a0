// Render-target records: the main target, shadow buffers and effects targets, switching the
// device between them, and the start of a shadow pass.
#include "pc/pcrendtarget.h"

#include <cmath>

#include "pc/pcneeds.h"
#include "pc/pcrend.h"
#include "pc/pcrendlog.h"
#include "pc/pcrendstate.h"
#include "pc/pcrendutil.h"

// Builds, binds and frees RENDER_TARGET records for the device of gCurrentAdapter. Creation sorts
// by type, works out the texture size and scale, makes the surfaces and then derives the clear
// flags from the depth format it finds. Binding a record passes those flags into gClearMask, which
// the clear at the start of a shadow pass reads back. A record must be released before it can be
// built again with another size. Failed device calls are logged and reported through the return
// value, and shadow creation answers them by lowering gShadowDetail.
RENDER_TARGET gMainTarget;
// Highest value the shadow depth texture can store, 2^bits - 1; it stays 0 until a record with a
// depth texture has been built.
float gShadowDepthRange = 0.0f;

namespace {
// Null while no adapter is current, so callers test the result before using it.
IDirect3DDevice8* device() { return gCurrentAdapter ? gCurrentAdapter->device : nullptr; }

// Smallest power of two not below v: 640 gives 1024, 512 stays 512 and 0 gives 1. Expects v of at
// most 2^31, the largest power p can hold.
uint32_t next_pow2(uint32_t v) {
  uint32_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Returns true on failure, so creation steps can be chained with else-if and stop at the first one
// that fails. The result is kept in gD3DResult either way.
bool failed(HRESULT hr, const char* text) {
  gD3DResult = hr;
  if (!d3d_check_result(hr)) return false;
  d3d_log_printf("%s", text);
  return true;
}
}  // namespace

// Returns false when a step fails but leaves in the record whatever was made before it; the caller
// releases that, as rend_shadow_buffer_create() does.
bool rend_create_render_target(RENDER_TARGET* rt, int32_t type, uint32_t w, uint32_t h) {
  // One live pointer is enough to count the record as built. Going on would overwrite references
  // that still have to be released.
  if (rt->colourTexture || rt->colourSurface || rt->depthTexture || rt->depthSurface) return true;
  rt->type = type;
  IDirect3DDevice8* dev = device();
  DisplayModeInfo* mode = gCurrentAdapter ? gCurrentAdapter->currentMode : nullptr;
  bool ok = true;
  if (!dev || !mode) return false;
  if (type == 0) {
    // The main target ignores w and h: the size comes from the current mode by way of the screen
    // globals.
    rend_set_screen_size(mode->width, mode->height, mode->bitsPerPixel);
    rt->textureWidth = rt->width = gScreenWidthPixels;
    rt->textureHeight = rt->height = gScreenHeightPixels;
    rt->halfTexelU = rt->halfTexelV = 0.0f;
    rt->uScale = rt->vScale = 1.0f;
    // Direct3D adds a reference to the surfaces it hands out here, so the main target is released
    // like the others. The depth surface is fetched even if the colour surface fails.
    if (failed(dev->GetRenderTarget(&rt->colourSurface), "  Error getting main render target surface.\r\n")) ok = false;
    if (failed(dev->GetDepthStencilSurface(&rt->depthSurface), "  Error getting main depth surface.\r\n")) ok = false;
  } else if (type == 1 || type == 2) {
    rt->width = w;
    rt->height = h;
    // The texture is rounded up and the picture fills its top left part. For 640x480 the texture
    // is 1024x512, uScale is 0.625, vScale is 0.9375 and halfTexelU is 0.5/1024.
    rt->textureWidth = next_pow2(w);
    rt->textureHeight = next_pow2(h);
    rt->halfTexelU = 0.5f / float(rt->textureWidth);
    rt->halfTexelV = 0.5f / float(rt->textureHeight);
    rt->uScale = float(w) / float(rt->textureWidth);
    rt->vScale = float(h) / float(rt->textureHeight);
    if (type == 1) {
      // Depth formats are listed in table order, so the last one is the latest in kDepthFormats.
      // Texture formats are listed in reverse, so the last renderable one is the earliest in
      // kTextureFormats. Either may be null.
      FormatInfo* depthFormat = mode->GetLastDepthTexture();
      FormatInfo* colourFormat = mode->GetLastTexRender();
      if (!depthFormat || !colourFormat) {
        d3d_log_printf("ERROR!  Trying to create shadow buffers when they aren't supported!\r\n");
        ok = false;
      } else if (failed(dev->CreateTexture(rt->textureWidth, rt->textureHeight, 1, D3DUSAGE_RENDERTARGET,
                                           colourFormat->format, D3DPOOL_DEFAULT, &rt->colourTexture),
                        "  Error creating shadow buffer render target texture.\r\n")) {
        ok = false;
      } else if (failed(rt->colourTexture->GetSurfaceLevel(0, &rt->colourSurface),
                        "  Error obtaining shadow buffer render target surface.\r\n")) {
        ok = false;
      } else if (failed(dev->CreateTexture(rt->textureWidth, rt->textureHeight, 1, D3DUSAGE_DEPTHSTENCIL,
                                           depthFormat->format, D3DPOOL_DEFAULT, &rt->depthTexture),
                        "  Error creating shadow buffer depth texture.\r\n")) {
        ok = false;
      }
    } else {
      // The depth surface made below has the rounded texture size, not w x h, because Direct3D
      // wants depth at least as large as the colour surface.
      D3DFORMAT colour = mode->effectsFormat ? mode->effectsFormat->format : D3DFMT_A8R8G8B8;
      if (failed(dev->CreateTexture(rt->textureWidth, rt->textureHeight, 1, D3DUSAGE_RENDERTARGET, colour,
                                    D3DPOOL_DEFAULT, &rt->colourTexture),
                 "  Failure creating effects target texture!")) {
        ok = false;
      } else if (failed(rt->colourTexture->GetSurfaceLevel(0, &rt->colourSurface),
                        "  Failure getting effects target surface!")) {
        ok = false;
      } else if (failed(dev->CreateDepthStencilSurface(rt->textureWidth, rt->textureHeight,
                                                       gCurrentAdapter->presentParams.AutoDepthStencilFormat,
                                                       D3DMULTISAMPLE_NONE, &rt->depthSurface),
                        "  Failure creating single effects depth surface!")) {
        ok = false;
      }
    }
  } else {
    d3d_log_printf("rend_create_render_target(): Invalid target type given: %i\r\n", type);
    return false;
  }
  // Clear flags from the depth surface's format, else from the depth texture's level 0.
  rt->clearFlags = 1;
  // A shadow buffer has no depth surface yet at this point, so its format is read from the
  // texture. This also runs after a failed step, with whatever depth exists.
  D3DSURFACE_DESC desc{};
  bool haveDepth = false;
  if (rt->depthSurface) haveDepth = rt->depthSurface->GetDesc(&desc) == 0;
  else if (rt->depthTexture) haveDepth = rt->depthTexture->GetLevelDesc(0, &desc) == 0;
  if (haveDepth) {
    // The bits are those of Direct3D's Clear(): 1 target, 2 depth, 4 stencil. D24S8 ends with 7,
    // D16 with 3.
    if (GetDepthBits(desc.Format)) rt->clearFlags |= 2;
    if (GetStencilBits(desc.Format)) rt->clearFlags |= 4;
    // With 16 depth bits this is 65535. The 24-bit value, 16777215, still fits a float exactly.
    if (rt->depthTexture) gShadowDepthRange = float(std::ldexp(1.0, GetDepthBits(desc.Format)) - 1.0);
  }
  return ok;
}

void rend_create_main_target(RENDER_TARGET* rt) { rend_create_render_target(rt, 0, gScreenWidthPixels, gScreenHeightPixels); }

// Pointers are cleared as they go, so a second call does nothing and the record can be built
// again. Sizes, type and clear flags keep their old values.
void rend_release_render_target(RENDER_TARGET* rt) {
  if (rt->colourSurface) {
    rt->colourSurface->Release();
    rt->colourSurface = nullptr;
  }
  if (rt->colourTexture) {
    // Texture stages may still hold the texture, so it is unbound before this reference is
    // dropped.
    rend_invalidate_texture_surface(rt->colourTexture);
    rt->colourTexture->Release();
    rt->colourTexture = nullptr;
  }
  if (rt->depthSurface) {
    rt->depthSurface->Release();
    rt->depthSurface = nullptr;
  }
  if (rt->depthTexture) {
    rend_invalidate_texture_surface(rt->depthTexture);
    rt->depthTexture->Release();
    rt->depthTexture = nullptr;
  }
}

// The current-surface globals and the mask take the new values even if there is no device or the
// device call fails.
void rend_set_render_targets(IDirect3DSurface8* colour, IDirect3DSurface8* depth, uint32_t flags) {
  rend_trace("rend_set_render_targets(): %p, %p\r\n", static_cast<void*>(colour), static_cast<void*>(depth));
  if (IDirect3DDevice8* dev = device()) failed(dev->SetRenderTarget(colour, depth), "  SetRenderTarget() fails!\r\n");
  gCurrentColourSurface = colour;
  gCurrentDepthSurface = depth;
  if (flags != 0xFFFFFFFFu) gClearMask = flags;
}

// The viewport comes second because Direct3D resets it to the whole surface when the render target
// changes.
void rend_restore_render_targets() {
  rend_trace("rend_restore_render_targets()\r\n");
  rend_set_render_targets(gMainTarget.colourSurface, gMainTarget.depthSurface, gMainTarget.clearFlags);
  rend_set_viewport(&gScreenViewport);
}

// Reports failure through gShadowDetail rather than a return value. A missing mode counts as
// missing support, and a buffer that already has its colour surface is left alone.
void rend_shadow_buffer_create(SHADOW_BUFFER* sb) {
  if (sb->target.colourSurface) return;
  DisplayModeInfo* mode = gCurrentAdapter ? gCurrentAdapter->currentMode : nullptr;
  if (!mode || !mode->SupportsDepthTextures()) {
    d3d_log_printf("rend_shadow_buffer_create(): disabling high detail shadows (no depth texture support)\r\n");
    gShadowDetail = 1;
    return;
  }
  if (!rend_create_render_target(&sb->target, 1, sb->width, sb->height)) {
    d3d_log_printf("rend_shadow_buffer_create(): disabling high detail shadows (shadow buffer create fails)\r\n");
    // What was made before the failing step goes now; the shadow code keeps simple shadows.
    rend_release_render_target(&sb->target);
    gShadowDetail = 1;
  }
}

void rend_shadow_buffer_release(SHADOW_BUFFER* sb) { rend_release_render_target(&sb->target); }

// Expects a buffer that rend_shadow_buffer_create() has built. Afterwards the shadow surfaces stay
// bound until rend_restore_render_targets() is called.
void rend_begin_shadow_target(SHADOW_BUFFER* sb) {
  RENDER_TARGET& rt = sb->target;
  if (rt.depthTexture) {
    // The level is asked for again on each pass; the reference of the previous pass goes first.
    if (rt.depthSurface) {
      rt.depthSurface->Release();
      rt.depthSurface = nullptr;
    }
    failed(rt.depthTexture->GetSurfaceLevel(0, &rt.depthSurface),
           "  GetSurfaceLevel() fails for shadow buffer depth surface!\r\n");
  }
  rend_set_render_targets(rt.colourSurface, rt.depthSurface, rt.clearFlags);
  rend_set_viewport(&sb->viewport);
  // Clear() without rectangles is confined to the viewport, so target and viewport must be set
  // first. The colour goes to white and depth to 1.0, the far end; the mask was set from this
  // record's flags just above.
  if (IDirect3DDevice8* dev = device())
    failed(dev->Clear(0, nullptr, gClearMask & 7, 0xFFFFFFFF, 1.0f, 0), "  Clear() fials for shadow target!\r\n");
}
