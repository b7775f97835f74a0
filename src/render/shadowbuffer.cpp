// The shadow buffer's record and device objects: filled at device creation, made again after a
// reset, released on loss, both when the video options are applied; the line-shadow buffers of
// the lower shadow detail.
#include "render/shadowbuffer.h"

#include "core/platform/vyx/settings.h"
#include "pc/pcrend.h"
#include "render/appresource.h"

SHADOW_BUFFER gShadowBuffer;
SHADOW_CAMERA gShadowCamera;
xmathMatrix gShadowProjectionMatrix{};
VERTEX_BUFFER gLShadowVB[2] = {};

void xbox_shadow_init_buffer(SHADOW_BUFFER* b, uint32_t width, uint32_t height) {
  b->width = width;
  b->height = height;
  b->viewport = D3DVIEWPORT8{0, 0, width, height, 0.0f, 1.0f};
  const float half = 0.5f + 0.5f / float(width);
  b->textureMatrix = xmathMatrix{{0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1.0f, 0, half, 0.5f + 0.5f / float(height), 0, 1}};
}

void xbox_shadow_init_camera(SHADOW_CAMERA* c) { c->blend = 1.0f; }

void xbox_shadow_create_resources() {
  xbox_shadow_init_buffer(&gShadowBuffer, 512, 512);
  xbox_shadow_init_camera(&gShadowCamera);
  xbox_shadow_restore_resources();
}

void xbox_shadow_restore_resources() {
  if (gShadowDetail == 2) {
    rend_shadow_buffer_create(&gShadowBuffer);
    gShadowBuffer.textureMatrix.m[10] = gShadowDepthRange;
    if (gShadowDetail == 2) return;
  }
  if (gShadowDetail == 1) {
    for (VERTEX_BUFFER& vb : gLShadowVB) {
      // A buffer made before (a restore without a release) goes first rather than leaking.
      release_VB(&vb);
      setup_dynamic_VB(&vb, SHADOW_LINE_SHADOW_VERTICES, 0x143);
    }
  }
}

void xbox_shadow_release_resources() {
  rend_shadow_buffer_release(&gShadowBuffer);
  release_VB(&gLShadowVB[1]);
}

void xbox_shadow_reset_resources() {
  xbox_shadow_release_resources();
  xbox_shadow_restore_resources();
  gSkipRender = 1;
}
