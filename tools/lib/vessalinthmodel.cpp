// Models of the Vessalinth arena.
#include "vessalinthmodel.h"

#include <cstdio>

#include "propmodel.h"
#include "render/model.h"

namespace toollib {
// Builds in-memory specs for a boss, a pylon and debris blocks, leaving the bones to boneChain and
// the block shape to crateModelSpec. The id list here drives vessalinthAnimSpecs, which makes one
// animation per entry in list order, so an id missing from it gets no animation even if the flag
// and duration tests name it.
const std::vector<uint16_t>& vessalinthAnimIds() {
  static const std::vector<uint16_t> ids = {
      1000, 1020, 1040, 1041, 1050, 1060, 1061, 1062, 1080, 1090, 1100, 1110, 1120, 1130, 1160, 1161, 1162, 1180,
      1190, 1191, 1192, 1200, 1201, 1202, 1220, 1230, 1240, 1250, 1260, 1270, 1310, 1311, 1312, 1330, 1331,
      1332, 1370, 1371, 1372, 1380, 1381, 1382, 1390, 1401, 1410, 1420, 1421, 1422, 1430, 1450, 1470, 1471,
      1472, 1480, 1481, 1482, 1490, 1491, 1492, 1500, 1510, 1520, 1521, 1530, 1531, 1550, 1560, 1571, 1590,
      1610, 1611, 1612, 1620, 1630, 1640, 1641, 1642, 1650, 1651, 1652, 1653, 1660, 1661, 1662, 1663};
  return ids;
}

ModelSpec vessalinthModelSpec(const std::string& name) {
  // Twenty-five bones: the hero's strikes grab her by bone 19.
  ModelSpec s = boneChain(name.c_str(), 25, 0.08f, MODEL_FLAG_GROUND);
  for (int side = 0; side < 2; ++side)
    for (int n = 1; n <= 4; ++n) {
      // Both sides hang on bone 2 and differ only in the sign of x; n raises the mount by 0.1, so
      // RIGHTCLAW3 sits at about (0.3, 0.3, 0.2).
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
    const bool loops = id == 1000 || id == 1611 || id == 1651 || id == 1661;
    const bool flight = id == 1331 || id == 1641;
    a.flags = loops ? 0x1 : 0;
    // The first match wins: 1331 gets 1.5 s as a flight, 1611 gets 1 s as a loop, and an id no
    // test names falls through to 0.5 s.
    a.duration = id == 1201 ? 2.0f : id == 1481 ? 3.0f : flight ? 1.5f : (id == 1421 || id == 1510) ? 1.0f : loops ? 1.0f : 0.5f;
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
  // Two digits, zero-padded: 2 gives "m8_debris02.mdl".
  std::snprintf(name, sizeof name, "m8_debris%02d.mdl", int(n));
  return crateModelSpec(name, {-0.2f, 0, -0.2f}, {0.2f, 0.3f, 0.2f});
}
}  // namespace toollib
