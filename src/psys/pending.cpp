// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/pending.h"
#include "core/pendingf.h"
#include "psys/ParticleManager.h"

#include "psys/effects.h"
#include "psys/fxprims.h"
#include "psys/glass.h"
#include "psys/weather.h"


// placeholder until the screen effects' room kind lands: no clip
#include "psys/effectsneeds.h"
int32_t screenfxRoomKind(CAMERA*, int32_t* room, int32_t* outdoors) {
  PENDING_CALL();
  if (room) *room = -1;
  if (outdoors) *outdoors = 0;
  return 0;
}

// the inspector's "Effects" switch
uint32_t gEffectsSwitch = 1;


// placeholder until the laser beams land: it records the beam's intensity
void effectsDrawLaserBeam(CAMERA*, const xmathVector*, const xmathVector*, float intensity) {
  pending::recordf("effectsDrawLaserBeam %.2f", double(intensity));
}
// placeholder until the lightning effects land.
void lightningStopElectrocution(LEVEL_OBJECT*) { PENDING_CALL(); }

// placeholder until the game effects, screen effects, decals,
// snow and lightning land
int32_t gEffectsViewMode = 0;
float gEffectsHeartbeat = 0.0f;
uint32_t gEffectsFlashState = 0;
void effectsResetState() { PENDING_CALL(); }
void effectsSensesUpdate(float) { PENDING_CALL(); }
void effectsDrawSensesAwareness(CAMERA*) { PENDING_CALL(); }
void effectsDrawGroundMarkers() { PENDING_CALL(); }
void screenfxReset() { PENDING_CALL(); }
void screenfxSetDefaults() { PENDING_CALL(); }
void bulletImpactInit() { PENDING_CALL(); }
void bulletImpactReleaseAll() { PENDING_CALL(); }
void bulletImpactDraw() { PENDING_CALL(); }
void snowUpdate() { PENDING_CALL(); }
void effectsFreeSnowSystem() { PENDING_CALL(); }
void lightningDrawAll() { PENDING_CALL(); }
// placeholder until the scene flash lands
void effectsDrawSceneFlash(const uint32_t*, float, float, uint16_t) { PENDING_CALL(); }

// placeholders until the character effects land
float effectsSnowTrail(LEVEL_OBJECT*) {
  PENDING_CALL();
  return 0.0f;
}
void effectsSetOnFire(LEVEL_OBJECT*, float) { PENDING_CALL(); }
// placeholder until the body effects land
int32_t effectsBodyTwitchCondition(LEVEL_OBJECT*) {
  PENDING_CALL();
  return 0;
}

// --- called by rooms and level objects (view cones, senses highlight, effects, electric floors) ---
// placeholder until the senses view, view cones, attached effects and lightning land
#include "collision/roomneeds.h"
int32_t gSensesState = 0;
void* attachedEffectCreate(LEVEL_OBJECT*) {
  PENDING_CALL();
  return nullptr;
}
void attachedEffectStart(void*) { PENDING_CALL(); }
void attachedEffectUpdate(LEVEL_OBJECT*) { PENDING_CALL(); }
void attachedEffectDraw(LEVEL_OBJECT*) { PENDING_CALL(); }
void effectsRemoveGroundMarker(LEVEL_OBJECT*) { PENDING_CALL(); }
void effectsDamageSparks(LEVEL_OBJECT*, float) { PENDING_CALL(); }
void effectsSnapRoomScreenFx(CAMERA*) { PENDING_CALL(); }
void lightningElectricFloorContact(LEVEL_OBJECT*) { PENDING_CALL(); }
void lightningRegisterElectricFloor(ROOM*) { PENDING_CALL(); }
void lightningDrawBodyArcs(SCENE_OBJECT*, uint32_t, float) { PENDING_CALL(); }

// placeholder until the effects that the world render pass draws land
int32_t gSensesForced = 0;
float gFeralBlend = 0.0f;
void effectsDrawSnow(CAMERA*) { PENDING_CALL(); }
void screenfxDrawPortalFog(CAMERA*, int32_t, int32_t) { PENDING_CALL(); }
void screenfxDrawEffects(CAMERA*) { PENDING_CALL(); }
void screenfxDrawCharacterEffects(CAMERA*) { PENDING_CALL(); }
void screenfxDrawSensesView(CAMERA*, float) { PENDING_CALL(); }

// placeholder until the ground markers land
#include "ai/harekneeds.h"
void effectsDrawGroundMarker(const xmathVector*, const uint8_t*, CAMERA*, int32_t, float, float) { PENDING_CALL(); }
// --- called by the navigation mesh and the collision pass ---
#include "collision/navineeds.h"
// placeholder until the effects land: no fire
int32_t effectsCatchFireFromParticles(LEVEL_OBJECT*) {
  PENDING_CALL();
  return 0;
}
// placeholder until the senses view lands
#include "level/missionneeds.h"
void effectsSensesOn() { PENDING_CALL(); }
void effectsSensesOff() { PENDING_CALL(); }
// placeholder until the electrified fences land: the arguments are recorded
#include <cstdio>
void effectsSetFenceValue(int32_t roomId, int32_t fence, uint32_t value) {
  PENDING_CALL();
  char text[96];
  std::snprintf(text, sizeof text, "effectsSetFenceValue %d %d %u", int(roomId), int(fence), unsigned(value));
  pending::record(text);
}
void effectsMakeFence(int32_t roomId, void* record, int32_t fence, float top, float bottom, uint32_t value) {
  PENDING_CALL();
  char text[128];
  std::snprintf(text, sizeof text, "effectsMakeFence %d %s %d %.2f %.2f %u", int(roomId), record ? "record" : "none",
                int(fence), double(top), double(bottom), unsigned(value));
  pending::record(text);
}

// --- called by line of sight ---
#include "collision/losneeds.h"
// --- called by the generic AI ---
#include "ai/stateaineeds.h"
// placeholder until the game effects land: a character's own effects each frame
void effectsUpdateCharacter(LEVEL_OBJECT*) { PENDING_CALL(); }
// placeholder until the screen sparkles land: the point is recorded
#include "psys/misceffects.h"
void screenfxAddSparkle(const xmathVector*) { PENDING_CALL(); }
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
float gEffectsScreenTimer = 0.0f;
// --- called by the hero's fight ---
#include "ai/harekfightneeds.h"
// placeholder until the electric effects land
void lightningElectrocute(LEVEL_OBJECT*, float) { PENDING_CALL(); }

// --- called by level-group unloading (level/loadneeds.h) ---
#include "level/loadneeds.h"
// placeholder until the group removals of the effects land
void psysRemoveInGroup(LEVEL_GROUP*) { PENDING_CALL(); }
void bulletDecalsRemoveInGroup(LEVEL_GROUP*) { PENDING_CALL(); }
void effectsRemoveGroupFences(LEVEL_GROUP*) { PENDING_CALL(); }
void effectsReleaseGroupEffect(LEVEL_GROUP*) { PENDING_CALL(); }

// --- called by the kills and falls of level objects ---
// placeholder until the landing puffs land
void effectsObjectLandingPuff(LEVEL_OBJECT*, float) { PENDING_CALL(); }



// --- called by the weapons (ai/weaponneeds.h) ---
#include "ai/weaponneeds.h"
// placeholders until the game effects of shots and impacts land
void effectsDrawBeam(CAMERA*, const xmathVector*, const xmathVector*, float, uint8_t, uint8_t, uint8_t, uint8_t) {
  PENDING_CALL();
}
void effectsRicochetSparks(const xmathVector*, const xmathVector*, int32_t) { PENDING_CALL(); }
void bulletImpactHit(int32_t, const xmathVector*, const xmathVector*, int32_t, const xmathVector*) { PENDING_CALL(); }

// placeholder until the security cameras' effects land
#include "level/securityneeds.h"
void effectsSetGreenBlink(LEVEL_OBJECT*, int32_t) { PENDING_CALL(); }
void effectsShowCameraSighting(const void*, uint32_t) { PENDING_CALL(); }
// placeholder until lightning's model objects land
#include "level/placeneeds.h"
void lightningCreateModelObject(ROOM*, const void*, const char*) { PENDING_CALL(); }

// --- called by the game effects (psys/effectsneeds.h) ---
#include "psys/effectsneeds.h"
// placeholders until the snow, the pickup view and the screen blur land
void effectsSetupSnowSystem() { PENDING_CALL(); }
void effectsResetPickupView() { PENDING_CALL(); }
void effectsDestroyPickupView() { PENDING_CALL(); }
void screenfxClearBlur() { PENDING_CALL(); }
// --- called by the placed-object kinds (ai/kindneeds.h) ---
#include "ai/kindneeds.h"
// placeholder until the hero's hit-effect slot lands
void placedHeroHitEffect(float) { PENDING_CALL(); }

// --- called by the game commands (psys/scriptfx.h) ---
#include "psys/scriptfx.h"
// placeholders until the senses view, self-illumination, monitors, arcs, glass and sprites land:
// each records its name and what it was given
void effectsSetSensesTracked(LEVEL_OBJECT*) { pending::recordf("effectsSetSensesTracked"); }
void effectsStopArcsAt(const xmathVector* v0, int32_t v1) { pending::recordf("effectsStopArcsAt %s %d", v0 ? "point" : "none", int(v1)); }
void effectsStartArc(const xmathVector* v0, const xmathVector* v1, float v2, int32_t v3, int32_t v4, int32_t v5, float v6) { pending::recordf("effectsStartArc %s %s %.2f %d %d %d %.2f", v0 ? "point" : "none", v1 ? "point" : "none", double(v2), int(v3), int(v4), int(v5), double(v6)); }
void effectsStartMonitorFlicker(LEVEL_OBJECT* v0) { pending::recordf("effectsStartMonitorFlicker %s", v0 ? "object" : "none"); }
void effectsBlankMonitor(LEVEL_OBJECT* v0) { pending::recordf("effectsBlankMonitor %s", v0 ? "object" : "none"); }
void effectsSwitchRoomFence(int32_t v0, int32_t v1, int32_t v2) { pending::recordf("effectsSwitchRoomFence %d %d %d", int(v0), int(v1), int(v2)); }
void effectsSparkAt(const xmathVector* v0, int32_t v1) { pending::recordf("effectsSparkAt %s %d", v0 ? "point" : "none", int(v1)); }
void glassSmashNearest(const xmathVector* v0) { pending::recordf("glassSmashNearest %s", v0 ? "point" : "none"); }
void effectsCreatePulseSprite(int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t v4) { pending::recordf("effectsCreatePulseSprite %d %d %d %d %d", int(v0), int(v1), int(v2), int(v3), int(v4)); }
int32_t effectsSnapParticleKind(LEVEL_OBJECT* v0, int32_t v1, float v2) {
  pending::recordf("effectsSnapParticleKind %s %d %.2f", v0 ? "object" : "none", int(v1), double(v2));
  return 0;
}
void glassSetPanesElectrified(int32_t v0, int32_t v1, LEVEL_OBJECT* v2) { pending::recordf("glassSetPanesElectrified %d %d %s", int(v0), int(v1), v2 ? "object" : "none"); }
void effectsSelfIllumOn(SCENE_OBJECT*) { pending::recordf("effectsSelfIllumOn"); }
void effectsSelfIllumOff(SCENE_OBJECT*) { pending::recordf("effectsSelfIllumOff"); }
void effectsSetSelfIllumIntensity(SCENE_OBJECT*, int32_t grey) { pending::recordf("effectsSetSelfIllumIntensity %d", int(grey)); }
void glassSmashNearestWithForce(const xmathVector*, float force) { pending::recordf("glassSmashNearestWithForce %.2f", double(force)); }
