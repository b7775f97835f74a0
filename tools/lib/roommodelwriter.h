#pragma once
// Writes the world-space data of room models (portal records, mesh box, hazard, trigger boxes)
// in the layout collision/roommodel.h reads, with the navigation mesh section when given.
#include <cstdint>
#include <optional>
#include <vector>

#include "collision/roommodel.h"
#include "naviwriter.h"

namespace toollib {
struct RoomModelSpec {
  uint32_t modelFlags = 0;
  uint8_t collisionKind = 0;
  uint8_t hazardKind = 4;
  float hazardPercent = 0;
  xmathVector meshMin{0, 0, 0}, meshMax{-1, -1, -1};  // max below min: no mesh
  std::vector<PORTAL_RECORD> portals;
  std::vector<TRIGGER_BOX_RECORD> triggerBoxes;
  // The navigation mesh section: written from navi, or these bytes as they are when given.
  std::optional<NaviMeshSpec> navi;
  std::vector<uint8_t> naviBytes;
};
std::vector<uint8_t> roomModelBytes(const RoomModelSpec& spec);
// A portal record of a quad with its corners and the normal pointing into the room.
PORTAL_RECORD portalQuad(xmathVector a, xmathVector b, xmathVector c, xmathVector d, xmathVector normal,
                         int16_t type = 0);
// A wall opening in the plane x = x0 from z0 to z1 and y0 to y1; the normal points to +x or -x.
PORTAL_RECORD portalWallX(float x0, float z0, float z1, float y0, float y1, float normalX);
}  // namespace toollib

namespace toollib {
// A grid of cols x rows rooms, each 10 x 10 on x and z and 5 high, room (c, r) at x 10c and
// z 10r, joined to its neighbours by openings 4 wide and 3 high in the middle of each wall.
// Room (c, r) is entry r * cols + c.
std::vector<RoomModelSpec> roomGrid(int cols, int rows);
}  // namespace toollib
