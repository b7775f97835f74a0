#pragma once
// Scent puffs: in the senses view characters give off a trail of faint green puffs that drift
// sideways from them, or along the wall standing between them and the player. A character's
// trail (its level object's attached-effects block, freed with the object) holds up to 64 puffs;
// each is a small quad whose lead corner drifts and wobbles while the others follow through
// distance constraints. Made when the senses view first comes on near the character, updated in
// every level-object pass, drawn only while the view shows. Main thread only.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;

constexpr int32_t SCENT_MAX_PUFFS = 64;

struct SCENT_PUFF {
  float life;          // seconds left, 20 at birth
  xmathVector drift;   // unit drift direction
  float corners[4][3]; // world positions; corner 0 leads
};

struct SCENT_TRAIL {
  SCENT_PUFF puffs[SCENT_MAX_PUFFS];
  int32_t count;
  float rate;       // puffs a second aimed at
  float lastSpawn;  // world time
  int32_t directionValid;
  xmathVector direction;
};

// The trail of a level object (its effects block), null without one.
SCENT_TRAIL* scentTrailOf(LEVEL_OBJECT* object);
// Allocates the object's trail (count 0, rate 0, last spawn now) unless it has one; answers it.
SCENT_TRAIL* scentInit(LEVEL_OBJECT* object);
// Fills the trail as if it had been running for 20 s.
void scentStart(LEVEL_OBJECT* object);
void scentUpdate(LEVEL_OBJECT* object);
void scentDraw(LEVEL_OBJECT* object);
// The steps.
SCENT_PUFF* scentSpawnPuff(SCENT_TRAIL* trail, const xmathVector* position, const xmathVector* direction);
void scentRelaxPuff(SCENT_TRAIL* trail, SCENT_PUFF* puff);
void scentUpdateDirection(LEVEL_OBJECT* object);
// The normal of the wall between from and to, seen from the room; false when there is none.
bool scentFindWall(const xmathVector* from, int32_t roomId, const xmathVector* to, xmathVector* normal);
// A puff's fade: 0..1 by its life.
float scentAgeFactor(float life);
