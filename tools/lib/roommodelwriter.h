#pragma once
// Writes the world-space data of room models (portal records, mesh box, hazard, trigger boxes)
// in the layout collision/roommodel.h reads, with the navigation mesh section when given.
#include <cstdint>
#include <optional>
#include <vector>

#include "collision/collide.h"
#include "collision/roommodel.h"
#include "collision/volume.h"
#include "naviwriter.h"

namespace toollib {
// Collision definitions and volumes, in the layout collision/volume.h reads.
struct VolumePieceSpec {
  std::vector<xmathVector4> planes;  // normal and d, inside where normal . p <= d
  xmathVector min{0, 0, 0}, max{-1, -1, -1};  // the piece's box when known (max below min: not)
  // Skip records as written; empty: worked out (a following piece that has a plane with the
  // same normal no further out is named in that plane's outside mask; inside masks stay 0).
  std::vector<VOLUME_SKIP> skips;
};
// A box as a convex piece of six planes.
VolumePieceSpec boxPiece(xmathVector min, xmathVector max);
struct VolumeSpec {
  uint16_t bone = 0;
  std::vector<VolumePieceSpec> pieces;
  xmathVector min{0, 0, 0}, max{-1, -1, -1};  // max below min: the union of the pieces' boxes
};
struct CollisionDefSpec {
  int16_t type = 4;
  xmathVector min{0, 0, 0}, max{0, 0, 0};
  xmathVector sphereCentre{0, 0, 0};
  float sphereRadius = 0;
  std::vector<xmathVector> boneBoxes;  // min, max per bone
  std::vector<uint8_t> boneEnable;     // one per bone
  std::vector<VolumeSpec> volumes;
  std::optional<VolumeSpec> hull;
  std::vector<COLLISION_CAPSULE> capsules;  // a character's, one per bone
};
// Where the writer put each record, for tests that damage one.
struct CollisionDefLayout {
  uint32_t volumesAt = 0, hullAt = 0, planesAt = 0, boxesAt = 0, switchesAt = 0, capsulesAt = 0;
  std::vector<uint32_t> piecesAt;  // per volume (the hull last)
  std::vector<uint32_t> idsAt;     // per piece, in order over the volumes (the hull last)
  std::vector<uint32_t> skipsAt;
  uint32_t planeCount = 0;         // entries of the plane table, entry 0 included
};
// Planes are shared: a plane equal to an earlier one, or to one turned round, is named by the
// earlier one's id (negative when turned).
std::vector<uint8_t> collisionDefBytes(const CollisionDefSpec& spec, CollisionDefLayout* layout = nullptr);
// A room-kind (type 1) definition of still boxes, one volume holding a piece per box.
CollisionDefSpec boxVolumes(const std::vector<std::pair<xmathVector, xmathVector>>& boxes, int16_t type = 1);
}  // namespace toollib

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
  // The collision definition section: written from collision, or these bytes as they are.
  std::optional<CollisionDefSpec> collision;
  std::vector<uint8_t> collisionBytes;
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
