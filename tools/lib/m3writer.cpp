// The third mission's guns and the oil-rig set piece for our missions and tests.
#include "m3writer.h"

namespace toollib {

void addM3GunRecords(MissionWriter& m) {
  for (const char* name : {"M3_ASSAULT_CANNON", "M3_AUTO_FLOOR_GUN"}) {
    MissionWriter::Weapon w(name, 10.0f);
    w.shotsPerBurst = 3;
    // The record holds shots per second, so the gap of 0.175 s is inverted: about 5.71.
    w.rateOfFire = 1.0f / 0.175f;
    w.reloadTime = 0.6f;
    m.weapons.push_back(w);
  }
}

void addRigGunRecords(MissionWriter& m) {
  m.weapons.push_back(MissionWriter::Weapon("M4_PLAYER_VOID_TURRET_GUN", 40.0f));
}

// The index is into m.placedItems, which also keys placedItemWords; it isn't the item's place in
// its room's list. The room has to exist in the mission, because items are written room by room
// and one with no matching room is left out.
int32_t addPlacedGun(MissionWriter& m, uint32_t type, const std::string& model, float x, float y, float z,
                     int32_t room) {
  MissionWriter::PlacedItem p;
  p.room = room;
  p.type = type;
  p.name = model;
  p.position[0] = x, p.position[1] = y, p.position[2] = z;
  m.placedItems.push_back(p);
  return int32_t(m.placedItems.size() - 1);
}

ModelSpec m3TurretModelSpec(const std::string& name) { return boneChain(name.c_str(), 2, 1.0f, 0); }
ModelSpec m3FloorGunModelSpec(const std::string& name) { return boneChain(name.c_str(), 1, 0.5f, 0); }
ModelSpec gunViewModelSpec(const std::string& name) { return boneChain(name.c_str(), 3, 0.3f, 0); }
ModelSpec rigArmsModelSpec(const std::string& name) { return boneChain(name.c_str(), 2, 0.4f, 0); }

namespace {
// Both ends are included: 1 and 8 give eight animations. last must stay below 65535, as the 16-bit
// id would wrap to 0 and the loop would not end.
std::vector<AnimSpec> anims(const char* prefix, uint16_t first, uint16_t last) {
  std::vector<AnimSpec> out;
  for (uint16_t id = first; id <= last; ++id) {
    AnimSpec a;
    a.name = std::string(prefix) + std::to_string(id);
    a.id = id;
    a.duration = 0.3f;
    out.push_back(a);
  }
  return out;
}
}  // namespace

std::vector<AnimSpec> gunViewAnimSpecs() { return anims("gunview", 1, 2); }
std::vector<AnimSpec> rigArmsAnimSpecs() { return anims("arms", 1, 8); }

ModelSpec rigHeliModelSpec(const std::string& name) {
  ModelSpec s = boneChain(name.c_str(), 3, 1.5f, 0);
  // Checked first because the two rotor bones are reached by index.
  if (s.bones.size() >= 3) s.bones[1].arcTypes = 4, s.bones[2].arcTypes = 8;
  s.sphereRadius = 3.0f;
  return s;
}

ModelSpec rigPieceModelSpec(const std::string& name, float half) {
  ModelSpec s = boneChain(name.c_str(), 1, 1.0f, 0);
  if (!s.bones.empty()) {
    s.bones[0].boxMin = {-half, 0, -half};
    // The box stands on the bone's origin: half 1 gives (-1, 0, -1) to (1, 2, 1).
    s.bones[0].boxMax = {half, 2 * half, half};
  }
  s.sphereCentre[1] = half;
  // Half the cube's diagonal is 1.732 times half, so 1.8 leaves a small margin.
  s.sphereRadius = half * 1.8f;
  return s;
}

}  // namespace toollib
