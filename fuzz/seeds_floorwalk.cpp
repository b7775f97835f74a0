// Writes seeds for fuzz_floorwalk: floor plans with walls, ledges, open edges, a long strip and
// flagged triangles, each followed by 24 raw floats holding NaN, infinities and huge values.
#include <cmath>
#include <cstring>
#include <limits>

#include "naviwriter.h"
#include "support/seeds.h"

using namespace toollib;

namespace {
// Appends 96 bytes of floats, in the host's byte order, behind the body. The list must not be
// empty, since its size is the divisor of the index.
std::vector<uint8_t> withParams(std::vector<uint8_t> body, const std::vector<float>& floats) {
  float raw[24] = {};
  // Short lists repeat: with seven values, raw[7] is floats[0] again.
  for (size_t i = 0; i < 24; ++i) raw[i] = floats[i % floats.size()];
  const size_t at = body.size();
  body.resize(at + sizeof raw);
  // data() is taken after the resize, which may have moved the buffer.
  std::memcpy(body.data() + at, raw, sizeof raw);
  return body;
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  NaviFloorPlan rooms;
  rooms.rows = {".......", "##..###", ".......", "20.1#.."};
  rooms.side = 0.5f;
  NaviMeshSpec a = naviFromFloorPlan(rooms);
  // The mesh is edited between building and naviMeshBytes(), so the changes reach the seed; "huge"
  // below reuses the same edited mesh.
  a.triangles[0].neighbour[0] = NAVI_EDGE_OPEN;
  a.triangles[3].flags = NAVI_GLASS_BLOCKED;
  a.triangles[5].flags = NAVI_DOOR_BLOCKED;
  a.triangles[6].flags = NAVI_DOOR_BLOCKED;
  NaviFloorPlan strip;
  strip.rows = {std::string(70, '.')};
  NaviMeshSpec b = naviFromFloorPlan(strip);
  NaviFloorPlan steps;
  steps.rows = {"0123", "1#21", "0000"};
  steps.step = 0.25f;
  NaviMeshSpec c = naviFromFloorPlan(steps);
  c.boundaryCode = NAVI_EDGE_OPEN_PORTAL;
  bool ok = fuzz_seeds::write(dir, "rooms", withParams(naviMeshBytes(a), {0.2f, 0, 0.2f, 3.3f, 0, 1.9f, 0.35f}));
  ok &= fuzz_seeds::write(dir, "strip", withParams(naviMeshBytes(b), {0.5f, 0, 0.5f, 69.5f, 0, 0.4f}));
  // Eight values fill the 24 slots three times over.
  ok &= fuzz_seeds::write(dir, "nan", withParams(naviMeshBytes(c), {nan, 0, 1, 2, nan, 3, -inf, inf}));
  // These are finite, but 3e38 is close to the largest float, so doubling or squaring it overflows
  // to infinity.
  ok &= fuzz_seeds::write(dir, "huge", withParams(naviMeshBytes(a), {3e38f, -3e38f, 1e30f, -1e-30f, 0, 7e37f}));
  return ok ? 0 : 1;
}
