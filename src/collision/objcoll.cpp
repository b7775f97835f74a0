// Characters against objects: the cylinder against bone boxes seen from above, the hero's
// contacts and their push, the hero's step circle, and the destructive body sweep.
#include "collision/objcoll.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/ai.h"
#include "ai/circlepush.h"
#include "ai/controlstate.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/navineeds.h"
#include "collision/room.h"
#include "collision/roomneeds.h"
#include "collision/volume.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "level/levelobj.h"
#include "render/model.h"
#include "render/object.h"

// Measures how near a character comes to an object's bone boxes and moves it out of them.
// collisionCharacterVsObjectBoxes takes the character as an upright cylinder and splits the test
// of a box into a height gap and a circle against a rectangle. collisionCircleVsRect leaves its
// contact in gCollisionRectContact, to be read before the next call overwrites it. The hero's
// contacts gather in sContacts and are pushed out at once, and the push of the deepest box goes to
// collSystem.push. The body sweep works apart from this, with level segments towards the
// character's bones.
COLLISION_RECT_CONTACT gCollisionRectContact;

namespace {
// World-space pairs from the current test. A point is where the character's centre should come to
// rest, not where the surfaces touch.
struct ContactList {
  int32_t count = 0;
  xmathVector points[COLLISION_MAX_OBJECT_CONTACTS];
  xmathVector normals[COLLISION_MAX_OBJECT_CONTACTS];
};
ContactList sContacts;
// Zeroed at the start of a test and set near its end, so a test that returns early reports no
// contacts.
int32_t sLastContactCount = 0;

const xmathMatrix& building(const LEVEL_OBJECT* o) { return o->sceneObject->placement[gPrevMatrixBuffer & 1]; }
const xmathMatrix& finished(const LEVEL_OBJECT* o) { return o->sceneObject->placement[gMatrixBuffer & 1]; }
xmathVector translation(const xmathMatrix& m) { return {m.m[12], m.m[13], m.m[14]}; }
xmathVector sub(const xmathVector& a, const xmathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(const xmathVector& a, const xmathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
xmathVector movement(const LEVEL_OBJECT* o) { return sub(translation(building(o)), translation(finished(o))); }
bool outOfCollision(const LEVEL_OBJECT* o) { return !o || (o->linkWord & LOBJ_LINK_DESTROYED); }
bool isCharacter(const LEVEL_OBJECT* o) { return o && (o->objClass == 0 || o->objClass == 3); }
xmathVector axis(const xmathMatrix& m, int k) { return {m.m[k * 4], m.m[k * 4 + 1], m.m[k * 4 + 2]}; }
// A world point in a rigid frame.
xmathVector intoFrame(const xmathMatrix& m, const xmathVector& p) {
  const xmathVector d = sub(p, translation(m));
  return {dot(d, axis(m, 0)), dot(d, axis(m, 1)), dot(d, axis(m, 2))};
}
xmathVector outOfFrame(const xmathMatrix& m, const xmathVector& l) {
  return {m.m[12] + l.x * m.m[0] + l.y * m.m[4] + l.z * m.m[8], m.m[13] + l.x * m.m[1] + l.y * m.m[5] + l.z * m.m[9],
          m.m[14] + l.x * m.m[2] + l.y * m.m[6] + l.z * m.m[10]};
}
// For directions, which must not pick up the frame's translation.
xmathVector turnOutOfFrame(const xmathMatrix& m, const xmathVector& l) {
  return {l.x * m.m[0] + l.y * m.m[4] + l.z * m.m[8], l.x * m.m[1] + l.y * m.m[5] + l.z * m.m[9],
          l.x * m.m[2] + l.y * m.m[6] + l.z * m.m[10]};
}
float component(const xmathVector& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }
void setComponent(xmathVector& v, int k, float f) { (k == 0 ? v.x : k == 1 ? v.y : v.z) = f; }
// The height of a character for the test: 2.0 for a model with flag 0x20000, else its bone box's.
float characterHeight(const LEVEL_OBJECT* c) {
  const SCENE_OBJECT* so = c->sceneObject;
  if (so->model && (so->model->flags & MODEL_FLAG_BOUNDS)) return 2.0f;
  if (so->bounds) return so->bounds[5] - so->bounds[1];
  const COLLISION_DEF* d = so->model ? collisionDefFind(so->model) : nullptr;
  // With neither bounds nor a definition the height is 0 and the cylinder is a flat disc.
  return d ? d->max.y - d->min.y : 0.0f;
}
// A placed object whose class record names an explosion (the word at 60).
bool explodes(const LEVEL_OBJECT* o) {
  // memcpy reads the word from the raw record without asking for alignment. classDef must not be
  // null; the caller checks it.
  uint32_t w = 0;
  std::memcpy(&w, static_cast<const uint8_t*>(o->classDef) + 60, sizeof w);
  return w != 0;
}
void moveHorizontally(LEVEL_OBJECT* o, float x, float z) {
  xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer & 1];
  m.m[12] += x, m.m[14] += z;
  o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
}
}  // namespace

int32_t collisionObjectContactCount() { return sLastContactCount; }

// The ends a and b may come in either order. The result is positive for a gap and negative for an
// overlap, measured by the shorter way out. With base 0 and top 2, a box from 0 to 0.3 gives up -2
// and down -0.3, so signedGap is 0.3 and the box is at the feet; one from 1.8 to 3 gives signedGap
// -0.2 and is at the head.
float collisionVerticalGap(float a, float b, float base, float top, float* signedGap, int32_t* where) {
  const float lo = std::min(a, b), hi = std::max(a, b);
  const float up = lo - top, down = base - hi;
  if (up > 0) {
    *where = 2, *signedGap = up;
    return up;
  }
  if (down > 0) {
    *where = 0, *signedGap = -down;
    return down;
  }
  *where = 1;
  if (up < down) {
    *signedGap = -down;
    return down;
  }
  *signedGap = up;
  return up;
}

// Picks the side by where the circle was, so one that has moved into the rectangle goes back out
// the way it came. The result is negative on overlap, and the push is to be subtracted from the
// position: with minU 2, r 0.5, the old point to the left and nowU 1.8, pen is 0.3, the result
// -0.3 and the centre belongs at 1.5.
float collisionCircleVsRect(float minU, float maxU, float minV, float maxV, float nowU, float nowV, float oldU,
                            float oldV, float r, float* pushU, float* pushV) {
  COLLISION_RECT_CONTACT& c = gCollisionRectContact;
  *pushU = *pushV = 0;
  const int su = oldU < minU ? -1 : oldU > maxU ? 1 : 0;
  const int sv = oldV < minV ? -1 : oldV > maxV ? 1 : 0;
  if (su != 0 && sv != 0) {
    const float ku = su < 0 ? minU : maxU, kv = sv < 0 ? minV : maxV;
    const float du = nowU - ku, dv = nowV - kv;
    const float d = std::sqrt(du * du + dv * dv);
    if (d > 0) {
      // The normal is not of unit length at a corner; collisionPushOutOfContacts scales it.
      c = {ku + du / d * r, kv + dv / d * r, du, dv};
      *pushU = du / d * (d - r), *pushV = dv / d * (d - r);
      return d - r;
    }
    // On the corner itself there is no direction to it: the side rule of the U side holds.
  }
  if (su != 0) {
    const float pen = su < 0 ? nowU + r - minU : nowU - r - maxU;
    c = {su < 0 ? minU - r : maxU + r, nowV, float(su), 0};
    *pushU = pen;
    return su < 0 ? -pen : pen;
  }
  if (sv != 0) {
    const float pen = sv < 0 ? nowV + r - minV : nowV - r - maxV;
    c = {nowU, sv < 0 ? minV - r : maxV + r, 0, float(sv)};
    *pushV = pen;
    return sv < 0 ? -pen : pen;
  }
  // Inside: out through the side nearest the now point (later sides win ties).
  const float dist[4] = {maxU - nowU, nowU - minU, maxV - nowV, nowV - minV};
  int best = 0;
  for (int k = 1; k < 4; ++k)
    if (dist[k] <= dist[best]) best = k;
  // p covers the way to the side and the radius beyond it. In a rectangle 0 to 4 by 0 to 2, the
  // point (3.5, 1) with r 0.5 is nearest to maxU, p is 1 and the centre belongs at 4.5.
  const float p = dist[best] + r;
  switch (best) {
    case 0: *pushU = -p, c = {maxU + r, nowV, 1, 0}; break;
    case 1: *pushU = p, c = {minU - r, nowV, -1, 0}; break;
    case 2: *pushV = -p, c = {nowU, maxV + r, 0, 1}; break;
    default: *pushV = p, c = {nowU, minV - r, 0, -1}; break;
  }
  return -p;
}

// The query runs once per frame for the player, and later calls in that frame get the cached
// distance. A failed query and other characters give 0.
float collisionHeroStepRadius(LEVEL_OBJECT* c) {
  static uint32_t frame = 0xFFFFFFFFu;
  static float cached = 0;
  if (!c || c != gPlayerLevelObject) return 0.0f;
  if (frame != gFrameCount) {
    frame = gFrameCount;
    float distance = 0;
    cached = circlePushQuery(c, 0.6f, &distance) ? distance : 0.0f;
  }
  return cached;
}

// Moves the character onto the plane of one contact after another. The position is read anew for
// each, so a second contact adds just what the first push left. With a point at x 4.5, the normal
// (1, 0, 0) and the character at 3.5, depth is 1 and it lands on 4.5. The contact is reported
// once, pushed or not.
int32_t collisionPushOutOfContacts(LEVEL_OBJECT* c, LEVEL_OBJECT* o, const xmathVector* points,
                                   const xmathVector* normals, const xmathVector*, float, int32_t count) {
  // Objects with this flag report the contact without pushing, so the room needs no update.
  if (o->flags & 0x20000000u) {
    collisionOnContact(c, o, nullptr, count > 0 ? &normals[0] : nullptr);
    return 0;
  }
  int32_t pushed = 0;
  for (int32_t i = 0; i < count; ++i) {
    xmathVector n{normals[i].x, 0, normals[i].z};
    const float l = std::sqrt(n.x * n.x + n.z * n.z);
    if (!(l > 0)) continue;
    n.x /= l, n.z /= l;
    const xmathVector p = translation(building(c));
    const float depth = dot(points[i], n) - dot(n, p);
    if (!(depth >= 0)) continue;
    moveHorizontally(c, n.x * depth, n.z * depth);
    c->stateFlags |= 0x100000u;
    if (!pushed) collisionOnContact(c, o, nullptr, &n);
    pushed = 1;
  }
  if (!pushed) collisionOnContact(c, o, nullptr, count > 0 ? &normals[0] : nullptr);
  const xmathVector at = translation(building(c));
  collisionUpdateObjectRoom(c, &at);
  return pushed;
}

// Returns the smallest distance to an enabled box, negative for a penetration, or maxClearance
// when there is nothing to test. Once the hero's contacts have been handled here it returns 0, so
// no penetration is passed on to the caller.
float collisionCharacterVsObjectBoxes(LEVEL_OBJECT* c, LEVEL_OBJECT* o) {
  float best = collSystem.maxClearance;
  sContacts.count = 0;
  sLastContactCount = 0;
  if (!c || !o || !c->sceneObject || !o->sceneObject) return best;
  SCENE_OBJECT* so = o->sceneObject;
  const COLLISION_DEF* def = so->model ? collisionDefFind(so->model) : nullptr;
  const xmathMatrix* bones = so->boneMatrices[gMatrixBuffer & 1];
  if (!def || !bones) return best;
  const xmathVector cMove = movement(c), oMove = movement(o);
  const float allowedDrop = -(std::fabs(cMove.y) + std::fabs(oMove.y));
  const bool hero = c == gPlayerLevelObject;
  const float r = hero && harekIsHidden() ? c->radius + 0.1f
                                          : (c->ai ? c->ai->pushRadius : 1.0f) + COLLISION_EXTRA_OBJECT_RADIUS;
  const float h = characterHeight(c);
  xmathVector now = translation(building(c)), old = translation(finished(c));
  now.y = std::max(now.y, c->topHeight);
  old.y = std::max(old.y, c->topHeight);
  const float base = now.y;
  const float moved = std::sqrt(dot(cMove, cMove));
  bool fromPush = false;
  xmathVector bestPush{0, 0, 0};
  const size_t count = std::min({def->boneEnable.size(), def->boneBoxes.size() / 2, size_t(so->model->boneCount())});
  for (size_t i = 0; i < count; ++i) {
    if (!def->boneEnable[i]) continue;
    xmathMatrix m = bones[i];
    // The bone matrices belong to the finished frame, so the object's own move is added to bring
    // its boxes to where it is now.
    m.m[12] += oMove.x, m.m[13] += oMove.y, m.m[14] += oMove.z;
    const xmathVector lNow = intoFrame(m, now), lOld = intoFrame(m, old);
    const xmathVector& lo = def->boneBoxes[2 * i];
    const xmathVector& hi = def->boneBoxes[2 * i + 1];
    // The up axis: the one whose direction is the most vertical.
    const float vx = std::fabs(m.m[1]), vy = std::fabs(m.m[5]), vz = std::fabs(m.m[9]);
    // A box lying on its side is measured along whichever of its axes is the most upright. That
    // axis may point down, and e1 and e2 then come in reverse order.
    const int up = vx > vy && vx > vz ? 0 : vy > vz ? 1 : 2;
    const float vc = m.m[up * 4 + 1];
    const float e1 = m.m[13] + component(lo, up) * vc, e2 = m.m[13] + component(hi, up) * vc;
    const float top = std::max(e1, e2);
    float signedGap = 0;
    int32_t where = 0;
    const float g = collisionVerticalGap(e1, e2, base, base + h, &signedGap, &where);
    float rr = r;
    // A top at or under the feet is something to stand on, and so is one the feet sank past within
    // this frame's vertical moves: with allowedDrop -0.1, baseHeight 1.0 and top 1.05, -0.05 is
    // above -0.1. The radius shrinks to a fifth, plus the hero's step radius, so a box beside the
    // character does not carry it.
    if (where != 2 && (top <= base || (signedGap >= 0 && c->baseHeight - top > allowedDrop))) {
      rr = r * 0.2f + collisionHeroStepRadius(c);
      where = 0;
    }
    // The plane of the two other axes, in order.
    const int au = up == 0 ? 1 : 0, av = up == 2 ? 1 : 2;
    float pu = 0, pv = 0;
    const float s = collisionCircleVsRect(component(lo, au), component(hi, au), component(lo, av), component(hi, av),
                                          component(lNow, au), component(lNow, av), component(lOld, au),
                                          component(lOld, av), rr, &pu, &pv);
    float distance;
    bool isPush = false;
    if (s <= 0) {
      if (g > 0 || where == 0) {
        if (where == 2) {
          // A box overhead counts as 0.5 nearer than it is, down to 0.
          distance = std::max(g - 0.5f, 0.0f);
        } else {
          // Feet level with the top (or just below it) answer the standing gap too: 0 or less
          // would be taken for a penetration with nothing to push along.
          heightSetObjectFloor(c, o, top);
          distance = g > 0 ? std::min(g, COLLISION_STANDING_GAP) : COLLISION_STANDING_GAP;
        }
      } else if (signedGap < 0 && o->fall && std::fabs(s) > moved + 0.1f && up == 1) {
        // The box is at the head and lies over the character by more than its own move plus 0.1
        // explains, so it was not walked into. The contact is reported as coming from above, with
        // no push sideways.
        c->typeFlags |= 0x400000u;
        const xmathVector down{0, -1, 0};
        collisionOnContact(c, o, nullptr, &down);
        // The contact may have destroyed one of the two, and the test then stops before using them
        // again.
        if (outOfCollision(c) || outOfCollision(o)) return 0.0f;
        distance = 0;
      } else {
        // s is 0 or less here, so the deepest box wins the comparison with best.
        distance = s;
        isPush = true;
        if (hero && sContacts.count < COLLISION_MAX_OBJECT_CONTACTS) {
          const COLLISION_RECT_CONTACT& k = gCollisionRectContact;
          xmathVector lp{0, 0, 0}, ln{0, 0, 0};
          // The flat contact goes back to three axes at the character's own height; the normal
          // gets no part along the up axis.
          setComponent(lp, au, k.u), setComponent(lp, av, k.v), setComponent(lp, up, component(lNow, up));
          setComponent(ln, au, k.nu), setComponent(ln, av, k.nv);
          sContacts.points[sContacts.count] = outOfFrame(m, lp);
          sContacts.normals[sContacts.count] = turnOutOfFrame(m, ln);
          ++sContacts.count;
        }
      }
    } else {
      // With a gap both ways the distance is the diagonal: 3 and 4 give 5.
      distance = g > 0 ? std::sqrt(g * g + s * s) : s;
    }
    if (distance < best) {
      best = distance;
      fromPush = isPush;
      if (isPush) {
        xmathVector lp{0, 0, 0};
        // The rectangle test gives a push to subtract, so the sign is turned to make it a
        // displacement out of the box.
        setComponent(lp, au, -pu), setComponent(lp, av, -pv);
        bestPush = turnOutOfFrame(m, lp);
      }
    }
  }
  // When the nearest box is no penetration, the earlier value of collSystem.push stays.
  if (fromPush) collSystem.push = bestPush;
  sLastContactCount = sContacts.count;
  if (sContacts.count > 0) {
    xmathVector direction = cMove;
    direction.y = 0;
    collisionPushOutOfContacts(c, o, sContacts.points, sContacts.normals, &direction, r, sContacts.count);
    return 0.0f;
  }
  return best;
}

// ---- the body sweep ----

int32_t collisionSegmentAgainstObjects(LEVEL_OBJECT* c, const xmathVector* from, const xmathVector* to, int32_t roomId,
                                       xmathVector* out, int32_t breakMode, float raise) {
  *out = {0, 0, 0};
  if (!c || !c->sceneObject) return 0;
  bool filter = false;
  xmathVector facing{0, 0, 0};
  const xmathVector at = translation(building(c));
  // With something held, or for a character other than the player, a hit counts just when its
  // normal points towards the held object or the player. A correction then does not drive the two
  // apart.
  const LEVEL_OBJECT* toward = c->grabLink ? c->grabLink : c != gPlayerLevelObject ? gPlayerLevelObject : nullptr;
  if (toward && toward->sceneObject) {
    facing = sub(translation(building(toward)), at);
    filter = true;
  }
  auto counts = [&](const xmathVector& n) { return !filter || dot(n, facing) > 0; };
  xmathVector start = *from, end = *to;
  start.y += raise, end.y += raise;
  int32_t hit = 0;
  ROOM* room = roomGet(roomId);
  if (!room) return 0;
  const COLLISION_DEF* roomDef =
      room->sceneObject && room->sceneObject->model ? collisionDefFind(room->sceneObject->model) : nullptr;
  if (roomDef && roomDef->type == 1) {
    xmathVector n{0, 0, 0};
    // The volume tests move end, and the shift is weighted by the normal: 0.5 in x counts in full
    // for the normal (1, 0, 0) and not at all for (0, 0, 1). Later tests use the moved end.
    xmathVector before = end;
    if (volumeTestModel(&start, &end, room->sceneObject, &n, 0.0f, 0) && counts(n)) {
      out->x += (end.x - before.x) * std::fabs(n.x), out->z += (end.z - before.z) * std::fabs(n.z);
      hit = 1;
    }
    before = end;
    if (volumeTestHull(&start, &end, room->sceneObject, &n, 0.0f, 0) && counts(n)) {
      out->x += (end.x - before.x) * std::fabs(n.x), out->z += (end.z - before.z) * std::fabs(n.z);
      hit = 1;
    }
  }
  auto testRoom = [&](ROOM* r) {
    for (int32_t i = 0; i < r->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
      LEVEL_OBJECT* o = r->objects[i];
      if (!o || o == c || isCharacter(o) || o->kind == 14 || (o->flags & LOBJ_OUT_OF_PLAY) || outOfCollision(o))
        continue;
      SCENE_OBJECT* so = o->sceneObject;
      const COLLISION_DEF* d = so && so->model ? collisionDefFind(so->model) : nullptr;
      if (!d || o->withoutCollision) continue;
      xmathVector p, n;
      // The segment is passed end first, and the correction below runs from the end to the point
      // found.
      if (!collisionSegmentVsBox(&end, &start, &d->min, &d->max, &so->placement[gMatrixBuffer & 1], &p, &n)) continue;
      if (!counts(n)) continue;
      // In break mode an exploding object of class 1 is destroyed and adds nothing to the push.
      if (breakMode && o->objClass == 1 && o->classDef && explodes(o)) {
        levelObjectKill(o, c, nullptr, 50.0f, 13);
        continue;
      }
      out->x += (p.x - end.x) * std::fabs(n.x), out->z += (p.z - end.z) * std::fabs(n.z);
      hit = 1;
    }
  };
  // Linked rooms are searched one level deep, so objects just past the room's border are met too.
  testRoom(room);
  for (int32_t k = 0; k < room->linkedCount && k < ROOM_MAX_LINKED; ++k)
    if (ROOM* linked = roomGet(room->linked[k])) testRoom(linked);
  return hit;
}

// Works in rooms whose collision definition is of type 1. Both ends are worked out before the
// first push and the start stays put between probes, so the two pushes add up.
void collisionPushBodyFromObjects(LEVEL_OBJECT* c) {
  if (!c || !c->sceneObject || !c->sceneObject->model) return;
  SCENE_OBJECT* so = c->sceneObject;
  ROOM* room = roomGet(so->room);
  const COLLISION_DEF* roomDef = room && room->sceneObject && room->sceneObject->model
                                     ? collisionDefFind(room->sceneObject->model)
                                     : nullptr;
  if (!roomDef || roomDef->type != 1) return;
  const xmathMatrix* bones = so->boneMatrices[gMatrixBuffer & 1];
  if (!bones) return;
  const xmathVector move = movement(c);
  xmathVector start = translation(finished(c));
  start.y += 0.2f;
  // Bones come from the finished pose, so the character's move is added. A model without the bone
  // answers false, and that probe is left out.
  auto bone = [&](uint32_t id, xmathVector* out) {
    const int32_t i = modelFindBoneIndex(so->model, id);
    if (i < 0) return false;
    *out = {bones[i].m[12] + move.x, bones[i].m[13] + move.y, bones[i].m[14] + move.z};
    return true;
  };
  auto lengthen = [&](xmathVector e) {
    // The end takes the start's height, which makes the sweep level, and reaches 15% past the
    // bone: 1.0 away becomes 1.15.
    return xmathVector{start.x + (e.x - start.x) * 1.15f, start.y, start.z + (e.z - start.z) * 1.15f};
  };
  xmathVector ends[2];
  int32_t probes = 0;
  xmathVector head, left, right;
  if (bone(0x4000, &head)) ends[probes++] = lengthen(head);
  if (bone(0x20, &left) && bone(0x40, &right))
    ends[probes++] = lengthen({(left.x + right.x) * 0.5f, (left.y + right.y) * 0.5f, (left.z + right.z) * 0.5f});
  LEVEL_OBJECT* held = c->grabLink;
  for (int32_t k = 0; k < probes; ++k) {
    xmathVector push;
    if (!collisionSegmentAgainstObjects(c, &start, &ends[k], so->room, &push, 1, 0.0f)) continue;
    moveHorizontally(c, push.x, push.z);
    // The held object takes the same push, so the pair keeps its spacing.
    if (held && held->sceneObject && collisionObjectsClose(c, held)) moveHorizontally(held, push.x, push.z);
  }
  const xmathVector at = translation(building(c));
  collisionUpdateObjectRoom(c, &at);
  if (held && held->sceneObject) {
    const xmathVector ht = translation(building(held));
    collisionUpdateObjectRoom(held, &ht);
  }
}
