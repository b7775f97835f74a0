#pragma once
// Models of the flying machines written by our writers: a helicopter whose main rotor (bone type
// 4) and tail rotor (bone type 8) are bones of their own, the gunship (the same rotors on a
// longer body), and the troop transport with its five thruster mount points ("THRUSTER_BACKL",
// "THRUSTER_BACKR", "THRUSTER_FRONTL", "THRUSTER_FRONTR", "THRUSTER_MAIN") and eight passenger
// mount points ("PASS_L1".."PASS_L4", "PASS_R1".."PASS_R4").
#include <string>

#include "kindmodels.h"

namespace toollib {

// A body of 2 x 2 x 6 (nose along +z) with the main rotor bone 2.2 above its base and the tail
// rotor bone at the end of the tail, 3.5 behind.
KindModelSpec helicopterModel(const std::string& name);
KindModelSpec gunshipModel(const std::string& name);
// A body of 4 x 2 x 6 with its thrusters at the four corners and under the middle, and its
// passenger seats along both sides.
KindModelSpec troopcoopModel(const std::string& name);

}  // namespace toollib
