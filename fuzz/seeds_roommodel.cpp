// Writes seeds for fuzz_roommodel: corridors of rooms joined by openings, a room with trigger
// boxes and a hazard, and a floor opening.
#include <string>

#include "host/le.h"
#include "roommodelwriter.h"
#include "support/seeds.h"

using namespace toollib;

// Joins room models into one seed, each behind its own two-byte length. main builds a four-room
// corridor first and copies it before adding floors or volumes, so those variants keep the same
// rooms and openings, while the boxes seed holds a single room.
static std::vector<uint8_t> level(const std::vector<RoomModelSpec>& rooms) {
  std::vector<uint8_t> out;
  for (const RoomModelSpec& r : rooms) {
    const std::vector<uint8_t> b = roomModelBytes(r);
    // The length goes out low byte first, 0x1234 as 34 12. Only 16 bits are kept, so a room must
    // stay below 65536 bytes for its length to match.
    out.push_back(uint8_t(b.size()));
    out.push_back(uint8_t(b.size() >> 8));
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  std::vector<RoomModelSpec> corridor;
  for (int i = 0; i < 4; ++i) {
    RoomModelSpec s;
    s.meshMin = {10.0f * i, 0, -5};
    s.meshMax = {10.0f * i + 10, 5, 5};
    // Neighbours each describe the opening they share: at x = 10, room 0 has it with -1 and room 1
    // with 1, the sign pointing into the room. The end rooms have one opening each.
    if (i > 0) s.portals.push_back(portalWallX(10.0f * i, -2, 2, 0, 3, 1));
    if (i < 3) s.portals.push_back(portalWallX(10.0f * i + 10, -2, 2, 0, 3, -1));
    corridor.push_back(s);
  }
  std::vector<RoomModelSpec> boxes(1);
  boxes[0].meshMin = {-5, 0, -5};
  boxes[0].meshMax = {5, 5, 5};
  boxes[0].hazardKind = 3;
  boxes[0].hazardPercent = 10;
  TRIGGER_BOX_RECORD t;
  xmathIdentityMatrix(&t.placement);
  t.min = {-1, -1, -1};
  t.max = {1, 1, 1};
  t.flags = 0x101;
  boxes[0].triggerBoxes.push_back(t);
  // The quad lies at y = 5, the top of the room, and its last vector points down into the room.
  boxes[0].portals.push_back(portalQuad({0, 5, 0}, {2, 5, 0}, {2, 5, 2}, {0, 5, 2}, {0, -1, 0}));
  // A corridor whose rooms carry floors.
  std::vector<RoomModelSpec> floors = corridor;
  for (int i = 0; i < 4; ++i) {
    NaviFloorPlan plan;
    plan.rows = {"..........", "....##....", ".........."};
    plan.x0 = 10.0f * i, plan.z0 = -1.5f;
    floors[size_t(i)].navi = naviFromFloorPlan(plan);
  }
  // A corridor whose middle rooms are built of convex volumes.
  std::vector<RoomModelSpec> volumes = corridor;
  for (int i = 1; i < 3; ++i) {
    volumes[size_t(i)].modelFlags |= 0x100;
    // Room 1 gets a slab half a unit thick over its whole floor and a pillar from x = 14 to 16.
    volumes[size_t(i)].collision =
        boxVolumes({{{10.0f * i, 0, -5}, {10.0f * i + 10, 0.5f, 5}}, {{10.0f * i + 4, 0, -1}, {10.0f * i + 6, 5, 1}}});
  }
  bool ok = fuzz_seeds::write(dir, "corridor", level(corridor));
  ok &= fuzz_seeds::write(dir, "volumes", level(volumes));
  ok &= fuzz_seeds::write(dir, "floors", level(floors));
  ok &= fuzz_seeds::write(dir, "boxes", level(boxes));
  return ok ? 0 : 1;
}
