#pragma once
// Lifts and consoles: level objects of kind 14 moving straight up and down between their stops,
// by type from the lift model's name; scripted lifts with their own doors, platform lifts the
// hero drives with the pad, and consoles that call or send them.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;

// The nearest live lift to a point, at any distance; null when there is none.
LEVEL_OBJECT* liftFindAt(const xmathVector* point);
// Moving and travelling up or down.
bool liftIsMoving(const LEVEL_OBJECT* lift);
