#pragma once
// Shockwaves: rings that spread over the ground from a point, drawn by one to three tori
// (psys/fxprims.h) resized every frame, with an optional pair of callbacks that decide whether
// the ring touches the hero and what happens then. The records live in one list, newest first;
// the main loop steps them once a frame after the effect primitives and a scene's clear drops
// the scene's waves. A wave's rings are not killed with it: they finish their own fade. Main
// thread only.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct SCENE;
struct SHOCKWAVE;

using SHOCKWAVE_COLLIDE = int32_t (*)(SHOCKWAVE* wave);
using SHOCKWAVE_HIT = void (*)(LEVEL_OBJECT* character, SHOCKWAVE* wave);

// The callback block: the five contact parameters in the order of the record, then the two
// functions (both required when a block is given).
struct SHOCKWAVE_CALLBACKS {
  float innerMargin = 0, outerMargin = 0, bandBottom = 0, bandTop = 0, solidRadius = 0;
  SHOCKWAVE_COLLIDE collide = nullptr;
  SHOCKWAVE_HIT hit = nullptr;
};

struct SHOCKWAVE {
  xmathMatrix frame{};  // the creator's matrix, its translation raised by 0.1
  float radius = 0;     // grows by rate a tick of 1/60 s
  float rate = 0;
  float life = 0;       // ticks left
  uint32_t rings[3] = {};  // torus handles; 0 for a ring the kind lacks or the table dropped
  uint32_t fading = 0;
  xmathVector offset{};  // the collision centre's offset from the frame's translation
  float innerMargin = 0, outerMargin = 0, bandBottom = 0, bandTop = 0, solidRadius = 0;
  SHOCKWAVE_COLLIDE collide = nullptr;  // null: the wave touches nothing
  SHOCKWAVE_HIT hit = nullptr;
  uint32_t kind = 0;  // 0-4
  float fadeTicks = 0;  // the life left at which the rings start to fade
  float strength = 0;
  SCENE* scene = nullptr;
  SHOCKWAVE* next = nullptr;
  SHOCKWAVE* prev = nullptr;
};

extern SHOCKWAVE* gShockwaveList;

// A wave of the kind (0-4) on the matrix living lifetime seconds, growing by rate a tick, or
// null when memory is exhausted. A block without its collide or hit function fails the check
// "You must have a vaild collide function!\n" or "You must have a vaild hit function!\n"; a
// kind outside 0-4 the check "Bogus shockwave_id" (the wave stays, without rings).
SHOCKWAVE* shockwaveCreate(const xmathMatrix* matrix, float lifetime, float rate, int32_t kind, float strength,
                           const xmathVector* offset, const SHOCKWAVE_CALLBACKS* callbacks);
void shockwaveUpdateAll();
void shockwaveClearScene(SCENE* scene);  // null: every wave
void shockwaveDestroy(SHOCKWAVE* wave);
// The standard collide: the hero, unless blown up, against the wave's ring.
int32_t shockwavePlayerCollide(SHOCKWAVE* wave);
// The standard hit: strength per cent of the character's maximum health on each frame of contact.
void shockwaveHitCharacter(LEVEL_OBJECT* character, SHOCKWAVE* wave);
