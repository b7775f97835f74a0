// Shockwaves (see shockwave.h).
#include "psys/shockwave.h"

#include <new>

#include "ai/ai.h"
#include "ai/harek.h"
#include "collision/collide.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "psys/fxprims.h"
#include "render/object.h"
#include "render/sceneneeds.h"

// Spreads rings over the ground and tests them against the hero. shockwaveCreate puts a wave at
// the head of gShockwaveList and starts its tori; shockwaveUpdateAll then grows, tests and fades
// the waves and deletes those whose life has run out, while shockwaveClearScene drops them early.
// The contact test and the damage are callbacks kept in the wave, with shockwavePlayerCollide and
// shockwaveHitCharacter as the ready-made pair. A pointer kept to a wave goes stale once its life
// ends.
SHOCKWAVE* gShockwaveList = nullptr;

namespace {
// The rings of a kind: torus kind, ring offset, creator flags; one to three of them.
struct RING {
  int32_t torus;
  xmathVector offset;
  bool atCreatorOffset;
  uint32_t flags;
};
struct KIND {
  int32_t count;
  RING rings[3];
};
const KIND kKinds[5] = {
    {2, {{0, {0, 0, 0}, true, 0}, {1, {0, 0, 0}, true, 0}}},
    {2, {{0, {0, 0, 0}, true, 0}, {1, {0, 0, 0}, true, 0}}},
    {3, {{2, {0, 2, 0}, false, 2}, {3, {0, -2, 0}, false, 2}, {4, {0, 0, 0}, false, 2}}},
    {1, {{5, {0, 0.5f, 0}, false, 0}}},
    {1, {{6, {0, 0.5f, 0}, false, 0}}},
};

// Guards the indexing of kKinds. The kind arrives signed and is stored unsigned, so -1 becomes a
// huge number and fails the same single comparison.
bool kindValid(uint32_t kind) { return ASSERT(kind < 5, "Bogus shockwave_id"); }

// The hero's previous-frame matrix: the translation this frame writes.
const xmathMatrix* heroMatrix() {
  return gPlayerSceneObject ? &gPlayerSceneObject->placement[gPrevMatrixBuffer & 1] : nullptr;
}
}  // namespace

SHOCKWAVE* shockwaveCreate(const xmathMatrix* matrix, float lifetime, float rate, int32_t kind, float strength,
                           const xmathVector* offset, const SHOCKWAVE_CALLBACKS* callbacks) {
  SHOCKWAVE* w = new (std::nothrow) SHOCKWAVE();
  if (!w) return nullptr;
  w->next = gShockwaveList;
  if (gShockwaveList) gShockwaveList->prev = w;
  gShockwaveList = w;
  w->life = lifetime * 60.0f;
  w->rate = rate;
  w->kind = uint32_t(kind);
  w->strength = strength;
  // Life counts down in ticks of 1/60 s, so 12 ticks per second of lifetime is its last fifth: a 2
  // s wave has 120 ticks and fades from 24. Kinds 3 and 4 replace this below with 42 per second,
  // here 84.
  w->fadeTicks = lifetime * 12.0f;
  w->scene = scenehooks::gameScene();
  if (callbacks) {
    // A wave with a block but without one of its functions touches nothing.
    const bool usable = ASSERT(callbacks->collide != nullptr, "You must have a vaild collide function!\n") &&
                        ASSERT(callbacks->hit != nullptr, "You must have a vaild hit function!\n");
    if (usable) {
      w->innerMargin = callbacks->innerMargin;
      w->outerMargin = callbacks->outerMargin;
      w->bandBottom = callbacks->bandBottom;
      w->bandTop = callbacks->bandTop;
      w->solidRadius = callbacks->solidRadius;
      w->collide = callbacks->collide;
      w->hit = callbacks->hit;
    }
  }
  if (matrix) w->frame = *matrix;
  else xmathIdentityMatrix(&w->frame);
  w->frame.m[13] += 0.1f;
  if (offset) w->offset = *offset;
  if (!kindValid(w->kind)) return w;
  const KIND& k = kKinds[w->kind];
  for (int32_t i = 0; i < k.count; ++i) {
    const RING& r = k.rings[i];
    const xmathVector at = r.atCreatorOffset ? w->offset : r.offset;
    // Without a caller's matrix the tori get the wave's own frame, which carries the 0.1 lift;
    // otherwise they get the caller's matrix, unlifted.
    w->rings[i] = torus_create(r.torus, matrix ? matrix : &w->frame, &at, 0.0f, r.flags);
  }
  if (w->kind == 3 || w->kind == 4) w->fadeTicks = lifetime * 42.0f;
  return w;
}

void shockwaveDestroy(SHOCKWAVE* w) {
  if (!w) return;
  if (w->prev) w->prev->next = w->next;
  else if (gShockwaveList == w) gShockwaveList = w->next;
  if (w->next) w->next->prev = w->prev;
  delete w;
}

namespace {
void shockwaveUpdate(SHOCKWAVE* w) {
  const float ticks = gFrameTime * 60.0f;
  w->radius += ticks * w->rate;
  if (kindValid(w->kind))
    for (int32_t i = 0; i < kKinds[w->kind].count; ++i) torus_set_size(w->rings[i], w->radius, -1.0f, -1.0f);
  // Runs on each frame of contact, also while the rings fade, and before the life is reduced, so a
  // wave still tests on its last frame. The hit is given the hero, whatever the collide tested.
  if (w->collide && w->collide(w) && w->hit) w->hit(gPlayerLevelObject, w);
  w->life -= ticks;
  if (w->life <= w->fadeTicks && !w->fading) {
    const float seconds = -(w->fadeTicks / 60.0f);
    torus_fade(w->rings[0], seconds);
    torus_fade(w->rings[1], seconds);
    if ((gMission & 0xFFFF) == 8) torus_fade(w->rings[2], seconds);
    w->fading = 1;
  }
  // Has to stay last, since it frees the wave.
  if (w->life <= 0.0f) shockwaveDestroy(w);
}
}  // namespace

void shockwaveUpdateAll() {
  for (SHOCKWAVE* w = gShockwaveList; w;) {
    // Read before the step, which may delete the wave. A wave created by a callback goes in at the
    // head, so this pass does not reach it.
    SHOCKWAVE* next = w->next;
    shockwaveUpdate(w);
    w = next;
  }
}

void shockwaveClearScene(SCENE* scene) {
  for (SHOCKWAVE* w = gShockwaveList; w;) {
    SHOCKWAVE* next = w->next;
    if (!scene || w->scene == scene) shockwaveDestroy(w);
    w = next;
  }
}

int32_t shockwavePlayerCollide(SHOCKWAVE* w) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!w || !hero) return 0;
  if (hero->ai && hero->ai->currentState == &gPlayerBlownUpState) return 0;
  const xmathMatrix* m = heroMatrix();
  if (!m) return 0;
  const xmathVector at{m->m[12], m->m[13], m->m[14]};
  // The hero reaches from the bottom to the top of his bounding box (a point at his feet
  // without one).
  float bottom = 0.0f, top = 0.0f;
  // heroMatrix returned a matrix, so the scene object exists. The box heights are turned into
  // offsets from his position.
  const SCENE_OBJECT* so = gPlayerSceneObject;
  if (so->bounds && (so->flags & OBJECT_BOUNDS_VALID)) {
    bottom = so->bounds[1] - at.y;
    top = so->bounds[5] - at.y;
  }
  return collisionShockwaveRingContact(&at, 0.5f, bottom, top, w);
}

void shockwaveHitCharacter(LEVEL_OBJECT* character, SHOCKWAVE* w) {
  if (!character || !w) return;
  pickupApplyDamage(character, nullptr, character->maxHealth * 0.01f * w->strength, 0.0f);
}
