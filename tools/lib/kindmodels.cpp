// Models of level-object kinds.
#include "kindmodels.h"

#include <algorithm>
#include <array>

namespace toollib {

namespace {
// The id goes into both the name and the number, so id 2 gives "anim2"; the fields not set here
// keep the defaults of AnimSpec.
AnimSpec plainAnim(uint16_t id, float seconds) {
  AnimSpec a;
  a.name = "anim" + std::to_string(id);
  a.id = id;
  a.duration = seconds;
  return a;
}
}  // namespace

// Every other model here starts from this one and adds its animations, bones or mounts to the
// result. The root bone pushed here is bone 0, which is why added bones give 0 as their parent.
KindModelSpec boxModel(const std::string& name, xmathVector min, xmathVector max) {
  KindModelSpec k;
  k.model.name = name + ".mdl";
  k.model.restMatrices = true;
  BoneSpec root;
  root.parent = -1;
  root.id = 1;
  k.model.bones.push_back(root);
  // Centre and half size come from the two corners, so min must not exceed max on any axis. For
  // the door's box, -1.5..1.5 by 0..3 by -0.1..0.1, the centre is (0, 1.5, 0) and the half size
  // (1.5, 1.5, 0.1).
  const xmathVector c{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f};
  const xmathVector h{max.x - c.x, max.y - c.y, max.z - c.z};
  // The largest half size alone sets the radius: 1.5 * 1.2 = 1.8 for the door. The model and its
  // collision take the same centre and radius.
  const float r = std::max(h.x, std::max(h.y, h.z)) * 1.2f;
  k.model.sphereCentre[0] = c.x, k.model.sphereCentre[1] = c.y, k.model.sphereCentre[2] = c.z;
  k.model.sphereRadius = r;
  k.collision.type = 2;
  k.collision.min = min;
  k.collision.max = max;
  k.collision.sphereCentre = c;
  k.collision.sphereRadius = r;
  return k;
}

// Copies the fields one by one from the spec the writers use into the structure the level code
// uses; a field added to one has to be carried over here by hand.
COLLISION_DEF kindCollisionDef(const KindModelSpec& spec) {
  COLLISION_DEF def;
  def.type = spec.collision.type;
  def.min = spec.collision.min;
  def.max = spec.collision.max;
  def.sphereCentre = spec.collision.sphereCentre;
  def.sphereRadius = spec.collision.sphereRadius;
  return def;
}

KindModelSpec doorModel(const std::string& name, float seconds) {
  KindModelSpec k = boxModel(name, {-1.5f, 0, -0.1f}, {1.5f, 3.0f, 0.1f});
  // The ids run 0 to 3 in the order pushed, so an animation's id is also its index in the list.
  for (uint16_t id = 0; id < 4; ++id) k.anims.push_back(plainAnim(id, seconds));
  return k;
}

KindModelSpec liftPlatformModel(const std::string& name, float doorSeconds) {
  KindModelSpec k = boxModel(name, {-1.5f, -0.3f, -1.5f}, {1.5f, 0, 1.5f});
  for (uint16_t id = 0; id < 2; ++id) k.anims.push_back(plainAnim(id, doorSeconds));
  return k;
}

KindModelSpec consoleModel(const std::string& name) { return boxModel(name, {-0.3f, 0, -0.3f}, {0.3f, 1.1f, 0.3f}); }

KindModelSpec laserColumnModel(const std::string& name) {
  KindModelSpec k = boxModel(name, {-0.3f, 0, -0.3f}, {0.3f, 1.1f, 0.3f});
  BoneSpec head;  // the part that turns with the column's spin
  head.parent = 0;
  head.id = 1;
  head.restTranslation = {0, 0.8f, 0};
  k.model.bones.push_back(head);
  return k;
}

KindModelSpec breakableWallModel(const std::string& name, float seconds) {
  KindModelSpec k = boxModel(name, {-1.5f, 0, -0.25f}, {1.5f, 3.0f, 0.25f});
  k.anims.push_back(plainAnim(0, seconds));
  return k;
}

KindModelSpec sentryGunModel(const std::string& name) {
  KindModelSpec k = boxModel(name, {-0.5f, 0, -0.5f}, {0.5f, 1.0f, 0.5f});
  BoneSpec head;
  head.parent = 0;
  head.id = 0x4000;  // the head-look bone
  head.restTranslation = {0, 0.5f, 0};
  k.model.bones.push_back(head);
  return k;
}

KindModelSpec floorGunModel(const std::string& name) {
  KindModelSpec k = boxModel(name, {-0.4f, 0, -0.4f}, {0.4f, 0.9f, 0.4f});
  BoneSpec barrel;
  barrel.parent = 0;
  barrel.id = 2;
  barrel.restTranslation = {0, 0.7f, 0};
  k.model.bones.push_back(barrel);
  return k;
}

KindModelSpec fieldFrameModel(const std::string& name) { return boxModel(name, {-0.1f, 0, -0.1f}, {0.1f, 3.0f, 0.1f}); }

KindModelSpec craneModel(const std::string& name) { return boxModel(name, {-3.0f, 0, -0.5f}, {3.0f, 0.5f, 0.5f}); }
KindModelSpec craneRunnerModel(const std::string& name) {
  return boxModel(name + "_runner", {-0.4f, -0.3f, -0.4f}, {0.4f, 0, 0.4f});
}
KindModelSpec craneMagnetModel(const std::string& name) {
  return boxModel(name + "_magnet", {-0.3f, -0.2f, -0.3f}, {0.3f, 0, 0.3f});
}
KindModelSpec crateModel(const std::string& name) { return boxModel(name, {-0.5f, 0, -0.5f}, {0.5f, 1.0f, 0.5f}); }

KindModelSpec vehicleModel(const std::string& name, int guns) {
  KindModelSpec k = boxModel(name, {-1.0f, 0, -2.0f}, {1.0f, 2.0f, 2.0f});
  // Appends to the mount list, so the order of the calls below decides each mount's index: the
  // wheels take 0 to 3.
  auto mount = [&](const std::string& n, std::array<float, 3> at, uint32_t kind) {
    MountSpec m;
    m.name = n;
    m.offset = at;
    m.kind = kind;
    k.model.mounts.push_back(m);
  };
  mount("WHEEL_FL", {-1.0f, 0.4f, 1.5f}, 2);
  mount("WHEEL_FR", {1.0f, 0.4f, 1.5f}, 2);
  mount("WHEEL_BL", {-1.0f, 0.4f, -1.5f}, 1);
  mount("WHEEL_BR", {1.0f, 0.4f, -1.5f}, 1);
  // Guns follow the wheels from index 4, spaced 0.5 along x from the centre line: gun 2 sits at x
  // 1.0.
  for (int g = 0; g < guns; ++g) mount("GUN" + std::to_string(g), {0.5f * float(g), 2.5f, 0.0f}, 16);
  while (k.model.mounts.size() < 11) mount("", {0, 0, 0}, 0);
  // The blank mounts above fill the list up to 11 entries, which puts the turret at index 11. With
  // one gun there are 5 mounts, then 6 blanks. This holds for up to 7 guns.
  mount("TURRET", {0, 2.0f, 0}, 0);
  return k;
}

}  // namespace toollib
