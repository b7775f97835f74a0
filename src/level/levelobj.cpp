// The level-object pool, its passes and the rooms' object lists; creation and placement.
#include "psys/effectsneeds.h"
#include "level/levelobj.h"
#include "level/missionstates.h"
#include "ai/sensesmark.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "collision/collide.h"
#include "collision/room.h"
#include "collision/collision.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/ranrot.h"
#include "ai/AIOBJECT.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/soldierFight.h"
#include "camera/camera.h"
#include "camera/gamecam.h"
#include "level/mission.h"
#include "level/missionalarm.h"
#include "psys/effects.h"
#include "psys/electricgrid.h"
#include "psys/lightning.h"
#include "psys/scent.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/model.h"
#include "render/object.h"
#include "render/sceneneeds.h"
#include "sound/sndemit.h"

// Runs the game's level objects out of a fixed pool: a free list hands out slots, and a doubly
// linked active list is what the frame passes walk. levelObjectCreate takes a slot, ties it to a
// scene object and enters it in a room's list; levelObjectDestroy strips it at once but leaves the
// slot linked until levelObjectUpdateAll has counted it down and freed it. That pass settles who
// is in play, then runs the update functions, then collision, then the navigation mesh.
// levelObjectUpdateVisibility writes the camera bits that decide whether objects updated only when
// seen get their next update.
LEVEL_OBJECT gLevelObjectPool[LEVEL_OBJECT_POOL_SIZE];
LEVEL_OBJECT* gLevelObjectList = nullptr;
LEVEL_OBJECT* gLevelObjectTail = nullptr;
// Goes up in levelObjectCreate and down in levelObjectDestroy, so an object waiting out its
// countdown is no longer counted although it still holds a slot. levelObjectFreeCount tells how
// many slots can really be taken.
int16_t gLevelObjectCount = 0;

int32_t gFreezeObjects = 0;
uint16_t gLevelObjectsMarkedVisible = 0;

namespace {
// Linked through next alone; prev has no meaning for a slot on this list.
LEVEL_OBJECT* gFreeList = nullptr;
uint16_t gSerial = 0;
// The three module timers of the per-frame pass: the hero's look target, the proximity
// messages and the alarm's hunters.
float gLookTargetTimer = 0, gProximityTimer = 0, gHunterTimer = 0;

int32_t noHit(LEVEL_OBJECT*, LEVEL_OBJECT*, int32_t) { return 0; }
void defaultOnHit(LEVEL_OBJECT*) {}

// The object must be on the active list. With both links null it is taken for the sole element,
// and head and tail would both be cleared.
void unlinkActive(LEVEL_OBJECT* o) {
  if (o->prev) o->prev->next = o->next;
  else gLevelObjectList = o->next;
  if (o->next) o->next->prev = o->prev;
  else gLevelObjectTail = o->prev;
  o->prev = o->next = nullptr;
}
// A null after means the front of the list, which regroup relies on when no other object shares
// the update function.
void insertAfter(LEVEL_OBJECT* o, LEVEL_OBJECT* after) {
  if (!after) {
    o->prev = nullptr;
    o->next = gLevelObjectList;
    if (gLevelObjectList) gLevelObjectList->prev = o;
    else gLevelObjectTail = o;
    gLevelObjectList = o;
    return;
  }
  o->prev = after;
  o->next = after->next;
  if (after->next) after->next->prev = o;
  else gLevelObjectTail = o;
  after->next = o;
}
bool destroyed(const LEVEL_OBJECT* o) { return o->linkWord & LOBJ_LINK_DESTROYED; }
ROOM* roomOf(const LEVEL_OBJECT* o) { return o->sceneObject ? roomGet(o->sceneObject->room) : nullptr; }
// Makes both placement buffers agree, so the object shows no movement between the previous frame
// and this one.
void copyPreviousPlacement(LEVEL_OBJECT* o) {
  if (o->sceneObject) o->sceneObject->placement[gPrevMatrixBuffer & 1] = o->sceneObject->placement[gMatrixBuffer & 1];
}
}  // namespace

namespace {
// Shakes given this frame: each object stands moved by its offset until the next frame's pass
// takes the offset back, so a shake is a one-frame jolt and never moves the object for good.
struct SHAKE {
  LEVEL_OBJECT* object;
  float dx, dz;
  uint32_t pass;  // the pass the shake was given after
};
constexpr int32_t kShakeSlots = 16;
SHAKE gShakes[kShakeSlots];
uint32_t gShakePass = 0;  // counts the level-object passes
// Shakes scale their strength by this (no object gives a scale of its own).
constexpr float kShakeScale = 1.0f;

// Shifts both placement buffers by the same amount, so the jolt does not read as movement between
// them and can be taken back exactly by the opposite shift.
void moveBy(LEVEL_OBJECT* o, float dx, float dz) {
  for (xmathMatrix& m : o->sceneObject->placement) m.m[12] += dx, m.m[14] += dz;
}
// Takes back the offset of a shake, when its object still stands.
void settle(SHAKE& s) {
  if (s.object && s.object->sceneObject) moveBy(s.object, -s.dx, -s.dz);
  s = SHAKE{};
}
// At the top of a pass: takes back every shake given since the last one.
void settleShakes() {
  // Counting first makes the tag of each shake given up to now differ from gShakePass, so the loop
  // below settles them.
  ++gShakePass;
  for (SHAKE& s : gShakes)
    if (s.object && s.pass != gShakePass) settle(s);
}
// Drops the shake of an object that leaves: its offset no longer matters.
void forgetShake(const LEVEL_OBJECT* o) {
  for (SHAKE& s : gShakes)
    if (s.object == o) s = SHAKE{};
}
}  // namespace

void levelObjectShake(LEVEL_OBJECT* o, float strength) {
  // Written as a negated comparison so that a NaN strength is refused along with zero and negative
  // ones.
  if (!o || !o->sceneObject || !(strength > 0.0f) || destroyed(o)) return;
  SHAKE* slot = nullptr;
  // A second shake in the same frame replaces the first instead of adding to it: the old offset is
  // taken back before a new one is drawn, which also frees its slot for the search below.
  for (SHAKE& s : gShakes)
    if (s.object == o) settle(s);
  for (SHAKE& s : gShakes)
    if (!s.object) {
      slot = &s;
      break;
    }
  if (!slot) return;  // as many objects shaken this frame as there are slots
  const float r = strength * kShakeScale;
  *slot = SHAKE{o, float(ranrot_float(-r, r)), float(ranrot_float(-r, r)), gShakePass};
  moveBy(o, slot->dx, slot->dz);
}

void levelObjectInitPool() {
  gFreeList = nullptr;
  // Counts down so that the free list ends up in ascending order and the first allocation gets
  // element 0.
  for (int32_t i = LEVEL_OBJECT_POOL_SIZE - 1; i >= 0; --i) {
    gLevelObjectPool[i] = LEVEL_OBJECT{};
    gLevelObjectPool[i].next = gFreeList;
    gFreeList = &gLevelObjectPool[i];
  }
  gLevelObjectList = gLevelObjectTail = nullptr;
  gLevelObjectCount = 0;
  gSerial = 0;
  gLookTargetTimer = gProximityTimer = gHunterTimer = 0;
  for (SHAKE& sh : gShakes) sh = SHAKE{};
}

int32_t levelObjectFreeCount() {
  int32_t n = 0;
  for (LEVEL_OBJECT* o = gFreeList; o; o = o->next) ++n;
  return n;
}

// Takes the head of the free list and resets the whole slot, so nothing of the former object
// survives. The new object joins at the tail: a running update loop can still reach it, but passes
// over it until the next pass marks it LOBJ_IN_PLAY, unless its flags already hold that bit.
// Running out is an assertion here, which is why levelObjectCreate tests the free list beforehand.
LEVEL_OBJECT* levelObjectAlloc() {
  ASSERT(gFreeList != nullptr, "TOO MANY ACTIVE LEVEL OBJECTS");
  LEVEL_OBJECT* o = gFreeList;
  gFreeList = o->next;
  *o = LEVEL_OBJECT{};
  insertAfter(o, gLevelObjectTail);
  o->hitTest = noHit;
  o->onHit = defaultOnHit;
  o->serial = gSerial++;
  return o;
}

// Walks the active list and drops grab partners, second targets and grab links that name the
// object. The player needs more than a cleared pointer: the grab is released while grabLink still
// names the object, and the control state goes back to its default, since the state it was in may
// depend on the grab.
void levelObjectClearReferences(LEVEL_OBJECT* object) {
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (o->ai) {
      if (o->ai->grabPartner == object) o->ai->grabPartner = nullptr;
      if (o->ai->secondTarget == object) o->ai->secondTarget = nullptr;
    }
    if (o->grabLink != object) continue;
    if (o == gPlayerLevelObject) {
      UniState_HeroReleaseGrab(o);
      if (o->ai && o->ai->stateDef && o->ai->stateDef->defaultState)
        controlStateSet(o, o->ai->stateDef->defaultState, 0u);
    }
    o->grabLink = nullptr;
  }
}

namespace {
// The exit callback of the current control state, its answer kept in the exit-result bit.
void runStateExit(LEVEL_OBJECT* object) {
  AI_DATA* ai = object->ai;
  const CONTROL_STATE* state = ai->currentState;
  // CS_STATE_QUEUED and CS_STATE_RETURN are marker values, not real states, so they are ruled out
  // before state->exit is read.
  if (!state || state == CS_STATE_QUEUED || state == CS_STATE_RETURN || !state->exit) return;
  const CS_CALLBACK* cb = controlStateCallback(state->exit, CS_CB_STATE);
  if (!cb || !cb->state) return;
  if (cb->state(object, state)) ai->aiFlags |= CS_AI_EXIT_RESULT;
  else ai->aiFlags &= ~CS_AI_EXIT_RESULT;
}
// A block with a sub-block: the sub-block (its first word) first.
void freeWithSubBlock(void*& block) {
  if (!block) return;
  std::free(*static_cast<void**>(block));
  std::free(block);
  block = nullptr;
}
void freeBlock(void*& block) {
  std::free(block);
  block = nullptr;
}
}  // namespace

// Tears the object down in an order that matters: the room list, the exit callback and onDestroy
// come first, while ai, sceneObject and the owned blocks still exist. After that the slot is
// marked and its memory released. The slot itself stays on the active list, so loops that are
// standing on it can still follow next.
void levelObjectDestroy(LEVEL_OBJECT* object) {
  if (!object || destroyed(object)) return;  // a second destroy would free and count twice
  // Needs the scene object, because roomOf reads the room number from it.
  levelObjectRemoveFromRoom(object, roomOf(object));
  if (object->ai && !(gGameFlags & 0xA)) runStateExit(object);
  if (object->onDestroy) object->onDestroy(object);
  if (gPlayerLevelObject && gPlayerLevelObject != object && gPlayerLevelObject->ai &&
      gPlayerLevelObject->ai->target == object)
    gPlayerLevelObject->ai->target = nullptr;
  levelObjectClearReferences(object);
  forgetShake(object);
  effectsRemoveGroundMarker(object);
  effectsForgetDelayedDestroy(object);
  Mission_ForgetCreatedObject(object);
  if (object->objClass == 0 || object->objClass == 2) {
    aiObjectForgetDestroyed(object);
  }
  object->update = nullptr;
  // Bits 4-7 hold the countdown to freeing, here 2. Setting the destroyed bit before the held
  // things are destroyed below also ends a cycle: a held object that leads back here meets the
  // guard at the top.
  object->linkWord = (object->linkWord & ~0xF0u) | LOBJ_LINK_DESTROYED | 0x20u;
  // Replaces the whole flag word. Bit 0x400 is part of the mask in levelObjectCanCollide, so that
  // function answers 0 from now on.
  object->flags = 0x1000400;
  if (object->kind == 13) destructRemoveFromRoom(object);
  if (AI_DATA* ai = object->ai) {
    // Held things already destroyed (or the object itself) are skipped by their own destroy.
    if (ai->holding && ai->holding != object) levelObjectDestroy(ai->holding);
    if (ai->carriedWeapon && ai->carriedWeapon != object) levelObjectDestroy(ai->carriedWeapon);
    aiFreePathPoints(object);
    controlStateDestroyCallback(object);
    controlStateRemoveCharacter(object);
    object->ai = nullptr;
    delete ai;
  }
  freeBlock(object->throwMotion);
  freeBlock(object->headLook);
  freeWithSubBlock(object->extraData);
  freeBlock(object->extraData2);
  freeBlock(object->effects);
  freeBlock(object->fall);
  if (object->kindData) {
    // With stateFlags bit 0x400 the kind record owns a further block, whose pointer sits inside
    // the record and so has to be freed before it.
    if (object->stateFlags & 0x400) freeBlock(static_cast<void**>(object->kindData)[LOBJ_KIND_RECORD_BLOCK_WORD]);
    freeBlock(object->kindData);
  }
  sndemit_free_object_emitter(object);
  object->soundEmitter = 0;
  freeWithSubBlock(object->attachData);
  if (object->sceneObject) {
    // Both directions of the link are cut: the scene object forgets its level object before it is
    // destroyed, and the null left in sceneObject is what later passes test.
    object->sceneObject->levelObject = nullptr;
    gameCamForgetSceneObject(object->sceneObject);
    objectDestroy(object->sceneObject);
    object->sceneObject = nullptr;
  }
  object->serial = 0;
  securityRemove(object);
  --gLevelObjectCount;
}

// Returns the slot itself and releases none of the memory the object owns, so levelObjectDestroy
// has to come first. It overwrites next with the free list, so a loop must have read the following
// object beforehand.
void levelObjectFree(LEVEL_OBJECT* object) {
  collisionFreeLevelObject(object);
  unlinkActive(object);
  object->next = gFreeList;
  gFreeList = object;
}

// Destroys in one walk and frees in a second, without the countdown. While the first walk runs,
// the slots stay linked, so an object that takes its held things down with it cannot break the
// chain.
void levelObjectDestroyAll() {
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (!destroyed(o)) levelObjectDestroy(o);
  while (gLevelObjectList) levelObjectFree(gLevelObjectList);
}

// Asks for a regroup but does not move the object now, so it may be called from inside an update
// while the list is being walked. A null function asks for nothing, as regroup places only objects
// that have one.
void levelObjectSetUpdateFunction(LEVEL_OBJECT* object, LEVEL_OBJECT_FN fn) {
  object->update = fn;
  if (fn) object->worldFlags |= LOBJ_WORLD_REGROUP;
}

namespace {
// Gathers objects with the same update function next to each other. With A and B running f and g,
// and a marked C running f behind them, C is unlinked, A is found as the first with f, and the
// list becomes A, C, B. If nobody shares the function, the object goes to the front.
void regroup() {
  // Loops while a candidate is pending, so a destroyed or reinstalled object cannot hang it.
  for (;;) {
    LEVEL_OBJECT* o = gLevelObjectList;
    while (o && !((o->worldFlags & LOBJ_WORLD_REGROUP) && o->update)) o = o->next;
    if (!o) break;
    o->worldFlags &= ~LOBJ_WORLD_REGROUP;
    unlinkActive(o);
    LEVEL_OBJECT* same = gLevelObjectList;
    while (same && same->update != o->update) same = same->next;
    insertAfter(o, same);
  }
  // Marks on objects whose function went away are stale.
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) o->worldFlags &= ~LOBJ_WORLD_REGROUP;
}
}  // namespace

namespace {
// The timers restart at their full interval and do not carry over the overshoot, so a long frame
// triggers one run and not several. levelObjectInitPool zeroes them, which makes the three jobs
// run on the first pass. gAlarmReactionDelay, by contrast, counts passes and not seconds.
void runModuleTimers() {
  gLookTargetTimer -= gFrameTime;
  if (gLookTargetTimer <= 0) {
    gLookTargetTimer = 0.5f;
    headLookChooseHeroTarget();
    soldierFightScanStrikeTargets();
  }
  gProximityTimer -= gFrameTime;
  if (gProximityTimer <= 0) {
    gProximityTimer = 0.5f;
    proximityMessageUpdate();
  }
  gHunterTimer -= gFrameTime;
  if (gHunterTimer <= 0) {
    gHunterTimer = 0.1f;
    alarmCheckHunters();
  }
  aiObjectRemoveBodies();
  if (gAlarmReactionDelay > 0) --gAlarmReactionDelay;
}

bool colourPulseRuns(const LEVEL_OBJECT* o) { return o->sceneObject && (o->sceneObject->flags & SCENE_COLOUR_PULSE); }

// The carrier of a carried object: the level object of the scene object wearing it, null when
// that is gone or destroyed.
LEVEL_OBJECT* liveCarrier(const LEVEL_OBJECT* o) {
  const SCENE_OBJECT* w = o->sceneObject ? o->sceneObject->wearer : nullptr;
  LEVEL_OBJECT* c = w && !(w->flags & (OBJECT_DYING | OBJECT_DEAD)) ? w->levelObject : nullptr;
  return c && !destroyed(c) ? c : nullptr;
}

// Prepares one object for the frame and decides whether it is in play. During a cutscene it is
// marked unseen and out of play, and the update and navigation loops, which test LOBJ_IN_PLAY,
// then pass over it.
void firstLoopLiveObject(LEVEL_OBJECT* o) {
  // The triangle's room may be gone by now; the stale floor is dropped before it is copied to
  // prevFloor or its flags are read.
  if (o->floor && !roomGet(naviTriangleRoomId(o->floor))) o->floor = nullptr;
  o->prevFloor = o->floor;
  heightSetObjectFloor(o, nullptr, -999999.9f);
  o->flags &= ~0x8200u;
  o->worldFlags &= ~0x10u;
  if (gCutsceneActive) {
    if (o->sceneObject) o->sceneObject->seenByCameras = 0;
    o->flags &= ~LOBJ_IN_PLAY;
    return;
  }
  o->flags |= LOBJ_IN_PLAY;
  if (AI_DATA* ai = o->ai) {
    if (o->floor && (naviTriangleFlags(o->floor) & 0x40000)) destructStandOnFloor(o, o->floor);
    if (ai->pushFrames > 0 && o->sceneObject) {
      // A push is spread over pushFrames passes, one pushStep in x and z per pass, and is written
      // into the previous placement buffer.
      xmathMatrix& m = o->sceneObject->placement[gPrevMatrixBuffer & 1];
      m.m[12] += ai->pushStep[0];
      m.m[14] += ai->pushStep[1];
      --ai->pushFrames;
    }
  }
  if (o->typeFlags & 0x1000000) taskRescueUpdate(o);
  if (o->worldFlags & 0x3000004) sensesHighlightHook(o);
  if (o->effects) scentUpdate(o);
  if (colourPulseRuns(o)) levelObjectStepColourPulse(o);
  if (o->typeFlags & 0x100000) Mission_UpdateOverlay(o);
}
}  // namespace

// Three loops over the active list, with collision between the second and the third. The first
// counts down destroyed objects and marks who is in play, the second runs updates and falls, and
// the third puts objects on the navigation mesh. While gGameFlags bit 0x4 is set nothing here
// runs, so timers, countdowns and shakes stand still.
void levelObjectUpdateAll() {
  if (gGameFlags & 0x4) return;
  regroup();
  settleShakes();
  runModuleTimers();
  gLevelObjectsMarkedVisible = 0;
  for (LEVEL_OBJECT* o = gLevelObjectList; o;) {
    // Read before the body, because levelObjectFree redirects o->next into the free list.
    LEVEL_OBJECT* next = o->next;
    if (o->kind == 16) {
      o->flags &= ~LOBJ_IN_PLAY;
      o = next;
      continue;
    }
    // A carrier may die or be destroyed while holding something. The flag goes first, so that the
    // object is dropped as a free one and not as a carried one.
    if ((o->flags & LOBJ_CARRIED) && !liveCarrier(o)) {
      o->flags &= ~LOBJ_CARRIED;
      levelObjectDropToFloor(o, 0.0f);
    }
    if (destroyed(o)) {
      // levelObjectDestroy stored 2: the first pass writes back 1 and keeps the slot, the second
      // reaches 0 and frees it. In between the slot is still linked and marked destroyed, so
      // whoever still holds a pointer can tell.
      const uint32_t delay = ((o->linkWord >> 4) & 0xF) - 1;
      o->linkWord = (o->linkWord & ~0xF0u) | ((delay & 0xF) << 4);
      o->flags &= ~LOBJ_IN_PLAY;
      if (delay == 0) levelObjectFree(o);
      o = next;
      continue;
    }
    SCENE_OBJECT* so = o->sceneObject;
    if (so && so->wearer && (so->wearer->flags & (OBJECT_DYING | OBJECT_DEAD))) objectUnwear(so);
    if (!(o->worldFlags & LOBJ_WORLD_OUT)) {
      firstLoopLiveObject(o);
    } else {
      if (so) so->seenByCameras = 0;
      o->flags &= ~LOBJ_IN_PLAY;
    }
    o = next;
  }
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (!(o->flags & LOBJ_IN_PLAY)) continue;
    // The low four bits of linkWord are the camera bits last written by
    // levelObjectUpdateVisibility, so an object updated only when seen reacts to the latest
    // visibility result, not to this frame's. The global freeze spares the player and objects with
    // stateFlags bit 0x400.
    const bool skip = !o->update || (o->flags & LOBJ_FROZEN) ||
                      ((o->flags & LOBJ_UPDATE_WHEN_SEEN) && !(o->linkWord & 0xF)) ||
                      (gFreezeObjects && o != gPlayerLevelObject && !(o->stateFlags & 0x400));
    if (skip) {
      // A character whose update is skipped gets its placement copied instead, so that its
      // previous placement does not lag behind the current one.
      if (o->ai && o->ai->currentState && !o->grabLink && (o->behaviourFlags & 0x8000)) copyPreviousPlacement(o);
    } else {
      o->update(o);
      // A one-time request to show this update's movement as a jump: the placements are made equal
      // and the bit is cleared.
      if (o->stateFlags & 0x40) {
        copyPreviousPlacement(o);
        o->stateFlags &= ~0x40u;
      }
    }
    // The destroyed test comes before the step because the update above may have destroyed the
    // object, which leaves its sceneObject null. A zero answer ends the fall and releases its
    // record.
    if (o->fall && !destroyed(o) && !levelObjectStepFall(o->sceneObject, static_cast<FALL_RECORD*>(o->fall))) {
      o->grabLink = nullptr;
      freeBlock(o->fall);
    }
    if (destroyed(o)) o->flags &= ~LOBJ_IN_PLAY;
  }
  // Stands between the loops so that the navigation mesh below sees the positions collision has
  // settled on.
  collisionUpdate();
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    o->flags &= ~0x800u;
    if (!(o->flags & LOBJ_IN_PLAY)) continue;
    if (o->turnFrame + 1 == gFrameCount) copyPreviousPlacement(o);
    if (!(o->flags & 0x6) && ((o->linkWord & 0xF) || !(o->flags & LOBJ_UPDATE_WHEN_SEEN)) && o->sceneObject &&
        !(o->sceneObject->flags & SCENE_HIDDEN_FROM_NAVIGATION))
      naviUpdateObjectOnMesh(o);
  }
}

// Goes on drawing while the game is paused, but the electric grid contact and the arc timer then
// hold still.
void levelObjectUpdateVisualEffects() {
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (destroyed(o)) continue;
    // postUpdate may destroy its own object. levelObjectDestroy leaves effects and ai null, so the
    // tests below fall through, and the slot is still linked for the next step.
    if (o->postUpdate) o->postUpdate(o);
    if (o->effects) scentDraw(o);
    AI_DATA* ai = o->ai;
    if (!ai) continue;
    const bool spared = o == gPlayerLevelObject && (ai->heroFlags & 0x20000);
    if (o->floor && (naviTriangleFlags(o->floor) & 0x1000) && !gGamePaused && o->topHeight - o->floorHeight <= 2.0f &&
        !spared)
      electricGridContact(o);
    if (ai->arcTimer > 0) {
      lightningDrawBodyArcs(gCurrentCamera, o->sceneObject, 0x1FC61F, ai->arcParameter);
      if (!gGamePaused) ai->arcTimer = std::max(0.0f, ai->arcTimer - gFrameTime);
    }
  }
}

// Returns the object's index in the room's list, the existing one if it is already there, or -1
// without a room or when the list is full. The index holds only until the next removal, which can
// reorder the list.
int32_t levelObjectAddToRoom(LEVEL_OBJECT* object, ROOM* room) {
  if (!room) return -1;
  for (int32_t i = 0; i < room->objectCount; ++i)
    if (room->objects[i] == object) return i;
  if (room->objectCount >= ROOM_MAX_OBJECTS) {
    plat_debug_printf("TOO MANY OBJECTS IN ROOM %d\n", int(room->id));
    return -1;
  }
  object->clearance = 0;
  room->objects[room->objectCount] = object;
  return room->objectCount++;
}

// Fills the gap with the last entry, so the order is not kept: removing B from A, B, C, D leaves
// A, D, C. Code that removes while walking the list by index has to look at the same index again.
void levelObjectRemoveFromRoom(LEVEL_OBJECT* object, ROOM* room) {
  if (!room) return;
  for (int32_t i = 0; i < room->objectCount; ++i)
    if (room->objects[i] == object) {
      room->objects[i] = room->objects[--room->objectCount];
      room->objects[room->objectCount] = nullptr;
      return;
    }
}

// The old room is found through sceneObject->room, so removal has to come before the number
// changes. An object out of the world gets the new number but enters no list;
// levelObjectReturnToWorld adds it to that room later.
void levelObjectSetRoom(LEVEL_OBJECT* object, int32_t roomId) {
  if (!object || !object->sceneObject || object->sceneObject->room == roomId) return;
  const bool out = object->worldFlags & LOBJ_WORLD_OUT;
  if (!out) levelObjectRemoveFromRoom(object, roomOf(object));
  object->sceneObject->room = int16_t(roomId);
  if (!out) levelObjectAddToRoom(object, roomGet(roomId));
  if (object == gPlayerLevelObject) {
    gPlayerPrevRoom = int16_t(gPlayerRoom);
    gPlayerRoom = roomId;
    collisionRebuildWitnesses(object);
  }
}

// ---- creation and placement ----

void levelObjectSetHeights(LEVEL_OBJECT* object, float height) {
  object->topHeight = object->baseHeight = object->floorHeight = height;
}

// Returns 0 when neither the exact search nor the nearest one gives a triangle. Flag 0x8 means no
// floor is wanted and counts as success; flag 0x2 takes the nearest triangle and reports success
// whatever it found. Flag 0x20 is cleared on an exact hit and left as it was when the nearest
// triangle had to serve.
int32_t levelObjectFindFloor(LEVEL_OBJECT* object, const xmathVector* position, int32_t snap) {
  const int32_t room = object->sceneObject ? object->sceneObject->room : -1;
  if (object->flags & 0x8) {
    object->floor = nullptr;
    return 1;
  }
  if (object->flags & 0x2) {
    object->floor = naviFindNearestTriangle(room, position);
    return 1;
  }
  object->floor = naviFindTriangleAtPoint(room, position, 12.0f, 2.0f);
  if (object->floor) object->flags &= ~0x20u;
  else object->floor = naviFindNearestTriangle(room, position);
  if (!object->floor) return 0;
  if (snap && !(object->flags & 0xC)) levelObjectSnapToGround(object);
  return 1;
}

// The refusals come before anything is created, so they return null with nothing to undo. The
// fourth parameter is unused.
LEVEL_OBJECT* levelObjectCreate(SCENE* scene, MODEL* model, const xmathMatrix* matrix, uint32_t, int32_t roomId,
                                uint32_t flags) {
  const char* name = model ? model->name : "?";
  if (roomId < 0) {
    plat_debug_printf("%s has editor RoomID of -1\n", name);
    return nullptr;
  }
  ROOM* room = roomGet(roomId);
  if (!room || !Mission_IsRoomLoaded(roomId)) {
    plat_debug_printf("Object: %s, environment not available\n", name);
    return nullptr;
  }
  if (!room->data || room->data->collisionKind > 1) {
    plat_debug_printf("BAD ROOM: %s\n", room->sceneObject && room->sceneObject->model ? room->sceneObject->model->name : "?");
    return nullptr;
  }
  if (model && !collisionDefAcceptable(model)) return nullptr;
  if (room->objectCount >= ROOM_MAX_OBJECTS) {
    plat_debug_printf("TOO MANY OBJECTS IN ROOM: %s skipped\n", name);
    return nullptr;
  }
  if (!gFreeList) {
    plat_debug_printf("TOO MANY ACTIVE LEVEL OBJECTS: %s skipped\n", name);
    return nullptr;
  }
  SCENE_OBJECT* so = objectCreate(scene, model, nullptr);
  if (!so) return nullptr;
  // Both buffers start equal, so a new object does not appear to move in from elsewhere in its
  // first frame.
  so->placement[0] = so->placement[1] = *matrix;
  if (model) levelObjectPoseModel(so, 1);
  LEVEL_OBJECT* o = levelObjectAlloc();
  o->sceneObject = so;
  o->flags = flags;
  o->collideClass = 1;
  o->radius = 0.365f;
  o->behaviourFlags |= 0x8000;
  o->pickupKind = 255;
  o->kind = 10;
  o->objClass = 255;
  o->useCount = 1;
  const bool hasCollision = model && modelCollisionType(model) >= 0;
  // The vertical scale of the matrix: the length of its y axis.
  const xmathVector yAxis{matrix->m[4], matrix->m[5], matrix->m[6]};
  const float lowest = hasCollision ? modelCollisionLowestHeight(model) : 0.0f;
  // The base lies at the model's lowest collision point, scaled by the matrix: with the origin at
  // height 10, a lowest point of -0.5 and a y axis of length 2, the heights become 10 - 0.5 * 2 =
  // 9.
  levelObjectSetHeights(o, matrix->m[13] + lowest * xmathVectorLength(&yAxis));
  o->grabLink = nullptr;
  // Has to be set before levelObjectFindFloor, which searches in the room of the scene object.
  so->room = int16_t(roomId);
  const xmathVector pos{matrix->m[12], matrix->m[13] + lowest, matrix->m[14]};
  levelObjectFindFloor(o, &pos, 0);
  levelObjectAddToRoom(o, room);
  so->levelObject = o;
  o->health = o->maxHealth = o->classDef ? static_cast<const LEVEL_OBJECT_CLASS*>(o->classDef)->maxHealth : 0.0f;
  if (hasCollision && modelCollisionType(model) == 3) modelPrepareCollisionMesh(model);
  if (model) o->roomBin = room->sceneObject && room->sceneObject->model ? room->sceneObject->model->bin : 0;
  o->clearance = 0;
  // Milder than the refusal further up: the object is created and stays in the room, but is kept
  // out of collision.
  if (model && !collisionDefUsable(model)) {
    plat_debug_printf("No usable collision definition: %s stays out of collision\n", name);
    o->withoutCollision = 1;
  }
  // Clears bits 25-28 and fills the ten-bit field at bits 9-18 with ones, its highest value, 1023.
  o->linkWord = (o->linkWord & ~0x1E000000u & ~(0x3FFu << 9)) | (0x3FFu << 9);
  if (gPlayerLevelObject) gPlayerLevelObject->clearance = 0;
  ++gLevelObjectCount;
  return o;
}

// Moves the object without leaving a trace of the way there: heights, room, floor, pose and
// movement word are set anew. The floor search has no fallback to the nearest triangle, so floor
// may be null afterwards.
void levelObjectTeleport(LEVEL_OBJECT* object, int32_t roomId, const xmathVector* position) {
  if (!object || !object->sceneObject) return;
  SCENE_OBJECT* so = object->sceneObject;
  if (object->kind == 32) {
    // The shift for the cape is measured against the old position, so it has to be taken before
    // objectSetPosition overwrites it.
    const xmathMatrix& m = so->placement[gMatrixBuffer & 1];
    const xmathVector d{position->x - m.m[12], position->y - m.m[13], position->z - m.m[14]};
    vorsaadMoveCape(&d);
  }
  objectSetPosition(so, position);
  levelObjectSetHeights(object, position->y);
  levelObjectSetRoom(object, roomId);
  object->floor = naviFindTriangleAtPoint(roomId, position, 2.0f, 2.0f);
  object->probeTimer = 0;
  if (object->ai) object->ai->movementWord = 0;
  so->poseDirty[0] = so->poseDirty[1] = 1;
  if (object == gPlayerLevelObject) {
    gameCamSetFightFocus(nullptr);
    harekSetTarget(nullptr);
    if (!gDirectorCamActive) gameCamFollowObject(so);
  }
  object->clearance = 0;
  object->flags &= ~0x2000000u;
}

// Takes the object out of its room without destroying it; the scene object keeps its room number
// for the way back. The guard against a second call matters: it would save the out-of-play state
// set here as if it were the original one.
void levelObjectRemoveFromWorld(LEVEL_OBJECT* object) {
  if (!object || (object->worldFlags & LOBJ_WORLD_OUT) || !object->sceneObject) return;
  // Parks two bits in typeFlags: 0x800 for LOBJ_OUT_OF_PLAY and 0x400 for bit 0 of the scene
  // object's flags. levelObjectReturnToWorld restores from them, so an object that was already out
  // of play comes back out of play.
  object->typeFlags = (object->typeFlags & ~0xC00u) | ((object->flags & LOBJ_OUT_OF_PLAY) ? 0x800u : 0u) |
                      ((object->sceneObject->flags & 1) ? 0x400u : 0u);
  object->sceneObject->flags &= ~1u;
  object->flags |= LOBJ_OUT_OF_PLAY;
  object->worldFlags |= LOBJ_WORLD_OUT;
  levelObjectRemoveFromRoom(object, roomOf(object));
}

void levelObjectReturnToWorld(LEVEL_OBJECT* object) {
  if (!object || !(object->worldFlags & LOBJ_WORLD_OUT) || !object->sceneObject) return;
  object->flags = (object->flags & ~LOBJ_OUT_OF_PLAY) | ((object->typeFlags & 0x800) ? LOBJ_OUT_OF_PLAY : 0u);
  object->sceneObject->flags = (object->sceneObject->flags & ~1u) | ((object->typeFlags & 0x400) ? 1u : 0u);
  // Whatever motion it had when it left does not carry over.
  if (object->sceneObject->ground)
    for (int i = 0; i < 3; ++i) object->sceneObject->ground[i] = 0.0f;
  if (object->ai)
    for (float& v : object->ai->velocity) v = 0.0f;
  object->worldFlags &= ~LOBJ_WORLD_OUT;
  levelObjectAddToRoom(object, roomOf(object));
}

// Does nothing when flag bit 23 is set. halfSecond overrides time with 0.5, and without ai there
// is no timer to set, though the health and flag changes still take place.
void levelObjectStartBodyTimer(LEVEL_OBJECT* object, float time, int32_t zeroHealth, int32_t halfSecond) {
  if (!object || (object->flags & (1u << 23))) return;
  if (zeroHealth) {
    object->health = 0.0f;
    object->stateFlags |= 1u << 9;
  }
  if (halfSecond) object->typeFlags |= 1u << 14;
  if (object->ai) object->ai->bodyTimer = halfSecond ? 0.5f : time;
}

void levelObjectSetCameraCollidable(LEVEL_OBJECT* object, int32_t sizeTest) {
  if (!object->sceneObject || !object->sceneObject->model) return;
  if (sizeTest && modelSkeletonSize(object->sceneObject->model) < 1.0f) return;
  object->flags |= 0x400000;
  object->cameraBits |= 1;
}

int32_t levelObjectIsCarriedBy(const LEVEL_OBJECT* a, const LEVEL_OBJECT* b) {
  auto carries = [](const LEVEL_OBJECT* x, const LEVEL_OBJECT* y) {
    return (x->flags & LOBJ_CARRIED) && x->sceneObject && y->sceneObject && x->sceneObject->wearer == y->sceneObject;
  };
  return carries(a, b) || carries(b, a);
}

// A carried object follows its carrier's 0x2000 bit; the carrier's 0x400 bit is not consulted.
// With no carrier to be found it collides as usual.
int32_t levelObjectCanCollide(const LEVEL_OBJECT* object) {
  if (object->flags & 0x2400) return 0;
  if (!(object->flags & LOBJ_CARRIED)) return 1;
  const SCENE_OBJECT* w = object->sceneObject ? object->sceneObject->wearer : nullptr;
  const LEVEL_OBJECT* carrier = w ? w->levelObject : nullptr;
  return carrier ? !(carrier->flags & 0x2000) : 1;
}

namespace {
uint8_t roomMask(int32_t roomId) {
  ROOM* r = roomGet(roomId);
  return r && r->sceneObject ? r->sceneObject->seenByCameras : 0;
}
// The limit applies to objects with flag 0x80000 while bit 0 of gPlayerControlFlags is set, and is
// measured from the camera to the sphere's centre, without its radius.
bool beyondViewDistance(const LEVEL_OBJECT* o, const CAMERA* cam, const xmathVector& centre) {
  if (!(o->flags & 0x80000) || !(gPlayerControlFlags & 1) || !cam || !cam->object) return false;
  const xmathMatrix& m = cam->object->placement[gMatrixBuffer & 1];
  const xmathVector d{centre.x - m.m[12], centre.y - m.m[13], centre.z - m.m[14]};
  return xmathVectorLength(&d) > gPlayerViewDistance;
}
// Adds a camera's bit, unless the object's distance limit keeps it unmarked.
void markSeenByCamera(const LEVEL_OBJECT* o, const CAMERA* cam, const xmathVector& centre, uint8_t& mask) {
  if (beyondViewDistance(o, cam, centre)) return;
  mask |= cam->viewBit;
  // Counted per camera, so an object marked by two cameras adds two.
  ++gLevelObjectsMarkedVisible;
}
bool insideView(const CAMERA* cam, const xmathVector& c, float r) {
  return portalPointInsidePlanes(&c, r, &cam->frustum, cam) != 0;
}
}  // namespace

// Works out the mask of cameras that see the object. The cases exclude one another and their order
// is their priority: hidden, forced visible, carried, the two portal cases, current camera only,
// and last the general test by room and portals.
void levelObjectUpdateVisibility(LEVEL_OBJECT* object) {
  SCENE_OBJECT* so = object->sceneObject;
  if (!so || destroyed(object)) return;
  if (gGameFlags & 0x4) copyPreviousPlacement(object);
  const xmathMatrix& m = so->placement[gPrevMatrixBuffer & 1];
  // The model's bounding sphere, its centre taken through the object's matrix.
  xmathVector c{m.m[12], m.m[13], m.m[14]};
  if (so->model) {
    const xmathVector local = modelSphereCentre(so->model);
    xmathTransformPoint(&m, &local, &c);
  }
  const float r = so->model ? so->model->boundingRadius : 0.0f;
  const bool alwaysSeen = so->model && (so->model->flags & 0x20000);
  uint8_t mask = 0;
  if (object->stateFlags & 0x80) {
    mask = 0;
  } else if (so->flags & OBJECT_FORCED_VISIBLE) {
    mask = 0xFF;
  } else if (object->flags & LOBJ_CARRIED) {
    const SCENE_OBJECT* w = so->wearer;
    LEVEL_OBJECT* carrier = w ? w->levelObject : nullptr;
    if (carrier && carrier->sceneObject) {
      // The carried object follows its carrier into another room here, and takes over the
      // carrier's mask as it stands at this moment.
      if (carrier->sceneObject->room != so->room) levelObjectSetRoom(object, carrier->sceneObject->room);
      mask = carrier->sceneObject->seenByCameras;
    }
  } else if ((object->flags & 0x40000) && object->portal) {
    for (int16_t id : object->portal->rooms)
      if (id >= 0) mask |= roomMask(id);
  } else if ((object->flags & 0x100000) && object->portal) {
    const PORTAL* p = object->portal;
    mask = uint8_t(p->flags & 0xF);
    // Bit 3 of the portal's flags stands for the upper four cameras as well: flags ending in 0x9
    // give the mask 0xF9.
    if (mask & 0x8) mask |= 0xF0;
    if (!mask) {
      // The portal's own bits gave nothing, so the room on the far side is asked: its cameras
      // count if they see the object's sphere through this portal.
      const int32_t other = so->room == p->rooms[0] ? p->rooms[1] : p->rooms[0];
      const uint8_t seen = roomMask(other);
      if (roomGet(other))
        for (int32_t i = 0; i < gVisibleCameraCount && i < 8; ++i) {
          CAMERA* cam = gVisibleCameras[i];
          if (cam && (seen & cam->viewBit) && portalPointVisibleFromCamera(cam, p, &c, r))
            markSeenByCamera(object, cam, c, mask);
        }
    }
  } else if (object->flags & 0x20000) {
    const bool inView = alwaysSeen || (gCurrentCamera && insideView(gCurrentCamera, c, r));
    if (inView && !beyondViewDistance(object, gCurrentCamera, c)) mask = roomMask(so->room);
  } else if (ROOM* room = roomOf(object); room && room->sceneObject) {
    // A worn object's placement is taken from its wearer's bone: the centre follows each bone
    // up the chain (links held another way are skipped).
    const uint32_t b = gPrevMatrixBuffer & 1;
    const SCENE_OBJECT* link = so;
    // The depth limit of 8 ends the walk even if the wearer links form a loop.
    for (int32_t depth = 0; link->wearer && depth < 8; ++depth, link = link->wearer) {
      const SCENE_OBJECT* w = link->wearer;
      if (link->wearKind != WEAR_ON_BONE || !w->boneMatrices[b] || !w->model || link->wearBone >= w->model->boneCount())
        continue;
      const xmathVector local = c;
      xmathTransformPoint(&w->boneMatrices[b][link->wearBone], &local, &c);
    }
    const uint8_t seen = room->sceneObject->seenByCameras;
    for (int32_t i = 0; i < gVisibleCameraCount && i < 8; ++i) {
      CAMERA* cam = gVisibleCameras[i];
      if (!cam || !(seen & cam->viewBit)) continue;
      bool visible = alwaysSeen;
      // In the player's room or the camera's own the view volume is enough; from elsewhere the
      // sphere has to show through one of the room's portals.
      if (!visible && (so->room == gPlayerRoom || (cam->object && so->room == cam->object->room))) {
        visible = insideView(cam, c, r);
      } else {
        for (int32_t k = 0; k < room->portalCount && !visible; ++k)
          visible = room->portals[k] && portalPointVisibleFromCamera(cam, room->portals[k], &c, r);
      }
      if (visible) markSeenByCamera(object, cam, c, mask);
    }
    // A second chance for an object partly through a portal: if either side is seen at all, the
    // view volume alone decides, without asking which camera sees which room.
    if (!mask && object->throughPortal) {
      const PORTAL* p = object->throughPortal;
      const uint8_t either = roomMask(p->rooms[0]) | roomMask(p->rooms[1]);
      if (either)
        for (int32_t i = 0; i < gVisibleCameraCount && i < 8; ++i) {
          CAMERA* cam = gVisibleCameras[i];
          if (cam && insideView(cam, c, r)) markSeenByCamera(object, cam, c, mask);
        }
    }
  }
  so->seenByCameras = mask;
  // Keeps the lower four camera bits and leaves the countdown in bits 4-7 alone.
  object->linkWord = (object->linkWord & ~0xFu) | (mask & 0xFu);
}

bool levelObjectStartColourPulse(LEVEL_OBJECT* object, int32_t red, int32_t green, int32_t blue, int32_t steps,
                                 int32_t bounces) {
  // The step position is stored as a signed 12-bit number, whose highest value is 2047.
  if (!object || !object->sceneObject || steps <= 0 || steps > 2047) return false;
  COLOUR_PULSE& p = object->colourPulse;
  const int32_t target[3] = {red, green, blue};
  for (int c = 0; c < 3; ++c) {
    p.current[c] = 0;
    p.output[c] = 0;
    // Colours run in 8.8 fixed point: red 200 over 50 steps gives 51200 / 50 = 1024, or 4 per
    // step. The division truncates, so red 100 over 3 steps adds 8533 each time and peaks at
    // 25599, which shows as 99.
    p.delta[c] = int16_t((target[c] << 8) / steps);
  }
  // Packs the state: position in bits 0-11, starting at 0, steps in 12-23, bounces in 24-29 and
  // direction in 30-31, where 1 is up and 3 is down. Six bits hold the bounces, so 64 becomes 0,
  // which runs without end.
  p.word = (uint32_t(steps) & 0xFFF) << 12 | (uint32_t(bounces) & 0x3F) << 24 | 1u << 30;
  object->sceneObject->flags |= SCENE_COLOUR_PULSE;
  return true;
}

void levelObjectSetColourPulseCount(LEVEL_OBJECT* object, int32_t bounces) {
  object->colourPulse.word = (object->colourPulse.word & ~(0x3Fu << 24)) | (uint32_t(bounces) & 0x3F) << 24;
}

void levelObjectStopColourPulse(LEVEL_OBJECT* object) {
  if (object->sceneObject) object->sceneObject->flags &= ~SCENE_COLOUR_PULSE;
}

void levelObjectStepColourPulse(LEVEL_OBJECT* object) {
  COLOUR_PULSE& p = object->colourPulse;
  for (int c = 0; c < 3; ++c) {
    p.current[c] = int16_t(p.current[c] + p.delta[c]);
    // Values from 128 up overflow into the sign bit of the 16-bit sum, so it is read as unsigned
    // before the shift: 51200 is held as -14336 and still gives 200.
    p.output[c] = uint8_t(uint16_t(p.current[c]) >> 8);
  }
  int32_t position = int32_t(p.word << 20) >> 20;  // signed 12 bits
  const int32_t steps = int32_t((p.word >> 12) & 0xFFF);
  int32_t bounces = int32_t((p.word >> 24) & 0x3F);
  const int32_t direction = (p.word >> 30) == 1 ? 1 : -1;
  position += direction;
  int32_t newDirection = direction;
  // Turns round at either end. With 50 steps and 2 bounces the colour rises to position 50, where
  // the count drops to 1, then falls back to 0, where it reaches 0 and the pulse stops.
  if (!(position > 0 && position < steps)) {
    newDirection = -direction;
    for (int16_t& d : p.delta) d = int16_t(-d);
    if (bounces != 0 && --bounces == 0) levelObjectStopColourPulse(object);
  }
  p.word = (uint32_t(position) & 0xFFF) | (uint32_t(steps) & 0xFFF) << 12 | (uint32_t(bounces) & 0x3F) << 24 |
           (uint32_t(newDirection) & 0x3) << 30;
}

bool levelObjectColourPulse(LEVEL_OBJECT* object, uint8_t colour[3], float* elapsed, float* total) {
  if (!object || !colourPulseRuns(object)) return false;
  const COLOUR_PULSE& p = object->colourPulse;
  for (int c = 0; c < 3; ++c) colour[c] = p.output[c];
  *elapsed = float(int32_t(p.word << 20) >> 20);  // both counts are signed 12-bit values
  *total = float(int32_t(p.word << 8) >> 20);
  return true;
}

// ---- the fields scene objects read and write ----
SCENE_OBJECT** levelObjectSceneObject(LEVEL_OBJECT* levelObject) {
  // Hands out the address of the field itself, so the caller can replace the scene object, not
  // just read it.
  return levelObject ? &levelObject->sceneObject : nullptr;
}
uint32_t levelObjectFlags(LEVEL_OBJECT* levelObject) { return levelObject ? levelObject->flags : 0; }
void levelObjectAddFlags(LEVEL_OBJECT* levelObject, uint32_t flags) {
  if (levelObject) levelObject->flags |= flags;
}
void levelObjectClearFlags(LEVEL_OBJECT* levelObject, uint32_t flags) {
  if (levelObject) levelObject->flags &= ~flags;
}
// Null answers 0xFF, the same class that levelObjectCreate gives an object that has none yet.
uint8_t levelObjectClass(LEVEL_OBJECT* levelObject) { return levelObject ? levelObject->objClass : 0xFF; }

// The end of the player's plasma bursts: the effect lowers its own count, and no level object
// waits on it, so nothing more happens.
void levelObjectPlasmaBurstsEnded() {}
