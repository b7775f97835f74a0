// Feeds collision definition bodies through the volume validator; a body it accepts is kept as
// a model's definition and 200 segments, with radii up to 0.5, are tested against its volumes
// and hull in every mode, still and carried on a bone. The segments come from the volumes' own
// boxes and a fixed sequence, so every run of an input is the same. The definition then stands
// as the model of a room built of volumes, holding a camera target of the same model, and the
// camera's queries and ellipsoid sweeps run through it: every room they name is a built one or
// -1, every list stays within its storage.
#include <cmath>
#include <string>

#include "collision/bonecollide.h"
#include "collision/camquery.h"
#include "collision/collide.h"
#include "collision/volume.h"
#include "collision/room.h"
#include "collision/roommodel.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "level/levelobj.h"
#include "fuzz_support.h"
#include "mesh_room.h"
#include "render/model.h"
#include "render/object.h"

namespace {
fuzz_support::Sequence gSequence;
float next01() { return gSequence.next01(); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  COLLISION_DEF def;
  std::string error;
  if (!collisionDefParse(data, size, -1, &def, &error)) return 0;
  static MODEL model;
  model = MODEL{};
  collisionDefAttach(&model, def);
  gSequence = {};
  SCENE_OBJECT object;
  object.model = &model;
  xmathIdentityMatrix(&object.placement[0]);
  xmathTranslationMatrix(&object.placement[1], 0.5f, 0, -0.25f);
  xmathMatrix bones[64];
  for (xmathMatrix& m : bones) xmathTranslationMatrix(&m, 1, 2, 3);
  object.boneMatrices[0] = object.boneMatrices[1] = bones;
  xmathVector lo{-10, -10, -10}, hi{10, 10, 10};
  if (def.volumes && !def.volumes->volumes.empty()) {
    const VOLUME& v = def.volumes->volumes[0];
    if (std::isfinite(v.max.x - v.min.x) && std::isfinite(v.max.y - v.min.y) && std::isfinite(v.max.z - v.min.z))
      lo = v.min, hi = v.max;
  }
  auto point = [&] {
    return xmathVector{lo.x - 1 + (hi.x - lo.x + 2) * next01(), lo.y - 1 + (hi.y - lo.y + 2) * next01(),
                       lo.z - 1 + (hi.z - lo.z + 2) * next01()};
  };
  try {
    for (int i = 0; i < 200; ++i) {
      object.flags = i % 2 ? VOLUME_STILL_FLAG : 0;
      const xmathVector s = point();
      xmathVector e = point(), n;
      const float r = 0.5f * next01();
      const int32_t mode = i % 3;
      volumeTestModel(&s, &e, &object, &n, r, mode);
      if (gVolumeContacts.count < 0 || gVolumeContacts.count > VOLUME_MAX_CONTACTS) __builtin_trap();
      e = point();
      volumeTestHull(&s, &e, &object, &n, r, mode);
      xmathVector a = s, b = e;
      volumeClipSegmentToBox(&a, &b, &lo, &hi, r);
    }
    // The character capsules: each against the others on the bone matrices and a swept shot.
    const size_t n = def.capsules.size() < 64 ? def.capsules.size() : 64;
    for (size_t i = 0; i < n; ++i) {
      xmathMatrix m;
      xmathTranslationMatrix(&m, point().x, point().y, point().z);
      for (size_t j = 0; j < n; ++j) {
        xmathVector pa, pb;
        float ps = 0, pt = 0;
        if (collisionCapsulesTouch(&def.capsules[i], &bones[i], &def.capsules[j], &m, &pa, &pb, &ps, &pt) &&
            (!(ps >= 0 && ps <= 1) || !(pt >= 0 && pt <= 1)))
          __builtin_trap();
      }
    }
    gBoneContacts.count = 0;
    COLLISION_CAPSULE shot;
    shot.end = point();
    shot.radius = 0.5f * next01();
    xmathMatrix at;
    xmathIdentityMatrix(&at);
    if (collisionCapsuleVsBones(&object, &shot, &at) > BONE_CONTACT_MAX) __builtin_trap();
    // The camera in a room built of these volumes.
    roomInit();
    ROOM_MODEL data;
    data.hasMesh = true;
    data.meshMin = lo, data.meshMax = hi;
    ROOM room;
    room.id = 0;
    room.data = &data;
    room.sceneObject = &object;
    object.flags = VOLUME_STILL_FLAG;
    object.room = 0;
    model.flags = 0x100;
    LEVEL_OBJECT target;
    SCENE_OBJECT targetObject;
    targetObject.model = &model;
    targetObject.room = 0;
    targetObject.boneMatrices[0] = targetObject.boneMatrices[1] = bones;
    target.sceneObject = &targetObject;
    target.flags = 0x400000;
    room.objects[0] = &target;
    room.objectCount = 1;
    gRoomTable[0] = &room;
    gRoomCount = 1;
    collisionCameraTargetsMarkStale();
    for (int i = 0; i < 40; ++i) {
      const xmathVector a = point(), b = point();
      const float r = 0.5f * next01();
      int32_t roomId = 0;
      xmathVector normal;
      collisionCameraLineClear(&roomId, &a, &b, &normal, nullptr);
      if (roomId != -1 && roomId != 0) __builtin_trap();
      roomId = 0;
      collisionCameraSweepClear(&roomId, &a, &b, &normal, nullptr, r, i % 2);
      if (roomId != -1 && roomId != 0) __builtin_trap();
      int16_t at = 0;
      xmathMatrix from, to;
      xmathTranslationMatrix(&from, a.x, a.y, a.z);
      xmathTranslationMatrix(&to, b.x, b.y, b.z);
      xmathVector out;
      singlePointMethod(&at, r, &from, &to, &out);
      if (at != 0) __builtin_trap();
      const CAMERA_ROOM_LIST* list = collisionGatherRoomsForSegment(0, &a, &b, r);
      if (list && (list->count < 1 || list->count > CAMERA_ROOM_LIST_MAX)) __builtin_trap();
      collisionSegmentLeavesRooms(list, &at, r, &a, &b, &out);
      const xmathVector move{b.x - a.x, b.y - a.y, b.z - a.z}, radii{r + 0.1f, r + 0.2f, r + 0.1f};
      const COLLISION_SWEEP* sweep = collisionSweepEllipsoid(0, &a, &move, &radii);
      if (sweep->gSweepRoom != 0) __builtin_trap();
      if (gCameraTargetList.count < 0 || gCameraTargetList.count > CAMERA_TARGET_LIST_MAX) __builtin_trap();
    }
    gRoomTable[0] = nullptr;
    gRoomCount = 0;
  } catch (const fuzz_support::Refused&) {
    if (gRoomTable) gRoomTable[0] = nullptr;
    gRoomCount = 0;
  }
  collisionDefDetach(&model);
  return 0;
}
