// The generic AI's ammunition: a gunner's clip holds his gun record's shots per burst, each shot
// takes one, an empty clip sends him to reload; and the throw of the carried weapon at the hero.
#include <cmath>
#include <cstdlib>

#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/weapons.h"
#include "core/gamestate.h"
#include "level/levelobj.h"
#include "render/object.h"

namespace {
// The carried weapon's throw: its speed and the longest flight.
constexpr float kThrowSpeed = 12.0f;
constexpr float kThrowLongest = 2.0f;
}  // namespace

int32_t stateAiReloadAmmo(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  const uint8_t* gun = Weapon_GetCharacterGun(c);
  STATEAI_DATA* d = stateAiData(c);
  if (!gun || !d) return 0;
  const int16_t shots = Weapon_ReadRecord(gun).shotsPerBurst;
  d->shotsLeft = uint16_t(shots > 0 ? shots : 0);
  return 1;
}

int32_t stateAiOutOfAmmo(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  // A gun without a clip (no record, or no shots per burst) never runs dry.
  const uint8_t* gun = Weapon_GetCharacterGun(c);
  STATEAI_DATA* d = stateAiData(c);
  return gun && d && Weapon_ReadRecord(gun).shotsPerBurst > 0 && d->shotsLeft == 0 ? 1 : 0;
}

int32_t stateAiThrowWeaponAtHero(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  LEVEL_OBJECT* w = c && c->ai ? c->ai->carriedWeapon : nullptr;
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!w || !w->sceneObject || !hero || !hero->sceneObject) return 0;
  SCENE_OBJECT* so = w->sceneObject;
  // Where the weapon is worn now becomes its own placement.
  const xmathMatrix* bones = so->boneMatrices[gMatrixBuffer & 1];
  const xmathMatrix at = bones ? bones[0] : so->placement[gMatrixBuffer & 1];
  objectUnwear(so);
  so->placement[0] = so->placement[1] = at;
  so->room = c->sceneObject ? c->sceneObject->room : so->room;
  w->flags &= ~(LOBJ_CARRIED | LOBJ_OUT_OF_PLAY);
  c->ai->carriedWeapon = nullptr;
  std::free(w->throwMotion);
  auto* m = static_cast<CARRY_MOTION*>(std::calloc(1, sizeof(CARRY_MOTION)));
  w->throwMotion = m;
  if (!m) return 0;
  const xmathMatrix& h = hero->sceneObject->placement[gMatrixBuffer & 1];
  float d[3] = {h.m[12] - at.m[12], h.m[13] + 1.0f - at.m[13], h.m[14] - at.m[14]};
  const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (float& v : d) v = l > 0 ? v / l : 0;
  m->direction[0] = d[0], m->direction[1] = d[1], m->direction[2] = d[2];
  m->speed = kThrowSpeed;
  m->timeLeft = std::fmin(l / kThrowSpeed, kThrowLongest);
  m->spin[0] = 9.0f, m->spin[1] = 3.0f;
  levelObjectSetUpdateFunction(w, aiCarryMotionUpdate);
  return 1;
}
