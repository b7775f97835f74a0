// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"
#include "core/gamestate.h"
#include "core/pendingf.h"
#include "level/mission.h"


// --- called by rooms and level objects ---
#include "collision/roomneeds.h"


// --- called by the characters' shared routines ---
#include "level/aineeds.h"
// --- called by rooms and level objects (claw points, doors, destroy, the per-frame pass) ---

// --- called by the navigation mesh and the collision pass ---
#include "collision/navineeds.h"
// --- called by the missions, the start and the game commands (level/missionneeds.h) ---
#include "level/Executor.h"
#include "level/missionneeds.h"

// --- called by the generic AI ---
#include "ai/stateaineeds.h"
// --- called by route following ---
#include "ai/aimoveneeds.h"

// --- called by line of sight ---
#include "collision/losneeds.h"
// --- called by the hero's fight ---
#include "ai/harekfightneeds.h"

// --- called by level-group building and unloading (level/loadneeds.h) ---
#include "level/loadneeds.h"



// --- called by the game effects (psys/effectsneeds.h) ---
#include "psys/effectsneeds.h"
// --- called by the doors (level/door.cpp) ---
#include "level/kindneeds.h"
#include "level/pickupuse.h"

// --- called by the placed-object kinds (ai/kindneeds.h) ---
#include "ai/kindneeds.h"

// --- called by the character and object commands (level/commandneeds.h) ---
#include "level/commandneeds.h"


