// Collision faces, handrails and box tests: segments against face sets, boxes and bone boxes,
// the handrail checks, the climb-target search, and the small box and sphere tests; and the
// collision definitions of models that they read.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/navi.h"
#include "collision/navineeds.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "collision/roomneeds.h"
#include "collision/worldquery.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "level/levelobj.h"
#include "render/model.h"
#include "render/object.h"

// Tests segments, points and boxes against the faces and boxes that models and rooms carry, and
// keeps the latest hit in one shared record. The references below name fields of that record:
// collisionSegmentVsFaces fills the point, normal, room and face, and collisionSegmentVsBox fills
// the axis. A caller such as the handrail check therefore has to use a hit before the next query
// replaces it. Collision definitions are looked up by model address, and their type decides
// whether an object is tested by volumes or by bone boxes.
WORLD_QUERY_CONTEXT gWorldQuery;
xmathVector& gCollisionHitPoint = gWorldQuery.hitPoint;
xmathVector& gCollisionHitNormal = gWorldQuery.hitNormal;
int32_t& gCollisionHitRoom = gWorldQuery.hitRoom;
const FACE*& gCollisionHitFace = gWorldQuery.hitFace;
int32_t& gCollisionBoxAxis = gWorldQuery.boxAxis;
LEVEL_OBJECT* gHeroClimbTarget = nullptr;

namespace {
// The table is keyed by the model's address, so an entry must be detached before that address is
// reused, or a new model would inherit the old definition.
std::map<const MODEL*, COLLISION_DEF>& definitions() {
  static std::map<const MODEL*, COLLISION_DEF> table;
  return table;
}
xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector add(const xmathVector& a, const xmathVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
xmathVector scale(const xmathVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
const xmathMatrix& identity() {
  static xmathMatrix m = [] {
    xmathMatrix i;
    xmathIdentityMatrix(&i);
    return i;
  }();
  return m;
}
bool boxesOverlap(const xmathVector& amin, const xmathVector& amax, const xmathVector& bmin, const xmathVector& bmax) {
  return amin.x <= bmax.x && amax.x >= bmin.x && amin.y <= bmax.y && amax.y >= bmin.y && amin.z <= bmax.z &&
         amax.z >= bmin.z;
}
}  // namespace

// ---- collision definitions ----

void collisionDefAttach(const MODEL* model, const COLLISION_DEF& def) { definitions()[model] = def; }
const COLLISION_DEF* collisionDefFind(const MODEL* model) {
  auto it = definitions().find(model);
  return it == definitions().end() ? nullptr : &it->second;
}
void collisionDefDetach(const MODEL* model) { definitions().erase(model); }

// A model without a definition passes here, as do types 0 and 1; all three fail
// collisionDefUsable.
bool collisionDefAcceptable(const MODEL* model) {
  const COLLISION_DEF* d = collisionDefFind(model);
  if (!d || (d->type >= 0 && d->type <= 4)) return true;
  plat_debug_printf("Plain-box collision type %d refused: %s\n", int(d->type), model && model->name ? model->name : "?");
  return false;
}

bool collisionDefUsable(const MODEL* model) {
  const COLLISION_DEF* d = collisionDefFind(model);
  return d && d->type >= 2 && d->type <= 4;
}

int32_t modelCollisionType(const MODEL* model) {
  if (const COLLISION_DEF* d = collisionDefFind(model)) return d->type;
  if (const ROOM_MODEL* r = roomModelFind(model)) return r->collisionKind;
  return -1;
}
// The 0 for a missing definition can also be a real height; modelCollisionBox tells the two apart
// by returning false.
float modelCollisionLowestHeight(const MODEL* model) {
  const COLLISION_DEF* d = collisionDefFind(model);
  return d ? d->min.y : 0.0f;
}
bool modelCollisionBox(const MODEL* model, xmathVector* min, xmathVector* max) {
  const COLLISION_DEF* d = collisionDefFind(model);
  if (!d) return false;
  *min = d->min, *max = d->max;
  return true;
}
// A face-mesh model's faces are read into their native records when it arrives.
void modelPrepareCollisionMesh(MODEL*) {}

// gPrevMatrixBuffer picks the placement being built this frame, so the centre follows pushes
// already made. Without a definition the sphere sits at the object's origin.
xmathVector collisionSphereCentre(const LEVEL_OBJECT* o) {
  const SCENE_OBJECT* so = o ? o->sceneObject : nullptr;
  if (!so) return {0, 0, 0};
  const COLLISION_DEF* d = so->model ? collisionDefFind(so->model) : nullptr;
  const xmathVector c = d ? d->sphereCentre : xmathVector{0, 0, 0};
  xmathVector w;
  xmathTransformPoint(&so->placement[gPrevMatrixBuffer & 1], &c, &w);
  return w;
}
float collisionSphereRadius(const LEVEL_OBJECT* o) {
  const SCENE_OBJECT* so = o ? o->sceneObject : nullptr;
  if (!so || !so->model) return 0;
  const COLLISION_DEF* d = collisionDefFind(so->model);
  return d && d->sphereRadius > 0 ? d->sphereRadius : so->model->boundingRadius;
}

// ---- segments ----

int32_t collisionSegmentVsFaces(const xmathMatrix* matrix, int32_t transform, const FACE_SET* set, int32_t roomId,
                                const xmathVector* start, const xmathVector* end, int32_t doubleSided, int32_t nearest) {
  // The segment is taken into the mesh's space, narrowed down by box, then tested face by face.
  // With nearest set, the hit closest to the end is kept; without it, the first hit in stored
  // order ends the search. A return of 0 leaves the shared hit fields as an earlier query set
  // them.
  if (!set || !set->normals || !start || !end) return 0;
  const xmathMatrix& m = matrix ? *matrix : identity();
  const xmathVector t{m.m[12], m.m[13], m.m[14]};
  xmathVector s = sub(*start, t), e = sub(*end, t);
  // With transform 0 only the translation is taken off. Because record puts the hit through the
  // whole matrix, that mode suits a placement without rotation.
  if (transform) {
    xmathVector rs, re;
    xmathInverseRotateVector(&m, &s, &rs);
    xmathInverseRotateVector(&m, &e, &re);
    s = rs, e = re;
  }
  const xmathVector lo{std::min(s.x, e.x) - 0.01f, std::min(s.y, e.y) - 0.01f, std::min(s.z, e.z) - 0.01f};
  const xmathVector hi{std::max(s.x, e.x) + 0.01f, std::max(s.y, e.y) + 0.01f, std::max(s.z, e.z) + 0.01f};
  if (!boxesOverlap(lo, hi, set->min, set->max)) return 0;
  float best = 99999.9f;
  int32_t hits = 0;
  auto record = [&](const FACE& face, const xmathVector& p) {
    xmathTransformDirection(&m, &set->normal(face.normal), &gCollisionHitNormal);
    xmathTransformPoint(&m, &p, &gCollisionHitPoint);
    gCollisionHitFace = &face;
    gCollisionHitRoom = roomId;
  };
  for (const FACE_GROUP& g : set->groups) {
    if (!boxesOverlap(lo, hi, g.min, g.max)) continue;
    // A diagonal segment can miss a box that its own bounds overlap, hence this second, exact
    // check. It can change gCollisionBoxAxis even though no outputs are passed.
    if (!collisionSegmentVsBox(&s, &e, &g.min, &g.max, nullptr, nullptr, nullptr)) continue;
    size_t at = g.first;
    // runs holds lengths: with first 10 and runs 3 and 2, they cover entries 10 to 12 and 13 to 14
    // of faceIndex. Setting at to runEnd keeps the next run in step when the loop breaks off
    // early.
    for (uint16_t run : g.runs) {
      const size_t runEnd = at + run;
      for (size_t k = at; k < runEnd; ++k) {
        const FACE& face = set->faces[set->faceIndex[k]];
        const xmathVector& n = set->normal(face.normal);
        // da and db are signed distances from the plane, positive on the normal's side. A
        // one-sided test needs the start behind the face and the end on it or in front, so callers
        // start a probe beyond the wall and end it on the near side.
        const float da = dot(n, sub(s, face.v[0])), db = dot(n, sub(e, face.v[0]));
        const bool crosses = doubleSided ? !((da > 0 && db > 0) || (da < 0 && db < 0)) : (da < 0 && db >= 0);
        // The faces of a run share a plane: one that misses on its plane ends the run.
        if (!crosses) break;
        // With da = -1 and db = 3 the span is 4, so the crossing lies a quarter of the way from s
        // to e.
        const float span = std::fabs(da) + std::fabs(db);
        // A segment lying in the plane (both 0) is met at its start.
        const xmathVector p = span > 0 ? add(s, scale(sub(e, s), std::fabs(da) / span)) : s;
        // The edge normals point outwards, so a positive distance means outside. Edges 0 and 1 are
        // measured from corner 0 and edge 2 from corner 2; a point right on an edge still counts
        // as a hit.
        if (dot(sub(p, face.v[0]), set->normal(face.edge[0])) > 0 || dot(sub(p, face.v[0]), set->normal(face.edge[1])) > 0 ||
            dot(sub(p, face.v[2]), set->normal(face.edge[2])) > 0)
          continue;
        if (!nearest) {
          record(face, p);
          return 1;
        }
        const float d = xmathDistance(&p, &e);
        if (d <= best) {
          best = d;
          ++hits;
          record(face, p);
        }
      }
      at = runEnd;
    }
  }
  return hits ? 1 : 0;
}

// Answers 0 for a miss, 2 when the end is already inside, and 1 when the end lay outside and was
// cut back to the surface. For 1, the point is where the segment leaves the box on the end's side,
// not where it enters from the start.
int32_t collisionSegmentVsBox(const xmathVector* start, const xmathVector* end, const xmathVector* min,
                              const xmathVector* max, const xmathMatrix* matrix, xmathVector* point, xmathVector* normal) {
  xmathVector s = *start, e = *end;
  xmathMatrix inverse;
  if (matrix) {
    if (!xmathInverseMatrix(matrix, &inverse)) return 0;
    xmathTransformPoint(&inverse, start, &s);
    xmathTransformPoint(&inverse, end, &e);
  }
  const float lo[3] = {min->x, min->y, min->z}, hi[3] = {max->x, max->y, max->z};
  float a[3] = {s.x, s.y, s.z}, b[3] = {e.x, e.y, e.z};
  for (int k = 0; k < 3; ++k)
    if ((a[k] > hi[k] && b[k] > hi[k]) || (a[k] < lo[k] && b[k] < lo[k])) return 0;
  auto inside = [&](const float* p) {
    return p[0] >= lo[0] && p[0] <= hi[0] && p[1] >= lo[1] && p[1] <= hi[1] && p[2] >= lo[2] && p[2] <= hi[2];
  };
  // The end has crossed no side here, so the normal is the segment's direction and
  // gCollisionBoxAxis keeps its old value.
  if (inside(b)) {
    if (point) *point = *end;
    if (normal) {
      const xmathVector d = sub(*end, *start);
      xmathNormalizeVector(&d, normal);
    }
    return 2;
  }
  // Clip against x = max, x = min, y = max, y = min, z = max, z = min, moving the outside end.
  for (int k = 0; k < 3; ++k)
    for (int side = 0; side < 2; ++side) {
      const float plane = side == 0 ? hi[k] : lo[k];
      auto outside = [&](const float* p) { return side == 0 ? p[k] > plane : p[k] < plane; };
      // An end moves when it alone is outside this plane, so the divisor below cannot be zero. If
      // both are outside by now, neither moves and the inside test after the loops rejects the
      // segment.
      float* moved = outside(a) && !outside(b) ? a : outside(b) && !outside(a) ? b : nullptr;
      if (!moved) continue;
      const float* other = moved == a ? b : a;
      // With plane 2, moved at 5 and other at 1, t = (2 - 5) / (1 - 5) = 0.75. Coordinate k is
      // then set to the plane itself, because the face search below compares for equality.
      const float t = (plane - moved[k]) / (other[k] - moved[k]);
      for (int j = 0; j < 3; ++j) moved[j] = j == k ? plane : moved[j] + (other[j] - moved[j]) * t;
    }
  if (!inside(b)) return 0;
  static const xmathVector kNormals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
  int face = 0;
  // Faces are numbered axis * 2, plus 1 for the max side: y equal to hi[1] is face 3, normal (0,
  // 1, 0), axis 1. On an edge or corner the lower number wins.
  for (; face < 6; ++face) {
    const int k = face / 2;
    if (b[k] == (face % 2 == 0 ? lo[k] : hi[k])) break;
  }
  if (face == 6) face = 0;
  gCollisionBoxAxis = face / 2;
  const xmathVector local{b[0], b[1], b[2]};
  if (point) {
    if (matrix) xmathTransformPoint(matrix, &local, point);
    else *point = local;
  }
  if (normal) {
    if (matrix) xmathTransformDirection(matrix, &kNormals[face], normal);
    else *normal = kNormals[face];
  }
  return 1;
}

// Types 1 and 4 go to the volume test; other types are tested as boxes in the space of their
// bones, grown by radius. The first enabled bone that is hit ends the search, so a later bone may
// lie nearer.
int32_t collisionSegmentVsObject(const xmathVector* start, const xmathVector* end, LEVEL_OBJECT* o, xmathVector* point,
                                 xmathVector* normal, float radius) {
  SCENE_OBJECT* so = o ? o->sceneObject : nullptr;
  const COLLISION_DEF* d = so && so->model ? collisionDefFind(so->model) : nullptr;
  if (!d) return 0;
  if (d->type == 1 || d->type == 4) return volumeTestModel(so, start, end, point, normal, radius);
  const xmathMatrix* bones = so->boneMatrices[gPrevMatrixBuffer & 1];
  if (!bones) return 0;
  const size_t count = std::min(d->boneEnable.size(), d->boneBoxes.size() / 2);
  for (size_t i = 0; i < count && i < so->model->boneCount(); ++i) {
    if (!d->boneEnable[i]) continue;
    const xmathVector lo = sub(d->boneBoxes[2 * i], {radius, radius, radius});
    const xmathVector hi = add(d->boneBoxes[2 * i + 1], {radius, radius, radius});
    if (collisionSegmentVsBox(start, end, &lo, &hi, &bones[i], point, normal)) return 1;
  }
  return 0;
}

// ---- handrails and climbing ----

namespace {
// The objects the handrail checks ran for in the frame of the stamp: the per-object face-level
// check leaves them alone, so nothing is pushed along a handrail twice in a frame.
struct HandrailChecked {
  uint32_t frame = 0;
  std::vector<const LEVEL_OBJECT*> objects;
};
HandrailChecked& handrailChecked() {
  static HandrailChecked checked;
  if (checked.frame != gFrameCount) checked.frame = gFrameCount, checked.objects.clear();
  return checked;
}
}  // namespace

void collisionHandrailChecks(LEVEL_OBJECT* o, ROOM* room, const FACE_SET* handrails, int32_t count) {
  if (!o || !o->sceneObject || !room || !handrails) return;
  std::vector<const LEVEL_OBJECT*>& checked = handrailChecked().objects;
  // The object is entered before anything is tested, so one that stands still or is near no
  // handrail also counts as checked.
  if (std::find(checked.begin(), checked.end(), o) == checked.end()) checked.push_back(o);
  const xmathMatrix& now = o->sceneObject->placement[gPrevMatrixBuffer & 1];
  const xmathMatrix& before = o->sceneObject->placement[gMatrixBuffer & 1];
  const xmathVector ref{now.m[12], o->topHeight, now.m[14]};
  const FACE_SET* near[COLLISION_MAX_HANDRAIL_CHECKS];
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    const COLLISION_BOX box{handrails[i].min, handrails[i].max};
    if (!collisionBoxOverlapsSphere(&box, &ref, 1.2f)) continue;
    if (n == COLLISION_MAX_HANDRAIL_CHECKS) {
      plat_debug_printf("Too many handrail checks\n");
      break;
    }
    near[n++] = &handrails[i];
  }
  const float mx = now.m[12] - before.m[12], mz = now.m[14] - before.m[14];
  // Without horizontal movement there is no direction to probe in, and the division by length
  // below would be by zero.
  if (!n || (mx == 0 && mz == 0)) return;
  const float length = std::sqrt(mx * mx + mz * mz);
  const float fx = mx / length, fz = mz / length;  // the movement direction, the frame's z axis
  const xmathVector d{fx * 0.3f, 0, fz * 0.3f};
  static const float kPoints[3][3] = {{0, 0.008f, 0.32f}, {-0.3f, 0.008f, 0.32f}, {0.3f, 0.008f, 0.32f}};
  const xmathMatrix* roomPlacement = room->sceneObject ? &room->sceneObject->placement[gPrevMatrixBuffer & 1] : nullptr;
  for (int32_t h = 0; h < n; ++h)
    for (const auto& lp : kPoints) {
      // The frame's x axis is the movement direction turned a quarter to the right.
      const xmathVector p{now.m[12] + lp[0] * fz + lp[2] * fx, o->topHeight + lp[1], now.m[14] - lp[0] * fx + lp[2] * fz};
      // The probe starts 0.32 ahead of the object and ends 0.02 ahead, running back against the
      // movement as the one-sided face test needs. now is a reference, so a push from one probe
      // shifts the start of the next.
      const xmathVector q = sub(p, d);
      if (!collisionSegmentVsFaces(roomPlacement, 0, near[h], room->id, &p, &q, 0, 1)) continue;
      const xmathVector was{now.m[12], now.m[13], now.m[14]};
      // The push reads the hit point and normal that the segment test has just stored, so no other
      // query may come between them.
      collisionPushAlongFace(o->sceneObject, &p, &q, 0);
      const xmathMatrix& after = o->sceneObject->placement[gPrevMatrixBuffer & 1];
      if (after.m[12] != was.x || after.m[13] != was.y || after.m[14] != was.z)
        aiMoveNotifyCollision(o, room->sceneObject ? room->sceneObject->levelObject : nullptr, 0x800);
    }
}

// The handrails of the object's room for a character the collision pass has not checked this
// frame; the group and flag select nothing further (the game passes 0 for both).
void faceLevelCheckObject(LEVEL_OBJECT* o, int32_t roomId, int32_t, int32_t) {
  if (!o || !o->sceneObject || !(o->objClass == 0 || o->objClass == 3)) return;
  const std::vector<const LEVEL_OBJECT*>& checked = handrailChecked().objects;
  if (std::find(checked.begin(), checked.end(), o) != checked.end()) return;
  ROOM* room = roomGet(roomId);
  const NAVI_MESH* nm = room ? naviRoomMesh(room) : nullptr;
  if (nm && !nm->handrails.empty())
    collisionHandrailChecks(o, room, nm->handrails.data(), int32_t(nm->handrails.size()));
}

// An object qualifies when its top is at least 1.4 above the hero's origin, its box is 1.0 or more
// wide in x or z, and its bottom is within 0.25 of the hero's floor. If just the last condition
// fails, the object may be resting on another one, and the loop looks for that.
LEVEL_OBJECT* collisionFindClimbTarget(LEVEL_OBJECT* o) {
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  if (!o || !hero || !o->sceneObject || !hero->sceneObject || o->objClass == 0 || (o->stateFlags & 0x400) || o->kind == 14)
    return nullptr;
  xmathVector lo, hi;
  if (!o->sceneObject->model || !modelCollisionBox(o->sceneObject->model, &lo, &hi)) return nullptr;
  const xmathMatrix& om = o->sceneObject->placement[gPrevMatrixBuffer & 1];
  const xmathMatrix& hm = hero->sceneObject->placement[gPrevMatrixBuffer & 1];
  if (om.m[13] + hi.y < hm.m[13] + 1.4f) return nullptr;
  if (hi.x - lo.x < 1.0f && hi.z - lo.z < 1.0f) return nullptr;
  if (std::fabs(om.m[13] + lo.y - hero->floorHeight) <= 0.25f) return o;
  if (gHeroClimbTarget) return nullptr;
  ROOM* room = roomGet(o->sceneObject->room);
  if (!room) return nullptr;
  for (int32_t i = 0; i < room->objectCount; ++i) {
    LEVEL_OBJECT* other = room->objects[i];
    if (!other || other == o || !other->sceneObject) continue;
    const xmathMatrix& pm = other->sceneObject->placement[gPrevMatrixBuffer & 1];
    const float dx = pm.m[12] - om.m[12], dz = pm.m[14] - om.m[14];
    // 0.04 is 0.2 squared: the other object's origin must lie within 0.2 of this one's, seen from
    // above. The lower object is then the one returned.
    if (dx * dx + dz * dz >= 0.04f) continue;
    xmathVector olo, ohi;
    if (!other->sceneObject->model || !modelCollisionBox(other->sceneObject->model, &olo, &ohi)) continue;
    if (std::fabs(pm.m[13] + olo.y - hero->floorHeight) < 0.25f) return other;
  }
  return nullptr;
}

// The random low bits spread the delays of callers at like values: for d2 = 100, r & 7 gives 20 to
// 27. Up to 1 the answer is 0, so there is no wait.
int32_t collisionGetRecheckDelay(float d2) {
  const int32_t r = random_int_between(0, 0x7FFF);
  if (d2 > 200) return 30 + (r & 15);
  if (d2 > 128) return 20 + (r & 15);
  if (d2 > 64) return 20 + (r & 7);
  if (d2 > 8) return 12 + (r & 3);
  if (d2 > 4) return 5 + (r & 3);
  if (d2 > 2) return 4 + (r & 1);
  if (d2 > 1) return 1;
  return 0;
}

// ---- small tests ----

const COLLISION_SPHERE_RESULT* collisionPointInSphere(const LEVEL_OBJECT* o, const xmathVector* point, float extra) {
  COLLISION_SPHERE_RESULT& result = gWorldQuery.sphere;
  const xmathVector c = collisionSphereCentre(o);
  const float r = collisionSphereRadius(o) + extra;
  result.distanceSquared = xmathDistanceSquared(&c, point);
  // This is a difference of squares, not the squared gap: at distance 3 with radius 2 it is 9 - 4
  // = 5, though the gap is 1. The result is shared and lasts until the next call.
  result.beyondSquared = result.distanceSquared - r * r;
  result.inside = result.beyondSquared <= 0 ? 1 : 0;
  return &result;
}

bool collisionPointInBox(const COLLISION_BOX* b, const xmathVector* p) {
  return p->x >= b->min.x && p->x <= b->max.x && p->y >= b->min.y && p->y <= b->max.y && p->z >= b->min.z &&
         p->z <= b->max.z;
}

// The sphere is tested as its enclosing cube, so near a corner the answer can be true without
// contact: with radius 1, a centre 0.9 out from the corner on each axis is 1.56 away and still
// overlaps.
bool collisionBoxOverlapsSphere(const COLLISION_BOX* b, const xmathVector* c, float r) {
  return boxesOverlap(b->min, b->max, {c->x - r, c->y - r, c->z - r}, {c->x + r, c->y + r, c->z + r});
}

bool collisionBoxOverlapsSphere(const float box[6], const xmathVector& point, float r) {
  const COLLISION_BOX b{{box[0], box[1], box[2]}, {box[3], box[4], box[5]}};
  return collisionBoxOverlapsSphere(&b, &point, r);
}

// Each bit marks a side on which b sticks out of a, and 0 means b lies within a. If b passes just
// a's max x and min z, the answer is 1 + 32 = 33.
uint32_t collisionBoxOutcode(const COLLISION_BOX* a, const COLLISION_BOX* b) {
  uint32_t m = 0;
  if (b->max.x > a->max.x) m |= 1;
  if (b->min.x < a->min.x) m |= 2;
  if (b->max.y > a->max.y) m |= 4;
  if (b->min.y < a->min.y) m |= 8;
  if (b->max.z > a->max.z) m |= 16;
  if (b->min.z < a->min.z) m |= 32;
  return m;
}

bool collisionBoxNearRoom(const COLLISION_BOX* box, const ROOM* room, float radius) {
  if (!room || !room->data) return false;
  xmathVector lo = room->data->meshMin, hi = room->data->meshMax;
  // The navigation mesh's bounds replace those of the room data when there is one, but a room
  // without data is refused before this.
  if (const NAVI_MESH* m = naviRoomMesh(room)) lo = m->faces.min, hi = m->faces.max;
  lo = sub(lo, {radius, radius, radius});
  hi = add(hi, {radius, radius, radius});
  return boxesOverlap(box->min, box->max, lo, hi);
}
bool collisionBoxOverlapsRoom(const COLLISION_BOX* box, const ROOM* room) { return collisionBoxNearRoom(box, room, 0); }

bool collisionBoxesOverlap(const COLLISION_BOX* a, const COLLISION_BOX* b) { return boxesOverlap(a->min, a->max, b->min, b->max); }

void collisionSegmentBox(const xmathVector* a, const xmathVector* b, COLLISION_BOX* out, float margin) {
  out->min = {std::min(a->x, b->x) - margin, std::min(a->y, b->y) - margin, std::min(a->z, b->z) - margin};
  out->max = {std::max(a->x, b->x) + margin, std::max(a->y, b->y) + margin, std::max(a->z, b->z) + margin};
}
