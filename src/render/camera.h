#pragma once
// Render cameras: what the game flow and the general utilities' hooks use of them.
#include <cstdint>

struct SCENE_OBJECT;

struct CAMERA {
  uint32_t flags = 0;   // 0x40: left out of the game's room-visibility passes
  uint8_t viewBit = 0;  // this frame's bit in the objects' seen masks
  uint8_t screenEffect = 0;
  uint8_t viewportBytes[4] = {};  // the four one-byte fields after the viewport size
};
extern CAMERA* gCurrentCamera;  // the render camera in use

void cameraUpdate(CAMERA* camera, float frameTime);
CAMERA* cameraCreate(SCENE_OBJECT* object);
void cameraSetFieldOfView(CAMERA* camera, float degrees);
void cameraSetViewportOffset(CAMERA* camera, int32_t x, int32_t y);
void cameraSetViewportSize(CAMERA* camera, int32_t width, int32_t height);
