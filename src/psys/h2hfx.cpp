// Hand-to-hand hit effects at the striking bone of a blow.
#include "psys/h2hfx.h"

#include <cmath>

#include "ai/ai.h"
#include "ai/harek.h"
#include "collision/room.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "psys/ParticleManager.h"
#include "psys/fxprims.h"
#include "render/model.h"
#include "render/object.h"
#include "render/sceneneeds.h"
#include "sound/sndemit.h"

SNDSCRIPT_INSTRUCTION* gRavvikBlockSFX = nullptr;
const float kH2hLightA[3] = {1.0f, 1.0f, 0.5f};
const float kH2hLightB[3] = {1.0f, 0.15f, 0.15f};

namespace {

// Each hit channel and the bone that strikes with it, in the order they are looked for.
struct HIT_CHANNEL {
  uint32_t bit;
  uint32_t bone;
};
constexpr HIT_CHANNEL kHitChannels[6] = {{0x10000, 0x200000}, {0x20000, 0x400000}, {0x40000, 0x20},
                                         {0x80000, 0x40},     {0x40, 0x4000},      {0x80, 0x200}};
constexpr uint32_t kHeroClawsOut = 0x100;  // the hero flag word's bit for extended claws
constexpr uint16_t kKindUnbloodied = 24;   // the level-object kind a landed blow never bloodies
constexpr int32_t kRingSprite = 65;

// The striking bone's point in the world: its translation relative to the owner's, both from the
// completed matrix copy, carried to the owner's world position.
xmathVector contactPoint(const SCENE_OBJECT* owner, int32_t bone) {
  const uint32_t f = gMatrixBuffer & 1;
  const xmathMatrix& b = owner->boneMatrices[f][bone];
  const xmathMatrix& m = owner->placement[f];
  xmathVector at;
  objectGetPosition(owner, &at, 0, 0);
  return {b.m[12] - m.m[12] + at.x, b.m[13] - m.m[13] + at.y, b.m[14] - m.m[14] + at.z};
}

// The bone index of the id on the owner's model, or -1 after the failed check.
int32_t boneIndex(const SCENE_OBJECT* owner, uint32_t boneId, const char* message) {
  const int32_t bone = owner->model ? modelFindBoneIndex(owner->model, boneId) : -1;
  if (!ASSERT(bone >= 0 && owner->boneMatrices[gMatrixBuffer & 1], "%s", message)) return -1;
  return bone;
}

uint32_t burst(const char* name, const xmathMatrix& at, float scale) {
  return create_particle_system(name, nullptr, &at, nullptr, -1, scale, scenehooks::gameScene(), gPlayerRoom, 0);
}

void light(const xmathVector& at, const float colour[3]) {
  fxlight_create(&at, colour, 1.0f, 7.5f, 0.5f, scenehooks::gameScene(), gPlayerRoom);
}

// Two flat rings on the matrix: one spreading at 2.1 m/s over 0.2 s, one closing over 0.4 s.
void ringPair(const xmathMatrix& at) {
  const uint32_t flags = HEMISPHERE_FLAT | HEMISPHERE_NO_SCROLL;
  hemisphere_fade(hemisphere_create(&at, nullptr, 0.0f, 2.1f, 0.4f, 0.7f, kRingSprite, flags), -0.2f);
  hemisphere_fade(hemisphere_create(&at, nullptr, 0.0f, -0.45f, 0.4f, 0.7f, kRingSprite, flags), -0.4f);
}

void blockSound(LEVEL_OBJECT* on) {
  if (gRavvikBlockSFX && on) sndemit_play_object_soundscript(on, gRavvikBlockSFX, 0.0f, __FILE__, __LINE__);
}

// The horizontal line from the victim to the attacker; where they share x and z it has no
// direction, and the attacker's facing stands in for it.
xmathVector hitDirection(const LEVEL_OBJECT* attacker, const LEVEL_OBJECT* victim) {
  xmathVector a, v;
  objectGetPosition(attacker->sceneObject, &a, 0, 0);
  objectGetPosition(victim->sceneObject, &v, 0, 0);
  xmathVector d{a.x - v.x, 0.0f, a.z - v.z};
  float length = std::sqrt(d.x * d.x + d.z * d.z);
  if (!(length > 1e-6f)) {
    const xmathMatrix& m = attacker->sceneObject->placement[gMatrixBuffer & 1];
    d = {m.m[8], 0.0f, m.m[10]};
    length = std::sqrt(d.x * d.x + d.z * d.z);
    if (!(length > 1e-6f)) return {0.0f, 0.0f, 1.0f};
  }
  return {d.x / length, 0.0f, d.z / length};
}

}  // namespace

uint32_t h2hChannelBone(uint32_t word) {
  for (const HIT_CHANNEL& c : kHitChannels)
    if (word & c.bit) return c.bone;
  return 0;
}

void h2h_hit_fx(LEVEL_OBJECT* attacker, LEVEL_OBJECT* victim, uint32_t flags) {
  if (!attacker || !victim || !attacker->sceneObject || !victim->sceneObject) return;
  const SCENE_OBJECT* owner = (flags & 0x20000000u) ? attacker->sceneObject : victim->sceneObject;
  const uint32_t word = owner->eventWord;
  const uint32_t boneId = h2hChannelBone(word);
  if (!ASSERT(boneId != 0, "Can't find bone %X\n", unsigned(word))) return;
  const int32_t bone = boneIndex(owner, boneId, "Can't find bone id from description");
  if (bone < 0) return;
  const xmathVector p = contactPoint(owner, bone);
  const xmathVector dir = hitDirection(attacker, victim);
  xmathMatrix at;
  xmathMatrixFromDirection(&dir, &at);
  at.m[12] = p.x, at.m[13] = p.y, at.m[14] = p.z;
  switch (flags >> 28) {
    case 4:
      burst("alphablock", at, 1.0f);
      blockSound(attacker);
      break;
    case 3:
      burst("alphablock", at, 1.0f);
      blockSound(victim);
      break;
    case 1:
      burst("ravvikimpact", at, 0.7f);
      light(p, kH2hLightB);
      break;
    case 2: {
      const bool hand = boneId == 0x200000 || boneId == 0x400000;
      const bool claws = attacker->ai && (attacker->ai->charFlags & kHeroClawsOut);
      if (hand && claws && victim->kind != kKindUnbloodied) {
        burst("bangbangimpact3", at, 1.0f);
        ringPair(at);
        burst("bloodspurt", at, 2.0f);
      } else {
        burst("bangbangimpact4", at, 0.8f);
      }
      light(p, kH2hLightA);
      break;
    }
    default:
      break;
  }
}

void h2h_strike_fx(LEVEL_OBJECT* character) {
  SCENE_OBJECT* so = character ? character->sceneObject : nullptr;
  if (!so) return;
  const uint32_t word = so->boneWords ? so->boneWords[0] : 0;
  uint32_t boneId = 0;
  for (const HIT_CHANNEL& c : kHitChannels)
    if (word & c.bit) boneId = c.bone;
  if (!boneId) {
    plat_debug_printf("h2h_strike_fx: No Hit Channel when ANIMATED_FLAG_HITFX set. Check anim %d.\n",
                      so->animations ? int(so->animations->id) : -1);
    return;
  }
  const int32_t bone = boneIndex(so, boneId, "h2h_strike_fx: Can't find bone id from description");
  if (bone < 0) return;
  const xmathVector p = contactPoint(so, bone);
  xmathMatrix at = so->placement[gPrevMatrixBuffer & 1];
  at.m[12] = p.x, at.m[13] = p.y, at.m[14] = p.z;
  burst("bangbangimpact3", at, 1.0f);
  ringPair(at);
}
