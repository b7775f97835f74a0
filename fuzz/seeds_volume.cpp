// Writes seeds for fuzz_volume: still boxes of a room, a carried two-bone object with a hull,
// a slanted piece sharing turned planes, and a character's bone capsules (whole and one short).
#include "roommodelwriter.h"
#include "support/seeds.h"

using namespace toollib;

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  CollisionDefSpec room = boxVolumes({{{0, 0, 0}, {4, 1, 4}}, {{4, 0, 0}, {5, 3, 4}}, {{0, 1, 3}, {4, 2, 4}}});
  CollisionDefSpec carried = boxVolumes({{{-0.5f, 0, -0.5f}, {0.5f, 2, 0.5f}}}, 4);
  carried.volumes.push_back(carried.volumes[0]);
  carried.volumes[1].bone = 1;
  carried.hull = carried.volumes[0];
  carried.boneBoxes = {{-1, 0, -1}, {1, 2, 1}, {-1, 0, -1}, {1, 1, 1}};
  carried.boneEnable = {1, 0};
  CollisionDefSpec slant;
  slant.type = 4;
  VolumeSpec v;
  VolumePieceSpec p = boxPiece({0, 0, 0}, {2, 2, 2});
  xmathVector4 cut;
  cut.x = 0.70710678f, cut.y = 0.70710678f, cut.z = 0, cut.w = 2.0f;
  p.planes.push_back(cut);
  v.pieces.push_back(p);
  VolumePieceSpec q = boxPiece({2, 0, 0}, {3, 1, 2});
  v.pieces.push_back(q);
  slant.volumes.push_back(v);
  // A character's capsules, one per bone, and the same array one capsule short.
  CollisionDefSpec character;
  character.type = 2;
  for (int i = 0; i < 4; ++i) {
    COLLISION_CAPSULE c;
    c.end = {0, 1, 0};
    c.radius = i ? 0.15f : 0.0f;
    character.capsules.push_back(c);
    character.boneBoxes.push_back({-0.2f, 0, -0.2f});
    character.boneBoxes.push_back({0.2f, 1, 0.2f});
    character.boneEnable.push_back(1);
  }
  CollisionDefSpec shortArray = character;
  shortArray.capsules.pop_back();
  bool ok = fuzz_seeds::write(dir, "room", collisionDefBytes(room));
  ok &= fuzz_seeds::write(dir, "capsules", collisionDefBytes(character));
  ok &= fuzz_seeds::write(dir, "capsules_short", collisionDefBytes(shortArray));
  ok &= fuzz_seeds::write(dir, "carried", collisionDefBytes(carried));
  ok &= fuzz_seeds::write(dir, "slant", collisionDefBytes(slant));
  return ok ? 0 : 1;
}
