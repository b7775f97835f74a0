// Feeds collision definition bodies through the volume validator; a body it accepts is kept as
// a model's definition and 200 segments, with radii up to 0.5, are tested against its volumes
// and hull in every mode, still and carried on a bone. The segments come from the volumes' own
// boxes and a fixed sequence, so every run of an input is the same.
#include <cmath>
#include <string>

#include "collision/bonecollide.h"
#include "collision/collide.h"
#include "collision/volume.h"
#include "core/main.h"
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
  } catch (const fuzz_support::Refused&) {
  }
  collisionDefDetach(&model);
  return 0;
}
