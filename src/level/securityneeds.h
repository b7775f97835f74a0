#pragma once
// What the security cameras call of modules not built yet; each is a recording placeholder in
// its owner's pending.cpp (the effects in psys, head look in ai).
#include <cstdint>

struct LEVEL_OBJECT;

// The camera's blinking green light, on or off.
void effectsSetGreenBlink(LEVEL_OBJECT* camera, int32_t on);
// The effects' display of a camera's sighting (the camera's mission object, the frame count).
void effectsShowCameraSighting(const void* missionObject, uint32_t frame);
// Turns a character's head by a yaw and a pitch step, with a blend and a rate.
void headLookAddDirection(LEVEL_OBJECT* character, float yaw, float pitch, int32_t blend, float rate);
