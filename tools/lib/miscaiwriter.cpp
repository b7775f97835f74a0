// The small mission objects' records and models.
#include "miscaiwriter.h"

#include <cmath>

#include "render/model.h"

namespace toollib {

// Points keep their order, and an empty list still adds a route, one without points.
int32_t miscAiPointList(MissionWriter& m, const std::vector<std::array<float, 3>>& points, int32_t room) {
  MissionWriter::Route r;
  for (const std::array<float, 3>& p : points) {
    MissionWriter::RoutePoint q;
    q.position[0] = p[0], q.position[1] = p[1], q.position[2] = p[2];
    // A negative room, not just -1, picks by x: 9.9 falls in room 0 and 10 in room 1.
    q.room = room >= 0 ? room : (p[0] < 10 ? 0 : 1);
    r.points.push_back(q);
  }
  m.routes.push_back(r);
  return int32_t(m.routes.size() - 1);
}

int32_t miscAiPointRow(MissionWriter& m, int32_t n, float x0, float z, float step, int32_t room) {
  std::vector<std::array<float, 3>> points;
  // n = 3, x0 = 2 and step 1 give x 2, 3 and 4; n of 0 or less gives an empty list.
  for (int32_t i = 0; i < n; ++i) points.push_back({x0 + step * float(i), 0, z});
  return miscAiPointList(m, points, room);
}

int32_t miscAiCharacterGroup(MissionWriter& m, const std::string& name, const std::vector<int32_t>& members) {
  const int32_t g = m.addCharacterGroup(members);
  // Names run parallel to charGroups but may be shorter, as groups can be added without one. If
  // this is group 2 and only one name exists, the list grows to 3 and entry 1 stays empty, which
  // the writer takes as unnamed.
  if (m.charGroupNames.size() <= size_t(g)) m.charGroupNames.resize(size_t(g) + 1);
  m.charGroupNames[size_t(g)] = name;
  return g;
}

int32_t miscAiNamedBox(MissionWriter& m, const std::string& name, const std::array<float, 3>& centre,
                       const std::array<float, 3>& half, int32_t room) {
  MissionWriter::Box b;
  b.subject = m.addObject(centre[0], centre[1], centre[2], room);
  // min and max are offsets from the centre, so they are plus and minus the half size, while the
  // position is stored apart in centre.
  for (int k = 0; k < 3; ++k) {
    b.min[k] = -half[size_t(k)];
    b.max[k] = half[size_t(k)];
    b.centre[k] = centre[size_t(k)];
  }
  b.name = name;
  m.boxes.push_back(b);
  return int32_t(m.boxes.size() - 1);
}

int32_t miscAiCurve(MissionWriter& m, const std::string& name, const std::array<float, 3>& a,
                    const std::array<float, 3>& b, int16_t room) {
  m.curves.push_back(MissionWriter::Curve::line(name, a, b, room));
  return int32_t(m.curves.size() - 1);
}

int32_t miscAiPlacedScenery(MissionWriter& m, uint32_t type, const std::string& model, const std::array<float, 3>& at,
                            int32_t room) {
  MissionWriter::PlacedItem item;
  item.room = room;
  item.type = type;
  item.name = model;
  item.position[0] = at[0], item.position[1] = at[1], item.position[2] = at[2];
  m.placedItems.push_back(item);
  return int32_t(m.placedItems.size() - 1);
}

int32_t miscAiPickup(MissionWriter& m, uint8_t kind, const std::string& modelFile, const std::array<float, 3>& at,
                     int32_t room) {
  // Each call adds its own model class, even for a model file used before, so changing one
  // pickup's class leaves the others alone.
  m.modelClasses.push_back({modelFile, 10, 0, 0});
  const int32_t cls = int32_t(m.modelClasses.size() - 1);
  const int32_t object = m.addObject(at[0], at[1], at[2], room);
  m.placed.push_back({cls, object});
  // The placed entry and the item kind name the same object; that shared index is what ties the
  // kind to this pickup.
  m.itemKinds.push_back({object, kind});
  return int32_t(m.placed.size() - 1);
}

int32_t miscAiNamedObject(MissionWriter& m, const std::string& name, const std::array<float, 3>& at, int32_t room,
                          float yaw) {
  const int32_t object = m.addObject(at[0], at[1], at[2], room);
  // addObject takes no yaw, so it is set afterwards; body() turns it into the object's matrix.
  m.objects[size_t(object)].yaw = yaw;
  return m.addRecord12(name, object);
}

std::vector<ModelSpec> spikeModelSpecs() {
  std::vector<ModelSpec> out;
  for (const char* name : {"spike_large.mdl", "spike_large_explode.mdl", "spike_medium.mdl", "spike_small.mdl",
                           "spike_tiny.mdl", "spike_tiny_explode.mdl"})
    out.push_back(boneChain(name, 2, 0.5f));
  return out;
}

// Flags 0, unlike a looping animation.
AnimSpec spikeAnimSpec() {
  AnimSpec a;
  a.name = "spike0";
  a.id = 0;
  a.duration = 0.5f;
  a.flags = 0;
  return a;
}

ModelSpec miscPropModelSpec(const std::string& name) { return boneChain(name.c_str(), 2, 0.5f); }

}  // namespace toollib
