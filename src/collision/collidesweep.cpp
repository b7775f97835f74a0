// The swept ellipsoid: positions and faces scaled by the inverse radii so the body is a unit
// sphere, the first contact of the swept sphere with a face, an edge or a corner of the rooms
// the movement passes, and the stop just short of it with the slide the rest would make.
#include <algorithm>
#include <cmath>

#include "collision/collide.h"
#include "collision/los.h"
#include "collision/navi.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "core/main.h"
#include "render/object.h"

COLLISION_SWEEP gCollisionSweep;

namespace {
xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector add(const xmathVector& a, const xmathVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
xmathVector scale(const xmathVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
xmathVector mul(const xmathVector& a, const xmathVector& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
float dot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(const xmathVector& a) { return std::sqrt(dot(a, a)); }
xmathVector unit(const xmathVector& a) {
  const float l = length(a);
  return l > 0 ? scale(a, 1.0f / l) : xmathVector{0, 0, 0};
}
bool overlap(const xmathVector& alo, const xmathVector& ahi, const xmathVector& blo, const xmathVector& bhi) {
  return alo.x <= bhi.x && ahi.x >= blo.x && alo.y <= bhi.y && ahi.y >= blo.y && alo.z <= bhi.z && ahi.z >= blo.z;
}
// The nearest point to p of the segment a-b.
xmathVector nearestOnSegment(const xmathVector& a, const xmathVector& b, const xmathVector& p) {
  const xmathVector d = sub(b, a);
  const float l2 = dot(d, d);
  float t = l2 > 0 ? dot(sub(p, a), d) / l2 : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  return add(a, scale(d, t));
}

constexpr float kBoxMargin = 0.01f;
constexpr float kPlaneCull = 2.1f;
constexpr float kOnFace = 0.001f;
constexpr float kKeepShort = 0.005f;

struct Sweep {
  xmathVector p, v, u, radii, inverse;
  float length = 0, largest = 0;
  xmathVector lo, hi;  // the movement's box, world scale
  bool found = false;
  float distance = 0;
  xmathVector facePoint{0, 0, 0};
  const xmathVector* normal = nullptr;
};

// Whether a world-scale point (in the set's frame) lies on the face, up to kOnFace outside each
// of its edge planes.
bool onFace(const FACE_SET& set, const FACE& face, const xmathVector& q) {
  return dot(sub(q, face.v[0]), set.normal(face.edge[0])) <= kOnFace &&
         dot(sub(q, face.v[0]), set.normal(face.edge[1])) <= kOnFace &&
         dot(sub(q, face.v[2]), set.normal(face.edge[2])) <= kOnFace;
}

// Tests one face in ellipsoid space; false when the face (and the rest of its run) is culled.
bool testFace(Sweep& s, const FACE_SET& set, const FACE& face, const xmathVector& offset) {
  const xmathVector* raw = &set.normal(face.normal);
  // A normal goes into ellipsoid space by the radii (the inverse transpose of the scaling).
  const xmathVector n = unit(mul(*raw, s.radii));
  if (n.x == 0 && n.y == 0 && n.z == 0) return false;
  const float nu = dot(n, s.u);
  if (nu > 0) return false;
  xmathVector v[3];
  for (int c = 0; c < 3; ++c) v[c] = mul(add(face.v[c], offset), s.inverse);
  if (std::fabs(dot(n, sub(v[0], s.p))) * s.largest > (s.largest + s.length) * kPlaneCull) return false;
  const xmathVector sphere = sub(s.p, n);
  const bool embedded = dot(n, sub(sphere, v[0])) < 0;
  // A centre behind the plane is a body behind the face, which it does not stop; the faces of
  // the run share the plane.
  if (embedded && dot(n, sub(s.p, v[0])) < 0) return false;
  xmathVector planePoint;
  float t;
  if (!embedded) {
    t = nu != 0 ? -(dot(n, sphere) - dot(n, v[0])) / nu : -1.0f;
    planePoint = add(sphere, scale(s.u, t));
  } else {
    // The sphere already reaches through the plane from its front: the centre's projection onto
    // it, at distance 0, which counts only while the body moves into the plane.
    t = 0;
    planePoint = sub(s.p, scale(n, dot(n, sub(s.p, v[0]))));
  }
  xmathVector facePoint;
  float distance;
  bool on = onFace(set, face, sub(mul(planePoint, s.radii), offset));
  if (on) {
    facePoint = planePoint;
    distance = t;
  } else {
    float best = 0;
    for (int e = 0; e < 3; ++e) {
      const xmathVector q = nearestOnSegment(v[e], v[(e + 1) % 3], planePoint);
      const xmathVector d = sub(q, planePoint);
      if (e == 0 || dot(d, d) < best) best = dot(d, d), facePoint = q;
    }
    const xmathVector w = sub(s.p, facePoint);
    const float b = -dot(w, s.u);
    const float disc = 1.0f - (dot(w, w) - b * b);
    if (disc < 0) return true;
    distance = b - std::sqrt(disc);
  }
  const bool counts = distance > 0 || (embedded && on && nu < 0 && distance == 0);
  if (!counts || !(distance <= s.length)) return true;
  if (s.found && !(distance < s.distance)) return true;
  s.found = true;
  s.distance = distance;
  s.facePoint = facePoint;
  s.normal = raw;
  return true;
}

void testRoom(Sweep& s, const ROOM* room) {
  const FACE_SET* set = room && room->data && room->data->navi ? &room->data->navi->faces : nullptr;
  if (!set || !set->normals) return;
  // Room faces sit at the room's placement, as the line-of-sight tests take them.
  const xmathMatrix* m = room->sceneObject ? &room->sceneObject->placement[gPrevMatrixBuffer & 1] : nullptr;
  const xmathVector offset = m ? xmathVector{m->m[12], m->m[13], m->m[14]} : xmathVector{0, 0, 0};
  if (!overlap(s.lo, s.hi, add(set->min, offset), add(set->max, offset))) return;
  for (const FACE_GROUP& g : set->groups) {
    if (!overlap(s.lo, s.hi, add(g.min, offset), add(g.max, offset))) continue;
    size_t at = g.first;
    for (uint16_t run : g.runs) {
      const size_t end = at + run;
      for (size_t k = at; k < end && k < set->faceIndex.size(); ++k) {
        const uint16_t index = set->faceIndex[k];
        if (index >= set->faces.size()) break;
        // The faces of a run share a plane: a face culled by its plane takes the run with it.
        if (!testFace(s, *set, set->faces[index], offset)) break;
      }
      at = end;
    }
  }
}
}  // namespace

const COLLISION_SWEEP* collisionSweepEllipsoid(int32_t roomId, const xmathVector* position,
                                               const xmathVector* movement, const xmathVector* radii) {
  COLLISION_SWEEP& r = gCollisionSweep;
  r = COLLISION_SWEEP{};
  r.gSweepRoom = roomId;
  if (!position || !movement || !radii) return &r;
  r.finalPosition = add(*position, *movement);
  // An ellipsoid without a size cannot be scaled to a sphere: it goes the whole way untested.
  if (!(radii->x > 0 && radii->y > 0 && radii->z > 0) || !std::isfinite(radii->x + radii->y + radii->z)) return &r;
  Sweep s;
  s.radii = *radii;
  s.inverse = {1.0f / radii->x, 1.0f / radii->y, 1.0f / radii->z};
  s.p = mul(*position, s.inverse);
  s.v = mul(*movement, s.inverse);
  s.length = length(s.v);
  if (!(s.length > 0) || !std::isfinite(s.length)) {
    r.finalPosition = *position;
    return &r;
  }
  s.u = scale(s.v, 1.0f / s.length);
  s.largest = std::max({radii->x, radii->y, radii->z});
  const xmathVector end = r.finalPosition;
  const float grow = s.largest + kBoxMargin;
  s.lo = {std::min(position->x, end.x) - grow, std::min(position->y, end.y) - grow, std::min(position->z, end.z) - grow};
  s.hi = {std::max(position->x, end.x) + grow, std::max(position->y, end.y) + grow, std::max(position->z, end.z) + grow};
  const LOS_ROOM_WALK walk = *losTraceRooms(roomId, position, &end, 1, 1, 1);
  for (int16_t i = 0; i < walk.count; ++i) testRoom(s, walk.rooms[i]);
  if (s.found) {
    const xmathVector start = add(s.p, scale(s.v, (s.distance - kKeepShort) / s.length));
    const xmathVector slideNormal = unit(sub(start, s.facePoint));
    const xmathVector target = add(s.p, s.v);
    const xmathVector onPlane = sub(target, scale(slideNormal, dot(sub(target, s.facePoint), slideNormal)));
    r.collided = 1;
    r.contactDistance = s.distance;
    r.contactNormal = s.normal;
    r.contactPoint = mul(s.facePoint, s.radii);
    r.finalPosition = mul(start, s.radii);
    r.slideVelocity = mul(sub(onPlane, s.facePoint), s.radii);
  }
  // The final room: the walk's last room the final position has reached, stepping back while a
  // room's entry lies farther from the start than the final position does.
  if (walk.count == 1) {
    r.gSweepRoom = walk.rooms[0] ? walk.rooms[0]->id : roomId;
  } else if (walk.count > 1) {
    const float reach = xmathDistanceSquared(&r.finalPosition, position);
    int i = walk.count - 1;
    while (i > 0 && xmathDistanceSquared(&walk.entry[i], position) > reach) --i;
    r.gSweepRoom = walk.rooms[i] ? walk.rooms[i]->id : roomId;
  }
  return &r;
}
