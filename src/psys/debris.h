#pragma once
// Debris: a blown-up or smashed level object is replaced by a spray of small models chosen by
// its material, which fly, spin, bounce on the floor and come to rest (staying for good) or
// vanish once out of sight; objects that simply fall use the same flight; the exploded object
// itself is destroyed a moment later through the delayed-destroy table. Main thread only.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct MODEL;
struct SCENE;
struct SCENE_OBJECT;
struct NAVI_TRIANGLE;

constexpr int32_t DEBRIS_MATERIALS = 10, DEBRIS_MODELS = 13, DELAYED_DESTROYS = 10;
struct EFFECTS_DEBRIS_ENTRY {
  int32_t count = 0;
  MODEL* models[DEBRIS_MODELS] = {};
};
extern EFFECTS_DEBRIS_ENTRY gEffectsDebrisTable[DEBRIS_MATERIALS];

// The state of one flying piece.
struct EFFECTS_PIECE {
  float delay = 0, life = 8.0f;
  xmathVector position{0, 0, 0}, angles{0, 0, 0}, spin{0, 0, 0}, velocity{0, 0, 0};
  float floor = 0;
  int16_t settled = 0, material = 0;
  float bounce = 0.5f;
  NAVI_TRIANGLE* floorTriangle = nullptr;
  uint16_t flags = 0;  // bit 0 vanish after its life; bit 1 the other settling axis
};
struct DELAYED_DESTROY {
  LEVEL_OBJECT* object = nullptr;
  float seconds = 0;
};
extern DELAYED_DESTROY gEffectsDelayedDestroy[DELAYED_DESTROYS];
extern uint32_t gEffectsPiecesMade;  // decides which pieces vanish

// The debris models the level start loads, by material.
struct DEBRIS_MODEL_FILE {
  const char* file;
  int32_t material;
};
constexpr int32_t DEBRIS_MODEL_FILES = 33;
extern const DEBRIS_MODEL_FILE kDebrisModelFiles[DEBRIS_MODEL_FILES];

// The restitution of a material's pieces.
float effectsDebrisBounce(int32_t material);
void effectsLoadDebrisModel(const char* name, int32_t material);
// Blows the object apart: its explosion (with the flag), the blast, the shatter effect and
// pieces of its material (with the debris flag); the object is destroyed a moment later. A size
// of 0 comes from the model, a radius of 0 from the size.
void effectsExplodeObject(LEVEL_OBJECT* object, LEVEL_OBJECT* source, int32_t explosion, int32_t debris, float size,
                          float radius, float damage);
// Makes an existing object fall and tumble with its motion of the last frame (at most 20 m/s and
// 10 rad/s); in a frozen frame it starts still.
void effectsStartFallingObject(SCENE_OBJECT* object, int32_t material, NAVI_TRIANGLE* floor, int32_t otherAxis);
// Masonry dropping from a point of a ceiling (with the crate sound and a puff of dust) and
// masonry thrown from a point onto a floor at the height given; none in a room whose model has
// flag 0x1000, and only over a floor of the navigation mesh.
void effectsDropCeilingDebris(SCENE* scene, const xmathVector* point, int32_t room, int32_t count);
void effectsThrowDebris(SCENE* scene, const xmathVector* point, int32_t room, int32_t count, float floorHeight);
void effectsDestroyLevelObjectLater(LEVEL_OBJECT* object, float seconds);
void effectsUpdateDelayedDestroy(float frameTime);
int32_t effectsCountFlyingPieces(const xmathVector* point);
int32_t effectsFlyingPieceHandler(SCENE_OBJECT* object, uint32_t event, uintptr_t argument);
EFFECTS_PIECE* effectsPieceOf(const SCENE_OBJECT* object);
