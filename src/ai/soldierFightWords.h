#pragma once
// What the soldiers' fight code reads of a character, in one place for its two files: the hero,
// the two flag words of the state a character is in, and where he stands this frame.
#include <cstdint>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "core/gamestate.h"
#include "core/xmath.h"
#include "level/levelobj.h"
#include "render/object.h"

namespace soldier_fight_words {
inline LEVEL_OBJECT* hero() { return gPlayerLevelObject; }
inline uint32_t flagsA(const LEVEL_OBJECT* o) {
  return o && o->ai && o->ai->currentState ? uint32_t(o->ai->currentState->stateFlags) : 0;
}
inline uint32_t flagsB(const LEVEL_OBJECT* o) {
  return o && o->ai && o->ai->currentState ? uint32_t(o->ai->currentState->stateFlags >> 32) : 0;
}
inline xmathVector pos(const LEVEL_OBJECT* o) {
  xmathVector p{0, 0, 0};
  if (o && o->sceneObject) {
    const xmathMatrix& m = o->sceneObject->placement[gMatrixBuffer & 1];
    p = {m.m[12], m.m[13], m.m[14]};
  }
  return p;
}
}  // namespace soldier_fight_words
