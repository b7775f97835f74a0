// Rooms and the room table.
#include "collision/room.h"
#include "level/lift.h"
#include "level/door.h"

#include "psys/electricgrid.h"

#include "render/text.h"
#include "render/textids.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "collision/collision.h"
#include "collision/navi.h"
#include "collision/roomneeds.h"
#include "core/platform/vyx/plat.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/sceneneeds.h"
#include "render/xbprim.h"

namespace {
// The table behind gRoomTable. A room's id is its index here, so destroying a room leaves a null
// gap, and a loop over ids must skip those gaps.
ROOM* gRoomStorage[ROOM_TABLE_SIZE] = {};

// One queued debug cone. The matrix is borrowed, not copied, so it must stay valid until
// roomDrawViewCones has run.
struct VIEW_CONE {
  const xmathMatrix* matrix;
  float halfAngle, length, aspect;
};
VIEW_CONE gViewCones[ROOM_VIEW_CONE_QUEUE];
int32_t gViewConeCount = 0;

// Frees what a room record owns (trigger boxes, director-camera arrays and buffers, the
// destructibles' array) and the record.
void freeRoomRecord(ROOM* room) {
  for (uint32_t i = 0; i < room->triggerBoxCount(); ++i) delete room->triggerBoxes[i];
  // A zone camera of this room that has the view is forgotten (the view goes back).
  dcamForgetRoomZones(room);
  delete[] static_cast<ROOM_DCAM_VOLUME*>(room->dcamVolumes);
  if (auto* records = static_cast<ROOM_DCAM_RECORD*>(room->dcamRecords)) {
    // Room content counts share one word, five bits each: bits 0-4 director-camera volumes, 5-9
    // camera records, 10-14 trigger boxes, 15-19 claw points, 20-24 the hazard kind. A writer must
    // clear its own five bits and keep the rest.
    const uint32_t n = (room->contentCounts >> 5) & 0x1F;
    // The sample buffers go before the array that holds their pointers. They are released with
    // free, so whoever fills a record must allocate them with malloc or its kin.
    for (uint32_t i = 0; i < n; ++i) std::free(records[i].samples);
    delete[] records;
  }
  std::free(room->destructibles);
  delete room;
}
}  // namespace
// The number of rooms that exist now. gRoomCount is instead the highest id built plus one, so the
// two differ when the table has gaps.
int16_t gLiveRoomCount = 0;
int32_t gPlayerRoom = -1;
int16_t gPlayerPrevRoom = -1;
uint32_t gPlayerControlFlags = 0;
int16_t gMarkedRoom = -1;
int32_t gMountCamera = 0;
xmathMatrix gMountCameraMatrix{};
int32_t gShowCameraBoxes = 0;
float gPlayerViewDistance = 0;

// The checked way from an id to a room: null for -1, for an id past the table or at gRoomCount and
// above, and for a gap. The loops in this module rely on that null to skip gaps.
ROOM* roomGet(int32_t roomId) {
  return gRoomTable && roomId >= 0 && roomId < gRoomCount && roomId < ROOM_TABLE_SIZE ? gRoomTable[roomId] : nullptr;
}

// Resets the module for a new level. The old records are freed while the table still points at
// them, and the portals are freed before portalInit sets that module up again.
void roomInit() {
  gRoomTable = gRoomStorage;
  // Rooms left by an earlier level are forgotten whole (their render objects are the scene's).
  for (ROOM*& r : gRoomStorage) {
    if (!r) continue;
    freeRoomRecord(r);
    r = nullptr;
  }
  gViewConeCount = 0;
  gRoomCount = 0;
  gLiveRoomCount = 0;
  gPlayerRoom = gPlayerPrevRoom = -1;
  gPlayerControlFlags = 0;
  gMountCamera = 0;
  gMountCameraMatrix = xmathMatrix{};
  gPlayerPosition = {0, 0, 0};
  roomVisibleCount = 0;
  roomVisiblePortalCount = 0;
  gWorldFlags = 4;
  gMarkedRoom = -1;
  gGameCamTargetId = -1;
  levelObjectInitPool();
  portalFreeAll();
  portalInit(90);
}

// Builds a room from its model and enters it under roomId. Each refusal comes before the record is
// allocated, so a null return leaves the table's entries and both room counts as they were.
ROOM* roomCreate(SCENE* scene, const char* roomName, int32_t, int32_t roomId) {
  // The id comes from mission data: refused before anything is written.
  if (roomId < 0 || roomId >= ROOM_TABLE_SIZE) {
    plat_debug_printf("Too many rooms in level: %s has room id %d\n", roomName ? roomName : "?", int(roomId));
    return nullptr;
  }
  if (!gRoomTable) gRoomTable = gRoomStorage;
  if (gRoomTable[roomId]) {
    plat_debug_printf("Room %d built twice: %s skipped\n", int(roomId), roomName ? roomName : "?");
    return nullptr;
  }
  MODEL* model = roomName ? modelFind(roomName, 0, false, 0xFFFFFFFFu) : nullptr;
  if (!model) return nullptr;
  // The mission's model loader stamps the room's bin into it.
  model = Mission_GetModel(model->name, model->bin, 0);
  if (!model) return nullptr;
  // Looked up on the model the mission loader returned, which need not be the one modelFind gave.
  // Null is allowed: the room is then built without portals, trigger boxes or a hazard from its
  // data.
  const ROOM_MODEL* data = roomModelFind(model);
  // A navigation mesh writes its room's id into every triangle: one model serves one room.
  if (data && data->navi)
    for (int32_t id = 0; id < gRoomCount; ++id)
      if (ROOM* other = roomGet(id); other && other->data == data) {
        plat_debug_printf("Room model %s already built as room %d: room %d refused\n", model->name, int(id), int(roomId));
        return nullptr;
      }
  if (data && data->portals.size() > size_t(ROOM_MAX_PORTALS)) {
    plat_debug_printf("TOO MANY PORTALS IN ROOM: %s\n", model->name);
    return nullptr;
  }
  SCENE_OBJECT* object = objectCreate(scene, model, nullptr);
  if (!object) return nullptr;
  object->flags |= 0x84010;
  ROOM* room = new ROOM();
  gRoomTable[roomId] = room;
  room->sceneObject = object;
  room->id = int16_t(roomId);
  room->renderValue = 0.3f;
  room->data = data;
  if (data) {
    for (const PORTAL_RECORD& rec : data->portals) {
      PORTAL* p = portalCreate(room, 4, &rec);
      if (!p) continue;
      // A record refused by portalCreate is skipped without using a slot, so the list stays dense.
      // The size check above keeps this index within ROOM_MAX_PORTALS.
      room->portals[room->portalCount++] = p;
      if (p->type == 2) room->flags |= ROOM_HORIZONTAL_PORTAL;
    }
    for (const TRIGGER_BOX_RECORD& t : data->triggerBoxes) roomAddTriggerBox(room, t, nullptr, nullptr);
    if (data->hazardKind != 4 && data->hazardPercent != 0)
      roomSetHazard(room, data->hazardPercent, data->hazardKind);
  }
  naviPrepareRoomMesh(room);
  object->room = int16_t(roomId);
  naviRoomBuildPass(room);
  // Until this line roomGet refuses a new highest id, even though the table entry is set. Building
  // id 7 when the count is 5 raises it to 8, and ids 5 and 6 read as null until they are built.
  if (gRoomCount <= roomId) gRoomCount = int16_t(roomId + 1);
  ++gLiveRoomCount;
  // The grid looks its room up by id: the room is in the table by now.
  if (room->flags & ROOM_ELECTRIC) electricGridCreate(roomId);
  return room;
}

// Adds a box at the end of the room's list, or returns false when the list is full. The record is
// copied, but subject and entryFlags are kept as pointers; roomUpdatePlayerRoom reads through
// entryFlags on later steps, so its target must outlive the box.
bool roomAddTriggerBox(ROOM* room, const TRIGGER_BOX_RECORD& record, void* subject, const uint32_t* entryFlags) {
  const uint32_t n = room->triggerBoxCount();
  if (n >= uint32_t(ROOM_MAX_TRIGGER_BOXES)) return false;
  TRIGGER_BOX* t = new TRIGGER_BOX();
  t->box = record;
  t->subject = subject;
  t->entryTriggerFlags = entryFlags;
  t->flags = record.flags;
  room->triggerBoxes[n] = t;
  // Rewrites bits 10-14 alone. Adding a third box has n = 2 and stores 3 << 10, leaving the
  // camera, claw point and hazard fields untouched.
  room->contentCounts = (room->contentCounts & ~(0x1Fu << 10)) | ((n + 1) << 10);
  return true;
}

// Unlinks the room from its neighbours and portals, then frees the record. The scene object is not
// destroyed here; roomReleaseRenderObjects does that, and it finds objects through the table, so
// it has to run while the rooms are still listed.
void roomDestroy(int32_t roomId) {
  ROOM* room = roomGet(roomId);
  if (!room) return;
  for (int32_t i = 0; i < room->linkedCount; ++i) {
    ROOM* other = roomGet(room->linked[i]);
    if (!other) continue;
    const int32_t n = other->linkedCount;
    for (int32_t k = 0; k < n; ++k)
      if (other->linked[k] == roomId) {
        // The last link fills the hole, so order is not kept: removing 4 from {4, 7, 9} leaves {9,
        // 7}.
        other->linked[k] = other->linked[n - 1];
        other->linkedCount = int8_t(n - 1);
        break;
      }
  }
  // A room rebuilt later finds its openings again through the portals of its neighbours.
  portalDetachRoom(roomId);
  freeRoomRecord(room);
  gRoomTable[roomId] = nullptr;
  --gLiveRoomCount;
  lightDestroyRoomLights(roomId);
  shadowDestroyRoomShadows(roomId);
}

void roomDestroyAll() {
  // roomDestroy leaves gRoomCount alone, so the loop bound holds still; the count is reset only
  // after the last room is gone.
  for (int32_t id = 0; id < gRoomCount; ++id) roomDestroy(id);
  gRoomCount = 0;
}

void roomReleaseRenderObjects() {
  portalRelease();
  portalFreeAll();
  for (int32_t id = 0; id < gRoomCount; ++id) {
    ROOM* r = roomGet(id);
    if (!r || !r->sceneObject) continue;
    objectDestroy(r->sceneObject);
    r->sceneObject = nullptr;
  }
}

// Adds a one-way link; a duplicate or a full list is ignored without notice. Link both rooms to
// each other, because roomDestroy looks for back links only in the rooms that the dying room
// lists.
void roomAddLinkedRoom(ROOM* room, const ROOM* other) {
  if (!room || !other) return;
  const int32_t n = room->linkedCount;
  for (int32_t i = 0; i < n; ++i)
    if (room->linked[i] == other->id) return;
  if (n >= ROOM_MAX_LINKED) return;
  room->linked[n] = other->id;
  room->linkedCount = int8_t(n + 1);
}

// Lists the room itself first, even if it does not exist, then the rooms one portal away, without
// duplicates. The third argument is ignored: up to 100 ids can be written, one for the room and at
// most one per portal, so outIds must be large enough for that.
int32_t roomGatherNeighbourRooms(int32_t roomId, int16_t* outIds, int32_t, const xmathVector* point,
                                 float maxDistance) {
  int32_t n = 0;
  outIds[n++] = int16_t(roomId);
  ROOM* room = roomGet(roomId);
  if (!room) return n;
  for (int32_t i = 0; i < room->portalCount && n < 100; ++i) {
    const PORTAL* p = room->portals[i];
    if (!p) continue;
    // A zero distance or a null point turns the distance filter off.
    if (maxDistance != 0 && point) {
      const xmathVector d{p->centre.x - point->x, p->centre.y - point->y, p->centre.z - point->z};
      // The length is an estimate: an offset of (3, 4, 0) measures 4 + 0.75 = 4.75 rather than 5,
      // so portals near the limit can fall on either side of it.
      if (!(suppFastLength(&d) < maxDistance)) continue;
    }
    const int32_t far = portalFarRoomId(p, roomId);
    if (!roomGet(far)) continue;
    bool listed = false;
    for (int32_t k = 0; k < n; ++k) listed |= outIds[k] == far;
    if (!listed) outIds[n++] = int16_t(far);
  }
  return n;
}

// Returns the lowest id whose model name matches. Rooms whose scene object has been released
// cannot be found.
ROOM* roomFindByName(const char* name) {
  for (int32_t id = 0; id < gRoomCount; ++id) {
    ROOM* r = roomGet(id);
    if (r && r->sceneObject && r->sceneObject->model && modelCompareNames(r->sceneObject->model->name, name) == 0)
      return r;
  }
  return nullptr;
}

namespace {
// Takes a world point into the room's space: subtracts the current placement's translation, then
// undoes its rotation. The caller must have checked sceneObject.
xmathVector relativeToRoom(const ROOM* room, const xmathVector* point) {
  const xmathMatrix& m = room->sceneObject->placement[gMatrixBuffer & 1];
  const xmathVector d{point->x - m.m[12], point->y - m.m[13], point->z - m.m[14]};
  xmathVector local;
  xmathInverseRotateVector(&m, &d, &local);
  return local;
}
}  // namespace

bool roomMeshBoxHolds(const ROOM* room, const xmathVector* point) {
  if (!room || !room->sceneObject || !room->data || !room->data->hasMesh) return false;
  const xmathVector p = relativeToRoom(room, point);
  const ROOM_MODEL& d = *room->data;
  // The minimum is inside and the maximum outside, so for a box from 0 to 10, x = 0 is held and x
  // = 10 is not. Two boxes that meet at a face in the same space do not both claim a point on it.
  return p.x >= d.meshMin.x && p.x < d.meshMax.x && p.y >= d.meshMin.y && p.y < d.meshMax.y && p.z >= d.meshMin.z &&
         p.z < d.meshMax.z;
}

float roomMeshBoxDistanceSquared(const ROOM* room, const xmathVector* point) {
  // A room without a mesh box is infinitely far, so it cannot win a nearest search.
  if (!room || !room->sceneObject || !room->data || !room->data->hasMesh) return INFINITY;
  const xmathVector p = relativeToRoom(room, point);
  const ROOM_MODEL& d = *room->data;
  // The distance outside the range on one axis, 0 within it. For a box of 0 to 10 on each axis,
  // (12, 5, -3) gives gaps 2, 0 and 3, so the result is 4 + 0 + 9 = 13.
  auto gap = [](float v, float lo, float hi) { return v < lo ? lo - v : v > hi ? v - hi : 0.0f; };
  const float x = gap(p.x, d.meshMin.x, d.meshMax.x), y = gap(p.y, d.meshMin.y, d.meshMax.y),
              z = gap(p.z, d.meshMin.z, d.meshMax.z);
  return x * x + y * y + z * z;
}

// The lowest visible id whose box holds the point wins at once. Otherwise the answer is -1, or
// with wantNearest the closest room, falling back to id 0 when no room has a finite distance; that
// 0 does not prove room 0 exists.
int32_t roomFindRoomContainingPoint(const xmathVector* point, int32_t wantNearest) {
  int32_t nearest = -1;
  float best = INFINITY;
  for (int32_t id = 0; id < gRoomCount; ++id) {
    ROOM* r = roomGet(id);
    if (!r || (r->flags & ROOM_HIDDEN)) continue;
    if (roomMeshBoxHolds(r, point)) return id;
    const float d = roomMeshBoxDistanceSquared(r, point);
    // Strictly less, so a tie keeps the lower id.
    if (d < best) best = d, nearest = id;
  }
  if (!wantNearest) return -1;
  return nearest >= 0 ? nearest : 0;
}

int32_t roomCountPlainPortals(const ROOM* room) {
  int32_t n = 0;
  for (int32_t i = 0; room && i < room->portalCount; ++i)
    if (room->portals[i] && room->portals[i]->type == 0 && !(room->portals[i]->portalFlags2 & 0x2)) ++n;
  return n;
}

// A portal counts as marked when at least one of the bits 0xF00 is set. A null room, or one
// without portals, gives 1.
int32_t roomAllPortalsMarked(const ROOM* room) {
  for (int32_t i = 0; room && i < room->portalCount; ++i)
    if (room->portals[i] && !(room->portals[i]->flags & 0xF00)) return 0;
  return 1;
}

void roomSetHidden(int32_t roomId, int32_t hidden) {
  ROOM* r = roomGet(roomId);
  if (!r) return;
  if (hidden) r->flags |= ROOM_HIDDEN;
  else r->flags &= uint16_t(~ROOM_HIDDEN);
}

// Sets or clears the hazard. Clearing drops only the flag and leaves the old rate and kind in
// place, so test ROOM_HAZARD_ACTIVE before using them.
void roomSetHazard(ROOM* room, float percentPerSecond, int32_t kind) {
  if (!room) return;
  if (kind == 4 || percentPerSecond == 0) {
    room->flags &= uint16_t(~ROOM_HAZARD_ACTIVE);
    return;
  }
  room->flags |= ROOM_HAZARD_ACTIVE;
  // Kept as a fraction per second: 5 percent becomes 0.05.
  room->hazardRate = percentPerSecond * 0.01f;
  room->contentCounts = (room->contentCounts & ~(0x1Fu << 20)) | ((uint32_t(kind) & 0x1F) << 20);
}

namespace {
float playerMaxHealth() { return gPlayerLevelObject ? gPlayerLevelObject->maxHealth : 0.0f; }

// One frame of the hazard. Kinds 0 and 1 take a share of maximum health, kind 3 adds to the toxic
// level, and other kinds do nothing. At 5 percent and a 0.02 s frame, amount is 0.001: 0.1 health
// from a maximum of 100.
void applyHazard(ROOM* room) {
  const float amount = gFrameTime * room->hazardRate;
  switch (room->hazardKind()) {
    case 1:
      gHudFlags |= 0x40;
      [[fallthrough]];
    case 0:
      pickupApplyDamage(gPlayerLevelObject, nullptr, amount * playerMaxHealth(), 0.0f);
      break;
    case 3:
      gHudFlags |= 0x40;
      // Multiplying by 100 turns the fraction back into percent, so the same 0.001 adds 0.1.
      if (amount != 0) cogAddToxic(amount * 100.0f);
      break;
    default:
      break;
  }
}

bool pointInObjectBox(const xmathVector* point, const xmathMatrix* m, const xmathVector& lo, const xmathVector& hi,
                      float tolerance) {
  const xmathVector d{point->x - m->m[12], point->y - m->m[13], point->z - m->m[14]};
  xmathVector local;
  xmathInverseRotateVector(m, &d, &local);
  // Both ends are inclusive and widened by the tolerance, unlike the half-open test in
  // roomMeshBoxHolds.
  return local.x >= lo.x - tolerance && local.x <= hi.x + tolerance && local.y >= lo.y - tolerance &&
         local.y <= hi.y + tolerance && local.z >= lo.z - tolerance && local.z <= hi.z + tolerance;
}
}  // namespace

// Runs the player's room for one step: hazard, claw points, then each trigger box. Damage is
// scaled by gFrameTime, so call it once per frame.
void roomUpdatePlayerRoom(ROOM* room) {
  if (!room) return;
  if (room->flags & ROOM_HAZARD_ACTIVE) applyHazard(room);
  if (((room->contentCounts >> 15) & 0x1F) && (harekFlagWord() & 0x100)) roomCheckClawPoints(room);
  const xmathVector raised{gPlayerPosition.x, gPlayerPosition.y + 1.0f, gPlayerPosition.z};
  for (uint32_t i = 0; i < room->triggerBoxCount(); ++i) {
    TRIGGER_BOX* t = room->triggerBoxes[i];
    // An inactive box is skipped with its state flags as they stand, so switching it off does not
    // count as leaving it.
    if (!(t->flags & TRIGGER_BOX_ACTIVE)) continue;
    if (gShowCameraBoxes) {
      const xmathVector box[2] = {t->box.min, t->box.max};
      roomDrawDebugBox(&t->box.placement, box, 0xFF00FF00u);
    }
    if (!pointInObjectBox(&raised, &t->box.placement, t->box.min, t->box.max, 0.05f)) {
      // The leaving trigger fires once, on the first step outside. Clearing both flags then lets
      // the next visit fire the entry trigger again.
      if (t->flags & TRIGGER_BOX_INSIDE) Mission_FireTrigger(33, t->subject);
      t->flags &= ~(TRIGGER_BOX_INSIDE | TRIGGER_BOX_ENTRY_FIRED);
      continue;
    }
    // A box without an entry word is armed at all times. Otherwise bit 0 is read on each step, so
    // a player already standing inside gets the entry trigger when the bit is set.
    const bool armed = !t->entryTriggerFlags || (*t->entryTriggerFlags & 1);
    if (!(t->flags & TRIGGER_BOX_ENTRY_FIRED) && armed) {
      t->flags |= TRIGGER_BOX_ENTRY_FIRED;
      Mission_FireTrigger(26, t->subject);
    }
    // Tracked apart from ENTRY_FIRED, so leaving is reported even when the box was never armed
    // during the visit.
    t->flags |= TRIGGER_BOX_INSIDE;
    if (t->flags & TRIGGER_BOX_DAMAGES)
      pickupApplyDamage(gPlayerLevelObject, nullptr, playerMaxHealth() * t->box.damageRate * gFrameTime,
                        t->box.secondRate * 100.0f * gFrameTime);
  }
}

void roomApplyMountCamera() {
  if (gMountCamera && gCurrentCamera && gCurrentCamera->object)
    gCurrentCamera->object->placement[gPrevMatrixBuffer & 1] = gMountCameraMatrix;
}

void roomPlayerStep(int32_t room) { roomUpdatePlayerRoom(roomGet(room)); }

const float* snd_player_position() { return gPlayerSceneObject ? &gPlayerPosition.x : nullptr; }

void roomDrawDebugDoorsAndLifts(int32_t roomId) {
  const ROOM* room = roomGet(roomId);
  if (!room) return;
  for (int32_t i = 0; i < room->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
    const LEVEL_OBJECT* o = room->objects[i];
    if (!o || !o->sceneObject || (!doorOf(o) && !liftOf(o))) continue;
    roomDrawModelBox(&o->sceneObject->placement[gMatrixBuffer & 1], o->sceneObject->model);
  }
}

// While the room debug switch is on, the box of the player's room.
void roomDrawPlayerRoomDebug(int32_t roomId) {
  if (!gRoomDebugSwitch) return;
  const ROOM* room = roomGet(roomId);
  if (!room || !room->sceneObject) return;
  roomDrawModelBox(&room->sceneObject->placement[gMatrixBuffer & 1], room->sceneObject->model);
}

// Stores the record pointer without copying it, so the record must outlive its use here. It is
// read as an array of pointers whose third entry is the subject. A third claw point is refused.
bool roomAddClawPoint(ROOM* room, void* record) {
  if (!room || !record) return false;
  const uint32_t n = (room->contentCounts >> 15) & 0x1F;
  if (n >= 2) return false;
  room->clawPoints[n] = CLAW_POINT{record, 0};
  room->contentCounts = (room->contentCounts & ~(0x1Fu << 15)) | ((n + 1) << 15);
  return true;
}

void roomCheckClawPoints(ROOM* room) {
  const uint32_t n = std::min<uint32_t>((room->contentCounts >> 15) & 0x1F, 2);
  for (uint32_t i = 0; i < n; ++i) {
    CLAW_POINT& c = room->clawPoints[i];
    if (c.fired || !c.record) continue;
    void* subject = static_cast<void**>(c.record)[2];
    xmathVector at;
    // A subject without a position leaves fired at 0, so the point is tried again on the next
    // check.
    if (!Mission_GetObjectPosition(subject, &at)) continue;
    // The test box is a cube 1.3 units wide, centred on the subject.
    const xmathVector lo{at.x - 0.65f, at.y - 0.65f, at.z - 0.65f};
    const xmathVector hi{at.x + 0.65f, at.y + 0.65f, at.z + 0.65f};
    if (!collisionHeroClawTestBox(gPlayerLevelObject, &lo, &hi)) continue;
    scriptClearTriggerResult(&gScriptExecutor);
    scriptFireTrigger(&gScriptExecutor, 18, subject);
    c.fired = 1;
  }
}

// Counts type 0 portals that have no door, or whose door is unlocked and has bit 0x100 clear in
// its collision word.
int32_t roomCountOpenDoorways(int32_t roomId) {
  const ROOM* room = roomGet(roomId);
  if (!room) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < room->portalCount; ++i) {
    const PORTAL* p = room->portals[i];
    if (!p || p->type != 0) continue;
    const LEVEL_OBJECT* door = p->door;
    if (!door || (!(doorCollisionWord(door) & 0x100) && !doorIsLocked(door))) ++n;
  }
  return n;
}

void roomQueueViewConeDraw(const xmathMatrix* matrix, float halfAngle, float length, float aspect) {
  // A full queue drops the cone silently. Only drawing or roomInit empties it.
  if (gViewConeCount >= ROOM_VIEW_CONE_QUEUE) return;
  gViewCones[gViewConeCount++] = VIEW_CONE{matrix, halfAngle, length, aspect};
}

void roomDrawViewCones() {
  for (int32_t i = 0; i < gViewConeCount; ++i)
    miscEffectsDrawViewCone(gViewCones[i].matrix, gViewCones[i].halfAngle, gViewCones[i].length,
                            gViewCones[i].aspect);
  gViewConeCount = 0;
}

int32_t roomViewConeCount() { return gViewConeCount; }
bool roomViewConeAt(int32_t i, float* halfAngle, float* length) {
  if (i < 0 || i >= gViewConeCount) return false;
  *halfAngle = gViewCones[i].halfAngle;
  *length = gViewCones[i].length;
  return true;
}

void roomBuildBoxCorners(xmathVector4 out[8], const xmathVector* min, const xmathVector* max) {
  for (int32_t i = 0; i < 8; ++i) {
    // The bits of i choose the corner: i = 5 (binary 101) takes maximum x, minimum y and maximum
    // z. roomDrawDebugBox relies on this numbering to find the edges.
    out[i].x = (i & 1) ? max->x : min->x;
    out[i].y = (i & 2) ? max->y : min->y;
    out[i].z = (i & 4) ? max->z : min->z;
    out[i].w = 1.0f;
  }
}

// Draws the 12 edges of a box, given as its minimum and maximum corners. A null matrix uses the
// corners as they are.
void roomDrawDebugBox(const xmathMatrix* matrix, const xmathVector box[2], uint32_t colour) {
  xmathVector4 corners[8];
  roomBuildBoxCorners(corners, &box[0], &box[1]);
  xmathVector p[8];
  for (int32_t i = 0; i < 8; ++i) {
    if (matrix) xmathTransformPoint(matrix, &corners[i], &p[i]);
    else p[i] = xmathVector{corners[i].x, corners[i].y, corners[i].z};
  }
  // Corner i has bit 0 for x, 1 for y, 2 for z at the maximum: each edge joins two corners one
  // bit apart.
  for (int32_t i = 0; i < 8; ++i)
    for (int32_t bit = 1; bit < 8; bit <<= 1)
      if (!(i & bit)) add_prim_3d_line(&p[i], &p[i | bit], colour);
}

void roomDrawModelBox(const xmathMatrix* matrix, const MODEL* model) {
  xmathVector box[2];
  if (!model || !modelCollisionBox(model, &box[0], &box[1])) return;
  roomDrawDebugBox(matrix, box, 0xFF);
}

bool roomAllocDirectorCameras(ROOM* room, int32_t volumes, int32_t records) {
  // 31 is the largest count a five-bit field can hold; a larger one would spill into its
  // neighbour.
  if (!room || volumes < 0 || records < 0 || volumes > 31 || records > 31) return false;
  // Must come before the arrays are freed, as in freeRoomRecord. The old sample buffers are also
  // freed before the word is rewritten, because its old record count bounds that loop.
  dcamForgetRoomZones(room);
  delete[] static_cast<ROOM_DCAM_VOLUME*>(room->dcamVolumes);
  if (auto* old = static_cast<ROOM_DCAM_RECORD*>(room->dcamRecords))
    for (uint32_t i = 0; i < ((room->contentCounts >> 5) & 0x1F); ++i) std::free(old[i].samples);
  delete[] static_cast<ROOM_DCAM_RECORD*>(room->dcamRecords);
  room->dcamVolumes = volumes ? new ROOM_DCAM_VOLUME[size_t(volumes)] : nullptr;
  room->dcamRecords = records ? new ROOM_DCAM_RECORD[size_t(records)] : nullptr;
  // Replaces both camera counts and keeps the higher fields: 3 volumes and 2 records give 3 | 64 =
  // 67 in the low ten bits.
  room->contentCounts = (room->contentCounts & ~0x3FFu) | uint32_t(volumes) | (uint32_t(records) << 5);
  return true;
}

// Draws the highlight for flagged rooms in the current visible list and returns how many were
// drawn, so it depends on the visibility pass having filled that list.
int32_t roomDrawSensesHighlight() {
  if (gSensesVision == 0 || !(gWorldFlags & 0x80000000u)) return 0;
  int32_t drawn = 0;
  for (int32_t i = 0; i < roomVisibleCount; ++i)
    if (ROOM* r = roomVisibleList[i]; r && (r->flags & ROOM_SENSES_HIGHLIGHT)) {
      naviDrawSensesHighlight(r);
      ++drawn;
    }
  return drawn;
}
