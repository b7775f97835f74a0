#pragma once
// What the lights and shadows call of modules not in the tree yet (the camera set-up and the
// Direct3D back end's object lights), each declared with just the signature used; the recording placeholders
// stand in the owners' pending.cpp until the owners' headers replace this one.
#include "core/xmath.h"

// The back end's light set-up of the next object drawn: the four directions as the columns of
// one matrix, one colour row (r, g, b, 255) per light in the other; recorded in render lists.
void rend_set_object_lights(const xmathMatrix* directions, const xmathMatrix* colours);
#include "render/renderxbox.h"  // xbox_set_object_colour
