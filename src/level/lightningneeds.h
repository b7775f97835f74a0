#pragma once
// What the force fields, grenades and beams call of the electric arcs and shocks (psys); until
// those land, recording placeholders in psys/pending.cpp.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct CAMERA;

// Hurts the character through its hit handler and electrocutes it for 1.5 s; the player with a
// nonzero shake also shakes the camera.
void lightningShock(LEVEL_OBJECT* character, const xmathVector* point, int32_t shake);
void lightningDrawArc(const CAMERA* camera, const xmathVector* from, const xmathVector* to, float width, int32_t a,
                      int32_t b, uint32_t colour, int32_t c);
void lightningDrawCurvedArc(const CAMERA* camera, const xmathVector* from, const xmathVector* to, float width,
                            int32_t style1, int32_t style2, int32_t seed);
