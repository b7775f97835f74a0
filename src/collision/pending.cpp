// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "collision/collision.h"
#include "core/pending.h"

// the room module's counters and debug switches
uint32_t gCollisionContactCount = 0;
uint32_t gRoomSkipObjectRefresh = 0;
uint32_t gRoomDebugSwitch = 0;
uint32_t gVolumeDebugSwitch = 0;

// --- called by rooms, portals and level objects ---
#include "collision/roomneeds.h"

// --- called by the characters' shared routines and their motion ---
#include "collision/aineeds.h"
// --- called by rooms and level objects (floors, model collision, snapping, claw points) ---

// --- called by the navigation mesh and the collision pass ---
#include "collision/navineeds.h"

// --- called by line of sight ---
#include "collision/losneeds.h"

// --- called by the floors, lifts and walls ---
#include "collision/wallneeds.h"
