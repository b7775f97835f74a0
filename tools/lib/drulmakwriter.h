#pragma once
// The creature battle's fixtures: the creature's model (a chain of bones long enough for the
// bones its tests name, 3 and 84 among them) with the animations of its tables, and the cavern's
// records added to a mission: the creature (character type 18), four groups "Stalag Group 1" to
// "4" of ceiling points, zones from placed items of kinds 4 and 5 and a cleansing point.
#include <cstdint>
#include <string>
#include <vector>

#include "missionwriter.h"
#include "modelwriter.h"

namespace toollib {
// 101 bones 0.1 long; the creature walks on the ground.
ModelSpec drulmakModelSpec(const std::string& name = "drulmak");
// Every animation of the creature's states: the idles and the loops that wait loop, the rest
// play once (each one second unless its state needs longer).
std::vector<AnimSpec> drulmakAnimSpecs();

struct DrulmakCavernSpec {
  // Members of each group by its number 1..4 (a negative count leaves the group out).
  int32_t members[4] = {6, 6, 6, 6};
  // A group written twice (its number 1..4, 0 none): the second copy has the same name.
  int32_t doubled = 0;
  float x = 14, z = 0;    // the creature's point
  int32_t room = 1;       // the room of the creature, the points and the zones
  float pointY = 3.0f;    // the height of the ceiling points
};
struct DrulmakCavern {
  int32_t creature = -1;            // its character index
  std::vector<int32_t> groups;      // character-group indexes written
};
// Adds the creature and the groups; answers their indexes.
DrulmakCavern drulmakCavern(MissionWriter& m, const DrulmakCavernSpec& spec);
// A zone of the kind (4 temperature, 5 cleansing) as a placed item at the point of the room, its
// box of the half sizes; answers its placed-item index.
int32_t drulmakZone(MissionWriter& m, int32_t kind, float x, float y, float z, int32_t room, float hx, float hy,
                    float hz);
}  // namespace toollib
