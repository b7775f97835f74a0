#pragma once
// What the lights and shadows call of modules not in the tree yet (the camera set-up and the
// Direct3D back end's object lights), each declared with just the signature used; the recording placeholders
// stand in the owners' pending.cpp until the owners' headers replace this one.
#include "core/xmath.h"

#include "pc/pcrendstate.h"  // rend_set_object_lights, the back end's light set-up of the next object
#include "render/renderxbox.h"  // xbox_set_object_colour
