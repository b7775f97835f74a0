#pragma once
// Effect primitives: effect lights (a point light that fades out over its life), hemispheres (a
// textured dome, flat ring or swirling column drawn as triangle strips around a matrix) and tori
// (a textured ring or part of one, the visible body of a shockwave). Each kind keeps its records
// in its own list, newest first, and names them through a handle table ("fxlight_handles" of 32,
// "hemisphere_handles" and "torus_handles" of 256). The main loop steps them once a frame
// (hemispheres, tori, effect lights); the world pass draws hemispheres and tori per camera. A
// record whose flags have bit 31 is dead: the next step frees it. Operations on a stale or zero
// handle do nothing. A full table drops the new primitive with a "WARNING - dropping ..." line
// in the debug output and answers 0. Main thread only.
#include <cstdint>

#include "core/xmath.h"
#include "render/sceneneeds.h"  // NOISE_CHANNEL

struct CAMERA;
struct LIGHT;
struct SCENE;
struct SCENE_OBJECT;

constexpr uint32_t FXPRIM_VISIBLE = 0x10000;
constexpr uint32_t FXPRIM_FADING = 0x20000;
constexpr uint32_t FXPRIM_DEAD = 0x80000000u;

constexpr uint32_t FXLIGHT_HANDLES = 32;
constexpr uint32_t HEMISPHERE_HANDLES = 256;
constexpr uint32_t TORUS_HANDLES = 256;

// ---------------------------------------------------------------- effect lights
struct FXLIGHT {
  uint32_t handle = 0;
  uint32_t flags = 0;
  xmathVector position{};
  float colour[3] = {};  // 0..1 a channel
  float lightRange = 0;
  float lifeLeft = 0, life = 0;  // seconds
  float intensity = 1, intensityRate = 0;  // per second, -1/life
  LIGHT* light = nullptr;  // the render light; dropped when the renderer destroys it first
  SCENE* scene = nullptr;
  FXLIGHT* prev = nullptr;
  FXLIGHT* next = nullptr;
};

// A point light at the position in the scene and room whose colour falls to 0 over life
// seconds (a life of 0 or less dies at the next step). Answers its handle, 0 when dropped.
uint32_t fxlight_create(const xmathVector* position, const float colour[3], float lightRange, float renderRange,
                        float life, SCENE* scene, int32_t room);
void fxlight_update_all();
void fxlight_clear_scene(SCENE* scene);  // null: every light
void fxlight_init();
void fxlight_shutdown();
FXLIGHT* fxlight_get(uint32_t handle);
extern FXLIGHT* gFxLightList;

// ---------------------------------------------------------------- hemispheres
constexpr uint32_t HEMISPHERE_RADIAL_UV = 0x01;
constexpr uint32_t HEMISPHERE_FOLLOW = 0x02;
constexpr uint32_t HEMISPHERE_REBUILD_UV = 0x04;
constexpr uint32_t HEMISPHERE_NO_SCROLL = 0x08;
constexpr uint32_t HEMISPHERE_FLAT = 0x10;
constexpr uint32_t HEMISPHERE_SWIRL = 0x20;
constexpr uint32_t HEMISPHERE_FOLLOW_OBJECT = 0x40;
constexpr int32_t HEMISPHERE_NOISE_CHANNELS = 26;

struct HEMISPHERE {
  xmathMatrix frame{};
  const void* followed = nullptr;  // an xmathMatrix (flag 2) or a SCENE_OBJECT (flag 0x40)
  uint32_t handle = 0;
  uint32_t flags = 0;
  uint8_t segments = 16, rings = 6;
  uint16_t sprite = 0;
  uint16_t vertexCount = 0;
  float radius = 0, growth = 0, height = 0;
  float scroll = 0, scrollSpeed = 4.0f, ringScrollStep = -0.05f;
  float alpha = 1, alphaRate = 0, opacity = 1;
  float radialMargin = 0.15f;
  float spin = 0, spinSpeed = 0;
  xmathVector offset{};
  uint16_t stripLength = 0;
  float* positions = nullptr;  // vertexCount x 3
  float* uvs = nullptr;        // vertexCount x 2
  uint32_t* colours = nullptr;  // vertexCount
  NOISE_CHANNEL* noise = nullptr;  // 26, swirling columns only
  float scale = 1;
  SCENE* scene = nullptr;
  HEMISPHERE* prev = nullptr;
  HEMISPHERE* next = nullptr;
};

// frame: an xmathMatrix, or the SCENE_OBJECT to follow with flag 0x40. Answers the handle, 0
// when dropped.
uint32_t hemisphere_create(const void* frame, const xmathVector* offset, float radius, float growth, float height,
                           float opacity, int32_t sprite, uint32_t flags);
// Above 0: fades in from invisible over the time; below 0: fades out from the present alpha and
// dies; 0: out at once.
void hemisphere_fade(uint32_t handle, float seconds);
void hemisphere_kill(uint32_t handle);
// Rebuilds the vertex colours from the alpha and the opacity (after the opacity changed).
void hemisphere_build_colours(uint32_t handle);
int32_t hemisphere_exists(uint32_t handle);
HEMISPHERE* hemisphere_get(uint32_t handle);
void hemisphere_update_all();
void hemisphere_draw_all(CAMERA* camera);
void hemisphere_clear_scene(SCENE* scene);  // null: every hemisphere
void hemisphere_init();
void hemisphere_shutdown();
extern HEMISPHERE* gHemisphereList;

// ---------------------------------------------------------------- tori
constexpr uint32_t TORUS_FOLLOW_OBJECT = 0x1;
constexpr uint32_t TORUS_REBUILD_UV = 0x2;
constexpr uint32_t TORUS_MIRROR_UV = 0x4;
constexpr int32_t TORUS_KIND_COUNT = 7;

struct TORUS_KIND {
  uint8_t segments, rings;
  uint16_t sprite;
  float sweepStart, sweepEnd, tubeStart, tubeRadius, alpha, heightScale, spin;
  uint32_t flags;
};
extern const TORUS_KIND gTorusKinds[TORUS_KIND_COUNT];

struct TORUS {
  uint32_t handle = 0;
  uint32_t flags = 0;
  uint8_t segments = 0, rings = 0;
  uint16_t sprite = 0;
  uint16_t vertexCount = 0;
  float majorRadius = 0, tubeRadius = 0, heightScale = 0;
  float alpha = 0, alphaRate = 0;
  float spin = 0, spinSpeed = 0;
  float tubeStart = 0, sweepStart = 0, sweepEnd = 0;
  xmathVector offset{};
  xmathMatrix frame{};
  SCENE_OBJECT* followed = nullptr;
  uint16_t stripLength = 0;
  float* positions = nullptr;
  float* uvs = nullptr;
  uint32_t colour = 0x3f7f7f7f;
  SCENE* scene = nullptr;
  TORUS* prev = nullptr;
  TORUS* next = nullptr;
};

// frame: an xmathMatrix, or the SCENE_OBJECT to follow with flag 1. A kind outside 0-6 is
// refused (answer 0).
uint32_t torus_create(int32_t kind, const void* frame, const xmathVector* offset, float majorRadius, uint32_t flags);
void torus_fade(uint32_t handle, float seconds);
// Each value replaces the torus's own only when above 0.
void torus_set_size(uint32_t handle, float majorRadius, float tubeRadius, float heightScale);
TORUS* torus_get(uint32_t handle);
void torus_update_all();
void torus_draw_all(CAMERA* camera);
void torus_clear_scene(SCENE* scene);  // null: every torus
void torus_init();
void torus_shutdown();
extern TORUS* gTorusList;
