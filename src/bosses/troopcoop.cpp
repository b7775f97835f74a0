// The troop transport: its thrusters, the ring of waypoints, patrol, steering and attitude,
// facing, passengers and fire.
#include "bosses/troopcoop.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "ai/AIMOVE.h"
#include "ai/ai.h"
#include "ai/weapons.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "psys/ParticleManager.h"
#include "psys/effects.h"
#include "psys/noise.h"
#include "render/model.h"
#include "render/object.h"

namespace {
constexpr float kPi = 3.14159265f;
// The order is fixed: attitude() writes thrust to indexes 0 to 3 as back left, back right, front
// left, front right, and index 4 is driven by speed instead.
const char* const kThrusterNames[TROOPCOOP_THRUSTERS] = {"THRUSTER_BACKL", "THRUSTER_BACKR", "THRUSTER_FRONTL",
                                                         "THRUSTER_FRONTR", "THRUSTER_MAIN"};
// Indexed by the 1-based slot minus one, so slot 5 is PASS_R1.
const char* const kSeatNames[TROOPCOOP_PASSENGERS] = {"PASS_L1", "PASS_L2", "PASS_L3", "PASS_L4",
                                                      "PASS_R1", "PASS_R2", "PASS_R3", "PASS_R4"};

// The serial tells whether the object at this address is still the one the record was made for.
struct Entry {
  uint16_t serial = 0;
  TROOPCOOP t;
};
// An unordered_map keeps its elements in place when it rehashes, so the addresses of the thruster
// matrices handed to create_particle_system hold until the entry is erased.
std::unordered_map<const LEVEL_OBJECT*, Entry>& entries() {
  static std::unordered_map<const LEVEL_OBJECT*, Entry> e;
  return e;
}

bool placed(const LEVEL_OBJECT* o) { return o && o->sceneObject; }
xmathVector pos(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[12], m[13], m[14]};
}
LEVEL_OBJECT* hero() { return placed(gPlayerLevelObject) ? gPlayerLevelObject : nullptr; }
float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
// The heading of a horizontal direction, as the transport's matrix gives its own: the first row
// (its direction of travel) is (cos h, 0, -sin h).
float headingOf(float x, float z) { return std::atan2(-z, x); }

// Returns -1 for a null model or a name that isn't there; mountMatrix then falls back to the
// transport's own placement.
int32_t mountNamed(const MODEL* m, const char* name) {
  for (uint32_t i = 0; m && i < modelMountCount(m); ++i) {
    const MODEL_MOUNT mm = modelMount(m, i);
    if (mm.name && std::strcmp(mm.name, name) == 0) return int32_t(i);
  }
  return -1;
}
// The world matrix of a mount point: its rotation and offset composed with the placement.
xmathMatrix mountMatrix(const LEVEL_OBJECT* o, int32_t mount) {
  const xmathMatrix& placement = o->sceneObject->placement[gPrevMatrixBuffer & 1];
  if (mount < 0) return placement;
  const MODEL_MOUNT mm = modelMount(o->sceneObject->model, uint32_t(mount));
  xmathMatrix local, out;
  xmathQuaternionToMatrix(&mm.rotation, &mm.offset, &local);
  xmathMultiplyMatrix(&local, &placement, &out);
  return out;
}

// A serial mismatch means the address now belongs to another object, so the old record is erased
// and the caller sees none.
Entry* entryOf(const LEVEL_OBJECT* o) {
  if (!o) return nullptr;
  auto it = entries().find(o);
  if (it == entries().end()) return nullptr;
  if (it->second.serial != o->serial) {
    entries().erase(it);
    return nullptr;
  }
  return &it->second;
}

// ---- the frame's steps ----
void steer(LEVEL_OBJECT* o, TROOPCOOP& t) {
  const xmathVector p = pos(o);
  const bool queued = t.count > 0;
  if (t.faceActive || queued) {
    // An active face point wins over the queued waypoint for direction, while the height below
    // still comes from the waypoint.
    const xmathVector to = t.faceActive ? t.facePoint : t.waypoints[t.head];
    const float dx = to.x - p.x, dz = to.z - p.z;
    // Positive when the target lies on the side the heading falls towards (the bank turns the
    // heading down).
    const float a = dx * dx + dz * dz > 1e-8f ? xmathWrapAngleSigned(t.attitude[1] - headingOf(dx, dz)) : 0.0f;
    // A target 90 degrees to the side gives 1.57, clamped to 0.9; in patrol a quarter of that,
    // 0.225, makes for wider turns.
    t.bankTarget = clampf(a, -0.9f, 0.9f) * (t.mode == 1 ? 0.25f : 1.0f);
    // The factor is 1.2 / pi, so the pitch runs from -0.6 times speedFactor dead ahead to +0.6
    // times directly behind. With speedFactor 0.3 and the target ahead it is -0.18, which
    // attitude() turns into a speed of 18.
    t.pitchTarget = t.speedFactor * 0.38197187f * (std::fabs(a) - kPi / 2);
  }
  if (queued) {
    t.heightTarget = t.waypoints[t.head].y;
  } else {
    // With no waypoint this replaces the pitch set above, so facing a point only banks. Pitching
    // by speed * 0.02 makes attitude() aim for minus twice the current speed, which brakes to a
    // hover.
    t.speedFactor = 0;
    t.pitchTarget = t.speed * 0.02f;
    t.heightTarget = p.y;
    if (!t.faceActive) t.bankTarget = 0;
  }
}

// Eases bank, pitch and height towards the targets steer() has just set, then derives heading,
// speed and thrust from the result. Noise is added to the aims, not to the attitude, so the sway
// is smoothed too.
void attitude(LEVEL_OBJECT* o, TROOPCOOP& t, float dt) {
  const float bankAim = t.bankTarget + noise_channel_sample(&t.bankNoise) * 0.2f;
  t.attitude[0] += xmathMoveTowards(&t.bankSpeed, bankAim - t.attitude[0], 100.0f, 7.0f, dt, nullptr);
  const float pitchAim = t.pitchTarget + noise_channel_sample(&t.pitchNoise) * 0.05f;
  t.attitude[2] += xmathMoveTowards(&t.pitchSpeed, pitchAim - t.attitude[2], 100.0f, 3.0f, dt, nullptr);
  const float rise = xmathMoveTowards(&t.climbSpeed, t.heightTarget - pos(o).y, 100.0f, 5.0f, dt, nullptr);
  // Height changes through the AI's frame motion; placeMatrix keeps the matrix's position as it
  // is.
  if (o->ai) o->ai->frameMotion[1] += rise;
  // Bank is what turns the transport: a bank of 0.5 over 0.02 s lowers the heading by 0.02
  // radians.
  t.attitude[1] = xmathWrapAngle(t.attitude[1] - 2.0f * t.attitude[0] * dt);
  // Negative pitch drives it forward. Speed closes on -100 times the pitch at half the gap per
  // second, so from rest at pitch -0.18 a 0.02 s frame adds 0.18.
  t.speed += (-100.0f * t.attitude[2] - t.speed) * dt * 0.5f;
  // The 0.5 is the thrust at a level hover. Speed 10, no rise, bank 0.2 and pitch -0.1 give f =
  // 0.7, then 0.9 back left, 0.7 back right, 0.7 front left and 0.5 front right.
  const float f = t.speed * 0.02f + 0.1f * rise + 0.5f;
  const float bank = t.attitude[0], pitch = t.attitude[2];
  t.thrusters[0].thrust = f + 0.5f * bank - pitch;
  t.thrusters[1].thrust = f - 0.5f * bank - pitch;
  t.thrusters[2].thrust = f + 0.5f * bank + pitch;
  t.thrusters[3].thrust = f - 0.5f * bank + pitch;
}

// A negative interval disables fire. The timer keeps running while there is no hero, so a shot
// that has come due goes off as soon as he is there.
void fire(LEVEL_OBJECT* o, TROOPCOOP& t, float dt) {
  LEVEL_OBJECT* h = hero();
  if (t.fireInterval >= 0 && t.fireTimer >= t.fireInterval && h) {
    const xmathVector p = pos(o), hp = pos(h);
    // Only horizontal distance counts: missiles from 20 units outwards, direct shots closer in.
    if (std::hypot(hp.x - p.x, hp.z - p.z) >= 20.0f) {
      WepTypes_FireHeliMissile(&p, levelObjectRoom(h), 1.0f, 0.0f, o, h, 0);
      ++t.missiles;
    } else {
      Weapon_FireAtTarget(o, &p, h, 0.5f);
      ++t.shots;
    }
    t.fireTimer = 0;
  }
  t.fireTimer += dt;
}

void updateThrusters(LEVEL_OBJECT* o, TROOPCOOP& t) {
  for (int i = 0; i < TROOPCOOP_THRUSTERS; ++i) {
    TROOPCOOP_THRUSTER& th = t.thrusters[i];
    // Refreshed even without a particle system, from the placement as it stands before placeMatrix
    // rebuilds it.
    th.matrix = mountMatrix(o, th.mount);
    if (!th.system) continue;
    float params[7];
    if (!get_particle_system_params(th.system, params)) {
      // Dropping the handle keeps later frames and troopcoopDestroy from using a system that no
      // longer answers.
      th.system = 0;
      continue;
    }
    params[0] = i < 4 ? th.thrust * 1.2f : t.speed * 0.125f;
    set_particle_system_params(th.system, params);
  }
}

void checkArrival(LEVEL_OBJECT* o, TROOPCOOP& t) {
  // Only a queued waypoint is arrived at: hovering at the last one leaves the ring empty.
  if (t.count <= 0) return;
  const xmathVector p = pos(o), w = t.waypoints[t.head];
  const float dx = w.x - p.x, dy = w.y - p.y, dz = w.z - p.z;
  // Arrival is strictly within 3 units, height included: offsets 2, 1, 1 give 6 and count, while
  // 3, 0, 0 gives 9 and doesn't.
  if (dx * dx + dy * dy + dz * dz < 9.0f) {
    t.head = (t.head + 1) % TROOPCOOP_WAYPOINTS;
    --t.count;
    ++t.arrivals;
  }
}

void patrol(LEVEL_OBJECT* o, TROOPCOOP& t, float dt) {
  t.speedFactor = 0.3f;
  // This adds to the step fire() already makes, so in patrol the timer gains two frame times per
  // update and an interval of 4 passes in about 2 seconds.
  t.fireTimer += dt;
  if (t.count > 0) return;
  // Yields -1 to 0.998 times the radius: a remainder of 750 with radius 50 gives 25. Both axes are
  // drawn separately, so points fill a square around the centre, at the centre's height.
  auto offset = [&] { return (float(effectsRandom() % 1000) / 1000.0f * 2.0f - 1.0f) * t.patrolRadius; };
  const float ox = offset(), oz = offset();
  const xmathVector at{t.patrolCentre.x + ox, t.patrolCentre.y, t.patrolCentre.z + oz};
  troopcoopAddWaypoint(o, &at);
}

void placeMatrix(LEVEL_OBJECT* o, TROOPCOOP& t, float dt) {
  // Only the rotation is replaced; the translation is read back from the same matrix and travel
  // goes through frameMotion.
  xmathMatrix& built = o->sceneObject->placement[gPrevMatrixBuffer & 1];
  const xmathVector angles{t.attitude[0], t.attitude[1], t.attitude[2]};
  const xmathVector at{built.m[12], built.m[13], built.m[14]};
  xmathMatrix m;
  xmathEulerToMatrixOrdered(&m, &angles, &at, XMATH_EULER_ZXY);
  built = m;
  o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
  // Normalising the horizontal part of the travel direction keeps pitch from shortening the ground
  // movement; the length test guards the division when the nose is vertical.
  const float fx = m.m[0], fz = m.m[2], l = std::sqrt(fx * fx + fz * fz);
  if (o->ai && l > 1e-6f) {
    o->ai->frameMotion[0] += t.speed * dt * fx / l;
    o->ai->frameMotion[2] += t.speed * dt * fz / l;
  }
  if (o->ai) o->ai->heading = xmathWrapAngle(std::atan2(m.m[8], m.m[10]));
}
}  // namespace

TROOPCOOP* troopcoopRecord(const LEVEL_OBJECT* o) {
  Entry* e = entryOf(o);
  return e ? &e->t : nullptr;
}

// Levels the transport and stops it, but takes the heading from its current matrix so it doesn't
// swing round. Waypoints, mode and targets stay.
void troopcoopResetMotion(LEVEL_OBJECT* o) {
  TROOPCOOP* t = troopcoopRecord(o);
  if (!t || !placed(o)) return;
  t->attitude[0] = t->attitude[2] = 0;
  t->bankSpeed = t->headingSpeed = t->pitchSpeed = 0;
  t->speed = t->climbSpeed = 0;
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  t->attitude[1] = xmathWrapAngle(std::atan2(-m[2], m[0]));
}

void troopcoopStop(LEVEL_OBJECT* o) {
  if (TROOPCOOP* t = troopcoopRecord(o)) {
    t->mode = 0;
    t->count = 0;
  }
}

// The mode stays, so a patrolling transport picks a new random point on its next update.
void troopcoopClearWaypoints(LEVEL_OBJECT* o) {
  if (TROOPCOOP* t = troopcoopRecord(o)) t->count = 0;
}

int32_t troopcoopAddWaypoint(LEVEL_OBJECT* o, const xmathVector* point) {
  TROOPCOOP* t = troopcoopRecord(o);
  if (!t || !point) return 0;
  if (t->count >= TROOPCOOP_WAYPOINTS) {
    stateAiRefuse(__FILE__, __LINE__, "too many troopcoop waypoints");
    return 0;
  }
  // A new waypoint cancels facing, including the ones patrol() adds by itself.
  t->faceActive = 0;
  if (t->count == 0 && t->speedFactor == 0) t->speedFactor = 0.3f;
  // The free place follows the last queued point and wraps: head at the last index with one point
  // queued gives index 0. Since head survives a clear, places must be counted from it, not from 0.
  const int32_t at = ((t->head + t->count) % TROOPCOOP_WAYPOINTS + TROOPCOOP_WAYPOINTS) % TROOPCOOP_WAYPOINTS;
  t->waypoints[at] = *point;
  ++t->count;
  return 1;
}

// Clearing comes before the path is checked, so a null or refused path with clear set just empties
// the queue. The mode is untouched: a patrol flies the route first, then returns to random points.
void troopcoopSetRoute(LEVEL_OBJECT* o, const void* path, int32_t clear) {
  TROOPCOOP* t = troopcoopRecord(o);
  if (!t) return;
  if (clear) t->count = 0;
  const uint8_t* r = static_cast<const uint8_t*>(path);
  if (!r || aiRouteIsRefused(r)) return;
  const int32_t n = aiRouteCount(r);
  for (int32_t i = 0; i < n; ++i) {
    xmathVector p;
    if (!aiRoutePoint(r, i, &p)) continue;
    // A route longer than the ring keeps its first points.
    if (!troopcoopAddWaypoint(o, &p)) break;
  }
}

void troopcoopStartPatrol(LEVEL_OBJECT* o) {
  TROOPCOOP* t = troopcoopRecord(o);
  if (!t) return;
  t->mode = 1;
  t->count = 0;
  // A zero time step picks the first point at once without advancing the fire timer.
  patrol(o, *t, 0.0f);
}

void troopcoopSetPatrol(LEVEL_OBJECT* o, const xmathVector* centre, float radius, float fireInterval) {
  TROOPCOOP* t = troopcoopRecord(o);
  if (!t || !centre) return;
  t->patrolCentre = *centre;
  // A negative radius is taken as its size and a non-finite one as 0, which patrols on the centre
  // itself; a non-finite interval turns fire off.
  t->patrolRadius = std::isfinite(radius) ? std::fabs(radius) : 0.0f;
  t->fireInterval = std::isfinite(fireInterval) ? fireInterval : -1.0f;
  troopcoopStartPatrol(o);
}

void troopcoopFace(LEVEL_OBJECT* o, const xmathVector* point) {
  TROOPCOOP* t = troopcoopRecord(o);
  if (!t || !point) return;
  t->facePoint = *point;
  t->faceActive = 1;
}

void troopcoopAddPassenger(LEVEL_OBJECT* o, LEVEL_OBJECT* passenger, int32_t slot) {
  TROOPCOOP* t = troopcoopRecord(o);
  if (!t || !placed(passenger)) return;
  const int32_t i = slot - 1;
  if (i < 0 || i >= TROOPCOOP_PASSENGERS) {
    stateAiRefuse(__FILE__, __LINE__, "Bogus troopcoop passenger slot");
    return;
  }
  if (t->passengers[i]) {
    stateAiRefuse(__FILE__, __LINE__, "Tried adding passenger to slot that already exists");
    return;
  }
  const int32_t mount = mountNamed(o->sceneObject->model, kSeatNames[i]);
  SCENE_OBJECT* ps = passenger->sceneObject;
  if (mount >= 0) {
    ps->wearer = o->sceneObject;
    ps->wearBone = uint8_t(mount);
    ps->wearKind = WEAR_ON_MOUNT_INDEX;
    ps->room = o->sceneObject->room;
  }
  // Without the seat mount the passenger isn't attached, but still gets the flag and takes the
  // slot.
  ps->flags |= 0x400;
  t->passengers[i] = passenger;
}

void troopcoopDropPassenger(LEVEL_OBJECT* o, int32_t slot) {
  TROOPCOOP* t = troopcoopRecord(o);
  if (!t) return;
  // An out-of-range or empty slot, such as 0, falls back to the lowest occupied one.
  int32_t i = slot - 1;
  if (i < 0 || i >= TROOPCOOP_PASSENGERS || !t->passengers[i]) {
    i = -1;
    for (int32_t k = 0; k < TROOPCOOP_PASSENGERS && i < 0; ++k)
      if (t->passengers[k]) i = k;
  }
  if (i < 0) {
    plat_debug_printf("troopcoop_drop_passenger called with no passenger in troopcoop\n");
    return;
  }
  LEVEL_OBJECT* p = t->passengers[i];
  // The slot is freed before the placement check, so a passenger no longer in the scene doesn't
  // block it.
  t->passengers[i] = nullptr;
  if (!placed(p)) return;
  SCENE_OBJECT* ps = p->sceneObject;
  xmathVector at;
  // The exit point must be worked out while the passenger is still attached, since wearBone holds
  // the seat's mount index only then.
  if (ps->wearer == o->sceneObject && ps->wearKind == WEAR_ON_MOUNT_INDEX) {
    const xmathMatrix m = mountMatrix(o, ps->wearBone);
    at = {m.m[12], m.m[13], m.m[14]};
  } else {
    at = pos(p);
  }
  if (ps->wearer == o->sceneObject) ps->wearer = nullptr;
  p->flags &= ~(1u << 10);
  ps->flags &= ~0x400u;
  int32_t room = roomFindRoomContainingPoint(&at, 1);
  // An exit point outside every room puts the passenger in the transport's room.
  if (room < 0) room = levelObjectRoom(o);
  levelObjectTeleport(p, room, &at);
}

void troopcoopInitThrusters(LEVEL_OBJECT* o) {
  TROOPCOOP* t = troopcoopRecord(o);
  if (!t || !placed(o)) return;
  for (int i = 0; i < TROOPCOOP_THRUSTERS; ++i) {
    TROOPCOOP_THRUSTER& th = t->thrusters[i];
    th.mount = mountNamed(o->sceneObject->model, kThrusterNames[i]);
    th.matrix = mountMatrix(o, th.mount);
    th.system = create_particle_system(i < 4 ? "troopcoopjet" : "troopcoopmain", nullptr, &th.matrix, nullptr, -1, 1.0f,
                                       gMissionScene, levelObjectRoom(o), 0x20);
  }
}

void troopcoopInit(LEVEL_OBJECT* o) {
  if (!placed(o)) return;
  o->flags |= 0x458;
  o->sceneObject->flags |= 0x400;
  Entry& e = entries()[o];
  e = Entry{};
  // The serial must be set before the calls below: they look the record up through entryOf, which
  // would erase an entry whose serial doesn't match.
  e.serial = o->serial;
  noise_channel_init(&e.t.bankNoise, 3, 1.0f);
  noise_channel_init(&e.t.pitchNoise, 3, 1.0f);
  e.t.fireInterval = -1.0f;
  troopcoopResetMotion(o);
  troopcoopStop(o);
  troopcoopInitThrusters(o);
}

void troopcoopDestroy(LEVEL_OBJECT* o) {
  Entry* e = entryOf(o);
  if (!e) return;
  for (TROOPCOOP_THRUSTER& th : e->t.thrusters)
    if (th.system) kill_particle_system(th.system, 0);
  entries().erase(o);
}

// The order matters: steer sets the targets attitude follows, and checkArrival runs before patrol
// so that reaching the last point queues the next in the same update. placeMatrix comes last to
// use the new attitude and speed.
int32_t troopcoopUpdate(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  TROOPCOOP* tp = troopcoopRecord(o);
  if (!tp || !placed(o)) return 1;
  TROOPCOOP& t = *tp;
  const float dt = gFrameTime;
  if (o->sceneObject->flags & 0x10000) troopcoopResetMotion(o);
  steer(o, t);
  attitude(o, t, dt);
  fire(o, t, dt);
  updateThrusters(o, t);
  checkArrival(o, t);
  if (t.mode == 1) patrol(o, t, dt);
  placeMatrix(o, t, dt);
  return 1;
}

// The transport's one state: no animation, its update looping on itself.
const CONTROL_STATE troopcoopState = {"troopcoop", 0, 0, 1.0f, 1.0f, nullptr, 0, 0, C_troopcoopUpdate, 0, nullptr, 0};
const CONTROL_STATE_DEF gTroopcoopDef = [] {
  CONTROL_STATE_DEF d{"troopcoop", &troopcoopState, 1.0f, 0, 0, C_troopcoopInit, 0, 0, 0, nullptr, nullptr, nullptr};
  d.destroy = C_troopcoopDestroy;
  return d;
}();
