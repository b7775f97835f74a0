// The Brontavex: its state tables, its shield, charges, shockwaves, electrocution, stun windows,
// strikes, defeat and fling, and the arena gunners' loop.
#include "bosses/brontavex.h"

#include <cmath>

#include "ai/SUPP.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "ai/harekneeds.h"
#include "ai/soldierFight.h"
#include "ai/stateaineeds.h"
#include "ai/weapons.h"
#include "bosses/bossservices.h"
#include "bosses/void_arena.h"
#include "camera/gamecam.h"
#include "core/gamestate.h"
#include "core/ranrot.h"
#include "frontend/hud.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missionalarm.h"
#include "psys/ParticleManager.h"
#include "psys/ParticleSystem.h"
#include "psys/effects.h"
#include "psys/fxprims.h"
#include "psys/lightning.h"
#include "psys/shockwave.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "sound/sndscript.h"

// The boss that owns the running battle. brontavexInit sets it near its end and brontavexDestroy
// clears it; while it is set, destroying a different object leaves the battle's shared state
// alone.
LEVEL_OBJECT* gBrontavex = nullptr;
LEVEL_OBJECT* gVoidArenaBoss = nullptr;
int32_t gBrontavexBattleOver = 0;
// The charge polls this through brontavexChargeIsBlocked. Any nonzero value sends brontavexCharge
// into brontavexChargeStop, which besides an impact and a downed hero is the one way out of the
// charge.
int32_t gBrontavexChargeBlocked = 0;

namespace {
constexpr float kPi = 3.14159265f;
constexpr uint32_t kB01 = CST_BLEND_01, kB02 = CST_BLEND_02;
// State times in transition conditions count 1024 units to the second, rounded to the nearest
// unit: seconds(1.5f) gives 1536.
constexpr uint32_t seconds(float s) { return uint32_t(s * 1024.0f + 0.5f); }
constexpr uint32_t cb(uint16_t index, bool negate = false) { return csCond(CSCOND_CALLBACK, index, negate); }
constexpr uint32_t ended() { return csCond(CSCOND_BACKGROUND_ANIM_ENDED); }
constexpr uint32_t looped() { return csCond(CSCOND_BACKGROUND_ANIM_LOOPED); }
constexpr uint32_t rnd(uint32_t odds) { return csCond(CSCOND_RANDOM, odds); }
// kA1 is kA0 plus bit 0. The hub, the stun windows and the hurt reactions carry kA0, while most
// other states carry kA1. kBCharge marks the wind-up, run-up and charge, and brontavexPreUpdate
// tests it to run the shield's loop sound across all three.
constexpr uint64_t kA1 = 0x2001, kA0 = 0x2000, kACharge = 0x801, kBCharge = csBit(32 + 7);

// The boss's flag bits (the level object's words: flags the second, worldFlags the third,
// stateFlags the fourth, typeFlags the fifth, behaviourFlags the sixth).
constexpr uint32_t F2_HELD = 1u << 10, F2_FLUNG = 1u << 13, F2_SPARKS = 1u << 14, F2_BEATEN = 1u << 21,
                   F2_SMASHES = 1u << 27;
// F4_IMPACT is a one-shot event: brontavexTakeImpactEvent clears it as it reports it. F4_SHIELD
// stands from the charge's wind-up until shieldDrop.
constexpr uint32_t F4_SHIELD = 1u << 9, F4_IMPACT = 1u << 31;
constexpr uint32_t F3_WALL = 1u << 20;
constexpr uint32_t F6_BATTLE = 1u << 10, F6_WALL_AFTER = 1u << 18, F6_HERO_DOWN = 1u << 16;

// ---- the battle's words ----
struct Battle {
  BOSS_SAVED_SETTINGS saved;
  // Handles of the shield's two hemispheres, 0 for none. A hemisphere can end on its own, so code
  // that relies on the main one also asks hemisphere_exists.
  uint32_t dome = 0, outerDome = 0;
  // Seconds left of the short dome shown for a blocked blow. At 0 the dome belongs to a charge, or
  // there is none, and the pre-update leaves it alone.
  float flash = 0;
  uint32_t shieldLoop = 0;
  uint32_t sparks = 0;
  // The one pending shockwave: its time into the animation at speed 1, two values passed on to
  // shockwaveCreate, and its extra height. A new request overwrites the previous one.
  float shockTime = 0, shockA = 0, shockB = 0, shockHeight = 0;
  int32_t shockFired = 0, plumeFired = 0;
  xmathVector fling{0, 0, 1};
  float chargeSpeed = 1.0f;
  int32_t wallTouched = 0;  // the arena's wall touch, taken by the pre-update for this frame
  int32_t walkPoint = 0;    // the defeat walk claimed a point
  int32_t partnerSound = 0;  // the next of the strike partner's sound events
  int32_t heroSide = 0;     // the side of the hero when a turn began (1 positive, -1 negative)
};
// There is one set of battle words for the whole module, so it serves one Brontavex at a time.
// brontavexInit resets it as a whole.
Battle sB;

// Reads the translation row of the current matrix buffer, whereas applyHeading writes to the
// buffer being built. A turn made this frame therefore doesn't show in pos or axis until the
// buffers swap. The object must have a scene object; callers check that with placed.
xmathVector pos(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[12], m[13], m[14]};
}
xmathVector axis(const LEVEL_OBJECT* o, int r) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[4 * r], m[4 * r + 1], m[4 * r + 2]};
}
bool placed(const LEVEL_OBJECT* o) { return o && o->ai && o->sceneObject; }
LEVEL_OBJECT* hero() { return placed(gPlayerLevelObject) ? gPlayerLevelObject : nullptr; }
// The flattened unit direction from the boss to the hero against the boss's forward axis.
float facing(const LEVEL_OBJECT* boss) {
  LEVEL_OBJECT* h = hero();
  if (!placed(boss) || !h) return 0;
  const xmathVector b = pos(boss), p = pos(h), f = axis(boss, 2);
  const float dx = p.x - b.x, dz = p.z - b.z, len = std::sqrt(dx * dx + dz * dz);
  // With the hero on the boss's own spot there is no direction to measure, so he counts as
  // squarely faced. This avoids a division by zero and lets a turn end. The negated comparison
  // also catches a length that is not a number.
  if (!(len > 1e-6f)) return 1.0f;
  // The result is the cosine of the flat angle between the two. With the boss facing along z and
  // the hero 3 aside and 4 ahead, it is 4 / 5 = 0.8: in front, but short of the 0.99 that
  // brontavexFacesHero asks for.
  return (dx * f.x + dz * f.z) / len;
}
// The hero's x in the boss's own frame: below 0 the negative side.
float heroSideX(const LEVEL_OBJECT* boss) {
  LEVEL_OBJECT* h = hero();
  if (!placed(boss) || !h) return 0;
  const xmathVector b = pos(boss), p = pos(h), x = axis(boss, 0);
  return (p.x - b.x) * x.x + (p.y - b.y) * x.y + (p.z - b.z) * x.z;
}
float distanceToHero(const LEVEL_OBJECT* boss) {
  LEVEL_OBJECT* h = hero();
  // Without a usable hero the distance is close to the largest float, so every nearness test fails
  // without a check of its own.
  return h && placed(boss) ? suppApproxDistance(boss, h) : 3.4e38f;
}
bool heroGuarded() {
  LEVEL_OBJECT* h = hero();
  return h && h->ai->currentState && (h->ai->currentState->stateFlags & csBit(0));
}
bool heroDown() {
  LEVEL_OBJECT* h = hero();
  return h && (h->ai->currentState == &gPlayerBlownUpState || (h->behaviourFlags & F6_HERO_DOWN));
}
// The heading written into the matrix the frame builds.
void applyHeading(LEVEL_OBJECT* o) {
  xmathMatrix r;
  xmathRotationMatrixY(&r, o->ai->heading);
  xmathMatrix& built = o->sceneObject->placement[gPrevMatrixBuffer & 1];
  // Copies just the three rotation rows. Elements 12 to 14 hold the position and must stay, or the
  // character would jump to the origin.
  for (int k = 0; k < 12; ++k) built.m[k] = r.m[k];
  o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
}
void turnTo(LEVEL_OBJECT* o, LEVEL_OBJECT* target, float speed, float accel) {
  // The boss stops tracking the hero while his state carries bit 0. The heading then stays as it
  // is for that frame, and the state's other work goes on.
  if (!placed(o) || !target || !target->sceneObject || (target == gPlayerLevelObject && heroGuarded())) return;
  o->ai->heading = xmathWrapAngle(o->ai->heading + controlStateTurnTowardsTarget(o, target, speed, accel, nullptr));
  applyHeading(o);
}
void turnToPoint(LEVEL_OBJECT* o, const xmathVector& p, float speed, float accel) {
  if (!placed(o)) return;
  const float q[3] = {p.x, p.y, p.z};
  o->ai->heading = xmathWrapAngle(o->ai->heading + controlStateTurnTowardsPoint(o, q, speed, accel, nullptr));
  applyHeading(o);
}
float stateSpeed(const LEVEL_OBJECT* o) {
  const CONTROL_STATE* s = o->ai ? o->ai->currentState : nullptr;
  // Callers divide by this value to turn animation times into real ones, so a missing state or a
  // speed of zero or less counts as 1.
  return s && s->backgroundSpeed > 0 ? s->backgroundSpeed : 1.0f;
}
// The remainder is at most 32766, so the result stays just below 1.
float frand() { return float(effectsRandom() % 32767) / 32767.0f; }
void globalSound(const char* name) {
  if (SNDSCRIPT_INSTRUCTION* s = sndscript_find(name)) suppPlayGlobalSound(s);
}
void sound(LEVEL_OBJECT* o, const char* name) { gBossServices.sound(o, name); }
void taunt(LEVEL_OBJECT* o) { sound(o, "brontaunt"); }

// ---- the shield ----
void createMainDome(LEVEL_OBJECT* boss) {
  const xmathVector offset{0, 1, -1};
  // Overwrites the stored handle without ending an earlier dome. Call it only when no main dome is
  // alive, as shieldFlash and the charge's wind-up both check.
  sB.dome = hemisphere_create(boss->sceneObject, &offset, 1.6f, 0, 1.5f, 1.0f, 0x58, 0x45);
}
void shieldDrop(LEVEL_OBJECT* boss) {
  boss->stateFlags &= ~F4_SHIELD;
  // The fade, the end of the colour pulse and the sound depend on a living main dome, while the
  // flag and both handles are cleared regardless. A second call in a row is therefore silent. The
  // fading domes finish on their own, as their handles are forgotten.
  if (sB.dome && hemisphere_exists(sB.dome)) {
    levelObjectStopColourPulse(boss);
    hemisphere_fade(sB.dome, -0.25f);
    if (sB.outerDome) hemisphere_fade(sB.outerDome, -0.25f);
    sound(boss, "brontshieldoff");
  }
  sB.dome = 0;
  sB.outerDome = 0;
}
void shieldFlash(LEVEL_OBJECT* boss) {
  // A dome that is already up, from a charge or from an earlier blow, stands for this blow as
  // well: no second dome, no sound and no longer flash.
  if (sB.dome && hemisphere_exists(sB.dome)) return;
  createMainDome(boss);
  sB.flash = 0.1f;
  sound(boss, "brontshieldhit");
}
void stopSparks() {
  if (sB.sparks) kill_particle_system(sB.sparks, 1);
  sB.sparks = 0;
}
void shake() {
  if (gCurrentCamera) cameraSetLoopingShake(gCurrentCamera, 2.0f, 2);
  gBossServices.shake(nullptr, 2.0f, 2);
}
void plumeAtFeet(LEVEL_OBJECT* boss) {
  xmathVector at = pos(boss);
  at.y += 0.3f;
  gBossServices.effect("bronterplume", nullptr, &at);
}

// ---- shockwave requests ----
void requestShock(float t, float a, float b, float h) {
  sB.shockTime = t, sB.shockA = a, sB.shockB = b, sB.shockHeight = h;
  // Arms the wave for the state being entered. That state also needs brontavexShockwaveUpdate as
  // its update callback, since the wave is launched there.
  sB.shockFired = 0;
}
const SHOCKWAVE_CALLBACKS kWaveCallbacks = [] {
  SHOCKWAVE_CALLBACKS c{};
  c.collide = shockwavePlayerCollide;
  c.hit = shockwaveHitCharacter;
  return c;
}();
void fireShock(LEVEL_OBJECT* boss) {
  const xmathMatrix& m = boss->sceneObject->placement[gMatrixBuffer & 1];
  const xmathVector offset{0, sB.shockHeight + 0.8f, 0};
  // Works on a copy of the shared callbacks, so the margins and band set here stay with this wave.
  SHOCKWAVE_CALLBACKS c = kWaveCallbacks;
  c.innerMargin = 2.0f, c.outerMargin = 3.5f, c.bandBottom = -0.25f, c.bandTop = 0.25f, c.solidRadius = 2.0f;
  shockwaveCreate(&m, sB.shockA, sB.shockB, 0, 10.0f, &offset, &c);
  sound(boss, "brontshockwave");
  // A wave raised above the ground, as the second stomp's is, throws up no dust at the feet.
  if (sB.shockHeight == 0) plumeAtFeet(boss);
  shake();
}

// ---- the tables ----
#define STATE(var, label, anim, speed, trans, en, up, ex, flags) \
  const CONTROL_STATE var = {label, anim, 0, speed, 1.0f, trans, int32_t(sizeof trans / sizeof trans[0]), en, up, ex, nullptr, flags}
// For states without transitions, brontavexDazed and brontavexRest. Only a direct controlStateSet
// can take the boss out of them.
#define STATE0(var, label, anim, speed, en, up, ex, flags) \
  const CONTROL_STATE var = {label, anim, 0, speed, 1.0f, nullptr, 0, en, up, ex, nullptr, flags}
// The arguments after the blend are the conditions, and a lone 0 means none. The tables are laid
// out to be tried from top to bottom, so an entry without conditions belongs last and a random
// choice goes before its fallback.
#define T(target, blend, ...) {&target, CS_TARGET_STATE, 0, blend, {__VA_ARGS__}, {}}
// Testing this condition uses up the event. In a state whose table lacks the entry, such as the
// hub, the idle and the shock sequence itself, the bit stays set until a later state tests it.
#define IMPACT T(brontavexShock1, kB01, cb(C_brontavexTakeImpactEvent))

// The tables and states point at each other in cycles, and a const object needs an extern
// declaration before it can be named ahead of its definition.
extern const CONTROL_STATE sTurnPos, sTurnNeg, sTurnPosOut, sTurnNegOut, sIdleTurnPos, sIdleTurnNeg, sSwipePos,
    sSwipeNeg, sBlow, sSkidLoop, sStomp1, sStomp2, sStomp3, sTauntShort, sTaunt1, sTaunt2, sTaunt3, sWindow2,
    sWindow3, sShock2, sShock3, sReact[5], sStunWait, sPartner[4], sStrike[4], sWalk, sWalkOut, sEndWait;

const CONTROL_TRANSITION tWait[] = {T(brontavexHub, kB01, 0)};
// The boss's decision. A near hero leads to the close fight. With him in front, phase 0 always
// charges; phase 1 draws for a charge, then for the pound; phase 2 draws for a charge, then for
// the stomps. A hero behind leads to a turn. When every draw fails, or there is no hero, the boss
// passes through brontavexWait and chooses again.
const CONTROL_TRANSITION tHub[] = {
    T(brontavexIdle, kB01, cb(C_brontavexHeroNear)),
    T(brontavexWindUp, kB01, cb(C_brontavexHeroInFront), cb(C_miscbossIsPhase0)),
    T(brontavexWindUp, kB01, cb(C_brontavexHeroInFront), cb(C_miscbossIsPhase1), rnd(512)),
    T(brontavexWindUp, kB01, cb(C_brontavexHeroInFront), cb(C_miscbossIsPhase2), rnd(512)),
    T(brontavexPound, kB01, cb(C_brontavexHeroInFront), cb(C_miscbossIsPhase1), rnd(870)),
    T(sStomp1, kB01, cb(C_brontavexHeroInFront), cb(C_miscbossIsPhase2), rnd(921)),
    T(sTurnPos, kB01, cb(C_brontavexHeroBehind), cb(C_brontavexHeroPosSide)),
    T(sTurnNeg, kB01, cb(C_brontavexHeroBehind), cb(C_brontavexHeroNegSide)),
    T(brontavexWait, kB01, 0),
};
// With the hero near and in front, the plain blow has no random condition, so a failed swipe draw
// still brings an attack. The turns and the return to the hub wait for the idle animation to loop,
// which leaves them for a hero who is behind or has moved away.
const CONTROL_TRANSITION tIdle[] = {
    T(sSwipePos, kB01, cb(C_brontavexHeroNear), cb(C_brontavexHeroInFront), cb(C_brontavexHeroPosSide), rnd(512)),
    T(sSwipeNeg, kB01, cb(C_brontavexHeroNear), cb(C_brontavexHeroInFront), cb(C_brontavexHeroNegSide), rnd(512)),
    T(sBlow, kB01, cb(C_brontavexHeroNear), cb(C_brontavexHeroInFront)),
    T(sBlow, kB01, cb(C_brontavexHeroNear), cb(C_brontavexHeroBehind), rnd(768)),
    T(sIdleTurnPos, kB01, looped(), cb(C_brontavexFacesHero, true), cb(C_brontavexHeroPosSide)),
    T(sIdleTurnNeg, kB01, looped(), cb(C_brontavexFacesHero, true), cb(C_brontavexHeroNegSide)),
    T(brontavexHub, kB01, looped()),
};
const CONTROL_TRANSITION tClose[] = {IMPACT, T(brontavexHub, kB01, ended())};
// The hub's turns: the first half swaps sides on a loop and plays out once the boss faces him.
const CONTROL_TRANSITION tTurnPos[] = {T(sTurnNeg, kB01, looped(), cb(C_brontavexHeroChangedSide)),
                                       T(sTurnPosOut, kB01, cb(C_brontavexFacesHero))};
const CONTROL_TRANSITION tTurnNeg[] = {T(sTurnPos, kB01, looped(), cb(C_brontavexHeroChangedSide)),
                                       T(sTurnNegOut, kB01, cb(C_brontavexFacesHero))};
const CONTROL_TRANSITION tTurnOut[] = {IMPACT, T(brontavexHub, kB01, ended())};
// Unlike the hub's turns, these go straight back to the idle once the boss faces the hero, without
// playing the animation out.
const CONTROL_TRANSITION tIdleTurnPos[] = {T(sIdleTurnNeg, kB01, looped(), cb(C_brontavexHeroChangedSide)),
                                           T(brontavexIdle, kB01, cb(C_brontavexFacesHero))};
const CONTROL_TRANSITION tIdleTurnNeg[] = {T(sIdleTurnPos, kB01, looped(), cb(C_brontavexHeroChangedSide)),
                                           T(brontavexIdle, kB01, cb(C_brontavexFacesHero))};
const CONTROL_TRANSITION tWindUp[] = {IMPACT, T(brontavexChargeStop, kB01, cb(C_brontavexHeroIsDown)),
                                      T(brontavexRunUp, kB01, ended())};
const CONTROL_TRANSITION tRunUp[] = {IMPACT, T(brontavexChargeStop, kB01, cb(C_brontavexHeroIsDown)),
                                     T(brontavexCharge, kB01, looped())};
// The charge has no time limit: it runs until an impact, a downed hero or a block. The last two
// lead through the stop into the skid.
const CONTROL_TRANSITION tCharge[] = {IMPACT, T(brontavexChargeStop, kB01, cb(C_brontavexHeroIsDown)),
                                      T(brontavexChargeStop, kB01, cb(C_brontavexChargeIsBlocked))};
const CONTROL_TRANSITION tStop[] = {IMPACT, T(brontavexSkid, kB01, ended())};
// The wall comes before the impact on purpose. If both happen in one frame the daze is entered and
// the impact bit stays set, so the daze's own IMPACT entry then starts the electrocution.
const CONTROL_TRANSITION tSkid[] = {T(brontavexWallDaze, kB01, cb(C_brontavexTouchedWall)), IMPACT,
                                    T(sSkidLoop, kB01, looped())};
const CONTROL_TRANSITION tSkidLoop[] = {IMPACT, T(sTurnPos, kB01, ended(), cb(C_brontavexHeroPosSide)),
                                        T(sTurnNeg, kB01, ended())};
const CONTROL_TRANSITION tDaze[] = {IMPACT, T(brontavexRecovery, kB01, ended())};
const CONTROL_TRANSITION tPound[] = {IMPACT, T(brontavexRecoveryWindow, kB01, ended())};
// Phase 2's attack is a chain of three stomps. A hero knocked down by the end of one breaks the
// chain into a short or a long taunt; otherwise the third stomp leads to the recovery window, the
// opening the hero gets for lasting through it.
const CONTROL_TRANSITION tStomp1[] = {IMPACT, T(sTauntShort, kB01, ended(), cb(C_brontavexHeroIsDown), rnd(512)),
                                      T(sTaunt1, kB01, ended(), cb(C_brontavexHeroIsDown)), T(sStomp2, kB01, ended())};
const CONTROL_TRANSITION tStomp2[] = {IMPACT, T(sTauntShort, kB01, ended(), cb(C_brontavexHeroIsDown), rnd(512)),
                                      T(sTaunt1, kB01, ended(), cb(C_brontavexHeroIsDown)), T(sStomp3, kB01, ended())};
const CONTROL_TRANSITION tStomp3[] = {IMPACT, T(sTauntShort, kB01, ended(), cb(C_brontavexHeroIsDown), rnd(512)),
                                      T(sTaunt1, kB01, ended(), cb(C_brontavexHeroIsDown)),
                                      T(brontavexRecoveryWindow, kB01, ended())};
const CONTROL_TRANSITION tTauntShort[] = {IMPACT, T(brontavexHub, kB01, ended())};
const CONTROL_TRANSITION tTaunt1[] = {IMPACT, T(sTaunt2, kB01, ended())};
const CONTROL_TRANSITION tTaunt2[] = {IMPACT, T(sTaunt3, kB01, looped())};
const CONTROL_TRANSITION tTaunt3[] = {IMPACT, T(brontavexHub, kB01, ended())};
const CONTROL_TRANSITION tWindow1[] = {T(sWindow2, kB01, ended())};
const CONTROL_TRANSITION tWindow2[] = {T(sWindow3, kB02, cb(C_miscbossIsStunWindowClosed))};
const CONTROL_TRANSITION tWindow3[] = {IMPACT, T(brontavexHub, kB01, ended())};
// The three shock states ignore further impacts, so an electrocution can't restart itself. They
// always run through to the stun.
const CONTROL_TRANSITION tShock1[] = {T(sShock2, kB01, ended())};
const CONTROL_TRANSITION tShock2[] = {T(sShock3, kB01, ended())};
const CONTROL_TRANSITION tShock3[] = {T(brontavexStun, kB01, ended())};
// The stun holds until its window has closed and its animation has looped, then goes to the
// recovery with its phase line. A boss struck during the window leaves by another route: reaction,
// sStunWait, hub.
const CONTROL_TRANSITION tStun[] = {T(brontavexRecovery, kB01, looped(), cb(C_miscbossIsStunWindowClosed))};
const CONTROL_TRANSITION tReact[] = {IMPACT, T(sStunWait, kB01, ended())};
const CONTROL_TRANSITION tStunWait[] = {T(brontavexHub, kB02, cb(C_miscbossIsStunWindowClosed))};
const CONTROL_TRANSITION tRecovery[] = {IMPACT, T(brontavexHub, kB01, ended())};
// Health is checked after each strike has played out, which makes the finishing strike the way
// into the defeat. The damage is applied when the strike state is entered, so the test sees the
// new value.
const CONTROL_TRANSITION tStrike[] = {T(brontavexDefeat, kB01, ended(), cb(C_brontavexHealthGone)),
                                      T(brontavexRecovery, kB01, ended())};
const CONTROL_TRANSITION tDefeat[] = {T(sWalk, kB01, ended())};
// The walk ends on arrival or after 1.5 seconds, whichever comes first, so a blocked path can't
// hold up the defeat.
const CONTROL_TRANSITION tWalk[] = {T(sWalkOut, kB01, cb(C_brontavexWalkDone)),
                                    T(sWalkOut, kB01, csCond(CSCOND_TIME_IN_STATE_ABOVE, seconds(1.5f)))};
const CONTROL_TRANSITION tWalkOut[] = {T(brontavexDazed, kB01, ended())};
const CONTROL_TRANSITION tFling[] = {T(brontavexFling2, kB01, ended())};
// The second fling state needs both its finished animation and the wall flag, so the boss keeps
// flying until it has struck the wall.
const CONTROL_TRANSITION tFling2[] = {T(brontavexEnd, kB01, ended(), cb(C_brontavexWallAfterDefeat))};
const CONTROL_TRANSITION tEnd[] = {T(brontavexRest, kB01, ended())};
}  // namespace

STATE(brontavexWait, "brontavexWait", 10000, 1.0f, tWait, 0, C_brontavexWaitUpdate, 0, kA1);
// A state without an animation, there to pick the next one. The last entry of tHub has no
// conditions, so a choice is always found.
const CONTROL_STATE brontavexHub = {"brontavexHub", CS_BRANCH, CS_BRANCH, 1, 1, tHub, int32_t(sizeof tHub / sizeof tHub[0]),
                                    0, 0, 0, nullptr, kA0};
STATE(brontavexIdle, "brontavexIdle", 10000, 1.0f, tIdle, C_brontavexIdleEnter, 0, 0, kA1);
namespace {
STATE(sSwipePos, "brontavexSwipe10500", 10500, 2.0f, tClose, C_brontavexCloseEnter, C_brontavexTurnToHero, 0, kA1);
STATE(sSwipeNeg, "brontavexSwipe10501", 10501, 2.0f, tClose, C_brontavexCloseEnter, C_brontavexTurnToHero, 0, kA1);
STATE(sBlow, "brontavexBlow10505", 10505, 1.0f, tClose, C_brontavexCloseEnter, C_brontavexTurnToHero, 0, kA1);
STATE(sTurnPos, "brontavexTurn10010", 10010, 1.0f, tTurnPos, 0, C_brontavexTurnToHero, 0, kA1);
STATE(sTurnNeg, "brontavexTurn10011", 10011, 1.0f, tTurnNeg, 0, C_brontavexTurnToHero, 0, kA1);
STATE(sTurnPosOut, "brontavexTurnOut10010", 10010, 1.0f, tTurnOut, 0, 0, 0, kA1);
STATE(sTurnNegOut, "brontavexTurnOut10011", 10011, 1.0f, tTurnOut, 0, 0, 0, kA1);
STATE(sIdleTurnPos, "brontavexIdleTurn10010", 10010, 1.0f, tIdleTurnPos, 0, C_brontavexTurnToHero, 0, kA1);
STATE(sIdleTurnNeg, "brontavexIdleTurn10011", 10011, 1.0f, tIdleTurnNeg, 0, C_brontavexTurnToHero, 0, kA1);
}  // namespace
// The charge's three states share kBCharge, and the two before the charge already turn toward the
// hero. The shield goes up in this state's entry and comes down as the skid is left, or earlier
// when an impact starts the electrocution.
STATE(brontavexWindUp, "brontavexWindUp", 10223, 1.0f, tWindUp, C_brontavexChargeWindUp, C_brontavexChargeTurn, 0,
      kACharge | kBCharge);
STATE(brontavexRunUp, "brontavexRunUp", 10221, 1.0f, tRunUp, 0, C_brontavexChargeTurn, 0, kACharge | kBCharge);
STATE(brontavexCharge, "brontavexCharge", 10041, 1.0f, tCharge, C_brontavexChargeEnter, C_brontavexChargeUpdate, 0,
      kA1 | kBCharge);
STATE(brontavexChargeStop, "brontavexChargeStop", 10235, 1.0f, tStop, 0, 0, C_brontavexStopExit, kA1);
STATE(brontavexSkid, "brontavexSkid", 10233, 1.0f, tSkid, 0, 0, C_brontavexSkidExit, kA1);
namespace {
STATE(sSkidLoop, "brontavexSkid10234", 10234, 1.0f, tSkidLoop, 0, 0, 0, kA1);
}
STATE(brontavexWallDaze, "brontavexWallDaze", 10236, 1.0f, tDaze, C_brontavexDazeEnter, 0, 0, kA1);
STATE(brontavexPound, "brontavexPound", 10507, 1.0f, tPound, C_brontavexPoundEnter, C_brontavexShockwaveUpdate,
      C_brontavexPoundExit, kA1);
namespace {
STATE(sStomp1, "brontavexStomp10503", 10503, 1.5f, tStomp1, C_brontavexStompEnter, C_brontavexShockwaveUpdate, 0, kA1);
STATE(sStomp2, "brontavexStomp10800", 10800, 1.0f, tStomp2, C_brontavexStomp2Enter, C_brontavexShockwaveUpdate, 0, kA1);
STATE(sStomp3, "brontavexStomp10503b", 10503, 1.5f, tStomp3, C_brontavexStompEnter, C_brontavexShockwaveUpdate, 0, kA1);
STATE(sTauntShort, "brontavexTaunt10504", 10504, 1.5f, tTauntShort, C_brontavexCloseEnter, 0, 0, kA1);
STATE(sTaunt1, "brontavexTaunt10810", 10810, 1.0f, tTaunt1, C_brontavexCloseEnter, 0, 0, kA1);
STATE(sTaunt2, "brontavexTaunt10811", 10811, 1.0f, tTaunt2, 0, C_brontavexTurnToHero, 0, kA1);
STATE(sTaunt3, "brontavexTaunt10813", 10813, 1.0f, tTaunt3, 0, 0, 0, kA1);
}  // namespace
STATE(brontavexRecoveryWindow, "brontavexWindow10238", 10238, 1.0f, tWindow1, C_brontavexWindowEnter,
      C_miscbossUpdateStunWindow, 0, kA0);
namespace {
STATE(sWindow2, "brontavexWindow10239", 10239, 1.0f, tWindow2, 0, C_miscbossUpdateStunWindow, 0, kA0);
STATE(sWindow3, "brontavexWindow10240", 10240, 1.0f, tWindow3, 0, C_miscbossUpdateStunWindow, 0, kA0);
}  // namespace
STATE(brontavexShock1, "brontavexShock10820", 10820, 1.0f, tShock1, C_brontavexShock1Enter, C_brontavexShockTurn, 0, kA1);
namespace {
STATE(sShock2, "brontavexShock10821", 10821, 1.0f, tShock2, C_brontavexShock2Enter, C_brontavexShockTurn, 0, kA1);
STATE(sShock3, "brontavexShock10822", 10822, 1.0f, tShock3, C_brontavexShock3Enter, C_brontavexShock3Update,
      C_brontavexShock3Exit, kA1);
}  // namespace
STATE(brontavexStun, "brontavexStun10710", 10710, 1.0f, tStun, C_brontavexStunEnter, C_miscbossUpdateStunWindow, 0, kA0);
namespace {
STATE(sStunWait, "brontavexStunWait", 10000, 1.0f, tStunWait, 0, C_miscbossUpdateStunWindow, 0, kA0);
// The 2 is the length of tReact written out by hand. Adding a transition there means changing it
// here, and the same goes for the 1 in PARTNER and the 2 in STRIKE.
#define REACT(id) {"brontavexReact" #id, id, 0, 2.0f, 1.0f, tReact, 2, 0, C_miscbossUpdateStunWindow, 0, nullptr, kA0}
const CONTROL_STATE sReact[5] = {REACT(10600), REACT(10601), REACT(10602), REACT(10603), REACT(10604)};
#undef REACT
}  // namespace
STATE(brontavexRecovery, "brontavexRecovery10711", 10711, 1.0f, tRecovery, C_brontavexRecoveryEnter, 0, 0, kA1);
namespace {
#define PARTNER(id, i) \
  {"brontavexPartner" #id, id, 0, 1.0f, 1.0f, tPartner[i], 1, C_brontavexPartnerEnter, C_brontavexPartnerUpdate, 0, nullptr, kA1}
#define STRIKE(id) {"brontavexStrike" #id, id, 0, 1.0f, 1.0f, tStrike, 2, C_brontavexStrikeDamage, 0, 0, nullptr, kA1}
// Indices 0 to 3 stand for front, back, positive side and negative side. sStrike, tPartner,
// sPartner and the choice in brontavexHeroState must keep the same order, or the boss would play
// the wrong half of a paired animation.
const CONTROL_STATE sStrike[4] = {STRIKE(10701), STRIKE(10751), STRIKE(10756), STRIKE(10761)};
const CONTROL_TRANSITION tPartner[4][1] = {{T(sStrike[0], kB01, ended())}, {T(sStrike[1], kB01, ended())},
                                           {T(sStrike[2], kB01, ended())}, {T(sStrike[3], kB01, ended())}};
const CONTROL_STATE sPartner[4] = {PARTNER(10700, 0), PARTNER(10750, 1), PARTNER(10755, 2), PARTNER(10760, 3)};
#undef PARTNER
#undef STRIKE
}  // namespace
STATE(brontavexDefeat, "brontavexDefeat10715", 10715, 1.0f, tDefeat, C_brontavexDefeatEnter, 0, C_brontavexDefeatExit, kA1);
namespace {
STATE(sWalk, "brontavexWalk10716", 10716, 1.0f, tWalk, C_brontavexWalkEnter, C_brontavexWalkUpdate, 0, kA1);
STATE(sWalkOut, "brontavexWalk10717", 10717, 1.0f, tWalkOut, 0, 0, 0, csBit(0) | csBit(13) | csBit(19));
}  // namespace
STATE0(brontavexDazed, "brontavexDazed10710", 10710, 1.0f, C_brontavexDazedEnter, 0, 0, kA1);
STATE(brontavexFling, "brontavexFling10830", 10830, 1.0f, tFling, C_brontavexFlingEnter, C_brontavexFlingUpdate, 0, kA1);
STATE(brontavexFling2, "brontavexFling10831", 10831, 1.0f, tFling2, 0, C_brontavexFlingUpdate, 0, kA1);
STATE(brontavexEnd, "brontavexEnd10840", 10840, 1.0f, tEnd, C_brontavexEndEnter, 0, C_brontavexEndExit, kA1);
STATE0(brontavexRest, "brontavexRest", 0, 1.0f, 0, 0, 0, kA1);

// ---- the arena gunners' loop ----
namespace {
// The loop runs aim, fire, wait, one of two turns, then aim again. A gunner leaves the turn when
// its animation loops, a draw succeeds and brontavexGunnerMayShoot allows it; until then he keeps
// turning.
extern const CONTROL_STATE sGunFire, sGunWait, sGunTurnA, sGunTurnB;
const CONTROL_TRANSITION tGunAim[] = {T(sGunFire, kB01, csCond(CSCOND_BACKGROUND_ANIM_EVENT, 1))};
const CONTROL_TRANSITION tGunFire[] = {T(sGunWait, kB01, ended())};
const CONTROL_TRANSITION tGunWait[] = {T(sGunTurnA, kB01, looped(), rnd(512)), T(sGunTurnB, kB01, looped())};
const CONTROL_TRANSITION tGunTurn[] = {
    T(brontavexGunnerAim, kB01, looped(), rnd(716), cb(C_brontavexGunnerMayShoot))};
constexpr uint64_t kGun = csBit(18);
STATE(sGunFire, "brontavexGunnerFire", 10280, 1.0f, tGunFire, C_brontavexGunnerFireEnter, 0, 0, kGun);
STATE(sGunWait, "brontavexGunnerWait", 10241, 1.0f, tGunWait, 0, 0, 0, kGun);
STATE(sGunTurnA, "brontavexGunner10263", 10263, 2.0f, tGunTurn, 0, C_brontavexGunnerTurn, 0, kGun);
STATE(sGunTurnB, "brontavexGunner10264", 10264, 2.0f, tGunTurn, 0, C_brontavexGunnerTurn, 0, kGun);
}  // namespace
STATE(brontavexGunnerAim, "brontavexGunnerAim", 10280, 1.0f, tGunAim, C_brontavexGunnerAimEnter, 0, 0, kGun);

// The callbacks without a place in the initialiser list are filled in by name, so the definition
// is built by a function at start-up.
const CONTROL_STATE_DEF gBrontavexDef = [] {
  CONTROL_STATE_DEF d{"brontavex", &brontavexWait, 1.0f, 0, ~uint64_t(0), C_brontavexInit, C_brontavexPreUpdate, 0, 0,
                      nullptr, nullptr, nullptr};
  d.destroy = C_brontavexDestroy;
  d.hit = C_brontavexHit;
  d.override = C_brontavexStrikeCheck;
  d.heroQuery = C_brontavexStrikeState;
  return d;
}();

float brontavexChargeSpeed() { return sB.chargeSpeed; }
uint32_t brontavexShieldDome() { return sB.dome && hemisphere_exists(sB.dome) ? sB.dome : 0; }
float brontavexShieldFlash() { return sB.flash; }
xmathVector brontavexFlingDirection() { return sB.fling; }

// ---- the definition's callbacks ----
void brontavexInit(LEVEL_OBJECT* boss) {
  if (!placed(boss)) return;
  // Must come before miscbossInitSettings, which fills sB.saved with what brontavexDestroy later
  // hands back. A reset after it would lose those values.
  sB = Battle{};
  gameCamSetMaxFightFrame(17.0f);
  BOSS_SETUP s;
  s.changes = BOSS_SAVED_SETTINGS::RELEASE_MODE;
  s.releaseMode = 1;
  miscbossInitSettings(s, &sB.saved);
  // This bit and the mission bit below last as long as the battle. brontavexDestroy clears both,
  // and leaving the defeat state clears the mission bit earlier.
  gWorldFlags |= 1u << 11;
  gMission |= 0x10000u;
  gVoidArenaBoss = boss;
  gBrontavexBattleOver = 0;
  boss->sceneObject->flags |= 1u << 31;
  boss->behaviourFlags |= F6_BATTLE;
  hudSetBoss(boss, "brontavex_hud.all", 1, 1);
  gLockInitiateDistance = 18.0f;
  boss->flags |= F2_SMASHES;
  boss->stateFlags |= BOSS_FLAG;
  boss->typeFlags |= 1u << 2;
  boss->ai->target = gPlayerLevelObject;
  soldierFightEnterTargetFoe(boss, nullptr);
  if (gPlayerLevelObject) {
    // harekSetBossOpponent takes its last two parameters as raw 32-bit words. The copies keep the
    // floats' bit patterns, so 0.125f arrives as 0x3E000000; a plain conversion would pass 0.
    const float a = kPi / 2, b = 0.125f;
    uint32_t wa, wb;
    __builtin_memcpy(&wa, &a, 4);
    __builtin_memcpy(&wb, &b, 4);
    harekSetBossOpponent(gPlayerLevelObject, boss, 2, wa, wb);
  }
  gBrontavex = boss;
  gPendrathAlly = nullptr;
  boss->ai->turnSpeedMax = 0.025f;
  boss->ai->turnSpeedAccel = 0.003f;
  // Phases 0 to 2 are the fight. A phase equal to the count, 3, means beaten: brontavexDefeatExit
  // sets it and brontavexHit tests for it.
  gBossPhase = 0;
  gBossPhaseCount = 3;
  gBossVulnerable = 0;
}

int32_t brontavexPreUpdate(LEVEL_OBJECT* boss) {
  if (!placed(boss)) return 1;
  stateAiUpdateFallState(boss);
  const CONTROL_STATE* s = boss->ai->currentState;
  if (s && (s->stateFlags & kBCharge)) {
    // The flag lets the sound start once for the whole run of charge states. The first state
    // without kBCharge rearms it for the next charge.
    if (!sB.shieldLoop) {
      sound(boss, "brontshieldloop");
      sB.shieldLoop = 1;
    }
  } else {
    sB.shieldLoop = 0;
  }
  stateAiRememberHeroSighting(boss);
  // The camera that frames both characters keeps them each other's targets.
  if (gGameCamTweaks.frameBothCharacters && gBrontavex && gBrontavex->health > 0 && gPlayerLevelObject &&
      gPlayerLevelObject->ai) {
    // Sets both targets again every frame while the boss has health left, so another target picked
    // up by either one doesn't last.
    gPlayerLevelObject->ai->target = gBrontavex;
    gBrontavex->ai->target = gPlayerLevelObject;
  }
  if (sB.flash > 0) {
    // Counts down the dome of a blocked blow, then lets it fade and forgets it. A charge that
    // takes over the dome sets the timer to 0 first, so this doesn't remove the charge's shield.
    sB.flash -= gFrameTime;
    if (sB.flash <= 0 && sB.dome && hemisphere_exists(sB.dome)) {
      hemisphere_fade(sB.dome, -0.25f);
      sB.dome = 0;
    }
  }
  // The arena's wall touch of the last frame is this frame's.
  sB.wallTouched = (boss->worldFlags & F3_WALL) ? 1 : 0;
  // Clearing the bit here means the arena has to raise it again for the next frame. sB.wallTouched
  // thus tells of one frame's contact and not of an old one.
  boss->worldFlags &= ~F3_WALL;
  return 1;
}

void brontavexDestroy(LEVEL_OBJECT* boss) {
  // Only the battle's own boss ends it.
  if (gBrontavex && boss != gBrontavex) return;
  // From here on the entry's settings are undone. The battle's pointers are cleared last, each
  // only if it still names this boss.
  gameCamResetMaxFightFrame();
  miscbossDestroy(&sB.saved, nullptr, 0, nullptr, 0, nullptr);
  gWorldFlags &= ~(1u << 11);
  gMission &= ~0x10000u;
  gBrontavexBattleOver = 1;
  stopSparks();
  // The domes follow the boss's scene object, which goes with it.
  if (sB.dome) hemisphere_kill(sB.dome);
  if (sB.outerDome) hemisphere_kill(sB.outerDome);
  sB.dome = sB.outerDome = 0;
  if (boss == gBrontavex) gBrontavex = nullptr;
  if (boss == gVoidArenaBoss) gVoidArenaBoss = nullptr;
}

int32_t brontavexHit(LEVEL_OBJECT* boss, LEVEL_OBJECT* attacker, int16_t zone, uint32_t) {
  if (!placed(boss)) return 0;
  AI_DATA* a = boss->ai;
  // First of three outcomes: an open window with the boss marked vulnerable, or a boss already
  // beaten, gives a hit reaction and no damage from here. Next, an open window in a state that
  // isn't invulnerable lets the blow hurt. Anything else is blocked with a flash of the shield.
  // Only a blow that hurts returns 1.
  if ((a->bossStunOpen && gBossVulnerable) || gBossPhase == gBossPhaseCount) {
    stateAiPlayHitReaction(boss, attacker, nullptr, 1);
    return 0;
  }
  const uint64_t flags = a->currentState ? a->currentState->stateFlags : 0;
  if (!(flags & BOSS_STATE_INVULNERABLE) && a->bossStunOpen) {
    const float r = frand();
    gBossServices.headAnim(r <= 0.33f ? 2 : r <= 0.66f ? 3 : 4);
    // Widened through an unsigned 16-bit value so that a negative zone doesn't spread its sign
    // into the upper bits. The tests run from special to general: 0x89 gives sReact[0], 0x09
    // sReact[1], 0x08 sReact[3], 0x01 sReact[2] and 0 sReact[4].
    const uint32_t z = uint16_t(zone);
    const CONTROL_STATE* reaction = (z & 0x80) ? &sReact[0]
                                    : (z & 0x8) && (z & 0x1) ? &sReact[1]
                                    : (z & 0x8)              ? &sReact[3]
                                    : (z & 0x1)              ? &sReact[2]
                                                             : &sReact[4];
    // Each blow that lands counts one hit of the window, a second blow of the same kind too
    // (its reaction is not entered again from itself).
    miscbossCountStunHit(boss, nullptr);
    SOLDIER_HIT_RECORD out;
    gBossServices.damage(attacker, boss, -1, 0.25f, &out, reaction, nullptr);
    // The hurt sound plays on the attacker.
    sound(attacker ? attacker : boss, "bronthurt");
    // The damage call was given the same reaction and may have entered it already. The test keeps
    // it from being entered twice for one blow.
    if (boss->ai->currentState != reaction) controlStateSet(boss, reaction, kB01);
    controlStateUpdate(boss);
    return 1;
  }
  stateAiPlayHitReaction(boss, attacker, nullptr, 1);
  shieldFlash(boss);
  return 0;
}

void brontavexStrikeCheck(LEVEL_OBJECT* boss) {
  if (!placed(boss)) return;
  const uint64_t f = boss->ai->currentState ? boss->ai->currentState->stateFlags : 0;
  // The offer made here records the side the hero stands on. brontavexStrikeState reads it back
  // through miscbossOfferedRelation to choose the hero's matching strike.
  if ((f & (csBit(5) | csBit(10) | csBit(27))) || gBossVulnerable == 1) miscbossOfferBossStrikeFromSide(gBrontavex);
}

const CONTROL_STATE* brontavexStrikeState(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  switch (miscbossOfferedRelation()) {
    case BOSS_STRIKE_FRONT: return &harekBrontavexSeq9802;
    case BOSS_STRIKE_BACK: return &harekBrontavexSeq9804;
    case BOSS_STRIKE_POS_SIDE: return &harekBrontavexSeq9805;
    case BOSS_STRIKE_NEG_SIDE: return &harekBrontavexSeq9806;
    default: return nullptr;
  }
}

// The hero's states against the boss: the four strikes hold him in the boss's partner state; the
// throw (9803) is the ally's.
int32_t brontavexHeroState(int32_t step, LEVEL_OBJECT* h, const CONTROL_STATE* state) {
  static bool sInside = false;  // the grab sets the hero's state again
  if (step != 0 || !h || !state || sInside) return 1;
  const CONTROL_STATE* partner = state == &harekBrontavexSeq9802   ? &sPartner[0]
                                 : state == &harekBrontavexSeq9804 ? &sPartner[1]
                                 : state == &harekBrontavexSeq9805 ? &sPartner[2]
                                 : state == &harekBrontavexSeq9806 ? &sPartner[3]
                                                                   : nullptr;
  sInside = true;
  if (state == &harekBrontavexSeq9803) {
    miscbossAllyTakeHero(h);
  } else if (partner) {
    harekSetSteerNone(h);
    if (placed(gBrontavex)) {
      // The boss enters his half of the pair before the hero is grabbed, so both animations begin
      // together. F2_HELD stays set until brontavexStrikeDamage releases him.
      controlStateSet(gBrontavex, partner, 0);
      gBrontavex->flags |= F2_HELD;
      suppGrabCharacter(gBrontavex, h, state, 0, 0);
    }
  }
  sInside = false;
  return 1;
}

// ---- conditions ----
int32_t brontavexHeroNear(LEVEL_OBJECT* b, const CONTROL_TRANSITION*) { return distanceToHero(b) <= 1.5f; }
// A hero exactly to the side gives 0 and counts as in front, so with a hero present exactly one of
// this and brontavexHeroBehind holds. Without a hero neither does.
int32_t brontavexHeroInFront(LEVEL_OBJECT* b, const CONTROL_TRANSITION*) { return hero() && facing(b) >= 0; }
int32_t brontavexHeroBehind(LEVEL_OBJECT* b, const CONTROL_TRANSITION*) { return hero() && facing(b) < 0; }
int32_t brontavexHeroPosSide(LEVEL_OBJECT* b, const CONTROL_TRANSITION*) { return hero() && heroSideX(b) >= 0; }
int32_t brontavexHeroNegSide(LEVEL_OBJECT* b, const CONTROL_TRANSITION*) { return hero() && heroSideX(b) < 0; }
// A cosine of 0.99 allows about 8 degrees to either side. Asking for more could keep the turning
// states correcting back and forth.
int32_t brontavexFacesHero(LEVEL_OBJECT* b, const CONTROL_TRANSITION*) { return hero() && facing(b) >= 0.99f; }
int32_t brontavexHeroChangedSide(LEVEL_OBJECT* b, const CONTROL_TRANSITION*) {
  const CONTROL_STATE* s = b->ai->currentState;
  // The turn's direction is told by its animation, 10010 for the positive side, so one condition
  // serves both the hub's turns and the idle's. A turn state with another animation would count as
  // a negative one.
  const bool positiveTurn = s && (s->backgroundAnimId & CS_ANIM_ID_MASK) == 10010;
  return positiveTurn ? heroSideX(b) < 0 : heroSideX(b) >= 0;
}
int32_t brontavexChargeIsBlocked(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return gBrontavexChargeBlocked != 0; }
int32_t brontavexHeroIsDown(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return heroDown(); }
int32_t brontavexTouchedWall(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return sB.wallTouched; }
// A condition with a side effect: a second test in the same frame finds nothing. Use it through
// IMPACT, in an entry with no other condition that could fail after it.
int32_t brontavexTakeImpactEvent(LEVEL_OBJECT* b, const CONTROL_TRANSITION*) {
  if (!(b->stateFlags & F4_IMPACT)) return 0;
  b->stateFlags &= ~F4_IMPACT;
  return 1;
}
int32_t brontavexHealthGone(LEVEL_OBJECT* b, const CONTROL_TRANSITION*) { return b->health <= 0; }
// Also true when no point was claimed, so the walk then ends at once.
int32_t brontavexWalkDone(LEVEL_OBJECT*, const CONTROL_TRANSITION*) { return sB.walkPoint == 0; }
int32_t brontavexWallAfterDefeat(LEVEL_OBJECT* b, const CONTROL_TRANSITION*) { return (b->behaviourFlags & F6_WALL_AFTER) != 0; }
int32_t brontavexGunnerMayShoot(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  // Bit 21 of the mission object's flags marks the gunners whose throws are counted in
  // gVoidArenaGasGrenadesInFlight. They wait for the arena's permission, while the others may
  // shoot at any time.
  const bool counted = (Mission_ObjectFlags(c) & (1u << 21)) != 0;
  return counted && !gVoidArenaGasAllowed ? 0 : 1;
}

// ---- state callbacks ----
int32_t brontavexWaitUpdate(LEVEL_OBJECT*, const CONTROL_STATE*) { return 1; }
int32_t brontavexIdleEnter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  // Ends the vulnerability left from a stun, so that being back in the close fight no longer lets
  // the hero begin a strike.
  gBossVulnerable = 0;
  return 1;
}
int32_t brontavexCloseEnter(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  // Drops the turning rate left by the previous state, so the tracking in this one starts from
  // rest.
  b->ai->turnRate = 0;
  taunt(b);
  return 1;
}
int32_t brontavexTurnToHero(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  turnTo(b, hero(), 0.025f, 0.003f);
  return 1;
}
int32_t brontavexChargeWindUp(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  sound(b, "brontshieldon");
  b->ai->turnRate = 0;
  levelObjectStartColourPulse(b, 100, 0, 0, 30, 0);
  b->stateFlags |= F4_SHIELD;
  if (!(sB.dome && hemisphere_exists(sB.dome))) createMainDome(b);
  const xmathVector offset{0, 1, -1};
  sB.outerDome = hemisphere_create(b->sceneObject, &offset, 1.65f, 0, 1.5f, 1.0f, 0x57, 0x40);
  // The domes may be a fresh pair, or the main one may be left from a blocked blow. Setting both
  // rates here gives them the same rise in either case.
  if (sB.dome) hemisphere_fade(sB.dome, 1.5f);
  if (sB.outerDome) hemisphere_fade(sB.outerDome, 3.0f);
  // Takes over the dome of a blocked blow. With time left on the flash, the pre-update would fade
  // the charge's shield a moment after it went up.
  sB.flash = 0;
  sB.chargeSpeed = 1.0f;
  return 1;
}
int32_t brontavexChargeTurn(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  // Within the charge the turn grows with the speed gained, so the curve keeps pace with the run:
  // at 1.2 the limit is 0.06 * 1.2 = 0.072. The states before it use their own fixed speed.
  const float s = b->ai->currentState == &brontavexCharge ? sB.chargeSpeed : stateSpeed(b);
  turnTo(b, hero(), 0.06f * s, 0.005f * s);
  return 1;
}
int32_t brontavexChargeEnter(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  sB.chargeSpeed = 1.0f;
  if (b->ai->backgroundAnim >= 0) objectSetAnimationSpeed(b->sceneObject, uint32_t(b->ai->backgroundAnim), 1.0f);
  return 1;
}
int32_t brontavexChargeUpdate(LEVEL_OBJECT* b, const CONTROL_STATE* s) {
  // The top speed is 1.2, 1.3 or 1.4 for phases 0 to 2. At 0.01 per update from 1.0, it is reached
  // after about 20, 30 or 40 updates. The small margin in the test keeps rounding leftovers from
  // setting the animation speed again every frame.
  const float top = 1.2f + 0.1f * float(gBossPhase);
  if (sB.chargeSpeed < top - 1e-4f) {
    sB.chargeSpeed += 0.01f;
    if (sB.chargeSpeed > top) sB.chargeSpeed = top;
    if (b->ai->backgroundAnim >= 0) objectSetAnimationSpeed(b->sceneObject, uint32_t(b->ai->backgroundAnim), sB.chargeSpeed);
  }
  return brontavexChargeTurn(b, s);
}
int32_t brontavexStopExit(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  // The sparks start as the stop is left, so that they run through the skid that follows, and
  // brontavexSkidExit ends them. Any earlier system is ended first because its handle is about to
  // be overwritten.
  stopSparks();
  // The sparks ride the boss's bone of type 0x80 (its feet scraping the floor); a model without
  // one has them on its own placement.
  int32_t bone = -1;
  if (const MODEL* model = b->sceneObject->model) {
    for (uint32_t i = 0, n = model->boneCount(); i < n && bone < 0; ++i)
      if (modelBoneTypeBits(model, i) & 0x80u) bone = int32_t(i);
    if (bone < 0) bone = modelFindBoneIndex(model, 0x80u);
  }
  // The bone travels as a signed byte. An index above 127 would turn negative at random, so it is
  // replaced by -1, the object's own placement.
  sB.sparks = create_particle_system("brontersparks", nullptr, nullptr, b->sceneObject,
                                     int8_t(bone < 0 || bone > 127 ? -1 : bone), 1.0f, gMissionScene,
                                     levelObjectRoom(b), PSYS_FOLLOW_BUFFERED_MATRIX);
  b->flags |= F2_SPARKS;
  taunt(b);
  return 1;
}
int32_t brontavexSkidExit(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  stopSparks();
  b->flags &= ~F2_SPARKS;
  // Leaving the skid by any route drops the shield, so the daze, the skid's loop and the
  // electrocution all find the boss without it.
  shieldDrop(b);
  return 1;
}
int32_t brontavexDazeEnter(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  sound(b, "brontdaze");
  return 1;
}
int32_t brontavexPoundEnter(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  // Fits the pound's reach to the hero's distance. The id must match the animation of
  // brontavexPound. The scale is set again on leaving, from the distance at that moment.
  if (LEVEL_OBJECT* h = hero()) suppSetAnimReachScale(b, 10507, suppApproxDistance(b, h));
  requestShock(1.5f, 2.0f, 0.15f, 0);
  globalSound("brontaunt");
  return 1;
}
int32_t brontavexPoundExit(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  if (LEVEL_OBJECT* h = hero()) suppSetAnimReachScale(b, 10507, suppApproxDistance(b, h));
  return 1;
}
int32_t brontavexStompEnter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  requestShock(1.3f, 2.0f, 0.15f, 0);
  return 1;
}
int32_t brontavexStomp2Enter(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  // The height of 0.7 puts this wave 1.5 above the boss's placement, as fireShock adds 0.8. The
  // first and third stomps send theirs at 0.8, so the chain alternates low, high, low.
  requestShock(0.7f, 2.0f, 0.15f, 0.7f);
  taunt(b);
  return 1;
}
int32_t brontavexShockwaveUpdate(LEVEL_OBJECT* b, const CONTROL_STATE* s) {
  // The pound keeps the direction it began with, while the stomps go on following the hero.
  if (s != &brontavexPound) turnTo(b, hero(), 0.025f, 0.003f);
  // The requested time is in animation seconds, so a faster state launches sooner: the first stomp
  // asks for 1.3 at speed 1.5 and fires after about 0.87 seconds. A long frame may pass that
  // moment, hence the test for at or after it and the flag that stops a second wave.
  if (!sB.shockFired && b->ai->timeInState >= sB.shockTime / stateSpeed(b)) {
    sB.shockFired = 1;
    fireShock(b);
  }
  return 1;
}
int32_t brontavexWindowEnter(LEVEL_OBJECT* b, const CONTROL_STATE* s) {
  // The limits are written before the window opens so that it doesn't run on those of the other
  // kind. This one allows 255 hits and lasts 2.0, 1.5 or 1.0 seconds for phases 0 to 2, so time is
  // what ends it.
  b->ai->bossStunHits = 255;
  b->ai->bossStunDuration = 2.0f - 0.5f * float(gBossPhase);
  return miscbossOpenStunWindow(b, s);
}
int32_t brontavexShock1Enter(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  shieldDrop(b);
  // An impact can come while the boss is stopping, and that state starts the sparks as it is left.
  // The skid's exit, which would end them, then never runs, so they are ended here.
  stopSparks();
  b->flags &= ~F2_SPARKS;
  sound(b, "brontdaze");
  lightningElectrocute(b, 3.5f / stateSpeed(b));
  // The arc strength falls by about 0.074 a second over the three shock states, and would need
  // roughly 4 seconds to reach 0. The updates hold it there rather than letting it go negative.
  b->ai->arcParameter = 0.3f;
  pickupApplyDamage(b, nullptr, 5.0f, 0.0f);
  // Stays set through all three shock states and is cleared as the third one is left.
  b->ai->bossShocked = 1;
  return 1;
}
int32_t brontavexShock2Enter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  globalSound(effectsRandom() & 1 ? "brontaunt" : "bronheroremark");
  return 1;
}
int32_t brontavexShock3Enter(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  xmathVector at = pos(b);
  at.y += 1.0f;
  gBossServices.effect("m4brontthrow", nullptr, &at);
  sB.plumeFired = 0;
  return 1;
}
int32_t brontavexShockTurn(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  // Turns the boss toward the middle of the arena while he is shocked. The third shock state keeps
  // the arc fading but no longer turns him.
  turnToPoint(b, gVoidArenaCentre, 0.174533f, 0.0034907f);
  b->ai->arcParameter = std::fmax(0.0f, b->ai->arcParameter - 0.074285716f * gFrameTime);
  return 1;
}
int32_t brontavexShock3Update(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  b->ai->arcParameter = std::fmax(0.0f, b->ai->arcParameter - 0.074285716f * gFrameTime);
  if (!sB.plumeFired && b->ai->timeInState >= 0.8f / stateSpeed(b)) {
    sB.plumeFired = 1;
    shake();
    plumeAtFeet(b);
  }
  return 1;
}
int32_t brontavexShock3Exit(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  b->ai->bossShocked = 0;
  return 1;
}
int32_t brontavexStunEnter(LEVEL_OBJECT* b, const CONTROL_STATE* s) {
  // The window after an electrocution takes 2 hits and lasts 3.0, 2.5 or 2.0 seconds for phases 0
  // to 2, longer than the recovery window of the same phase.
  b->ai->bossStunHits = 2;
  b->ai->bossStunDuration = 3.0f - 0.5f * float(gBossPhase);
  return miscbossOpenStunWindow(b, s);
}
int32_t brontavexRecoveryEnter(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  static const char* const kLines[3] = {"brontphase0", "brontphase1", "brontphase2"};
  // The phase reaches 3 once the boss is beaten, one past the last line, so the range is checked
  // before the lookup.
  if (gBossPhase >= 0 && gBossPhase < 3) sound(b, kLines[gBossPhase]);
  return 1;
}
int32_t brontavexPartnerEnter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  globalSound("brontaunt");
  // Closes the vulnerability as soon as a strike begins, so no second strike is offered while this
  // one plays.
  gBossVulnerable = 0;
  sB.partnerSound = 0;
  return 1;
}
// The strike's sound events, by the time into the partner's animation: the blows' impacts at
// 1.5, 1.8, 2.1 and 2.3 s, the boss's hurt cries at 1.65, 1.95, 2.2 and 2.5 s.
int32_t brontavexPartnerUpdate(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  static const struct {
    float time;
    const char* script;
  } kEvents[] = {{1.5f, "brontimpact"}, {1.65f, "bronthurt"}, {1.8f, "brontimpact"}, {1.95f, "bronthurt"},
                 {2.1f, "brontimpact"}, {2.2f, "bronthurt"},  {2.3f, "brontimpact"}, {2.5f, "bronthurt"}};
  if (!b->ai) return 1;
  // Plays every event that has come due, in order, so a long frame drops none: going from 1.6 to
  // 2.0 seconds plays those at 1.65, 1.8 and 1.95. The table must stay sorted by time.
  while (sB.partnerSound < int32_t(sizeof kEvents / sizeof kEvents[0]) && b->ai->timeInState >= kEvents[sB.partnerSound].time)
    sound(b, kEvents[sB.partnerSound++].script);
  return 1;
}
int32_t brontavexStrikeDamage(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  b->flags &= ~F2_HELD;
  // Each strike takes 7.5 percent of the full health, 75 from a boss with 1000. Strikes alone
  // would need 14 to empty a full bar, as 13 come to 97.5 percent.
  pickupApplyDamage(b, nullptr, b->maxHealth * 0.01f * 7.5f, 0.0f);
  return 1;
}
int32_t brontavexDefeatEnter(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  // Quickens the turning for the walk that follows, from 0.025 to 0.125 and from 0.003 to 0.015.
  // It multiplies the current values, so a second entry would raise them again.
  b->ai->turnSpeedMax *= 5;
  b->ai->turnSpeedAccel *= 5;
  return 1;
}
int32_t brontavexDefeatExit(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  b->flags |= F2_BEATEN;
  // From here brontavexHit treats the boss as beaten: blows still bring a reaction but no longer
  // count or hurt.
  gBossPhase = gBossPhaseCount;
  gAllyThrowAvailable = 1;
  gMission &= ~0x10000u;
  return 1;
}
int32_t brontavexWalkEnter(LEVEL_OBJECT* b, const CONTROL_STATE* s) {
  // Records whether a path point was claimed. Without one, brontavexWalkDone holds at once and the
  // boss goes straight on to the end of the walk.
  sB.walkPoint = stateAiGoToActionPoint(b, s) ? 1 : 0;
  return 1;
}
// Following the path to the claimed point; its arrival (the path's end) ends the walk.
int32_t brontavexWalkUpdate(LEVEL_OBJECT* b, const CONTROL_STATE* s) {
  if (sB.walkPoint && stateAiFollowPath(b, s) == 1) sB.walkPoint = 0;
  return 1;
}
int32_t brontavexDazedEnter(LEVEL_OBJECT*, const CONTROL_STATE*) {
  // The boss now waits here without a time limit. brontavexStartFling is what moves him on.
  gameCamSetFocusReleaseMode(2);
  if (gPlayerLevelObject) gBossServices.trigger(gPlayerLevelObject, 41);
  return 1;
}
int32_t brontavexFlingEnter(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  gBossServices.text(53);
  xmathVector d{0, 0, 0};
  if (placed(gPendrathAlly)) {
    const xmathVector p = pos(b), q = pos(gPendrathAlly);
    d = {p.x - q.x, 0, p.z - q.z};
  }
  // The boss flies directly away from the ally, on the flat. With the ally at the origin and the
  // boss at x 3, z 4, the length is 5 and the direction 0.6, 0.8.
  const float len = std::sqrt(d.x * d.x + d.z * d.z);
  // Standing on the ally's spot, the boss flies the way it faces.
  if (len > 1e-6f) sB.fling = {d.x / len, 0, d.z / len};
  else {
    const xmathVector f = axis(b, 2);
    const float fl = std::sqrt(f.x * f.x + f.z * f.z);
    sB.fling = fl > 1e-6f ? xmathVector{f.x / fl, 0, f.z / fl} : xmathVector{0, 0, 1};
  }
  b->flags |= F2_HELD | F2_FLUNG;
  // Taken away for the flight and given back by brontavexEndExit, when the boss lies defeated.
  b->flags &= ~F2_BEATEN;
  gameCamSetFightFocus(nullptr);
  if (gPlayerLevelObject) {
    // Frees the hero's targeting along with the camera, so he doesn't stay locked to a boss who is
    // flying away.
    harekSetTarget(gPlayerLevelObject, nullptr);
    harekSetBossOpponent(gPlayerLevelObject, nullptr, 0, 0, 0);
  }
  return 1;
}
int32_t brontavexFlingUpdate(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  // Adds 20 units a second along the fling direction to the frame's own motion, about 0.33 per
  // frame at 60 frames a second. Both fling states use it, so the flight has no break between
  // their animations.
  b->ai->frameMotion[0] += sB.fling.x * 20.0f * gFrameTime;
  b->ai->frameMotion[2] += sB.fling.z * 20.0f * gFrameTime;
  return 1;
}
int32_t brontavexEndEnter(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  sound(b, "brontend");
  return 1;
}
int32_t brontavexEndExit(LEVEL_OBJECT* b, const CONTROL_STATE*) {
  miscbossBossDefeated(b);
  b->flags |= F2_BEATEN;
  b->flags &= ~(F2_HELD | F2_FLUNG);
  return 1;
}

void brontavexStartFling() {
  // Accepted only while the boss waits dazed. A call at any other moment, or a repeated one, does
  // nothing and so can't restart the flight.
  if (placed(gBrontavex) && gBrontavex->ai->currentState == &brontavexDazed) controlStateSet(gBrontavex, &brontavexFling, kB01);
}

// ---- the arena gunners ----
int32_t brontavexGunnerAimEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!placed(c)) return 1;
  if (STATEAI_DATA* d = stateAiData(c)) {
    // The throw's target point is the sight position, 1.5 below which it lands.
    d->sightPosition[0] = gVoidArenaCentre.x;
    d->sightPosition[1] = gVoidArenaCentre.y + 1.5f;
    d->sightPosition[2] = gVoidArenaCentre.z;
  }
  c->typeFlags |= 1u << 23;
  // The shot comes at an event within the aiming animation, so a random speed between 0.25 and 1
  // spreads the gunners' throws out over time.
  if (c->ai->backgroundAnim >= 0)
    objectSetAnimationSpeed(c->sceneObject, uint32_t(c->ai->backgroundAnim), 0.25f + 0.75f * frand());
  return 1;
}
int32_t brontavexGunnerFireEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (!placed(c)) return 1;
  // The gunner's own position serves as the starting point before Weapon_GetThrowHand is asked for
  // the hand's.
  xmathVector hand = pos(c);
  Weapon_GetThrowHand(c, &hand);
  Weapon_ThrowGrenade(&hand, levelObjectRoom(c), c, nullptr);
  // Uses the same flag bit as brontavexGunnerMayShoot, so the throws counted are those of the
  // gunners who had to wait for permission.
  if (Mission_ObjectFlags(c) & (1u << 21)) ++gVoidArenaGasGrenadesInFlight;
  return 1;
}
int32_t brontavexGunnerTurn(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  if (placed(c)) stateAiTurnToActionPoint(c, s);
  return 1;
}

// How the hero takes its blows: each close swipe throws him off to its side, the plain blow and
// the charge hit him into his set-piece reaction (with its sound on the boss), and the pound and
// the skid stagger him; any other state's blow is an ordinary one.
int32_t brontavexHeroBlow(const LEVEL_OBJECT* boss) {
  // The blow is told by the address of the boss's current state. A new attack state needs a line
  // here, or its hits are treated as ordinary ones, as those of the stomps are.
  const CONTROL_STATE* s = boss && boss->ai ? boss->ai->currentState : nullptr;
  if (s == &sSwipePos) return BOSS_BLOW_THROW_A;
  if (s == &sSwipeNeg) return BOSS_BLOW_THROW_B;
  if (s == &sBlow || s == &brontavexCharge) return BOSS_BLOW_SET_PIECE;
  if (s == &brontavexPound || s == &brontavexSkid) return BOSS_BLOW_STAGGER_LONG;
  return BOSS_BLOW_NONE;
}
