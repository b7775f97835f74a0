#pragma once
// What the lights and shadows call of render modules not in the tree yet (the render lists and
// the camera set-up), each declared with just the signature used; the recording placeholders
// stand in render's pending.cpp until the owners' headers replace this one.
#include "core/xmath.h"

// Render lists: a copy of the matrix in the frame's matrix heap, and a recorded
// rend_set_object_lights(directions, colours) call of the back end.
xmathMatrix* render_list_add_matrix(const xmathMatrix* m);
void render_list_add_object_lights(const xmathMatrix* directions, const xmathMatrix* colours);
// Camera set-up: the object colour (r, g, b in 0..255, the alpha with 128 as full), scaled and
// recorded for the draws that follow.
void xbox_set_object_colour(const xmathVector4* colour);
