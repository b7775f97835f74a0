#pragma once
// Render-state and transform setters. Each setter compares with the render-state cache and
// only talks to the device for a changed value; a failed device call is logged and the cache
// still takes the new value. Transforms go to the installed pipeline's slots.
#include <cstdint>

#include "host/d3d8.h"

struct xmathMatrix;

struct RENDER_STATE_CACHE {
  struct Address {
    uint32_t u, v;
  } stage[4];
  IDirect3DBaseTexture8* texture[4];
  int32_t activeStageCount;
  IDirect3DVertexBuffer8* streamBuffer[4];
  uint32_t indexBaseVertex;
  IDirect3DIndexBuffer8* indexBuffer;
  int32_t finalBlendKind;
  uint32_t cullMode;
  uint32_t zEnable;
  uint32_t zWriteEnable;
  uint32_t alphaBlendEnable;
  uint32_t sourceBlend;
  uint32_t blendOperation;
  uint32_t destinationBlend;
  uint32_t alphaTestEnable;
  uint32_t alphaFunction;
  uint32_t alphaReference;
  uint32_t specularEnable;
  uint32_t zBias;
  uint32_t colourWriteMask;
  uint32_t fogEnable;
  uint32_t fogColour;
  float fogStart;
  float fogEnd;
  float fogDensity;
  uint32_t edgeAntialias;
};

extern RENDER_STATE_CACHE* gRenderStateCache;
extern RENDER_STATE_CACHE gRenderStateCacheRecord;
extern RENDER_STATE_CACHE gDefaultRenderStates;

constexpr uint32_t FOG_OVERRIDE_NONE = 0xCCCCCCCC;
extern uint32_t gFogOverride;
extern uint32_t gSavedFogColour;
extern int32_t gFinalBlendOverride;
extern uint32_t gModulateColour;
extern uint8_t gColourConstantsDirty;
extern const xmathMatrix* gWorldMatrix;
extern const xmathMatrix* gViewMatrix;
extern const xmathMatrix* gProjMatrix;
extern xmathMatrix gViewProjMatrix;
extern int32_t gDirLightCount;
extern int32_t gPointLightCount;
extern const void* gDirLightDirections;
extern const void* gDirLightColours;
extern const float* gLightColourOverride;
extern const float* gMaterialColour;
// The colour gMaterialColour holds when none is set: white, full alpha. A scene starts with it.
extern const float gDefaultMaterialColour[4];
extern int32_t gShadowRenderMode;
extern uint32_t gShadowFlags;
extern int32_t gSceneFlag;
extern uint32_t gMarkedPrimCount;

void rend_reset_render_states(RENDER_STATE_CACHE* cache);
void rend_apply_render_states(RENDER_STATE_CACHE* cache);

void rend_set_cull_mode(uint32_t mode);
void rend_set_z_enable(uint32_t flag);
void rend_set_z_write_enable(uint32_t flag);
void rend_set_alpha_test(uint32_t flag);
void rend_set_alpha_test_func(uint32_t function, uint32_t reference);
void rend_set_alpha_blend(uint32_t enable, uint32_t source, uint32_t operation, uint32_t destination);
void rend_set_specular_enable(uint32_t flag);
void rend_set_z_bias(uint32_t value);
void rend_set_color_write_enable_flags(uint32_t mask);
void rend_set_fog_enable(uint32_t flag);
void rend_set_fog_color(uint32_t colour);
// Floats passed as their bits, as render lists hold them.
void rend_set_fog_attributes(uint32_t start, uint32_t end, uint32_t density);
void set_fog_overide(uint32_t colour);
void rend_push_fog_color(uint32_t colour);
void rend_pop_fog_color();
void rend_set_final_blend(int32_t kind);
void rend_set_final_blend_override(int32_t kind);

void rend_set_material_colour(const float* colour);
void rend_set_light_colour_override(const float* colour);
void rend_set_light_data(const void* directions, const void* colours);
// The light set-up of the next object drawn, as a render-list command: the four directions as
// the columns of one matrix, one colour row (r, g, b, 255) per light in the other. The matrices
// live in the frame's heap, so the pointers stay good until the list has been executed.
struct xmathMatrix;
void rend_set_object_lights(const xmathMatrix* directions, const xmathMatrix* colours);
void rend_set_ambient_light(const float* colour);
void rend_set_lights(int32_t directionalCount, int32_t pointCount, uint32_t word1, uint32_t word2);
void rend_set_modulate_colour(uint32_t colour);
void rend_set_shadow_render_mode(int32_t mode);
void rend_set_shadow_flags(uint32_t flags);
void rend_set_scene_flag(int32_t value);
void rend_count_marked_prims(uint32_t flag);
void rend_set_vertex_shader_constant(int32_t reg, const void* data, uint32_t count);
void rend_set_pixel_shader_constant(int32_t reg, const void* data, uint32_t count);

void rend_set_world_transform(const xmathMatrix* m);
void rend_calc_and_set_world_view_proj_transform(const xmathMatrix* m);
void rend_set_world_view_proj_transform(const xmathMatrix* m);
void rend_set_view_matrix(const xmathMatrix* m);
void rend_set_proj_matrix(const xmathMatrix* m);
void rend_calc_and_set_view_proj_transform();
void rend_set_view_proj_transform();
void rend_calc_and_set_temp_view_proj_transform(const xmathMatrix* m);
void rend_set_temp_view_proj_transform(const xmathMatrix* m);
void rend_set_curr_proj_transform();
void rend_load_view_proj(const xmathMatrix* m);
// out = a x b (row vectors: a is applied first); out may be either input.
void rend_multiply_matrix(xmathMatrix* out, const xmathMatrix* a, const xmathMatrix* b);

// Unbinds a texture from every stage that holds it and puts those stages back to wrap addressing.
void rend_invalidate_texture_surface(IDirect3DBaseTexture8* texture);
void rend_invalidate_texture_surface(IDirect3DTexture8* texture);

// The trace hook: receives each renderer operation's text when set (pointers as %p).
using RendTraceHook = void (*)(const char* text);
void rend_set_trace_hook(RendTraceHook hook);
void rend_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The pipeline slots by number.
enum : int32_t {
  PIPE_CREATE = 0, PIPE_RELEASE = 1, PIPE_DEFAULT_STATES = 2, PIPE_PIXEL_SHADER = 3, PIPE_SHADER = 4,
  PIPE_WORLD = 5, PIPE_VIEW = 6, PIPE_PROJECTION = 7, PIPE_WORLD_VIEW_PROJ = 8, PIPE_VIEW_PROJ = 9,
  PIPE_BONE = 10, PIPE_LIGHTS = 11,
};
void rend_pipeline_call(int32_t slot);
void rend_pipeline_matrix(int32_t slot, const xmathMatrix* m);
