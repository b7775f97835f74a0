#pragma once
// Writers of the magnetism mission's set pieces: point groups (routes whose points name the
// objects of a group), the soldiers the vortex may take, the six debris models the vortex
// whirls and the water tank the boss drops.
#include <string>
#include <vector>

#include "core/xmath.h"
#include "missionwriter.h"
#include "modelwriter.h"

namespace toollib {
// A point of a group: its position and room, and the mission object it names (-1 none).
struct GroupPoint {
  xmathVector position{0, 0, 0};
  int32_t room = 0;
  int32_t object = -1;
};
// A group of the points (no points gives an empty group, which the mission refuses to walk);
// answers its route index.
int32_t addPointGroup(MissionWriter& m, const std::vector<GroupPoint>& points);
// A character the vortex may take: bit 24 of its mission object's flag word; answers its index.
int32_t addVortexSoldier(MissionWriter& m, const std::string& name, int32_t type, float x, float z, int32_t room);
// The six debris models, named as the vortex loads them.
std::vector<std::string> vortexDebrisModelNames();
// Each a small box: a splinter of wood or a sheet of metal.
xmathVector vortexDebrisMin(size_t index);
xmathVector vortexDebrisMax(size_t index);
std::vector<ModelSpec> vortexDebrisModelSpecs();
// "water_tank_big": a box 2 wide and 2 high standing on its base.
ModelSpec waterTankModelSpec();
constexpr float kWaterTankMin[3] = {-1, 0, -1}, kWaterTankMax[3] = {1, 2, 1};
}  // namespace toollib
