#pragma once
// The Kelvamorr battles' models: the boss with every animation of both battles' tables (the
// looping ones loop; root motion where the battle scales it), and the props of the two arenas
// (the trucks, the barrel, a fuel tank, the hydro tank in its four damage models, the hoists, the crates, the
// fight door and the freak tube), each a small model named as the battle finds it.
#include <string>
#include <vector>

#include "modelwriter.h"

namespace toollib {
ModelSpec kelvamorrModelSpec(const std::string& name = "kelvamorr");
// Both tables' animations; the leap's (11041) with the given ground motion (0: none).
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
}  // namespace toollib
