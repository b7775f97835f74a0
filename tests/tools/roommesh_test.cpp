// The drawn floor and walls of a walled room: one quad of the floor's colour over the whole floor,
// the walls' collision faces drawn as quads of the walls' colour, the doorway left open; the
// mesh's packed vertices carry each quad's corners and colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "groupbundle.h"
#include "host/le.h"
#include "roommesh.h"

namespace {

constexpr uint32_t kFloor = 0xFF102030u, kWall = 0xFF405060u;

bool same(const xmathVector& a, const xmathVector& b) {
  return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}
bool isCorner(const toollib::RoomQuad& q, const xmathVector& p) {
  for (const xmathVector& c : q.corners)
    if (same(c, p)) return true;
  return false;
}
// Whether a point of the plane x = wall lies inside a quad standing in that plane.
bool covers(const toollib::RoomQuad& q, float wall, float y, float z) {
  float y0 = 1e9f, y1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
  for (const xmathVector& c : q.corners) {
    if (std::fabs(c.x - wall) > 1e-5f) return false;
    y0 = std::min(y0, c.y), y1 = std::max(y1, c.y), z0 = std::min(z0, c.z), z1 = std::max(z1, c.z);
  }
  return y > y0 && y < y1 && z > z0 && z < z1;
}

TEST(RoomMesh, AWalledRoomDrawsItsFloorAndTheFacesOfItsWallsAndLeavesItsDoorwayOpen) {
  const toollib::GroupRoomSpec plain = toollib::walledRoom("plain", 10, true, false);
  EXPECT_FALSE(plain.drawn.has_value()) << "drawn only when given colours";
  const toollib::GroupRoomSpec g = toollib::walledRoom("hall", 10, true, false, kFloor, kWall);
  ASSERT_TRUE(g.drawn.has_value());
  const toollib::RoomMeshSpec& d = *g.drawn;
  EXPECT_EQ(d.setFile, "data\\hall_set.xpr");
  EXPECT_EQ(d.meshFile, "data\\hall_mesh.xpr");
  std::vector<const toollib::RoomQuad*> floors, walls;
  for (const toollib::RoomQuad& q : d.quads) (q.colour == kFloor ? floors : walls).push_back(&q);
  ASSERT_EQ(floors.size(), 1u);
  ASSERT_EQ(walls.size() + floors.size(), d.quads.size()) << "every quad in one of the two colours";
  for (const xmathVector& corner : {xmathVector{10, 0, -5}, xmathVector{10, 0, 5}, xmathVector{20, 0, 5},
                                    xmathVector{20, 0, -5}})
    EXPECT_TRUE(isCorner(*floors[0], corner));
  // The walls' collision faces, two to a quad, each with its corners among its quad's.
  const auto& faces = g.room.navi->faces.faces;
  ASSERT_EQ(faces.size(), 2 * walls.size());
  for (size_t i = 0; i < walls.size(); ++i)
    for (size_t f = 2 * i; f < 2 * i + 2; ++f)
      for (const xmathVector& p : faces[f]) EXPECT_TRUE(isCorner(*walls[i], p)) << "face " << f;
  // The west wall stands beside and above the doorway, not in it.
  auto westCovers = [&](float y, float z) {
    for (const toollib::RoomQuad* q : walls)
      if (covers(*q, 10, y, z)) return true;
    return false;
  };
  EXPECT_FALSE(westCovers(1.5f, 0)) << "the doorway";
  EXPECT_TRUE(westCovers(3.5f, 0)) << "above the doorway";
  EXPECT_TRUE(westCovers(1.5f, 3)) << "beside it";
}

TEST(RoomMesh, EachQuadIsFourPackedVerticesInItsColour) {
  toollib::RoomMeshSpec spec;
  spec.quads.push_back({{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, kFloor});
  spec.quads.push_back({{{0, 0, 0}, {0, 2, 0}, {0, 2, 3}, {0, 0, 3}}, kWall});
  const std::vector<uint8_t> v = toollib::roomMeshVertices(spec);
  ASSERT_EQ(v.size(), 8 * toollib::kRoomMeshStride);
  for (size_t q = 0; q < 2; ++q)
    for (size_t i = 0; i < 4; ++i) {
      const uint8_t* at = v.data() + (4 * q + i) * toollib::kRoomMeshStride;
      const xmathVector& c = spec.quads[q].corners[i];
      EXPECT_TRUE(same({le::f32(at), le::f32(at + 4), le::f32(at + 8)}, c)) << q << " " << i;
      // A unit normal across the quad, all of the weight on the first bone, the quad's colour.
      const float nx = le::f32(at + 12), ny = le::f32(at + 16), nz = le::f32(at + 20);
      EXPECT_NEAR(nx * nx + ny * ny + nz * nz, 1.0f, 1e-5f);
      EXPECT_NEAR(q == 0 ? std::fabs(ny) : std::fabs(nx), 1.0f, 1e-5f);
      EXPECT_FLOAT_EQ(le::f32(at + 28), 1.0f);
      EXPECT_EQ(le::u32(at + 44), spec.quads[q].colour);
    }
}

}  // namespace
