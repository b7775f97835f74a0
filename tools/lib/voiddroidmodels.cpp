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
