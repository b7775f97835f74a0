#pragma once
// Weather: rain or snow round the camera (camera-locked particle systems the weather actions wrap
// into a cube about it), a windscreen layer of drops or flakes, two full-screen texture layers
// that streak with the camera's motion against the wind, a wandering wind, looped weather sounds
// while outdoors, and three parameters that scripts and bosses morph over time. One global
// record, `weather`, holds it all; it is stepped and drawn once per draw pass.
#include <cstdint>

#include "core/xmath.h"
#include "render/sceneneeds.h"  // NOISE_CHANNEL

struct SCENE;
struct CAMERA;
struct SNDSCRIPT_INSTRUCTION;

enum : int32_t { WEATHER_NONE = 0, WEATHER_RAIN = 1, WEATHER_SNOW = 2, WEATHER_LAYERS_ONLY = 3 };

struct WEATHER_LAYER {
  float u = 0, v = 0, depth = 0;   // scroll
  float turnYaw = 0, turnPitch = 0;
  float jitterU = 0, jitterV = 0;
  float t = 0, prevT = 0;          // the depth window of this and the last step
};

struct WEATHER {
  int32_t kind = WEATHER_NONE;
  // The clip strategy and room live in gWeatherStrategy and gWeatherClipRoom, which the particle
  // render reads.
  uint32_t handles[4] = {};  // precipitation, windscreen, windscreen noise, unused
  NOISE_CHANNEL windDirection;
  float windAngle = 0;
  NOISE_CHANNEL windStrength;
  float strength = 0;
  float baseStrength = 0;
  xmathVector wind{0, 0, 0};
  WEATHER_LAYER layers[2];
  float exposure = 0;
  float exposureRate = 0;
  float density = 1, windscreenDelay = 1, intensity = 1;
  struct Morph {
    float from[3] = {};
    float to[3] = {};
    float start = 0;
    float duration = 0;
    uint8_t active = 0;
  } morph;
  struct Sound {
    int32_t outdoors = 0;
    int32_t outdoorsBefore = 0;
    uint32_t handles[2] = {};
    int32_t fadedOut = 0;
    SNDSCRIPT_INSTRUCTION* scripts[2] = {};
  } sound;
  float layerAlpha = 0;

  // Both wind channels get a random phase, 3 octaves, frequency 1.0 and scale 0.
  WEATHER();
};
extern WEATHER weather;

// Starts the kind in the scene, or with 0 stops the weather (its systems killed at once). A new
// kind other than 0 does not kill the systems of the last one: callers stop the weather first.
void weather_set(int32_t kind, SCENE* scene);
// One step and the drawing of the windscreen layers (the game's, the pause and message-box draws).
void weather_update();
// Morphs density, windscreen delay and intensity from their present values over the time; a
// time that is not above 0 is the failed check "Invalid morph you muppet" and changes nothing.
void weather_morph(float density, float windscreenDelay, float intensity, float seconds);
// The camera the weather follows: the current camera, else the cutscene's, else the first of the
// first scene; null when there is none.
CAMERA* weather_camera();

// How the camera-locked weather is clipped against the room in view (0 none, 1 shrunk box, 2
// grown box, 3 hidden) and that room; the weather sets them, the particle render reads them.
extern int32_t gWeatherStrategy;
extern int32_t gWeatherClipRoom;
