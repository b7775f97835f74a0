/*
 * Builds the droid, its piloted variant, its collision body and its animations as specs in memory,
 * on top of a plain bone chain. The piloted model starts from the plain droid, so a change to that
 * one reaches both. The collision body is made apart from the models and takes its bone count from
 * the caller.
 */
#include "voiddroidmodels.h"

#include "render/model.h"

namespace toollib {
namespace {
AnimSpec anim(uint16_t id, float duration, bool loops) {
  AnimSpec a;
  a.name = "anim" + std::to_string(id);
  a.id = id;
  a.duration = duration;
  a.flags = loops ? 0x1 : 0;
  return a;
}
}  // namespace

ModelSpec voidDroidModelSpec(const std::string& name) {
  ModelSpec m = boneChain(name.c_str(), 27, 0.05f, 0);
  MountSpec flame;
  flame.name = "FLAME";
  flame.bone = 15;
  flame.offset = {0, 0, 0.3f};
  m.mounts.push_back(flame);
  m.boxes = true;
  return m;
}

ModelSpec pilotedDroidModelSpec(const std::string& name) {
  ModelSpec m = voidDroidModelSpec(name);
  const ModelSpec chain = boneChain(name.c_str(), 40, 0.05f, 0);
  // The first 27 bones, the mount and the box flag stay as the droid has them; just bones 27 to 39
  // come from the longer chain.
  for (size_t b = m.bones.size(); b < chain.bones.size(); ++b) m.bones.push_back(chain.bones[b]);
  return m;
}

CollisionDefSpec voidDroidCollisionDef(uint32_t bones) {
  // For 27 bones the height is 1.35, so the box runs from y -0.3 to 1.65, and the sphere, centred
  // at 0.675, gets radius 0.975 to reach both ends.
  const float bone = 0.05f, radius = 0.3f, height = bone * float(bones);
  CollisionDefSpec d;
  d.type = 2;
  d.min = {-radius, -radius, -radius};
  d.max = {radius, height + radius, radius};
  d.sphereCentre = {0, 0.5f * height, 0};
  d.sphereRadius = 0.5f * height + radius;
  for (uint32_t i = 0; i < bones; ++i) {
    COLLISION_CAPSULE c;
    c.end = {0, bone, 0};
    c.radius = radius;
    d.capsules.push_back(c);
    // Two entries per bone, lowest corner first: bone i owns boneBoxes 2i and 2i + 1.
    d.boneBoxes.push_back({-radius, -radius, -radius});
    d.boneBoxes.push_back({radius, bone + radius, radius});
    d.boneEnable.push_back(1);
  }
  return d;
}

std::vector<AnimSpec> voidDroidAnimSpecs() {
  std::vector<AnimSpec> out;
  for (uint16_t id : {10000, 10001, 10015, 10051, 10103}) out.push_back(anim(id, 1.0f, true));
  for (uint16_t id : {10002, 10003, 10004, 10005, 10006, 10007, 10008, 10009, 10010, 10011, 10016, 10017, 10020, 10021,
                      10050, 10052, 10053, 10054, 10055, 10064, 10065, 10070, 10101, 10120, 10121, 10122, 10202, 10203,
                      10204, 10206})
    out.push_back(anim(id, 1.0f, false));
  return out;
}

ModelSpec voidCameraModelSpec(const std::string& name) { return boneChain(name.c_str(), 1, 0.2f, 0); }
}  // namespace toollib
