#pragma once
// Game effects: the timed destruction of level objects.
#include <cstdint>

void effectsUpdateTimedDestroy(float frameTime);
extern uint32_t gEffectsSwitch;  // inspector switch "Effects", 1 at start

struct LEVEL_OBJECT;
// Ends the electrocution effect on the object.
void lightningStopElectrocution(LEVEL_OBJECT* object);

// Fractal noise channels (the camera shake samples them over world time).
#include "render/sceneneeds.h"
void noise_channel_init(NOISE_CHANNEL* channel, uint32_t octaves, float frequency);
float noise_channel_sample(NOISE_CHANNEL* channel);

struct SCENE;
// Draws a timed scene flash: its parameters, strength, the fraction of its time remaining and
// its argument.
void effectsDrawSceneFlash(const uint32_t parameters[3], float strength, float fraction, uint16_t argument);
