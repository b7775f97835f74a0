#pragma once
// Models of the Vessalinth arena: the boss (a chain of bones with the claw mount points
// "LEFTCLAW1" to "LEFTCLAW4" and "RIGHTCLAW1" to "RIGHTCLAW4" and every animation her states
// play), a pylon, and the three debris models "m8_debris01.mdl" to "m8_debris03.mdl".
#include <cstdint>
#include <string>
#include <vector>

#include "modelwriter.h"

namespace toollib {
ModelSpec vessalinthModelSpec(const std::string& name = "vessalinth");
// Her animations: the idle 1000, the spin 1611, the ledge grab's hold 1651 and the shock 1661
// loop; the pipe rake 1201 lasts 2 s, the ledge struggle 1481 3 s, the thrown flights 1331 and
// 1641 1.5 s, the daze 1421 and the ledge end 1510 1 s, the rest 0.5 s.
std::vector<AnimSpec> vessalinthAnimSpecs();
// The animation ids her states play.
const std::vector<uint16_t>& vessalinthAnimIds();
// A pylon: one bone 3.0 tall; its idle 0 loops.
ModelSpec vessalinthPylonSpec(const std::string& name = "m8pylon");
std::vector<AnimSpec> vessalinthPylonAnimSpecs();
// Debris model n (1 to 3): a small block.
ModelSpec vessalinthDebrisSpec(int32_t n);
}  // namespace toollib
