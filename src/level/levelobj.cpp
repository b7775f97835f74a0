// The level-object pool, its passes and the rooms' object lists; creation and placement.
#include "level/levelobj.h"

#include <cstring>

#include "collision/room.h"
#include "collision/collision.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "ai/ai.h"
#include "camera/camera.h"
#include "level/mission.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/sceneneeds.h"

LEVEL_OBJECT gLevelObjectPool[LEVEL_OBJECT_POOL_SIZE];
LEVEL_OBJECT* gLevelObjectList = nullptr;
LEVEL_OBJECT* gLevelObjectTail = nullptr;
int16_t gLevelObjectCount = 0;

int32_t gFreezeObjects = 0;
uint16_t gLevelObjectsMarkedVisible = 0;

namespace {
LEVEL_OBJECT* gFreeList = nullptr;
uint16_t gSerial = 0;

int32_t noHit(LEVEL_OBJECT*) { return 0; }
void defaultOnHit(LEVEL_OBJECT*) {}

void unlinkActive(LEVEL_OBJECT* o) {
  if (o->prev) o->prev->next = o->next;
  else gLevelObjectList = o->next;
  if (o->next) o->next->prev = o->prev;
  else gLevelObjectTail = o->prev;
  o->prev = o->next = nullptr;
}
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
void copyPreviousPlacement(LEVEL_OBJECT* o) {
  if (o->sceneObject) o->sceneObject->placement[gPrevMatrixBuffer & 1] = o->sceneObject->placement[gMatrixBuffer & 1];
}
}  // namespace

void levelObjectInitPool() {
  gFreeList = nullptr;
  for (int32_t i = LEVEL_OBJECT_POOL_SIZE - 1; i >= 0; --i) {
    gLevelObjectPool[i] = LEVEL_OBJECT{};
    gLevelObjectPool[i].next = gFreeList;
    gFreeList = &gLevelObjectPool[i];
  }
  gLevelObjectList = gLevelObjectTail = nullptr;
  gLevelObjectCount = 0;
  gSerial = 0;
}

int32_t levelObjectFreeCount() {
  int32_t n = 0;
  for (LEVEL_OBJECT* o = gFreeList; o; o = o->next) ++n;
  return n;
}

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

void levelObjectClearReferences(LEVEL_OBJECT* object) {
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (o->ai) {
      if (o->ai->grabPartner == object) o->ai->grabPartner = nullptr;
      if (o->ai->secondTarget == object) o->ai->secondTarget = nullptr;
    }
    if (o->grabLink == object) o->grabLink = nullptr;
  }
}

void levelObjectDestroy(LEVEL_OBJECT* object) {
  if (!object || destroyed(object)) return;  // a second destroy would free and count twice
  levelObjectRemoveFromRoom(object, roomOf(object));
  if (object->ai && !(gGameFlags & 0xA)) controlStateExitOnDestroy(object);
  if (object->onDestroy) object->onDestroy(object);
  if (gPlayerLevelObject && gPlayerLevelObject != object && gPlayerLevelObject->ai &&
      gPlayerLevelObject->ai->target == object)
    gPlayerLevelObject->ai->target = nullptr;
  levelObjectClearReferences(object);
  object->update = nullptr;
  object->linkWord = (object->linkWord & ~0xF0u) | LOBJ_LINK_DESTROYED | 0x20u;
  object->flags = 0x1000400;
  if (AI_DATA* ai = object->ai) {
    object->ai = nullptr;
    // Held things already destroyed (or the object itself) are skipped.
    if (ai->holding && ai->holding != object) levelObjectDestroy(ai->holding);
    if (ai->carriedWeapon && ai->carriedWeapon != object) levelObjectDestroy(ai->carriedWeapon);
    delete ai;
  }
  if (object->sceneObject) {
    object->sceneObject->levelObject = nullptr;
    objectDestroy(object->sceneObject);
    object->sceneObject = nullptr;
  }
  object->serial = 0;
  --gLevelObjectCount;
}

void levelObjectFree(LEVEL_OBJECT* object) {
  collisionFreeLevelObject(object);
  unlinkActive(object);
  object->next = gFreeList;
  gFreeList = object;
}

void levelObjectDestroyAll() {
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (!destroyed(o)) levelObjectDestroy(o);
  while (gLevelObjectList) levelObjectFree(gLevelObjectList);
}

void levelObjectSetUpdateFunction(LEVEL_OBJECT* object, LEVEL_OBJECT_FN fn) {
  object->update = fn;
  if (fn) object->worldFlags |= LOBJ_WORLD_REGROUP;
}

namespace {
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

void levelObjectUpdateAll() {
  if (gGameFlags & 0x4) return;
  regroup();
  gLevelObjectsMarkedVisible = 0;
  for (LEVEL_OBJECT* o = gLevelObjectList; o;) {
    LEVEL_OBJECT* next = o->next;
    if (o->kind == 16) {
      o->flags &= ~LOBJ_IN_PLAY;
    } else if (destroyed(o)) {
      const uint32_t delay = ((o->linkWord >> 4) & 0xF) - 1;
      o->linkWord = (o->linkWord & ~0xF0u) | ((delay & 0xF) << 4);
      o->flags &= ~LOBJ_IN_PLAY;
      if (delay == 0) levelObjectFree(o);
    } else if (!(o->worldFlags & LOBJ_WORLD_OUT) && !gCutsceneActive) {
      o->prevFloor = o->floor;
      heightSetObjectFloor(o, -999999.9f, nullptr);
      o->flags &= ~0x8200u;
      o->worldFlags &= ~0x10u;
      o->flags |= LOBJ_IN_PLAY;
      if (o->sceneObject && (o->sceneObject->flags & SCENE_COLOUR_PULSE)) levelObjectStepColourPulse(o);
    } else {
      if (o->sceneObject) o->sceneObject->seenByCameras = 0;
      o->flags &= ~LOBJ_IN_PLAY;
    }
    o = next;
  }
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (!(o->flags & LOBJ_IN_PLAY)) continue;
    const bool skip = !o->update || (o->flags & LOBJ_FROZEN) ||
                      ((o->flags & LOBJ_UPDATE_WHEN_SEEN) && !(o->linkWord & 0xF)) ||
                      (gFreezeObjects && o != gPlayerLevelObject && !(o->stateFlags & 0x400));
    if (!skip) {
      o->update(o);
      if (o->stateFlags & 0x40) {
        copyPreviousPlacement(o);
        o->stateFlags &= ~0x40u;
      }
    }
    if (destroyed(o)) o->flags &= ~LOBJ_IN_PLAY;
  }
  collisionUpdate();
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    o->flags &= ~0x800u;
    if (!(o->flags & LOBJ_IN_PLAY)) continue;
    if (o->turnFrame + 1 == gFrameCount) copyPreviousPlacement(o);
    if (!(o->flags & 0x6) && ((o->linkWord & 0xF) || !(o->flags & LOBJ_UPDATE_WHEN_SEEN)) && o->sceneObject &&
        !(o->sceneObject->flags & 0x10000))
      naviUpdateObjectOnMesh(o);
  }
}

void levelObjectUpdateVisualEffects() {
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    if (destroyed(o)) continue;
    if (o->postUpdate) o->postUpdate(o);
  }
}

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

void levelObjectRemoveFromRoom(LEVEL_OBJECT* object, ROOM* room) {
  if (!room) return;
  for (int32_t i = 0; i < room->objectCount; ++i)
    if (room->objects[i] == object) {
      room->objects[i] = room->objects[--room->objectCount];
      room->objects[room->objectCount] = nullptr;
      return;
    }
}

void levelObjectSetRoom(LEVEL_OBJECT* object, int32_t roomId) {
  if (!object || !object->sceneObject || object->sceneObject->room == roomId) return;
  const bool out = object->worldFlags & LOBJ_WORLD_OUT;
  if (!out) levelObjectRemoveFromRoom(object, roomOf(object));
  object->sceneObject->room = int16_t(roomId);
  if (!out) levelObjectAddToRoom(object, roomGet(roomId));
  if (object == gPlayerLevelObject) {
    gPlayerPrevRoom = gPlayerRoom;
    gPlayerRoom = int16_t(roomId);
  }
}

// ---- creation and placement ----

void levelObjectSetHeights(LEVEL_OBJECT* object, float height) {
  object->topHeight = object->baseHeight = object->floorHeight = height;
}

int32_t levelObjectFindFloor(LEVEL_OBJECT* object, const xmathVector* position, int32_t) {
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
  return object->floor ? 1 : 0;
}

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
  so->placement[0] = so->placement[1] = *matrix;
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
  levelObjectSetHeights(o, matrix->m[13]);
  so->room = int16_t(roomId);
  const xmathVector pos{matrix->m[12], matrix->m[13], matrix->m[14]};
  levelObjectFindFloor(o, &pos, 0);
  levelObjectAddToRoom(o, room);
  so->levelObject = o;
  if (model) o->roomBin = room->sceneObject && room->sceneObject->model ? room->sceneObject->model->bin : 0;
  o->linkWord = (o->linkWord & ~0x1E000000u & ~(0x3FFu << 9)) | (0x3FFu << 9);
  ++gLevelObjectCount;
  return o;
}

void levelObjectTeleport(LEVEL_OBJECT* object, int32_t roomId, const xmathVector* position) {
  if (!object || !object->sceneObject) return;
  for (xmathMatrix& m : object->sceneObject->placement) m.m[12] = position->x, m.m[13] = position->y, m.m[14] = position->z;
  object->sceneObject->poseDirty[0] = object->sceneObject->poseDirty[1] = 1;
  levelObjectSetHeights(object, position->y);
  levelObjectSetRoom(object, roomId);
  object->floor = naviFindTriangleAtPoint(roomId, position, 2.0f, 2.0f);
  object->probeTimer = 0;
  object->clearance = 0;
  object->flags &= ~0x2000000u;
}

void levelObjectRemoveFromWorld(LEVEL_OBJECT* object) {
  if (!object || (object->worldFlags & LOBJ_WORLD_OUT) || !object->sceneObject) return;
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
  object->worldFlags &= ~LOBJ_WORLD_OUT;
  levelObjectAddToRoom(object, roomOf(object));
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

int32_t levelObjectCanCollide(const LEVEL_OBJECT* object) {
  if (object->flags & 0x2400) return 0;
  if (!(object->flags & LOBJ_CARRIED)) return 1;
  const SCENE_OBJECT* w = object->sceneObject ? object->sceneObject->wearer : nullptr;
  const LEVEL_OBJECT* carrier = w ? w->levelObject : nullptr;
  return carrier ? !(carrier->flags & 0x2000) : 1;
}

void levelObjectUpdateVisibility(LEVEL_OBJECT* object) {
  SCENE_OBJECT* so = object->sceneObject;
  if (!so || destroyed(object)) return;
  uint8_t mask = 0;
  if (object->stateFlags & 0x80) {
    mask = 0;
  } else if (so->flags & OBJECT_FORCED_VISIBLE) {
    mask = 0xFF;
  } else if (ROOM* room = roomOf(object); room && room->sceneObject) {
    const uint8_t roomMask = room->sceneObject->seenByCameras;
    const xmathMatrix& m = so->placement[gPrevMatrixBuffer & 1];
    const xmathVector c{m.m[12], m.m[13], m.m[14]};
    const float r = so->model ? so->model->boundingRadius : 0.0f;
    for (int32_t i = 0; i < gVisibleCameraCount && i < 8; ++i) {
      CAMERA* cam = gVisibleCameras[i];
      if (!cam || !(roomMask & cam->viewBit)) continue;
      bool seen = false;
      if (so->room == gPlayerRoom || (cam->object && so->room == cam->object->room)) {
        seen = portalPointInsidePlanes(&c, r, &cam->frustum, cam);
      } else {
        for (int32_t k = 0; k < room->portalCount && !seen; ++k)
          seen = room->portals[k] && portalPointVisibleFromCamera(cam, room->portals[k], &c, r);
      }
      if (seen) {
        mask |= cam->viewBit;
        ++gLevelObjectsMarkedVisible;
      }
    }
  }
  so->seenByCameras = mask;
  object->linkWord = (object->linkWord & ~0xFu) | (mask & 0xFu);
}

bool levelObjectStartColourPulse(LEVEL_OBJECT* object, int32_t red, int32_t green, int32_t blue, int32_t steps,
                                 int32_t bounces) {
  if (!object || !object->sceneObject || steps <= 0 || steps > 2047) return false;
  COLOUR_PULSE& p = object->colourPulse;
  const int32_t target[3] = {red, green, blue};
  for (int c = 0; c < 3; ++c) {
    p.current[c] = 0;
    p.output[c] = 0;
    p.delta[c] = int16_t((target[c] << 8) / steps);
  }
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
    p.output[c] = uint8_t(uint16_t(p.current[c]) >> 8);
  }
  int32_t position = int32_t(p.word << 20) >> 20;  // signed 12 bits
  const int32_t steps = int32_t((p.word >> 12) & 0xFFF);
  int32_t bounces = int32_t((p.word >> 24) & 0x3F);
  const int32_t direction = (p.word >> 30) == 1 ? 1 : -1;
  position += direction;
  int32_t newDirection = direction;
  if (!(position > 0 && position < steps)) {
    newDirection = -direction;
    for (int16_t& d : p.delta) d = int16_t(-d);
    if (bounces != 0 && --bounces == 0) levelObjectStopColourPulse(object);
  }
  p.word = (uint32_t(position) & 0xFFF) | (uint32_t(steps) & 0xFFF) << 12 | (uint32_t(bounces) & 0x3F) << 24 |
           (uint32_t(newDirection) & 0x3) << 30;
}

// ---- the fields scene objects read and write ----
SCENE_OBJECT** levelObjectSceneObject(LEVEL_OBJECT* levelObject) {
  return levelObject ? &levelObject->sceneObject : nullptr;
}
uint32_t levelObjectFlags(LEVEL_OBJECT* levelObject) { return levelObject ? levelObject->flags : 0; }
void levelObjectAddFlags(LEVEL_OBJECT* levelObject, uint32_t flags) {
  if (levelObject) levelObject->flags |= flags;
}
void levelObjectClearFlags(LEVEL_OBJECT* levelObject, uint32_t flags) {
  if (levelObject) levelObject->flags &= ~flags;
}
uint8_t levelObjectClass(LEVEL_OBJECT* levelObject) { return levelObject ? levelObject->objClass : 0xFF; }
