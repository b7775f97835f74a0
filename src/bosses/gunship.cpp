// The gunship: its commands, rotor power, steering and moving, hovering and facing, the route
// queue, the searchlight, the attack with its missiles and gun bursts, the attack view and the
// target marker.
#include "bosses/gunship.h"

#include <cmath>
#include <unordered_map>

#include "ai/AIMOVE.h"
#include "ai/ai.h"
#include "ai/weapons.h"
#include "bosses/bossservices.h"
#include "camera/gamecam.h"
#include "collision/los.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/useful.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "psys/bodyfire.h"
#include "psys/effects.h"
#include "psys/noise.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/shadow.h"
#include "render/xbprim.h"

// Flies a helicopter that patrols, searches for the hero with a light, attacks and lands, with one
// GUNSHIP record per level object. gunshipInit makes the record, and the commands change its mode,
// routes and sway. gunshipUpdate then runs the frame: the search, the branch for the mode, which
// sets goal and wanted, then steer, move and placeMatrix in that order. Tilt drives the horizontal
// motion, so the modes ask for pitch and roll, not speeds. gGunshipViewBlocked is shared by all
// gunships: attackView sets it, canHit holds fire on it and the target marker is drawn while it is
// nonzero.
float gGunshipViewBlocked = 0;

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kDeg = kPi / 180.0f;

struct Entry {
  // The object's serial at gunshipInit. entryOf compares it, so a record does not pass to a
  // different object that later sits at the same address.
  uint16_t serial = 0;
  GUNSHIP g;
};
std::unordered_map<const LEVEL_OBJECT*, Entry>& entries() {
  static std::unordered_map<const LEVEL_OBJECT*, Entry> e;
  return e;
}

bool placed(const LEVEL_OBJECT* o) { return o && o->sceneObject; }
// Reads the translation of the current placement matrix without a null check, so the object must
// have passed placed() first.
xmathVector pos(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[12], m[13], m[14]};
}
LEVEL_OBJECT* hero() { return placed(gPlayerLevelObject) ? gPlayerLevelObject : nullptr; }
float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
float frand() { return float(effectsRandom() % 1000) / 1000.0f; }

// The nose (z axis) and the side (x axis) of the attitude's heading, flat.
xmathVector nose(const GUNSHIP& g) { return {std::sin(g.attitude[1]), 0, std::cos(g.attitude[1])}; }
xmathVector side(const GUNSHIP& g) { return {std::cos(g.attitude[1]), 0, -std::sin(g.attitude[1])}; }

bool clearLine(LEVEL_OBJECT* o, const xmathVector& from, const xmathVector& to, float margin) {
  const LOS_RESULT* r = losTestRoomGeometry(&from, levelObjectRoom(o), &to, nullptr, margin, 0);
  return r->code == LOS_CLEAR;
}

// Takes the heading from the matrix's z axis and levels the rest. The wanted heading is set to the
// same angle, so steer has no old turn left to finish.
void resetAttitude(LEVEL_OBJECT* o, GUNSHIP& g) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  g.attitude[0] = g.attitude[2] = 0;
  g.attitude[1] = xmathWrapAngle(std::atan2(m[8], m[10]));
  for (float& r : g.attitudeRate) r = 0;
  g.wanted[0] = g.wanted[2] = 0;
  g.wanted[1] = g.attitude[1];
}

void destroySearchlight(GUNSHIP& g) {
  if (g.searchlight) effectsDestroySpotlight(g.searchlight);
  g.searchlight = nullptr;
}

void setMountView(bool on) {
  if (on) {
    inputSetStickAngleFilter(gunshipStickFilter);
    gMountCamera = 1;
    gMount.mode = 2;
  } else {
    inputSetStickAngleFilter(gameCamStickAngleToTurn);
    gMountCamera = 0;
    // Mode 2 is the value set above; if something else has changed the mode since, that value is
    // left alone.
    if (gMount.mode == 2) gMount.mode = 0;
  }
}

// ---- routes ----
const uint8_t* routeAt(const GUNSHIP& g, int32_t i) {
  return i >= 0 && i < g.routeCount ? static_cast<const uint8_t*>(g.routes[i]) : nullptr;
}
// A null or refused route counts as having no points, which makes routeGoal pass over it.
int32_t routePoints(const uint8_t* r) { return r && !aiRouteIsRefused(r) ? aiRouteCount(r) : 0; }

// The goal from the current route point; routes without points are skipped. False with nothing
// left to fly.
bool routeGoal(GUNSHIP& g, bool loop) {
  // One try more than there are routes, so a single looping route can wrap onto itself: if its
  // point 1 cannot be read, the first try steps past the route and the second finds point 0 again.
  for (int32_t tries = 0; tries <= g.routeCount; ++tries) {
    if (g.routeCount <= 0) return false;
    if (g.currentRoute >= g.routeCount) {
      if (!loop) {
        // A queue flown once is emptied at its end, so routes added later start from slot 0.
        g.routeCount = 0;
        g.currentRoute = g.currentPoint = 0;
        return false;
      }
      g.currentRoute = 0;
    }
    const uint8_t* r = routeAt(g, g.currentRoute);
    const int32_t n = routePoints(r);
    if (g.currentPoint < n) {
      xmathVector p;
      if (aiRoutePoint(r, g.currentPoint, &p)) {
        g.goal = p;
        g.goalPoint = g.currentPoint;
        return true;
      }
    }
    ++g.currentRoute;
    g.currentPoint = 0;
  }
  return false;
}
// Flies the queue: within 3.0 of the point it moves on. False once the queue is empty.
bool flyRoutes(LEVEL_OBJECT* o, GUNSHIP& g, bool loop) {
  if (!routeGoal(g, loop)) return false;
  const xmathVector p = pos(o);
  const float dx = g.goal.x - p.x, dy = g.goal.y - p.y, dz = g.goal.z - p.z;
  // Squared distance, 9.0 being 3.0 squared. The next goal is looked up in the same frame, so the
  // caller learns at once when the last point has been reached.
  if (dx * dx + dy * dy + dz * dz < 9.0f) {
    ++g.currentPoint;
    if (g.currentPoint >= routePoints(routeAt(g, g.currentRoute))) {
      ++g.currentRoute;
      g.currentPoint = 0;
    }
    return routeGoal(g, loop);
  }
  return true;
}

// ---- attitude ----
void hover(LEVEL_OBJECT* o, GUNSHIP& g) {
  const xmathVector f = nose(g);
  // Leans against the speed along the nose to brake: 5.0 forward asks for -0.15 radians, about 8.6
  // degrees nose up. Sideways speed is left to the drag in move, and the wanted heading is not
  // touched.
  g.wanted[0] = clampf(-0.03f * (f.x * g.velocity.x + f.z * g.velocity.z), -20.0f * kDeg, 20.0f * kDeg);
  g.wanted[2] = 0;
  g.goal.y = pos(o).y;
}
float swayHeading(const GUNSHIP& g) {
  return g.wanted[1] + std::sin(gWorldTime * g.swayRate) * g.swayAmplitude * kDeg;
}
void faceGoal(LEVEL_OBJECT* o, GUNSHIP& g) {
  const xmathVector p = pos(o);
  float dx = g.goal.x - p.x, dz = g.goal.z - p.z;
  const float l = std::sqrt(dx * dx + dz * dz);
  // Straight above or below the goal there is no direction to divide out, so the last wanted
  // attitude stands.
  if (l < 1e-4f) return;
  dx /= l, dz /= l;
  const xmathVector f = nose(g), s = side(g);
  // The dot product is the cosine of the angle to the goal, so pitch is 0.4 radians dead ahead and
  // fades to 0 at 90 degrees. The lower limit of 0 keeps it from flying backwards to a goal behind
  // it; it turns first.
  g.wanted[0] = clampf(0.4f * (dx * f.x + dz * f.z), 0.0f, 45.0f * kDeg);
  g.wanted[1] = xmathWrapAngle(std::atan2(dx, dz));
  g.wanted[2] = clampf(0.5f * -(dx * s.x + dz * s.z), -45.0f * kDeg, 45.0f * kDeg);
}

void steer(GUNSHIP& g, bool swaying) {
  // Attitude waits for full rotor power, while move starts at 0.7. Power rises by 0.25 a second,
  // so from the idle 0.1 that is about 3.6 and 2.4 seconds.
  if (g.mode == GUNSHIP_LANDED || g.rotorPower < 1.0f) return;
  const float accel[3] = {3.0f, 3.0f, 2.0f};
  for (int k = 0; k < 3; ++k) {
    // swayHeading already contains the wanted heading, so it is left out here while swaying or it
    // would count twice. The noise adds a small wobble to all three angles.
    float target = (k == 1 && swaying ? 0.0f : g.wanted[k]) + 0.07f * noise_channel_sample(&g.noise[k]);
    if (k == 1 && swaying) target += swayHeading(g);
    float d = target - g.attitude[k];
    // Turns the short way round: from 350 to 10 degrees the difference becomes +20, not -340.
    if (k == 1) d = xmathWrapAngleSigned(d);
    g.attitude[k] += xmathMoveTowards(&g.attitudeRate[k], d, 100.0f, accel[k], gFrameTime, nullptr);
  }
  g.attitude[1] = xmathWrapAngle(g.attitude[1]);
}

void move(LEVEL_OBJECT* o, GUNSHIP& g) {
  if (g.mode == GUNSHIP_LANDED || g.rotorPower < 0.7f || !o->ai) return;
  // Speed keeps 30 percent after one second whatever the frame rate: two half-second frames keep
  // about 0.548 each, which multiplies to 0.3.
  const float drag = std::pow(0.3f, gFrameTime);
  const xmathVector f = nose(g), s = side(g);
  // Pitch drives along the nose, roll towards the side it leans to.
  g.velocity.x = drag * g.velocity.x + (f.x * g.attitude[0] - s.x * g.attitude[2]) * gFrameTime * 45.0f;
  g.velocity.z = drag * g.velocity.z + (f.z * g.attitude[0] - s.z * g.attitude[2]) * gFrameTime * 45.0f;
  // With this bit set the horizontal velocity is still updated, but no motion is handed on,
  // vertical included.
  if (o->behaviourFlags & (1u << 21)) return;
  // dy is already this frame's step, so unlike the x and z velocities it is not multiplied by the
  // frame time below.
  const float dy = xmathMoveTowards(&g.velocity.y, g.goal.y - pos(o).y, 100.0f, 5.0f, gFrameTime, nullptr);
  o->ai->frameMotion[0] += g.velocity.x * gFrameTime;
  o->ai->frameMotion[1] += dy;
  o->ai->frameMotion[2] += g.velocity.z * gFrameTime;
}

// Rebuilds the rotation and keeps the translation already in that matrix; movement goes through
// frameMotion instead. It writes through gPrevMatrixBuffer, while pos reads through gMatrixBuffer.
void placeMatrix(LEVEL_OBJECT* o, const GUNSHIP& g) {
  xmathMatrix& built = o->sceneObject->placement[gPrevMatrixBuffer & 1];
  const xmathVector angles{g.attitude[0], g.attitude[1], g.attitude[2]};
  const xmathVector at{built.m[12], built.m[13], built.m[14]};
  xmathMatrix m;
  xmathEulerToMatrixOrdered(&m, &angles, &at, XMATH_EULER_ZXY);
  built = m;
  o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
  if (o->ai) o->ai->heading = g.attitude[1];
}

// ---- the searchlight ----
void search(LEVEL_OBJECT* o, GUNSHIP& g) {
  if (g.missionMode && g.searchlight) {
    if (gSensesVision > 0) g.searchlight->flags |= 4;
    else g.searchlight->flags &= ~uint16_t(4);
  }
  g.seen = 0;
  if (!g.searchlightOn) {
    destroySearchlight(g);
    // Without the light nothing can be seen, so the timer keeps running and an attack started by
    // command ends once it passes 10 seconds.
    g.spotTimer += gFrameTime;
    return;
  }
  if (!g.searchlight) {
    g.searchlight = effectsCreateSpotlight(gMissionScene, levelObjectRoom(o));
    if (g.searchlight && g.narrowBeam) {
      g.searchlight->range = 60.0f;
      g.searchlight->fieldOfView = 65.0f;
      g.searchlight->cotangent = 1.0f / std::tan(65.0f * kDeg * 0.5f);
    }
  }
  const xmathVector p = pos(o);
  const xmathVector at{p.x, p.y + 1.0f, p.z};
  const xmathVector f = nose(g);
  // The nose is a unit vector, so a drop of 1.0 points the beam 45 degrees down and ahead.
  xmathVector beam{f.x, -1.0f, f.z};
  const float bl = std::sqrt(beam.x * beam.x + beam.y * beam.y + beam.z * beam.z);
  beam = {beam.x / bl, beam.y / bl, beam.z / bl};
  if (g.searchlight) {
    effectsSetSpotlightPosition(g.searchlight, &at);
    effectsSetSpotlightDirection(g.searchlight, &beam);
  }
  if (LEVEL_OBJECT* h = hero()) {
    const xmathVector hp = pos(h);
    xmathVector d{hp.x - at.x, hp.y - at.y, hp.z - at.z};
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A cosine of 0.8 is about 37 degrees off the beam's axis. This test is separate from the
    // light's own range and field of view, so the narrow beam does not change who is seen.
    if (l > 1e-4f && (d.x * beam.x + d.y * beam.y + d.z * beam.z) / l >= 0.8f && clearLine(o, at, hp, 0.5f)) g.seen = 1;
  }
  if (g.seen) {
    g.spotTimer = 0;
    // The mode changes before gunshipUpdate reaches its switch, so the attack already runs in the
    // frame of the sighting.
    if (g.mode != GUNSHIP_ATTACK) {
      gunshipStartAttack(o);
      gBossServices.trigger(o, GUNSHIP_TRIGGER_DETECTED);
    }
  } else {
    g.spotTimer += gFrameTime;
  }
}

// ---- the attack ----
bool canHit(LEVEL_OBJECT* o, GUNSHIP& g) {
  if (gGunshipViewBlocked != 0) {
    g.blocked = 1;
    return false;
  }
  // Between tests the last answer in blocked stands. During gun attacks the timer is run down in
  // attack, which limits the room test to about one every 0.2 seconds.
  if (g.lineCheck <= 0) {
    g.lineCheck = 0.2f;
    LEVEL_OBJECT* h = hero();
    if (h) {
      const xmathVector hp = pos(h);
      g.blocked = clearLine(o, pos(o), {hp.x, hp.y + 1.0f, hp.z}, 0.05f) ? 0 : 1;
    }
  }
  return !g.blocked;
}

void clampAttackPoint(xmathVector& p) {
  p.x = std::fmin(p.x, 53.0f);
  p.z = std::fmax(p.z, 95.0f);
}

void pickAttackPoint(LEVEL_OBJECT* o, GUNSHIP& g, LEVEL_OBJECT* h) {
  const xmathVector p = pos(o), hp = pos(h);
  const LOS_RESULT* r = losTestRoomGeometry(&hp, levelObjectRoom(h), &p, nullptr, 0.0f, 0);
  bool moved = false;
  // Reacts to steep surfaces only: a normal with y up to 0.7 lies at least about 45 degrees from
  // vertical, so floors and gentle slopes do not move the goal.
  if (r->code != LOS_CLEAR && r->hitNormal && std::fabs(r->hitNormal->y) <= 0.7f) {
    // Copied before the second test, so nothing below depends on the first result staying intact.
    const xmathVector n = *r->hitNormal;
    const LOS_RESULT* r2 = losTestRoomGeometry(&hp, levelObjectRoom(h), &g.goal, nullptr, 0.0f, 0);
    if (r2->code != LOS_CLEAR) {
      // Moves the goal out from the wall on the hero's side. The normal is not flattened to unit
      // length, so the distance is 10 from an upright wall and about 7 at the steepness limit.
      g.goal.x = hp.x + n.x * 10.0f;
      g.goal.z = hp.z + n.z * 10.0f;
      if (g.missionMode) clampAttackPoint(g.goal);
      moved = true;
    }
  }
  if (!moved) {
    // Keeps the goal in a ring around the hero: 20 away becomes 15, 5 becomes 8 and 12 stays.
    // Within the ring the goal holds still while the hero moves.
    const float dx = g.goal.x - hp.x, dz = g.goal.z - hp.z, d = std::sqrt(dx * dx + dz * dz);
    if (d > 15.0f) g.goal.x = hp.x + dx / d * 15.0f, g.goal.z = hp.z + dz / d * 15.0f;
    else if (d > 0.01f && d < 8.0f) g.goal.x = hp.x + dx / d * 8.0f, g.goal.z = hp.z + dz / d * 8.0f;
  }
  const xmathVector f = nose(g), s = side(g);
  const float ox = g.goal.x - p.x, oz = g.goal.z - p.z;
  // Tilt grows with distance, 0.2 radians at 10 units, and may be negative, so it can back away
  // while the heading stays on the hero and not on the goal.
  g.wanted[0] = clampf(0.02f * (ox * f.x + oz * f.z), -30.0f * kDeg, 30.0f * kDeg);
  g.wanted[2] = clampf(0.02f * -(ox * s.x + oz * s.z), -30.0f * kDeg, 30.0f * kDeg);
  g.wanted[1] = xmathWrapAngle(std::atan2(hp.x - p.x, hp.z - p.z));
}

// The type record gives the full viewing angle, so half of it is compared: 90 degrees allows 45 to
// either side. With no type record the angle is 360 and the hero counts as in view.
bool heroInView(LEVEL_OBJECT* o, const GUNSHIP& g, LEVEL_OBJECT* h) {
  const int64_t type = missionOffsetOf(gMissionRoot, o->classDef);
  const float view = type >= 0 ? missionF32(gMissionRoot, uint32_t(type) + 20) : 360.0f;
  const xmathVector p = pos(o), hp = pos(h), f = nose(g);
  const float dx = hp.x - p.x, dz = hp.z - p.z, d = std::sqrt(dx * dx + dz * dz);
  if (d < 1e-4f || view >= 360.0f) return true;
  return (dx * f.x + dz * f.z) / d >= std::cos(view * 0.5f * kDeg);
}

void fireGun(LEVEL_OBJECT* o, GUNSHIP& g, LEVEL_OBJECT* h) {
  bool fired = false;
  const xmathVector p = pos(o), f = nose(g);
  for (int barrel = 0; barrel < 3; ++barrel) {
    // Each barrel has about one chance in five per frame, so roughly 49 percent of frames fire at
    // least one (1 - 0.8 cubed). The rate therefore follows the frame rate.
    if (frand() >= 0.2f) continue;
    fired = true;
    const float ahead = (effectsRandom() & 1) ? 4.0f : 5.0f;
    const xmathVector flash{p.x + f.x * ahead, p.y, p.z + f.z * ahead};
    gBossServices.effect("muzzleflash", nullptr, &flash);
    if (barrel == 0 && (effectsRandom() & 1)) gBossServices.sound(o, "BlackhawkGunFire");
  }
  if (!fired) return;
  ++g.gunFrames;
  // One round goes per firing frame, however many barrels fired. A count of -1 stays untouched,
  // and the request is sent just on the step from 1 to 0.
  if (g.ammo > 0 && --g.ammo == 0) gBossServices.trigger(o, GUNSHIP_TRIGGER_RELOAD_REQUEST);
  // Flash, sound and ammunition are spent before this check, so a blocked gun still visibly fires
  // but lands nothing.
  if (!canHit(o, g)) return;
  const xmathVector hp = pos(h);
  const xmathVector at{hp.x + (frand() * 2.0f - 1.0f) * 0.75f, hp.y + 0.15f, hp.z + (frand() * 2.0f - 1.0f) * 0.75f};
  ++g.impacts;
  g.lastImpact = at;
  if (effectsRandom() % 3 == 0) {
    gBossServices.effect("oilgunimpact", nullptr, &at);
    if ((gMission & 0xFFFF) == 2) gBossServices.effect("m1bullethitsnow", nullptr, &at);
  }
  const float dx = at.x - hp.x, dy = at.y - hp.y, dz = at.z - hp.z;
  // The scatter is a square of 0.75 to either side, so shots near its corners fall outside this
  // radius and miss. A hit costs 1/175 of full health.
  if (dx * dx + dy * dy + dz * dz <= 1.0f) {
    pickupApplyDamage(h, o, h->maxHealth / 175.0f, 0.0f);
    gBossServices.sound(h, "RavvikShotImpact");
  }
}

void attack(LEVEL_OBJECT* o, GUNSHIP& g) {
  LEVEL_OBJECT* h = hero();
  if (!h) return;
  pickAttackPoint(o, g, h);
  if (g.spotTimer > 10.0f) {
    gunshipEndAttack(o);
    return;
  }
  const bool bit2 = (o->worldFlags & (1u << 2)) != 0;
  // This condition and the one for the gun below are exact opposites, so an attack uses either
  // missiles or the gun at any moment.
  if (!g.missionMode || bit2) {
    g.missileTimer += gFrameTime;
    // The timer also runs while the hero is hidden, so a missile that is due leaves as soon as the
    // hero is lit and the line is clear.
    if (g.spotTimer == 0 && g.missileTimer > (bit2 ? 3.5f : 5.0f) && canHit(o, g)) {
      const xmathVector p = pos(o);
      WepTypes_FireHeliMissile(&p, levelObjectRoom(o), 0.0f, g.attitude[1], o, h, 0);
      ++g.missiles;
      g.missileTimer = 0;
    }
  }
  if (g.missionMode && !bit2) {
    g.lineCheck -= gFrameTime;
    g.burstTimer -= gFrameTime;
    // The gun is open for the last 2.0 seconds of the timer: a timer of 3.2 means 1.2 seconds of
    // silence, then a burst. gunshipStartAttack zeroes it, so the first frame may fire before the
    // first full cycle.
    if (g.burstTimer <= 2.0f && heroInView(o, g, h) && !harekIsInFightMode() && heliRoomOutdoors(levelObjectRoom(h)))
      fireGun(o, g, h);
    if (g.burstTimer <= 0) g.burstTimer = 2.0f + frand() * 2.0f;
  }
}

void attackView(LEVEL_OBJECT* o, GUNSHIP& g) {
  LEVEL_OBJECT* h = hero();
  if (g.missionMode || g.mode != GUNSHIP_ATTACK || !h || !heliRoomOutdoors(levelObjectRoom(h))) {
    // Gives the camera back when the hero goes indoors; the code below takes it again once the
    // hero is outdoors and the attack still runs.
    if (gMountCamera && !g.missionMode) setMountView(false);
    gGunshipViewBlocked = 0;
    return;
  }
  const xmathVector p = pos(o), hp = pos(h);
  // The view hangs 8.0 above the gunship, so at the attack height of 22 it is 30 up and 11 further
  // along z than the hero, within fixed limits on x and z.
  const xmathVector view{clampf(hp.x, -50.0f, 28.0f), p.y + 8.0f, std::fmin(p.y * 0.5f + hp.z, 67.0f)};
  const xmathVector angles{60.0f * kDeg, kPi, 0};
  xmathEulerToMatrixOrdered(&gMountCameraMatrix, &angles, &view, XMATH_EULER_ZXY);
  if (!gMountCamera) setMountView(true);
  const xmathVector eye{hp.x, hp.y + 1.0f, hp.z};
  // attack has already run in this frame, so canHit acts on this result in the next one.
  gGunshipViewBlocked = clearLine(h, eye, view, 0.0f) ? 0.0f : 1.0f;
}

Entry* entryOf(const LEVEL_OBJECT* o) {
  if (!o) return nullptr;
  auto it = entries().find(o);
  if (it == entries().end()) return nullptr;
  // A different serial means the address now belongs to another object, so the old record is
  // dropped and the caller gets null.
  if (it->second.serial != o->serial) {
    entries().erase(it);
    return nullptr;
  }
  return &it->second;
}
}  // namespace

GUNSHIP* gunshipRecord(const LEVEL_OBJECT* o) {
  Entry* e = entryOf(o);
  return e ? &e->g : nullptr;
}

bool gunshipHeroInLandingZone() {
  LEVEL_OBJECT* h = hero();
  if (!h) return false;
  const xmathVector p = pos(h);
  return p.x > 40.0f && p.x < 72.0f && p.y > 8.5f && p.z > 30.0f && p.z < 61.0f;
}

float gunshipStickFilter(float angle, int32_t) { return angle; }

void gunshipStartAttack(LEVEL_OBJECT* o) {
  GUNSHIP* g = gunshipRecord(o);
  if (!g || !placed(o)) return;
  g->resumeMode = g->mode;
  g->mode = GUNSHIP_ATTACK;
  g->spotTimer = 0;
  const xmathVector p = pos(o);
  // The attack height stays as set here, because pickAttackPoint changes only x and z.
  g->goal = {p.x, g->missionMode ? 15.0f : 22.0f, p.z};
  if (!g->missionMode) setMountView(true);
  // 10000 is past either interval, so with this bit set the first missile does not have to wait.
  g->missileTimer = (o->worldFlags & (1u << 2)) ? 10000.0f : 0.0f;
  // No shot is allowed until a line test has passed; the zero lineCheck below makes canHit do that
  // test on its first call, unless the view is blocked.
  g->blocked = 1;
  g->lineCheck = g->burstTimer = 0;
}

void gunshipEndAttack(LEVEL_OBJECT* o) {
  GUNSHIP* g = gunshipRecord(o);
  if (!g || g->mode != GUNSHIP_ATTACK) return;
  // The route queue is untouched by an attack, so a patrol resumes at the point it was flying to.
  // A saved attack mode would never end, hence the hover.
  g->mode = g->resumeMode == GUNSHIP_ATTACK ? GUNSHIP_HOVER : g->resumeMode;
  if (!g->missionMode) setMountView(false);
  gGunshipViewBlocked = 0;
}

void gunshipClearRoutes(LEVEL_OBJECT* o) {
  if (GUNSHIP* g = gunshipRecord(o)) {
    g->routeCount = 0;
    g->currentRoute = g->currentPoint = 0;
  }
}

void gunshipAddRoute(LEVEL_OBJECT* o, const void* route) {
  GUNSHIP* g = gunshipRecord(o);
  if (!g || !route || g->routeCount >= GUNSHIP_ROUTES) return;
  // Stores the pointer, not a copy, so the route data must stay valid while it is queued. Null
  // routes and routes beyond GUNSHIP_ROUTES are ignored without a message.
  g->routes[g->routeCount++] = route;
}

void gunshipCommand(LEVEL_OBJECT* o, int32_t command, int32_t searchlight) {
  GUNSHIP* g = gunshipRecord(o);
  if (!g) return;
  switch (command) {
    case 0:
      g->mode = GUNSHIP_HOVER;
      // Full power at once lets steer and move work from the next update; the other commands leave
      // the rotor to spin up.
      g->rotorPower = 1.0f;
      g->rotorAngle = 0;
      break;
    case 1: g->mode = GUNSHIP_FLY_AND_LAND; break;
    case 2: g->mode = GUNSHIP_PATROL_ONCE; break;
    case 3: g->mode = GUNSHIP_PATROL_LOOP; break;
    default: stateAiRefuse(__FILE__, __LINE__, "bogus command"); break;
  }
  g->searchlightOn = searchlight;
}

int32_t gunshipIsIdle(LEVEL_OBJECT* o) {
  GUNSHIP* g = gunshipRecord(o);
  return !g || g->mode == GUNSHIP_LANDED || g->mode == GUNSHIP_HOVER ? 1 : 0;
}

void gunshipStartAttackCommand(LEVEL_OBJECT* o) {
  GUNSHIP* g = gunshipRecord(o);
  if (g && g->mode != GUNSHIP_ATTACK) gunshipStartAttack(o);
}

void gunshipSetSway(LEVEL_OBJECT* o, float period, float amplitude) {
  GUNSHIP* g = gunshipRecord(o);
  if (!g) return;
  // Turns a period in seconds into radians per second: 4 gives about 1.57. A period of 0 gives
  // rate 0, whose sine is 0, so the heading stays still.
  g->swayRate = period != 0 && std::isfinite(period) ? 2.0f * kPi / period : 0.0f;
  g->swayAmplitude = std::isfinite(amplitude) ? amplitude : 0.0f;
}

void gunshipInit(LEVEL_OBJECT* o) {
  if (!placed(o)) return;
  o->flags |= (1u << 3) | (1u << 4) | (1u << 6) | (1u << 10);
  o->sceneObject->flags |= 0x400;
  Entry& e = entries()[o];
  e = Entry{};
  e.serial = o->serial;
  GUNSHIP& g = e.g;
  g.goal = pos(o);
  g.mode = GUNSHIP_LANDED;
  for (NOISE_CHANNEL& n : g.noise) noise_channel_init(&n, 3, 1.0f);
  gBossServices.sound(o, (gMission & 0xFFFF) == 8 ? "NewsHelicopterL" : "BlackhawkRotorL");
  resetAttitude(o, g);
  const bool m2 = (gMission & 0xFFFF) == 2;
  g.ammo = m2 ? 100 : -1;
  g.missionMode = g.narrowBeam = m2 ? 1 : 0;
  if (heliCountRotors(o) > 0) heliInitRotors(o);
}

void gunshipDestroy(LEVEL_OBJECT* o) {
  Entry* e = entryOf(o);
  if (!e) return;
  // Must come before the erase, as it looks the record up again and hands back the camera.
  gunshipEndAttack(o);
  destroySearchlight(e->g);
  heliFreeRotors(o);
  entries().erase(o);
  gGunshipViewBlocked = 0;
}

int32_t gunshipUpdate(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  GUNSHIP* gp = gunshipRecord(o);
  if (!gp || !placed(o)) return 1;
  GUNSHIP& g = *gp;
  if (o->sceneObject->flags & (1u << 16)) {
    resetAttitude(o, g);
    g.rotorPower = 1.0f;
    g.mode = GUNSHIP_HOVER;
  }
  // Rotor power.
  if (g.mode == GUNSHIP_LANDED) g.rotorPower = std::fmax(0.1f, g.rotorPower - 0.15f * gFrameTime);
  else g.rotorPower = std::fmin(1.0f, g.rotorPower + 0.25f * gFrameTime);
  g.rotorAngle += 2.0f * g.rotorPower * gFrameTime;
  if (HELI_ROTORS* r = heliRotors(o))
    for (HELI_ROTOR& x : r->rotors) x.target = x.speed = 0.4f * g.rotorPower;
  search(o, g);
  bool swaying = false;
  switch (g.mode) {
    case GUNSHIP_LANDED:
      g.goal = pos(o);
      g.attitude[0] = g.attitude[2] = 0;
      if (g.missionMode && gunshipHeroInLandingZone()) g.mode = GUNSHIP_DESCEND;
      // Landing refills a spent gun; the count of -1 does not match and stays as it is.
      if (g.ammo == 0) {
        g.ammo = 100;
        gBossServices.trigger(o, GUNSHIP_TRIGGER_RELOADED);
      }
      break;
    case GUNSHIP_HOVER:
      hover(o, g);
      swaying = true;
      break;
    case GUNSHIP_PATROL_LOOP:
      // With an empty queue the mode is kept, so a route added later is flown without a new
      // command.
      if (flyRoutes(o, g, true)) faceGoal(o, g);
      else hover(o, g), swaying = true;
      break;
    case GUNSHIP_PATROL_ONCE:
      if (flyRoutes(o, g, false)) faceGoal(o, g);
      else g.mode = GUNSHIP_HOVER;
      break;
    case GUNSHIP_FLY_AND_LAND:
      if (flyRoutes(o, g, false)) {
        faceGoal(o, g);
        break;
      }
      hover(o, g);
      swaying = true;
      {
        const float v = std::sqrt(g.velocity.x * g.velocity.x + g.velocity.z * g.velocity.z);
        const float r = std::sqrt(g.attitudeRate[0] * g.attitudeRate[0] + g.attitudeRate[1] * g.attitudeRate[1] +
                                  g.attitudeRate[2] * g.attitudeRate[2]);
        // Landing waits until drift and turning have nearly stopped and it is within 5 degrees of
        // level.
        if (v < 0.1f && r < 0.1f && std::fabs(g.attitude[0]) <= 5.0f * kDeg && std::fabs(g.attitude[2]) <= 5.0f * kDeg) {
          const xmathVector p = pos(o);
          g.pad = {p.x, p.y - 100.0f, p.z};
          if (ROOM* room = roomGet(levelObjectRoom(o)))
            if (NAVI_TRIANGLE* t = naviFindTriangleAtPoint(room, &p, p.y - 100.0f, p.y, 0))
              g.pad.y = naviGetTriangleHeight(t, p.x, p.z);
          // If no triangle was found, pad.y is still 100 below, which this test catches; the
          // object's floor height is used then, or 0 when that is unset.
          if (g.pad.y < p.y - 99.0f) g.pad.y = o->floorHeight > -999999.0f ? o->floorHeight : 0.0f;
          g.mode = GUNSHIP_DESCEND;
        }
      }
      break;
    case GUNSHIP_DESCEND:
      hover(o, g);
      swaying = true;
      // Replaces the height hover has just set. move uses only the goal's y, so the descent is
      // vertical apart from leftover drift.
      g.goal = g.pad;
      if (g.missionMode && gunshipHeroInLandingZone()) g.goal.y += 8.0f;
      if (std::fabs(pos(o).y - g.goal.y) <= 0.02f) {
        g.searchlightOn = 0;
        g.mode = GUNSHIP_LANDED;
      }
      break;
    case GUNSHIP_ATTACK:
      attack(o, g);
      if (g.mode == GUNSHIP_ATTACK) attackView(o, g);
      break;
    default:
      break;
  }
  // The order matters: move pushes along the attitude steer has just updated, and placeMatrix then
  // writes that same attitude.
  steer(g, swaying);
  move(o, g);
  placeMatrix(o, g);
  return 1;
}

void gunshipDrawTargetMarker() {
  // Blinks twice a second, shown in the second quarter-second of each half.
  if (gGunshipViewBlocked == 0 || std::fmod(gWorldTime, 0.5f) < 0.25f) return;
  LEVEL_OBJECT* h = hero();
  CAMERA* c = gCurrentCamera;
  if (!h || !c) return;
  const xmathVector p = pos(h);
  const float in[4] = {p.x, p.y + 1.0f, p.z, 1.0f};
  const float* m = c->frame[gPrevMatrixBuffer & 1].worldToScreen.m;
  float out[4];
  for (int k = 0; k < 4; ++k) out[k] = in[0] * m[k] + in[1] * m[4 + k] + in[2] * m[8 + k] + in[3] * m[12 + k];
  // A w of zero or less lies behind the camera and would divide into a false position; written
  // this way the test also rejects NaN.
  if (!(out[3] > 0)) return;
  // Works out to 42 by 48 pixels, so the sprite is shifted by 21 and 24 to centre it on the point.
  const int32_t w = int32_t(0.0667f * 640.0f), hgt = int32_t(0.1f * 480.0f);
  const int32_t x = int32_t(out[0] / out[3]) - w / 2, y = int32_t(out[1] / out[3]) - hgt / 2;
  // Red 0x7f, alpha 0x4b (the sprite's blend is mode 3).
  const uint32_t colour = 0x7fu | 0x4bu << 24;
  add_prim_sprite(c, 417, x, y, 100, w, hgt, colour, 1.0f, 0, 0);
}

// The gunship's one state: no animation, its update looping on itself.
const CONTROL_STATE gunshipState = {"gunship", 0, 0, 1.0f, 1.0f, nullptr, 0, 0, C_gunshipUpdate, 0, nullptr, 0};
const CONTROL_STATE_DEF gGunshipDef = [] {
  CONTROL_STATE_DEF d{"gunship", &gunshipState, 1.0f, 0, 0, C_gunshipInit, 0, 0, 0, nullptr, nullptr, nullptr};
  d.destroy = C_gunshipDestroy;
  return d;
}();
