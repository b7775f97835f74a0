#pragma once
// The third mission's gun emplacements and the oil-rig set piece for our missions and tests: the
// gun records of the two emplacements, placed items of the rig and gun types, and the models the
// guns, the rig's tower pieces and the attack helicopter are made of.
#include <cstdint>
#include <string>
#include <vector>

#include "missionwriter.h"
#include "modelwriter.h"

namespace toollib {
// The gun records "M3_ASSAULT_CANNON" (3 shots 0.175 s apart, 0.6 s reload) and
// "M3_AUTO_FLOOR_GUN" (the same pace).
void addM3GunRecords(MissionWriter& m);
// The rig gun's shell record "M4_PLAYER_VOID_TURRET_GUN" (damage 40).
void addRigGunRecords(MissionWriter& m);
// A placed item of the type with the model name at the point of the room; answers its index.
int32_t addPlacedGun(MissionWriter& m, uint32_t type, const std::string& model, float x, float y, float z,
                     int32_t room);
// The turret: two bones, the gun bone 1 on the base 1.0 up.
ModelSpec m3TurretModelSpec(const std::string& name = "m3_turret");
// The floor gun: one bone.
ModelSpec m3FloorGunModelSpec(const std::string& name = "m3_floor_gun");
// A first-person gun ("m3_gun_muzzle", "oilriggun_barrell"): three bones, bones 1 and 2 the
// spun barrels; with animations 1 and 2 (the barrels' recoils).
ModelSpec gunViewModelSpec(const std::string& name);
// The rig gun's arms ("forearms"): two bones; animations 1 to 8 (firing, flinches, idles).
ModelSpec rigArmsModelSpec(const std::string& name = "forearms");
// Animations of the view models (ids 1 and 2) and of the arms (ids 1 to 8), each 0.3 s.
std::vector<AnimSpec> gunViewAnimSpecs();
std::vector<AnimSpec> rigArmsAnimSpecs();
// The attack helicopter ("choper.mdl"): a body, its main rotor (bone type 4) and its tail rotor
// (bone type 8).
ModelSpec rigHeliModelSpec(const std::string& name = "choper.mdl");
// A rig piece of one bone with a box of the half size around its centre 1.0 up (the tower, the
// spinners, the targets and the dishes, "DICHC" among them).
ModelSpec rigPieceModelSpec(const std::string& name, float half = 1.0f);
}  // namespace toollib
