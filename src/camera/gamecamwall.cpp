// The game camera against walls: the camera sweep, the probe outward from the focus against
// rooms and camera targets, and the follow mode's wall test, which reads the routing rings for
// how far the camera may stand in its current and predicted directions and, when blocked, turns
// it round the obstacle.
#include <algorithm>
#include <cmath>

#include "camera/camroute.h"
#include "camera/gamecam.h"
#include "collision/camquery.h"
#include "collision/collide.h"
#include "core/xmath.h"
#include "level/levelobj.h"

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr float kHalfPi = 1.5707963267949f;
// The elevations the follow camera may take. They bound the range asked of the routing rings, the
// ring step used in widening and the clamp on predicted angles, so a change here moves all three
// together.
constexpr float kElevationMin = -0.6f, kElevationMax = 1.45f;
constexpr float kTargetSearchExtra = 2.1493f;

xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector add(const xmathVector& a, const xmathVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
xmathVector scale(const xmathVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float length(const xmathVector& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
// The unit vector from the camera toward its focus for a heading and an elevation.
xmathVector unitOf(float heading, float elevation) {
  // The camera stands at the focus minus this vector times the distance, so a positive elevation
  // puts it above. At elevation 0.1745 and distance 3.5 it is about 0.61 above the focus and 3.45
  // behind it.
  const float c = std::cos(elevation);
  return {std::sin(heading) * c, -std::sin(elevation), std::cos(heading) * c};
}
float wrap2pi(float a) {
  // fmod keeps the sign of its argument, so a negative remainder has to be lifted by a full turn.
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}
float wrapPi(float a) {
  // Shifted by half a turn before the wrap and back after it, so the answer is a signed turn: 3.5
  // becomes about -2.783.
  a = std::fmod(a + kPi, kTwoPi);
  if (a < 0) a += kTwoPi;
  return a - kPi;
}
// The shorter way round, without sign: 0.1 and 6.2 are about 0.183 apart, not 6.1.
float angleDistance(float a, float b) { return std::fabs(wrapPi(b - a)); }

float freeAt(const CAMROUTE_STATE* s, float h1, float e1, float h2 = -1, float e2 = -1) {
  return camrouteFollowFreeDistance(s, h1, e1, h2, e2);
}

// The nearer-candidate rule: the nearer of two candidates when the farther is more than twice
// as far from the reference (the end one on equal distances); 0 start, 1 end, -1 undecided.
int32_t nearerCandidate(float start, float end, float reference, float width) {
  // With a section this narrow the two edges are practically one place, so distance cannot choose
  // between them and the caller's own tie rule decides.
  if (width < 0.01f) return -1;
  const float ds = angleDistance(start, reference), de = angleDistance(end, reference);
  // Distances 0.2 and 0.5 pick the nearer, as 0.5 exceeds 0.4; distances 0.3 and 0.5 stay
  // undecided, as 0.5 does not exceed 0.6.
  if (std::max(ds, de) > 2 * std::min(ds, de)) return de <= ds ? 1 : 0;
  return -1;
}

// The escape angle of a blocked section; edge is set to the section's edge left by.
float escapeSection(const CAMROUTE_RING* r, const CAMROUTE_SECTION* s, float reference, float* edge) {
  // On the heading ring the answer is the edge itself, taken 0.01 outside the section so that the
  // new heading does not land on the blocked border.
  if (!r->elevationRing()) {
    const float start = wrap2pi(s->headingStart - 0.01f), end = wrap2pi(s->headingEnd + 0.01f);
    int32_t pick = nearerCandidate(start, end, reference, s->headingWidth);
    if (pick < 0) {
      const CAMROUTE_SECTION* nearStart = camrouteNearestSection(r, s, 1, start);
      const CAMROUTE_SECTION* nearEnd = camrouteNearestSection(r, s, 1, end);
      // When closeness has not decided, the side with the wider neighbouring section wins, the end
      // side on equal widths. With no neighbour on either side the start is taken.
      pick = (nearEnd && (!nearStart || nearEnd->headingWidth >= nearStart->headingWidth)) ? 1 : 0;
    }
    *edge = pick ? end : start;
    return *edge;
  }
  // On the elevation ring the answer and the edge differ: the camera is sent to the centre of the
  // neighbouring section, while edge keeps the border of the blocked one. escape weighs its two
  // possible turns by that edge, not by the longer way to the centre.
  const CAMROUTE_SECTION* nearStart = camrouteNearestSection(r, s, 1, s->elevationStart);
  const CAMROUTE_SECTION* nearEnd = camrouteNearestSection(r, s, 1, s->elevationEnd);
  if (nearStart || nearEnd) {
    const bool endSide = nearEnd && (!nearStart || nearEnd->elevationWidth >= nearStart->elevationWidth);
    *edge = endSide ? s->elevationEnd : s->elevationStart;
    return (endSide ? nearEnd : nearStart)->elevationCentre;
  }
  // No neighbour was found. A section reaching straight up or straight down can only be left by
  // its other edge, so the closeness rule is not asked.
  if (s->elevationEnd >= kHalfPi) return *edge = s->elevationStart - 0.01f;
  if (s->elevationStart <= -kHalfPi) return *edge = s->elevationEnd + 0.01f;
  const int32_t pick = nearerCandidate(s->elevationStart, s->elevationEnd, reference, s->elevationWidth);
  // An undecided pick (-1) leaves by the start.
  return *edge = pick == 1 ? s->elevationEnd : s->elevationStart;
}

// Escape from a direction: -1 no ring took part, 0 nothing blocked, else bit 0 the heading moved
// and bit 1 the elevation did (never both).
int32_t escape(CAMROUTE_STATE* st, float* heading, float* elevation, float threshold, float refHeading,
               float refElevation, uint32_t mask) {
  CAMROUTE_RING* hr = &st->rings[0];
  CAMROUTE_RING* er = &st->rings[1];
  // Which directions count as blocked depends on the distance asked for, so a ring classed for
  // another threshold is classed again before its sections are read. A ring already at this
  // threshold is used as it is.
  for (CAMROUTE_RING* r : {hr, er})
    if (r->threshold != threshold) camrouteClassify(r, threshold, nullptr);
  // A ring that is blocked all round offers no way out, so it is left aside like an invalid one.
  // With both aside the answer is -1, which callers must keep apart from 0, where the direction is
  // open.
  const bool useH = (mask & 1) && hr->valid() && !hr->fullyBlocked();
  const bool useE = (mask & 2) && er->valid() && !er->fullyBlocked();
  if (!useH && !useE) return -1;
  const CAMROUTE_SECTION* hs = useH ? camrouteFindSection(hr, *heading) : nullptr;
  const CAMROUTE_SECTION* es = useE ? camrouteFindSection(er, *elevation) : nullptr;
  const bool hBlocked = hs && !hs->free(), eBlocked = es && !es->free();
  if (!hBlocked && !eBlocked) return 0;
  int32_t bits = 0;
  const float oldH = *heading, oldE = *elevation;
  float hEdge = oldH, eEdge = oldE;
  if (hBlocked) bits |= 1, *heading = escapeSection(hr, hs, refHeading, &hEdge);
  if (eBlocked) bits |= 2, *elevation = escapeSection(er, es, refElevation, &eEdge);
  // Both rings want to move, but only one angle may change. The surface that was hit decides: an
  // upright wall (normal y 0) gives weight 4 and favours going round it, a floor or ceiling
  // (normal y 1 or -1) gives weight 0 and leaves only the elevation.
  if (bits == 3) {
    xmathVector n;
    camrouteHitNormalAt(er, oldE, &n, 0, 1);
    const float w = std::clamp((1 - std::fabs(n.y)) * 4.0f, 0.0f, 4.0f);
    // With weight 4, a heading edge 0.6 away and an elevation edge 0.2 away, 0.6 is below 0.8 and
    // the heading moves. With normal y 0.9 the weight is 0.4, the bound falls to 0.08 and the
    // elevation moves instead. The angle not chosen is put back.
    if (angleDistance(oldH, hEdge) < w * std::fabs(eEdge - oldE)) {
      *elevation = oldE;
      return 1;
    }
    *heading = oldH;
    return 2;
  }
  return bits;
}

// The predicted angles moved 0.001 beyond the nearer edge of a blocked section (rules 4 and 8).
void moveOutOfBlocked(CAMROUTE_STATE* st, float* heading, float* elevation) {
  const CAMROUTE_RING* hr = &st->rings[0];
  const CAMROUTE_RING* er = &st->rings[1];
  // A section covering the whole circle has no edge to leave by, so the heading then stays.
  if (const CAMROUTE_SECTION* s = camrouteFindSection(hr, *heading); s && !s->free() && s->headingWidth < kTwoPi - 1e-4f) {
    const float ds = angleDistance(*heading, s->headingStart), de = angleDistance(*heading, s->headingEnd);
    *heading = wrap2pi(de <= ds ? s->headingEnd + 0.001f : s->headingStart - 0.001f);
  }
  if (const CAMROUTE_SECTION* s = camrouteFindSection(er, *elevation); s && !s->free()) {
    // An edge beyond the elevation limits cannot be used. For a section from 1.2 to 1.5 and an
    // elevation of 1.45 the end is nearer but lies above 1.45, so the start is taken and the
    // result is 1.199. If both edges lie outside, the clamp below gives a limit.
    const bool startUsable = s->elevationStart >= kElevationMin, endUsable = s->elevationEnd <= kElevationMax;
    const float ds = std::fabs(*elevation - s->elevationStart), de = std::fabs(*elevation - s->elevationEnd);
    bool end = de <= ds;
    if (end && !endUsable) end = false;
    else if (!end && !startUsable) end = true;
    *elevation = wrapPi(end ? s->elevationEnd + 0.001f : s->elevationStart - 0.001f);
  }
  *elevation = std::clamp(*elevation, kElevationMin, kElevationMax);
}
}  // namespace

namespace {
void probeRaw(float distance, float elevation, float heading, xmathVector* normal, xmathVector* offset,
              xmathVector* end, int32_t* room, int32_t* objectRoom, int32_t testRooms, int32_t objectMode,
              float* roomFree, float* objectFree, LEVEL_OBJECT** hitObject);
}  // namespace

// Answers 1 and moves the end point back to the hit when the way is stopped. A clear way, or a
// missing point, answers 0 and leaves the end point alone.
int32_t gameCamSweep(int16_t* room, const xmathVector* from, xmathVector* to) {
  if (!from || !to) return 0;
  // The sweep works on a copy, so the caller's room is read but not updated; without one it starts
  // from -1.
  int32_t r = room ? *room : -1;
  if (collisionCameraSweepClear(&r, from, to, nullptr, nullptr, gGameCamTweaks.radius, 1)) return 0;
  *to = gCollisionHitPoint;
  return 1;
}

namespace {
// A free distance within [0, wanted]; a hit that is not a number blocks at the focus.
float bounded(float free, float wanted) { return std::isfinite(free) ? std::clamp(free, 0.0f, std::max(wanted, 0.0f)) : 0.0f; }
}  // namespace

void gameCamProbe(float distance, float elevation, float heading, xmathVector* normal, xmathVector* offset,
                  xmathVector* end, int32_t* room, int32_t* objectRoom, int32_t testRooms, int32_t objectMode,
                  float* roomFree, float* objectFree, LEVEL_OBJECT** hitObject) {
  probeRaw(distance, elevation, heading, normal, offset, end, room, objectRoom, testRooms, objectMode, roomFree,
           objectFree, hitObject);
  *roomFree = bounded(*roomFree, distance);
  *objectFree = bounded(*objectFree, distance);
}

namespace {
void probeRaw(float distance, float elevation, float heading, xmathVector* normal, xmathVector* offset,
              xmathVector* end, int32_t* room, int32_t* objectRoom, int32_t testRooms, int32_t objectMode,
              float* roomFree, float* objectFree, LEVEL_OBJECT** hitObject) {
  // The outputs are filled before the early exits, so a caller gets defined values on every path:
  // free distances 0, no object, and the focus room (-1 without a camera).
  GAME_CAMERA* c = gGameCamera;
  *normal = {0, 0, 0};
  *roomFree = *objectFree = 0;
  if (hitObject) *hitObject = nullptr;
  const xmathVector target = c ? c->focus.target : xmathVector{0, 0, 0};
  *offset = scale(unitOf(heading, elevation), -distance);
  *end = add(target, *offset);
  *room = *objectRoom = c ? c->focus.focusRoom : -1;
  if (!c) return;
  const float radius = gGameCamTweaks.radius;
  // The sweep starts from the point that must stay visible, which need not be the focus target;
  // the target stands in when none is set.
  const xmathVector visible = c->focus.visible ? *c->focus.visible : target;
  CAMERA_ROOM_LIST* list = collisionGatherRoomsForSegment(c->focus.focusRoom, &visible, end, radius);
  if (!list) return;  // outside every room: free nowhere
  // The stop begins at the full probe end and is pulled in by a room hit. The object test below
  // reaches only as far as this stop, so an object behind a wall is not reported.
  xmathVector stop = *end;
  *roomFree = distance;
  if (testRooms) {
    int32_t r = c->focus.focusRoom;
    xmathVector n{0, 0, 0};
    if (!collisionCameraSweepClear(&r, &visible, end, &n, list, radius, 0)) {
      stop = gCollisionHitPoint;
      *roomFree = length(sub(stop, target));
      *normal = n;
    }
    int16_t endRoom = -1;
    // If no room holds the stop, the focus room set earlier remains.
    if (collisionFindRoomOfPoint(list, &endRoom, &stop, radius)) *room = endRoom;
  }
  *objectFree = distance;
  if (objectMode != 1 || !list->count) return;
  // One list shared by all probes and overwritten by the next one that looks for objects; only the
  // object pointer is passed out.
  static CAMERA_TARGET_LIST targets;
  get_camera_lobj_collision_targets(list->entries[0].room, &visible, distance + kTargetSearchExtra, &targets);
  float best = 0;
  bool found = false;
  for (int32_t i = 0; i < targets.count && i < CAMERA_TARGET_LIST_MAX; ++i) {
    if (!collisionSegmentVsCameraTarget(targets.objects[i], &stop, &visible, radius)) continue;
    // The nearest hit is chosen by its distance from the visible point, where the sweep starts,
    // but the free distance reported is measured from the focus target. The shared hit point is
    // overwritten by later tests, so it has to be read before the next object is tried.
    const float d = length(sub(gCollisionHitPoint, visible));
    if (found && d >= best) continue;
    found = true, best = d;
    *objectFree = length(sub(gCollisionHitPoint, target));
    if (hitObject) *hitObject = targets.objects[i];
    int16_t hitRoom = -1;
    if (collisionFindRoomOfPoint(list, &hitRoom, &gCollisionHitPoint, radius)) *objectRoom = hitRoom;
  }
}

}  // namespace

// Compares the current direction with the one the stop position would give, and sets the desired
// distance according to the rule. When a direction is blocked it escapes round the obstacle,
// stores the new target angles and usually changes the rule to 9. The answer has bit 0 for a
// heading turn and bit 1 for an elevation turn. The ideal position is written only after a turn or
// by rules 4 and 8, so otherwise the caller's value stands.
uint32_t gameCamWallTest(GAME_CAMERA* c, int32_t* rule, float* desired, xmathVector* stopPosition,
                         xmathVector* idealPosition) {
  if (!c || !rule || !desired || !stopPosition || !idealPosition) return 0;
  if (*rule == 13) return 0;
  GAME_CAMERA::Framing& f = c->framing;
  GAME_CAMERA::Motion& m = c->motion;
  const GAME_CAMERA_TWEAKS& t = gGameCamTweaks;
  const xmathVector& target = c->focus.target;
  float predictedE, predictedH;
  gameCamElevationAndHeading(c, stopPosition, &target, &predictedE, &predictedH);
  const float ideal = gameCamIdealDistance();
  CAMROUTE_REQUEST q;
  q.elevation = m.elevation, q.elevation2 = predictedE;
  q.heading = m.heading, q.heading2 = predictedH;
  q.rangeStart = kElevationMin, q.rangeEnd = kElevationMax;
  q.targetElevation = m.elevation, q.targetHeading = m.heading;
  q.wantedDistance = std::max(ideal, f.freeDistance);
  q.flags = crqSectors(16) | CRQ_EXTRA_PROBE | ((f.modeFlags & GCM_HOLD_FRAME) ? CRQ_REFRESH_ALL : 0);
  q.headingSpeed = c->route.headingSpeed, q.elevationSpeed = c->route.elevationSpeed;
  CAMROUTE_STATE* st = camrouteSetupFollow(&q, &m.position, &target, ideal);
  // The distance at which a direction counts as blocked. Rules 4 and 8 need only the short tweak
  // distance, rules 7 and 12 the distance already held, the others the ideal one.
  const float look = (*rule == 4 || *rule == 8)   ? t.lookDistance
                     : (*rule == 7 || *rule == 12) ? f.lookDistance
                                                   : ideal;
  const float freeNow = freeAt(st, m.heading, m.elevation);
  // The camera stands well beyond the free distance yet close to where it wants to be. At distance
  // 3.2 with 1.8 free and look 3.5 this holds, as 3.2 exceeds 2.7 and 0.3 is under 0.5; at
  // distance 2.8 it fails, as 0.7 remains.
  const bool constrained = m.distance > 1.5f * freeNow && look - m.distance < 0.5f;
  if (*rule == 2 || *rule == 6) {
    // Away from a half turn the shorter way round is taken: from heading 0 to 2.0 the turn is
    // positive. Within 0.628 of a half turn, as from 0 to 3.0, both ways are about equally long,
    // so the ring's blocked averages of the two sides are compared; a tie turns negative.
    if (angleDistance(m.heading + kPi, predictedH) >= 0.6283185f) {
      if (wrapPi(predictedH - m.heading) >= 0) f.modeFlags |= GCM_TURN_POSITIVE;
      else f.modeFlags &= ~GCM_TURN_POSITIVE;
    } else {
      const float up = camrouteBlockedAverage(&st->rings[0], m.heading, predictedH, 1);
      const float down = camrouteBlockedAverage(&st->rings[0], m.heading, predictedH, -1);
      if (up < down) f.modeFlags |= GCM_TURN_POSITIVE;
      else f.modeFlags &= ~GCM_TURN_POSITIVE;
    }
  }
  // The escapes change these copies; the camera's own angles stay as they are and results go out
  // through the target angles.
  float curH = m.heading, curE = m.elevation;
  float predH = predictedH, predE = predictedE;
  uint32_t moved = 0;
  float& d = *desired;
  switch (*rule) {
    case 0: {
      int32_t r = escape(st, &curH, &curE, look, m.heading, m.elevation, 3);
      // Neither ring could help at the look distance, so the question is put again for the
      // distance the camera has now. If that fails too, the rule stays and just the distance is
      // cut to what is free.
      if (r < 0) r = escape(st, &curH, &curE, m.distance, m.heading, m.elevation, 3);
      if (r < 0) {
        d = freeNow;
      } else {
        d = freeAt(st, curH, curE);
        if (r > 0) moved = uint32_t(r), *rule = 9;
      }
      break;
    }
    case 1:
    case 2:
      if (!constrained) {
        const int32_t a = escape(st, &predH, &predE, look, m.heading, m.elevation, 3);
        // The predicted direction is freed first and then serves as the reference for freeing the
        // current one, so both tend to leave the obstacle by the same side. If the prediction had
        // to move, its escape replaces the current one below.
        const int32_t b = escape(st, &curH, &curE, look, predH, predE, 3);
        if (a >= 0 && b >= 0) {
          int32_t bits = b;
          if (a & 2) bits |= 2;
          if (a > 0) curH = predH, curE = predE;
          d = freeAt(st, curH, curE, predH, predE);
          if (a == 0 && b == 0) {
            // Both directions are open, so rule 2 has nothing left to go round and falls back to
            // rule 1.
            if (*rule == 2) *rule = 1;
            return 0;
          }
          // The combined bits of both escapes, so heading and elevation can both be set here
          // although a single escape moves one of them.
          moved = uint32_t(bits | (a & 1));
          *rule = 9;
        } else {
          d = freeAt(st, m.heading, m.elevation, predictedH, predictedE);
        }
      } else {
        const int32_t r = escape(st, &curH, &curE, look, m.heading, m.elevation, 3);
        // When the current direction is open (r is 0) the caller's desired distance is kept. The
        // rule becomes 9 in all three cases.
        if (r < 0) {
          d = std::min(look, freeNow);
        } else if (r > 0) {
          moved = uint32_t(r);
          // Control flag bit 26 limits the distance to what is free in the escaped direction;
          // without it the full look distance is asked for.
          d = (f.control.flags & (1u << 26)) ? std::min(look, freeAt(st, curH, curE)) : look;
        }
        *rule = 9;
      }
      break;
    case 3: d = freeAt(st, m.heading, m.elevation, predictedH, predictedE); break;
    case 4:
    case 8: {
      // The order counts: class at the look distance, widen the blocked sections by one step
      // (about 0.37 in heading, 0.12 in elevation), then move the prediction out of them. The 16
      // matches the sector count requested in q.flags.
      for (CAMROUTE_RING* r : {&st->rings[0], &st->rings[1]}) camrouteClassify(r, look, nullptr);
      const int32_t n = 16 + 1;
      camrouteWidenSections(&st->rings[0], kTwoPi / float(n));
      camrouteWidenSections(&st->rings[1], (kElevationMax - kElevationMin) / float(n));
      moveOutOfBlocked(st, &predH, &predE);
      // The desired distance can only shrink here.
      d = std::min(d, freeAt(st, m.heading, m.elevation, predH, predE));
      // The held look distance follows a shorter desired one, but is not set below the tweak
      // value: a desired 0.4 with 2.0 held gives 0.75.
      if (d < f.lookDistance) f.lookDistance = std::max(d, t.lookDistance);
      f.targetHeading = predH, f.targetElevation = predE;
      *idealPosition = sub(target, scale(unitOf(predH, predE), t.lookDistance));
      // The targets and the ideal position are set, yet the answer is 0, so the caller is not told
      // of a turn.
      return 0;
    }
    case 5: {
      const int32_t r = escape(st, &curH, &curE, look, m.heading, m.elevation, 3);
      // The distance stays that of the current direction even if a turn is found; the turn acts
      // through the targets set at the end.
      d = freeNow;
      if (r > 0) moved = uint32_t(r), *rule = 9;
      break;
    }
    case 6:
    case 7:
      // The swing behind keeps its own targets and held angles: taking the predicted stop
      // direction as the target would stall the swing where its speed runs out.
      d = freeAt(st, m.heading, m.elevation, predictedH, predictedE);
      f.lookDistance = d;
      return 0;
    case 9: {
      // Already going round something: the escape starts from the predicted direction, so the
      // targets move ahead of the camera. Without a block the earlier targets stay.
      const int32_t r = escape(st, &predH, &predE, look, m.heading, m.elevation, 3);
      if (r > 0) moved = uint32_t(r), curH = predH, curE = predE;
      d = freeNow;
      break;
    }
    case 10:
    case 11:
      // The held angles are tied to where the camera is now, so these rules do not build up a turn
      // to return to.
      f.heldHeading = m.heading, f.heldElevation = m.elevation;
      d = freeAt(st, m.heading, m.elevation, predictedH, predictedE);
      break;
    case 12:
      // The smaller value is written back, so under this rule the look distance can shrink from
      // frame to frame but not grow here.
      d = std::min(f.lookDistance, freeAt(st, m.heading, m.elevation, predictedH, predictedE));
      f.lookDistance = d;
      break;
    default: break;
  }
  // Rule 2 gets this far only when no ring could take part: its other paths return or change the
  // rule. The prediction becomes the held direction, and the held look distance replaces the free
  // distance found above.
  if (*rule == 2) {
    f.heldHeading = predH, f.heldElevation = predE;
    d = f.lookDistance;
  }
  if (moved) {
    f.rule2Flag = 0;
    f.targetHeading = curH, f.targetElevation = curE;
    // The look distance is cut to what each turned ring allows in the new direction. With 3.5 held
    // and 2.2 free on the heading ring it becomes 2.2, and the ideal position is placed at that
    // distance.
    float distance = f.lookDistance;
    if (moved & 1) distance = std::min(distance, camrouteRingFreeDistance(&st->rings[0], curH, -1, nullptr));
    if (moved & 2) distance = std::min(distance, camrouteRingFreeDistance(&st->rings[1], curE, -1, nullptr));
    f.lookDistance = distance;
    *idealPosition = sub(target, scale(unitOf(curH, curE), distance));
  }
  return moved & 3;
}
