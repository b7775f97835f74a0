#pragma once
// Render targets: the back buffer with its depth surface, shadow buffers (a render-target
// texture with a depth texture) and effects targets; switching between them; shadow passes.
#include <cstdint>

#include "core/xmath.h"
#include "host/d3d8.h"

struct RENDER_TARGET {
  int32_t type = 0;  // 0 main, 1 shadow buffer, 2 effects target
  uint32_t clearFlags = 0;
  uint32_t textureWidth = 0, textureHeight = 0;
  uint32_t width = 0, height = 0;  // as asked for
  float halfTexelU = 0, halfTexelV = 0;
  float uScale = 0, vScale = 0;
  IDirect3DTexture8* colourTexture = nullptr;
  IDirect3DSurface8* colourSurface = nullptr;
  IDirect3DTexture8* depthTexture = nullptr;
  IDirect3DSurface8* depthSurface = nullptr;
};

// The shadow code's record; this part uses its size, its pass viewport and its target. The
// texture matrix maps projected coordinates into the buffer's texture space.
struct SHADOW_BUFFER {
  uint32_t width = 512, height = 512;
  D3DVIEWPORT8 viewport{0, 0, 512, 512, 0.0f, 1.0f};
  xmathMatrix textureMatrix{};
  RENDER_TARGET target;
};

extern RENDER_TARGET gMainTarget;
extern float gShadowDepthRange;

bool rend_create_render_target(RENDER_TARGET* rt, int32_t type, uint32_t width, uint32_t height);
void rend_create_main_target(RENDER_TARGET* rt);
void rend_release_render_target(RENDER_TARGET* rt);
// flags 0xFFFFFFFF (-1) keeps gClearMask.
void rend_set_render_targets(IDirect3DSurface8* colour, IDirect3DSurface8* depth, uint32_t flags);
void rend_restore_render_targets();
void rend_shadow_buffer_create(SHADOW_BUFFER* sb);
void rend_shadow_buffer_release(SHADOW_BUFFER* sb);
void rend_begin_shadow_target(SHADOW_BUFFER* sb);
