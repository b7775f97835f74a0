// The hero's wall hug: finding a wall just ahead of him among the navigation mesh's borders (or
// a climb target's box), keeping him at a fixed distance from it as he moves, following its
// normal as it turns, marking the sides where he cannot go on along it, and noticing when he has
// walked past its end.
#include <cmath>

#include "ai/ai.h"
#include "ai/height.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/room.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "level/levelobj.h"
#include "render/model.h"
#include "render/object.h"

WALL_HUG_STATE gVolumeContact;

namespace {
constexpr float kHoldDistance = 0.34f, kSideReach = 0.6f, kMaxCorrection = 0.015f, kEndReach = 0.65f;

xmathVector add(const xmathVector& a, const xmathVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xmathVector scale(const xmathVector& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float flatDistance(const xmathVector& a, const xmathVector& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}
xmathMatrix& building(LEVEL_OBJECT* o) { return o->sceneObject->placement[gPrevMatrixBuffer & 1]; }
const xmathMatrix& finished(const LEVEL_OBJECT* o) { return o->sceneObject->placement[gMatrixBuffer & 1]; }
xmathVector translation(const xmathMatrix& m) { return {m.m[12], m.m[13], m.m[14]}; }
ROOM* roomOf(const LEVEL_OBJECT* o) { return roomGet(o->sceneObject->room); }
bool blockedAndValid(const FLOOR_WALK_RESULT& r) { return r.reached && (r.blockWord & FLOOR_WALK_BLOCK_FIELD); }
bool clear(const FLOOR_WALK_RESULT& r) { return r.reached && !(r.blockWord & FLOOR_WALK_BLOCK_FIELD); }
// A wall normal the hug can follow: a finite one with a horizontal part.
bool usableNormal(const xmathVector& n) {
  return std::isfinite(n.x) && std::isfinite(n.z) && n.x * n.x + n.z * n.z > 1e-8f;
}

// The climb target's box from the walk's end back to its start, both raised by 0.8.
void climbTargetTest(const xmathVector& from, const xmathVector& end, FLOOR_WALK_RESULT* r) {
  LEVEL_OBJECT* target = gHeroClimbTarget;
  if (!target || !target->sceneObject || !target->sceneObject->model) return;
  xmathVector lo, hi;
  if (!modelCollisionBox(target->sceneObject->model, &lo, &hi)) return;
  const xmathVector a{end.x, end.y + 0.8f, end.z}, b{from.x, from.y + 0.8f, from.z};
  xmathVector point, normal;
  const int32_t hit = collisionSegmentVsBox(&a, &b, &lo, &hi, &target->sceneObject->placement[gMatrixBuffer & 1],
                                            &point, &normal);
  r->blockWord = (r->blockWord & ~FLOOR_WALK_BLOCK_FIELD) | ((uint32_t(hit) << 15) & FLOOR_WALK_BLOCK_FIELD);
  if (hit) {
    r->end = {point.x, end.y, point.z};
    r->wallNormal = {normal.x, 0, normal.z};
  }
}

// The hug's own walk: from the hero's height to a point, no direction, no height tracking.
FLOOR_WALK_RESULT walk(LEVEL_OBJECT* o, NAVI_TRIANGLE* triangle, const xmathVector& from, const xmathVector& to,
                       int32_t plainMode, xmathVector* end) {
  FLOOR_WALK_RESULT r;
  xmathVector e = to;
  collisionWallWalk(o, &r, roomOf(o), triangle, &from, &e, nullptr, plainMode, 0);
  // A climb target's hit moves the end to the box face.
  if ((r.blockWord & FLOOR_WALK_BLOCK_FIELD) && gHeroClimbTarget && (r.end.x != 0 || r.end.z != 0)) e = {r.end.x, e.y, r.end.z};
  if (end) *end = e;
  return r;
}
}  // namespace

void collisionWallWalk(LEVEL_OBJECT*, FLOOR_WALK_RESULT* r, ROOM* room, NAVI_TRIANGLE* triangle, const xmathVector* from,
                       xmathVector* to, const xmathVector* direction, int32_t plainMode, int32_t trackHeights) {
  if (!r || !from || !to) return;
  r->end = {0, 0, 0};
  if (triangle) {
    clip_to_floor(r, room, triangle, from, to, direction, plainMode, trackHeights);
  } else {
    r->reached = 0;
    r->blockWord &= ~FLOOR_WALK_CLEARED;
  }
  if (!triangle || (r->blockWord & FLOOR_WALK_FLAGGED)) r->reached = 0;
  climbTargetTest(*from, *to, r);
}

FLOOR_WALK_RESULT* collisionWallWalkPoint(LEVEL_OBJECT*, SCENE_OBJECT* so, const xmathVector* point,
                                          NAVI_TRIANGLE* triangle) {
  static FLOOR_WALK_RESULT none;
  FLOOR_WALK_RESULT* r = &none;
  if (triangle) {
    r = heightClipPointToFloor(nullptr, so, point, triangle);
  } else {
    none = FLOOR_WALK_RESULT{};
  }
  const SCENE_OBJECT* hero = so ? so : gPlayerSceneObject;
  if (point && hero) climbTargetTest(translation(hero->placement[gPrevMatrixBuffer & 1]), *point, r);
  return r;
}

bool collisionWallHugSetTangent(const xmathVector* n) {
  if (!n || !usableNormal(*n)) return false;
  // normal x (0, 1, 0) = (-nz, 0, nx), already horizontal.
  const float len = std::sqrt(n->x * n->x + n->z * n->z);
  gVolumeContact.tangent = {-n->z / len, 0, n->x / len};
  return true;
}

bool collisionWallHugCheck(LEVEL_OBJECT* o, const xmathVector* normal, float depth, xmathVector* out) {
  if (!o || !o->sceneObject || !normal || !usableNormal(*normal)) return false;
  WALL_HUG_STATE& w = gVolumeContact;
  const xmathVector at = translation(building(o));
  // The side the wall must go on along: the way he faces when he faces along it (a shuffle),
  // else the way his head leans; neither (his back square to the wall) takes the tangent.
  xmathVector side = w.tangent;
  const xmathMatrix& facing = building(o);
  float lean = facing.m[8] * side.x + facing.m[10] * side.z;
  if (std::fabs(lean) < 0.1f) {
    xmathVector head = at;
    if (o->sceneObject->model && modelFindBoneIndex(o->sceneObject->model, 0x4000) >= 0 &&
        o->sceneObject->boneMatrices[0])
      objectGetBonePosition(o->sceneObject, &head, 0x4000, 0, 0);
    lean = (head.x - at.x) * side.x + (head.z - at.z) * side.z;
  }
  if (lean < -0.01f) side = scale(side, -1);
  const xmathVector sidePoint = add(at, scale(side, kSideReach));
  xmathVector reached;
  const FLOOR_WALK_RESULT across = walk(o, o->floor, at, sidePoint, 0, &reached);
  if (!clear(across)) return false;
  const FLOOR_WALK_RESULT back = walk(o, across.endTriangle, reached, sub(reached, scale(*normal, depth)), 0, nullptr);
  if (!blockedAndValid(back)) return false;
  if (out) *out = *normal;
  w.heading = std::atan2(-normal->x, -normal->z);
  return true;
}

void collisionWallHugSides(LEVEL_OBJECT* o, float reach) {
  if (!o || !o->sceneObject) return;
  WALL_HUG_STATE& w = gVolumeContact;
  const xmathVector at = translation(finished(o));
  const xmathVector points[2] = {at, add(at, scale(w.normal, 0.2f))};
  for (const xmathVector& p : points)
    for (int sign = 1; sign >= -1; sign -= 2) {
      xmathVector reached;
      const FLOOR_WALK_RESULT first = walk(o, o->floor, at, p, 1, &reached);
      bool stopped = !clear(first);
      if (!stopped) {
        const FLOOR_WALK_RESULT along =
            walk(o, first.endTriangle, reached, add(reached, scale(w.tangent, reach * float(sign))), 1, nullptr);
        stopped = !clear(along);
      }
      if (stopped) w.flags |= sign > 0 ? WALL_HUG_END_ALONG : WALL_HUG_END_AGAINST;
    }
}

bool collisionWallHugStart(LEVEL_OBJECT* o) {
  WALL_HUG_STATE& w = gVolumeContact;
  w = WALL_HUG_STATE{};
  if (!o || !o->sceneObject) return false;
  const bool climbTarget = gHeroClimbTarget != nullptr;
  if (o->typeFlags & (1u << 27)) return false;
  if (finished(o).m[13] > o->floorHeight + 0.3f) return false;
  if (!(o->flags & (1u << 11)) && !climbTarget) return false;
  if (!(o->worldFlags & (1u << 4)) && !climbTarget) return false;
  if (o->floorContactObject) return false;
  const xmathMatrix& m = building(o);
  const xmathVector at = translation(m);
  // The facing this frame: the placement's z axis, flattened.
  xmathVector ahead{m.m[8], 0, m.m[10]};
  const float len = std::sqrt(ahead.x * ahead.x + ahead.z * ahead.z);
  if (!(len > 1e-6f)) return false;
  ahead = scale(ahead, 0.5f / len);
  xmathVector reached;
  const FLOOR_WALK_RESULT r = walk(o, o->floor, at, add(at, ahead), 0, &reached);
  if (!(r.blockWord & FLOOR_WALK_BLOCK_FIELD)) return false;
  // A blocking edge without a horizontal normal gives no wall to hug.
  if (!collisionWallHugSetTangent(&r.wallNormal)) return false;
  w.distance = flatDistance(at, reached);
  w.normal = r.wallNormal;
  if (!collisionWallHugCheck(o, &w.normal, w.distance + 0.2f, nullptr)) return false;
  w.distance = kHoldDistance;
  w.flags &= ~WALL_HUG_LOST;
  w.startHeading = w.heading;
  return true;
}

bool collisionWallHugUpdate(LEVEL_OBJECT* o) {
  WALL_HUG_STATE& w = gVolumeContact;
  if (!o || !o->sceneObject) return false;
  w.time += gFrameTime;
  w.flags &= ~(WALL_HUG_END_AGAINST | WALL_HUG_END_ALONG);
  const float depth = w.distance + 0.2f;
  xmathMatrix& m = building(o);
  const xmathVector at = translation(m);
  xmathVector reached;
  const FLOOR_WALK_RESULT r = walk(o, o->floor, at, sub(at, scale(w.normal, depth)), 0, &reached);
  if (blockedAndValid(r) && usableNormal(r.wallNormal)) {
    float gap = w.distance - flatDistance(at, reached);
    gap = gap < -kMaxCorrection ? -kMaxCorrection : gap > kMaxCorrection ? kMaxCorrection : gap;
    const xmathVector normal = r.wallNormal;
    collisionWallHugSetTangent(&normal);
    collisionWallHugSides(o, kEndReach);
    if (collisionWallHugCheck(o, &normal, depth, nullptr)) {
      m.m[12] += normal.x * gap;
      m.m[14] += normal.z * gap;
      o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
      w.flags &= ~WALL_HUG_LOST;
      w.normal = normal;
      if (o->ai) o->ai->wallNormal = normal;
      w.startHeading = w.heading;
      return true;
    }
  }
  // Past the wall's end (or no wall behind him): back where he stood last frame.
  const xmathMatrix& was = finished(o);
  m.m[12] = was.m[12], m.m[14] = was.m[14];
  o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
  w.flags |= WALL_HUG_LOST;
  return false;
}
