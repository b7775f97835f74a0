// The shadow buffer's record and device objects: filled at device creation, made again after a
// reset, released on loss, both when the video options are applied; the line-shadow buffers of
// the lower shadow detail; the shadow camera that renders into the buffer, and the render-list
// operations that switch the back end between drawing, casting and receiving.
#include "render/shadowbuffer.h"

#include "core/platform/vyx/settings.h"
#include "host/d3dx8math.h"
#include "pc/pcrend.h"
#include "pc/pcrendstate.h"
#include "pc/pcshadertables.h"
#include "render/appresource.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/shadow.h"
#include "render/xbrendlist.h"

SHADOW_BUFFER gShadowBuffer;
SHADOW_CAMERA gShadowCamera;
xmathMatrix gShadowProjectionMatrix{};
VERTEX_BUFFER gLShadowVB[2] = {};
const xmathVector gShadowCameraUp{0.001f, 1.0f, 0.001f};

namespace {
D3DXMATRIX* dx(xmathMatrix* m) { return reinterpret_cast<D3DXMATRIX*>(m->m); }
D3DXVECTOR3 v3(const xmathVector& v) { return {v.x, v.y, v.z}; }
}  // namespace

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

void xbox_shadow_setup_matrices(SHADOW_CAMERA* sc, CAMERA* camera, SHADOW_BUFFER* buffer) {
  if (gShadowDetail != 2) return;
  const SHADOW* p = camera->shadow;
  if (!p) return;
  // The player modes aim at the player's position raised by half a unit; without a player they
  // look along the projector's direction like any other.
  const bool player = (p->flags & SHADOW_PLAYER_MODES) && gPlayerSceneObject;
  xmathVector eye = p->position;
  xmathVector target{p->position.x + p->direction.x, p->position.y + p->direction.y, p->position.z + p->direction.z};
  if (player) {
    const float* m = gPlayerSceneObject->placement[gMatrixBuffer & 1].m;
    target = {m[12], m[13] + 0.5f, m[14]};
    if (p->flags & SHADOW_FOLLOW_PLAYER)
      eye = {target.x - p->direction.x * 20.0f, target.y - p->direction.y * 20.0f, target.z - p->direction.z * 20.0f};
  }
  const D3DXVECTOR3 from = v3(eye), to = v3(target), up = v3(gShadowCameraUp);
  D3DXMatrixLookAtRH(dx(&sc->view), &from, &to, &up);
  const float zn = camera->nearDistance, zf = camera->farDistance;
  if (player && (p->flags & SHADOW_AIM_AT_PLAYER)) {
    D3DXMatrixOrthoRH(dx(&sc->projection), p->cotangent * 40.0f, p->cotangent * 40.0f, zn, zf);
  } else if (player) {
    D3DXMatrixOrthoRH(dx(&sc->projection), 32.0f * p->cotangent, 32.0f * p->cotangent, zn, zf);
  } else {
    D3DXMatrixPerspectiveFovRH(dx(&sc->projection), p->fieldOfView * 3.14159265f / 180.0f, 1.0f, zn, zf);
  }
  D3DXMatrixMultiply(dx(&sc->textureProjection), dx(&sc->view), dx(&sc->projection));
  D3DXMatrixMultiply(dx(&sc->textureProjection), dx(&sc->textureProjection), dx(&buffer->textureMatrix));
  sc->blend = camera->shadowFade;
  sc->shadowFlags = (p == gSpotlight || (p->flags & SHADOW_SEARCH_LIGHT)) ? 0x80u : 0u;
}

void xbox_shadow_casting_start(CAMERA*, const SHADOW_CAMERA* matrices) {
  rend_trace("xbox_shadow_casting_start()\r\n");
  if (gShadowDetail != 2 || !matrices) return;
  rend_set_shadow_render_mode(1);
  rend_set_color_write_enable_flags(15);
  gShadowCamera.view = matrices->view;
  gShadowCamera.projection = matrices->projection;
  gShadowCamera.textureProjection = matrices->textureProjection;
  gShadowCamera.blend = matrices->blend;
  gShadowCamera.shadowFlags = matrices->shadowFlags;
  gShadowCamera.savedColourTarget = gCurrentColourSurface;
  gShadowCamera.savedDepthTarget = gCurrentDepthSurface;
  gShadowCamera.savedTargetFlags = gClearMask;
  gShadowCamera.depthScale = gShadowDepthRange;
  if (!gShadowBuffer.target.colourSurface) {
    // No buffer to cast into (it is remade after a device loss): the casters draw nothing.
    rend_set_color_write_enable_flags(0);
    return;
  }
  rend_begin_shadow_target(&gShadowBuffer);
  // The receivers of this camera read the projection and the blend of its shadow.
  gShadowProjectionMatrix = gShadowCamera.textureProjection;
  gShadowValue = gShadowCamera.blend;
  rend_set_shadow_flags(gShadowCamera.shadowFlags);
  rend_set_view_matrix(&gShadowCamera.view);
  rend_set_proj_matrix(&gShadowCamera.projection);
}

void xbox_shadow_casting_end() {
  rend_trace("xbox_shadow_casting_end()\r\n");
  if (gShadowDetail != 2) return;
  if (gShadowBuffer.target.colourSurface)
    rend_set_render_targets(gShadowCamera.savedColourTarget, gShadowCamera.savedDepthTarget,
                            gShadowCamera.savedTargetFlags);
  RENDER_TARGET& t = gShadowBuffer.target;
  if (t.depthTexture && t.depthSurface) {
    t.depthSurface->Release();
    t.depthSurface = nullptr;
  }
  rend_set_shadow_render_mode(0);
  rend_set_color_write_enable_flags(gDefaultRenderStates.colourWriteMask);
}

void xbox_shadow_receive(int32_t on) {
  rend_trace("xbox_shadow_receive()\r\n");
  if (gShadowDetail != 2) return;
  rend_set_shadow_render_mode(on ? 2 : 0);
}

void xbox_shadow_process_end() {
  rend_trace("xbox_shadow_process_end()\r\n");
  if (gShadowDetail != 2) return;
  rend_set_shadow_render_mode(0);
  if (gShadowBuffer.target.depthTexture) rend_invalidate_texture_surface(gShadowBuffer.target.depthTexture);
}

// The shadows of the buffer fall on their receivers as each is drawn, so the frame's end has no
// full-screen shadow pass to draw.
void xbox_shadow_full_screen_pass() {}
