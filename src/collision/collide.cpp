// The collision system core: the witness pool, pair estimates and tests by witness kind, the
// contact response and pushes between objects, room changes through portals, and the collision
// pass of every frame.
#include <cmath>

#include "ai/AISTRUCT.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/navi.h"
#include "collision/navimove.h"
#include "collision/navineeds.h"
#include "collision/objcoll.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "level/aineeds.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "psys/shockwave.h"
#include "render/model.h"
#include "render/object.h"

// Keeps a pool of candidate pairs, each storing how much gap remains before its two objects could
// touch, so costly tests run when movement has used that gap up. Refreshing an object rebuilds its
// pairs from its own room and the linked ones; moves reported to collisionReduceClearance shrink
// the gaps; collisionUpdate retests the spent pairs, resolves overlaps, then handles floors, walls
// and rooms. This global is shared by all of it, and its push field carries the separation from a
// test to the response that follows directly. collisionInitWitnesses has to run before pairs can
// be created.
COLL_SYSTEM collSystem;

namespace {
const char* nameOf(const LEVEL_OBJECT* o) {
  return o && o->sceneObject && o->sceneObject->model && o->sceneObject->model->name ? o->sceneObject->model->name : "?";
}
// Null counts as out, so callers can use this as their null check too.
bool outOfCollision(const LEVEL_OBJECT* o) { return !o || (o->linkWord & LOBJ_LINK_DESTROYED); }
bool isCharacter(const LEVEL_OBJECT* o) { return o && (o->objClass == 0 || o->objClass == 3); }
bool isLift(const LEVEL_OBJECT* o) { return o && o->kind == 14; }
// Pushes are written to this placement, while finished() reads the other buffer; movedThisFrame
// relies on the two differing by the object's motion.
const xmathMatrix& building(const LEVEL_OBJECT* o) { return o->sceneObject->placement[gPrevMatrixBuffer & 1]; }
const xmathMatrix& finished(const LEVEL_OBJECT* o) { return o->sceneObject->placement[gMatrixBuffer & 1]; }
xmathVector position(const LEVEL_OBJECT* o) {
  const xmathMatrix& m = building(o);
  return {m.m[12], m.m[13], m.m[14]};
}
const CONTROL_STATE* stateOf(const LEVEL_OBJECT* o) { return o && o->ai ? o->ai->currentState : nullptr; }
uint64_t stateFlagsOf(const LEVEL_OBJECT* o) {
  const CONTROL_STATE* s = stateOf(o);
  return s ? s->stateFlags : 0;
}
// An object without AI counts as 1.0 wide before the global extra is added.
float characterRadius(const LEVEL_OBJECT* o) { return (o->ai ? o->ai->pushRadius : 1.0f) + collSystem.extraCharacterRadius; }
// Prefers the scene object's own bounds, then the model's collision definition; with neither the
// height is 0, which makes the body a flat disc in characterDistance.
float characterHeight(const LEVEL_OBJECT* o) {
  const SCENE_OBJECT* so = o->sceneObject;
  if (so->bounds) return so->bounds[5] - so->bounds[1];
  const COLLISION_DEF* d = so->model ? collisionDefFind(so->model) : nullptr;
  return d ? d->max.y - d->min.y : 0.0f;
}
// The type id in a character's class record (its CHARACTER_TYPE); -1 for other objects.
int32_t characterTypeId(const LEVEL_OBJECT* o) {
  return isCharacter(o) && o->classDef ? charTypeI16(static_cast<const CHARACTER_TYPE*>(o->classDef), CT_TYPE_INDEX)
                                       : -1;
}
// The hero never collides with a character of type 9 (the droid he steers), either way round.
bool heroAndType9(const LEVEL_OBJECT* a, const LEVEL_OBJECT* b) {
  // Class 3 marks the hero; both orders are tested because either object may be lobj1 of the pair.
  return (a->objClass == 3 && characterTypeId(b) == 9) || (b->objClass == 3 && characterTypeId(a) == 9);
}
// The walk's next for the object's chain.
int16_t& chainNext(witness& w, const LEVEL_OBJECT* o) { return w.lobj1 == o ? w.next1 : w.next2; }
}  // namespace

// The chain head is a signed 10-bit number in bits 9 to 18 of linkWord: 0x3FF reads as 1023 - 1024
// = -1, an empty chain. The largest index that fits is 511.
int32_t collisionFirstWitness(const LEVEL_OBJECT* o) {
  const int32_t v = int32_t((o->linkWord >> 9) & 0x3FF);
  return v & 0x200 ? v - 0x400 : v;
}
// Masking keeps the neighbouring linkWord bits intact and stores -1 as 0x3FF. An index above 511
// would read back as negative.
void collisionSetFirstWitness(LEVEL_OBJECT* o, int32_t index) {
  o->linkWord = (o->linkWord & ~(0x3FFu << 9)) | ((uint32_t(index) & 0x3FF) << 9);
}

// Resets the shared state and threads the free list through the slots. Chain heads held in the
// objects' linkWord are not touched, so they must not be walked as if they still described live
// pairs.
void collisionInitWitnesses() {
  collSystem = COLL_SYSTEM{};
  for (int32_t i = 0; i < COLLISION_WITNESS_POOL; ++i) {
    witness& w = collSystem.pool[i];
    w = witness{};
    w.marker = 0xF1;
    // Slot 0 stays out of the free list because the object chains use i > 0 as their continue
    // test; the last slot ends the list with -1.
    w.next = i >= 1 && i < COLLISION_WITNESS_POOL - 1 ? int16_t(i + 1) : int16_t(-1);
  }
  collSystem.freeWitness = 1;
  collSystem.activeWitness = -1;
  collSystem.witnessCount = 0;
  collSystem.maxClearance = 6.0f;
  collSystem.objectCheckTime = -10.0f;
  collSystem.nearestObjectGap = 0;
  collSystem.lastFloorObject = nullptr;
  collSystem.timeOffFloorObject = 0;
  collSystem.handrailSearchTime = gWorldTime - 1.0f;
  collSystem.handrailSlideTime = 0;
}

// Turns the collision definition's type into the test collisionTestPair runs: 0 compares character
// cylinders, 1 tests object boxes, 2 and 3 test floors and walls. Type 2 gives 0 for class 0
// alone, so the hero's class 3 gets 1. A missing or other type gives 99, which checkedKind rejects
// unless a behaviour flag overrides it.
int32_t collisionWitnessKind(const LEVEL_OBJECT* o) {
  const COLLISION_DEF* d = o && o->sceneObject && o->sceneObject->model ? collisionDefFind(o->sceneObject->model) : nullptr;
  const int32_t type = d ? d->type : -1;
  if (type == 2) return o->objClass == 0 ? 0 : 1;
  if (type == 3) return 2;
  if (type == 4) return 3;
  return 99;
}

// Takes a slot from the free list and links it into the active list and both objects' chains. The
// order of the arguments matters, since b alone decides the kind of test. Null means either an
// exhausted pool or a pair that already exists.
witness* collisionCreateWitness(LEVEL_OBJECT* a, LEVEL_OBJECT* b, float clearance) {
  // A head of 0 would look like the end of a chain to the walks, so an object must start with -1
  // rather than a zeroed field.
  ASSERT(collisionFirstWitness(a) != 0, "Zero witness (lobj1) on %s", nameOf(a));
  ASSERT(collisionFirstWitness(b) != 0, "Zero witness (lobj2) on %s", nameOf(b));
  if (collSystem.freeWitness < 0) {
    plat_debug_printf("**** WARNING: Run out of collision witnesses ****\n");
    return nullptr;
  }
  // Searching a's chain is enough to find a duplicate, because a pair is linked into the chains of
  // both its objects.
  for (int32_t i = collisionFirstWitness(a); i > 0;) {
    witness& w = collSystem.pool[i];
    if ((w.lobj1 == a && w.lobj2 == b) || (w.lobj1 == b && w.lobj2 == a)) return nullptr;
    i = chainNext(w, a);
  }
  const int16_t index = collSystem.freeWitness;
  witness& w = collSystem.pool[index];
  collSystem.freeWitness = w.next;
  // Pairs with an object whose updates are restricted go last, resolved after all others.
  if (((a->stateFlags | b->stateFlags) & 0x400) && collSystem.activeWitness >= 0) {
    ASSERT(collSystem.activeWitness < COLLISION_WITNESS_POOL, "Bad collSystem.activeWitness");
    // The active list has no tail pointer, so appending walks it to the end.
    int16_t tail = collSystem.activeWitness;
    while (collSystem.pool[tail].next >= 0) tail = collSystem.pool[tail].next;
    collSystem.pool[tail].next = index;
    w.next = -1;
  } else {
    w.next = collSystem.activeWitness;
    collSystem.activeWitness = index;
  }
  w.lobj1 = a;
  // The old head must be saved in the slot before the head is overwritten, or the rest of the
  // object's chain would be lost. The two objects must differ, since one slot holds one link for
  // each.
  w.next1 = int16_t(collisionFirstWitness(a));
  collisionSetFirstWitness(a, index);
  w.lobj2 = b;
  w.next2 = int16_t(collisionFirstWitness(b));
  collisionSetFirstWitness(b, index);
  w.clearance = clearance;
  w.kind = uint8_t(collisionWitnessKind(b));
  ++collSystem.witnessCount;
  return &w;
}

// Unlinks the slot from the active list and both chains before returning it to the free list.
// Indices outside the usable range are ignored, but the slot must be in use: freeing it twice
// would make the free list point at itself.
void collisionFreeWitness(int32_t index) {
  if (index <= 0 || index >= COLLISION_WITNESS_POOL) return;
  witness& w = collSystem.pool[index];
  if (collSystem.activeWitness == index) {
    collSystem.activeWitness = w.next;
  } else {
    // The list is singly linked, so the predecessor has to be searched for.
    for (int16_t i = collSystem.activeWitness; i >= 0; i = collSystem.pool[i].next)
      if (collSystem.pool[i].next == index) {
        collSystem.pool[i].next = w.next;
        break;
      }
  }
  for (LEVEL_OBJECT* o : {w.lobj1, w.lobj2}) {
    if (!o) continue;
    // Read while lobj1 and lobj2 are still set, because chainNext uses them to pick the right
    // link.
    const int16_t skip = chainNext(w, o);
    if (collisionFirstWitness(o) == index) {
      collisionSetFirstWitness(o, skip);
      continue;
    }
    for (int32_t i = collisionFirstWitness(o); i > 0;) {
      witness& c = collSystem.pool[i];
      int16_t& next = chainNext(c, o);
      if (next == index) {
        next = skip;
        break;
      }
      i = next;
    }
  }
  w.lobj1 = w.lobj2 = nullptr;
  w.next1 = w.next2 = -1;
  // The same next field serves the active and the free list, so a walker must have saved it before
  // freeing the slot.
  w.next = collSystem.freeWitness;
  collSystem.freeWitness = int16_t(index);
  --collSystem.witnessCount;
}

void collisionFreeLevelObject(LEVEL_OBJECT* o) {
  // Freeing a whole chain could remove the slot the pass has saved as its next one, hence the ban
  // during the loop.
  ASSERT(!collSystem.inWitnessLoop, "collisionFreeLevelObject called from in the witness loop!");
  if (!o) return;
  // Each free moves the head on to the following pair; the guard bounds the loop should a chain be
  // damaged.
  for (int32_t guard = 0; collisionFirstWitness(o) > 0 && guard < COLLISION_WITNESS_POOL; ++guard)
    collisionFreeWitness(collisionFirstWitness(o));
}

// Accepts the two room ids in either order and returns the first match among a's portals, or null
// if the rooms share none.
PORTAL* collisionFindPortalBetweenRooms(const ROOM* a, const ROOM* b) {
  if (!a || !b) return nullptr;
  for (int32_t i = 0; i < a->portalCount; ++i) {
    PORTAL* p = a->portals[i];
    if (p && ((p->rooms[0] == a->id && p->rooms[1] == b->id) || (p->rooms[0] == b->id && p->rooms[1] == a->id))) return p;
  }
  return nullptr;
}

// Pairs lobj, as the first object, with each eligible object of the room whose estimated gap is at
// most maxClearance. Mode 1 leaves out lifts. The result counts new pairs, so ones already present
// add nothing.
int32_t collisionFindWitnessesInRoom(LEVEL_OBJECT* lobj, int32_t roomId, int32_t mode) {
  ROOM* room = roomGet(roomId);
  // An object whose model has no usable collision definition is in no witness.
  if (!room || lobj->withoutCollision) return 0;
  int32_t made = 0;
  for (int32_t i = 0; i < room->objectCount; ++i) {
    LEVEL_OBJECT* o = room->objects[i];
    if (!o || (o->flags & LOBJ_OUT_OF_PLAY)) continue;
    // An object out of play still pairs with lifts; collisionUpdate makes the same exception,
    // looking for the lift in second place.
    if ((lobj->flags & LOBJ_OUT_OF_PLAY) && !isLift(o)) continue;
    if (outOfCollision(o) || o->withoutCollision || !o->sceneObject || (o->sceneObject->flags & 0x2000000) || o == lobj)
      continue;
    if (!o->sceneObject->model || levelObjectIsCarriedBy(o, lobj)) continue;
    if (mode == 1 && isLift(o)) continue;
    const float e = collisionEstimatePair(collisionWitnessKind(o), lobj, o);
    if (e <= collSystem.maxClearance && collisionCreateWitness(lobj, o, e)) ++made;
  }
  return made;
}

// Throws away the object's pairs and gathers new ones from its room and the linked rooms. Inside
// the witness loop the lists must stay as they are, so zeroing the clearance postpones the work:
// the object walk at the end of collisionUpdate rebuilds eligible characters whose clearance has
// run out.
void collisionRefreshObject(LEVEL_OBJECT* o, float stagger) {
  if (!o) return;
  if (collSystem.inWitnessLoop) {
    o->clearance = 0;
    return;
  }
  collisionFreeLevelObject(o);
  if (outOfCollision(o) || (o->worldFlags & LOBJ_WORLD_OUT) || !o->sceneObject) return;
  const int32_t roomId = o->sceneObject->room;
  collisionFindWitnessesInRoom(o, roomId, 0);
  if (ROOM* room = roomGet(roomId))
    for (int32_t i = 0; i < room->linkedCount; ++i) {
      ROOM* other = roomGet(room->linked[i]);
      const PORTAL* p = collisionFindPortalBetweenRooms(room, other);
      collisionFindWitnessesInRoom(o, room->linked[i], p && p->type == 1 ? 1 : 2);
    }
  // Pairs are listed up to a gap of 6, so a rebuild after 3 units of own movement leaves another
  // object room to approach by 3 as well before an unlisted pair could touch. The stagger brings
  // the next rebuild forward.
  o->clearance = collSystem.maxClearance * 0.5f - stagger;
}

void collisionRebuildWitnesses(LEVEL_OBJECT* o) { collisionRefreshObject(o, 0); }
void levelObjectClearCollisionClearance(LEVEL_OBJECT* o) {
  if (o) o->clearance = 0;
}

namespace {
// The character-character distance; writes the push apart when the bodies overlap.
float characterDistance(const LEVEL_OBJECT* a, const LEVEL_OBJECT* b) {
  // Treats both characters as upright cylinders. A positive result is a gap; an overlap returns a
  // fixed -0.01, whose sign is what counts, and leaves the real depth in collSystem.push.
  const float r = characterRadius(a) + characterRadius(b);
  const xmathVector pa = position(a), pb = position(b);
  const float dx = pb.x - pa.x, dz = pb.z - pa.z;
  const float max = collSystem.maxClearance;
  // The distance along one axis can't exceed the true distance, so this early answer is a lower
  // bound on the gap and saves the square root.
  if (std::fabs(dx) - r > max) return std::fabs(dx) - r;
  if (std::fabs(dz) - r > max) return std::fabs(dz) - r;
  const float d = std::sqrt(dx * dx + dz * dz);
  const float h = d - r;
  if (h > max) return h;
  // The vertical gap, positive when one stands above the other's top: feet at 0 with height 2
  // against feet at 2.5 gives 0.5.
  const float v = std::max(pb.y - (pa.y + characterHeight(a)), pa.y - (pb.y + characterHeight(b)));
  if (v > max) return v;
  // If the circles overlap in plan, the height difference is the whole gap; otherwise the two gaps
  // combine diagonally.
  if (v > 0) return h <= 0 ? v : std::sqrt(v * v + h * h);
  if (h > 0) return h;
  // With the axes coinciding there is no direction to divide out, so a fixed nudge is used.
  // Otherwise the push moves a directly away from b: radii adding to 1, with b 0.6 along x, give
  // (-0.4, 0, 0).
  if (d == 0) collSystem.push = {0.1f, 0, 0.1f};
  else collSystem.push = {-dx / d * std::fabs(h), 0, -dz / d * std::fabs(h)};
  return -0.01f;
}

// The distance between the bounding spheres scaled by factor, negative when they overlap; within
// also counts exact touching. Radii of 1 and 1 at factor 1.5 and distance 3.5 leave 0.5.
float sphereGap(const LEVEL_OBJECT* a, const LEVEL_OBJECT* b, float factor, bool* within) {
  const xmathVector ca = collisionSphereCentre(a), cb = collisionSphereCentre(b);
  const float s = (collisionSphereRadius(a) + collisionSphereRadius(b)) * factor;
  const float d2 = xmathDistanceSquared(&ca, &cb);
  *within = !(d2 > s * s);
  return std::sqrt(d2) - s;
}

int32_t checkedKind(int32_t kind, const LEVEL_OBJECT* b) {
  // The override comes before the asserts, so an object with this flag passes even if its own kind
  // was 99.
  if (b->behaviourFlags & 0x2) kind = 1;
  ASSERT(kind != 99, "Unimplemented collision type");
  ASSERT(kind >= 0 && kind <= 3, "Unrecognised collision type");
  return kind;
}
}  // namespace

// Cheap answer for listing pairs: exact cylinders for characters, bare spheres for the rest,
// without the box or wall tests of collisionTestPair.
float collisionEstimatePair(int32_t kind, LEVEL_OBJECT* a, LEVEL_OBJECT* b) {
  kind = checkedKind(kind, b);
  if (kind == 0) return characterDistance(a, b);
  bool within;
  return sphereGap(a, b, 1.0f, &within);
}

float collisionTestPair(int32_t kind, LEVEL_OBJECT* a, LEVEL_OBJECT* b) {
  kind = checkedKind(kind, b);
  if (kind == 0) return characterDistance(a, b);
  bool within;
  if (kind == 1) {
    const float gap = sphereGap(a, b, 1.5f, &within);
    if (!within) return gap;
    // Small collectables report exactly 0: collisionUpdate resolves below 0 but collects at 0 or
    // less, so they are picked up without pushing anyone.
    if ((b->flags & 0x20000000) && collisionSphereRadius(b) < 0.25f) return 0.0f;
    return collisionCharacterVsObjectBoxes(a, b);
  }
  const float gap = sphereGap(a, b, 1.0f, &within);
  if (!within) return gap;
  return collisionFloorAndWalls(a, b->sceneObject, nullptr, 1, 0);
}

void collisionReduceClearance(LEVEL_OBJECT* o, float distance) {
  if (!o) return;
  if (distance > 0 && o->sceneObject) o->sceneObject->flags |= 0x40000;
  const float d = distance + 0.02f;
  if (d > 0)
    for (int32_t i = collisionFirstWitness(o); i > 0;) {
      witness& w = collSystem.pool[i];
      w.clearance -= d;
      i = chainNext(w, o);
    }
  o->clearance -= d;
  if (d != 0 && o->sceneObject) o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
}

// Charges extra in proportion to the model's size: distance 0.1, factor 0.5 and radius 2 give 1.1.
// Without a model the extra is 0.
void collisionReduceClearanceScaled(LEVEL_OBJECT* o, float distance, float factor) {
  const float radius = o && o->sceneObject && o->sceneObject->model ? o->sceneObject->model->boundingRadius : 0.0f;
  collisionReduceClearance(o, distance + factor * radius);
}

// Compares origins in the finished placement, so pushes made in the other buffer don't affect the
// answer.
bool collisionObjectsClose(const LEVEL_OBJECT* a, const LEVEL_OBJECT* b) {
  if (!a || !b || !a->sceneObject || !b->sceneObject) return false;
  const xmathMatrix& ma = finished(a);
  const xmathMatrix& mb = finished(b);
  const xmathVector pa{ma.m[12], ma.m[13], ma.m[14]}, pb{mb.m[12], mb.m[13], mb.m[14]};
  return xmathDistance(&pa, &pb) < 1.5f;
}

// Reports and applies one side of a contact: o is the object that moves, other is what it touched.
// A null push moves nothing but the remaining reactions still run.
void collisionOnContact(LEVEL_OBJECT* o, LEVEL_OBJECT* other, const xmathVector* push, const xmathVector* normal) {
  aiMoveNotifyCollision(o, other, 0x8000);
  if (o == gPlayerLevelObject) {
    if (!gHeroClimbTarget) gHeroClimbTarget = collisionFindClimbTarget(other);
    harekOnObjectContact(o, other);
  } else if (other == gPlayerLevelObject) {
    harekOnObjectContact(other, o);
  }
  if (other->kind == 11) doorSwingPush(other, o);
  // This kill returns at once, so o is not pushed back by what it destroys.
  if ((o->flags & 0x8000000) && other->objClass == 1 && levelObjectDestroyable(other)) {
    o->worldFlags |= 0x80000000u;
    levelObjectKill(other, o, nullptr, 50.0f, 13);
    return;
  }
  if (o->flags & 0x10000000) collisionStalactiteContact(o, other);
  // Collectables don't push what touches them. For others the move is followed by a clearance
  // reduction, because it brings o nearer to other objects too.
  if (push && !(other->flags & 0x20000000)) {
    xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer & 1];
    m.m[12] += push->x, m.m[13] += push->y, m.m[14] += push->z;
    o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
    collisionReduceClearance(o, xmathVectorLength(push));
    if (!(o->behaviourFlags & 0x10)) naviUpdateObjectOnMesh(o);
  }
  const bool destructive = (stateFlagsOf(o) & 0x2) && !(stateFlagsOf(o) & 0x4);
  if ((o != gPlayerLevelObject || (stateFlagsOf(o) & 0x2)) && !(other->typeFlags & 0x4000) && other->objClass == 1 &&
      levelObjectDestroyable(other) && destructive) {
    // When the object is part of a stack, the one on top is destroyed in its place.
    LEVEL_OBJECT* top = WepColl_FindStackTop(other);
    levelObjectKill(top ? top : other, o, o->ai ? o->ai->target : nullptr, 50.0f, 13);
  }
  if (isCharacter(o) && isCharacter(other)) {
    // One call is made per contact, with the acting character first; o gets precedence if both
    // qualify.
    if (((stateFlagsOf(o) & 0x2) && other != gPlayerLevelObject) || (o->worldFlags & 0x200)) aiOnCharacterCollision(o, other);
    else if (((stateFlagsOf(other) & 0x2) && o != gPlayerLevelObject) || (other->worldFlags & 0x200))
      aiOnCharacterCollision(other, o);
  }
  doorLockedHint(o, other);
  // The normal runs from other to o, so a negative y means that o is below the object.
  if (isCharacter(o) && (other->typeFlags & 0x10) && normal && normal->y < 0) collisionHitByFallingObject(o, other, normal);
}

namespace {
void contactWithNormal(LEVEL_OBJECT* o, LEVEL_OBJECT* other, const xmathVector* push) {
  const xmathVector a = collisionSphereCentre(other), b = collisionSphereCentre(o);
  xmathVector n{b.x - a.x, b.y - a.y, b.z - a.z};
  xmathNormalizeVector(&n, &n);
  collisionOnContact(o, other, push, &n);
}

// Compares the two buffered placements, so pushes already applied in this pass count as movement.
float movedThisFrame(const LEVEL_OBJECT* o) {
  const xmathMatrix& a = building(o);
  const xmathMatrix& b = finished(o);
  const xmathVector d{a.m[12] - b.m[12], a.m[13] - b.m[13], a.m[14] - b.m[14]};
  return xmathVectorLength(&d);
}

// Lets the wearer take the contacts of a worn object. The object answers for itself if its
// behaviour flag or its current state says so, or if it has no wearer.
LEVEL_OBJECT* carrierOf(LEVEL_OBJECT* o) {
  const SCENE_OBJECT* wearer = o->sceneObject ? o->sceneObject->wearer : nullptr;
  if (!wearer || !wearer->levelObject || (o->behaviourFlags & 0x4)) return o;
  const CONTROL_STATE* s = stateOf(o);
  if (s && ((s->stateFlags & 0x2) || s == gFightState62)) return o;
  return wearer->levelObject;
}

// Decides who gives way, using the push left by the test just before. By convention that push
// moves the first object, so the second receives it negated.
void resolvePenetration(witness& w) {
  LEVEL_OBJECT* l1 = w.lobj1;
  LEVEL_OBJECT* l2 = w.lobj2;
  xmathVector push = collSystem.push;
  // A sliding hero still causes the contact with a character, but no push comes of it.
  if (stateOf(l1) && stateOf(l1) == &harekSlide && isCharacter(l2)) push = {0, 0, 0};
  LEVEL_OBJECT* a = carrierOf(l1);
  LEVEL_OBJECT* b = carrierOf(l2);
  // Both sides may lead to one object, such as two items with the same wearer, which must not push
  // itself.
  if (a == b) return;
  const bool collideA = levelObjectCanCollide(a) != 0, collideB = levelObjectCanCollide(b) != 0;
  // Both must be able to collide, apart from two exceptions: a flagged first object against a
  // non-character, and contacts with a lift.
  if (!(collideA && collideB) && !((a->flags & 0x8000000) && !isCharacter(b)) && !isLift(l2)) return;
  const xmathVector back{-push.x, -push.y, -push.z};
  // A first object with this flag doesn't yield, so the character takes the whole push unless its
  // own flags exempt it.
  if ((a->flags & 0x200000) && isCharacter(b)) {
    if (!(b->flags & 0x200002)) contactWithNormal(b, a, &back);
  } else if ((b->flags & 0x200002) && isCharacter(a)) {
    if (!(a->flags & 0x2)) contactWithNormal(a, b, &push);
  } else if (isCharacter(a) && isCharacter(b)) {
    // Both movements are measured before either contact alters a placement. The one that moved
    // more yields more: moves of 0.3 and 0.1 give f = 0.75, splitting a push of -0.4 into -0.3 and
    // +0.1. If neither moved, each takes half.
    const float m1 = movedThisFrame(a), m2 = movedThisFrame(b);
    const float f = m1 + m2 > 0 ? m1 / (m1 + m2) : 0.5f;
    const xmathVector pa{push.x * f, push.y * f, push.z * f};
    const xmathVector pb{-push.x * (1 - f), -push.y * (1 - f), -push.z * (1 - f)};
    contactWithNormal(a, b, &pa);
    contactWithNormal(b, a, &pb);
  } else if ((isCharacter(a) && !isCharacter(b)) || a->objClass == 3) {
    contactWithNormal(a, b, &push);
  } else {
    contactWithNormal(b, a, &back);
  }
  // The contacts may have carried either object through a portal, so positions are read again and
  // the rooms brought up to date.
  const xmathVector at = position(a), bt = position(b);
  collisionUpdateObjectRoom(a, &at);
  collisionUpdateObjectRoom(b, &bt);
}
}  // namespace

void collisionUpdateObjectRoom(LEVEL_OBJECT* o, const xmathVector* position) {
  if (!o || !position || (o->flags & 0x6) || outOfCollision(o) || !o->sceneObject) return;
  // An object placed in no room (-1) has no portals to pass; one naming a room that is not
  // built breaks the level's invariant.
  if (o->sceneObject->room < 0) return;
  // The test point is raised 0.5 above the origin, so an object standing level with an opening's
  // lower edge still projects inside it.
  const xmathVector p{position->x, position->y + 0.5f, position->z};
  ROOM* room = roomGet(o->sceneObject->room);
  ASSERT(room != nullptr, "No room for lobj!");
  if (!room) return;
  for (int32_t i = 0; i < room->portalCount; ++i) {
    PORTAL* portal = room->portals[i];
    // A destructible wall filling the opening closes it to objects.
    if (!portal || (portal->portalFlags2 & 0x2) || portal->rooms[0] < 0 || portal->rooms[1] < 0) continue;
    const xmathVector& n = portal->side[0].normal;
    const xmathVector& v0 = portal->vertices[0];
    // Signed distance from the portal's plane, positive on the side of rooms[0]. For rooms {4, 7}
    // a value of -0.2 means room 7.
    const float s = (p.x - v0.x) * n.x + (p.y - v0.y) * n.y + (p.z - v0.z) * n.z;
    // Exactly on the plane the side is undecided, so the object keeps its room.
    if (!(std::fabs(s) < 3.0f) || s == 0) continue;
    const int32_t target = s > 0 ? portal->rooms[0] : portal->rooms[1];
    if (target == room->id) continue;
    const xmathVector projection{p.x - s * n.x, p.y - s * n.y, p.z - s * n.z};
    // The quad test by the portal's edge normals holds for any convex quad, not only rectangles.
    if (!portalPointInsideEdges(portal, &projection, 0.0f)) continue;
    // With none of these bits set the object changes room. Otherwise the portal is closed to it
    // and it is put back on the plane, with the 0.5 lift taken off again.
    if (!(portal->flags & 0xF00)) {
      levelObjectSetRoom(o, target);
      return;
    }
    xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer & 1];
    m.m[12] = projection.x, m.m[13] = projection.y - 0.5f, m.m[14] = projection.z;
    o->sceneObject->poseDirty[0] = o->sceneObject->poseDirty[1] = 1;
    return;
  }
}

int32_t gGameCamSightTestActive = 0;

// Finds the room after a straight move by looking for a portal crossed outwards. It follows one
// crossing from the starting room, not a chain, and returns the starting room when nothing is
// crossed.
int32_t collisionGetRoomAfterMove(const xmathVector* from, const xmathVector* to, int32_t roomId) {
  ROOM* room = roomGet(roomId);
  if (!room || !from || !to) return roomId;
  for (int32_t i = 0; i < room->portalCount; ++i) {
    PORTAL* p = room->portals[i];
    if (!p || p->rooms[0] < 0 || p->rooms[1] < 0) continue;
    const int32_t side = portalSideOf(p, roomId);
    if (side < 0) continue;
    const xmathVector& n = p->side[side].normal;
    const xmathVector& v0 = p->vertices[0];
    const float a = (from->x - v0.x) * n.x + (from->y - v0.y) * n.y + (from->z - v0.z) * n.z;
    const float b = (to->x - v0.x) * n.x + (to->y - v0.y) * n.y + (to->z - v0.z) * n.z;
    // The normal faces the starting room, so a crossing goes from zero or positive to negative.
    // This also keeps a - b above 0 for the division.
    if (!(a >= 0) || !(b < 0)) continue;
    // The fraction of the move at the plane: a = 0.6 and b = -0.2 give 0.6 / 0.8 = 0.75.
    const float f = a / (a - b);
    const xmathVector hit{from->x + (to->x - from->x) * f, from->y + (to->y - from->y) * f, from->z + (to->z - from->z) * f};
    if (portalPointInsideEdges(p, &hit, 0.0f)) return p->rooms[1 - side];
  }
  return roomId;
}

// Unlike collisionGetRoomAfterMove this needs no movement: being within tolerance of the plane, on
// either side, and inside the opening is enough. Answers -1 if no portal qualifies.
int32_t collisionFindRoomBeyondPortal(int32_t roomId, const xmathVector* pos, float tolerance) {
  ROOM* room = roomGet(roomId);
  if (!room || !pos) return -1;
  for (int32_t i = 0; i < room->portalCount; ++i) {
    PORTAL* p = room->portals[i];
    const int32_t side = p ? portalSideOf(p, roomId) : -1;
    if (side < 0) continue;
    const xmathVector& n = p->side[side].normal;
    const xmathVector& v0 = p->vertices[0];
    const float s = (pos->x - v0.x) * n.x + (pos->y - v0.y) * n.y + (pos->z - v0.z) * n.z;
    if (!(std::fabs(s) <= tolerance)) continue;
    const xmathVector projection{pos->x - s * n.x, pos->y - s * n.y, pos->z - s * n.z};
    if (portalPointInsideEdges(p, &projection, 0.0f)) return p->rooms[1 - side];
  }
  return -1;
}

void collisionUpdate() {
  if (collSystem.disabled) return;
  LEVEL_OBJECT* hero = gPlayerLevelObject;
  const int32_t hidden = hero ? harekIsHidden() : 0;
  // Going into hiding, or the crouching state, starts ten frames in which the end of the pass
  // keeps the hero a fixed distance from walls.
  if (hero && ((hidden && !collSystem.heroWasHidden) || (stateOf(hero) && stateOf(hero) == &harekCrouchDown)))
    collSystem.heroFixedRadiusFrames = 10;
  for (int32_t i = 0; i < gCharacterCount; ++i) {
    LEVEL_OBJECT* c = gCharacterList[i];
    if (!c || !c->sceneObject) continue;
    if ((c->sceneObject->flags & 0x30000) && isCharacter(c) && (levelObjectCanCollide(c) || (c->flags & 0x8000000)) &&
        !outOfCollision(c) && !(c->sceneObject->flags & 0x2000000))
      collisionRefreshObject(c, 0);
    if (c->flags & 0x2000000) {
      // The flag is consumed here and becomes a behaviour flag that makes collisionOnContact skip
      // the navigation mesh update for this pass.
      c->flags &= ~0x2000000u;
      c->behaviourFlags |= 0x10;
    } else {
      c->behaviourFlags &= ~0x10u;
    }
  }
  if (outOfCollision(collSystem.lastFloorObject)) collSystem.lastFloorObject = nullptr;
  // Cleared before the loop because the first contact offering a climb target fills it and later
  // ones leave it alone.
  gHeroClimbTarget = nullptr;
  if (hero && effectsCatchFireFromParticles(hero)) pickupApplyDamage(hero, nullptr, 150.0f * gFrameTime, 0);

  // While this is set, refreshes are postponed and whole-object frees assert, which keeps the
  // saved next index valid.
  collSystem.inWitnessLoop = 1;
  for (int16_t i = collSystem.activeWitness; i >= 0;) {
    witness& w = collSystem.pool[i];
    const int16_t next = w.next;
    LEVEL_OBJECT* a = w.lobj1;
    LEVEL_OBJECT* b = w.lobj2;
    if (outOfCollision(a) || outOfCollision(b) || levelObjectIsCarriedBy(a, b) || heroAndType9(a, b) ||
        ((a->worldFlags | b->worldFlags) & LOBJ_WORLD_OUT) ||
        (((a->flags | b->flags) & LOBJ_OUT_OF_PLAY) && !isLift(b))) {
      i = next;
      continue;
    }
    const bool animated = b->sceneObject && b->sceneObject->animations;
    // Clearance is charged for the first object's height difference. An animated non-character can
    // move parts without reporting it, so its pair is tested every time it gets here.
    if (isCharacter(b) || !animated) w.clearance -= std::fabs(a->topHeight - a->baseHeight);
    else w.clearance = 0;
    if (w.clearance > 0) {
      i = next;
      continue;
    }
    const float d = collisionTestPair(w.kind, a, b);
    // The measured gap becomes the new allowance: at 2.0 the pair is skipped until reported
    // movement and height charges use it up.
    w.clearance = d;
    // Too far apart to keep; a later refresh lists the pair again if the objects come closer.
    if (d > collSystem.maxClearance) {
      collisionFreeWitness(i);
      i = next;
      continue;
    }
    // Must follow the test directly, since the next one may overwrite the shared push.
    if (d < 0 && !((a->flags | b->flags) & LOBJ_OUT_OF_PLAY)) resolvePenetration(w);
    if (w.clearance <= 0 && a == hero && (b->flags & 0x20000000)) pickupCollect(b);
    i = next;
  }
  collSystem.inWitnessLoop = 0;

  if (hero) glassKickShards(hero);
  if (hero && hero->sceneObject && (hero->sceneObject->eventWord & 0xF0000) && !gDirectorCamActive)
    collisionHeroClawContacts(hero);
  if (hero && hero->sceneObject && (stateAiFollowsFloor(hero) || hero->floorContactHeight > -999999.9f) &&
      !(hero->flags & 0x1000) && stateOf(hero) && !(stateOf(hero)->stateFlags & (uint64_t(0x800) << 32))) {
    const xmathVector at = position(hero);
    // A hero within 0.315 of an opening may stand partly over the next room's floor, so that
    // room's geometry is passed along.
    const int32_t beyond = collisionFindRoomBeyondPortal(hero->sceneObject->room, &at, 0.315f);
    ROOM* room = roomGet(hero->sceneObject->room);
    ROOM* other = roomGet(beyond);
    if (room) collisionFloorAndWalls(hero, room->sceneObject, other ? other->sceneObject : nullptr, 0, 0);
  }
  // Characters rebuilt in the same frame get allowances of 3.0, 2.7, 2.4 and so on, which spreads
  // their next rebuilds over different frames.
  float stagger = 0;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (!o->sceneObject) continue;
    if (isCharacter(o) && (levelObjectCanCollide(o) || (o->flags & 0x8000000)) && !outOfCollision(o) &&
        !(o->sceneObject->flags & 0x2000000)) {
      o->typeFlags &= ~0x400000u;
      // The witness loop is over, so refreshes it postponed are carried out here.
      if (o->clearance <= 0) {
        collisionRefreshObject(o, stagger);
        stagger += 0.3f;
        if (stagger > 3.0f) stagger -= 3.0f;
      }
      if (!(o->flags & 0x200400) && !(o->ai && o->ai->backgroundAnimId == 0x2726)) {
        // The second sweep runs if the first reported a hit, as moving out of one surface may lead
        // into another. The flag must be cleared before each.
        for (int sweep = 0; sweep < 2; ++sweep) {
          collSystem.floorPassHit = 0;
          ROOM* room = roomGet(o->sceneObject->room);
          if (room) {
            collisionFloorAndWalls(o, room->sceneObject, nullptr, 1, 1);
            for (int32_t k = 0; k < room->linkedCount; ++k)
              if (ROOM* linked = roomGet(room->linked[k])) collisionFloorAndWalls(o, linked->sceneObject, nullptr, 1, 1);
          }
          if (!collSystem.floorPassHit) break;
        }
      }
      if (stateFlagsOf(o) & 0x2000000) collisionPushAwayFromWalls(o, 0.365f);
      glassSmashByCharacter(o, 0.6f);
    }
    if (stateOf(o) && ((((stateFlagsOf(o) & 0x6) && isCharacter(o) && o != hero)) || (o->ai && (o->ai->aiFlags & 0x20000))))
      collisionPushBodyFromObjects(o);
  }
  if (hero) {
    if (!hero->floorContactObject) {
      // Reaches its cap of 1 once gFrameTime has added up to 0.2 without a floor object.
      collSystem.timeOffFloorObject = std::min(1.0f, collSystem.timeOffFloorObject + 5.0f * gFrameTime);
    } else {
      collSystem.timeOffFloorObject = 0;
      collSystem.lastFloorObject = hero->floorContactObject;
    }
    // Stored after its use above, so the next pass can tell the moment of hiding from staying
    // hidden.
    collSystem.heroWasHidden = hidden;
    if (collSystem.heroFixedRadiusFrames > 0 || (stateOf(hero) && stateOf(hero) == &harekSlide)) {
      collisionPushAwayFromWalls(hero, 0.63f);
      // Sliding can enter this branch with the counter at 0, which must not go negative.
      if (collSystem.heroFixedRadiusFrames > 0) --collSystem.heroFixedRadiusFrames;
    } else if ((hero->flags & 0x2000000) && isLift(hero->floorContactObject)) {
      collisionPushAwayFromWalls(hero, hero->ai ? hero->ai->pushRadius : 1.0f);
    }
  }
}

// Tests an upright cylinder, whose bottom and top are offsets from the point's height, against the
// wave's ring; a null argument gives no contact.
int32_t collisionShockwaveRingContact(const xmathVector* point, float radius, float bottom, float top,
                                      const SHOCKWAVE* w) {
  if (!point || !w) return 0;
  const xmathVector c{w->frame.m[12] + w->offset.x, w->frame.m[13] + w->offset.y, w->frame.m[14] + w->offset.z};
  const float dx = point->x - c.x, dz = point->z - c.z;
  const float d = std::sqrt(dx * dx + dz * dz);
  const float R = w->radius;
  if (d > R + w->outerMargin + radius) return 0;
  // Inside the ring there is no contact unless the solid radius exceeds the ring's. Ring radius 5,
  // inner margin -0.5 and body radius 0.4 put the limit at 4.1.
  if (d < R + w->innerMargin - radius && !(w->solidRadius > R)) return 0;
  const float low = point->y + bottom, high = point->y + top;
  // The height ranges overlap when each starts no higher than the other ends; touching edges
  // count.
  return low <= c.y + w->bandTop && high >= c.y + w->bandBottom ? 1 : 0;
}
