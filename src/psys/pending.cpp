// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"
#include "core/pendingf.h"
#include "psys/ParticleManager.h"

#include "psys/effects.h"
#include "psys/fxprims.h"
#include "psys/glass.h"
#include "psys/weather.h"

// --- called by rooms and level objects (view cones, senses highlight, effects, electric floors) ---
#include "collision/roomneeds.h"

// --- called by the navigation mesh and the collision pass ---
#include "collision/navineeds.h"

// --- called by line of sight ---
#include "collision/losneeds.h"
// --- called by the generic AI ---
#include "ai/stateaineeds.h"
// --- called by the melee hit test ---
#include "ai/meleeneeds.h"
// --- called by the hero's fight ---
#include "ai/harekfightneeds.h"

// --- called by level-group unloading (level/loadneeds.h) ---
#include "level/loadneeds.h"

// --- called by the weapons (ai/weaponneeds.h) ---
#include "ai/weaponneeds.h"

// --- called by the game effects (psys/effectsneeds.h) ---
#include "psys/effectsneeds.h"
// --- called by the placed-object kinds (ai/kindneeds.h) ---
#include "ai/kindneeds.h"

// --- called by the game commands (psys/scriptfx.h) ---
#include "psys/scriptfx.h"
// --- called by the stalactite rules (collision/objcollneeds.h) ---
#include "collision/objcollneeds.h"
