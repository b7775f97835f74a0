// Bone collision between characters: capsule pairs by the region method over the parameter
// square, the contact list and the queries built on it, and the boss's knock-down.
#include "collision/bonecollide.h"

#include <cmath>
#include <cstdio>

#include "ai/SUPP.h"
#include "ai/Stateai.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/harek.h"
#include "ai/unistate.h"
#include "host/le.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "render/model.h"
#include "render/object.h"

// Finds which bones of two characters, or of one character and a loose capsule, overlap, and
// records the pairs in one shared list. A bone's capsule runs from its matrix's origin to a
// transformed end point; the pair test rejects by bounding boxes, then compares the closest points
// of the two segments with the summed radii. The list's count runs on from call to call, so a
// caller sets it to 0 before a fresh query; the segment query does so itself and discards earlier
// contacts. The knock-down works from character distances and leaves the list alone.
BONE_CONTACT_LIST gBoneContacts;

namespace {
constexpr uint32_t LO_FROZEN = 1u << 24;

xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
xmathVector along(const xmathVector& o, const xmathVector& d, float k) { return {o.x + d.x * k, o.y + d.y * k, o.z + d.z * k}; }
float clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
xmathVector origin(const xmathMatrix* m) { return {m->m[12], m->m[13], m->m[14]}; }

// The closest pair (s, t) of two segments P0 + s d1, Q0 + t d2 and the squared distance.
float closestPair(const xmathVector& p0, const xmathVector& d1, const xmathVector& q0, const xmathVector& d2, float* sOut,
                  float* tOut) {
  const xmathVector r = sub(p0, q0);
  const float a = dot(d1, d1), e = dot(d2, d2), b = dot(d1, d2), c = dot(d1, r), f = dot(d2, r);
  float s = 0, t = 0;
  // A squared length this small means a segment shrunk to a point. Dividing by it would blow up,
  // so a point keeps parameter 0 and the other segment, if it has length, takes the point's
  // projection.
  if (a <= 1e-12f && e <= 1e-12f) {
    s = t = 0;
  } else if (a <= 1e-12f) {
    t = clamp01(f / e);
  } else if (e <= 1e-12f) {
    s = clamp01(-c / a);
  } else {
    // Example: P0 (0,0,0), d1 (2,0,0), Q0 (1,1,0), d2 (0,3,0) give a = 4, e = 9, b = 0, c = -2, f
    // = -3, so s = 18/36 = 0.5 and t = -1/3. That t is pinned to 0, s is worked out again as 2/4 =
    // 0.5, and the squared distance is 1.
    const float denom = a * e - b * b;
    // Parallel segments: the endpoint cases decide, from A's origin.
    s = std::fabs(denom) < 1e-05f ? 0.0f : clamp01((b * f - c * e) / denom);
    t = (b * s + f) / e;
    // Once t is pinned to an end, the s found above no longer belongs to it, so s is projected
    // afresh from that end point.
    if (t < 0) {
      t = 0;
      s = clamp01(-c / a);
    } else if (t > 1) {
      t = 1;
      s = clamp01((b - c) / a);
    }
  }
  const xmathVector pa = along(p0, d1, s), pb = along(q0, d2, t), d = sub(pa, pb);
  *sOut = s;
  *tOut = t;
  return dot(d, d);
}

// A definition is handed out only when it has a capsule for every bone, which lets the loops below
// index capsules by bone number without a further check.
const COLLISION_DEF* characterDef(const SCENE_OBJECT* o) {
  if (!o || !o->model) return nullptr;
  const COLLISION_DEF* d = collisionDefFind(o->model);
  return d && !d->capsules.empty() && d->capsules.size() >= o->model->boneCount() ? d : nullptr;
}
const xmathMatrix* boneMatrix(const SCENE_OBJECT* o, uint32_t bone) {
  const xmathMatrix* m = o->boneMatrices[gMatrixBuffer & 1];
  return m ? &m[bone] : nullptr;
}
// The bones of the object's state definition that collide at all (every bone without one).
uint32_t collidableBones(const SCENE_OBJECT* o) {
  const LEVEL_OBJECT* l = o->levelObject;
  return l && l->ai && l->ai->stateDef ? l->ai->stateDef->boneCollisionMask : 0xFFFFFFFFu;
}
// With 18 counted, a contact goes to slot 18 and the count becomes 19; from then on each new one
// overwrites slot 19, so the array is never overrun and loops up to count never see it.
void append(const BONE_CONTACT& c) {
  // Overflow beyond the counted contacts lands in the spare slot and is not counted.
  gBoneContacts.contacts[gBoneContacts.count < BONE_CONTACT_MAX ? gBoneContacts.count : BONE_CONTACT_MAX] = c;
  if (gBoneContacts.count < BONE_CONTACT_MAX) ++gBoneContacts.count;
}
}  // namespace

// Ids are used as bit sets against the masks, so the 0 given for a missing id or a bone out of
// range keeps that bone out of collisionBonesTouch.
uint32_t collisionBoneId(const MODEL* model, uint32_t bone) {
  if (!model || bone >= model->boneCount()) return 0;
  const uint8_t* ids = modelBoneArray(model, MODEL_OFF_BONE_IDS, 4);
  return ids ? le::u32(ids + 4 * bone) : 0;
}

bool collisionCapsulesTouch(const COLLISION_CAPSULE* a, const xmathMatrix* ma, const COLLISION_CAPSULE* b,
                            const xmathMatrix* mb, xmathVector* pointA, xmathVector* pointB, float* sOut, float* tOut) {
  const float r = a->radius + b->radius;
  const xmathVector a0 = origin(ma), b0 = origin(mb);
  xmathVector a1, b1;
  xmathTransformPoint(ma, &a->end, &a1);
  xmathTransformPoint(mb, &b->end, &b1);
  const float pa0[3] = {a0.x, a0.y, a0.z}, pa1[3] = {a1.x, a1.y, a1.z};
  const float pb0[3] = {b0.x, b0.y, b0.z}, pb1[3] = {b1.x, b1.y, b1.z};
  for (int k = 0; k < 3; ++k) {
    const float loA = std::fmin(pa0[k], pa1[k]), hiA = std::fmax(pa0[k], pa1[k]);
    const float loB = std::fmin(pb0[k], pb1[k]), hiB = std::fmax(pb0[k], pb1[k]);
    // On one axis, a gap wider than both radii together already rules out contact: with r = 0.5,
    // loA = 2 and hiB = 1.4 the gap is 0.6, and the costlier segment test is skipped.
    if (loA - hiB > r || loB - hiA > r) return false;
  }
  const xmathVector d1 = sub(a1, a0), d2 = sub(b1, b0);
  float s, t;
  const float dist2 = closestPair(a0, d1, b0, d2, &s, &t);
  // The comparison is strict, so capsules that just touch do not count. The outputs are written
  // only past this point; on a miss they keep what the caller had in them.
  if (!(r * r > dist2)) return false;
  if (pointA) *pointA = along(a0, d1, s);
  if (pointB) *pointB = along(b0, d2, t);
  if (sOut) *sOut = s;
  if (tOut) *tOut = t;
  return true;
}

// These checks must stay in step with characterDef: a null answer here means that function finds a
// definition, and a message means it finds none.
const char* collisionBonesModelFault(const SCENE_OBJECT* o) {
  if (!o || !o->model) return "No model!";
  const COLLISION_DEF* d = collisionDefFind(o->model);
  if (!d) return "No collision def for this model!";
  if (d->capsules.empty() || d->capsules.size() < o->model->boneCount()) return "No character collision def for this model!";
  return nullptr;
}

bool collisionBonesCheckCharacter(const LEVEL_OBJECT* c) {
  const char* fault = collisionBonesModelFault(c ? c->sceneObject : nullptr);
  if (fault) plat_debug_printf("%s\n", fault);
  return fault == nullptr;
}

int32_t collisionBonesTouch(SCENE_OBJECT* a, SCENE_OBJECT* b, uint32_t maskA, uint32_t maskB) {
  // A model without capsules was reported at the character's creation and joins no test.
  const COLLISION_DEF* da = characterDef(a);
  const COLLISION_DEF* db = characterDef(b);
  // Early exits answer the running count, not 0, so contacts appended by earlier calls are still
  // reported.
  if (!da || !db || (!maskA && !maskB)) return gBoneContacts.count;
  if (!a->boneMatrices[gMatrixBuffer & 1] || !b->boneMatrices[gMatrixBuffer & 1]) return gBoneContacts.count;
  const uint32_t colA = collidableBones(a), colB = collidableBones(b);
  const uint32_t na = a->model->boneCount(), nb = b->model->boneCount();
  for (uint32_t i = 0; i < na; ++i) {
    const uint32_t idA = collisionBoneId(a->model, i);
    // With maskA = 4 and maskB = 0, a bone of a needs bit 4 while any collidable bone of b may
    // meet it. With both masks set, the mask test passes every bone and the roles below tell which
    // ones were in their mask.
    if (!(idA & colA) || !((idA & maskA) || maskB)) continue;
    const COLLISION_CAPSULE& ca = da->capsules[i];
    if (!(ca.radius > 0)) continue;
    for (uint32_t j = 0; j < nb; ++j) {
      const uint32_t idB = collisionBoneId(b->model, j);
      if (!(idB & colB) || !((idB & maskB) || maskA)) continue;
      const COLLISION_CAPSULE& cb = db->capsules[j];
      if (!(cb.radius > 0)) continue;
      BONE_CONTACT c;
      if (!collisionCapsulesTouch(&ca, boneMatrix(a, i), &cb, boneMatrix(b, j), &c.pointA, &c.pointB, nullptr, &c.t))
        continue;
      c.sceneA = a;
      c.sceneB = b;
      c.roleA = (idA & maskA) ? 1 : 2;
      c.roleB = (idB & maskB) ? 1 : 2;
      c.boneA = uint16_t(i);
      c.boneB = uint16_t(j);
      append(c);
    }
  }
  return gBoneContacts.count;
}

// The bone goes in as the first capsule and the caller's as the second, so boneA and pointA
// describe the bone and t runs along the caller's capsule. The collidable mask of the state
// definition is not consulted here.
int32_t collisionCapsuleVsBones(SCENE_OBJECT* o, const COLLISION_CAPSULE* capsule, const xmathMatrix* matrix) {
  const COLLISION_DEF* d = characterDef(o);
  if (!d || !o->boneMatrices[gMatrixBuffer & 1]) return gBoneContacts.count;
  const uint32_t n = o->model->boneCount();
  for (uint32_t i = 0; i < n; ++i) {
    const COLLISION_CAPSULE& c = d->capsules[i];
    if (!(c.radius > 0)) continue;
    BONE_CONTACT k;
    if (!collisionCapsulesTouch(&c, boneMatrix(o, i), capsule, matrix, &k.pointA, &k.pointB, nullptr, &k.t)) continue;
    k.sceneA = o;
    k.roleA = k.roleB = 2;
    k.boneA = uint16_t(i);
    append(k);
  }
  return gBoneContacts.count;
}

int32_t collisionSegmentVsBones(const xmathVector* start, const xmathVector* end, LEVEL_OBJECT* object, float radius,
                                BONE_SEGMENT_HIT* hit) {
  if (!object || !object->sceneObject) return 0;
  COLLISION_CAPSULE shot;
  // The shot is laid out backwards: its origin sits at end and its tip at start, so t is 0 at end
  // and 1 at start. For a shot from x = 0 to x = 10, a contact at x = 8 has t = 0.2.
  shot.end = sub(*start, *end);
  shot.radius = radius;
  xmathMatrix m;
  xmathTranslationMatrix(&m, end->x, end->y, end->z);
  gBoneContacts.count = 0;
  if (!collisionCapsuleVsBones(object->sceneObject, &shot, &m)) return 0;
  const BONE_CONTACT* best = &gBoneContacts.contacts[0];
  // The smallest t is the contact nearest the segment's end; on equal values the bone found first
  // stays.
  for (int32_t i = 1; i < gBoneContacts.count; ++i)
    if (gBoneContacts.contacts[i].t < best->t) best = &gBoneContacts.contacts[i];
  if (hit) {
    hit->bone = best->boneA;
    hit->point = best->pointA;
    const xmathVector d = sub(*end, *start);
    const float len = std::sqrt(dot(d, d));
    // A segment of no length has no direction, so the zero vector is given instead of dividing by
    // 0.
    hit->direction = len > 0 ? xmathVector{d.x / len, d.y / len, d.z / len} : xmathVector{0, 0, 0};
  }
  return 1;
}

int32_t collisionSegmentVsBones(const xmathVector* start, const xmathVector* end, LEVEL_OBJECT* object, float radius,
                                int32_t* outBone) {
  BONE_SEGMENT_HIT hit;
  if (!collisionSegmentVsBones(start, end, object, radius, &hit)) return 0;
  if (outBone) *outBone = hit.bone;
  return 1;
}

bool collisionKnockDownNearest(LEVEL_OBJECT* from) {
  LEVEL_OBJECT* best = nullptr;
  // The limit doubles as the best distance so far. A first candidate at exactly 2.0 still
  // qualifies, and of two at the same distance the earlier in the character list is kept.
  float bestDistance = 2.0f;
  for (int32_t i = 0; i < gCharacterCount; ++i) {
    LEVEL_OBJECT* c = gCharacterList[i];
    if (!c || c == from || !c->ai) continue;
    if (c != gPlayerLevelObject && !stateAiIsSoldier(c)) continue;
    if (c->grabLink || (c->flags & LO_FROZEN)) continue;
    if (c->ai->currentState && (c->ai->currentState->stateFlags & 1)) continue;
    const float d = suppApproxDistance(from, c);
    if (d > bestDistance) continue;
    if (!best || d < bestDistance) best = c, bestDistance = d;
  }
  if (!best) return false;
  // The hero and the soldiers run on different state machines, so each falls through its own call.
  if (best == gPlayerLevelObject)
    harekForceState(best, &harekCollapse);
  else
    controlStateSet(best, &uniDeathFall, 0);
  return true;
}
