#pragma once
// Object lighting and pre-lighting. The renderer lights a model with four directional lights and
// an ambient colour: lightSetupObject turns the scene lights around an object into that light set
// (four directions bent from a fixed tetrahedron towards the lights that reach it, each light's
// colour shared among them, the rest into ambient), keeps it in the object and recomputes it only
// when the object or its lights changed. Pre-lighting bakes the lights of an object's rooms into
// the vertex colours of its model once, for objects drawn unlit.
#include <cstdint>

#include "core/xmath.h"

struct SCENE;
struct SCENE_OBJECT;
struct LIGHT;

// Scene-object flags the lighting reads.
constexpr uint32_t OBJECT_MINIMUM_BRIGHTNESS = 0x20;
constexpr uint32_t OBJECT_BONE_PLACEMENT = 0x80000;
constexpr uint32_t OBJECT_COLOUR_PULSE = 0x100000;
constexpr uint32_t OBJECT_TINT_AMBIENT = 0x4000000;

// The four unit vectors of a regular tetrahedron, the first straight down.
extern const xmathVector gLightBasis[4];

// Recomputes the object's light set when needed and records it; returns 4.
int32_t lightSetupObject(SCENE* scene, SCENE_OBJECT* object, int32_t grey, int32_t alpha);
// Records the object colour and the four lights for the renderer.
void lightSubmitObjectLights(SCENE_OBJECT* object, int32_t grey, int32_t alpha);
// What lightSubmitObjectLights hands on: the direction matrix (the four directions as columns),
// the colour matrix (one row r, g, b, 255 per light) and the object colour (ambient r, g, b and
// the alpha).
void lightObjectSubmission(SCENE_OBJECT* object, int32_t grey, int32_t alpha, xmathMatrix* directions,
                           xmathMatrix* colours, xmathVector4* colour);
void lightGetGlowAmbient(SCENE_OBJECT* object, float out[3], const float* minimum);
void lightGetObjectLightMatrices(SCENE_OBJECT* object, xmathMatrix* directions, xmathMatrix* colours);
void lightGetColourAtPoint(const uint8_t ambient[3], const float normal[3], const xmathMatrix* directions,
                           const xmathMatrix* colours, const float tint[3], uint8_t* front, uint8_t* back);
// The minimum brightness per colour component: 38 in mission 4, else 30.
float lightMinimumBrightness();

// Pre-lighting: the object's model chain gets vertex colours from the lights of room a and room b
// (a negative id: no room).
void preLightObject(SCENE_OBJECT* object, int32_t roomA, int32_t roomB);
void preLightObjectPC(SCENE_OBJECT* object, int32_t roomA, int32_t roomB);
void preLightVertex(const xmathVector* position, const xmathVector* normal, float accumulator[3], LIGHT* list);
