#pragma once
// What the security cameras call of their neighbours: the effects (psys) and head look (ai).
#include <cstdint>

struct LEVEL_OBJECT;

// The camera's blinking green light, on or off.
void effectsSetGreenBlink(LEVEL_OBJECT* camera, int32_t on);
// The effects' display of a camera's sighting: the camera's record, its state and the frame
// count, kept in gSightingDisplay until the next sighting or level.
void effectsShowCameraSighting(const void* cameraRecord, const void* cameraState, uint32_t frame);
struct SIGHTING_DISPLAY {
  uint32_t frame = 0;
  const void* cameraRecord = nullptr;  // null: no sighting this level
  const void* cameraState = nullptr;
};
extern SIGHTING_DISPLAY gSightingDisplay;
// Turns a character's head by a yaw and a pitch step, with a blend and a rate.
void headLookAddDirection(LEVEL_OBJECT* character, float yaw, float pitch, int32_t blend, float rate);
