// Writes seeds for fuzz_snowfurrows: snow floors of the nav-mesh writer (a room of snow with the
// writer's surface, one with a surface tilted and one with a normal that is not of unit length),
// each followed by 600 frames of a walker pacing back and forth and turning, with a shot every
// few frames.
#include <cstring>

#include "naviwriter.h"
#include "support/seeds.h"

using namespace toollib;

namespace {
std::vector<uint8_t> seed(const NaviMeshSpec& mesh, int variant) {
  const std::vector<uint8_t> body = naviMeshBytes(mesh);
  std::vector<uint8_t> out(4);
  const uint32_t n = uint32_t(body.size());
  std::memcpy(out.data(), &n, 4);
  out.insert(out.end(), body.begin(), body.end());
  for (int f = 0; f < 600; ++f) {
    const int leg = (f / (40 + 10 * variant)) % 4;
    const int8_t dx = int8_t(leg == 0 ? 5 : leg == 2 ? -5 : 0), dz = int8_t(leg == 1 ? 4 : leg == 3 ? -4 : 1);
    const uint8_t turn = uint8_t((f / 20) % 64) | uint8_t(f % 7 == 0 ? 0x80 : 0) | uint8_t(f % 3 == 0 ? 0x40 : 0);
    out.push_back(uint8_t(dx));
    out.push_back(uint8_t(dz));
    out.push_back(turn);
  }
  return out;
}
NaviMeshSpec snowFloor(const std::vector<NaviMeshSpec::SnowSurface>& surfaces) {
  NaviFloorPlan plan;
  plan.rows.assign(8, std::string(8, '.'));
  NaviMeshSpec m = naviFromFloorPlan(plan);
  for (size_t i = 0; i < m.triangles.size(); ++i) {
    m.triangles[i].surface = 5;
    m.snowTriangles.push_back(uint16_t(i));
    if (!surfaces.empty()) m.snowSurfaces.push_back(surfaces[i % surfaces.size()]);
  }
  return m;
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = fuzz_seeds::write(dir, "snow", seed(snowFloor({}), 0));
  ok &= fuzz_seeds::write(dir, "tilted", seed(snowFloor({{{0.2f, 0.9797959f, 0}, -0.6f}, {{0, 1, 0}, -0.3f}}), 1));
  ok &= fuzz_seeds::write(dir, "long", seed(snowFloor({{{0, 3, 0}, -1.5f}}), 2));
  return ok ? 0 : 1;
}
