#pragma once
// What the lights and shadows call of modules not in the tree yet (the camera set-up and the
// Direct3D back end's object lights), each declared with just the signature used; the recording placeholders
// stand in the owners' pending.cpp until the owners' headers replace this one.
#include "core/xmath.h"

#include "pc/pcrendstate.h"  // rend_set_object_lights, the back end's light set-up of the next object
// Camera set-up: the object colour (r, g, b in 0..255, the alpha with 128 as full), scaled and
// recorded for the draws that follow.
void xbox_set_object_colour(const xmathVector4* colour);
