#pragma once
// The shadow buffer: the one 512 x 512 depth texture the caster pass renders into, its record,
// the shadow camera that renders into it, and the device objects that go with it (made at device
// creation and restore, released on loss and release). When the buffer cannot be made the shadow
// detail drops to 1, and the line-shadow vertex buffers of the blob shadows are made instead.
#include <cstdint>

#include "core/xmath.h"
#include "pc/pcrendtarget.h"

struct VERTEX_BUFFER;

struct SHADOW_CAMERA {
  xmathMatrix view{};
  xmathMatrix projection{};
  xmathMatrix textureProjection{};
  float blend = 1.0f;
  uint32_t savedTargetFlags = 0;
  float depthScale = 0;
  IDirect3DSurface8* savedColourTarget = nullptr;
  IDirect3DSurface8* savedDepthTarget = nullptr;
};

// Each line-shadow vertex buffer holds the whole pool of line shadows, six vertices each.
constexpr uint32_t SHADOW_LINE_SHADOWS = 128;
constexpr uint32_t SHADOW_LINE_SHADOW_VERTICES = SHADOW_LINE_SHADOWS * 6;

extern SHADOW_BUFFER gShadowBuffer;
extern SHADOW_CAMERA gShadowCamera;
extern xmathMatrix gShadowProjectionMatrix;  // the texture projection of the shadow being cast
extern VERTEX_BUFFER gLShadowVB[2];          // "LShadow VB", one per render-list index

void xbox_shadow_init_buffer(SHADOW_BUFFER* buffer, uint32_t width, uint32_t height);
void xbox_shadow_init_camera(SHADOW_CAMERA* camera);
void xbox_shadow_create_resources();
void xbox_shadow_restore_resources();
void xbox_shadow_release_resources();
void xbox_shadow_reset_resources();
