// Helicopter flight: rotors, the sway oscillator, orders, goals, the stuck rule, the searchlight
// search, the chase, climbing away and landing.
#include "bosses/heli.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "ai/AIMOVE.h"
#include "ai/ai.h"
#include "collision/los.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "psys/bodyfire.h"
#include "render/model.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/shadow.h"
#include "sound/sndsys.h"

// Flies a helicopter one step per update, from an order through take-off, flight or chase to
// landing. An order enters through heliOrder, and heliApplyOrder turns it into a mode that
// heliUpdate then carries forward frame by frame. Position changes are added up in the ai's
// frameMotion, while pitch, heading and roll are written straight into the placement matrix. Rotor
// and flight data share one table entry per object, so heliInit has to run before an order can be
// taken. The rotors turn in their own animation callback, and the landing waits for them to stop.
SHADOW* gHeliSpotlight = nullptr;

namespace {
constexpr float kTwoPi = 6.2831853f;
constexpr float kPi = 3.14159265f;

// Rotor constants.
constexpr float kMainNominal = -0.4f, kTailNominal = 0.25f;
// Speed change per pose call. From rest the main rotor needs about 667 calls to reach -0.4 (0.4 /
// 0.0006) and the tail rotor about 834 to reach 0.25.
constexpr float kMainAcceleration = 0.0006f, kTailAcceleration = 0.0003f;

// Flight constants (per frame).
constexpr float kLiftOffHeight = 30.0f;
constexpr float kClimbStep = 0.000233f;
// Reached after about 250 steps of kClimbStep. Lift-off takes a step in roughly 40% of its frames,
// so the full climb rate comes after some 625 frames if the height allows it.
constexpr float kLiftClimbMax = 0.0583f;
constexpr float kLevelOffBrake = 0.0014f;
constexpr float kHeightHold = 0.0194f;
constexpr float kSpeedStep = 0.0012f;
constexpr float kTurnMax = 0.0327f, kTurnStep = 0.000273f, kTurnSettled = 0.00136f;
constexpr float kStuckDot = 0.4f;
// The goal counts as missed on the 60th counted frame, because the test is for more than 59.
constexpr int kStuckFrames = 59;
constexpr float kStuckSpeed = 0.4f;
constexpr float kSweepRate = 0.1389f, kSweepLimit = 25.0f, kSpotAhead = 15.0f;
constexpr float kSpotClose = 0.4167f;
constexpr float kCheckTime = 0.2f;
constexpr float kChaseOffset = 22.5f;
constexpr float kEngineRange = 75.0f;

// State kept beside the level object. The two halves are made and released separately, and the has
// flags say which of them is valid.
struct Entry {
  uint16_t serial = 0;
  HELI_ROTORS rotors;
  bool hasRotors = false;
  HELI_FLIGHT flight;
  bool hasFlight = false;
};
std::unordered_map<const LEVEL_OBJECT*, Entry>& entries() {
  static std::unordered_map<const LEVEL_OBJECT*, Entry> e;
  return e;
}
// Finds the entry and checks that it still belongs to this object: when the serial differs, the
// address now holds another object, so the old entry is erased and null returned. Don't keep an
// entry pointer past a call that may erase it.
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
Entry& makeEntry(const LEVEL_OBJECT* o) {
  Entry* e = entryOf(o);
  if (e) return *e;
  Entry& n = entries()[o];
  n = Entry{};
  n.serial = o->serial;
  return n;
}

bool placed(const LEVEL_OBJECT* o) { return o && o->sceneObject; }
// Reads the current buffer's placement and needs a placed object. Motion added by heliMove during
// a step doesn't show here, so code that runs later in the same step still works from the old
// height.
xmathVector pos(const LEVEL_OBJECT* o) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[12], m[13], m[14]};
}
xmathVector axis(const LEVEL_OBJECT* o, int r) {
  const float* m = o->sceneObject->placement[gMatrixBuffer & 1].m;
  return {m[4 * r], m[4 * r + 1], m[4 * r + 2]};
}
LEVEL_OBJECT* hero() { return placed(gPlayerLevelObject) ? gPlayerLevelObject : nullptr; }
// Falls back to the hero when the ordered target is missing or no longer placed. The result can
// still be null, so callers test it.
LEVEL_OBJECT* targetOf(const HELI_FLIGHT& f) { return placed(f.target) ? f.target : hero(); }
float flatLength(float x, float z) { return std::sqrt(x * x + z * z); }

// The floor below a point of a room: the navigation triangle within 100 below, else the object's
// own floor height.
float floorBelow(const LEVEL_OBJECT* o, const xmathVector& p) {
  ROOM* room = roomGet(levelObjectRoom(o));
  if (room) {
    // The search reaches 0.5 above the point, so a helicopter resting on the floor or slightly
    // below it still finds its triangle.
    if (NAVI_TRIANGLE* t = naviFindTriangleAtPoint(room, &p, p.y - 100.0f, p.y + 0.5f, 0))
      return naviGetTriangleHeight(t, p.x, p.z);
  }
  return o->floorHeight > -999999.0f ? o->floorHeight : 0.0f;
}

// ---- the oscillator ----
void startOscillator(HELI_OSCILLATOR& s, float peakRate, float step, int16_t repeats, float sign = 1.0f) {
  s.sign = sign;
  s.rate = 0;
  s.peakRate = peakRate;
  s.step = step;
  s.phase = 0;
  s.repeats = repeats;
  s.running = 1;
}
// One frame: phase 0 raises the rate to the peak, 1 lowers it to 0 and there holds it for the
// repeat count in frames (-1: ends there), 2 lowers it to -peak, 3 raises it back to 0 and ends;
// the value follows the rate, turned by the sign. 1 while it runs.
int32_t stepOscillator(HELI_OSCILLATOR& s) {
  if (!s.running) return 0;
  switch (s.phase) {
    case 0:
      s.rate += s.step;
      if (s.rate >= s.peakRate) s.rate = s.peakRate, s.phase = 1;
      break;
    case 1:
      if (s.rate > 0) {
        s.rate = std::fmax(0.0f, s.rate - s.step);
        break;
      }
      // With -1 the swing ends half way and the tilt stays. A peak of 0.00436 with a step of
      // 0.0000727 rises for about 60 frames and falls for 60, leaving the value about 0.26 radians
      // higher.
      if (s.repeats == -1) {
        s.running = 0;
        return 0;
      }
      // A count of 60 holds the tilt for 60 frames at rate 0, then the mirrored phases 2 and 3
      // bring the value back to about where it began.
      if (s.repeats == 0) s.phase = 2;
      else --s.repeats;
      break;
    case 2:
      s.rate -= s.step;
      if (s.rate <= -s.peakRate) s.rate = -s.peakRate, s.phase = 3;
      break;
    default:
      s.rate = std::fmin(0.0f, s.rate + s.step);
      if (s.rate >= 0) {
        s.running = 0;
        return 0;
      }
      break;
  }
  s.value += s.rate * s.sign;
  return 1;
}
}  // namespace

// Runs in steps of a thousandth and tops out at 0.999, so 1 is not reached.
float heliRandom() { return float(useful_rand() % 1000) / 1000.0f; }

// A room that lacks a scene object or model counts as indoors, which means the hero can't be
// spotted there.
bool heliRoomOutdoors(int32_t id) {
  ROOM* r = roomGet(id);
  return r && r->sceneObject && r->sceneObject->model && (r->sceneObject->model->flags & 0x1000u);
}

// ---- rotors ----
int32_t heliCountRotors(LEVEL_OBJECT* o) {
  if (!placed(o) || !o->sceneObject->model) return 0;
  const MODEL* m = o->sceneObject->model;
  int32_t n = 0;
  for (uint32_t b = 0; b < m->boneCount(); ++b)
    if (modelBoneTypeBits(m, b) & (HELI_BONE_MAIN_ROTOR | HELI_BONE_TAIL_ROTOR)) ++n;
  return n;
}

HELI_ROTORS* heliRotors(const LEVEL_OBJECT* o) {
  Entry* e = entryOf(o);
  return e && e->hasRotors ? &e->rotors : nullptr;
}

void heliFreeRotors(const LEVEL_OBJECT* o) {
  Entry* e = entryOf(o);
  if (!e) return;
  e->hasRotors = false;
  e->rotors = HELI_ROTORS{};
  // The entry goes only when no flight uses it, since the flight half lives in the same record.
  if (!e->hasFlight) entries().erase(o);
}

void heliInitRotors(LEVEL_OBJECT* o) {
  if (!placed(o) || !o->sceneObject->model) return;
  Entry& e = makeEntry(o);
  // A repeated call must stop the old animation first, because the record that holds its id is
  // overwritten on the next line. Otherwise two instances would advance the same rotors.
  if (e.hasRotors && e.rotors.animId) objectStopAnimation(o->sceneObject, e.rotors.animId, 0);
  e.rotors = HELI_ROTORS{};
  e.hasRotors = true;
  const MODEL* m = o->sceneObject->model;
  for (uint32_t b = 0; b < m->boneCount(); ++b) {
    const uint32_t t = modelBoneTypeBits(m, b);
    if (!(t & (HELI_BONE_MAIN_ROTOR | HELI_BONE_TAIL_ROTOR))) continue;
    HELI_ROTOR r;
    // A bone carrying both type bits is treated as a main rotor.
    const bool main = (t & HELI_BONE_MAIN_ROTOR) != 0;
    r.axis = main ? 0 : 1;
    r.bone = int16_t(b);
    r.nominal = main ? kMainNominal : kTailNominal;
    r.acceleration = main ? kMainAcceleration : kTailAcceleration;
    e.rotors.rotors.push_back(r);
  }
  e.rotors.count = int16_t(e.rotors.rotors.size());
  e.rotors.animId = objectStartCustomAnimation(o->sceneObject, heliPoseRotors, 0, 8);
}

// Sets the target speed and leaves the run-up to heliPoseRotors; with now set, the speed jumps
// there at once.
void heliSpinRotors(LEVEL_OBJECT* o, int32_t now) {
  if (HELI_ROTORS* r = heliRotors(o))
    for (HELI_ROTOR& x : r->rotors) {
      x.target = x.nominal;
      if (now) x.speed = x.nominal;
    }
}

void heliStopRotors(LEVEL_OBJECT* o) {
  if (HELI_ROTORS* r = heliRotors(o))
    for (HELI_ROTOR& x : r->rotors) x.target = 0;
}

// Advances the rotors on phase 1 calls. Speeds are signed: from 0 towards -0.4 the main rotor
// takes the second branch, where fmax stops it exactly on the target. That exact stop matters,
// because HELI_LANDED waits for a speed of 0.
void heliPoseRotors(SCENE_OBJECT* so, ANIM_INSTANCE* instance, uint32_t phase, float) {
  if (phase != 1 || !so || !instance) return;
  HELI_ROTORS* r = heliRotors(so->levelObject);
  if (!r || !so->model) return;
  for (HELI_ROTOR& x : r->rotors) {
    if (x.speed != x.target) {
      if (x.speed < x.target) x.speed = std::fmin(x.target, x.speed + x.acceleration);
      else x.speed = std::fmax(x.target, x.speed - x.acceleration);
    }
    if (x.speed == 0) continue;
    x.angle = std::fmod(x.angle + x.speed, kTwoPi);
    // fmod keeps the sign of its input, so the backwards-turning main rotor needs this to bring
    // its angle back between 0 and two pi.
    if (x.angle < 0) x.angle += kTwoPi;
    if (x.bone < 0 || uint32_t(x.bone) >= so->model->boneCount()) continue;
    const xmathVector about = x.axis == 0 ? xmathVector{1, 0, 0} : xmathVector{0, 1, 0};
    xmathQuaternion q;
    xmathQuaternionFromAxisAngle(&about, x.angle, &q);
    objectSetIKBoneOrientationRelative(so, instance, x.bone, &q);
  }
}

// ---- the flight ----
HELI_FLIGHT* heliFlight(const LEVEL_OBJECT* o) {
  Entry* e = entryOf(o);
  return e && e->hasFlight ? &e->flight : nullptr;
}

// Adds to the frame's motion rather than setting it, so forward flight and a height correction
// made in the same step both count.
void heliMove(LEVEL_OBJECT* c, const xmathVector* v) {
  if (!c || !c->ai || !v) return;
  c->ai->frameMotion[0] += v->x;
  c->ai->frameMotion[1] += v->y;
  c->ai->frameMotion[2] += v->z;
}

namespace {
void moveUp(LEVEL_OBJECT* o, float dy) {
  const xmathVector v{0, dy, 0};
  heliMove(o, &v);
}

void destroySearchlight(HELI_FLIGHT& f) {
  if (f.searchlight) {
    // The global may by now point to another helicopter's light, so it is cleared only when it is
    // this one, and before the light is destroyed.
    if (gHeliSpotlight == f.searchlight) gHeliSpotlight = nullptr;
    effectsDestroySpotlight(f.searchlight);
  }
  f.searchlight = nullptr;
  f.searchlightRoom = -1;
}
void makeSearchlight(LEVEL_OBJECT* o, HELI_FLIGHT& f) {
  destroySearchlight(f);
  f.searchlightRoom = levelObjectRoom(o);
  f.searchlight = effectsCreateSpotlight(gMissionScene, f.searchlightRoom);
  gHeliSpotlight = f.searchlight;
}

// The pitch, heading and roll at the position, the roll about the helicopter's own axis.
void applyAttitude(LEVEL_OBJECT* o, const HELI_FLIGHT& f) {
  xmathMatrix& built = o->sceneObject->placement[gPrevMatrixBuffer & 1];
  const xmathVector angles{f.pitch, f.heading, f.roll};
  const xmathVector at{built.m[12], built.m[13], built.m[14]};
  xmathMatrix m;
  xmathEulerToMatrixOrdered(&m, &angles, &at, XMATH_EULER_ZXY);
  built = m;
  o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
  if (o->ai) o->ai->heading = f.heading;
}

void sway(LEVEL_OBJECT* o, HELI_FLIGHT& f) {
  stepOscillator(f.sway);
  f.pitch = f.sway.value;
  applyAttitude(o, f);
}

void resetSearch(HELI_FLIGHT& f) {
  f.spotted = f.lostSight = 0;
  f.sweep = 0;
  f.sweepDirection = 1;
  f.search = {0, 0, 0};
}

bool pathHasPoints(const void* path) {
  const uint8_t* p = static_cast<const uint8_t*>(path);
  return p && !aiRouteIsRefused(p) && aiRouteCount(p) > 0;
}

// Zero or a non-finite height means the default of 30.
float wanted(float height) { return height != 0 && std::isfinite(height) ? height : kLiftOffHeight; }

void nextGoal(LEVEL_OBJECT* o, HELI_FLIGHT& f) {
  const xmathVector p = pos(o);
  LEVEL_OBJECT* t = targetOf(f);
  if (f.order == HELI_ORDER_AHEAD && t) {
    const xmathVector q = pos(t);
    const float dx = q.x - p.x, dz = q.z - p.z, l = flatLength(dx, dz);
    // Puts the goal beyond the target on the line of approach, by twice the order's value. From 50
    // away with value 10, k is 0.4 and the goal lies 20 past the target. Each arrival therefore
    // leads to another pass from the other side.
    const float k = l > 1e-4f ? 2.0f * float(f.value) / l : 0.0f;
    f.goal = {q.x + dx * k, 0, q.z + dz * k};
  } else if (f.order == HELI_ORDER_PATH) {
    const uint8_t* path = static_cast<const uint8_t*>(f.path);
    const int32_t n = path ? aiRouteCount(path) : 0;
    if (n <= 0) {
      // A path without points gives no goal (refused when the order was given).
      f.goal = {p.x, 0, p.z};
      return;
    }
    // 255 marks a route not yet begun, so no real point index may take that value. With three
    // points the sequence is 255, 0, 1, 2, 0.
    const int32_t next = f.waypoint == 255 ? 0 : (int32_t(f.waypoint) + 1) % n;
    f.waypoint = uint8_t(next);
    xmathVector q;
    if (aiRoutePoint(path, next, &q)) f.goal = {q.x, 0, q.z};
  } else if (t) {
    const xmathVector q = pos(t);
    const float v = float(std::abs(f.value));
    // Spreads the goal by up to the value on each axis, with a fresh draw for x and for z; value 0
    // gives the target's own position.
    auto offset = [&] { return v > 0 ? (heliRandom() * 2.0f - 1.0f) * v : 0.0f; };
    const float ox = offset(), oz = offset();
    f.goal = {q.x + ox, 0, q.z + oz};
  }
  f.stuckCount = 0;
  f.stuck = 0;
}

// Turns towards the goal (or the target's position while not climbing) and applies the attitude.
void turnTowards(LEVEL_OBJECT* o, HELI_FLIGHT& f) {
  const xmathVector p = pos(o);
  xmathVector to = f.goal;
  // A chasing helicopter whose climb rate is 0 faces the target instead of the offset goal. As
  // flight follows the heading, this also changes the direction it flies in.
  if (f.climbSpeed <= 0)
    if (LEVEL_OBJECT* t = targetOf(f); t && f.mode == HELI_CHASE) to = pos(t);
  const float dx = to.x - p.x, dz = to.z - p.z;
  if (flatLength(dx, dz) > 1e-4f) {
    // Heading 0 points along +z, matching the sine and cosine order of the forward vectors here.
    // The signed wrap picks the shorter turn: from 3.0 to -3.0 the difference of -6.0 becomes
    // about +0.28.
    const float rel = xmathWrapAngleSigned(std::atan2(dx, dz) - f.heading);
    f.turnRate = xmathNextSpeedForDistance(f.turnRate, rel, 0.0f, kTurnMax, kTurnStep);
  }
  f.heading = xmathWrapAngle(f.heading + f.turnRate);
  applyAttitude(o, f);
}

// Flies towards the goal; 1 on arrival.
bool flyToGoal(LEVEL_OBJECT* o, HELI_FLIGHT& f) {
  if (std::fabs(f.turnRate) < kTurnSettled) f.stuck = 0, f.stuckCount = 0;
  turnTowards(o, f);
  const xmathVector p = pos(o);
  const float dx = f.goal.x - p.x, dz = f.goal.z - p.z;
  const float d = flatLength(dx, dz);
  const float before = f.goalDistance;
  f.goalDistance = d;
  const xmathVector fwd{std::sin(f.heading), 0, std::cos(f.heading)};
  bool arrived = false;
  if (d <= f.arrivalRadius) {
    arrived = true;
    f.cruiseSpeed = std::fmax(0.0f, f.cruiseSpeed - kSpeedStep);
    // Once braked to a stop, the floor is read under the goal, not under the helicopter; HELI_LAND
    // measures its descent from this value.
    if (f.cruiseSpeed <= 0) f.goalFloor = floorBelow(o, {f.goal.x, p.y, f.goal.z});
  } else {
    const float dot = d > 1e-4f ? (dx * fwd.x + dz * fwd.z) / d : 1.0f;
    // Counts frames in which the distance grows while the goal lies well off the nose. Facing it
    // again clears the count, but the stuck flag lasts until the turn rate settles or a new goal
    // is chosen.
    if (d > before && dot < kStuckDot) {
      if (f.stuckCount < 255) ++f.stuckCount;
      if (f.stuckCount > kStuckFrames) f.stuck = 1;
    } else if (dot >= kStuckDot) {
      f.stuckCount = 0;
    }
    // Flight goes along the heading, so a slower helicopter turns in a tighter circle. Stuck, a
    // maximum of 0.0722 becomes about 0.029, reached in steps rather than at once.
    const float limit = f.stuck ? f.maxSpeed * kStuckSpeed : f.maxSpeed;
    if (f.cruiseSpeed > limit) f.cruiseSpeed = std::fmax(limit, f.cruiseSpeed - kSpeedStep);
    else f.cruiseSpeed = std::fmin(limit, f.cruiseSpeed + kSpeedStep);
  }
  const xmathVector v{fwd.x * f.cruiseSpeed, 0, fwd.z * f.cruiseSpeed};
  heliMove(o, &v);
  return arrived;
}

void startHover(HELI_FLIGHT& f) {
  f.hovering = 1;
  // Picks a height just above the wanted one, by at most 2.5. With 30 wanted and a draw of 0.4 it
  // is 31.5. Each new pick after a reached height makes the helicopter bob.
  f.hoverHeight = f.wantedHeight + 2.5f - heliRandom() * 2.5f;
}

void startChase(LEVEL_OBJECT* o, HELI_FLIGHT& f) {
  f.mode = HELI_CHASE;
  f.goalFloor = floorBelow(o, pos(o));
  f.hovering = 0;
}

// The searchlight's spot and the sighting of the hero (order 5 only).
void search(LEVEL_OBJECT* o, HELI_FLIGHT& f) {
  LEVEL_OBJECT* h = hero();
  const xmathVector p = pos(o);
  const xmathVector fwd{std::sin(f.heading), 0, std::cos(f.heading)};
  const xmathVector side{fwd.z, 0, -fwd.x};
  const float heroY = h ? pos(h).y : 0.0f;
  if (!f.spotted) {
    if (!f.hovering && !f.lostSight) {
      f.sweep += f.sweepDirection ? kSweepRate : -kSweepRate;
      if (f.sweep >= kSweepLimit) f.sweep = kSweepLimit, f.sweepDirection = 0;
      if (f.sweep <= -kSweepLimit) f.sweep = -kSweepLimit, f.sweepDirection = 1;
    }
    // The spot lies 15 ahead and up to 25 to either side, at the hero's height. At heading 0 that
    // is x + sweep and z + 15. Centre to edge takes about 180 frames.
    const xmathVector onPath{p.x + fwd.x * kSpotAhead + side.x * f.sweep, heroY, p.z + fwd.z * kSpotAhead + side.z * f.sweep};
    if (f.lostSight) {
      // Back towards the sweep path after a loss.
      const float dx = onPath.x - f.search.x, dz = onPath.z - f.search.z, l = flatLength(dx, dz);
      // Within one step of the path the spot snaps onto it, which avoids both overshooting and
      // dividing by a tiny length. The sweep stands still until then.
      if (l <= kSweepRate) {
        f.search = onPath;
        f.lostSight = 0;
      } else {
        f.search.x += dx / l * kSweepRate;
        f.search.z += dz / l * kSweepRate;
        f.search.y = heroY;
      }
    } else {
      f.search = onPath;
    }
  }
  // The light follows the helicopter's room and points at the spot.
  if (!f.searchlight || f.searchlightRoom != levelObjectRoom(o)) makeSearchlight(o, f);
  if (f.searchlight) {
    effectsSetSpotlightPosition(f.searchlight, &p);
    xmathVector d{f.search.x - p.x, f.search.y - p.y, f.search.z - p.z};
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (l > 1e-4f) d = {d.x / l, d.y / l, d.z / l};
    effectsSetSpotlightDirection(f.searchlight, &d);
  }
  if (!h) return;
  const int64_t type = missionOffsetOf(gMissionRoot, o->classDef);
  const float radius = type >= 0 ? missionF32(gMissionRoot, uint32_t(type) + 24) : 0.0f;
  const xmathVector hp = pos(h);
  const float dx = hp.x - f.search.x, dz = hp.z - f.search.z, d = flatLength(dx, dz);
  const bool outdoors = heliRoomOutdoors(levelObjectRoom(h));
  if (!f.spotted) {
    if (d <= radius && outdoors && f.timers[0] <= 0) {
      // Set when a line test is made, whatever its result, so a hero standing in the spot is
      // tested at most once per kCheckTime.
      f.timers[0] = kCheckTime;
      const xmathVector eye{hp.x, hp.y + 1.0f, hp.z};
      const LOS_RESULT* r = losTestRoomGeometry(&p, levelObjectRoom(o), &eye, nullptr, 0.05f, 0);
      if (r->code == LOS_CLEAR) {
        f.spotted = 1;
        startChase(o, f);
      }
    }
    return;
  }
  // Losing him takes twice the radius that spotting does, so he doesn't flicker between the two at
  // the edge. With radius 4 he is spotted within 4 of the spot and lost beyond 8, or as soon as he
  // is in a room that isn't outdoors.
  if (d <= 2.0f * radius && outdoors) {
    if (d > kSpotClose) {
      // A random sideways drift, at right angles to the way to the hero and smaller when the spot
      // is close. With radius 4 and a distance of 0.6 it is at most 0.075. A radius of 0 can't
      // reach this division, since the distance would then have to be 0 as well.
      const float bias = std::fmin(0.1f, d / (2.0f * radius)) * (heliRandom() * 2.0f - 1.0f);
      f.search.x += dx / d * kSweepRate - dz / d * bias;
      f.search.z += dz / d * kSweepRate + dx / d * bias;
    }
    f.search.y = hp.y;
    return;
  }
  f.spotted = 0;
  f.lostSight = 1;
  // Flight resumes towards the route point after the one last aimed at, not back to that one.
  nextGoal(o, f);
  f.mode = HELI_FLY;
}
}  // namespace

void heliApplyOrder(LEVEL_OBJECT* o, int32_t kind, LEVEL_OBJECT* target, int32_t value, const void* path, float height) {
  HELI_FLIGHT* f = heliFlight(o);
  if (!f || !o->sceneObject) return;
  o->sceneObject->flags |= 1u << 10;
  // The height is taken before the kind is looked at, so a valid one applies even if the rest of
  // the order is then ignored.
  if (height != 0 && std::isfinite(height)) f->wantedHeight = height;
  // Goes straight to HELI_CHOOSE with the stored order and target, without a take-off. Unlike the
  // line above, a height of 0 here resets the wanted height to 30.
  if (kind == HELI_ORDER_RESUME) {
    f->mode = HELI_CHOOSE;
    f->climbSpeed = 0;
    f->wantedHeight = wanted(height);
    return;
  }
  if (kind == HELI_ORDER_LAND) {
    // HELI_CLIMB_AWAY does its one-time setup on frame 0, so the counter has to be reset with the
    // mode.
    f->frame = 0;
    f->mode = HELI_CLIMB_AWAY;
    return;
  }
  if (o->typeFlags & (HELI_F5_TAKING_OFF | HELI_F5_FLYING)) {
    // Mid take-off or mid flight only a landing order or resume is taken; a flying helicopter
    // moves between its flight and its chase on an order of another kind.
    if (!(o->typeFlags & HELI_F5_TAKING_OFF) && (f->mode == HELI_FLY || f->mode == HELI_CHASE) && kind >= 0 &&
        kind <= HELI_ORDER_PATH) {
      if (kind == HELI_ORDER_PATH && !pathHasPoints(path)) {
        stateAiRefuse(__FILE__, __LINE__, "No heli flightpath");
        return;
      }
      f->order = int16_t(kind);
      f->target = target;
      f->path = kind == HELI_ORDER_PATH ? path : nullptr;
      f->value = value;
      f->wantedHeight = wanted(height);
      resetSearch(*f);
      if (kind == HELI_ORDER_CHASE || kind == HELI_ORDER_CHASE2) {
        startChase(o, *f);
      } else {
        f->waypoint = 255;
        nextGoal(o, *f);
        f->mode = HELI_FLY;
      }
    }
    return;
  }
  if (kind < 0 || kind > HELI_ORDER_RESUME) return;
  if (kind == HELI_ORDER_PATH && !pathHasPoints(path)) {
    stateAiRefuse(__FILE__, __LINE__, "No heli flightpath");
    return;
  }
  destroySearchlight(*f);
  f->order = int16_t(kind);
  f->target = target;
  f->path = kind == HELI_ORDER_PATH ? path : nullptr;
  f->value = value;
  f->wantedHeight = wanted(height);
  resetSearch(*f);
  f->waypoint = 255;
  f->mode = HELI_PREPARE;
}

// Follows the mission record to the object made from it: offset 4 gives the type, used for the
// message text, and offset 8 the character whose created slot holds the object. An unknown record,
// an object not yet made or one without a flight is refused with a message.
void heliOrder(const void* record, int32_t kind, LEVEL_OBJECT* target, int32_t value, const void* path, float height) {
  MISSION_ROOT* r = gMissionRoot;
  const int64_t at = r ? missionOffsetOf(r, record) : -1;
  if (at < 0 || missionIndexOf(r, MT_RECORD12, at) < 0) {
    stateAiRefuse(__FILE__, __LINE__, "Problem with Vehicle Ptr");
    return;
  }
  const int64_t type = missionPointer(r, uint32_t(at) + 4);
  LEVEL_OBJECT** made = Mission_CreatedSlot(missionAddress(r, missionPointer(r, uint32_t(at) + 8)));
  if (!made || !*made) {
    const char* name = type >= 0 ? missionText(r, uint32_t(type)) : nullptr;
    char text[96];
    std::snprintf(text, sizeof text, "Not Created: %s", name ? name : "?");
    stateAiRefuse(__FILE__, __LINE__, text);
    return;
  }
  LEVEL_OBJECT* o = *made;
  if (!heliFlight(o)) {
    stateAiRefuse(__FILE__, __LINE__, "Problem with Vehicle Ptr");
    return;
  }
  // Sets the targets without jumping, so the rotors run up during the take-off delay.
  heliSpinRotors(o, 0);
  heliApplyOrder(o, kind, target, value, path, height);
}

// ---- the definition's callbacks ----
void heliInit(LEVEL_OBJECT* o) {
  if (!placed(o)) return;
  Entry& e = makeEntry(o);
  e.flight = HELI_FLIGHT{};
  e.hasFlight = true;
  if (!e.hasRotors && heliCountRotors(o) > 0) heliInitRotors(o);
  // Row 2 of the placement is the forward axis; starting from it keeps the placed direction when
  // the attitude is first rebuilt.
  const xmathVector x = axis(o, 2);
  e.flight.heading = xmathWrapAngle(std::atan2(x.x, x.z));
  e.flight.mode = HELI_IDLE;
}

void heliDestroy(LEVEL_OBJECT* o) {
  Entry* e = entryOf(o);
  if (!e) return;
  // The light must go before the entry, which holds the only per-object pointer to it. Erasing
  // also drops the rotors, after which heliPoseRotors finds no record and returns.
  destroySearchlight(e->flight);
  entries().erase(o);
}

int32_t heliUpdate(LEVEL_OBJECT* o, const CONTROL_STATE*) {
  HELI_FLIGHT* fp = heliFlight(o);
  if (!fp || !placed(o)) return 1;
  HELI_FLIGHT& f = *fp;
  for (float& t : f.timers) t -= gFrameTime;
  if (f.mode == HELI_IDLE || f.mode == HELI_DONE) return 1;
  if (f.engineSound) {
    xmathVector c{0, 0, 0};
    if (gCurrentCamera) c = useful_translation(gCurrentCamera->placement[gMatrixBuffer & 1]);
    const xmathVector p = pos(o);
    const float d = std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) + (p.z - c.z) * (p.z - c.z));
    // The level falls linearly with the distance to the camera: at 37.5 it is 8191, and from 75 on
    // it is 0.
    sndsys_stub_set_level(int32_t(16383.0f * std::fmax(0.0f, 1.0f - d / kEngineRange)));
  }
  // Runs before the switch because a sighting or a loss changes the mode, which then takes effect
  // in this same step.
  if (f.order == HELI_ORDER_PATH && (f.mode == HELI_FLY || f.mode == HELI_CHASE)) search(o, f);
  const xmathVector p = pos(o);
  switch (f.mode) {
    case HELI_PREPARE:
      makeSearchlight(o, f);
      o->flags |= (1u << 3) | (1u << 6);
      o->typeFlags |= HELI_F5_TAKING_OFF;
      f.startHeight = p.y;
      f.cruiseSpeed = f.climbSpeed = f.turnRate = 0;
      f.frame = 0;
      f.stuck = f.stuckCount = f.hovering = 0;
      startOscillator(f.sway, 0.000727f, 0.0000121f, 60);
      f.swaySign = 1.0f;
      f.mode = HELI_LIFT_OFF;
      break;
    case HELI_LIFT_OFF:
      sndsys_stub_set_level(4095);
      if (f.frame < 32767) ++f.frame;
      if (p.y - f.startHeight >= kLiftOffHeight) {
        f.mode = HELI_LEVEL_OFF;
        sway(o, f);
        break;
      }
      if (f.frame >= 480 && !f.sway.running) {
        const float sign = (useful_rand() & 1) ? -1.0f : 1.0f;
        startOscillator(f.sway, 0.000364f, 0.0000061f, int16_t(useful_rand() % 60), sign);
      }
      sway(o, f);
      // The climb starts no earlier than frame 360, giving the rotors time to run up, and grows in
      // random frames so the rise looks uneven.
      if (f.frame >= 360 && heliRandom() < 0.4f && f.climbSpeed < kLiftClimbMax) f.climbSpeed += kClimbStep;
      moveUp(o, f.climbSpeed);
      break;
    case HELI_LEVEL_OFF:
      sway(o, f);
      if (f.climbSpeed > 0) {
        f.climbSpeed = std::fmax(0.0f, f.climbSpeed - kLevelOffBrake);
        moveUp(o, f.climbSpeed);
      }
      // Waits for both the sway and the climb to end, then starts the one-way tilt that pitches
      // the helicopter for forward flight. HELI_FLY or HELI_CHASE steps it.
      if (!f.sway.running && f.climbSpeed <= 0) {
        startOscillator(f.sway, 0.00436f, 0.0000727f, -1);
        f.mode = HELI_CHOOSE;
      }
      break;
    case HELI_CHOOSE:
      o->typeFlags &= ~HELI_F5_TAKING_OFF;
      f.swaySign = 1.0f;
      f.arrivalRadius = 15.0f;
      f.maxSpeed = 0.0722f;
      if (f.order == HELI_ORDER_CHASE || f.order == HELI_ORDER_CHASE2) {
        startChase(o, f);
      } else {
        nextGoal(o, f);
        f.mode = HELI_FLY;
      }
      break;
    case HELI_FLY:
      // While swaySign is positive the tilt is still building and there is no steering. After a
      // resume with no swing running, this costs a single frame.
      if (f.swaySign > 0) {
        if (!stepOscillator(f.sway)) f.swaySign = 0;
        f.pitch = f.sway.value;
        applyAttitude(o, f);
      } else {
        o->typeFlags |= HELI_F5_FLYING;
        if (flyToGoal(o, f)) nextGoal(o, f);
      }
      // Within 1 of the wanted height nothing is corrected, which keeps the helicopter from
      // jittering around it.
      if (std::fabs(p.y - f.wantedHeight) > 1.0f) moveUp(o, p.y < f.wantedHeight ? kHeightHold : -kHeightHold);
      break;
    case HELI_CHASE: {
      if (f.swaySign > 0) {
        if (!stepOscillator(f.sway)) f.swaySign = 0;
        f.pitch = f.sway.value;
        applyAttitude(o, f);
        break;
      }
      o->typeFlags |= HELI_F5_FLYING;
      if (LEVEL_OBJECT* t = targetOf(f)) {
        const xmathVector q = pos(t);
        // The offset applies to both axes, so the waiting point lies about 31.8 from the target.
        f.goal = {q.x - kChaseOffset, 0, q.z - kChaseOffset};
      }
      if (!flyToGoal(o, f)) {
        f.hovering = 0;
        break;
      }
      // Height above the take-off point, whereas HELI_FLY compares the world height with
      // wantedHeight.
      const float h = p.y - f.startHeight;
      if (!f.hovering) {
        if (h > f.wantedHeight) {
          if (heliRandom() < 0.65f) f.climbSpeed = std::fmin(kHeightHold, f.climbSpeed + kClimbStep);
          moveUp(o, -f.climbSpeed);
        } else {
          f.climbSpeed = std::fmax(0.0f, f.climbSpeed - kClimbStep);
          if (f.climbSpeed <= 0) startHover(f);
        }
      } else {
        const float to = f.hoverHeight - h;
        // Speeds up towards the hover height until less than one step remains, then brakes to 0
        // without moving and picks the next height.
        if (std::fabs(to) > f.climbSpeed) {
          f.climbSpeed = std::fmin(kHeightHold, f.climbSpeed + kClimbStep);
          moveUp(o, to > 0 ? f.climbSpeed : -f.climbSpeed);
        } else {
          f.climbSpeed = std::fmax(0.0f, f.climbSpeed - kClimbStep);
          if (f.climbSpeed <= 0) startHover(f);
        }
      }
      break;
    }
    case HELI_CLIMB_AWAY:
      if (f.frame == 0) {
        f.goalFloor = floorBelow(o, p);
        if (LEVEL_OBJECT* t = targetOf(f)) {
          const xmathVector q = pos(t);
          f.goal = {q.x, 0, q.z};
        }
        f.arrivalRadius = 7.5f;
        f.maxSpeed = 0.0361f;
      }
      // The cap keeps the counter from wrapping back to 0, which would run the setup above again.
      if (f.frame < 32767) ++f.frame;
      if (p.y - f.goalFloor < kLiftOffHeight) {
        f.climbSpeed = std::fmin(kLiftClimbMax, f.climbSpeed + kClimbStep);
        moveUp(o, f.climbSpeed);
      } else {
        f.climbSpeed = 0;
        startOscillator(f.sway, 0.00436f, 0.0000727f, -1);
        f.swaySign = -1.0f;
        // While this flag is set, heliApplyOrder takes just a landing or a resume, even if the
        // helicopter had never flown before the landing order.
        o->typeFlags |= HELI_F5_TAKING_OFF;
        f.mode = HELI_LAND;
      }
      break;
    case HELI_LAND: {
      if (!flyToGoal(o, f) && f.goalDistance > f.arrivalRadius) break;
      const float above = p.y - f.goalFloor;
      // The descent slows in stages: 0.0292 above 15, 0.0146 above 3 and 0.00365 for the rest. The
      // rate moves by kClimbStep a frame, so halving it from the first stage takes about 63
      // frames.
      const float aim = above > 15.0f ? 0.0292f : above > 3.0f ? 0.0146f : 0.00365f;
      if (f.climbSpeed < aim) f.climbSpeed = std::fmin(aim, f.climbSpeed + kClimbStep);
      else f.climbSpeed = std::fmax(aim, f.climbSpeed - kClimbStep);
      if (above < f.climbSpeed) {
        // The last step covers exactly what is left: with 0.003 to go and a rate of 0.00365 it
        // moves 0.003. The lower bound of 0 stops a helicopter already below the floor from being
        // pushed up.
        moveUp(o, -std::fmax(0.0f, above));
        heliStopRotors(o);
        f.mode = HELI_LANDED;
      } else {
        moveUp(o, -f.climbSpeed);
      }
      break;
    }
    case HELI_LANDED: {
      HELI_ROTORS* r = heliRotors(o);
      float mainSpeed = 0;
      if (r)
        for (const HELI_ROTOR& x : r->rotors)
          if (x.axis == 0) mainSpeed = std::fabs(x.speed);
      // Both flags stay set until the main rotor has stopped, so a new take-off can't begin before
      // then. A model without a main rotor passes at once.
      if (mainSpeed <= 0) {
        o->typeFlags &= ~(HELI_F5_TAKING_OFF | HELI_F5_FLYING);
        destroySearchlight(f);
        f.mode = HELI_DONE;
      }
      break;
    }
    default:
      break;
  }
  return 1;
}

// The helicopter's one state: no animation, its update looping on itself.
const CONTROL_STATE heliFlyingState = {"heliFlying", 0, 0, 1.0f, 1.0f, nullptr, 0, 0, C_heliUpdate, 0, nullptr, 0};
// Built in a lambda so that destroy can be set by name after the positional fields.
const CONTROL_STATE_DEF gHeliDef = [] {
  CONTROL_STATE_DEF d{"helicopter", &heliFlyingState, 1.0f, 0, 0, C_heliInit, 0, 0, 0, nullptr, nullptr, nullptr};
  d.destroy = C_heliDestroy;
  return d;
}();
