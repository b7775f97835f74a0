// Small placement and state helpers the two Kelvamorr battles share.
#pragma once
#include <cmath>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "core/gamestate.h"
#include "core/xmath.h"
#include "level/levelobj.h"
#include "render/object.h"

namespace kelva_shared {
inline xmathVector pos(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[12], m[13], m[14]};
}
inline xmathVector fwd(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[8], m[9], m[10]};
}
// The distance on the ground (x and z).
inline float flat(const xmathVector& a, const xmathVector& b) {
  const float x = a.x - b.x, z = a.z - b.z;
  return std::sqrt(x * x + z * z);
}
inline bool placed(const LEVEL_OBJECT* o) { return o && o->sceneObject; }
inline LEVEL_OBJECT* hero() { return placed(gPlayerLevelObject) ? gPlayerLevelObject : nullptr; }
inline float heroDistance(const LEVEL_OBJECT* boss) {
  LEVEL_OBJECT* h = hero();
  return h && placed(boss) ? flat(pos(h), pos(boss)) : 1e9f;
}
// Sets a character's state with the battles' 0.1 s blend unless he is in it already.
inline void set(LEVEL_OBJECT* o, const CONTROL_STATE* s) {
  if (o && o->ai && o->ai->currentState != s) controlStateSet(o, s, CST_BLEND_01);
}
inline void heroTo(const CONTROL_STATE* s) { set(hero(), s); }
}  // namespace kelva_shared
