/*
 * Fills in model, animation and collision descriptions as plain values, which the chunk writers
 * turn into bytes. The gun and the crate are single bones set up by hand; the other models start
 * from boneChain. The crate's model takes its sphere from its collision definition, and the rat's
 * collision definition takes its bone count from its model, so each pair stays in step.
 */
#include "propmodel.h"

#include <cmath>

#include "render/model.h"

namespace toollib {

ModelSpec gunModelSpec(const std::string& name, const std::string& mount) {
  ModelSpec s;
  s.name = name;
  BoneSpec b;
  b.id = 1;
  b.boxMin = {-0.04f, -0.02f, -0.05f};
  b.boxMax = {0.04f, 0.12f, 0.45f};
  s.bones.push_back(b);
  s.boxes = true;
  // The mount names bone 0, the first in the list, although that bone's id is 1. Its z of 0.45 is
  // the front face of the box.
  s.mounts.push_back({mount, 0, {0, 0.07f, 0.45f}, {0, 0, 0, 1}});
  // This is the middle of the box's length, from -0.05 to 0.45.
  s.sphereCentre[2] = 0.2f;
  s.sphereRadius = 0.3f;
  return s;
}

ModelSpec crateModelSpec(const std::string& name, xmathVector min, xmathVector max) {
  ModelSpec s;
  s.name = name;
  BoneSpec b;
  b.id = 1;
  b.boxMin = {min.x, min.y, min.z};
  b.boxMax = {max.x, max.y, max.z};
  s.bones.push_back(b);
  s.boxes = true;
  // The sphere comes from the collision definition, so the model and its collision cannot disagree
  // about it.
  const CollisionDefSpec d = crateCollisionDef(min, max);
  s.sphereCentre[0] = d.sphereCentre.x, s.sphereCentre[1] = d.sphereCentre.y, s.sphereCentre[2] = d.sphereCentre.z;
  s.sphereRadius = d.sphereRadius;
  return s;
}

CollisionDefSpec crateCollisionDef(xmathVector min, xmathVector max) {
  CollisionDefSpec d;
  d.type = 2;
  d.min = min;
  d.max = max;
  d.sphereCentre = {0.5f * (min.x + max.x), 0.5f * (min.y + max.y), 0.5f * (min.z + max.z)};
  const float dx = max.x - min.x, dy = max.y - min.y, dz = max.z - min.z;
  // Half the box's diagonal reaches its corners: a cube from -1 to 1 gives half the root of 12,
  // about 1.73.
  d.sphereRadius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
  d.boneBoxes = {min, max};
  d.boneEnable = {1};
  return d;
}

ModelSpec ratModelSpec(const std::string& name) {
  ModelSpec s = boneChain(name.c_str(), 3, 0.3f, MODEL_FLAG_GROUND);
  return s;
}

CollisionDefSpec ratCollisionDef(float radius) {
  const ModelSpec model = ratModelSpec();
  // The bone length must match the one ratModelSpec gives its chain; three bones make a height of
  // 0.9.
  const float bone = 0.3f, height = bone * float(model.bones.size());
  CollisionDefSpec d;
  d.type = 2;
  d.min = {-radius, 0, -radius};
  d.max = {radius, height + radius, radius};
  d.sphereCentre = {0, 0.5f * height, 0};
  // With the default radius of 0.15 the sphere is centred at 0.45 with radius 0.6, so it spans
  // -0.15 to 1.05, the rounded ends of the capsules included.
  d.sphereRadius = 0.5f * height + radius;
  // Each capsule and box is measured from its own bone, so the same numbers serve the whole chain.
  // A bone takes two entries in boneBoxes, least corner first, and one in boneEnable.
  for (size_t i = 0; i < model.bones.size(); ++i) {
    COLLISION_CAPSULE c;
    c.end = {0, bone, 0};
    c.radius = radius;
    d.capsules.push_back(c);
    d.boneBoxes.push_back({-radius, -radius, -radius});
    d.boneBoxes.push_back({radius, bone + radius, radius});
    d.boneEnable.push_back(1);
  }
  return d;
}

std::vector<AnimSpec> ratAnimSpecs() {
  std::vector<AnimSpec> out;
  for (uint16_t id : {0, 1, 2}) {
    AnimSpec a;
    a.name = "rat" + std::to_string(id);
    a.id = id;
    a.duration = id == 1 ? 0.25f : 1.0f;
    a.flags = 0x1;  // loops
    out.push_back(a);
  }
  return out;
}
std::vector<uint8_t> ratModelBundle() {
  ChunkStream s;
  s.chunk("MODE", modelBodyFrom(ratModelSpec()));
  for (const AnimSpec& a : ratAnimSpecs()) s.chunk("ANIM", animBodyFrom(a));
  s.term();
  return s.bytes();
}
}  // namespace toollib
namespace toollib {
ModelSpec vorsaadModelSpec(const std::string& name) {
  ModelSpec s = boneChain(name.c_str(), 67, 0.03f, MODEL_FLAG_GROUND);
  for (int16_t k = 0; k < 9; ++k)
    s.mounts.push_back({"POINT" + std::to_string(k + 1), int16_t(10 + k), {0.1f * float(k) - 0.4f, 0, -0.1f}, {0, 0, 0, 1}});
  return s;
}
std::vector<AnimSpec> vorsaadAnimSpecs() {
  // An id belongs in just one of the two lists; in both it would be added twice, once looping and
  // once not.
  static const uint16_t kLooping[] = {10002, 10005, 10008, 10103, 10126, 10401, 10501};
  static const uint16_t kOnce[] = {10001, 11008, 10003, 10007, 10009, 10125, 10127, 10128, 10109, 10110, 10111, 10101,
                                   10102, 10105, 10106, 11000, 11001, 11002, 10130, 10400, 10402, 10500, 10502, 10503};
  std::vector<AnimSpec> out;
  auto add = [&](uint16_t id, bool loops) {
    AnimSpec a;
    a.name = "vorsaad" + std::to_string(id);
    a.id = id;
    a.duration = 0.25f;
    a.flags = loops ? 0x1 : 0;
    out.push_back(a);
  };
  for (uint16_t id : kLooping) add(id, true);
  for (uint16_t id : kOnce) add(id, false);
  return out;
}
ModelSpec arenaPostModelSpec(const std::string& name) {
  ModelSpec s = boneChain(name.c_str(), 1, 3.0f, 0);
  // The mount sits at the top of the bone, which is 3.0 long.
  s.mounts.push_back({"EMIT", 0, {0, 3.0f, 0}, {0, 0, 0, 1}});
  return s;
}
ModelSpec brontavexModelSpec(const std::string& name) {
  ModelSpec s = boneChain(name.c_str(), 3, 0.8f, MODEL_FLAG_GROUND);
  s.arcs = true;  // the bones' type bits are written
  if (!s.bones.empty()) s.bones[0].arcTypes = 0x80;
  return s;
}
std::vector<AnimSpec> brontavexAnimSpecs() {
  static const uint16_t kLoops[] = {10000, 10010, 10011, 10041, 10221, 10233, 10710, 10811, 10241, 10263, 10264, 0,
                                    10716};
  static const uint16_t kOnce[] = {10500, 10501, 10505, 10223, 10235, 10234, 10236, 10507, 10503, 10800, 10504,
                                   10810, 10813, 10238, 10239, 10240, 10820, 10821, 10822, 10600, 10601, 10602,
                                   10603, 10604, 10711, 10700, 10701, 10750, 10751, 10755, 10756, 10760, 10761,
                                   10715, 10717, 10830, 10831, 10840, 10280, 10040, 10020, 10030,
                                   10031, 10032, 10161, 12000, 12002, 12003, 12004, 12006, 12010, 12012,
                                   10131, 10155, 10142, 10156, 10243};
  std::vector<AnimSpec> out;
  // The first pass adds the animations that play once, the second those that loop. The ids are
  // copied into vectors because the two arrays differ in length and could not share one
  // conditional expression.
  for (int loop = 0; loop < 2; ++loop)
    for (uint16_t id : loop ? std::vector<uint16_t>(std::begin(kLoops), std::end(kLoops))
                            : std::vector<uint16_t>(std::begin(kOnce), std::end(kOnce))) {
      AnimSpec a;
      a.name = "bront" + std::to_string(id);
      a.id = id;
      a.duration = 0.5f;
      // The strike partners play out the hero's blows, their sounds up to 2.5 s in.
      if (id == 10700 || id == 10750 || id == 10755 || id == 10760) a.duration = 2.7f;
      // The defeat walk goes 2.0 a second, walking on while it loops.
      if (id == 10716) {
        // The key holds the speed, the total the distance of one pass: 2.0 times 0.5 s is 1.0
        // along z. Both use a.duration, so it must be final by here.
        a.groundKeys.push_back({a.duration, 0, 0, 2.0f, 0});
        a.totalMotion = {0, 0, 2.0f * a.duration, 0};
      }
      a.flags = loop ? 0x1 : 0;
      out.push_back(a);
    }
  return out;
}
}  // namespace toollib
