/*
 * Adds point groups and flagged soldiers to a MissionWriter and builds box models for the debris
 * and the tank. The two add functions append to the writer and answer indices, which later records
 * use as references. The debris functions share one index: a model's place in the name list also
 * picks its box, so names and sizes must be reordered together.
 */
#include "m7writer.h"

#include "propmodel.h"

namespace toollib {

int32_t addPointGroup(MissionWriter& m, const std::vector<GroupPoint>& points) {
  MissionWriter::Route r;
  for (const GroupPoint& p : points) {
    MissionWriter::RoutePoint q;
    q.position[0] = p.position.x, q.position[1] = p.position.y, q.position[2] = p.position.z;
    q.room = p.room;
    q.object = p.object;
    r.points.push_back(q);
  }
  m.routes.push_back(r);
  return int32_t(m.routes.size()) - 1;
}

int32_t addVortexSoldier(MissionWriter& m, const std::string& name, int32_t type, float x, float z, int32_t room) {
  const int32_t c = m.addCharacter(name, type, x, 0, z, room);
  // The flag sits on the character's mission object, not on the character, and is or-ed in to keep
  // the object's other bits.
  m.objects[size_t(m.characters[size_t(c)].object)].flags |= 1u << 24;
  return c;
}

std::vector<std::string> vortexDebrisModelNames() {
  return {"particle_wood_01", "particle_wood_04", "particle_wood_07", "particle_metal_01", "particle_metal_03",
          "particle_metal_05"};
}
xmathVector vortexDebrisMin(size_t index) {
  // Indices 0 to 2 are the wooden names; 3 and up get the flat metal box.
  return index < 3 ? xmathVector{-0.05f, -0.05f, -0.3f} : xmathVector{-0.25f, -0.02f, -0.2f};
}
xmathVector vortexDebrisMax(size_t index) {
  return index < 3 ? xmathVector{0.05f, 0.05f, 0.3f} : xmathVector{0.25f, 0.02f, 0.2f};
}
std::vector<ModelSpec> vortexDebrisModelSpecs() {
  std::vector<ModelSpec> out;
  const std::vector<std::string> names = vortexDebrisModelNames();
  for (size_t i = 0; i < names.size(); ++i) out.push_back(crateModelSpec(names[i], vortexDebrisMin(i), vortexDebrisMax(i)));
  return out;
}
ModelSpec waterTankModelSpec() {
  return crateModelSpec("water_tank_big", {kWaterTankMin[0], kWaterTankMin[1], kWaterTankMin[2]},
                        {kWaterTankMax[0], kWaterTankMax[1], kWaterTankMax[2]});
}

}  // namespace toollib
