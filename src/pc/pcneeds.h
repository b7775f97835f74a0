#pragma once
// What the Direct3D back end reads or calls of modules that are not built yet. Each name moves
// to its owner's header when that module lands; until then the definitions are recording
// placeholders in the owner's pending.cpp.
#include <cstdint>

// --- settings file: core/platform/vyx/settings.h ---
#include "core/platform/vyx/settings.h"
#include "pc/pcpipeset.h"

// --- window and platform (the window itself: core/platform/vyx/pcwin.h) ---
struct HostWindow;
// Image-file textures and the mouse cursor texture.
#include "core/platform/vyx/pcservices.h"

// --- render lists, primitives, shadows, resources, text (subsystem 2) ---
#include "render/text.h"  // textGetLanguage
struct VERTEX_BUFFER;
extern VERTEX_BUFFER gLShadowVB[2];  // made by the shadow code, released with the renderer's own
extern VERTEX_BUFFER gRenderListT1VB[2], gRenderListT2VB[2];  // the render lists' dynamic buffers
struct xmathMatrix;
struct SHADOW_BUFFER;
extern xmathMatrix gShadowProjectionMatrix;  // the shadow code's projection of the shadow being cast
extern SHADOW_BUFFER gShadowBuffer;          // the shadow code's shadow-buffer record
void xbox_trace_step(const char* format, ...);  // trace hook for render steps; writes nothing
void xbprim_create_dynamic_VBs();   // "RenderList T1 VB" 57344 and "RenderList T2 VB" 1024 vertices a frame buffer
void xbprim_release_dynamic_VBs();
void xbox_shadow_create_resources();
void xbox_shadow_release_resources();
void xbox_shadow_restore_resources();
#include "render/renderxbox.h"  // xbox_draw_streaming_icon
#include "core/gamestate.h"  // gLevelGroupBusy
void xbresource_release_device_objects();   // device objects of every packed resource in use
void xbresource_restore_device_objects();
// The renderer's two system texture packs (pcrender.cpp).
class Texture_Palette;
extern Texture_Palette gSystemTextures[2];
extern uint8_t gSystemTexturesLoaded[2];
void rend_release_system_textures();  // the second pack is loaded unless the language is 2 or 4

// --- later parts of this back end (drawing, shaders, movies, screen effects, skinning) ---
void rend_clear_draw_stats();
void shaders_forget_state();
void pcscreenfx_init();
void pcscreenfx_create_buffers();
void pcscreenfx_release_buffers();
#include "pc/binkmovie.h"  // the movie frame's resources
