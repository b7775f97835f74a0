// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"
#include "core/pendingf.h"
#include "psys/ParticleManager.h"

#include "psys/effects.h"
#include "psys/fxprims.h"
#include "psys/glass.h"
#include "psys/weather.h"


// the inspector's "Effects" switch
uint32_t gEffectsSwitch = 1;




// --- called by rooms and level objects (view cones, senses highlight, effects, electric floors) ---
// placeholder until the senses view, view cones, attached effects and lightning land
#include "collision/roomneeds.h"


// --- called by the navigation mesh and the collision pass ---
#include "collision/navineeds.h"

// --- called by line of sight ---
#include "collision/losneeds.h"
// --- called by the generic AI ---
#include "ai/stateaineeds.h"
#include <cstdio>
#include "psys/effects.h"
void miscEffectsStartScreenSparkle(float x, float y, float size, float speed) {
  PENDING_CALL();
  char text[80];
  std::snprintf(text, sizeof text, "miscEffectsStartScreenSparkle %.0f %.0f %.1f %.1f", double(x), double(y), double(size),
                double(speed));
  pending::record(text);
}
// --- called by the melee hit test ---
#include "ai/meleeneeds.h"
// placeholder until the claw contact effect lands
void effectsStartClawContact(LEVEL_OBJECT*, const xmathVector*, uint32_t) { PENDING_CALL(); }
// --- called by the hero's fight ---
#include "ai/harekfightneeds.h"

// --- called by level-group unloading (level/loadneeds.h) ---
#include "level/loadneeds.h"
// placeholder until the group removals of the effects land
void psysRemoveInGroup(LEVEL_GROUP*) { PENDING_CALL(); }
void effectsReleaseGroupEffect(LEVEL_GROUP*) { PENDING_CALL(); }

// --- called by the kills and falls of level objects ---
// placeholder until the landing puffs land
void effectsObjectLandingPuff(LEVEL_OBJECT*, float) { PENDING_CALL(); }



// --- called by the weapons (ai/weaponneeds.h) ---
#include "ai/weaponneeds.h"
// placeholders until the game effects of shots and impacts land
void effectsRicochetSparks(const xmathVector*, const xmathVector*, int32_t) { PENDING_CALL(); }


// --- called by the game effects (psys/effectsneeds.h) ---
#include "psys/effectsneeds.h"
// placeholders until the snow, the pickup view and the screen blur land
// --- called by the placed-object kinds (ai/kindneeds.h) ---
#include "ai/kindneeds.h"

// --- called by the game commands (psys/scriptfx.h) ---
#include "psys/scriptfx.h"
// placeholders until the senses view, self-illumination, monitors, arcs, glass and sprites land:
// each records its name and what it was given
void effectsStopArcsAt(const xmathVector* v0, int32_t v1) { pending::recordf("effectsStopArcsAt %s %d", v0 ? "point" : "none", int(v1)); }
void effectsSparkAt(const xmathVector* v0, int32_t v1) { pending::recordf("effectsSparkAt %s %d", v0 ? "point" : "none", int(v1)); }
// --- called by the stalactite rules (collision/objcollneeds.h) ---
#include "collision/objcollneeds.h"
