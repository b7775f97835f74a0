// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"
#include "core/pendingf.h"

#include "bosses/bosses.h"



// --- called by the navigation mesh ---
#include "collision/navineeds.h"
// ---- called by the generic AI's tables ----
#include "ai/Stateai.h"
#include "ai/stateaineeds.h"

// --- called by the floor height pass ---
#include "ai/heightneeds.h"

// --- called by the HUD ---
#include "bosses/bosses.h"

// --- called by level-group unloading (level/loadneeds.h) ---
#include "level/loadneeds.h"

// --- called by the hero's hits ---
#include "ai/harekneeds.h"
// --- called by the placed items (level/placeneeds.h) ---
#include "level/placeneeds.h"

// --- called by the falling-object and stalactite rules (collision/objcollneeds.h) ---
#include "collision/objcollneeds.h"
