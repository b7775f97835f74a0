// The void droids: their states, senses, weapons, flight, part hits, grab, sleep and spawn tubes.
#include "bosses/VoidDroid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "ai/HeadLook.h"
#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/harek.h"
#include "ai/soldierFight.h"
#include "ai/stateaineeds.h"
#include "ai/unistate.h"
#include "ai/weapons.h"
#include "bosses/bossservices.h"
#include "bosses/miscboss.h"
#include "collision/pathfind.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/ranrot.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "level/missionalarm.h"
#include "level/missionplace.h"
#include "ai/harekseqneeds.h"
#include "collision/bonecollide.h"
#include "collision/los.h"
#include "core/platform/vyx/plat.h"
#include "psys/effects.h"
#include "psys/lightning.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "sound/sndemit.h"

// Drives a flying droid through state tables whose conditions and callbacks share one record per
// droid. Each update first senses the hero, then works the weapons and looks for characters in the
// way, while the hover state's conditions pick a destination and hand over to a branch that turns,
// flies or grabs. Hero strikes knock out four body parts, and losing all four disables the droid
// for a while, which is when the hero can finish it. Shots from the piloted droid do ordinary
// damage instead. At most two droids take up a hunt by sight, so every place taken in this counter
// has to be given back when a hunt ends, a droid dies or it is destroyed.
int32_t gVoidDroidHunters = 0;
// One set of ranges serves all droids. Each init writes it again from its own droid's sight range,
// so the last droid initialised decides the limits.
VOID_DROID_RANGES gVoidDroidRanges;
const uint8_t* gVoidDroidGun = nullptr;
const uint8_t* gVoidDroidLauncher = nullptr;
VOID_DROID_TUBE gSpawnTubes[VOID_DROID_MAX_TUBES];
int32_t gSpawnTubeCount = 0;

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr uint32_t kBlend = CST_BLEND_01;
constexpr uint64_t kGuarded = csBit(0);
constexpr float kFlySpeed = 3.0f;      // metres per second of the move animations
constexpr float kArrive = 1.0f;        // a path or route point counts as reached within
constexpr float kRouteEnd = 5.0f;      // the ends of a route and the post count within
// Bone id bits grouped into the four parts that can be knocked out: bits 0 to 5, then 6 to 12
// without 9, then 13 to 18, then 21 to 26. Bits 9, 19 and 20 belong to no part, so a strike there
// disables nothing.
constexpr uint32_t kPartMasks[4] = {0x3f, 0x1dc0, 0x7e000, 0x7e00000};
// Must stay in ascending order, since turnStep searches from the end, and in step with the turn
// animations, since voidDroidTurnUpdate indexes it by animation id.
constexpr int32_t kTurnSteps[4] = {15, 30, 45, 90};

// Records are keyed by the object's address. Pointers to them survive other insertions, as
// unordered_map does not move its elements, but not the erase in voidDroidDestroy or the clear in
// voidDroidResetModule.
std::unordered_map<const LEVEL_OBJECT*, VOID_DROID>& records() {
  static std::unordered_map<const LEVEL_OBJECT*, VOID_DROID> r;
  return r;
}
// Null means the object is not an initialised void droid. voidDroidHeroState uses that to tell
// droids from other strike targets.
VOID_DROID* rec(const LEVEL_OBJECT* c) {
  auto it = records().find(c);
  return it == records().end() ? nullptr : &it->second;
}
bool placed(const LEVEL_OBJECT* o) { return o && o->ai && o->sceneObject; }
LEVEL_OBJECT* hero() { return gPlayerLevelObject; }
xmathVector pos(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[12], m[13], m[14]};
}
// Elements 8 to 10 of the placement are the facing axis, and 0 to 2, used by side(), the sideways
// one.
xmathVector forward(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[8], m[9], m[10]};
}
xmathVector side(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[0], m[1], m[2]};
}
float len(const xmathVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector unit(const xmathVector& v) {
  const float l = len(v);
  // A vector too short to normalise gives +z, so callers get a usable direction even when two
  // positions coincide.
  return l > 1e-6f ? xmathVector{v.x / l, v.y / l, v.z / l} : xmathVector{0, 0, 1};
}
float dot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The modulo keeps the result below 1: a draw of 32767 wraps to 0, and the largest value is
// 32766/32767.
float r01() { return float(ranrot_int(0, 0x7FFF) % 32767) / 32767.0f; }
// Without a placed hero the distance is close to the largest float, so each "nearer than" test
// fails and nobody needs a separate check.
float heroDistance(const LEVEL_OBJECT* c) { return placed(hero()) ? suppApproxDistance(c, hero()) : 3.4e38f; }
bool heroHanging() { return placed(hero()) && (hero()->typeFlags & (1u << 26)); }
bool plasmaRunning(const VOID_DROID* d) {
  return d->weaponState == VD_WEAPON_PLASMA_RAISE || d->weaponState == VD_WEAPON_PLASMA_HOLD ||
         d->weaponState == VD_WEAPON_PLASMA_RELEASE;
}
// The piloted droid (a plain level object of kind 24 with the droid's fifth-word bit 6).
LEVEL_OBJECT* pilotedDroid() { return miscbossRemoteDroidObject(); }

int16_t clipSize() { return Weapon_ReadRecord(gVoidDroidGun).shotsPerBurst; }
float fireRate() { return Weapon_ReadRecord(gVoidDroidGun).rateOfFire; }

// ---- head-look ----
void lookAt(LEVEL_OBJECT* c, VOID_DROID* d, LEVEL_OBJECT* t) {
  if (!placed(t)) return;
  // headLook is 1 only when the hero himself is looked at. voidDroidPreUpdate reads 0 as
  // permission to aim the head at him again.
  headLookSetTargetObject(c, t, -1, 0.0f, 0);
  d->headLook = t == hero() ? 1 : 0;
}
void releaseLook(LEVEL_OBJECT* c, VOID_DROID* d) {
  headLookRelease(c);
  d->headLook = 0;
}

// ---- the weapon animations ----
void stopWeaponAnim(LEVEL_OBJECT* c, VOID_DROID* d) {
  // -1 stands for no weapon animation, so stopping twice does no harm.
  if (d->weaponAnim >= 0) objectStopAnimation(c->sceneObject, uint32_t(d->weaponAnim), 0x10);
  d->weaponAnim = -1;
}
bool weaponAnimPlaying(LEVEL_OBJECT* c, const VOID_DROID* d) {
  return d->weaponAnim >= 0 && objectIsAnimationPlaying(c->sceneObject, uint32_t(d->weaponAnim));
}
void startWeaponAnim(LEVEL_OBJECT* c, VOID_DROID* d, uint32_t anim) {
  // An id of 0 means the animation did not start and is stored as -1. The weapon code then treats
  // it as already over and does not wait for it.
  const uint32_t id = objectStartAnimationOnLayer(c->sceneObject, anim, ANIM_ONCE, 2);
  d->weaponAnim = id ? int32_t(id) : -1;
}
// The weapon animation's fraction (1 when it is over or missing).
float weaponFraction(LEVEL_OBJECT* c, const VOID_DROID* d) {
  // Answering 1 for a missing animation keeps the launcher going: if the release animation cannot
  // start, the half-way test in weapons() passes at once and the plasma is still fired.
  if (!weaponAnimPlaying(c, d)) return 1.0f;
  const ANIM_INSTANCE* a = objectFindAnimationInstance(c->sceneObject, uint32_t(d->weaponAnim));
  if (!a || !a->animation) return 1.0f;
  const float total = animDuration(a->animation);
  return total > 0 ? a->time / total : 1.0f;
}

// ---- shots ----
void fireGun(LEVEL_OBJECT* c) {
  SCENE_OBJECT* so = c->sceneObject;
  if (!so->model) return;
  const xmathMatrix* bones = so->boneMatrices[gMatrixBuffer & 1];
  const uint32_t boneCount = so->model->boneCount();
  // Bone 15 carries the gun, so at least 16 bones are needed. Without them the droid's own
  // placement stands in for the gun bone.
  const bool haveBone = bones && boneCount > 15;
  const xmathMatrix& b15 = haveBone ? bones[15] : so->placement[gMatrixBuffer & 1];
  xmathVector aim = placed(hero()) ? pos(hero()) : pos(c);
  aim.y += 1.0f;
  // While someone is held the aim moves to the last bone, the one the grab holds its victim by,
  // instead of a point one unit above the hero's origin.
  if (c->ai->grabHeld && bones && boneCount > 0) {
    const xmathMatrix& last = bones[boneCount - 1];
    aim = {last.m[12], last.m[13], last.m[14]};
  }
  const xmathVector origin{b15.m[12], b15.m[13], b15.m[14]};
  // The muzzle a little ahead of the gun bone along its axis.
  const xmathVector muzzle{origin.x - 0.3f * b15.m[4], origin.y - 0.3f * b15.m[5], origin.z - 0.3f * b15.m[6]};
  // The direction is taken from the bone and not from the muzzle, so a target very near the muzzle
  // cannot reverse the shot.
  const xmathVector dir = unit(sub(aim, origin));
  WepTypes_FireBullet(&muzzle, &dir, levelObjectRoom(c), c, &gWeaponTypes[WT_DROID_MACHINE_GUN]);
  const xmathVector offset{0, 0, 0};
  effectsMuzzleFlash(so, &offset, &b15, 4.2f);
}

// ---- senses ----
void takeHuntingPlace(VOID_DROID* d) {
  // The flag and the counter change together. Returning early for a droid that already hunts keeps
  // it from being counted twice, and with both places taken the droid stays unflagged.
  if (d->flags & VD_HUNTING) return;
  if (gVoidDroidHunters >= 2) return;
  d->flags |= VD_HUNTING;
  ++gVoidDroidHunters;
}
// Called when no path to the last sighting can be had. The place is freed before the flag is
// cleared, because the flag is the proof that this droid was counted. The alert falls straight to
// 1, and an armed grab is dropped too.
void giveUpHunt(LEVEL_OBJECT* c, VOID_DROID* d) {
  if (d->flags & VD_HUNTING) gVoidDroidHunters = gVoidDroidHunters > 0 ? gVoidDroidHunters - 1 : 0;
  d->flags &= ~(VD_HUNTING | VD_GRAB_ARMED);
  d->flags |= VD_LOST;
  stateAiSetAlertLevel(c, 1, 1);
  releaseLook(c, d);
}
void remember(LEVEL_OBJECT* c, VOID_DROID* d) {
  (void)c;
  d->lastSeenPos = pos(hero());
  d->lastSeenTriangle = hero()->floor;
  d->lastSeenFrame = gFrameCount;
}
void sense(LEVEL_OBJECT* c, VOID_DROID* d, bool* seenOut) {
  *seenOut = false;
  LEVEL_OBJECT* h = hero();
  if (!placed(h)) return;
  const float dist = heroDistance(c);
  // The droid is out of reach only when the hero is beyond both ranges. Bit 15 records the answer
  // for voidDroidMaySleep, which refuses sleep while it is set.
  if (dist > stateAiGetSightRange(c) && dist > stateAiGetHearingRange(c)) {
    c->sceneObject->flags &= ~(1u << 15);
    return;
  }
  c->sceneObject->flags |= 1u << 15;
  bool seen = stateAiCanSeeCharacter(c, 1.0f, h, 1, nullptr);
  const bool heard = stateAiHearsCharacter(c, h, dist);
  // A sleeper in its hold state ignores what it sees, so sight alone does not wake it. Being heard
  // does, in the next block, which raises the alert to 2 and thereby satisfies voidDroidAwake.
  if (seen && d->sleeping && c->ai->alertLevel == 1 && c->ai->currentState == &voidDroidSleepHold) {
    plat_debug_printf("Sleeping void droid saw player!!!\n");
    seen = false;
  }
  if (heard) {
    remember(c, d);
    // Hearing lifts a calm droid to level 2 and no further. Level 3 needs sight and a hunting
    // place.
    if (c->ai->alertLevel == 1) {
      if (!pilotedDroid()) lookAt(c, d, h);
      stateAiSetAlertLevel(c, 2, 1);
      d->sleeping = 0;
    }
  }
  // With two others hunting, a further droid that sees the hero neither remembers him nor raises
  // its alert. The sighting is still reported through seenOut, so weapons() may open fire all the
  // same.
  if (seen && (gVoidDroidHunters < 2 || (d->flags & VD_HUNTING))) {
    remember(c, d);
    if (c->ai->alertLevel == 1 || c->ai->alertLevel == 2) takeHuntingPlace(d);
    if (c->ai->alertLevel == 1 && !pilotedDroid()) lookAt(c, d, h);
    // Tested by flag, because takeHuntingPlace may have refused. The alert follows only for a
    // droid that really holds a place.
    if (d->flags & VD_HUNTING) stateAiSetAlertLevel(c, 3, 1);
    d->flags &= ~VD_ROUTE_PASSED;
  }
  *seenOut = seen;
}

// ---- weapons ----
void weapons(LEVEL_OBJECT* c, VOID_DROID* d, bool seen) {
  const CONTROL_STATE* s = c->ai->currentState;
  // In a guarded state the weapons stand still and keep their current phase.
  if (s && (s->stateFlags & kGuarded)) return;
  const float dist = heroDistance(c);
  const bool close = dist < gVoidDroidRanges.close;
  // Reload.
  if (d->weaponState == VD_WEAPON_RELOAD) {
    // The clip was refilled when the reload began, so all that remains is to wait for the
    // animation. If it was stopped early, the reload counts as finished here.
    if (!weaponAnimPlaying(c, d)) d->weaponState = VD_WEAPON_IDLE, d->weaponAnim = -1;
    return;
  }
  // Tested ahead of the gun phase, so an emptied gun goes directly into reloading. A weapon
  // animation still playing is allowed to finish first.
  if (d->ammo < 1 && !weaponAnimPlaying(c, d)) {
    startWeaponAnim(c, d, 10101);
    d->weaponState = VD_WEAPON_RELOAD;
    d->ammo = clipSize();
    return;
  }
  // The plasma launcher.
  if (plasmaRunning(d)) {
    // A hero closer than 6 cancels the launcher at any phase before the shot, and nothing is
    // fired.
    if (close) {
      stopWeaponAnim(c, d);
      d->weaponState = VD_WEAPON_IDLE;
      return;
    }
    if (d->weaponState == VD_WEAPON_PLASMA_RAISE) {
      // The phase is entered with weaponAnim at -1, which is the signal to start the raise. Once
      // it has played out, the hold begins, then the release. If the raise fails to start, the id
      // stays -1 and it is tried again at the next update.
      if (d->weaponAnim < 0) startWeaponAnim(c, d, 10202);
      else if (!weaponAnimPlaying(c, d)) d->weaponState = VD_WEAPON_PLASMA_HOLD, startWeaponAnim(c, d, 10203);
    } else if (d->weaponState == VD_WEAPON_PLASMA_HOLD) {
      if (!weaponAnimPlaying(c, d)) d->weaponState = VD_WEAPON_PLASMA_RELEASE, startWeaponAnim(c, d, 10204);
    } else if (weaponFraction(c, d) >= 0.5f) {
      // The shot leaves half-way through the release. The phase returns to idle at once while the
      // rest of the animation plays, and the test for a playing animation further down holds back
      // the next launch until it is over.
      d->weaponState = VD_WEAPON_IDLE;
      Weapon_FirePlasmaFromMount(c);
      gBossServices.sound(c, "plasma");
    }
    return;
  }
  if (d->weaponState == VD_WEAPON_GUN) {
    // Once chosen, the gun keeps firing without asking whether the hero is still seen. Range,
    // closeness and the clip are what end it.
    if (dist > float(gVoidDroidRanges.gunLimit) || close || d->ammo < 1) {
      d->weaponState = VD_WEAPON_IDLE;
      return;
    }
    // A random draw at each update spreads the shots. A rate of 30 gives a chance of about one
    // half per call, or some 30 shots over 60 updates.
    if (r01() <= fireRate() / 60.0f) {
      fireGun(c);
      --d->ammo;
    }
    return;
  }
  // A new attack starts from the idle phase alone, with the hero seen this update and farther off
  // than the minimum.
  if (d->weaponState != VD_WEAPON_IDLE || !seen || !(dist > gVoidDroidRanges.minimum)) return;
  const float p = float(effectsRandom() % 1000) * 0.001f;
  // With a sight range of 40, plasma reaches 30 and the gun 40. At a distance of 20 about nine
  // choices in ten are plasma and the rest the gun; at 35 it is the gun; under 6 neither. A
  // hanging hero also gets the gun.
  if (dist > float(gVoidDroidRanges.plasmaLimit) || p < 0.1f || heroHanging() || close) {
    if (dist <= float(gVoidDroidRanges.gunLimit) && !close) d->weaponState = VD_WEAPON_GUN;
  } else if (!weaponAnimPlaying(c, d)) {
    d->weaponState = VD_WEAPON_PLASMA_RAISE;
    d->weaponAnim = -1;
  }
}

void checkBlocked(LEVEL_OBJECT* c, VOID_DROID* d) {
  // An expired block is lifted before the new look around, so a character still in the way sets it
  // again in the same call.
  if ((d->flags & VD_BLOCKED) && gFrameCount >= d->blockedUntil) d->flags &= ~VD_BLOCKED;
  LEVEL_OBJECT* best = nullptr;
  float bestDistance = 6.0f;
  for (int32_t i = 0; i < gCharacterCount; ++i) {
    LEVEL_OBJECT* o = gCharacterList[i];
    if (o == c || !placed(o)) continue;
    const float dd = suppApproxDistance(c, o);
    if (dd < bestDistance) best = o, bestDistance = dd;
  }
  // The nearest character decides alone. If that is the hero, he is the goal and not an obstacle,
  // and others behind him are not examined.
  if (!best || best == hero()) return;
  const xmathVector to = unit(sub(pos(best), pos(c)));
  // More than 0.5 means within 60 degrees of the facing. The wait is a random 0 to 399 frames, so
  // two droids in each other's way are unlikely to set off together. voidDroidHuntFly is what
  // obeys it.
  if (dot(to, forward(c)) > 0.5f) {
    d->flags |= VD_BLOCKED;
    d->blockedUntil = gFrameCount + uint32_t(0.4f * float(effectsRandom() % 1000));
  }
}

// ---- flight ----
const uint8_t* routeOf(const LEVEL_OBJECT* c) { return static_cast<const uint8_t*>(c->ai->routeFollow.route); }
bool hasPoint(const VOID_DROID* d) { return !(d->flags & VD_NO_POINT); }
bool postPoint(LEVEL_OBJECT* c, xmathVector* out) {
  const VOID_DROID* d = rec(c);
  if (!d || !d->hasPost) return false;
  *out = d->post;
  return true;
}
// Asks for a path to the place of the last sighting, not to where the hero is now. pathCount must
// be 0 on entry, as a second request would lose track of the path still held.
bool requestHuntPath(LEVEL_OBJECT* c, VOID_DROID* d) {
  if (!ASSERT(d->pathCount == 0, "Error : We have just a assigned a second path")) return false;
  const int32_t room = placed(hero()) ? hero()->sceneObject->room : -1;
  if (!aiRequestPathToPoint(c, &d->lastSeenPos, room, nullptr) || !c->ai->path.points || c->ai->path.count <= 0)
    return false;
  // pathCount is 1 while the droid owns the points in ai->path and 0 otherwise. dropPath frees
  // them by that mark, so the two must agree.
  d->pathCount = 1;
  d->pathIndex = 0;
  return true;
}
void dropPath(LEVEL_OBJECT* c, VOID_DROID* d) {
  if (d->pathCount > 0) aiFreePathPoints(c);
  d->pathCount = 0;
  d->pathIndex = 0;
}
// Chooses where to fly and works out the turn needed. Sources are tried in order: the hunting
// path, a hanging hero when a grab is armed, the route, then the post. The result is left in
// point, turnAngle and VD_NO_POINT, which the fly and turn conditions read afterwards.
void pickTarget(LEVEL_OBJECT* c, VOID_DROID* d) {
  d->flags &= ~VD_NO_POINT;
  const xmathVector at = pos(c);
  bool found = false;
  if (c->ai->alertLevel == 3 && (d->flags & VD_HUNTING)) {
    // Along the path to the last sighting.
    const PATH_RESULT& p = c->ai->path;
    // A path is used up when its points are gone, or when the droid is at its last index and
    // within 1 of that point.
    const bool done = d->pathCount > 0 && (!p.points || p.count <= 0 ||
                                           (d->pathIndex >= p.count - 1 &&
                                            len(sub(p.points[p.count - 1].position, at)) < kArrive));
    if (done) dropPath(c, d);
    // A finished path is replaced at once by a new one to the latest sighting. If that fails the
    // hunt ends here, found stays false and the route or post below takes over in the same call.
    if (d->pathCount == 0 && !requestHuntPath(c, d)) giveUpHunt(c, d);
    if (d->pathCount > 0 && c->ai->path.points && c->ai->path.count > 0) {
      // Skips every waypoint already within reach, but stops at the last one, so the index stays
      // valid.
      while (d->pathIndex < c->ai->path.count - 1 && len(sub(c->ai->path.points[d->pathIndex].position, at)) < kArrive)
        ++d->pathIndex;
      d->point = c->ai->path.points[d->pathIndex].position;
      found = true;
    }
  }
  if (!found && (d->flags & VD_GRAB_ARMED) && heroDistance(c) < 3.0f && heroHanging()) {
    d->point = pos(hero());
    found = true;
  }
  if (!found && routeOf(c)) {
    const uint8_t* route = routeOf(c);
    const int32_t n = aiRouteCount(route);
    if (n > 0) {
      xmathVector p{0, 0, 0};
      aiRoutePoint(route, d->routeIndex, &p);
      // The ends of a route count as reached within 5, the points between within 1.
      const bool end = d->routeIndex == 0 || d->routeIndex == n - 1;
      if (len(sub(p, at)) < (end ? kRouteEnd : kArrive)) {
        if (n > 1) {
          // The direction flips at the ends, so the route is flown back and forth. With 3 points,
          // at index 2 going up, 3 is out of range: the direction becomes -1 and the next index is
          // 1. A route of one point stays where it is.
          if (d->routeIndex + d->routeDirection < 0 || d->routeIndex + d->routeDirection >= n)
            d->routeDirection = -d->routeDirection;
          d->routeIndex += d->routeDirection;
        }
        d->flags |= VD_ROUTE_PASSED;
        aiRoutePoint(route, d->routeIndex, &p);
      }
      d->point = p;
      found = true;
    }
  }
  if (!found) {
    xmathVector post;
    if (postPoint(c, &post)) {
      // At home the goal lies 1000 ahead along the droid's own present facing and at its own
      // height, so turnAngle comes out near 0 and no turn is asked for.
      if (len(sub(post, at)) < kRouteEnd) {
        // Home: a point far ahead of the post's facing.
        const xmathVector f = forward(c);
        d->point = {at.x + 1000.0f * f.x, at.y, at.z + 1000.0f * f.z};
      } else {
        d->point = post;
      }
      found = true;
    }
  }
  if (!found) {
    d->flags |= VD_NO_POINT;
    d->turnAngle = 0;
    plat_debug_printf("\n\nWARNING WARNING !!!! Void Droid : Path failed to be created\n\n\n");
    return;
  }
  const xmathVector f = forward(c);
  const float heading = std::atan2(f.x, f.z);
  const float want = std::atan2(d->point.x - at.x, d->point.z - at.z);
  // The difference is brought into the half circle either way, so the shorter turn is taken. A
  // wanted 170 degrees against a heading of -170 gives 340, which becomes -20.
  float diff = std::fmod(want - heading, kTwoPi);
  if (diff > kPi) diff -= kTwoPi;
  if (diff < -kPi) diff += kTwoPi;
  // Whole degrees, cut toward zero: 14.9 becomes 14 and stays below the smallest turn.
  d->turnAngle = int32_t(diff * 360.0f / kTwoPi);
}
int32_t turnStep(int32_t angle) {
  const int32_t a = angle < 0 ? -angle : angle;
  // Gives the largest step that does not exceed the angle: 50 gives 45, 170 gives 90 and 14 gives
  // 0. What is left over is handled the next time the droid decides.
  for (int32_t i = 3; i >= 0; --i)
    if (a >= kTurnSteps[i]) return kTurnSteps[i];
  return 0;
}
bool atHome(LEVEL_OBJECT* c) {
  xmathVector post;
  // A droid with no post counts as at home, so it is not sent back anywhere.
  return !postPoint(c, &post) || len(sub(post, pos(c))) < kRouteEnd;
}

// ---- the grab's test of the hero ----
bool heroGrabbable() {
  LEVEL_OBJECT* h = hero();
  if (!placed(h)) return false;
  const CONTROL_STATE* s = h->ai->currentState;
  if (s && (s->stateFlags & kGuarded)) return false;
  // Refuses a hero who is held or linked already, or whose bit 3 is set.
  // voidDroidGrabApproachEnter sets that bit, which keeps a second droid from starting a grab on
  // him.
  if (h->ai->grabHolder || h->grabLink || (h->behaviourFlags & (1u << 3))) return false;
  return true;
}
// Checks for 5.7 of free height above the hero before a grab is armed. No result at all counts as
// clear.
bool ceilingHigh(LEVEL_OBJECT* h) {
  const xmathVector from = pos(h);
  const xmathVector to{from.x, from.y + 5.7f, from.z};
  // The test answers a result for a clear line too: its code says whether anything is in the way.
  const LOS_RESULT* r = losTestRoomGeometry(&from, h->sceneObject->room, &to, nullptr, 0.0f, 0);
  return !r || r->code == LOS_CLEAR;
}

// ---- the shared transitions ----
constexpr uint32_t cb(uint16_t index, bool negate = false) { return csCond(CSCOND_CALLBACK, index, negate); }
constexpr uint32_t ended() { return csCond(CSCOND_BACKGROUND_ANIM_ENDED); }
constexpr uint32_t looped() { return csCond(CSCOND_BACKGROUND_ANIM_LOOPED); }
constexpr uint32_t rnd(uint32_t n) { return csCond(CSCOND_RANDOM, n); }
constexpr uint32_t after(float s) { return csCond(CSCOND_TIME_IN_STATE_ABOVE, uint32_t(s * 1024.0f)); }
// Conditions not given stay zero. An empty list makes a row without conditions, used as the
// fallback at the end of a table.
constexpr CONTROL_TRANSITION to(const CONTROL_STATE* s, uint32_t flags, std::initializer_list<uint32_t> c) {
  CONTROL_TRANSITION t{s, CS_TARGET_STATE, 0, flags, {}};
  int i = 0;
  for (uint32_t w : c) t.conditions[i++] = w;
  return t;
}
#define N(x) int32_t(sizeof(x) / sizeof((x)[0]))
// The reactions shared by the interruptible states: a fresh hit, then all four parts out. States
// without these rows, such as the zap, the grab hold and the dying ones, are not broken off by
// them.
#define MOVING_ROWS                                          \
  to(&voidDroidHitReaction, 0, {cb(C_voidDroidIsHit)}),      \
  to(&voidDroidDisabled, kBlend, {cb(C_voidDroidAllPartsOut)})

// A droid spawned high also satisfies the plain spawn test, so its row has to stand first. One
// that was neither spawned nor placed asleep goes straight to waking up.
const CONTROL_TRANSITION tSleep[] = {
    to(&voidDroidWakeTubeHigh, 0, {cb(C_voidDroidSpawnedHigh)}),
    to(&voidDroidWakeTube, 0, {cb(C_voidDroidSpawned)}),
    to(&voidDroidSleepHold, 0, {cb(C_voidDroidIsSleeper)}),
    to(&voidDroidWakeUp, 0, {}),
};
const CONTROL_TRANSITION tWakeTube[] = {to(&voidDroidHoverStart, kBlend, {ended()})};
const CONTROL_TRANSITION tSleepHold[] = {to(&voidDroidWakeUp, kBlend, {cb(C_voidDroidAwake)})};
const CONTROL_TRANSITION tToHover[] = {MOVING_ROWS, to(&voidDroidHover, kBlend, {ended()})};
const CONTROL_TRANSITION tHoverStart[] = {MOVING_ROWS, to(&voidDroidHover, kBlend, {looped()})};
// The row leading back to the hover is there for its callback, which arms the grab and then
// answers 0, so it does not restart the state. The fly rows pick a target inside their conditions,
// which is why the branch after them can rely on a fresh turnAngle.
const CONTROL_TRANSITION tHover[] = {
    MOVING_ROWS,
    to(&voidDroidZap, kBlend, {after(1.0f), cb(C_voidDroidMayZap)}),
    to(&voidDroidHover, 0, {rnd(51), cb(C_voidDroidMayArmGrab)}),
    to(&voidDroidFlyDecide, 0, {cb(C_voidDroidHuntFly)}),
    to(&voidDroidFlyDecide, 0, {cb(C_voidDroidRouteFly)}),
    to(&voidDroidFlyDecide, 0, {cb(C_voidDroidPostFly)}),
    to(&voidDroidGoToSleep, kBlend, {looped(), cb(C_voidDroidMaySleep)}),
    to(&voidDroidFlyDecide, 0, {rnd(512), cb(C_voidDroidAnyFly)}),
};
// Turning comes before flying: with an angle of 15 degrees or more a turn state is taken, and its
// end leads back to the hover, which decides again. So a flight starts roughly facing its goal.
const CONTROL_TRANSITION tFlyDecide[] = {
    to(&voidDroidGrabApproach, kBlend, {cb(C_voidDroidGrabNow)}),
    to(&voidDroidTurn[3], kBlend, {cb(C_voidDroidTurnPos90)}),
    to(&voidDroidTurn[2], kBlend, {cb(C_voidDroidTurnPos45)}),
    to(&voidDroidTurn[1], kBlend, {cb(C_voidDroidTurnPos30)}),
    to(&voidDroidTurn[0], kBlend, {cb(C_voidDroidTurnPos15)}),
    to(&voidDroidTurn[7], kBlend, {cb(C_voidDroidTurnNeg90)}),
    to(&voidDroidTurn[6], kBlend, {cb(C_voidDroidTurnNeg45)}),
    to(&voidDroidTurn[5], kBlend, {cb(C_voidDroidTurnNeg30)}),
    to(&voidDroidTurn[4], kBlend, {cb(C_voidDroidTurnNeg15)}),
    to(&voidDroidChaseStart, kBlend, {cb(C_voidDroidIsHunting)}),
    to(&voidDroidRouteStart, kBlend, {cb(C_voidDroidHasRoute)}),
    to(&voidDroidReturnToPost, kBlend, {cb(C_voidDroidAwayFromPost)}),
    to(&voidDroidHover, kBlend, {}),
};
const CONTROL_TRANSITION tTurn[] = {MOVING_ROWS, to(&voidDroidHover, kBlend, {ended()})};
const CONTROL_TRANSITION tChaseStart[] = {MOVING_ROWS, to(&voidDroidChase, kBlend, {ended()})};
// Losing the hunt or coming within zapping range stops the chase at any moment, while drifting off
// course is looked at when the fly animation loops.
const CONTROL_TRANSITION tChase[] = {
    MOVING_ROWS,
    to(&voidDroidStopAndLook, kBlend, {cb(C_voidDroidIsHunting, true)}),
    to(&voidDroidStop, kBlend, {cb(C_voidDroidMayZap)}),
    to(&voidDroidStop, kBlend, {looped(), cb(C_voidDroidOffCourse)}),
};
const CONTROL_TRANSITION tRouteStart[] = {MOVING_ROWS, to(&voidDroidRouteFollow, kBlend, {ended()})};
const CONTROL_TRANSITION tRouteFollow[] = {
    MOVING_ROWS,
    to(&voidDroidStop, kBlend, {cb(C_voidDroidIsHunting)}),
    to(&voidDroidRoutePause, kBlend, {looped(), cb(C_voidDroidOffCourse)}),
};
const CONTROL_TRANSITION tRoutePause[] = {MOVING_ROWS, to(&voidDroidHover, kBlend, {ended()})};
const CONTROL_TRANSITION tReturn[] = {
    MOVING_ROWS,
    to(&voidDroidStop, kBlend, {cb(C_voidDroidIsHunting)}),
    to(&voidDroidStop, kBlend, {looped(), cb(C_voidDroidOffCourse)}),
};
const CONTROL_TRANSITION tGoToSleep[] = {to(&voidDroidSleepHold, kBlend, {ended()})};
// Uses the time of the last part hit, not the hit flag, so a strike from well before the zap does
// not interrupt it.
const CONTROL_TRANSITION tZap[] = {
    to(&voidDroidHitReaction, 0, {cb(C_voidDroidRecentHit)}),
    to(&voidDroidHover, kBlend, {ended()}),
};
const CONTROL_TRANSITION tGrabApproach[] = {MOVING_ROWS, to(&voidDroidGrabDescend, kBlend, {ended()})};
const CONTROL_TRANSITION tGrabDescend[] = {MOVING_ROWS, to(&voidDroidGrabHold, kBlend, {ended()})};
const CONTROL_TRANSITION tGrabHold[] = {to(&voidDroidGuardedHover, kBlend, {ended()})};
// One hover loop in a guarded state after the grab, during which weapons() stays quiet.
const CONTROL_TRANSITION tGuardedHover[] = {to(&voidDroidHover, kBlend, {looped()})};
// The dead droid waits for the reaction to end and then dies; a living one is back in the hover
// after a second.
const CONTROL_TRANSITION tHitReaction[] = {
    to(&voidDroidDying, 0, {ended(), cb(C_voidDroidIsDead)}),
    to(&voidDroidHover, kBlend, {after(1.0f), cb(C_voidDroidIsDead, true)}),
};
const CONTROL_TRANSITION tDying[] = {to(&voidDroidDead, 0, {ended()})};
const CONTROL_TRANSITION tDead[] = {to(&voidDroidDead, 0, {looped()})};
const CONTROL_TRANSITION tDisabled[] = {to(&voidDroidDisabledHover, 0, {ended()})};
// The droid hangs disabled until at least 5 seconds have passed and a loop ends. Its finishers can
// start in this state alone, so this row sets how long the hero has.
const CONTROL_TRANSITION tDisabledHover[] = {to(&voidDroidRecover, 0, {after(5.0f), looped()})};
const CONTROL_TRANSITION tRecover[] = {to(&voidDroidHover, kBlend, {ended()})};
const CONTROL_TRANSITION tFrontFinisher[] = {to(&voidDroidFrontFinisherEnd, 0, {ended()})};
const CONTROL_TRANSITION tBackFinisher[] = {to(&voidDroidBackFinisherEnd, 0, {ended()})};
const CONTROL_TRANSITION tFinisherEnd[] = {to(&voidDroidDead, 0, {ended()})};
#undef MOVING_ROWS

constexpr CONTROL_STATE st(const char* name, uint32_t anim, const CONTROL_TRANSITION* t, int32_t n, uint16_t en,
                           uint16_t up, uint16_t ex, uint64_t flags = 0) {
  return {name, anim, 0, 1.0f, 1.0f, t, n, en, up, ex, nullptr, flags};
}
}  // namespace

// Makes a state whose name string is its identifier and whose row count is taken from the table.
// Leaving out the last argument gives flags of 0.
#define S(name, anim, t, en, up, ex, ...) const CONTROL_STATE name = st(#name, anim, t, N(t), en, up, ex, ##__VA_ARGS__);
S(voidDroidSleep, 10015, tSleep, 0, 0, 0)
S(voidDroidWakeTubeHigh, 10021, tWakeTube, 0, 0, C_voidDroidLanded)
S(voidDroidWakeTube, 10020, tWakeTube, C_voidDroidWakeTubeEnter, 0, C_voidDroidLanded)
S(voidDroidSleepHold, 10015, tSleepHold, 0, 0, C_voidDroidSleepHoldExit)
S(voidDroidWakeUp, 10016, tToHover, C_voidDroidWakeUpEnter, 0, 0)
S(voidDroidHoverStart, 10000, tHoverStart, 0, 0, 0)
const CONTROL_STATE voidDroidFlyDecide = {"voidDroidFlyDecide", CS_BRANCH, CS_BRANCH, 1, 1, tFlyDecide, N(tFlyDecide), 0, 0, 0, nullptr, 0};
S(voidDroidHover, 10000, tHover, 0, 0, 0)
const CONTROL_STATE voidDroidTurn[8] = {
    st("voidDroidTurn15", 10004, tTurn, N(tTurn), 0, C_voidDroidTurnUpdate, 0),
    st("voidDroidTurn30", 10005, tTurn, N(tTurn), 0, C_voidDroidTurnUpdate, 0),
    st("voidDroidTurn45", 10006, tTurn, N(tTurn), 0, C_voidDroidTurnUpdate, 0),
    st("voidDroidTurn90", 10007, tTurn, N(tTurn), 0, C_voidDroidTurnUpdate, 0),
    st("voidDroidTurnBack15", 10008, tTurn, N(tTurn), 0, C_voidDroidTurnUpdate, 0),
    st("voidDroidTurnBack30", 10009, tTurn, N(tTurn), 0, C_voidDroidTurnUpdate, 0),
    st("voidDroidTurnBack45", 10010, tTurn, N(tTurn), 0, C_voidDroidTurnUpdate, 0),
    st("voidDroidTurnBack90", 10011, tTurn, N(tTurn), 0, C_voidDroidTurnUpdate, 0),
};
S(voidDroidChaseStart, 10003, tChaseStart, 0, 0, 0)
S(voidDroidChase, 10001, tChase, 0, C_voidDroidFly, 0)
S(voidDroidRouteStart, 10003, tRouteStart, 0, 0, 0)
S(voidDroidRouteFollow, 10001, tRouteFollow, 0, C_voidDroidFly, 0)
S(voidDroidRoutePause, 10002, tRoutePause, 0, 0, 0)
S(voidDroidReturnToPost, 10001, tReturn, 0, C_voidDroidFly, 0)
S(voidDroidStop, 10002, tToHover, 0, 0, 0)
S(voidDroidStopAndLook, 10002, tToHover, 0, 0, 0)
S(voidDroidGoToSleep, 10017, tGoToSleep, 0, 0, 0)
S(voidDroidZap, 10206, tZap, C_voidDroidZapEnter, 0, 0)
S(voidDroidGrabApproach, 10120, tGrabApproach, C_voidDroidGrabApproachEnter, 0, 0)
S(voidDroidGrabDescend, 10121, tGrabDescend, 0, 0, 0)
S(voidDroidGrabHold, 10122, tGrabHold, C_voidDroidGrabHoldEnter, C_voidDroidGrabHoldUpdate, C_voidDroidGrabHoldExit, kGuarded)
S(voidDroidGuardedHover, 10000, tGuardedHover, 0, 0, 0, kGuarded)
S(voidDroidHitReaction, 10053, tHitReaction, C_voidDroidHitReactionEnter, 0, 0)
S(voidDroidDying, 10070, tDying, C_voidDroidDyingEnter, 0, C_voidDroidDie, kGuarded)
S(voidDroidDead, 0, tDead, 0, 0, 0, kGuarded)
S(voidDroidDisabled, 10050, tDisabled, C_voidDroidDisabledEnter, 0, 0)
S(voidDroidDisabledHover, 10051, tDisabledHover, 0, 0, 0)
S(voidDroidRecover, 10052, tRecover, 0, 0, C_voidDroidRecoverExit)
S(voidDroidFrontFinisher, 10064, tFrontFinisher, C_voidDroidFinisherEnter, 0, 0, kGuarded)
S(voidDroidFrontFinisherEnd, 10065, tFinisherEnd, 0, 0, C_voidDroidDie, kGuarded)
S(voidDroidBackFinisher, 10054, tBackFinisher, C_voidDroidFinisherEnter, 0, 0, kGuarded)
S(voidDroidBackFinisherEnd, 10055, tFinisherEnd, 0, 0, C_voidDroidDie, kGuarded)
#undef S
#undef N

const CONTROL_STATE_DEF gVoidDroidDef = [] {
  // The starting state is the sleep one. For a droid that is not a sleeper its table leads on at
  // once.
  CONTROL_STATE_DEF d{"voiddroid", &voidDroidSleep, 1.0f, 0, ~uint64_t(0), C_voidDroidInit, C_voidDroidPreUpdate, 0, 0,
                      nullptr, &voidDroidHover, nullptr};
  d.destroy = C_voidDroidDestroy;
  d.hit = C_voidDroidHit;
  d.override = C_voidDroidStrikeCheck;
  d.heroQuery = C_voidDroidStrikeState;
  return d;
}();

VOID_DROID* voidDroidRecord(const LEVEL_OBJECT* droid) { return rec(droid); }

// All bits of the id must lie in one part: 0x30 belongs to part 0, while 0x60 straddles parts 0
// and 1 and gives -1. An id of 0 is refused first, since it would match every mask.
int32_t voidDroidPartOfBone(uint32_t id) {
  if (!id) return -1;
  for (int32_t i = 0; i < 4; ++i)
    if ((id & kPartMasks[i]) == id) return i;
  return -1;
}

// After this, pointers obtained from voidDroidRecord are no longer valid, and the gun records are
// looked up again by the next init.
void voidDroidResetModule() {
  gVoidDroidHunters = 0;
  gSpawnTubeCount = 0;
  gVoidDroidGun = gVoidDroidLauncher = nullptr;
  records().clear();
}

// The spawn tubes are the mission's type-0 placed items the level keeps (the first six).
void voidDroidReadTubes() {
  gSpawnTubeCount = 0;
  const int32_t n = Mission_VLPCount();
  for (int32_t i = 0; i < n && gSpawnTubeCount < VOID_DROID_MAX_TUBES; ++i) {
    int32_t room = -1;
    const void* item = Mission_VLPItem(i, &room);
    const int64_t at = gMissionRoot && item ? missionOffsetOf(gMissionRoot, item) : -1;
    // Positions are read at offsets 48 to 59 of the item, so an item that does not lie in the
    // mission data with 64 bytes to spare is passed over.
    if (at < 0 || !missionFits(gMissionRoot, uint64_t(at), 64)) continue;
    VOID_DROID_TUBE& t = gSpawnTubes[gSpawnTubeCount];
    t.position = {missionF32(gMissionRoot, uint32_t(at) + 48), missionF32(gMissionRoot, uint32_t(at) + 52),
                  missionF32(gMissionRoot, uint32_t(at) + 56)};
    // The count goes up only after every check, so a rejected item's slot is simply overwritten by
    // the next one.
    if (!std::isfinite(t.position.x) || !std::isfinite(t.position.y) || !std::isfinite(t.position.z)) continue;
    t.room = room;
    ++gSpawnTubeCount;
  }
}

// ---- the definition's callbacks ----
void voidDroidInit(LEVEL_OBJECT* c) {
  if (!placed(c)) return;
  c->extraFlags |= 1u << 17;
  c->kind = 24;
  c->sceneObject->flags |= 1u << 31;
  VOID_DROID& d = records()[c];
  // Overwrites whatever record was left under this address, so a reused object starts clean.
  d = VOID_DROID{};
  gVoidDroidGun = Weapon_FindRecord("VOID_DROID_MACHINE_GUN");
  gVoidDroidLauncher = Weapon_FindRecord("VOID_DROID_MISSILE_LAUNCHER");
  stateAiSetAlertLevel(c, 1, 1);
  c->radius = 1.25f;
  // Needs the gun record found above, since the clip size is read from it.
  d.ammo = clipSize();
  d.sleeping = (Mission_ObjectFlags(c) & 0x100u) ? 1 : 0;
  d.post = pos(c);
  d.hasPost = 1;
  // The sight range is mission data: a wild one (not finite, negative, beyond any room) is held
  // to 0..10000 before it becomes the whole-metre limits.
  float s = stateAiGetSightRange(c);
  s = std::isfinite(s) ? std::clamp(s, 0.0f, 10000.0f) : 0.0f;
  gVoidDroidRanges.close = 6.0f;
  gVoidDroidRanges.minimum = 2.0f;
  // A sight range of 40 gives a plasma limit of 30 and a gun limit of 40; fractions are cut off.
  gVoidDroidRanges.plasmaLimit = int32_t(0.75f * s);
  gVoidDroidRanges.gunLimit = int32_t(s);
  // A droid from a tube arrives hunting, with the hero's present place as its last sighting. The
  // place is taken directly and not through takeHuntingPlace, so the limit of two is not asked
  // about here; voidDroidPreUpdate holds the counter to 0..2.
  if (c->worldFlags & (1u << 8)) {
    if (placed(hero())) remember(c, &d);
    stateAiSetAlertLevel(c, 3, 1);
    d.flags |= VD_HUNTING;
    ++gVoidDroidHunters;
  }
}

void voidDroidDestroy(LEVEL_OBJECT* c) {
  VOID_DROID* d = rec(c);
  if (!d) return;
  // Order matters: the hunting place and the path are both found through the record, so they are
  // given up before it is erased.
  if (d->flags & VD_HUNTING) gVoidDroidHunters = gVoidDroidHunters > 0 ? gVoidDroidHunters - 1 : 0;
  dropPath(c, d);
  records().erase(c);
}

int32_t voidDroidPreUpdate(LEVEL_OBJECT* c) {
  VOID_DROID* d = rec(c);
  if (!d || !placed(c)) return 1;
  LEVEL_OBJECT* piloted = pilotedDroid();
  // While a piloted droid exists it draws the head of every living droid at each update. The other
  // places that aim at the hero check for it and stand back.
  if (!(d->flags & VD_DEAD) && piloted && piloted->sceneObject) headLookSetTargetObject(c, piloted, -1, 0.0f, 0);
  if (gVoidDroidHunters < 0) gVoidDroidHunters = 0;
  if (gVoidDroidHunters > 2) gVoidDroidHunters = 2;
  uint32_t arcMask = 0;
  for (int32_t i = 0; i < 4; ++i)
    if (d->partHit[i]) arcMask |= kPartMasks[i];
  // Arcs run over the parts knocked out, or over all 27 bone bits once the droid is dead. They are
  // drawn before the early returns below, so a dead or disabled droid still sparks.
  if (d->flags & VD_DEAD) arcMask = 0x7ffffff;
  if (arcMask && gCurrentCamera) lightningDrawBodyArcs(gCurrentCamera, c->sceneObject, arcMask, 0.05f);
  const CONTROL_STATE* s = c->ai->currentState;
  if (d->flags & VD_DEAD) {
    stopWeaponAnim(c, d);
    return 1;
  }
  // During the zap and the grab nothing is sensed, fired or timed out, so the sequence is not
  // disturbed by a change of alert.
  if (s == &voidDroidGrabHold || s == &voidDroidZap || s == &voidDroidGrabApproach || s == &voidDroidGrabDescend) return 1;
  // A disabled droid is blind as well as unarmed: returning here skips the senses until
  // voidDroidRecoverExit resets the weapon state.
  if (d->weaponState == VD_WEAPON_DISABLED) {
    stopWeaponAnim(c, d);
    releaseLook(c, d);
    return 1;
  }
  bool seen = false;
  sense(c, d, &seen);
  weapons(c, d, seen);
  checkBlocked(c, d);
  const int32_t level = c->ai->alertLevel;
  // The subtraction is unsigned, so it stays right when the frame counter wraps round.
  const uint32_t since = gFrameCount - d->lastSeenFrame;
  bool lost = false;
  // An alerted droid forgets after more than 440 frames without a sign of the hero, a level 3 one
  // after more than 880.
  if (level == 2 && since > 440) {
    stateAiSetAlertLevel(c, 1, 1);
    lost = true;
  } else if (level == 3 && since > 880) {
    // Has to come before the flag is cleared below, or the place would stay taken.
    if (d->flags & VD_HUNTING) gVoidDroidHunters = gVoidDroidHunters > 0 ? gVoidDroidHunters - 1 : 0;
    stateAiSetAlertLevel(c, 1, 1);
    lost = true;
  }
  if (lost) {
    releaseLook(c, d);
    d->flags &= ~(VD_GRAB_ARMED | VD_HUNTING);
    d->flags |= VD_LOST;
  } else if ((level == 2 || level == 3) && !piloted && placed(hero())) {
    // Takes up the look again after something released it, for instance a zap, as headLook is then
    // 0.
    if (!d->headLook) lookAt(c, d, hero());
  }
  return 1;
}

int32_t voidDroidHit(LEVEL_OBJECT* c, LEVEL_OBJECT* attacker, int16_t zone, uint32_t) {
  VOID_DROID* d = rec(c);
  if (!d || !placed(c) || !attacker) return 0;
  LEVEL_OBJECT* h = hero();
  const bool pilotShot = (attacker->behaviourFlags & (1u << 6)) != 0;
  // The metal or claw sound is left out when the hero and the droid both carry bit 6.
  if (attacker == h && !(pilotShot && (c->behaviourFlags & (1u << 6)))) {
    SNDSCRIPT_INSTRUCTION* s = (h->ai && (h->ai->charFlags & HF_CLAWS_OUT)) ? gClawHitSFX : gRavvikMetalThumpSFX;
    if (s) sndemit_play_object_soundscript(c, s, 0.0f, __FILE__, __LINE__);
  }
  // Without bit 6 on the attacker this is a strike, and the hero's alone counts. It costs the
  // droid no health: it can only put a part out.
  if (!pilotShot) {
    if (attacker != h) return 0;
    // A negative zone or a missing model gives an id of 0, which overlaps no mask, so nothing
    // changes.
    const uint32_t id = zone >= 0 && c->sceneObject->model ? collisionBoneId(c->sceneObject->model, uint32_t(zone)) : 0;
    bool changed = false;
    for (int32_t i = 0; i < 4; ++i) {
      // A part already out is skipped, so striking it again gives neither reaction nor sound and
      // the hit returns 0.
      if (!(id & kPartMasks[i]) || d->partHit[i]) continue;
      d->partHit[i] = 1;
      d->partHitFrame[i] = gFrameCount;
      changed = true;
    }
    if (changed) {
      d->flags |= VD_HIT;
      levelObjectStartColourPulse(c, 100, 0, 0, 30, 3);
      d->lastHitTime = gWorldTime;
      if (gElectricSFX) sndemit_play_object_soundscript(c, gElectricSFX, 0.0f, __FILE__, __LINE__);
    }
    return changed ? 1 : 0;
  }
  const CONTROL_STATE* s = c->ai->currentState;
  // A droid still coming out of its tube, or already dead, takes no shots.
  if (s == &voidDroidWakeTube || s == &voidDroidWakeTubeHigh || (d->flags & VD_DEAD)) return 0;
  UniState_SetRequest(c, 10, 0, 0);
  gBossServices.damage(attacker, c, -1, 1.0f, nullptr, &voidDroidHitReaction, nullptr);
  d->flags |= VD_HIT;
  // The death is only marked here. The hit flag first brings the hit reaction, whose end finds
  // this mark and goes on to dying.
  if (c->health <= 0) d->flags |= VD_DEAD;
  return 1;
}

void voidDroidStrikeCheck(LEVEL_OBJECT* c) {
  // -1 is sent first, so each early return below leaves that as the last word for this droid.
  miscbossOfferStrikeAs(c, -1);
  LEVEL_OBJECT* h = hero();
  if (!placed(h) || !placed(c)) return;
  if (c->ai->currentState != &voidDroidDisabledHover) return;
  if (c == h || (c->stateFlags & (1u << 10)) || (c->stateFlags & (1u << 24)) || c->withoutCollision) return;
  const VOID_DROID* d = rec(c);
  if (!d || d->sleeping) return;
  // Beyond 3 no finisher is offered, even for a disabled droid.
  if (suppApproxDistance(c, h) > 3.0f) return;
  const xmathVector dir = unit(sub(pos(c), pos(h)));
  // The direction runs from the hero to the droid, so a droid facing him gives about -1, the
  // front, and one turned away about +1, the back. Values between 0.25 and 0.75 either way offer
  // nothing.
  const float d1 = dot(dir, forward(c));
  if (d1 <= -0.75f) miscbossOfferStrikeAs(c, BOSS_STRIKE_FRONT);
  else if (d1 >= 0.75f) miscbossOfferStrikeAs(c, BOSS_STRIKE_BACK);
  else if (std::fabs(d1) <= 0.25f) miscbossOfferStrikeAs(c, dot(dir, side(c)) >= 0 ? BOSS_STRIKE_NEG_SIDE : BOSS_STRIKE_POS_SIDE);
}

// Four relations map onto two finishers: the front and the positive side share one, the back and
// the negative side the other.
const CONTROL_STATE* voidDroidStrikeState(LEVEL_OBJECT*, const CONTROL_TRANSITION*) {
  switch (miscbossOfferedRelation()) {
    case BOSS_STRIKE_FRONT:
    case BOSS_STRIKE_POS_SIDE: return harekVoidDroidFinisher(1);
    case BOSS_STRIKE_BACK:
    case BOSS_STRIKE_NEG_SIDE: return harekVoidDroidFinisher(0);
    default: return nullptr;
  }
}

// The hero's finishing states: the disabled droid offered to him goes into its own finisher (from
// the front or from behind) and holds him at its holding bone (the last, as in its grab), facing
// it. The grab sets the hero's state again, which asks here once more.
int32_t voidDroidHeroState(int32_t step, LEVEL_OBJECT* h, const CONTROL_STATE* state) {
  static bool sInside = false;
  // The guard stops the recursion: suppGrabCharacter sets the hero's state, which calls this
  // function again before the first call is done.
  if (step != HAREK_SEQ_ENTER || !placed(h) || !state || sInside) return 1;
  const bool front = state == &harekVoidDroidFinisherFront;
  if (!front && state != &harekVoidDroidFinisherBack) return 1;
  LEVEL_OBJECT* c = nullptr;
  // The first candidate that has a droid record and hangs disabled is taken, so the order of this
  // list settles which one wins when several are offered.
  for (LEVEL_OBJECT* o : {gStrikeTargetFrontObject, gStrikeTargetPosSideObject, gStrikeTargetNegSideObject,
                          soldierFightGetStrikeTarget(0)})
    if (placed(o) && o != h && rec(o) && o->ai->currentState == &voidDroidDisabledHover) {
      c = o;
      break;
    }
  if (!c) return 1;
  sInside = true;
  controlStateSet(c, front ? &voidDroidFrontFinisher : &voidDroidBackFinisher, 0);
  const uint32_t bones = c->sceneObject->model ? c->sceneObject->model->boneCount() : 0;
  suppGrabCharacter(c, h, state, bones ? bones - 1 : 0, 0);
  // Facing the droid, and kept so while it plays.
  const xmathVector to = sub(pos(c), pos(h));
  // atan2 answers between minus and plus half a turn; adding a full turn to negatives brings the
  // heading into 0 to 2 pi.
  float heading = std::atan2(to.x, to.z);
  if (heading < 0) heading += kTwoPi;
  h->ai->heading = heading;
  h->ai->steerMode = 2;
  xmathMatrix turn;
  xmathRotationMatrixY(&turn, heading);
  // Both buffered placements get the rotation, so the hero does not flick back to his old facing
  // for a frame. Elements 12 and up, his position, are left alone.
  for (xmathMatrix& m : h->sceneObject->placement)
    for (int k = 0; k < 12; ++k) m.m[k] = turn.m[k];
  h->sceneObject->poseDirty[0] = h->sceneObject->poseDirty[1] = 1;
  sInside = false;
  return 1;
}

// ---- conditions ----
#define DROID_OR_ZERO \
  VOID_DROID* d = rec(c); \
  if (!d || !placed(c)) return 0;
// Stays true until voidDroidHitReactionEnter clears the flag, so a hit taken in a state without
// the shared rows is answered later.
int32_t voidDroidIsHit(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  DROID_OR_ZERO
  return (d->flags & VD_HIT) ? 1 : 0;
}
int32_t voidDroidAllPartsOut(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  DROID_OR_ZERO
  return d->partHit[0] && d->partHit[1] && d->partHit[2] && d->partHit[3] ? 1 : 0;
}
int32_t voidDroidIsDead(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  DROID_OR_ZERO
  return (d->flags & VD_DEAD) ? 1 : 0;
}
int32_t voidDroidSpawnedHigh(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  return (c->worldFlags & (1u << 8)) && (c->typeFlags & (1u << 22)) ? 1 : 0;
}
// Bit 8 is set by voidDroidSpawnFromTube before it starts the state machine, so it is in place
// when the sleep state's rows ask.
int32_t voidDroidSpawned(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return (c->worldFlags & (1u << 8)) ? 1 : 0; }
int32_t voidDroidIsSleeper(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  DROID_OR_ZERO
  return d->sleeping;
}
int32_t voidDroidAwake(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return c->ai && c->ai->alertLevel != 1 ? 1 : 0; }
// In reach means nearer than 2.1. A hanging hero is left out, as he is the one the grab looks for.
int32_t voidDroidMayZap(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  DROID_OR_ZERO
  if (!placed(hero()) || heroHanging()) return 0;
  return heroDistance(c) < 2.1f ? 1 : 0;
}
// Asked for its side effect. The flag it sets is what lets pickTarget aim at the hanging hero and
// voidDroidGrabNow start the grab, and both test the distance again.
int32_t voidDroidMayArmGrab(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  DROID_OR_ZERO
  if (pilotedDroid() || !heroHanging() || heroDistance(c) >= 3.0f || !heroGrabbable() || plasmaRunning(d) || !hasPoint(d))
    return 0;
  if (!ceilingHigh(hero())) return 0;
  d->flags |= VD_GRAB_ARMED;
  return 0;  // arming keeps the droid hovering
}
int32_t voidDroidHuntFly(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  DROID_OR_ZERO
  if (c->ai->alertLevel != 3 || !(d->flags & VD_HUNTING) || (d->flags & VD_BLOCKED) || plasmaRunning(d)) return 0;
  // Already within zapping distance there is nothing to fly to, so the droid stays in the hover.
  if (heroDistance(c) < 2.1f) return 0;
  // May end the hunt when no path is found. A route or post point can still come out of it, so the
  // answer can be 1 for a droid that no longer hunts; the branch then sorts out which flight it
  // is.
  pickTarget(c, d);
  return hasPoint(d) ? 1 : 0;
}
int32_t voidDroidRouteFly(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  DROID_OR_ZERO
  if (!routeOf(c) || c->ai->alertLevel == 3) return 0;
  pickTarget(c, d);
  return hasPoint(d) ? 1 : 0;
}
// Droids from tubes are not sent back to a post, and neither are those with a route or at level 3.
int32_t voidDroidPostFly(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  DROID_OR_ZERO
  if ((c->worldFlags & (1u << 8)) || routeOf(c) || c->ai->alertLevel == 3 || atHome(c)) return 0;
  pickTarget(c, d);
  return hasPoint(d) ? 1 : 0;
}
int32_t voidDroidMaySleep(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  DROID_OR_ZERO
  // Only a droid placed as a sleeper goes back to sleep, while nothing senses the hero and no
  // droid hunts.
  if (!(Mission_ObjectFlags(c) & 0x100u) || c->ai->alertLevel != 1 || gVoidDroidHunters > 0 || plasmaRunning(d)) return 0;
  // Bit 15 is kept by sense() and tells whether the hero is within sight or hearing range.
  return (c->sceneObject->flags & (1u << 15)) ? 0 : 1;
}
// A retry for a droid left without a point: it picks again and flies only if that now succeeds.
int32_t voidDroidAnyFly(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  DROID_OR_ZERO
  if (hasPoint(d)) return 0;
  pickTarget(c, d);
  return hasPoint(d) ? 1 : 0;
}
// Everything is tested again, as the hero may have moved since the grab was armed. A turn step of
// 0 means the droid faces within 15 degrees of its goal, so its turns come first.
int32_t voidDroidGrabNow(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  DROID_OR_ZERO
  return (d->flags & VD_GRAB_ARMED) && !pilotedDroid() && heroHanging() && heroDistance(c) < 3.0f && heroGrabbable() &&
                 turnStep(d->turnAngle) == 0
             ? 1
             : 0;
}
// Each condition matches one side and one step: an angle of -50 satisfies the negative 45 test and
// no other.
#define TURN_CONDITION(name, sign, step)                                              \
  int32_t name(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {                          \
    DROID_OR_ZERO                                                                     \
    return (sign * d->turnAngle > 0) && turnStep(d->turnAngle) == step ? 1 : 0;       \
  }
TURN_CONDITION(voidDroidTurnPos15, 1, 15)
TURN_CONDITION(voidDroidTurnPos30, 1, 30)
TURN_CONDITION(voidDroidTurnPos45, 1, 45)
TURN_CONDITION(voidDroidTurnPos90, 1, 90)
TURN_CONDITION(voidDroidTurnNeg15, -1, 15)
TURN_CONDITION(voidDroidTurnNeg30, -1, 30)
TURN_CONDITION(voidDroidTurnNeg45, -1, 45)
TURN_CONDITION(voidDroidTurnNeg90, -1, 90)
#undef TURN_CONDITION
int32_t voidDroidIsHunting(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  DROID_OR_ZERO
  return c->ai->alertLevel == 3 && (d->flags & VD_HUNTING) ? 1 : 0;
}
int32_t voidDroidHasRoute(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return c->ai && routeOf(c) ? 1 : 0; }
int32_t voidDroidAwayFromPost(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) { return c->ai && !atHome(c) ? 1 : 0; }
int32_t voidDroidRecentHit(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  DROID_OR_ZERO
  return gWorldTime - d->lastHitTime < 0.1f ? 1 : 0;
}
// The point has been reached, or it now lies more than 15 degrees off the heading.
int32_t voidDroidOffCourse(LEVEL_OBJECT* c, const CONTROL_TRANSITION*) {
  DROID_OR_ZERO
  const xmathVector at = pos(c);
  // Tested before the new pick, because pickTarget would move on to the next point and the arrival
  // would go unnoticed.
  if (len(sub(d->point, at)) < kArrive) return 1;
  pickTarget(c, d);
  return !hasPoint(d) || turnStep(d->turnAngle) != 0 ? 1 : 0;
}
#undef DROID_OR_ZERO

// ---- state callbacks ----
int32_t voidDroidTurnUpdate(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  VOID_DROID* d = rec(c);
  if (!d || !placed(c) || !s) return 1;
  const uint32_t anim = s->backgroundAnimId;
  // Animations 10004 to 10011 give 0 to 7: the remainder by 4 picks the angle and the half picks
  // the side. So 10010 gives 6, a turn of 45 degrees the negative way.
  const int32_t index = int32_t(anim) - 10004;
  const float step = float(kTurnSteps[index % 4]) * kTwoPi / 360.0f;
  const float sign = index < 4 ? 1.0f : -1.0f;
  ANIMATION* a = objectFindAnimation(c->sceneObject, anim);
  const float length = a ? animDuration(a) : 1.0f;
  // The angle is spread evenly over the animation: 90 degrees in 2 seconds is 45 per second. With
  // no animation found, a length of 1 second is assumed.
  const float rate = length > 0 ? step / length : step;
  float turn = rate * gFrameTime;
  // Never past the whole turn.
  const float left = step - std::fabs(c->ai->rootTurnTotal);
  if (turn > left) turn = left > 0 ? left : 0;
  c->ai->rootTurnTotal += turn * sign;
  c->ai->heading = xmathWrapAngle(c->ai->heading + sign * turn);
  xmathMatrix r;
  xmathRotationMatrixY(&r, c->ai->heading);
  // Written to the placement of the previous buffer, not the one pos() and forward() read. Its
  // first 12 elements are replaced and the translation is kept.
  xmathMatrix& built = c->sceneObject->placement[gPrevMatrixBuffer & 1];
  for (int k = 0; k < 12; ++k) built.m[k] = r.m[k];
  return 1;
}
int32_t voidDroidFly(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  VOID_DROID* d = rec(c);
  if (!d || !placed(c)) return 1;
  const xmathVector at = pos(c);
  const xmathVector to = sub(d->point, at);
  const float flat = std::sqrt(to.x * to.x + to.z * to.z);
  // Directly above or below the point there is no heading to work out, so nothing is moved.
  if (flat < 1e-4f) return 0;
  const float want = std::atan2(to.x, to.z);
  float diff = std::fmod(want - c->ai->heading, kTwoPi);
  if (diff > kPi) diff -= kTwoPi;
  if (diff < -kPi) diff += kTwoPi;
  // Steering is held to 1.5 radians per second, about 1.4 degrees in a sixtieth of a second, so
  // the droid flies a curve toward its point.
  const float maxTurn = 1.5f * gFrameTime;
  c->ai->heading = xmathWrapAngle(c->ai->heading + (diff > maxTurn ? maxTurn : diff < -maxTurn ? -maxTurn : diff));
  float step = kFlySpeed * gFrameTime;
  // Limits the step to the ground distance left, so the droid does not overshoot. At full speed a
  // sixtieth of a second is 0.05.
  if (step > flat) step = flat;
  // The motion is added to what is already there and follows the new heading. Height is not
  // steered here.
  c->ai->frameMotion[0] += std::sin(c->ai->heading) * step;
  c->ai->frameMotion[2] += std::cos(c->ai->heading) * step;
  xmathMatrix r;
  xmathRotationMatrixY(&r, c->ai->heading);
  xmathMatrix& built = c->sceneObject->placement[gPrevMatrixBuffer & 1];
  for (int k = 0; k < 12; ++k) built.m[k] = r.m[k];
  return 1;
}
int32_t voidDroidWakeTubeEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  c->typeFlags &= ~(1u << 22);
  return 1;
}
// Takes back the three state bits on leaving the tube and looks up the floor at the place reached.
int32_t voidDroidLanded(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  c->stateFlags &= ~((1u << 3) | (1u << 4) | (1u << 6));
  if (c->sceneObject) {
    const xmathVector at = pos(c);
    levelObjectFindFloor(c, &at, 0);
  }
  return 1;
}
// One waking droid wakes its group. The others' own exits run this too, but find everyone at level
// 2 or above and raise nobody further.
int32_t voidDroidSleepHoldExit(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (VOID_DROID* d = rec(c)) d->sleeping = 0;
  const void* group = suppFindGroupByName("Sleeping Void Droids");
  if (!group) return 1;
  for (int32_t i = 0; i < gCharacterCount; ++i) {
    LEVEL_OBJECT* o = gCharacterList[i];
    if (!placed(o) || !o->missionEntry || o == c) continue;
    if (!suppGroupHasMember(group, o->missionEntry)) continue;
    if (o->ai->alertLevel < 2) stateAiSetAlertLevel(o, 2, 1);
    // Stamped as if the hero had just been noticed. With an old frame number the next update would
    // count more than 440 frames and calm the droid again.
    if (VOID_DROID* od = rec(o)) od->lastSeenFrame = gFrameCount;
  }
  return 1;
}
int32_t voidDroidWakeUpEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  gBossServices.sound(c, "m4VD_SL2ST");
  return 1;
}
int32_t voidDroidZapEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (VOID_DROID* d = rec(c)) {
    stopWeaponAnim(c, d);
    // A reload is left in its phase. As its animation has been stopped, the next weapons() call
    // ends it and the clip is already full.
    if (d->weaponState != VD_WEAPON_RELOAD) d->weaponState = VD_WEAPON_IDLE;
    releaseLook(c, d);
  }
  gBossServices.sound(c, "m4VD_ZAP");
  return 1;
}
int32_t voidDroidGrabApproachEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  VOID_DROID* d = rec(c);
  if (!d) return 1;
  stopWeaponAnim(c, d);
  d->flags &= ~VD_GRAB_ARMED;
  releaseLook(c, d);
  // Marks the hero as taken while the droid is still on its way, since the real hold starts two
  // states later. voidDroidGrabHoldExit takes the mark off.
  if (placed(hero())) hero()->behaviourFlags |= 1u << 3;
  return 1;
}
int32_t voidDroidGrabHoldEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  VOID_DROID* d = rec(c);
  LEVEL_OBJECT* h = hero();
  if (!d || !placed(h) || !c->sceneObject->model) return 1;
  // The last bone is the holding one; fireGun and the blast look for the victim at the same place.
  const uint32_t last = c->sceneObject->model->boneCount() ? c->sceneObject->model->boneCount() - 1 : 0;
  suppGrabCharacter(c, h, &harekStruggle, last, 0);
  h->sceneObject->flags |= 0x400;
  // The same bits are cleared in voidDroidGrabHoldExit, so a change to one has to be made in both.
  h->stateFlags |= (1u << 3) | (1u << 4) | (1u << 6);
  h->worldFlags |= 1u << 4;
  d->burstCounter = 0;
  d->blastDone = 0;
  gBossServices.sound(c, "m4VD_GRABSHOOT");
  return 1;
}
int32_t voidDroidGrabHoldUpdate(LEVEL_OBJECT* c, const CONTROL_STATE* s) {
  VOID_DROID* d = rec(c);
  if (!d || !placed(c) || !s) return 1;
  ANIMATION* a = objectFindAnimation(c->sceneObject, s->backgroundAnimId);
  const float length = a ? animDuration(a) : 1.0f;
  const float f = length > 0 ? c->ai->timeInState / length : 1.0f;
  // From 0.3 to 0.7 of the animation every sixth update fires a shot, without touching the clip.
  // In a 2 second animation at 60 updates a second that is 48 updates, or about 8 shots.
  if (f >= 0.3f && f <= 0.7f) {
    if (++d->burstCounter >= 6) {
      d->burstCounter = 0;
      fireGun(c);
    }
  } else if (f > 0.7f && !d->blastDone) {
    // Set before the blast, so it happens once however many updates fall in the last part.
    d->blastDone = 1;
    const WEAPON_RECORD_VIEW g = Weapon_ReadRecord(Weapon_FindRecord("Grenade"));
    const xmathMatrix* bones = c->sceneObject->boneMatrices[gMatrixBuffer & 1];
    const uint32_t n = c->sceneObject->model ? c->sceneObject->model->boneCount() : 0;
    xmathVector at = pos(c);
    if (bones && n) at = {bones[n - 1].m[12], bones[n - 1].m[13], bones[n - 1].m[14]};
    effectsExplode(&at, levelObjectRoom(c), 1.0f, 1.5f, 0, g.damage, c, 0);
    // This comes on top of the explosion: three times the grenade's damage is taken straight from
    // the hero's health.
    if (placed(hero())) hero()->health -= 3.0f * g.damage;
  }
  return 1;
}
int32_t voidDroidGrabHoldExit(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  // Undoes the entry bit for bit and then parts the two. If the hero is gone there is nothing to
  // undo.
  LEVEL_OBJECT* h = hero();
  if (!placed(h)) return 1;
  h->sceneObject->flags &= ~0x400u;
  h->stateFlags &= ~((1u << 3) | (1u << 4) | (1u << 6));
  h->worldFlags &= ~(1u << 4);
  h->behaviourFlags &= ~(1u << 3);
  UniState_UnlinkGrabPartner(c, h);
  return 1;
}
int32_t voidDroidHitReactionEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (VOID_DROID* d = rec(c)) {
    // Cleared on entry, or the hover would send the droid straight back into this reaction.
    d->flags &= ~VD_HIT;
    stopWeaponAnim(c, d);
    d->weaponState = VD_WEAPON_IDLE;
  }
  return 1;
}
int32_t voidDroidDyingEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (VOID_DROID* d = rec(c)) releaseLook(c, d);
  c->stateFlags |= 1u << 6;
  return 1;
}
// Runs as the exit callback of the dying state and of both finisher ends, so each way of dying
// passes through here. Clearing the hunting flag with the counter keeps voidDroidDestroy from
// giving the same place back twice.
int32_t voidDroidDie(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  VOID_DROID* d = rec(c);
  if (d) {
    d->flags |= VD_DEAD;
    if (d->flags & VD_HUNTING) gVoidDroidHunters = gVoidDroidHunters > 0 ? gVoidDroidHunters - 1 : 0;
    d->flags &= ~VD_HUNTING;
  }
  // Whoever it still holds (the hero it was finished by) goes free with it.
  if (c->grabLink) {
    // The partner is released by name only if its link points back to this droid; otherwise just
    // the droid's own side is let go.
    if (c->grabLink->grabLink == c) suppReleaseGrabbed(c, c->grabLink);
    else suppReleaseGrabbed(c, nullptr);
    c->grabLink = nullptr;
  }
  aiSetCharacterDead(c);
  if (c->sceneObject) {
    const xmathVector at = pos(c);
    gBossServices.effect("voiddroidsmoke", nullptr, &at);
  }
  return 1;
}
int32_t voidDroidDisabledEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (VOID_DROID* d = rec(c)) {
    stopWeaponAnim(c, d);
    // This phase makes voidDroidPreUpdate skip senses and weapons, and none of the branches in
    // weapons() leads out of it. The smaller radius goes with it, and voidDroidRecoverExit
    // restores both.
    d->weaponState = VD_WEAPON_DISABLED;
  }
  c->radius = 0.4f;
  gBossServices.sound(c, "m4VD_COLLAPSE");
  return 1;
}
int32_t voidDroidRecoverExit(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  if (VOID_DROID* d = rec(c)) {
    // All four parts work again. Left set, they would disable the droid once more as soon as it
    // hovered.
    for (int32_t i = 0; i < 4; ++i) d->partHit[i] = 0;
    d->weaponState = VD_WEAPON_IDLE;
  }
  c->radius = 1.25f;
  return 1;
}
int32_t voidDroidFinisherEnter(LEVEL_OBJECT* c, const CONTROL_STATE*) {
  // voidDroidStrikeCheck refuses a droid with this bit, so one being finished is not offered
  // again.
  c->stateFlags |= 1u << 10;
  gBossServices.sound(c, "m4VD_DIE");
  return 1;
}

// ---- spawning ----
int32_t voidDroidSpawnFromTube(const void* mc, int32_t type, uint32_t flags, int32_t) {
  if (!mc || !gMissionRoot || !Mission_CharacterRoomLoaded(mc)) return 0;
  voidDroidReadTubes();
  if (gSpawnTubeCount <= 0) {
    stateAiRefuse(__FILE__, __LINE__, "Cant find a tube to spawn a void droid from");
    return 0;
  }
  LEVEL_OBJECT* c = Mission_CreateCharacter(gMissionScene, mc, int32_t(flags), nullptr);
  if (!placed(c)) return 0;
  c->flags &= ~((1u << 1) | (1u << 20) | (1u << 22));
  c->ai->heading = std::atan2(forward(c).x, forward(c).z);
  if (c->ai->heading < 0) c->ai->heading += kTwoPi;
  // To the nearest tube (by the approximate distance).
  const xmathVector start = pos(c);
  int32_t best = 0;
  float bestDistance = 0;
  for (int32_t i = 0; i < gSpawnTubeCount; ++i) {
    // Measured from where the character was created, so its placed position in the mission decides
    // which tube it comes out of.
    const float dd = suppApproxDistanceToPoint(c, &gSpawnTubes[i].position);
    if (i == 0 || dd < bestDistance) best = i, bestDistance = dd;
  }
  (void)start;
  // Has to be set before controlStateInit: voidDroidInit reads it to start the hunt, and the sleep
  // state's rows read it to choose a tube animation.
  c->worldFlags |= 1u << 8;
  xmathVector p = gSpawnTubes[best].position;
  // The high variant starts 2 along x and 4 above the tube.
  if (c->typeFlags & (1u << 22)) p.x += 2.0f, p.y += 4.0f;
  // Both buffered placements are moved, so no frame shows the droid at its old position.
  for (xmathMatrix& m : c->sceneObject->placement) m.m[12] = p.x, m.m[13] = p.y, m.m[14] = p.z;
  c->sceneObject->poseDirty[0] = c->sceneObject->poseDirty[1] = 1;
  levelObjectSetRoom(c, gSpawnTubes[best].room);
  if (const CONTROL_STATE_DEF* def = controlStateDefFor(type)) {
    controlStateInit(c, def);
    // A fallback for when the initialisation has left no current state.
    if (!c->ai->currentState && def->defaultState) controlStateSet(c, def->defaultState, 0);
  }
  if (c->sceneObject->model && !c->sceneObject->model->lods) c->stateFlags |= 1u << 10;
  return 1;
}
// The value is handed on, but voidDroidSpawnFromTube leaves its last parameter unnamed and does
// not use it.
int32_t voidDroidSpawnCommand(const void* mc, int32_t value) {
  return voidDroidSpawnFromTube(mc, VOID_DROID_TYPE, 0x58, value);
}
