#pragma once
// What the floors, lifts and walls call of modules not built yet. Each is declared with just the
// signature used; the recording placeholders stand in the owners' pending.cpp. A test may stand in
// for a placeholder's answer through the pointer beside it.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct SCENE_OBJECT;
struct CONTROL_STATE;

// Collision volumes (collision): the segment tests against a model's volumes and its hull, and
// the contact list they fill.
#include "collision/volume.h"

// Lifts (level): whether a lift is moving down with a type whose crush word is set.
int32_t liftIsCrushingDown(const LEVEL_OBJECT* lift);

// The hero (ai): his struggle state; null until it lands.
extern const CONTROL_STATE* gHarekStruggleState;
