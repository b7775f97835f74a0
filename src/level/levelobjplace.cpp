// Level objects held in place: snapping to the ground, posing, the AI block, a new model,
// placing one object at another, placed items' positions, names, the debug dump, the room
// check, and the hero's mount.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ai/SUPP.h"
#include "ai/ai.h"
#include "ai/weaponneeds.h"
#include "collision/collision.h"
#include "collision/room.h"
#include "collision/roomneeds.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/d3dlog.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missiondata.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/sceneneeds.h"

// Keeps level objects placed, posed, named and housed in a room, and carries the hero through a
// mount ride. Scene objects hold two placement matrices, picked by the low bit of a buffer index;
// code that moves something for good writes both, while per-frame code writes one. A ride starts
// in levelObjectHeroTakeControl, which fills gMount, the flag bits and the view driver in
// gWorldFlags. levelObjectHeroFollowControl and levelObjectMountDamage then act on that shared
// state until levelObjectHeroReleaseControl clears the mounted bit.
uint32_t gMountFlags = 0;
// Stays filled after a release, so bit 0 of gMountFlags, not a non-null object here, tells whether
// a ride is on.
MOUNT_RECORD gMount;

namespace {
uint32_t gDumpCount = 0;

// Gives -1 when there is no object or no scene object, so callers must test for a negative id
// before using it.
int32_t roomIdOf(const LEVEL_OBJECT* o) { return o && o->sceneObject ? o->sceneObject->room : -1; }
}  // namespace

void levelObjectSnapToGround(LEVEL_OBJECT* object) {
  SCENE_OBJECT* so = object ? object->sceneObject : nullptr;
  if (!so || !object->floor) return;
  xmathMatrix& now = so->placement[gMatrixBuffer & 1];
  const xmathVector at{now.m[12], now.m[13], now.m[14]};
  const float h = naviGetTriangleHeight(object->floor, &at);
  const float d = at.y - h;
  // Both buffers get the height, otherwise the old one would come back when the buffers swap.
  auto setHeight = [so](float y) {
    so->placement[0].m[13] = y;
    so->placement[1].m[13] = y;
  };
  if (d > 1.0f) {
    // High above the floor: something between may hold it (a crate, a table).
    const xmathVector to{at.x, at.y - d, at.z};
    float hit = 0;
    if (losFindNearestObjectHit(so->room, &at, &to, 0x20, 0.05f, &hit)) {
      object->floorContactHeight = hit;
      setHeight(hit);
      return;
    }
  }
  if (d < 0.5f) setHeight(h);
}

void levelObjectPoseModel(SCENE_OBJECT* object, int32_t copy) {
  if (!object) return;
  // Posed even when no camera sees it.
  const uint8_t seen = object->seenByCameras;
  object->seenByCameras = 1;
  objectCalculateBoneMatrices(object);
  // The flag was forced only for the bone calculation; putting it back keeps the real visibility
  // result for other readers.
  object->seenByCameras = seen;
  // The pose is taken to have landed in the gPrevMatrixBuffer side. With copy set, the other side
  // gets the same bones, so a swap shows no stale pose.
  const uint32_t built = gPrevMatrixBuffer & 1, other = built ^ 1;
  if (copy && object->model && object->boneMatrices[built] && object->boneMatrices[other])
    std::memcpy(object->boneMatrices[other], object->boneMatrices[built],
                sizeof(xmathMatrix) * object->model->boneCount());
}

void levelObjectCreateAIBlock(LEVEL_OBJECT* object) {
  if (!object || object->ai) return;
  object->ai = new AI_DATA();
  object->ai->arcParameter = 0.04f;
  aiMoveAssignOrdinal(object);
  aiRouteFollowInit(object);
  // Read only after the ordinal step above. An even ordinal such as 4 gives style 3, an odd one
  // such as 5 gives style 0.
  object->ai->fightStyle = (object->aiOrdinal & 1) ? 0 : 3;
  if (object->objClass == 0) soldierChooseFirstCombo(object);
}

void levelObjectReplaceModel(SCENE* scene, LEVEL_OBJECT* object, MODEL* model) {
  if (!object || !object->sceneObject) return;
  SCENE_OBJECT* old = object->sceneObject;
  // Copied by value, because the old scene object is destroyed before the new one exists.
  const xmathMatrix placement = old->placement[gMatrixBuffer & 1];
  const int16_t room = old->room;
  // The back link is cut first, so destroying the scene object cannot reach the level object that
  // lives on.
  old->levelObject = nullptr;
  objectDestroy(old);
  SCENE_OBJECT* so = objectCreate(scene, model, nullptr);
  object->sceneObject = so;
  if (!so) return;
  so->placement[0] = so->placement[1] = placement;
  so->room = room;
  so->levelObject = object;
  so->poseDirty[0] = so->poseDirty[1] = 1;
  if (object == gPlayerLevelObject) {
    gPlayerSceneObject = so;
    gameCamReplaceSceneObject(old, so);
  }
}

// Moves the position only; the object keeps its own rotation. The offset is in the other object's
// space: with that one unrotated at (10, 0, 5), an offset of (0, 2, 0) gives (10, 2, 5). Only the
// chosen buffer changes, so a lasting move needs a call for each.
void levelObjectPlaceAt(SCENE_OBJECT* object, SCENE_OBJECT* other, const xmathVector* offset, int32_t buffer) {
  if (!object || !other) return;
  const xmathMatrix& m = other->placement[buffer & 1];
  xmathVector at{m.m[12], m.m[13], m.m[14]};
  if (offset) xmathTransformPoint(&m, offset, &at);
  xmathMatrix& mine = object->placement[buffer & 1];
  mine.m[12] = at.x;
  mine.m[13] = at.y;
  mine.m[14] = at.z;
  if (object->levelObject) heightUpdateObjectHeight(object->levelObject, &mine);
}

xmathVector levelObjectGetItemPosition(const PLACED_ENTRY_VIEW* entry) {
  const xmathMatrix& m = *levelObjectGetItemMatrix(entry, int32_t(gMatrixBuffer));
  return xmathVector{m.m[12], m.m[13], m.m[14]};
}

// A live object's current placement wins; once it is gone or marked destroyed, the matrix stored
// in the entry answers, whatever the buffer. The result points into its owner, so it must not be
// kept beyond the owner's life.
const xmathMatrix* levelObjectGetItemMatrix(const PLACED_ENTRY_VIEW* entry, int32_t buffer) {
  const LEVEL_OBJECT* o = entry->object;
  if (o && o->sceneObject && !(o->linkWord & LOBJ_LINK_DESTROYED)) return &o->sceneObject->placement[buffer & 1];
  return &entry->matrix;
}

int32_t levelObjectIsPointInModelBox(const LEVEL_OBJECT* object, const xmathVector* point) {
  const SCENE_OBJECT* so = object ? object->sceneObject : nullptr;
  xmathVector lo, hi;
  if (!so || !so->model || !modelCollisionBox(so->model, &lo, &hi)) return 0;
  const xmathMatrix& m = so->placement[gMatrixBuffer & 1];
  xmathMatrix inverse;
  // Bringing the point into model space lets plain per-axis comparisons work for a turned object.
  // Points exactly on a face count as inside.
  xmathInverseMatrixQuick(&m, &inverse);
  xmathVector p;
  xmathTransformPoint(&inverse, point, &p);
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

const char* levelObjectPlacedName(const LEVEL_OBJECT* object) {
  const MISSION_ROOT* r = gMissionRoot;
  const int64_t cls = r && object && object->classDef ? missionOffsetOf(r, object->classDef) : -1;
  // Lying inside the mission block is not enough: the offset must also be a record of the model
  // class table before its first word is read as a name.
  if (cls >= 0 && missionIndexOf(r, MT_MODELCLASS, cls) >= 0)
    if (const char* n = missionText(r, uint32_t(cls))) return n;
  return levelObjectGetName(object);
}

// Never returns null: any name that cannot be found becomes "?", so callers can print the result
// directly.
const char* levelObjectGetName(const LEVEL_OBJECT* object) {
  if (!object) return "?";
  if (object->objClass > 2) {
    const SCENE_OBJECT* so = object->sceneObject;
    return so && so->model && so->model->name ? so->model->name : "?";
  }
  const void* record = (object->typeFlags & 0x20) ? object->classDef : object->missionEntry;
  // A record of the loaded mission holds its name as a word of the block (an offset there),
  // read through the block; any other record keeps a pointer.
  const int64_t at = gMissionRoot ? missionOffsetOf(gMissionRoot, record) : -1;
  const char* name = nullptr;
  if (at >= 0) name = missionText(gMissionRoot, uint32_t(at));
  else if (record) std::memcpy(&name, record, sizeof name);  // the record need not be aligned
  return name ? name : "?";
}

bool levelObjectDumpActive(const char* folder) {
  char file[32];
  // The number wraps after 99, so the 101st call uses 00 again. Failed calls use up a number too.
  std::snprintf(file, sizeof file, "lobj_dump_%02u.txt", unsigned(gDumpCount++ % 100));
  const std::string path = folder ? std::string(folder) + "/" + file : std::string(file);
  // Written under a temporary name and renamed at the end, so a dump cut short never appears under
  // the final name.
  const std::string temp = path + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fprintf(f, "=== %i Active Level Objects ===\r\n", int(gLevelObjectCount)) > 0;
  uint32_t index = 0;
  for (const LEVEL_OBJECT* o = gLevelObjectList; o && ok; o = o->next, ++index)
    ok = std::fprintf(f, "[%u] = %s\r\n", index, levelObjectGetName(o)) > 0;
  // fclose stands first so the file is closed even after a failed write; it can also report
  // buffered data that did not reach the disk.
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

void levelObjectCheckRoom(LEVEL_OBJECT* object) {
  if (!object || !object->sceneObject || !object->missionEntry) return;
  const ROOM* room = roomGet(object->sceneObject->room);
  if (!room) return;
  const xmathMatrix& m = object->sceneObject->placement[gMatrixBuffer & 1];
  const xmathVector at{m.m[12], m.m[13], m.m[14]};
  // Only logs the mismatch; the object keeps its room and position.
  if (!roomMeshBoxHolds(room, &at)) {
    // The entry's first word is the offset of its name within the mission block.
    const int64_t entry = missionOffsetOf(gMissionRoot, object->missionEntry);
    const char* name = entry >= 0 ? missionText(gMissionRoot, uint32_t(entry)) : nullptr;
    d3d_log_printf("Character: %s  in wrong room\n", name ? name : "?");
  }
}

// ---- the hero's mount ----

void levelObjectHeroTakeControl(SCENE_OBJECT* mount, const xmathVector* offset, uint32_t mode, uint32_t viewDriver,
                                int32_t follow, int32_t camera, uint32_t word) {
  gMountCamera = camera;
  if (camera && gCurrentCamera && gCurrentCamera->object)
    gMountCameraMatrix = gCurrentCamera->object->placement[gPrevMatrixBuffer & 1];
  // Bit 0 means mounted, bit 1 means the hero follows; the other bits are kept. Flags 0x6 without
  // follow become 0x5.
  gMountFlags = (gMountFlags & ~0x3u) | 0x1u | (follow ? 0x2u : 0u);
  gMount.words[0] = gMount.words[1] = word;
  gMount.health = gMount.maxHealth = float(word);
  gMount.hitRadius = 1.0f;
  float radius = 0;
  // The 1.0 set above stays unless the model yields a finite, positive radius.
  if (mount && mount->model && modelBoundingRadius(mount->model, radius) && radius > 0 && std::isfinite(radius))
    gMount.hitRadius = radius;
  gMount.object = mount;
  gMount.offset = offset ? *offset : xmathVector{0, 0, 0};
  if (gPlayerSceneObject && mount) {
    // Both buffers are set at the mount's origin; the stored offset is applied later, by the
    // per-frame follow.
    levelObjectPlaceAt(gPlayerSceneObject, mount, nullptr, 0);
    levelObjectPlaceAt(gPlayerSceneObject, mount, nullptr, 1);
  }
  gMount.mode = mode;
  // The view driver sits in bits 16-19, where levelObjectMountDamage reads it: 4 is stored as
  // 0x40000 and selects its case 4.
  gWorldFlags = (gWorldFlags & ~0xF0000u) | ((viewDriver & 0xF) << 16);
  gameCamSetFocalLength(1.0f);
  if (gPlayerLevelObject) levelObjectRemoveFromWorld(gPlayerLevelObject);
  gHarekControlTaken = 1;
  if (gPlayerSceneObject) gPlayerSceneObject->flags |= OBJECT_POSE_UNSEEN;
}

void levelObjectHeroFollowControl() {
  // Both bits are required, so a ride started without follow leaves the hero where he was put.
  if ((gMountFlags & 0x3) != 0x3 || !gMount.object || !gPlayerSceneObject) return;
  levelObjectPlaceAt(gPlayerSceneObject, gMount.object, &gMount.offset, int32_t(gPrevMatrixBuffer));
  LEVEL_OBJECT* hero = gPlayerSceneObject->levelObject;
  const LEVEL_OBJECT* mounted = gMount.object->levelObject;
  // A mount without a valid room leaves the hero's room unchanged.
  if (hero && mounted && roomIdOf(mounted) >= 0 && roomIdOf(mounted) != roomIdOf(hero))
    levelObjectSetRoom(hero, roomIdOf(mounted));
  if (hero) {
    const xmathMatrix& m = gPlayerSceneObject->placement[gPrevMatrixBuffer & 1];
    const xmathVector at{m.m[12], m.m[13], m.m[14]};
    levelObjectFindFloor(hero, &at, 0);
  }
  levelObjectPoseModel(gPlayerSceneObject, 0);
}

void levelObjectMountDamage(LEVEL_OBJECT* player, LEVEL_OBJECT* attacker, float rage, float damage) {
  if (!player || !(gMountFlags & 1)) return;
  switch ((gWorldFlags >> 16) & 0xF) {
    case 3: return;  // the turret set piece shields its gunner
    case 4:
      // The controllable void droid carries its own health; the hero's is not touched.
      if (gDirectorCamActive || gPlayerInvulnerable || gMount.health <= 0 || VoidDroid_IsDying()) return;
      gMount.health -= damage;
      if (gMount.health <= 0) {
        gMount.health = 0;
        VoidDroid_Destroy(3.0f);
        suppDestroyType9Characters();
        Mission_FireObjectTrigger(player, 49);  // "Controllable void droid destroyed"
      }
      return;
    // This function receives rage before damage, but the call passes damage first.
    default: pickupApplyDamage(player, attacker, damage, rage);
  }
}

void levelObjectHeroReleaseControl(const xmathMatrix* matrix, int32_t roomId) {
  // Bit 1 may stay set; following stops anyway, since it needs both bits.
  gMountFlags &= ~0x1u;
  gPlayerControlFlags &= ~0x1FEu;
  gMountCamera = 0;
  if (LEVEL_OBJECT* hero = gPlayerLevelObject) {
    levelObjectReturnToWorld(hero);
    // Only the translation is used, but the matrix must not be null when there is a hero.
    const xmathVector at{matrix->m[12], matrix->m[13], matrix->m[14]};
    levelObjectTeleport(hero, roomId, &at);
  }
  gHarekControlTaken = 0;
  if (gPlayerSceneObject) {
    gPlayerSceneObject->flags &= ~OBJECT_POSE_UNSEEN;
    gameCamFollowObject(gPlayerSceneObject);
  }
  // Puts the view driver back to 0, undoing the value stored when control was taken.
  gWorldFlags &= ~0xF0000u;
  gameCamSetFocalLength(1.0f);
  if (gCurrentCamera) {
    cameraSetAmbientShake(gCurrentCamera, 1.0f, 1);
    effectsSnapRoomScreenFx(gCurrentCamera);
  }
}

// The game's calls: the level's end releases every object; the player's per-frame step lets
// the hero follow his mount.
void levelObjectReleaseAll() { levelObjectDestroyAll(); }
void levelObjectPlayerStep() { levelObjectHeroFollowControl(); }
