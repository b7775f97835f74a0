// Destructibles: walls, pieces and floor parts, their room lists, blasts and falls.
#include "level/destruct.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/SUPP.h"
#include "collision/collide.h"
#include "collision/collision.h"
#include "collision/los.h"
#include "collision/losneeds.h"
#include "collision/navi.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "level/Executor.h"
#include "level/levelobj.h"
#include "level/loadneeds.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "level/placeneeds.h"
#include "psys/ParticleManager.h"
#include "psys/effects.h"
#include "render/light.h"
#include "render/model.h"
#include "render/object.h"
#include "sound/sndemit.h"

// The sound of a wall or piece giving way (our own content; null plays nothing).
SNDSCRIPT_INSTRUCTION* gWallExplosionSFX = nullptr;

namespace {

constexpr uint32_t kFlagsWithPortal = 0x4005A;
constexpr uint32_t kFlagsPlain = 0x2005A;
constexpr uint32_t kDistanceLimited = 1u << 19;
constexpr uint32_t kGlassBlocked = 0x2000;
constexpr uint32_t kGlassOpened = 0x20000000;
constexpr int32_t kWallExplodedTrigger = 4;
constexpr float kWallFaceReach = 1.0f;

// Null counts as destroyed, so callers can test a list entry without checking it first.
bool destroyed(const LEVEL_OBJECT* o) { return !o || (o->linkWord & LOBJ_LINK_DESTROYED); }
xmathMatrix& thisFrame(SCENE_OBJECT* so) { return so->placement[gPrevMatrixBuffer & 1]; }
xmathMatrix& lastFrame(SCENE_OBJECT* so) { return so->placement[gMatrixBuffer & 1]; }
float distance(const xmathVector& a, const xmathVector& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return std::sqrt(x * x + y * y + z * z);
}
// Tested by the creators that read mission data, not by the destructCreate they share.
bool noDestructiblesInMission() { return (gMission & 0xFFFF) == 6; }

// The count shares a word with other data and sits from bit 23 upward. A word of 0x01800005 holds
// 3 pairs, and setPairCount must keep its low 23 bits, here 5.
int32_t pairCount(const ROOM* room) { return room ? int32_t(room->linkCounts >> 23) : 0; }
void setPairCount(ROOM* room, int32_t n) {
  room->linkCounts = (room->linkCounts & 0x7FFFFFu) | (uint32_t(n) << 23);
}
DESTRUCT_PAIR* pairs(const ROOM* room) { return room ? static_cast<DESTRUCT_PAIR*>(room->destructibles) : nullptr; }

// The intact parts of a room's list the walk visits; f may break them but not remove them.
template <typename F>
void forEachPair(ROOM* room, F&& f) {
  DESTRUCT_PAIR* list = pairs(room);
  const int32_t n = pairCount(room);
  for (int32_t i = 0; list && i < n; ++i) {
    // Parts in every state reach f, broken ones included, so a callback that wants only some of
    // them tests the state itself. The count is read once, before the loop.
    DESTRUCT_PART* p = destructPartOf(list[i].object);
    if (p) f(list[i], p);
  }
}

// The first wall face set of the mesh whose bounds overlap the sphere about the centre.
const FACE_SET* wallFacesNear(const NAVI_MESH* mesh, const xmathVector& centre) {
  if (!mesh) return nullptr;
  for (const FACE_SET& set : mesh->walls) {
    const COLLISION_BOX box{set.min, set.max};
    // The pointer leads into mesh->walls, so a room entry that stores it depends on that mesh
    // staying in place.
    if (collisionBoxOverlapsSphere(&box, &centre, kWallFaceReach)) return &set;
  }
  return nullptr;
}

void fireWallExploded(ROOM* room) {
  if (!room) return;
  for (int32_t i = 0; i < room->objectCount && i < ROOM_MAX_OBJECTS; ++i) {
    LEVEL_OBJECT* o = room->objects[i];
    if (destroyed(o) || o->kind != 10) continue;
    // Cleared for each object, so every trigger starts without the result of the one before.
    scriptClearTriggerResult(&gScriptExecutor);
    scriptFireTrigger(&gScriptExecutor, kWallExplodedTrigger, o->missionObject);
  }
}

// Opens the wall's opening (or, for a piece, its own room) and tells the scripts.
void openWall(LEVEL_OBJECT* o) {
  ROOM* rooms[2] = {};
  if (PORTAL* portal = o->portal) {
    for (int k = 0; k < 2; ++k) rooms[k] = roomGet(portal->rooms[k]);
    // A portal with the same room on both sides would otherwise fire that room's triggers twice.
    // Null entries are ignored by fireWallExploded.
    if (rooms[1] == rooms[0]) rooms[1] = nullptr;
    // Undoes the closed state that destructCreate gave the portal: the field under 0xF0 goes from
    // 0 to 0x10, and the bit set in portalFlags2 is cleared.
    portal->flags = (portal->flags & ~0xF0u) | 0x10u;
    portal->portalFlags2 &= uint8_t(~2u);
  } else {
    rooms[0] = roomGet(levelObjectRoom(o));
  }
  for (ROOM* room : rooms) fireWallExploded(room);
}

void plasterDust(LEVEL_OBJECT* o, const xmathVector* point) {
  SCENE_OBJECT* so = o->sceneObject;
  if (!so || !so->model) return;
  xmathMatrix m = thisFrame(so);
  if (point) {
    // Only the position is replaced; the dust keeps the orientation of the wall.
    m.m[12] = point->x, m.m[13] = point->y, m.m[14] = point->z;
  } else {
    const xmathVector local = modelSphereCentre(so->model);
    xmathVector c;
    xmathTransformPoint(&m, &local, &c);
    xmathVector lo{0, 0, 0}, hi{0, 0, 0};
    const float half = modelCollisionBox(so->model, &lo, &hi) ? 0.5f * (hi.z - lo.z) : 0.0f;
    // Without a hit point the dust starts at the model's centre, moved along its z axis by half
    // its depth. A box from -0.1 to 0.3 in z gives 0.2; a model without a box gives 0, the centre
    // itself.
    m.m[12] = c.x + m.m[8] * half, m.m[13] = c.y + m.m[9] * half, m.m[14] = c.z + m.m[10] * half;
  }
  create_particle_system("m1plasterdust", nullptr, &m, nullptr, -1, 1.0f, gMissionScene, so->room, 0);
}

// Does the visible and audible side of a break and opens the way. It leaves the part's state
// alone, which destructBlowUp sets before calling it.
void breakPart(LEVEL_OBJECT* o, const xmathVector* point) {
  SCENE_OBJECT* so = o->sceneObject;
  if (so) {
    objectStopAllAnimations(so, 0);
    objectStartAnimation(so, 0, 0x21);
  }
  if (gWallExplosionSFX) sndemit_play_object_soundscript(o, gWallExplosionSFX, 0.0f, __FILE__, __LINE__);
  if (o->portal) {
    if (ROOM* first = roomGet(o->portal->rooms[0])) naviLinkRoomToNeighbours(first);
  }
  openWall(o);
  if ((gMission & 0xFFFF) == 1) plasterDust(o, point);
}

// A floor part falling away: tumbling and dropping until its ten seconds are up.
void fallUpdate(LEVEL_OBJECT* o) {
  SCENE_OBJECT* so = o->sceneObject;
  if (!so) return;
  so->poseDirty[0] = so->poseDirty[1] = 1;
  xmathMatrix turn, next;
  // health serves as the third turning angle during a fall, so it does not hold hit points for a
  // falling part.
  xmathEulerToRotationMatrix(&turn, o->kindFloats[3], o->kindFloats[4], o->health);
  const xmathMatrix before = lastFrame(so);
  xmathMultiplyMatrix(&turn, &before, &next);
  // The product also turns the translation, so it is overwritten here. That makes the part spin
  // about its own origin while it drops straight down.
  next.m[12] = before.m[12], next.m[13] = before.m[13] - o->kindFloats[1], next.m[14] = before.m[14];
  thisFrame(so) = next;
  // The drop per update grows by a fixed amount: with 0.006 the first updates move the part 0.07,
  // 0.076 and 0.082. The drop is counted per update, while the lifetime below runs on gFrameTime.
  o->kindFloats[1] += o->kindFloats[2];
  o->kindFloats[0] -= gFrameTime;
  // Kept last because o must not be touched after it is destroyed.
  if (o->kindFloats[0] <= 0) levelObjectDestroy(o);
}

// The route for floor parts that give way singly. It marks the part broken itself and does not go
// through destructBlowUp, so neither the break animation nor onBlowUp runs.
void startFall(LEVEL_OBJECT* o, DESTRUCT_PART* p) {
  p->state = DESTRUCT_BROKEN;
  levelObjectSetUpdateFunction(o, fallUpdate);
  o->kindFloats[0] = 10.0f;
  o->kindFloats[1] = 0.07f;
  o->kindFloats[2] = float(effectsRandom() % 1000) * 0.000004f + 0.006f;
  o->kindFloats[3] = o->kindFloats[4] = o->health = 0;
  // Picks one of four tumbles: forward or back about the first angle, or either way about the
  // third. A value of 30 sets health to 0.045, and 80 sets it to -0.045. The middle angle stays 0.
  const int32_t r = random_int_between(0, 100);
  if (r < 25) o->kindFloats[3] = 0.045f;
  else if (r < 50) o->health = 0.045f;
  else if (r < 75) o->kindFloats[3] = -0.045f;
  else o->health = -0.045f;
}

MODEL* partModel(const char* name) {
  // A record without a name is passed over silently; only a name that finds no model is logged.
  if (!name || !*name) return nullptr;
  MODEL* m = Mission_GetModel(name, 2, 0);
  if (!m) plat_debug_printf("Cant find destructible model: %s\n", name);
  return m;
}

xmathMatrix recordPlacement(const MISSION_ROOT* r, uint32_t at) {
  xmathMatrix m;
  // Reads 64 bytes with no range check of its own, so callers test the record with missionFits
  // first.
  for (uint32_t k = 0; k < 16; ++k) m.m[k] = missionF32(r, at + 4 * k);
  return m;
}

}  // namespace

DESTRUCT_PART* destructPartOf(const LEVEL_OBJECT* object) {
  // The kind is checked before the cast, since kindData means something else for other objects.
  // The functions below rely on the null result to turn away anything that is not a destructible.
  return object && object->kind == DESTRUCT_KIND ? static_cast<DESTRUCT_PART*>(object->kindData) : nullptr;
}

DESTRUCT_PAIR* destructRoomPairs(const ROOM* room, int32_t* count) {
  // A room without a list reports 0, whatever its packed count says.
  if (count) *count = pairs(room) ? pairCount(room) : 0;
  return pairs(room);
}

// ---------------------------------------------------------------- creation

LEVEL_OBJECT* destructCreate(int16_t partType, MODEL* model, const xmathMatrix* placement, int32_t roomId,
                             PORTAL* portal) {
  if (!model || !placement || partType < DESTRUCT_WALL || partType > DESTRUCT_FLOOR) return nullptr;
  const xmathVector local = modelSphereCentre(model);
  xmathVector centre;
  // The centre is worked out once, in world space. Blast and search distances use it, so it does
  // not follow a part that falls.
  xmathTransformPoint(placement, &local, &centre);
  model->flags |= MODEL_FLAG_BOUNDS;
  LEVEL_OBJECT* o =
      levelObjectCreate(gMissionScene, model, placement, 0, roomId, portal ? kFlagsWithPortal : kFlagsPlain);
  if (!o) return nullptr;
  o->kind = DESTRUCT_KIND;
  auto* p = static_cast<DESTRUCT_PART*>(std::calloc(1, sizeof(DESTRUCT_PART)));
  o->kindData = p;
  o->portal = portal;
  // A part with a portal closes it from the moment it is created; openWall reverses both changes.
  if (portal) {
    portal->flags &= ~0xF0u;
    portal->portalFlags2 |= 2;
  }
  p->partType = partType;
  p->state = DESTRUCT_INTACT;
  // -1 means no mission record. destructRemoveFromRoom checks for it before clearing a record's
  // object.
  p->source = -1;
  p->group = p->part = -1;
  // One bit per type, so the mask given to destructFindNearest can ask for several types at once.
  // A type value of 1 gives the bit 2.
  p->typeMask = int16_t(1 << partType);
  p->centre = centre;
  if (partType == DESTRUCT_FLOOR) o->flags |= LOBJ_OUT_OF_PLAY;
  return o;
}

LEVEL_OBJECT* destructCreateFromRecord(uint32_t rec, int32_t roomId) {
  MISSION_ROOT* r = gMissionRoot;
  if (!r || noDestructiblesInMission() || !missionFits(r, rec, DESTRUCT_RECORD_SIZE)) return nullptr;
  const char* name = missionText(r, rec + DESTRUCT_RECORD_MODEL);
  MODEL* model = partModel(name);
  if (!model) return nullptr;
  const xmathMatrix m = recordPlacement(r, rec);
  xmathVector box[2] = {{0, 0, 0}, {0, 0, 0}};
  modelCollisionBox(model, &box[0], &box[1]);
  const xmathVector at{m.m[12], m.m[13], m.m[14]};
  // The portal decides the type: a model whose box meets one becomes a wall that opens it, any
  // other becomes a free-standing piece.
  PORTAL* portal = portalFindPortalInBox(&at, &m, box);
  LEVEL_OBJECT* o = destructCreate(portal ? DESTRUCT_WALL : DESTRUCT_PIECE, model, &m, roomId, portal);
  DESTRUCT_PART* p = destructPartOf(o);
  if (!p) return nullptr;
  p->source = rec;
  // Only destructBlowUpInRadius passes over this state. A direct destructBlowUp still breaks the
  // part.
  if (modelCompareNames(name, "DESTRUCTION_M3L1CANTEEN") == 0) p->state = DESTRUCT_BLAST_PROOF;
  missionSetRecordObject(r, rec, o);
  return o;
}

void destructCreate(ROOM* room, const void* records, int32_t count) {
  if (!room) return;
  missionForEachRecord(gMissionRoot, records, count, DESTRUCT_RECORD_SIZE,
                       [room](uint32_t rec) { destructCreateFromRecord(rec, room->id); });
}

void destructCreateFromGpi(ROOM* room, const void* item) {
  MISSION_ROOT* r = gMissionRoot;
  // A negative offset means the item does not lie in the mission block, so nothing is read from
  // it.
  const int64_t g = missionOffsetOf(r, item);
  if (!room || g < 0 || noDestructiblesInMission() || !missionFits(r, uint64_t(g), 108)) return;
  const char* name = missionText(r, uint32_t(g) + 68);
  if (!name) return;
  char file[128];
  // The name here has no extension, unlike the one for a floor part, which is used as it stands.
  std::snprintf(file, sizeof file, "%s.mdl", name);
  MODEL* model = partModel(file);
  if (!model) return;
  const xmathMatrix m = recordPlacement(r, uint32_t(g));
  destructCreate(DESTRUCT_PIECE, model, &m, room->id, nullptr);
}

LEVEL_OBJECT* destructCreateFloorPart(ROOM* room, const void* item, uint16_t) {
  MISSION_ROOT* r = gMissionRoot;
  const int64_t g = missionOffsetOf(r, item);
  if (!room || g < 0 || noDestructiblesInMission() || !missionFits(r, uint64_t(g), 108)) return nullptr;
  MODEL* model = partModel(missionText(r, uint32_t(g) + 68));
  if (!model) return nullptr;
  const xmathMatrix m = recordPlacement(r, uint32_t(g));
  LEVEL_OBJECT* o = destructCreate(DESTRUCT_FLOOR, model, &m, room->id, nullptr);
  DESTRUCT_PART* p = destructPartOf(o);
  if (!p) return nullptr;
  o->flags |= kDistanceLimited;
  // Group and part are the pair of ids that the floor's navigation triangles carry as well, so the
  // model and the triangles can be broken together.
  p->group = missionI16(r, uint32_t(g) + 76);
  p->part = missionI16(r, uint32_t(g) + 78);
  p->standProof = missionI16(r, uint32_t(g) + 80);
  // Lets a blast leave these parts whole when skipFloorParts is set.
  p->floorPart = 1;
  return o;
}

// ---------------------------------------------------------------- room lists

bool destructAddToRoom(int32_t roomId, LEVEL_OBJECT* object, const NAVI_MESH* mesh) {
  ROOM* room = roomGet(roomId);
  DESTRUCT_PART* p = destructPartOf(object);
  if (!room || !p) return false;
  // The list is allocated on first use at its full size and does not grow, so a pointer to it
  // stays valid while parts are added.
  if (!room->destructibles) {
    room->destructibles = std::calloc(DESTRUCT_ROOM_MAX, sizeof(DESTRUCT_PAIR));
    setPairCount(room, 0);
  }
  const int32_t n = pairCount(room);
  if (n >= DESTRUCT_ROOM_MAX) {
    plat_debug_printf("Too many blowup walls\n");
    return false;
  }
  // Duplicates are not looked for here; destructRegisterGroup checks before it calls. Without a
  // mesh the entry has no faces and cannot stop a segment.
  pairs(room)[n] = {object, wallFacesNear(mesh, p->centre)};
  setPairCount(room, n + 1);
  return true;
}

void destructRemoveFromRoom(LEVEL_OBJECT* object) {
  if (!object) return;
  // All rooms are searched because a wall can be listed on both sides of its portal.
  for (int32_t id = 0; id < gRoomCount; ++id) {
    ROOM* room = roomGet(id);
    DESTRUCT_PAIR* list = pairs(room);
    int32_t n = pairCount(room);
    for (int32_t i = 0; list && i < n;) {
      if (list[i].object == object) {
        // The last entry fills the gap and i stays put so that it is tested too. Removing A from
        // A, B, C leaves C, B. The order changes, so indices must not be kept across a removal.
        list[i] = list[--n];
        list[n] = {};
      } else {
        ++i;
      }
    }
    if (list) setPairCount(room, n);
  }
  // The record is cleared only while it still names this object, which protects one that has since
  // taken its place.
  if (const DESTRUCT_PART* p = destructPartOf(object); p && p->source >= 0 &&
      missionRecordObject(gMissionRoot, uint32_t(p->source)) == object)
    missionSetRecordObject(gMissionRoot, uint32_t(p->source), nullptr);
}

void destructRegisterGroup(LEVEL_GROUP* group) {
  if (!group) return;
  auto inGroup = [group](const ROOM* room) { return room && Mission_GetRoomLevelGroup(room->id) == group; };
  auto listedIn = [](const ROOM* room, const LEVEL_OBJECT* o) {
    int32_t n = 0;
    const DESTRUCT_PAIR* list = destructRoomPairs(room, &n);
    for (int32_t i = 0; i < n; ++i)
      if (list[i].object == o) return true;
    return false;
  };
  // Walks all level objects and skips those already listed, so registering a group again adds
  // nothing twice.
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    const DESTRUCT_PART* p = destructPartOf(o);
    if (destroyed(o) || !p || !o->sceneObject) continue;
    ROOM* own = roomGet(o->sceneObject->room);
    if (!own) continue;
    const PORTAL* portal = o->portal;
    if (p->partType == DESTRUCT_WALL && portal && portal->rooms[0] >= 0 && portal->rooms[1] >= 0) {
      // Both sides built: the wall is listed on each, its faces taken from its own room's mesh.
      // A side whose group comes later is listed when that group is built.
      ROOM* sides[2] = {roomGet(portal->rooms[0]), roomGet(portal->rooms[1])};
      if (!inGroup(own) && !inGroup(sides[0]) && !inGroup(sides[1])) continue;
      const NAVI_MESH* mesh = naviRoomMesh(own);
      for (ROOM* side : sides)
        if (side && !listedIn(side, o)) destructAddToRoom(side->id, o, mesh);
    } else if (inGroup(own) && !listedIn(own, o)) {
      // Pieces, floor parts and walls lacking a room on one side are listed in their own room
      // alone, without faces.
      destructAddToRoom(own->id, o, nullptr);
    }
  }
}

// ---------------------------------------------------------------- blasts

void destructBlowUp(LEVEL_OBJECT* object, int32_t force, const xmathVector* point) {
  DESTRUCT_PART* p = destructPartOf(object);
  // A locked part ignores even a forced blast.
  if (!p || p->locked) return;
  if (p->state != DESTRUCT_BROKEN || force) {
    // Set before breakPart, because that fires script triggers and the part should already count
    // as broken when they run.
    p->state = DESTRUCT_BROKEN;
    breakPart(object, point);
  }
  // Runs on every call that passes the lock, including an unforced one on a part that was already
  // broken.
  if (p->onBlowUp) p->onBlowUp(object, point);
  object->flags |= LOBJ_OUT_OF_PLAY;
  if (object->sceneObject) {
    float b[6];
    losGetObjectWorldBox(object, 0.0f, b);
    // The six floats hold the low corner and then the high corner.
    const xmathVector box[2] = {{b[0], b[1], b[2]}, {b[3], b[4], b[5]}};
    naviSetTriangleFlagsInBox(box, kGlassBlocked, kGlassBlocked, kGlassOpened);
  }
}

int32_t destructBreakGroupInRoom(ROOM* room, int32_t group) {
  int32_t broke = 0;
  forEachPair(room, [&](DESTRUCT_PAIR& pair, DESTRUCT_PART* p) {
    if (p->partType != DESTRUCT_FLOOR || p->group != group || p->state == DESTRUCT_BROKEN) return;
    destructBlowUp(pair.object, 1, nullptr);
    // The navigation floor is broken along with each part, so that it matches what is left of the
    // model.
    naviBreakDestructibleFloor(room, group, p->part);
    broke = 1;
  });
  return broke;
}

// Breaks walls and pieces whose centre lies within the radius as they are found, but only notes
// floor groups and breaks them at the end. A floor group goes as a whole: with a radius of 3, one
// part at 2.9 also takes down a part of its group 8 away. The result is 1 only if floor parts
// broke; walls and pieces do not count.
int32_t destructBlowUpInRadius(int32_t roomId, const xmathVector* point, float radius, int32_t force,
                               int32_t passPoint, int32_t skipFloorParts) {
  if (roomId == -1 || !point) return 0;
  int16_t rooms[ROOM_MAX_PORTALS + 2];
  // Rooms are gathered with twice the radius, a wider net than the distance test on each part
  // below.
  const int32_t roomCount = roomGatherNeighbourRooms(roomId, rooms, 0, point, 2.0f * radius);
  struct FloorGroup {
    ROOM* room;
    int32_t group;
  } groups[DESTRUCT_BLAST_GROUPS_MAX];
  int32_t groupCount = 0;
  // A wall is listed on both sides of its opening: one blast takes it once.
  LEVEL_OBJECT* walls[2 * DESTRUCT_ROOM_MAX];
  int32_t wallCount = 0;
  for (int32_t r = 0; r < roomCount; ++r) {
    ROOM* room = roomGet(rooms[r]);
    int32_t n = 0;
    DESTRUCT_PAIR* list = destructRoomPairs(room, &n);
    for (int32_t i = 0; list && i < n && i < DESTRUCT_ROOM_MAX; ++i) {
      LEVEL_OBJECT* o = list[i].object;
      DESTRUCT_PART* p = destructPartOf(o);
      if (!p || destroyed(o) || distance(*point, p->centre) > radius) continue;
      if (p->partType == DESTRUCT_WALL) {
        bool met = false;
        // Matters most for a forced blast, which would otherwise break the same wall again from
        // its other side. An unforced one is also stopped by the broken state.
        for (int32_t k = 0; k < wallCount && !met; ++k) met = walls[k] == o;
        if (met) continue;
        if (wallCount < 2 * DESTRUCT_ROOM_MAX) walls[wallCount++] = o;
      }
      if ((p->floorPart && skipFloorParts) || p->state == DESTRUCT_BLAST_PROOF ||
          (p->state == DESTRUCT_BROKEN && !force))
        continue;
      if (p->partType != DESTRUCT_FLOOR) {
        destructBlowUp(o, force, passPoint ? point : nullptr);
        continue;
      }
      bool noted = false;
      // The room is part of the key because groups are broken room by room; the same group number
      // in two rooms is noted twice.
      for (int32_t k = 0; k < groupCount && !noted; ++k) noted = groups[k].room == room && groups[k].group == p->group;
      if (noted) continue;
      if (groupCount >= DESTRUCT_BLAST_GROUPS_MAX) {
        plat_debug_printf("blowup prob\n");
        continue;
      }
      groups[groupCount++] = {room, p->group};
    }
  }
  int32_t broke = 0;
  for (int32_t k = 0; k < groupCount; ++k) broke |= destructBreakGroupInRoom(groups[k].room, groups[k].group);
  return broke;
}

// ---------------------------------------------------------------- floors

void destructTriangleIds(const NAVI_TRIANGLE* triangle, int32_t* group, int32_t* part) {
  // Either output may be null. A null triangle gives -1 for both ids.
  if (group) *group = triangle ? naviDestructibleGroup(triangle) : -1;
  if (part) *part = triangle ? naviDestructiblePart(triangle) : -1;
}

int32_t destructBreakPart(int32_t roomId, int32_t group, int32_t part, int32_t mode) {
  ROOM* room = roomGet(roomId);
  if (!room) return 0;
  int32_t n = 0;
  DESTRUCT_PAIR* list = destructRoomPairs(room, &n);
  for (int32_t i = 0; list && i < n; ++i) {
    LEVEL_OBJECT* o = list[i].object;
    DESTRUCT_PART* p = destructPartOf(o);
    if (!p || destroyed(o) || p->partType != DESTRUCT_FLOOR || p->group != group || p->part != part) continue;
    // With mode set, as when a character stands on the floor, parts marked standProof hold. A
    // broken part returns 0, so it cannot start falling twice.
    if (p->state == DESTRUCT_BROKEN || (mode && p->standProof)) return 0;
    naviBreakDestructibleFloor(room, group, part);
    startFall(o, p);
    return 1;
  }
  return 0;
}

// Drops a floor group part by part, unlike a blast. With a point given, the room beyond the
// nearest portal within 20 units is tried too, for floors that run on past an opening.
void destructBreakGroup(int32_t roomId, int32_t group, int32_t mode, const xmathVector* point) {
  int32_t rooms[2] = {roomId, -1};
  if (point) {
    const int32_t beyond = room_beyond_nearest_portal(roomId, *point, 20.0f);
    if (beyond >= 0 && beyond != roomId) rooms[1] = beyond;
  }
  for (int32_t id : rooms) {
    ROOM* room = roomGet(id);
    if (!room) continue;
    xmathVector sum{0, 0, 0};
    int32_t broken = 0;
    // The parts to try are taken first: a part that breaks keeps its place in the list.
    int32_t n = 0;
    DESTRUCT_PAIR* list = destructRoomPairs(room, &n);
    for (int32_t i = 0; list && i < n; ++i) {
      DESTRUCT_PART* p = destructPartOf(list[i].object);
      // Walls and pieces keep group -1 and could match that number, but destructBreakPart accepts
      // floor parts only.
      if (!p || p->group != group) continue;
      if (destructBreakPart(id, group, p->part, mode)) {
        sum.x += p->centre.x, sum.y += p->centre.y, sum.z += p->centre.z;
        ++broken;
      }
    }
    if (broken) {
      // One explosion per room, at the mean centre of the parts that really broke: centres at x 2
      // and 4 put it at 3. If nothing broke there is none.
      const float k = 1.0f / float(broken);
      const xmathVector at{sum.x * k, sum.y * k, sum.z * k};
      effectsExplode(&at, id, 4.5f, 0.0f, 1, 0.0f, nullptr, 0);
    }
  }
}

void destructStandOnFloor(LEVEL_OBJECT* object, NAVI_TRIANGLE* floor) {
  if (!object || !floor) return;
  // Only once it stands: a character still dropping onto the floor leaves it whole.
  if (object->topHeight - object->floorHeight > 0.1f) return;
  int32_t group = -1;
  destructTriangleIds(floor, &group, nullptr);
  const xmathVector at = object->sceneObject
                             ? xmathVector{thisFrame(object->sceneObject).m[12], thisFrame(object->sceneObject).m[13],
                                           thisFrame(object->sceneObject).m[14]}
                             : xmathVector{0, 0, 0};
  // Mode 1 makes standProof count. Without a scene object there is no position, so only the
  // triangle's own room is tried.
  destructBreakGroup(naviTriangleRoomId(floor), group, 1, object->sceneObject ? &at : nullptr);
}

// ---------------------------------------------------------------- segments and searches

int32_t destructRoomWallHit(int32_t roomId, const xmathVector* start, const xmathVector* end) {
  ROOM* room = roomGet(roomId);
  if (!room || !start || !end) return 0;
  const xmathMatrix* m = room->sceneObject ? &thisFrame(room->sceneObject) : nullptr;
  int32_t hit = 0;
  forEachPair(room, [&](DESTRUCT_PAIR& pair, DESTRUCT_PART* p) {
    // The walk cannot stop early, so hit makes the remaining calls return at once and keeps the
    // recorded hit point from being overwritten. The hit is the first in list order, not the
    // nearest. Entries without faces cannot be tested.
    if (hit || p->partType != DESTRUCT_WALL || p->state != DESTRUCT_INTACT || !pair.faces) return;
    hit = collisionSegmentVsFaces(m, 0, pair.faces, roomId, start, end, 0, 0) ? 1 : 0;
  });
  return hit;
}

// The segment is tested from b to a, the reverse of the argument order. The point and normal come
// from shared collision results, so they are copied right after the test. Both outputs are
// optional and stay untouched when nothing blocks.
int32_t destructRoomWallBlocks(ROOM* room, const xmathVector* a, const xmathVector* b, xmathVector* outPoint,
                               xmathVector* outNormal) {
  if (!room || !destructRoomWallHit(room->id, b, a)) return 0;
  if (outPoint) *outPoint = gCollisionHitPoint;
  if (outNormal) *outNormal = gCollisionHitNormal;
  return 1;
}

LEVEL_OBJECT* destructFindNearest(const xmathVector* point, float maxDistance, int32_t mask, float minY, float maxY) {
  if (!point) return nullptr;
  LEVEL_OBJECT* best = nullptr;
  float bestDistance = maxDistance;
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    DESTRUCT_PART* p = destructPartOf(o);
    if (!p || destroyed(o) || !o->sceneObject || !(p->typeMask & mask) || p->state == DESTRUCT_BROKEN || p->locked)
      continue;
    const float y = thisFrame(o->sceneObject).m[13];
    // Height is tested at the object's origin, while distance is measured to the part's centre.
    if (y < minY || y > maxY) continue;
    const float d = suppApproxPointDistance(point, &p->centre);
    // maxDistance itself is still in range, and of two equally near parts the later one in the
    // list wins.
    if (d <= bestDistance) bestDistance = d, best = o;
  }
  return best;
}

// A part made unbreakable is ignored by destructBlowUp and is not found by destructFindNearest.
// Its state is unchanged, so it can be unlocked again later.
void destructSetBreakable(LEVEL_OBJECT* object, int32_t breakable) {
  if (DESTRUCT_PART* p = destructPartOf(object)) p->locked = breakable ? 0 : 1;
}
