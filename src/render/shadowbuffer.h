#pragma once
// The shadow buffer: the one 512 x 512 depth texture the caster pass renders into, its record,
// the shadow camera that renders into it, and the device objects that go with it (made at device
// creation and restore, released on loss and release). When the buffer cannot be made the shadow
// detail drops to 1, and the line-shadow vertex buffers of the blob shadows are made instead.
#include <cstdint>

#include "core/xmath.h"
#include "pc/pcrendtarget.h"

struct VERTEX_BUFFER;
struct CAMERA;

// The camera that renders into the shadow buffer. One is built per casting camera while a frame
// is recorded (in the frame's heap); its casting start copies it into gShadowCamera, which the
// receivers of that camera then read.
struct SHADOW_CAMERA {
  xmathMatrix view{};
  xmathMatrix projection{};
  xmathMatrix textureProjection{};  // view x projection x the buffer's texture matrix
  float blend = 1.0f;               // the camera's shadow blend when it was recorded
  uint32_t savedTargetFlags = 0;
  float depthScale = 0;
  IDirect3DSurface8* savedColourTarget = nullptr;
  IDirect3DSurface8* savedDepthTarget = nullptr;
  uint32_t shadowFlags = 0;  // the back end's shadow flags while it draws: 0x80 for the search light
};
// The shadow camera's up vector, tilted a little so a projector pointing straight down still has
// a defined view.
extern const xmathVector gShadowCameraUp;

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
// Builds the shadow camera of the camera's effective projector (at shadow detail 2 only).
void xbox_shadow_setup_matrices(SHADOW_CAMERA* shadowCamera, CAMERA* camera, SHADOW_BUFFER* buffer);

// Render-list operations; each does nothing below shadow detail 2. Casting start makes the
// buffer the target with the recorded shadow camera's matrices; casting end puts the saved
// targets back; receive (2 before a receiver, 0 after it) switches receiving on and off; process
// end, after a camera's pass, unbinds the buffer from every stage.
void xbox_shadow_casting_start(CAMERA* camera, const SHADOW_CAMERA* matrices);
void xbox_shadow_casting_end();
void xbox_shadow_receive(int32_t on);
void xbox_shadow_process_end();
