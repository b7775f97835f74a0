#pragma once
// The oil-rig set piece: the heavy rotary gun the hero climbs into (placed type 1), the rotating
// tower (type 6) that carries spinners, targets and dishes (types 9, 10 and 8), the mark where the
// hero stands during the climb-in shot (type 7), and the attack helicopters that fly past and fire
// missiles at him. The gun's first-person view model is made by a routine the player turret
// shares.
#include <cstdint>

#include "core/xmath.h"

struct LEVEL_OBJECT;
struct SCENE_OBJECT;
struct ROOM;

// A first-person view model of the named model in the room at the matrix (both copies), its
// handler spinning bones 1 and 2; a missing model is logged ("bad rig gun") and answers null.
SCENE_OBJECT* rigCreateViewModel(const xmathMatrix* matrix, const char* modelName, int32_t room);
