#pragma once
// The mission the script fuzzer and its seeds run scripts in: our writer's smallest mission with
// two guards and a group of them, a second room holding a door "hatch", a lift, a gun "gun1", a
// crane "arm" and a force field "ff1", a placed object of a model class, a route, a particle
// placement and a bounding box, so that operands of every kind name a real record.
#include "missionwriter.h"

namespace toollib {
MissionWriter scriptFuzzMission();
}  // namespace toollib
