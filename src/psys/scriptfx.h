#pragma once
// What the game commands ask of the effects: the senses view's tracked object, self-
// illumination, monitors, electric arcs, glass, sparks and pulsing sprites.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct SCENE_OBJECT;

// The object the senses view tracks (its sensesLink holds the value).

// The rows' effect operations (the command index beside each).
void effectsStopArcsAt(const xmathVector*, int32_t);  // 13
void effectsStartMonitorFlicker(LEVEL_OBJECT*);  // 43
void effectsStopMonitorFlicker(LEVEL_OBJECT*);  // 44
void effectsSparkAt(const xmathVector*, int32_t);  // 157
void effectsSelfIllumOn(SCENE_OBJECT* object);
void effectsSelfIllumOff(SCENE_OBJECT* object);
void effectsSetSelfIllumIntensity(SCENE_OBJECT* object, int32_t grey);
