#pragma once
// The hero's hit-effect slot: one timed effect on the hero at a time; a new one takes the slot
// over with its own time. While it runs the hero's body flashes.
#include <cstdint>

// An effect of that many seconds on the hero's slot (none for a time not above 0).
void placedHeroHitEffect(float seconds);
// Seconds left of the running effect, 0 when the slot is free.
float effectsHeroHitEffectLeft();
