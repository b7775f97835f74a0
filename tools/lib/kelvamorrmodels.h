#pragma once
// The Kelvamorr battles' models: the boss with every animation of both battles' tables (the
// looping ones loop; root motion where the battle scales it), and the props of the two arenas
// (the trucks, the barrel, a fuel tank, the hydro tank in its four damage models, the hoists, the crates, the
// fight door and the freak tube), each a small model named as the battle finds it.
#include <string>
#include <vector>

#include "missionwriter.h"
#include "modelwriter.h"

namespace toollib {
ModelSpec kelvamorrModelSpec(const std::string& name = "kelvamorr");
// Both tables' animations; the leaps' (11041, and the final battle's 13010) with the given ground
// motion (0: none).
std::vector<AnimSpec> kelvamorrAnimSpecs(float leapMotion = 0.0f);
// A prop of the arenas under the name the battle looks for.
ModelSpec kelvamorrPropSpec(const std::string& name);
// The props of the first battle's arena and of the final battle's, by name with their places.
struct KelvamorrProp {
  std::string name;
  float x, y, z;
};
std::vector<KelvamorrProp> kelvamorrArena();
std::vector<KelvamorrProp> kelvamorr68Arena();
// The final battle's arena rooms (their room model names) and the four tank models.
std::vector<std::string> kelvamorr68RoomNames();
std::vector<std::string> kelvamorr68TankModels();
// The first battle's solid props: their boxes (model space, standing on their origin) so that the
// rays of his run into the scenery meet them; the fuel tank and the trucks stand taller than his
// knees and shoulders, the low block only reaches his knees, the wall piece stands tall.
struct KelvamorrSolid {
  std::string name;
  float min[3], max[3];
};
std::vector<KelvamorrSolid> kelvamorrSolidProps();
KelvamorrSolid kelvamorrLowBlock();
KelvamorrSolid kelvamorrTallBlock();  // a wall piece, neither tank nor truck
// The night sky over the first arena ("SURFACE_SKY_NIGHT.MDL"), one bone.
ModelSpec kelvamorrSkySpec();

// The final battle's arena as our mission writer lays it out after a mission's rooms 0 and 1
// (group 0): the arena rooms 2-4 ("l2_030", "l2_029", "l2_031"), the boss (type 27, style set 4,
// model "kelvamorr") in room 2, the placed tank "m1 hydro tank" (model "m1hydrotank.mdl"), the
// hoists "m1_hydrotank_hoist" ("m1hoist.mdl"), the crates "crate1_3" ("crate1_3.mdl"), the door
// record "DOOR_ANI_S_O_FIGHTSHUT" in room 2 and the freak tube's destructible record
// ("blowup_freaktube.mdl") in room 3. Each piece can be left out or doubled.
struct Kelvamorr68ArenaSpec {
  int32_t tanks = 1, hoists = 3, crates = 2, doors = 1, tubes = 1;
  int32_t beacons = 2;  // the alarm beacons "Alarm_Beacon_01" ("alarm_beacon_01.mdl") in the first arena room
  bool rooms = true;
  std::string bossName = "Kelvamorr 1968";
  float bossX = 129.0f, bossZ = 2.0f, bossHealth = 100.0f;
  int32_t bossRoom = -1;  // -1: the first arena room
};
struct Kelvamorr68ArenaRecords {
  int32_t boss = -1;             // his character
  int32_t firstArenaRoom = -1;   // the id of "l2_030" (-1 left out)
};
Kelvamorr68ArenaRecords kelvamorr68Mission(MissionWriter& m, const Kelvamorr68ArenaSpec& spec = {});
// The model files the placed pieces and the freak tube are made on.
std::vector<std::string> kelvamorr68PieceModels();
}  // namespace toollib
