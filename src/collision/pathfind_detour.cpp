// Path detours around level objects: the built path is followed leg by leg with a thick line
// test against level objects; at the first blocked leg the rest of the path is replaced by a
// step aside, a shortened end, or a walk around the object's box by its corners, detouring once
// more around a second object that blocks a corner route. A blocked leg with no detour fails the
// path. The detour writes at most 4 points from the blocked index on, within the buffer's spare
// room.
#include <cmath>

#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/navi.h"
#include "collision/pathfind.h"
#include "collision/pathfindneeds.h"
#include "collision/room.h"
#include "core/gamestate.h"
#include "core/useful.h"
#include "level/levelobj.h"
#include "render/object.h"

namespace {

// The line test that finds the blocking object and the walk tests of its detour share this mask,
// so a detour is judged by the same choice of objects that stopped the path.
constexpr uint32_t kKindMask = 6;
constexpr uint32_t kBlockField = 0x3F8000;

// Outcomes of a detour leg.
enum : int32_t { LEG_NOT_STRAIGHT = 0, LEG_STRAIGHT = 1, LEG_PULLED = 2, LEG_OBJECT = 3, LEG_FLOOR = 4 };

// One way around a box by one of its corners: start to C, C to D, D to G. detourCandidates fills
// the start and C, testDetour walks the legs and records how far the candidate got, and
// chooseDetour reads only those states. Ct and Dt stay null until the leg that ends there has been
// walked clear.
struct DETOUR {
  xmathVector start{0, 0, 0};
  NAVI_TRIANGLE* startTriangle = nullptr;  // where leg 1 starts
  // Holds LEG_PULLED or LEG_NOT_STRAIGHT as a proposal at first; testDetour replaces it with the
  // outcome, except that a pulled corner whose first leg is clear keeps LEG_PULLED.
  int32_t state1 = 0;
  xmathVector C{0, 0, 0};
  NAVI_TRIANGLE* Ct = nullptr;
  LEVEL_OBJECT* blocker1 = nullptr;
  // Starts as LEG_FLOOR, not 0: 0 is LEG_NOT_STRAIGHT, which chooseDetour reads as "D was
  // reached", so a candidate that failed earlier would be picked with an unset D.
  int32_t state2 = LEG_FLOOR;
  xmathVector D{0, 0, 0};
  NAVI_TRIANGLE* Dt = nullptr;
  LEVEL_OBJECT* blocker2 = nullptr;
  int32_t state3 = 0;
  xmathVector G{0, 0, 0};
  NAVI_TRIANGLE* Gt = nullptr;
  LEVEL_OBJECT* blocker3 = nullptr;
};

struct OUT_POINT {
  xmathVector position;
  NAVI_TRIANGLE* triangle;
};
struct OUT_LIST {
  int32_t count = 0;
  OUT_POINT points[4];
  // A fifth point is dropped without notice. The fullest list is C followed by a nested detour of
  // three points, which makes exactly 4.
  void add(const xmathVector& p, NAVI_TRIANGLE* t) {
    if (count < 4) points[count++] = {p, t};
  }
};

xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector add(const xmathVector& a, const xmathVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
xmathVector scale(const xmathVector& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float dot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float len(const xmathVector& a) { return std::sqrt(dot(a, a)); }
// A zero vector gives a zero vector back, so coinciding points cause no division by zero.
xmathVector unit(const xmathVector& a) {
  const float l = len(a);
  return l > 0 ? scale(a, 1.0f / l) : xmathVector{0, 0, 0};
}

// The pointer goes into the matrix buffer in use now, so it is fetched anew for each test. Null
// makes faceCorners work as if the box already stood in world space.
const xmathMatrix* placementOf(LEVEL_OBJECT* o) {
  return o && o->sceneObject ? &o->sceneObject->placement[gMatrixBuffer] : nullptr;
}

// The box is laid out as minimum x, y, z and then maximum x, y, z. It is zeroed first, so an
// object without a scene object gives an empty box instead of unset numbers.
void objectBox(LEVEL_OBJECT* o, float margin, float box[6]) {
  for (int k = 0; k < 6; ++k) box[k] = 0;
  if (o && o->sceneObject) losGetObjectBox(o->sceneObject, margin, box, 0);
}

// The walk test of a detour leg: 0 clear (the end triangle given), LEG_FLOOR when the floor walk
// stopped it, LEG_OBJECT (the object named) when the line test did.
int32_t walkLeg(NAVI_TRIANGLE* t, int32_t room, const xmathVector& a, const xmathVector& b, float radius,
                LEVEL_OBJECT* ignore, NAVI_TRIANGLE** end, LEVEL_OBJECT** blocker) {
  const WALK_CHECK_RESULT* w = heightCheckWalkableSegment(t, room, &a, &b, radius, kKindMask, ignore);
  if (!w->blocked) {
    // Falls back to the starting triangle, so that the caller can ask for a floor height at the
    // end point without checking for null.
    if (end) *end = w->floor && w->floor->endTriangle ? w->floor->endTriangle : t;
    return 0;
  }
  // The floor is judged before the object: a leg stopped by both counts as LEG_FLOOR, and no walk
  // around the object is then tried. LEG_OBJECT therefore means that the floor alone would have
  // let the leg through.
  if (!w->floor || !w->floor->reached || (w->floor->blockWord & kBlockField)) return LEG_FLOOR;
  if (blocker) *blocker = w->object ? w->object->object : nullptr;
  return LEG_OBJECT;
}

// Finds the two side ends of the face that was hit, at the height of the hit. The hit goes into
// the box's own space, its coordinate along the other horizontal axis is replaced by the box's two
// limits, and both results go back to world space.
void faceCorners(const float box[6], const xmathVector& hit, const xmathMatrix* m, int32_t axis, xmathVector out[2]) {
  xmathVector local = hit;
  if (m) {
    // The translation has to come off first, because the call below only undoes the rotation.
    const xmathVector rel{hit.x - m->m[12], hit.y - m->m[13], hit.z - m->m[14]};
    xmathInverseRotateVector(m, &rel, &local);
  }
  xmathVector c[2];
  if (axis == 0) {
    c[0] = {local.x, local.y, box[2]};
    c[1] = {local.x, local.y, box[5]};
  } else {
    c[0] = {box[0], local.y, local.z};
    c[1] = {box[3], local.y, local.z};
  }
  for (int k = 0; k < 2; ++k) {
    if (m) xmathTransformPoint(m, &c[k], &out[k]);
    else out[k] = c[k];
  }
  // Both corners move 0.1 further out along the face, in opposite directions. With limits -1 and 1
  // on that axis and the hit between them, they end at -1.1 and 1.1. If the hit lies exactly on
  // the first corner, u is zero and neither moves.
  const xmathVector u = unit(sub(out[0], hit));
  out[0] = add(out[0], scale(u, 0.1f));
  out[1] = add(out[1], scale(u, -0.1f));
}

void detourCandidates(DETOUR out[2], const float box[6], const xmathMatrix* m, const xmathVector& hit, int32_t axis,
                      const xmathVector& end, NAVI_TRIANGLE* startTriangle) {
  xmathVector c[2];
  faceCorners(box, hit, m, axis, c);
  int32_t state[2];
  for (int k = 0; k < 2; ++k) {
    state[k] = LEG_NOT_STRAIGHT;
    // A negative product means an angle above 90 degrees at the end point between hit and corner:
    // going all the way to the corner would overshoot the end. The corner is pulled back along the
    // face in proportion to the two distances. With the hit 3 from the end and the corner 6 from
    // it, t is 3 / 9, so C lies a third of the way out.
    if (dot(sub(hit, end), sub(c[k], end)) < 0) {
      state[k] = LEG_PULLED;
      const float he = len(sub(hit, end));
      const float t = he / (len(sub(c[k], end)) + he);
      c[k] = add(hit, scale(sub(c[k], hit), t));
    }
  }
  // Order matters, because later choices keep the first candidate on a tie. A pulled corner goes
  // before one that is not, and of two pulled corners the one nearer the hit goes first.
  const bool secondFirst = (state[0] == LEG_PULLED && state[1] == LEG_PULLED && is_second_point_closer(c[0], c[1], hit)) ||
                           (state[0] != LEG_PULLED && state[1] == LEG_PULLED);
  for (int k = 0; k < 2; ++k) {
    const int src = secondFirst ? 1 - k : k;
    out[k] = DETOUR{};
    // The start is the hit on the box, not the start of the blocked leg; blockedCorners later
    // begins its nested walk here.
    out[k].start = hit;
    out[k].startTriangle = startTriangle;
    out[k].state1 = state[src];
    out[k].C = c[src];
  }
}

// The length is the box's whole extent along the hit axis, which includes the margin on both
// sides. Limits of -2 and 3 give -5 times the normal.
xmathVector boxSideVector(const float box[6], const xmathVector& normal, int32_t axis) {
  const float depth = axis == 0 ? box[3] - box[0] : box[5] - box[2];
  return scale(normal, -depth);
}

// Walks the candidate leg by leg and stops at the first outcome that settles it. A leg is only
// walked once the one before it was clear, since it needs the triangle on which that one ended.
void testDetour(DETOUR* d, NAVI_TRIANGLE* fromTriangle, NAVI_TRIANGLE* toTriangle, int32_t room, const xmathVector& from,
                const xmathVector& to, float radius, const xmathVector& side, LEVEL_OBJECT* object) {
  d->G = to;
  d->Gt = toTriangle;
  d->state2 = LEG_FLOOR;
  NAVI_TRIANGLE* end = nullptr;
  // The object being walked around is ignored on this leg only; the later legs ignore nothing, so
  // they must clear that object as well.
  int32_t r = walkLeg(fromTriangle, room, from, d->C, radius, object, &end, &d->blocker1);
  if (r) {
    d->state1 = r;
    return;
  }
  d->Ct = end;
  // The corner was made at the height of the hit, so it is set down on the floor before the next
  // leg starts from it.
  d->C.y = naviGetTriangleHeight(end, d->C.x, d->C.z);
  if (d->state1 == LEG_PULLED) return;
  if (!walkLeg(d->Ct, room, d->C, d->G, radius, nullptr, nullptr, nullptr)) {
    d->state1 = LEG_STRAIGHT;
    return;
  }
  d->state1 = LEG_NOT_STRAIGHT;
  d->D = add(d->C, side);
  // The same pull as for the corners, now for D: if going the whole side length would overshoot G,
  // D is brought nearer to C. With C 2 from G and D 3 from G, t is 2 / 5.
  if (dot(sub(d->G, d->C), sub(d->G, d->D)) < 0) {
    const float gc = len(sub(d->G, d->C));
    const float t = gc / (len(sub(d->G, d->D)) + gc);
    d->D = add(d->C, scale(side, t));
  }
  r = walkLeg(d->Ct, room, d->C, d->D, radius, nullptr, &end, &d->blocker2);
  if (r) {
    d->state2 = r;
    return;
  }
  d->Dt = end;
  d->D.y = naviGetTriangleHeight(end, d->D.x, d->D.z);
  r = walkLeg(d->Dt, room, d->D, d->G, radius, nullptr, nullptr, &d->blocker3);
  if (!r) {
    d->state2 = LEG_STRAIGHT;
  } else {
    d->state2 = LEG_NOT_STRAIGHT;
    d->state3 = r;
  }
}

// Declared early because the choice is recursive: chooseDetour may call secondObject or
// blockedCorners, which reach detourAroundBox and so chooseDetour again. The inner call has nested
// set, and that branch starts no further detour, so the depth ends at two objects.
int32_t chooseDetour(DETOUR c[2], float radius, int32_t room, OUT_LIST* out, bool nested);

// Around the object's box grown by radius, hit at `hit` (its face normal and box axis) on the
// leg from -> to: both corner candidates tested, the chosen one's points into *out; answers
// their count.
int32_t detourAroundBox(LEVEL_OBJECT* object, const xmathVector& hit, const xmathVector& normal, int32_t axis,
                        const xmathVector& from, const xmathVector& to, NAVI_TRIANGLE* fromTriangle,
                        NAVI_TRIANGLE* toTriangle, int32_t room, float radius, OUT_LIST* out, bool nested) {
  float box[6];
  objectBox(object, radius, box);
  DETOUR c[2];
  detourCandidates(c, box, placementOf(object), hit, axis, to, fromTriangle);
  const xmathVector side = boxSideVector(box, normal, axis);
  for (DETOUR& d : c) testDetour(&d, fromTriangle, toTriangle, room, from, to, radius, side, object);
  return chooseDetour(c, radius, room, out, nested);
}

// A candidate's leg a -> b blocked by a second object: the nested detour around it, its count
// into *n; nothing when the leg misses the object.
void nestedDetour(LEVEL_OBJECT* blocker, const xmathVector& a, const xmathVector& b, NAVI_TRIANGLE* ta,
                  NAVI_TRIANGLE* tb, int32_t room, float radius, OUT_LIST* sub, int32_t* n) {
  xmathVector p, normal;
  // The hit axis comes back through the global gCollisionBoxAxis, so no other box test may run
  // between this call and its use below. On a miss the caller's count stays 0 and its list empty.
  if (!pathfindSegmentVsObjectBox(blocker, &a, &b, radius, &p, &normal)) return;
  *n = detourAroundBox(blocker, p, normal, gCollisionBoxAxis, a, b, ta, tb, room, radius, sub, true);
}

// The candidate whose test holds; with both, the one whose named point lies nearer A's G (B
// only when strictly nearer). Null when neither holds.
template <typename Holds, typename Point>
DETOUR* pick(DETOUR c[2], Holds holds, Point point) {
  const bool a = holds(c[0]), b = holds(c[1]);
  if (a && b) return is_second_point_closer(point(c[0]), point(c[1]), c[0].G) ? &c[1] : &c[0];
  return a ? &c[0] : b ? &c[1] : nullptr;
}

// Reached when at least one candidate got to C but could neither go straight on nor reach D. The
// path becomes that C plus the nested detour around whatever stopped the leg to D, or C alone if
// there is none.
int32_t secondObject(DETOUR c[2], float radius, int32_t room, OUT_LIST* out) {
  // The nested box and walks are 0.05 slimmer than the outer ones: a radius of 0.4 becomes 0.35.
  const float r = radius - 0.05f;
  OUT_LIST sub[2];
  int32_t n[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    DETOUR& d = c[k];
    if (d.state1 != LEG_NOT_STRAIGHT || d.state2 != LEG_OBJECT || !d.blocker2) continue;
    nestedDetour(d.blocker2, d.C, d.D, d.Ct, d.Dt, room, r, &sub[k], &n[k]);
  }
  // The candidate with more nested points wins and a tie goes to the first: counts 0 and 2 take
  // the second, 2 and 2 the first. A candidate that never reached C is not taken, as the caller
  // made sure that one of them did.
  const int take = c[1].state1 == LEG_NOT_STRAIGHT && (n[0] < n[1] || c[0].state1 != LEG_NOT_STRAIGHT) ? 1 : 0;
  out->add(c[take].C, c[take].Ct);
  for (int32_t i = 0; i < sub[take].count; ++i) out->add(sub[take].points[i].position, sub[take].points[i].triangle);
  return n[take] + 1;
}

// Neither candidate reached its corner. Where an object was the reason, the walk from the hit to
// that corner is itself led around the object; the nested points then end the path, and the
// original target is not added.
int32_t blockedCorners(DETOUR c[2], float radius, int32_t room, OUT_LIST* out) {
  const float r = radius - 0.05f;
  OUT_LIST sub[2];
  int32_t n[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    DETOUR& d = c[k];
    if (d.state1 != LEG_OBJECT || !d.blocker1) continue;
    // The walk around the second object starts on the triangle under the candidate's own start
    // (the blocker's floor may be null, or lie elsewhere).
    NAVI_TRIANGLE* f = naviEnsureTriangle(nullptr, roomGet(room), &d.start);
    if (!f) f = d.startTriangle;
    if (!f) continue;
    // The same triangle serves for both ends, because the failed first leg left no triangle for C.
    nestedDetour(d.blocker1, d.start, d.C, f, f, room, r, &sub[k], &n[k]);
  }
  const int take = n[0] < n[1] ? 1 : 0;
  for (int32_t i = 0; i < sub[take].count; ++i) out->add(sub[take].points[i].position, sub[take].points[i].triangle);
  return n[take];
}

// The outcomes are tried from best to worst, and an earlier one wins even if the other candidate
// lies nearer: one corner and on to G, a pulled corner, two corners and on to G, then two corners
// with the path ending at D. Distance to G only decides between two candidates with the same
// outcome.
int32_t chooseDetour(DETOUR c[2], float radius, int32_t room, OUT_LIST* out, bool nested) {
  auto C = [](const DETOUR& d) { return d.C; };
  auto D = [](const DETOUR& d) { return d.D; };
  if (DETOUR* d = pick(c, [](const DETOUR& x) { return x.state1 == LEG_STRAIGHT; }, C)) {
    out->add(d->C, d->Ct);
    out->add(d->G, d->Gt);
    return 2;
  }
  if (DETOUR* d = pick(c, [](const DETOUR& x) { return x.state1 == LEG_PULLED; }, C)) {
    out->add(d->C, d->Ct);
    return 1;
  }
  if (DETOUR* d = pick(c, [](const DETOUR& x) { return x.state2 == LEG_STRAIGHT; }, D)) {
    out->add(d->C, d->Ct);
    out->add(d->D, d->Dt);
    out->add(d->G, d->Gt);
    return 3;
  }
  // D was reached but the last leg to G was not clear, so G is left out and the shortened path
  // ends at D.
  if (DETOUR* d = pick(c, [](const DETOUR& x) { return x.state2 == LEG_NOT_STRAIGHT; }, D)) {
    out->add(d->C, d->Ct);
    out->add(d->D, d->Dt);
    return 2;
  }
  if (c[0].state1 != LEG_NOT_STRAIGHT && c[1].state1 != LEG_NOT_STRAIGHT)
    return nested ? 0 : blockedCorners(c, radius, room, out);
  if (nested) {
    DETOUR* d = pick(c, [](const DETOUR& x) { return x.state1 == LEG_NOT_STRAIGHT; }, C);
    if (!d) return 0;
    out->add(d->C, d->Ct);
    return 1;
  }
  return secondObject(c, radius, room, out);
}

// Slots are reused and may lie beyond the old count, so the leg length and the mark are reset
// along with the position.
void setPoint(PATH_POINT& p, const xmathVector& at, NAVI_TRIANGLE* t) {
  p.position = at;
  p.triangle = t;
  p.legLength = 0;
  p.removeMark = 0;
}

int32_t detourObject(PATH_RESULT* r, const LOS_OBJECT_HIT& hit, const xmathVector& from, const xmathVector& to,
                     NAVI_TRIANGLE* fromTriangle, int32_t index, float radius) {
  const int32_t room = hit.firstRoom;
  LEVEL_OBJECT* object = hit.object;
  NAVI_TRIANGLE* toTriangle = r->points[index].triangle;
  // A small step aside.
  if (dot(sub(to, from), hit.normal) > 0) {
    // The step goes against the normal, by the distance to the hit plus 0.3: a hit 1.2 away gives
    // a step of 1.5. If it can be walked, the path ends there and the later points are dropped.
    const xmathVector c = sub(from, scale(hit.normal, len(sub(hit.point, from)) + 0.3f));
    if (!walkLeg(fromTriangle, room, from, c, radius, object, nullptr, nullptr)) {
      setPoint(r->points[index], c, fromTriangle);
      r->count = int16_t(index + 1);
      return 1;
    }
  }
  // The last leg stops short of the object.
  if (index == r->count - 1) {
    const xmathVector u = unit(sub(to, from));
    const float l = len(sub(to, from)) - radius;
    // The shortened leg must still be at least one radius long, so the full leg needs two. With a
    // radius of 0.4, a leg of 0.7 leaves 0.3 and is passed over, while one of 1.0 leaves 0.6 and
    // is tried. That walk ignores no object, so it must miss the blocker too.
    if (l >= radius) {
      const xmathVector c = add(from, scale(u, l));
      NAVI_TRIANGLE* end = nullptr;
      if (!walkLeg(fromTriangle, room, from, c, radius, nullptr, &end, nullptr)) {
        setPoint(r->points[index], c, end);
        return 1;
      }
    }
  }
  // Around the object's box by its corners.
  OUT_LIST out;
  const int32_t n = detourAroundBox(object, hit.point, hit.normal, hit.part, from, to, fromTriangle, toTriangle, room,
                                    radius, &out, false);
  if (n <= 0) return 0;
  // Writing past the old count is covered by the spare room: index lies below count and at most 4
  // slots are written, while the buffer holds count + 6.
  for (int32_t i = 0; i < out.count; ++i) setPoint(r->points[index + i], out.points[i].position, out.points[i].triangle);
  r->count = int16_t(index + out.count);
  return 1;
}

}  // namespace

int32_t pathfindSegmentVsObjectBox(LEVEL_OBJECT* object, const xmathVector* a, const xmathVector* b, float margin,
                                   xmathVector* outPoint, xmathVector* outNormal) {
  if (!object || !object->sceneObject) return 0;
  float box[6];
  losGetObjectBox(object->sceneObject, margin, box, 0);
  const xmathVector lo{box[0], box[1], box[2]}, hi{box[3], box[4], box[5]};
  xmathVector n{0, 0, 0};
  // The ends go in swapped, b before a. The normal is negated afterwards, also on a miss, so the
  // outputs mean something only when the answer is not 0.
  const int32_t hit = collisionSegmentVsBox(b, a, &lo, &hi, placementOf(object), outPoint, &n);
  if (outNormal) *outNormal = {-n.x, -n.y, -n.z};
  return hit;
}

int32_t pathfindAvoidObjects(PATH_RESULT* r) {
  if (r->count <= 0 || !r->points) return 1;
  // The leg from the start position to point 0 is not among the stored points, so it is tested
  // separately before the loop.
  const LOS_OBJECT_HIT* h =
      losFindNearestObjectHit(nullptr, nullptr, gPathStartRoom, &gPathStartPos, &r->points[0].position, kKindMask, gPathRadius);
  if (h->hit) {
    // Copied because h points to a result this function does not own, and the detour runs further
    // line tests while still reading the hit.
    const LOS_OBJECT_HIT hit = *h;
    return detourObject(r, hit, gPathStartPos, r->points[0].position, gPathStartTriangle, 0, gPathRadius);
  }
  int32_t room = h->lastRoom;
  for (int32_t i = 0; i + 1 < r->count; ++i) {
    h = losFindNearestObjectHit(nullptr, nullptr, room, &r->points[i].position, &r->points[i + 1].position, kKindMask,
                                gPathRadius);
    // The first blocked leg settles the answer. The detour replaces the path from point i + 1 on,
    // so the legs after it are not tested.
    if (h->hit) {
      const LOS_OBJECT_HIT hit = *h;
      r->pathFlags |= PATH_DETOUR;
      const xmathVector from = r->points[i].position, to = r->points[i + 1].position;
      return detourObject(r, hit, from, to, r->points[i].triangle, i + 1, gPathRadius);
    }
    // The next leg starts where this one ended, so its line test must start in the room this one
    // finished in.
    room = h->lastRoom;
  }
  return 1;
}
