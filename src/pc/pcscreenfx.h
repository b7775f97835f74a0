#pragma once
// Full-screen effects: the two screen-sized effects buffers the scene is drawn into on hardware
// that supports them (with the copy passes between them and to the back buffer), and, without
// them, the basic effects texture of the layered feral copy and a 512 x 512 off-screen target.
#include <cstdint>

#include "host/d3d8.h"
#include "pc/pcrendtarget.h"
#include "render/xbprim.h"

// A texture size and the texture coordinates that show the screen copy held in it.
struct SCREENFX_COORDS {
  uint32_t textureWidth = 0, textureHeight = 0;
  float uMin = 0, uMax = 0, vMin = 0, vMax = 0;
};
// Set A: quads showing the screen copy (also read by the particle screen effects); set B:
// quads showing gEffectsBuffer2 (off-screen cameras).
extern SCREENFX_COORDS gScreenFxCoordsA, gScreenFxCoordsB;

extern RENDER_TARGET gEffectsBuffer, gEffectsBuffer2;
extern RENDER_TARGET* gEffectsTarget;  // the target the scene is drawn into
extern IDirect3DTexture8* gBasicEffectsTexture;
extern IDirect3DSurface8* gBasicEffectsSurface;
// Clip-space left, right, top, bottom of the copy quads.
extern float gScreenFxQuad[4];

// The screen-effect values the particle effects write and these passes read.
struct SCREENFX_VALUES {
  float strengthScale = 1.0f;
  float feralStrength = 0.0f;  // the senses view's strength, written each frame
  float layerSpread = 0.4f;
  float layerWeight = 0.25f;
  float zoomPulse = 1.0f;  // raised by the screen effects, decays here
  uint8_t tint[3] = {0xFF, 0xA0, 0xA0};
  uint8_t sensesTint[3] = {55, 37, 0};
  float offset[8] = {};
  float weight[8] = {};
  float roomEffectValue = 1.0f;  // the room's screen-effect value (stealth tint strength)
  float sensesBlend = 0.0f;
  float tintAngle = 0.0f;
  uint32_t lastFrame = 0xFFFFFFFF;  // world frame of the last per-frame update
};
extern SCREENFX_VALUES gScreenFxValues;

// A vertex of the copy quads: the 44-byte immediate format (position, normal, colour, two pairs).
using SCREENFX_VERTEX = PRIM_VERTEX;

// Where the recording functions put what they record: by default the frame's render lists and
// its dynamic vertex buffer (gPrimVertexBuffer); tests install their own. With a recorder of
// null entries nothing is recorded.
using SCREENFX_CALL = void (*)(const uint64_t* args);
constexpr uint32_t SCREENFX_NO_VERTICES = 0xFFFFFFFFu;
struct SCREENFX_RECORDER {
  // Appends vertices to the frame's dynamic buffer; returns the index of the first, or
  // SCREENFX_NO_VERTICES when there is no buffer to write (the call is then not recorded).
  uint32_t (*vertices)(const SCREENFX_VERTEX* v, uint32_t count) = nullptr;
  // Appends a call of fn with its argument words to the main list (sub false) or the
  // sub-routine list.
  void (*call)(bool sub, SCREENFX_CALL fn, const uint64_t* args, uint32_t count) = nullptr;
};
void pcscreenfx_set_recorder(const SCREENFX_RECORDER& recorder);
void pcscreenfx_use_render_lists();  // back to the default recorder and draw buffer
// The vertex buffer the executed passes draw from: by default the dynamic buffer of the list
// being executed (gRenderListT1VB[gRenderList]).
struct VERTEX_BUFFER;
void pcscreenfx_set_draw_buffer(const VERTEX_BUFFER* (*source)());
// Where the buffered feral pass focuses: the player's position and the camera's screen matrix;
// false when there is none (the focus is then the screen centre). By default the player's scene
// object and the current camera of the previous frame block; null restores that.
struct xmathVector;
struct xmathMatrix;
void pcscreenfx_set_focus_source(bool (*source)(xmathVector* position, xmathMatrix* screen));

// --- lifecycle ---
void pcscreenfx_init();
void pcscreenfx_create_buffers();
void pcscreenfx_release_buffers();
void pcscreenfx_recreate_buffers();
RENDER_TARGET* pcscreenfx_get_current_target();
// The coordinate set for a screen copy held in a texture of the next powers of two of w x h.
SCREENFX_COORDS pcscreenfx_coords_for(uint32_t width, uint32_t height);

// --- recording ---
void pcscreenfx_copy_effects_to_effects(RENDER_TARGET* source, RENDER_TARGET* destination, int32_t mode,
                                        uint32_t colour, bool subList);
void pcscreenfx_copy_effects_to_effects_main(RENDER_TARGET* source, RENDER_TARGET* destination, int32_t mode,
                                             uint32_t colour);
void pcscreenfx_copy_effects_to_backbuffer(RENDER_TARGET* source, int32_t mode, uint32_t colour);
void pcscreenfx_flush_to_backbuffer();
void pcscreenfx_cmd_nop();
void pcscreenfx_cmd_nop(RENDER_TARGET* target);  // recorded after a full-screen quad

// --- executed from the render list ---
void pcscreenfx_effects_to_effects(RENDER_TARGET* source, RENDER_TARGET* destination, int32_t mode,
                                   uint32_t first, uint32_t count, uint32_t colour);
void pcscreenfx_effects_to_backbuffer(RENDER_TARGET* source, int32_t mode, uint32_t first, uint32_t count,
                                      uint32_t colour);
void pcscreenfx_basic_feral_effect(uint32_t first, int32_t layers);

// --- camera passes ---
void pcscreenfx_feral_pass();
void pcscreenfx_stealth_pass();
void pcscreenfx_zoom_pass();
void pcscreenfx_reset_target();
// The same two passes under the world pass's names: mode 6 and mode 7 (and every other mode).
void pcscreenfx_senses_view();
void pcscreenfx_select_backbuffer();

// The quads of the basic feral effect, quarter by quarter (top left, top right, bottom right,
// bottom left): a fan quad then layers - 1 quads as triangle lists; 4 + 6 x (layers - 1)
// vertices a quarter. Empty for fewer than 1 layer.
void pcscreenfx_basic_feral_vertices(int32_t layers, SCREENFX_VERTEX* out, uint32_t* count);
// The stealth tint for a room's screen-effect value: always finite, each channel 0..255.
uint32_t pcscreenfx_stealth_colour(float roomValue);
// The buffered feral layers' offsets and weights for a layer count (1..8).
void pcscreenfx_feral_layers(int32_t layers, float* offsets, float* weights);

// Capture switches (nothing in the game sets them).
extern uint8_t gScreenFxCaptureEffects, gScreenFxCaptureStealth, gScreenFxCaptureFeral;
