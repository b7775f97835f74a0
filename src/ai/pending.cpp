// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "ai/ai.h"
#include "core/pending.h"
#include "core/pendingf.h"

#include "ai/statehooks.h"
// --- called by rooms and level objects ---
#include "collision/roomneeds.h"

// ---- called by the hero ----
#include "ai/harekneeds.h"

// ---- called by the generic AI ----
#include "ai/Stateai.h"
#include "ai/stateaineeds.h"

// ---- called by route following ----
#include "ai/aimoveneeds.h"
#include "ai/statehooks.h"
// --- called by line of sight ---
#include "collision/losneeds.h"

// --- called by level-group building and unloading (level/loadneeds.h) ---
#include "level/loadneeds.h"

// --- called by the weapons ---
#include "ai/weaponneeds.h"
#include "ai/weapons.h"

// --- called by the game commands (ai/scriptorders.h) ---
#include "ai/scriptorders.h"

