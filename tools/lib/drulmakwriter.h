#pragma once
// The creature battle's fixtures: the creature's model (a chain of bones long enough for the
// bones its tests name, 3 and 84 among them) with the animations of its tables, and the cavern's
// records added to a mission: the creature (character type 18, or 30 for the chase), four groups "Stalag Group 1" to
// "4" of ceiling points, zones from placed items of kinds 4 and 5 and a cleansing point.
#include <cstdint>
#include <string>
#include <vector>

#include "missionwriter.h"
#include "modelwriter.h"
#include "roommodelwriter.h"

namespace toollib {
// 101 bones 0.1 long; the creature walks on the ground.
ModelSpec drulmakModelSpec(const std::string& name = "drulmak");
// Every animation of the creature's states: the idles and the loops that wait loop, the rest
// play once (each one second unless its state needs longer).
std::vector<AnimSpec> drulmakAnimSpecs();
// The chase's creature (its model "drulmakchase"): the same, but its idle plays once, so that its
// end looks for a soldier to take.
std::vector<AnimSpec> drulmakChaseAnimSpecs();

// The cavern (room 20 of the mission): a square of floor at the arena's height (-96.99) around
// its centre (15.0, 205.783), a round floor in the middle of radius 12 and around it a ring of pit
// out to radius 20 whose floor lies 22.5 lower; its edges are ledges, cells of 2.0.
constexpr int32_t kDrulmakCavernRoom = 20;
constexpr float kDrulmakCavernCentreX = 15.0f, kDrulmakCavernCentreZ = 205.783f, kDrulmakCavernFloor = -96.99f;
constexpr float kDrulmakCavernIsland = 12.0f, kDrulmakCavernPitOuter = 20.0f, kDrulmakCavernPitDepth = 22.5f;
constexpr float kDrulmakCavernHalfSide = 26.0f;
// With floorFaces, the room's face set holds the middle floor (a square of half side 8 round
// the centre) for the collision that meets floors by faces.
RoomModelSpec drulmakCavernRoom(bool floorFaces = false);

struct DrulmakCavernSpec {
  // Members of each group by its number 1..4 (a negative count leaves the group out).
  int32_t members[4] = {6, 6, 6, 6};
  // A group written twice (its number 1..4, 0 none): the second copy has the same name.
  int32_t doubled = 0;
  float x = 14, z = 0;    // the creature's point
  float y = 0;            // its height
  int32_t room = 1;       // the room of the creature, the points and the zones
  float pointY = 3.0f;    // the height of the ceiling points
  float pointsDx = 0;     // the ceiling points' grid lies this far along x from the creature
  bool chase = false;     // the chase's creature (character type 30) in place of the battle's
  // In the cavern: the creature stands on its middle floor 8.0 from the centre towards -x, 4.0
  // short of the pit; the ceiling points over the middle floor; all in room 20.
  static DrulmakCavernSpec inCavern() {
    DrulmakCavernSpec s;
    s.x = kDrulmakCavernCentreX - 8.0f, s.z = kDrulmakCavernCentreZ, s.y = kDrulmakCavernFloor;
    s.pointsDx = 6.0f;
    s.room = kDrulmakCavernRoom;
    s.pointY = kDrulmakCavernFloor + 10.0f;
    return s;
  }
};
struct DrulmakCavern {
  int32_t creature = -1;            // its character index
  std::vector<int32_t> groups;      // character-group indexes written
};
// Adds the rooms up to the cavern (room 20, "cavern"; the rooms between are records of no
// model), the creature and the groups; answers their indexes.
DrulmakCavern drulmakCavern(MissionWriter& m, const DrulmakCavernSpec& spec);
// A zone of the kind (4 temperature, 5 cleansing) as a placed item at the point of the room, its
// box of the half sizes; answers its placed-item index.
int32_t drulmakZone(MissionWriter& m, int32_t kind, float x, float y, float z, int32_t room, float hx, float hy,
                    float hz);
}  // namespace toollib
