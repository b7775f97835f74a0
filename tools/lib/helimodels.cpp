// Models of the flying machines.
#include "helimodels.h"

#include <algorithm>

namespace toollib {

namespace {
// A rotor bone: its type bits go into the model's bone-type array.
void rotor(KindModelSpec& k, uint32_t id, uint32_t type, std::array<float, 3> at) {
  k.model.arcs = true;
  BoneSpec b;
  // The rotor hangs from bone 0, so the body's bone has to be in the model before this is called.
  b.parent = 0;
  b.id = id;
  b.arcTypes = type;
  b.restTranslation = at;
  k.model.bones.push_back(b);
}
void mount(KindModelSpec& k, const std::string& name, std::array<float, 3> at) {
  MountSpec m;
  m.name = name;
  m.offset = at;
  k.model.mounts.push_back(m);
}
}  // namespace

KindModelSpec helicopterModel(const std::string& name) {
  KindModelSpec k = boxModel(name, {-1.0f, 0, -3.0f}, {1.0f, 2.0f, 3.0f});
  // The body's top is at 2.0, so the main rotor turns 0.2 clear of it; the tail rotor sits 0.5
  // behind the rear face at z -3 and 0.3 to one side.
  rotor(k, 2, 4, {0, 2.2f, 0});
  rotor(k, 3, 8, {0.3f, 1.5f, -3.5f});
  return k;
}

KindModelSpec gunshipModel(const std::string& name) {
  KindModelSpec k = boxModel(name, {-1.2f, 0, -4.0f}, {1.2f, 2.4f, 4.0f});
  // The same clearances as the helicopter's, moved with the larger box: 0.2 above the top at 2.4
  // and 0.5 behind the rear at z -4.
  rotor(k, 2, 4, {0, 2.6f, 0});
  rotor(k, 3, 8, {0.3f, 1.8f, -4.5f});
  return k;
}

KindModelSpec troopcoopModel(const std::string& name) {
  KindModelSpec k = boxModel(name, {-2.0f, 0, -3.0f}, {2.0f, 2.0f, 3.0f});
  mount(k, "THRUSTER_BACKL", {-2.0f, 0.5f, -3.0f});
  mount(k, "THRUSTER_BACKR", {2.0f, 0.5f, -3.0f});
  mount(k, "THRUSTER_FRONTL", {-2.0f, 0.5f, 3.0f});
  mount(k, "THRUSTER_FRONTR", {2.0f, 0.5f, 3.0f});
  mount(k, "THRUSTER_MAIN", {0, 0, 0});
  // Seats are numbered from the back: i = 0..3 gives z -2.0, -0.7, 0.6 and 1.9, inside the body's
  // -3..3.
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < 4; ++i)
      mount(k, std::string(side ? "PASS_R" : "PASS_L") + std::to_string(i + 1),
            {side ? 1.5f : -1.5f, 0.3f, -2.0f + 1.3f * float(i)});
  return k;
}

}  // namespace toollib
