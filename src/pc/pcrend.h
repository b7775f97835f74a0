#pragma once
// The Direct3D back end's device core: start-up and shutdown, the frame, viewports and clears,
// the gamma ramp and the screen globals.
#include <cstdint>

#include "core/platform/vyx/d3dlog.h"
#include "core/platform/vyx/pcwin.h"
#include "host/d3d8.h"
#include "pc/pcpipeset.h"

struct xmathMatrix;

// --- start-up, shutdown ---
// Core reaches the back end through these hooks: the adapter's capabilities for the settings,
// the device for textures from image files, the front buffer for screenshots, and the drawing
// of the failure pages. rend_init installs them first.
void rend_install_core_hooks();
// 0 ok, 1 no Direct3D, 2 no adapter, 3 no usable mode, 4 device creation failed.
int32_t rend_init();
void rend_init_resources();
inline void rend_set_default_states() { rend_init_resources(); }
void rend_shutdown();

// --- the frame ---
void rend_begin_scene();
// Marks the renderer as inside its scene (1) or outside it (0).
void rend_set_scene_flag(int32_t flag);
void rend_end_scene();
void rend_reset_draw_state();
void rend_set_viewport(const D3DVIEWPORT8* viewport);
// The same with the six words of a recorded viewport (x, y, width, height, min z, max z bits).
void rend_set_viewport(const uint32_t viewport[6]);
void rend_clear_viewport(uint32_t flags, uint32_t colour);
void rend_update_gamma_ramp();
void rend_load_system_textures();
void rend_create_prim_vbs();
void rend_release_prim_vbs();
void rend_set_screen_size(uint32_t width, uint32_t height, uint32_t bitsPerPixel);
struct AdapterInfo;
AdapterInfo* rend_get_adapter(int32_t index);
int32_t rend_stub_true();
int32_t rend_present_stub();
// Presents the device once with no rectangles (start-up and still-image screens).
void rend_present();
// Marks that a frame has been recorded, so the next end of scene presents it.
void rend_mark_frame_recorded();
// Copies the front buffer into an A8R8G8B8 image surface and saves it as a BMP file.
void rend_save_front_buffer(const char* fileName);
// The Direct3D device (null before start-up).
IDirect3DDevice8* rend_get_device();
// Device 1 when the device can draw this pass (see pc/pcdevice.h).
uint8_t rend_check_device();
void rend_set_z_enable_and_write(uint32_t zEnable, uint32_t zWrite);


// --- screen and device state ---
// gScreenWidthPixels, gScreenHeightPixels and gPresentCount are the window's (core/platform/vyx/pcwin.h).
extern uint32_t gScreenDepth;
extern uint32_t gScreenWidthCopy, gScreenHeightCopy;
extern D3DVIEWPORT8 gScreenViewport;
extern float gScreenAspect, gAspectCorrection, gFovScale;
extern uint32_t gClearMask;
extern uint32_t gPresentEnable;
extern uint8_t gInScene;
extern uint32_t gDeviceReady;
extern uint32_t gTickCount60;
extern uint8_t gSkipRender;
extern uint32_t gFramesBehind;
extern IDirect3DVertexBuffer8* gPlotTriVB;
extern IDirect3DTexture8* gLShadowTexture;
extern IDirect3DSurface8* gCurrentColourSurface;
extern IDirect3DSurface8* gCurrentDepthSurface;

// --- tweakables and lighting values ---
extern float gScreenXScale, gScreenYScale;
extern uint32_t gDisplayStats, gWireframe, gFoggingPermitted, gCorrectTexAddressing, gToggleTexAddressing;
extern float gMasterLightScale, gAmbientLightScale, gGammaPower, gGammaScale;
extern float gAmbientColour[4];
extern float gLightColourScale[4];

// --- constants ---
extern const float gZeroVector[4];
extern const float gOneVector[4];
extern float gColourConstants[4][4];
extern xmathMatrix gIdentityMatrix;
extern xmathMatrix gHiddenBoneMatrix;

// --- shadow role of the current shader type (the draw state itself: pc/pcdraw.h) ---
extern int32_t gShadowRole;

// The immediate-primitive buffers, one record per frame buffer.
struct VERTEX_BUFFER;
extern VERTEX_BUFFER gTextVB[2], gPrimQuadVB[2], gLine3DVB[2];

// Where the ramp's inputs were when it was last built (-1 before the first build).
struct GammaMemory {
  double power = -1.0, scale = -1.0, gamma = -1.0;
};
extern GammaMemory gGammaMemory;

// A scale value of the renderer that the game-state reset sets back to 1.0.
extern float gRendObjectScale;
