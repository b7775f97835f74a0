// The game's shared pseudo-random generator.
#include "psys/effects.h"

#include "core/useful.h"

namespace {
uint32_t gEffectsRandomState = 0;
}

uint32_t effectsRandom() {
  gEffectsRandomState = gEffectsRandomState * 1664525u + 1013904223u;
  return (gEffectsRandomState >> 10) ^ gEffectsRandomState;
}

uint32_t effectsSeedRandom(uint32_t seed) {
  const uint32_t previous = gEffectsRandomState;
  gEffectsRandomState = seed;
  useful_seed_random(seed);
  return previous;
}

STRIKE_GHOST gStrikeGhost;
void effectsShowStrikeGhost(LEVEL_OBJECT* character, const xmathMatrix* placement, uint32_t animation) {
  gStrikeGhost.character = placement ? character : nullptr;
  gStrikeGhost.animation = gStrikeGhost.character ? animation : 0;
  if (gStrikeGhost.character) gStrikeGhost.placement = *placement;
}
