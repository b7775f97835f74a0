// Models of the Vessalinth arena.
#include "vessalinthmodel.h"

#include <cstdio>

#include "propmodel.h"
#include "render/model.h"

namespace toollib {
const std::vector<uint16_t>& vessalinthAnimIds() {
  static const std::vector<uint16_t> ids = {
      1000, 1040, 1041, 1050, 1061, 1080, 1090, 1100, 1110, 1120, 1160, 1180, 1202, 1201, 1220, 1230,
      1240, 1250, 1260, 1270, 1311, 1371, 1381, 1390, 1410, 1421, 1481, 1491, 1500, 1510, 1520, 1521,
      1530, 1531, 1550, 1560, 1571, 1590, 1611, 1620, 1661, 1662, 1663};
  return ids;
}

ModelSpec vessalinthModelSpec(const std::string& name) {
  // Twenty-five bones: the hero's strikes grab her by bone 19.
  ModelSpec s = boneChain(name.c_str(), 25, 0.08f, MODEL_FLAG_GROUND);
  for (int side = 0; side < 2; ++side)
    for (int n = 1; n <= 4; ++n) {
      MountSpec m;
      m.name = std::string(side == 0 ? "LEFTCLAW" : "RIGHTCLAW") + std::to_string(n);
      m.bone = int16_t(2);
      m.offset = {side == 0 ? -0.3f : 0.3f, 0.1f * float(n), 0.2f};
      s.mounts.push_back(m);
    }
  return s;
}

std::vector<AnimSpec> vessalinthAnimSpecs() {
  std::vector<AnimSpec> out;
  for (uint16_t id : vessalinthAnimIds()) {
    AnimSpec a;
    a.name = "vessalinth" + std::to_string(id);
    a.id = id;
    const bool loops = id == 1000 || id == 1611 || id == 1661;
    a.flags = loops ? 0x1 : 0;
    a.duration = id == 1201 ? 2.0f : id == 1481 ? 3.0f : (id == 1421 || id == 1510) ? 1.0f : loops ? 1.0f : 0.5f;
    out.push_back(a);
  }
  return out;
}

ModelSpec vessalinthPylonSpec(const std::string& name) { return boneChain(name.c_str(), 1, 3.0f, MODEL_FLAG_GROUND); }
std::vector<AnimSpec> vessalinthPylonAnimSpecs() {
  AnimSpec a;
  a.name = "pylon0";
  a.id = 0;
  a.flags = 0x1;
  return {a};
}

ModelSpec vessalinthDebrisSpec(int32_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "m8_debris%02d.mdl", int(n));
  return crateModelSpec(name, {-0.2f, 0, -0.2f}, {0.2f, 0.3f, 0.2f});
}
}  // namespace toollib
