// The shared routines of the AI code: heading and step arithmetic, carried items and their
// drops, the scripted carry, targetable characters and the cone search, curve followers,
// smoothed values, matrix movers and floor picking. None keeps state of its own.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/statehooks.h"
#include "collision/aineeds.h"
#include "collision/navi.h"
#include "collision/navineeds.h"
#include "collision/roomneeds.h"
#include "collision/collision.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/aineeds.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "render/model.h"
#include "render/object.h"
#include "render/sceneneeds.h"
#include "host/le.h"
#include "sound/sndemit.h"

// Supplies the AI with small steps that mostly run once a frame. The movers here read a scene
// object's placement from the gMatrixBuffer copy and write the next one to the gPrevMatrixBuffer
// copy, then mark both poses dirty. A carried item passes from its slot to a drop point and then
// to an update that settles it on the floor. A curve follower must be set up by
// aiCurveFollowerInit before it is advanced or snapped; its node count, index, room and state
// share one packed word. Results live in the caller's structures, except for the zone triangles,
// which go into one shared list.
SNDSCRIPT_INSTRUCTION* gItemDropSFX = nullptr;

namespace {
// The nearest-object test skips objects with flags bit 10: the ones to ignore carry it meanwhile.
bool segmentHitsObject(int32_t room, const xmathVector* from, const xmathVector* to, LEVEL_OBJECT* a, LEVEL_OBJECT* b,
                       uint32_t mask, float margin) {
  LEVEL_OBJECT* ignored[2] = {a, b};
  uint32_t saved[2] = {};
  for (int i = 0; i < 2; ++i)
    if (ignored[i]) saved[i] = ignored[i]->flags, ignored[i]->flags |= 1u << 10;
  float height = 0;
  const bool hit = losFindNearestObjectHit(room, from, to, mask, margin, &height) != 0;
  // Restored in reverse order so that the same object given twice ends right: its second saved
  // copy already holds the added bit, and the first copy, written last, clears it.
  for (int i = 1; i >= 0; --i)
    if (ignored[i]) ignored[i]->flags = saved[i];
  return hit;
}
xmathVector positionOf(const SCENE_OBJECT* so, uint32_t copy) {
  const xmathMatrix& m = so->placement[copy & 1];
  return {m.m[12], m.m[13], m.m[14]};
}
void setPosition(xmathMatrix& m, const xmathVector& p) { m.m[12] = p.x, m.m[13] = p.y, m.m[14] = p.z; }
// LO_LOOSE_PROP is taken off an item while it falls and put back by aiDroppedItemUpdate on
// landing.
constexpr uint32_t LO_LOOSE_PROP = 1u << 1;
constexpr uint32_t LO_NO_SELF_HIT = 1u << 10;
constexpr uint32_t LO_TOUCH_COLLECT = 1u << 29;
constexpr int kPickupKind = 30;

// The last room of a walk along a segment, or the start room when it stays in one.
int32_t lastRoomOfWalk(int32_t room, const xmathVector* from, const xmathVector* to, bool* moved = nullptr) {
  int16_t rooms[32];
  // The trace keeps at most 32 rooms, the size of the buffer. A count of 0 leaves the start room
  // as the answer.
  const int32_t n = losTraceRooms(room, from, to, rooms, 32);
  if (moved) *moved = n > 1;
  return n > 0 ? rooms[n - 1] : room;
}
}  // namespace

// ---- arithmetic ----

AI_GRAB_FIELDS levelObjectAiBlock(LEVEL_OBJECT* o) {
  AI_DATA* a = o ? o->ai : nullptr;
  if (!a) return {};
  // These are pointers into the live AI data, not copies: writes go through to the character, and
  // they are valid only as long as he is. Without AI data they are all null.
  return {&a->heading, &a->secondHeading, &a->rootScaleH, &a->rootScaleV, &a->heightCorrection, &a->heightCorrectionTime,
          &a->animScaleY};
}

// The angle to b as seen from a, in m's own axes. A point b straight ahead along m's z axis gives
// 0, and one out along its x axis gives -pi/2.
float aiGetRelativeHeading(const xmathMatrix* m, const xmathVector* a, const xmathVector* b) {
  const xmathVector d{a->x - b->x, a->y - b->y, a->z - b->z};
  xmathVector l;
  xmathInverseRotateVector(m, &d, &l);
  return std::atan2(l.x, -l.z);
}

// The limit must not be negative; it is the size allowed on either side of 0.
float aiClampToLimit(float v, float limit) { return v > limit ? limit : (v < -limit ? -limit : v); }

// The step's sign is ignored and the target is never passed: from 0.9 towards 1 with a step of
// 0.25 the result is 1, not 1.15.
float aiStepValueTowards(float v, float target, float step) {
  step = std::fabs(step);
  if (v < target) return v + step > target ? target : v + step;
  if (v > target) return v - step < target ? target : v - step;
  return v;
}

// A maxDistance of 0 means no limit and jumps straight to the target. That early exit, and the
// test of len against maxDistance, also keep the division below from seeing a zero length.
bool aiStepPointTowards(const xmathVector* from, const xmathVector* to, float maxDistance, xmathVector* out) {
  if (maxDistance == 0) {
    *out = *to;
    return true;
  }
  const xmathVector d{to->x - from->x, to->y - from->y, to->z - from->z};
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (len <= maxDistance) {
    *out = *to;
  } else {
    const float k = maxDistance / len;
    *out = {from->x + d.x * k, from->y + d.y * k, from->z + d.z * k};
  }
  return len < maxDistance;
}

// Returns the change made this frame, so a caller can apply the same step elsewhere. The speed is
// kept in the structure between calls, which is what makes the start and stop gradual.
float aiSmoothStepValue(SMOOTH_VALUE* s, float target) {
  if (target == s->value) return 0;
  const float step = xmathMoveTowards(&s->speed, target - s->value, s->maxSpeed, s->accel, gFrameTime, nullptr);
  s->value += step;
  return step;
}

// ---- carried items ----

bool aiCarriedBlockHasItems(const CARRIED_BLOCK* b) { return b && b->itemCount != 0; }

// Takes one item out of the carrier's block and gives it back to the world; slot -1 means the
// first one in use. A slot holds either a real object or just a pickup kind, from which the object
// is made now.
LEVEL_OBJECT* aiTakeCarriedItem(LEVEL_OBJECT* carrier, int32_t slot) {
  CARRIED_BLOCK* b = carrier ? static_cast<CARRIED_BLOCK*>(carrier->carried) : nullptr;
  if (!b) return nullptr;
  if (slot == -1) {
    for (int32_t i = 0; i < 3 && slot == -1; ++i)
      if (b->slots[i].used) slot = i;
    if (slot == -1) return nullptr;
  }
  if (slot < 0 || slot > 2 || !b->slots[slot].used) return nullptr;
  CARRIED_SLOT& s = b->slots[slot];
  LEVEL_OBJECT* item = s.item;
  if (item) {
    // The stored object still has the room it was picked up in, so it gets the carrier's before it
    // returns to the world.
    if (item->sceneObject && carrier->sceneObject) item->sceneObject->room = carrier->sceneObject->room;
    levelObjectReturnToWorld(item);
  } else {
    if (s.pickupKind == -1) return nullptr;
    item = Mission_CreateModelObject(s.pickupKind, levelObjectRoom(carrier), carrier->missionEntry,
                                     carrier->sceneObject ? &carrier->sceneObject->placement[gMatrixBuffer & 1] : nullptr);
  }
  if (!item) return nullptr;
  // The slot is cleared only once an object exists, so a failed creation leaves the item with its
  // carrier.
  s.used = 0;
  if (b->itemCount) --b->itemCount;
  if (b->itemCount < 1) {
    b->used = 0;
    // The last item out detaches the block, so code that takes several items must read
    // carrier->carried again each time.
    carrier->carried = nullptr;
  }
  return item;
}

// Unlike aiTakeCarriedItem this does not accept -1: the slot must be named and in use.
bool aiDropCarriedItem(LEVEL_OBJECT* carrier, int32_t slot) {
  CARRIED_BLOCK* b = carrier ? static_cast<CARRIED_BLOCK*>(carrier->carried) : nullptr;
  if (!b || slot < 0 || slot > 2 || !b->slots[slot].used) return false;
  if (LEVEL_OBJECT* item = aiTakeCarriedItem(carrier, slot)) aiReleaseItemFromCarrier(carrier, item, gItemDropSFX, 1);
  return true;
}

void aiReleaseItemFromCarrier(LEVEL_OBJECT* carrier, LEVEL_OBJECT* item, SNDSCRIPT_INSTRUCTION* sound,
                              int32_t addToRoom) {
  if (!item) return;
  // Anything other than a pickup is never laid on the floor: it goes to the player's room and is
  // collected on the spot.
  if (item->kind != kPickupKind) {
    if (item->sceneObject && gPlayerLevelObject) levelObjectSetRoom(item, levelObjectRoom(gPlayerLevelObject));
    pickupCollect(item);
    return;
  }
  if (sound && carrier) sndemit_play_object_soundscript(carrier, sound, 0.0f, __FILE__, __LINE__);
  if (carrier) {
    levelObjectSetRoom(item, levelObjectRoom(carrier));
    if (addToRoom) {
      const int32_t r = levelObjectRoom(carrier);
      if (gRoomTable && r >= 0 && r < gRoomCount && gRoomTable[r]) levelObjectAddToRoom(item, gRoomTable[r]);
    }
    item->floor = carrier->floor;
    if (item->sceneObject && carrier->sceneObject) {
      // Both placement copies start from the carrier's, so neither buffer shows the item at an old
      // place, and aiFindDropPoint can measure its offsets from the carrier's axes.
      for (int c = 0; c < 2; ++c) item->sceneObject->placement[c] = carrier->sceneObject->placement[gMatrixBuffer & 1];
      item->sceneObject->poseDirty[0] = item->sceneObject->poseDirty[1] = 1;
    }
    xmathVector p;
    aiFindDropPoint(item, carrier, &p, 1.0f, 0.7f);
    if (item->sceneObject)
      for (xmathMatrix& m : item->sceneObject->placement) setPosition(m, p);
  }
  // The item can be collected by touch while it is still coming down, but is no loose prop until
  // it lands.
  item->flags = (item->flags & ~LO_LOOSE_PROP) | LO_TOUCH_COLLECT;
  item->stateFlags &= ~(1u << 24);
  levelObjectSetUpdateFunction(item, aiDroppedItemUpdate);
  item->fallSpeed = 4.0f;
}

// Tries four points around the item in a fixed order: behind, the two sides, then in front. If all
// fail, the item stays where it is, which after aiReleaseItemFromCarrier is the carrier's own
// place.
void aiFindDropPoint(LEVEL_OBJECT* item, LEVEL_OBJECT* carrier, xmathVector* out, float h, float d) {
  if (!item->sceneObject) {
    *out = {0, 0, 0};
    return;
  }
  const xmathMatrix& m = item->sceneObject->placement[gMatrixBuffer & 1];
  const xmathVector local[4] = {{0, h, -d}, {d, h, 0}, {-d, h, 0}, {0, h, d}};
  for (const xmathVector& l : local) {
    xmathVector p;
    xmathTransformPoint(&m, &l, &p);
    if (aiTryDropPoint(item, &p, carrier)) {
      *out = p;
      return;
    }
  }
  *out = positionOf(item->sceneObject, gMatrixBuffer);
}

// Walks the navigation floor from the item's present triangle to the point, and moves the point to
// where the walk ended. The item needs a valid floor to start from, and its floor and room are
// updated on the way.
bool aiTryDropPoint(LEVEL_OBJECT* item, xmathVector* point, LEVEL_OBJECT* carrier) {
  const FLOOR_WALK_RESULT* walk = heightClipPointToFloor(item, item->sceneObject, point, item->floor);
  if (!walk->reached || !walk->endTriangle) return false;
  item->floor = walk->endTriangle;
  levelObjectSetRoom(item, naviRoomOf(walk->endTriangle));
  point->x = walk->end.x, point->z = walk->end.z;
  // Where the walk met a blocking field, the point is moved 0.3 off along the wall's normal so the
  // item does not rest against it.
  if (walk->blockWord & FLOOR_WALK_BLOCK_FIELD) point->x += 0.3f * walk->wallNormal.x, point->z += 0.3f * walk->wallNormal.z;
  const xmathVector from = item->sceneObject ? positionOf(item->sceneObject, gMatrixBuffer) : *point;
  // Item and carrier are left out of the test, as the line starts inside both.
  return !segmentHitsObject(levelObjectRoom(item), &from, point, item, carrier, 0x41, 0.05f);
}

void aiDroppedItemUpdate(LEVEL_OBJECT* item) {
  SCENE_OBJECT* so = item->sceneObject;
  if (!so) return;
  xmathMatrix& built = so->placement[gPrevMatrixBuffer & 1];
  xmathMatrix& done = so->placement[gMatrixBuffer & 1];
  const xmathVector here{done.m[12], done.m[13], done.m[14]};
  // The model's resting offset: the float at byte 76 of its body.
  const float rest = so->model && so->model->body && so->model->size >= 80 ? le::f32(so->model->body + 76) : 0.0f;
  // The landing height is the floor under the item plus the model's offset: a floor at 2.0 and an
  // offset of 0.3 rest it at 2.3. The 80-byte size test covers the four bytes read at 76.
  const float h = (item->floor ? naviGetTriangleHeight(item->floor, &here) : here.y) + rest;
  if (here.y <= h) {
    item->flags |= LO_LOOSE_PROP;
    built.m[13] = h;
    done = built;
    // Replaces this update once landed, so the floor is not tested again. A pickup goes on with
    // its usual update and anything else has none.
    levelObjectSetUpdateFunction(item, item->kind == kPickupKind ? pickupUpdateInstant : nullptr);
  }
  built = done;
  so->poseDirty[0] = so->poseDirty[1] = 1;
  if (item->kind == kPickupKind) pickupUpdateInstant(item);
}

// Each slot has its own share of health loss. With 50 of 100 health left the loss is 0.5, so a
// share of 0.4 drops and one of 0.6 stays.
void aiDropCarriedItemsOnDamage(LEVEL_OBJECT* carrier, int32_t forced) {
  if (!carrier) return;
  bool dropped = false;
  const float lost = carrier->maxHealth > 0 ? 1.0f - carrier->health / carrier->maxHealth : 0.0f;
  for (int32_t i = 0; i < 3; ++i) {
    CARRIED_BLOCK* b = static_cast<CARRIED_BLOCK*>(carrier->carried);  // a drop may release the block
    if (!b || !b->slots[i].used) continue;
    const float f = b->slots[i].dropFraction;
    // A share of 1 or more is held back unless forced is set. Forcing lifts only this test; the
    // loss must still reach the share.
    if (!(f < 1.0f || forced)) continue;
    // A slot drops once its share is lost; the tolerance keeps 60 of 100 a loss of 0.4.
    if (f <= lost + 1e-6f) dropped = aiDropCarriedItem(carrier, i) || dropped;
  }
  if (carrier->objClass == 1) {
    // One trigger fires either way: 23 when something fell, 20 when nothing did. Both the object
    // and its group hear it.
    const int32_t type = dropped ? 23 : 20;
    Mission_FireObjectTrigger(carrier, type);
    Mission_FireGroupTrigger(carrier, type);
  }
}

// ---- the scripted carry ----

LEVEL_OBJECT* aiCreateThrownObjectLevelObject(void* entry) {
  LEVEL_OBJECT** created = Mission_EntryCreatedObject(entry);
  // An entry has at most one object at a time; asking again returns the one it already made.
  if (created && *created) return *created;
  xmathMatrix m;
  int32_t room = -1;
  if (!Mission_EntryPlacement(entry, &m, &room)) return nullptr;
  LEVEL_OBJECT* o = levelObjectCreate(scenehooks::gameScene(), nullptr, &m, 0, room, 0x40A);
  if (!o) return nullptr;
  o->stateFlags |= 1u << 7;
  o->missionObject = entry;
  // Recorded in the entry so that the next call finds it. aiCarryMotionUpdate clears this link
  // when the motion ends.
  if (created) *created = o;
  return o;
}

// Starts an entry's motion from the beginning: an object left from an earlier run is destroyed
// first. The direction points at the second entry if one is given and can be placed, else along
// the entry's own z axis.
void aiStartCarryMotion(void* entry, void* towards, float speed, float time, float sx, float sy, float sz) {
  LEVEL_OBJECT** created = Mission_EntryCreatedObject(entry);
  if (created && *created) {
    // Destroyed before the link is cleared, and cleared before the next creation, which would
    // otherwise hand back the dead object.
    levelObjectDestroy(*created);
    *created = nullptr;
  }
  LEVEL_OBJECT* o = aiCreateThrownObjectLevelObject(entry);
  if (!o) return;
  // The block is the object's: its destruction frees it.
  std::free(o->throwMotion);
  CARRY_MOTION* c = static_cast<CARRY_MOTION*>(std::calloc(1, sizeof(CARRY_MOTION)));
  if (!c) return;
  o->throwMotion = c;
  c->entry = entry, c->speed = speed, c->timeLeft = time;
  c->spin[0] = sx, c->spin[1] = sy, c->spin[2] = sz;
  xmathMatrix a, b;
  int32_t room;
  const bool hasA = Mission_EntryPlacement(entry, &a, &room);
  if (towards && hasA && Mission_EntryPlacement(towards, &b, &room)) {
    const xmathVector d{b.m[12] - a.m[12], b.m[13] - a.m[13], b.m[14] - a.m[14]};
    xmathVector u;
    xmathNormalizeVector(&d, &u);
    c->direction[0] = u.x, c->direction[1] = u.y, c->direction[2] = u.z;
  } else if (hasA) {
    c->direction[0] = a.m[8], c->direction[1] = a.m[9], c->direction[2] = a.m[10];
  }
  levelObjectSetUpdateFunction(o, aiCarryMotionUpdate);
}

// Moves at constant speed in a straight line while turning by the spin rates, until the time runs
// out. The time alone ends it; reaching the second entry does not.
void aiCarryMotionUpdate(LEVEL_OBJECT* o) {
  CARRY_MOTION* c = static_cast<CARRY_MOTION*>(o->throwMotion);
  SCENE_OBJECT* so = o->sceneObject;
  if (!c || !so) return;
  const float s = gFrameTime * c->speed;
  xmathMatrix r;
  xmathEulerToRotationMatrix(&r, c->spin[0] * gFrameTime, c->spin[1] * gFrameTime, c->spin[2] * gFrameTime);
  const xmathMatrix& now = so->placement[gMatrixBuffer & 1];
  xmathMatrix& next = so->placement[gPrevMatrixBuffer & 1];
  xmathMultiplyMatrix(&r, &now, &next);
  // The multiplication has also turned the translation, so it is rebuilt here from the present
  // position plus this frame's step.
  next.m[12] = now.m[12] + s * c->direction[0];
  next.m[13] = now.m[13] + s * c->direction[1];
  next.m[14] = now.m[14] + s * c->direction[2];
  next.m[15] = 1.0f;
  so->poseDirty[0] = so->poseDirty[1] = 1;
  c->timeLeft -= gFrameTime;
  if (c->timeLeft <= 0) {
    // The entry's link goes before the object, and the motion block is read before the destruction
    // that frees it. Neither may be used after this.
    if (LEVEL_OBJECT** created = Mission_EntryCreatedObject(c->entry)) *created = nullptr;
    levelObjectDestroy(o);
  }
}

// ---- targets ----

bool aiIsTargetableCharacter(const LEVEL_OBJECT* o, const LEVEL_OBJECT* exclude) {
  // A character counts only with AI data, object class 0, not frozen, not the excluded one,
  // without type bit 17 and outside the states carrying bits 1 or 26. Having no current state does
  // not rule it out.
  if (!o || !o->ai || o == exclude || o->objClass != 0 || (o->flags & LOBJ_FROZEN)) return false;
  const CONTROL_STATE* s = o->ai->currentState;
  if (s && (s->stateFlags & (csBit(1) | csBit(26)))) return false;
  return !(o->typeFlags & (1u << 17));
}

bool aiStateHasFlag16(const LEVEL_OBJECT* o) {
  return o && o->ai && o->ai->currentState && (o->ai->currentState->stateFlags & csBit(16));
}

// Scores a point in the cone's own space: 1 on the axis at the apex, falling to 0 at the edge. At
// half the half-angle and half the range it is 0.5 x 0.5 = 0.25. The angle is taken on the ground
// plane, so height counts only through distance. Both range and halfAngle are divisors and must be
// above 0.
float aiConeScore(const xmathMatrix* inverse, const xmathVector* point, float range, float halfAngle) {
  xmathVector p;
  xmathTransformPoint(inverse, point, &p);
  if (p.z < 0) return 0;
  const float d2 = p.x * p.x + p.y * p.y + p.z * p.z;
  // Out of range gives -1 and outside the angle gives 0; aiFindTargetInCone has to reject the two
  // in different ways.
  if (d2 > range * range) return -1.0f;
  const float a = std::atan2(p.x, p.z);
  if (std::fabs(a) > halfAngle) return 0;
  return (1 - std::fabs(a) / halfAngle) * (1 - std::sqrt(d2) / range);
}

LEVEL_OBJECT* aiFindTargetInCone(LEVEL_OBJECT* looker, float range, float coneAngle, int32_t enabled, int32_t,
                                 LEVEL_OBJECT* ex1, LEVEL_OBJECT* ex2) {
  if (!looker || !looker->sceneObject || !enabled) return nullptr;
  xmathMatrix apex = looker->sceneObject->placement[gMatrixBuffer & 1];
  // The apex sits one forward step behind the looker, so a character close beside him still falls
  // inside the cone. Distance is measured from there: one standing 4 ahead is 5 from the apex.
  apex.m[12] -= apex.m[8], apex.m[13] -= apex.m[9], apex.m[14] -= apex.m[10];
  xmathMatrix inv;
  xmathInverseMatrixQuick(&apex, &inv);
  const float half = coneAngle * 0.5f;
  xmathVector eye = positionOf(looker->sceneObject, gMatrixBuffer);
  eye.y += 0.5f;
  LEVEL_OBJECT* best = nullptr;
  float bestScore = -1.0f;
  for (LEVEL_OBJECT* c = gLevelObjectList; c; c = c->next) {
    if (c == looker || !c->ai || !c->ai->currentState || c->objClass != 0 || !c->sceneObject) continue;
    if ((c->flags & ((1u << 2) | LOBJ_FROZEN | LO_NO_SELF_HIT)) || c == ex1 || c == ex2) continue;
    if (c->linkWord & LOBJ_LINK_DESTROYED) continue;
    const xmathVector p = positionOf(c->sceneObject, gMatrixBuffer);
    const float score = aiConeScore(&inv, &p, range, half);
    // Starting bestScore at -1 keeps out-of-range characters from winning, but a 0 would beat it
    // and is dropped by its own test. The line tests below are then spent only on a candidate that
    // beats the best so far.
    if (!aiIsTargetableCharacter(c, looker) || score == 0 || !(score > bestScore)) continue;
    const xmathVector to{p.x, p.y + 0.5f, p.z};
    xmathVector hit;
    const int32_t room = levelObjectRoom(looker);
    // Rooms are tested before objects, both from 0.5 above the looker to 0.5 above the target. A
    // blocked candidate does not raise bestScore, so a lower one can still win.
    if (losTestRoomGeometry(room, &eye, &to, &hit)) continue;
    if (segmentHitsObject(room, &eye, &to, looker, nullptr, 0x80, 0.01f)) continue;
    best = c;
    bestScore = score;
  }
  return best;
}

void aiNoteVisibleObject(LEVEL_OBJECT* o, AI_VISIBLE_NOTE* r) {
  if (o && o->sceneObject && (o->linkWord & 0xF)) {
    r->object = o;
    r->flag = 1;
  } else {
    // Only the flag is cleared; the object pointer keeps the last one noted, so read the flag
    // first.
    r->flag = 0;
  }
}

// ---- curve followers ----

namespace {
bool finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
// The count fills the lowest bits of the packed word and the index uses the same width higher up,
// so neither may exceed the count mask. aiCurveCheck enforces this by refusing longer chains.
uint32_t countOf(const CURVE_FOLLOWER* f) { return f->followFlags & CF_COUNT_MASK; }
int32_t indexOf(const CURVE_FOLLOWER* f) { return int32_t((f->followFlags >> CF_INDEX_SHIFT) & CF_COUNT_MASK); }
void setIndex(CURVE_FOLLOWER* f, int32_t i) {
  f->followFlags = (f->followFlags & ~(CF_COUNT_MASK << CF_INDEX_SHIFT)) | ((uint32_t(i) & CF_COUNT_MASK) << CF_INDEX_SHIFT);
}
void setRoom(CURVE_FOLLOWER* f, int32_t room) {
  // Twelve bits of the room are kept, so room numbers from 0 to 4095 come back unchanged.
  f->followFlags = (f->followFlags & ~CF_ROOM_MASK) | ((uint32_t(room) & 0xFFF) << CF_ROOM_SHIFT);
}
int32_t roomOf(const CURVE_FOLLOWER* f) { return int32_t((f->followFlags & CF_ROOM_MASK) >> CF_ROOM_SHIFT); }
void setPos(CURVE_FOLLOWER* f) { hermiteCurveGetPoint(f->node, f->t, f->position); }
// The room a walk from a node's start to the follower's point ends in (more than one room).
void walkRooms(CURVE_FOLLOWER* f, const float* from) {
  const xmathVector a{from[0], from[1], from[2]}, b{f->position[0], f->position[1], f->position[2]};
  bool moved = false;
  const int32_t r = lastRoomOfWalk(roomOf(f), &a, &b, &moved);
  // The stored room stands unless the walk passed through more than one.
  if (moved) setRoom(f, r);
}
}  // namespace

// Returns null for a usable curve, else the reason as text. The other curve code relies on it:
// every node has finite points and a length above 0, which the follower divides by.
const char* aiCurveCheck(const CURVE_NODE* curve) {
  if (!curve) return "no curve";
  int32_t n = 0;
  for (const CURVE_NODE* c = curve; c; c = c->next) {
    // The count also ends the walk on a chain that loops, which would otherwise never reach a null
    // next.
    if (++n > AI_CURVE_MAX_NODES) return "more than 127 nodes or a chain that loops back";
    if (!finite3(c->start) || !finite3(c->end) || !finite3(c->startTangent) || !finite3(c->endTangent))
      return "a point or tangent that is not a number";
    if (!std::isfinite(c->segmentLength) || !(c->segmentLength > 0)) return "a segment without a length";
  }
  return nullptr;
}

int32_t aiCurveCountNodes(const CURVE_NODE* curve) {
  // Bounded: a chain longer than the packed count (or one that loops) counts as 128.
  int32_t n = 0;
  for (const CURVE_NODE* c = curve; c && n <= AI_CURVE_MAX_NODES; c = c->next) ++n;
  return n;
}

CURVE_NODE* aiCurveGetNode(CURVE_NODE* curve, int32_t index) {
  CURVE_NODE* c = curve;
  for (int32_t i = 0; i < index && c; ++i) c = c->next;
  return c;
}

// Resets the follower and puts it on the first node, or on the end of the last one when backwards.
// A refused curve leaves it ended with no curve, so later updates and snaps do nothing.
bool aiCurveFollowerInit(CURVE_NODE* curve, CURVE_FOLLOWER* f, float seconds, int32_t backwards, int32_t followRooms,
                         int32_t coast) {
  *f = CURVE_FOLLOWER{};
  if (const char* fault = aiCurveCheck(curve)) {
    plat_debug_printf("**** WARNING: curve refused: %s ****\n", fault);
    f->followFlags = CF_ENDED;
    return false;
  }
  f->curve = curve;
  for (CURVE_NODE* c = curve; c; c = c->next) f->length += c->segmentLength;
  f->distance = 0;
  // The rate is length per second: 30 units in 6 seconds give 5. A time of 0 or less gives a rate
  // of 0, and the follower stays at its start.
  f->rate = seconds > 0 ? f->length / seconds : 0;
  const int32_t n = aiCurveCountNodes(curve);
  f->lastNode = aiCurveGetNode(curve, n - 1);
  f->followFlags = uint32_t(n) | CF_CHANGED | (backwards ? CF_BACKWARDS : 0);
  f->nodeDistance = 0;
  if (!backwards) {
    f->node = curve, f->t = 0;
    setIndex(f, 0);
  } else {
    f->node = f->lastNode, f->t = 1.0f;
    setIndex(f, n - 1);
  }
  f->prevT = f->t;
  setPos(f);
  if (coast) f->followFlags |= CF_COAST;
  setRoom(f, f->node->roomId);
  if (followRooms) f->followFlags |= CF_FOLLOW_ROOMS;
  // A node's room is that of its start, while a backward follower begins at its end, so the walk
  // between them finds the right room.
  if (backwards) walkRooms(f, f->node->start);
  return true;
}

// Evaluates the position at the present t and only then advances t, so the position belongs to the
// t the frame began with, kept in prevT.
void aiCurveFollowerUpdate(CURVE_FOLLOWER* f) {
  f->prevT = f->t;
  if (f->followFlags & CF_ENDED) return;
  if (f->followFlags & CF_COASTING) {
    // The velocity here is a step per update, not per second, and loses a tenth each time. A step
    // of 0.1 needs 44 updates to fall under 0.001, travelling a little less than 0.9 in all.
    for (int i = 0; i < 3; ++i) f->velocity[i] *= 0.9f, f->position[i] += f->velocity[i];
    if (std::fabs(f->velocity[0]) < 0.001f && std::fabs(f->velocity[1]) < 0.001f && std::fabs(f->velocity[2]) < 0.001f)
      f->followFlags = (f->followFlags & ~CF_COASTING) | CF_ENDED;
    return;
  }
  if (!f->node) return;
  const float old[3] = {f->position[0], f->position[1], f->position[2]};
  setPos(f);
  const float s = gFrameTime * f->rate;
  f->nodeDistance += s, f->distance += s;
  f->followFlags &= ~CF_CHANGED;
  const bool back = (f->followFlags & CF_BACKWARDS) != 0;
  const float len = f->node->segmentLength;
  // The step is turned into a share of the segment: rate 5 and a frame of 0.1 s make 0.5 units,
  // which adds 0.05 on a segment of length 10.
  f->t += back ? -s / len : s / len;
  if ((!back && f->t >= 1.0f) || (back && f->t <= 0.0f)) {
    f->followFlags |= CF_CHANGED;
    const int32_t i = indexOf(f) + (back ? -1 : 1);
    CURVE_NODE* next = (i >= 0 && i < int32_t(countOf(f))) ? aiCurveGetNode(f->curve, i) : nullptr;
    if (next) {
      setIndex(f, i);
      f->nodeDistance -= f->node->segmentLength;
      f->node = next;
      const float k = back ? 1.0f : -1.0f;
      // Both values move to the new node's scale: going forward, t = 1.03 becomes 0.03 and a prevT
      // of 0.97 becomes -0.03. The difference between them stays the frame's step.
      f->t += k, f->prevT += k;
    } else {
      f->distance = f->length;
      f->nodeDistance = f->node->segmentLength;
      // Past the last node the follower either stops or coasts on.
      f->followFlags |= (f->followFlags & CF_COAST) ? CF_COASTING : CF_ENDED;
    }
  }
  if (f->followFlags & CF_FOLLOW_ROOMS) {
    const xmathVector a{old[0], old[1], old[2]}, b{f->position[0], f->position[1], f->position[2]};
    bool moved = false;
    const int32_t r = lastRoomOfWalk(roomOf(f), &a, &b, &moved);
    if (moved) setRoom(f, r);
  }
  // Skipped when coasting has just begun, so the glide starts from the step of the update before.
  if (!(f->followFlags & CF_COASTING))
    for (int i = 0; i < 3; ++i) f->velocity[i] = f->position[i] - old[i];
}

// Places the follower at a share of the whole length. On lengths 10 and 20, a fraction of 0.5 is
// 15 units: 10 are used up by the first node and 5 of 20 remain, so it lands on the second at t =
// 0.25.
void aiCurveFollowerSnap(CURVE_FOLLOWER* f, float fraction) {
  if (!f->curve || !f->lastNode) return;  // a refused follower stays where it is
  // A fraction past the end (a script's) is reported and lands on the end, as float drift does.
  if (fraction > 1.0f) plat_debug_printf("Curve snap problem: fraction %.3f\n", double(fraction));
  // Written as a negated test so that a fraction that is not a number becomes 0 as well.
  fraction = !(fraction > 0) ? 0 : (fraction > 1 ? 1 : fraction);
  float d = fraction * f->length;
  CURVE_NODE* c = f->curve;
  int32_t i = 0;
  const int32_t n = int32_t(countOf(f));
  // The comparison is strict, so a distance exactly at a joint stays on the earlier node with t =
  // 1.
  while (c && c->segmentLength < d) {
    d -= c->segmentLength;
    c = c->next;
    ++i;
    if (i >= n) c = nullptr;
  }
  if (!c) {
    // Float drift past the end lands on the end of the last node.
    c = f->lastNode;
    i = n - 1;
    d = c->segmentLength;
  }
  f->node = c;
  setIndex(f, i);
  f->nodeDistance = d;
  f->distance = fraction * f->length;
  // Setting prevT too keeps the jump from looking like movement along the curve.
  f->t = f->prevT = d / c->segmentLength;
  setPos(f);
  setRoom(f, c->roomId);
  // The room is first that of the node's start, then corrected by walking from there to the new
  // point.
  walkRooms(f, c->start);
}

// ---- movers ----

void aiMoverSetTarget(const xmathVector* start, int32_t room, const xmathVector* target, AI_MOVER* m, float lift) {
  // Fixes the raised target and the straight line to it. aiMoverStepTowardsTarget later measures
  // progress along this line, so a moved target needs a new call.
  m->room = room;
  m->target[0] = target->x, m->target[1] = target->y + lift, m->target[2] = target->z;
  const xmathVector d{m->target[0] - start->x, m->target[1] - start->y, m->target[2] - start->z};
  xmathVector u;
  xmathNormalizeVector(&d, &u);
  m->moveDir[0] = u.x, m->moveDir[1] = u.y, m->moveDir[2] = u.z;
}

// Moves the object along dir with a speed that builds up in the mover. Only the position is
// written, to the next placement; its rotation is left to others.
void aiMoverStepTowardsTarget(SCENE_OBJECT* so, AI_MOVER* m, const xmathVector* dir, float stepDistance) {
  const xmathVector from = positionOf(so, gMatrixBuffer);
  const xmathVector d{m->target[0] - from.x, m->target[1] - from.y, m->target[2] - from.z};
  m->distanceLeft = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // A stepDistance of 0 means all that is left to the target.
  if (stepDistance == 0) stepDistance = m->distanceLeft;
  const float s = xmathMoveTowards(&m->moveSpeed, stepDistance, m->moveMaxSpeed, m->moveAccel, gFrameTime, nullptr);
  const xmathVector p{from.x + s * dir->x, from.y + s * dir->y, from.z + s * dir->z};
  setPosition(so->placement[gPrevMatrixBuffer & 1], p);
  so->poseDirty[0] = so->poseDirty[1] = 1;
  // What remains along the original line, measured after the step; distanceLeft is measured before
  // it. With the target 10 away it is 0.5 after moving 9.5 and -0.2 after 10.2, so a sign change
  // shows that the target was passed.
  m->along = (m->target[0] - p.x) * m->moveDir[0] + (m->target[1] - p.y) * m->moveDir[1] +
             (m->target[2] - p.z) * m->moveDir[2];
  m->room = lastRoomOfWalk(m->room, &from, &p);
}

// Turns the mover's matrix part of the way towards the target each frame. The turn speed and the
// last turn stay in the mover, so it speeds up and slows down smoothly.
void aiMoverTurnTowardsTarget(const xmathVector* position, AI_MOVER* m) {
  const xmathVector d{m->target[0] - position->x, m->target[1] - position->y, m->target[2] - position->z};
  xmathMatrix want;
  xmathMatrixFromDirectionUpright(&d, &want);
  xmathQuaternion have, wanted, q;
  xmathMatrixToQuaternion(&m->matrix, &have, nullptr);
  xmathMatrixToQuaternion(&want, &wanted, nullptr);
  xmathQuaternionDifference(&have, &wanted, &q);
  m->turnSpeed = xmathTurnQuaternionTowards(&m->turnQuat, m->turnSpeed, &q, m->turnMaxSpeed, m->turnAccel, gFrameTime,
                                            nullptr);
  xmathMatrix step, out;
  xmathQuaternionToMatrix(&m->turnQuat, nullptr, &step);
  xmathMultiplyMatrix(&step, &m->matrix, &out);
  // The mover's matrix holds orientation only; a translation left in it would be turned again by
  // the next multiplication.
  out.m[12] = out.m[13] = out.m[14] = 0;
  m->matrix = out;
}

// ---- floor picking ----

void aiPickFloorTriangleByHeight(LEVEL_OBJECT* o, const AI_TRIANGLE_LIST* list, const xmathVector* point,
                                 int32_t inside, int32_t below) {
  int32_t lo = -1, hi = -1;
  float loY = 0, hiY = 0;
  const int32_t capacity = int32_t(sizeof list->triangles / sizeof list->triangles[0]);
  // The count is held between 0 and the array's size, so a bad count cannot read past the list.
  const int32_t n = list->count < 0 ? 0 : (list->count > capacity ? capacity : list->count);
  for (int32_t i = 0; i < n; ++i) {
    NAVI_TRIANGLE* t = list->triangles[i];
    if (!t || (inside && !naviPointInTriangle(t, point))) continue;
    xmathVector c;
    naviTriangleCentre(t, &c);
    if (lo < 0 || c.y < loY) lo = i, loY = c.y;
    if (hi < 0 || c.y > hiY) hi = i, hiY = c.y;
  }
  // Nothing suitable in the list leaves the object's floor as it was.
  if (lo < 0) return;
  NAVI_TRIANGLE* held = nullptr;
  float heldDiff = 0;
  // Only the lowest and the highest triangle by centre height compete, in list order, so the
  // earlier one wins a tie.
  const int32_t order[2] = {lo < hi ? lo : hi, lo < hi ? hi : lo};
  for (int32_t k = 0; k < 2; ++k) {
    if (k == 1 && order[1] == order[0]) break;
    const int32_t i = order[k];
    float diff = point->y - (i == lo ? loY : hiY);
    if (!below) diff = std::fabs(diff);
    // With below set, a triangle whose centre is above the point is out. For centres at 0 and 3
    // and a point at 2, the one at 3 wins normally by 1 against 2, but with below set the one at 0
    // does.
    if (below && diff < 0) continue;
    if (!held || diff < heldDiff) held = list->triangles[i], heldDiff = diff;
  }
  if (held) o->floor = o->prevFloor = held;
}

// ---- zone boxes ----

AI_TRIANGLE_LIST gZoneTriangles;

// Returns the first zone in the mesh's order whose box overlaps the object's bounds; touching
// faces count. The pointer leads into the room's mesh, so it lasts no longer than that mesh.
// Bounds not marked valid give null.
NAVI_ZONE* aiFindRoomZoneAtObject(const LEVEL_OBJECT* o, ROOM* room) {
  NAVI_MESH* m = naviRoomMesh(room);
  const SCENE_OBJECT* so = o ? o->sceneObject : nullptr;
  if (!m || !so || !(so->flags & OBJECT_BOUNDS_VALID) || !so->bounds) return nullptr;
  const float* b = so->bounds;  // min x, y, z, one float, max x, y, z
  for (NAVI_ZONE& z : m->zones)
    if (b[4] >= z.min.x && b[0] <= z.max.x && b[5] >= z.min.y && b[1] <= z.max.y && b[6] >= z.min.z &&
        b[2] <= z.max.z)
      return &z;
  return nullptr;
}

// Each call overwrites the one shared list, so use the result before gathering again. A null box
// empties it through the count alone; the old pointers stay behind it and must not be read.
void aiGatherZoneTriangles(const NAVI_ZONE* box, ROOM* room) {
  if (!box) {
    gZoneTriangles.count = 0;
    return;
  }
  const xmathVector corners[2] = {box->min, box->max};
  naviGatherTrianglesInBox(room, corners, &gZoneTriangles, 1.0f);
}

// A sideways push (the navigation's teeter push off a ledge): the level-object pass adds (x, z)
// to the character's position on each of the next `frames` frames. A new push replaces one that
// is still running.
void aiPushCharacter(LEVEL_OBJECT* character, float x, float z, int32_t frames) {
  // x and z are distances per frame, not speeds: 0.02 for 10 frames moves the character 0.2 in
  // all. A frame count of 0 or less cancels a running push.
  if (!character || !character->ai) return;
  character->ai->pushStep[0] = x;
  character->ai->pushStep[1] = z;
  character->ai->pushFrames = frames > 0 ? frames : 0;
}
