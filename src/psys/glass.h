#pragma once
// Breakable glass.
#include <cstdint>

#include "core/xmath.h"

void glassInit();
void glassUpdate(float frameTime);
void glassUpdateCharacters();
void glassDrawFencePieces();

// The breakable glass panes of a scene object's model, made and freed with the object.
struct SCENE_OBJECT;
void glassCreateObjectPanes(SCENE_OBJECT* object);
void glassFreeObjectPanes(SCENE_OBJECT* object);

// Draws the glass panes attached to a drawn object.
struct CAMERA;
void glassDrawObjectGlass(CAMERA* camera, SCENE_OBJECT* object, int32_t unused);

// A run-time piece of glass: an intact pane or a piece of a smashed one.
struct gobj;
struct GLASS_SHARD;
struct GLASS_PANE {
  xmathMatrix matrix{};      // placement in its bone's space; world space once the piece flies
  float corners[5][2] = {};  // (x, y) relative to the piece's centre, in strip order
  float positions[5][3] = {};
  float uvs[5][2] = {};
  uint8_t colours[5][4] = {};
  uint8_t flags = 0;       // 0x01 in use, 0x04 intact pane, 0x08 stays in the frame, 0x10 queued, 0x20 world space, 0x40 being smashed
  uint8_t cornerByte = 0;  // low half: the corner count (3 to 5), signed 4 bits; the high half stays 0
  int8_t bone = 0;
  gobj* electricObject = nullptr;
  int16_t textureIndex = 0;
  SCENE_OBJECT* owner = nullptr;
  GLASS_PANE* next = nullptr;
  GLASS_SHARD* physics = nullptr;
  const uint8_t* definition = nullptr;  // the 288-byte definition in the model data it was cut from
  float floorBehind = 0, floorInFront = 0, sill = 0;
};
