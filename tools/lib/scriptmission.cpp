// The mission the script fuzzer runs scripts in.
#include "scriptmission.h"

namespace toollib {

MissionWriter scriptFuzzMission() {
  MissionWriter m = tinyMission(0, "r");
  const int32_t room = m.addRoom("r2", 0);
  const int32_t guard = m.addCharacterType("grunt", guardType());
  const int32_t a = m.addCharacter("guard", guard, 2, 0, 0, 0);
  const int32_t b = m.addCharacter("second", guard, 4, 0, 0, room);
  m.addCharacterGroup({a, b});
  MissionWriter::RoomRecord r;
  r.room = room;
  r.model = "door_a";
  r.name = "hatch";
  m.doors.push_back(r);
  r.model = "lift_a";
  r.name = "";
  m.lifts.push_back(r);
  r.model = "gun1";  // a gun is named by its model
  r.name = "";
  m.guns.push_back(r);
  r.model = "arm";
  r.name = "";
  m.cranes.push_back(r);
  r.model = "field";
  r.name = "ff1";
  m.forceFields.push_back(r);
  MissionWriter::ModelClass c;
  c.model = "crate";
  m.modelClasses.push_back(c);
  m.placed.push_back({0, m.addObject(1, 0, 1, 0)});
  MissionWriter::Route route;
  route.points.resize(2);
  route.points[1].position[0] = 3;
  m.routes.push_back(route);
  MissionWriter::ParticlePlacement p;
  p.name = "steam";
  m.particles.push_back(p);
  // A bounding box over both rooms for the fence command.
  MissionWriter::Box box;
  box.max[0] = 8;
  m.boxes.push_back(box);
  // A camera curve across the first room for the curve effects.
  m.curves.push_back(MissionWriter::Curve::line("rail", {0, 1, 0}, {4, 1, 0}, 0));
  return m;
}

}  // namespace toollib
