// Writes seeds for fuzz_navimesh: floor plans with holes, heights and open edges, with faces
// and handrails, a zone box and a destructible floor part; zone boxes with damaged facings.
#include "naviwriter.h"
#include "support/seeds.h"

using namespace toollib;

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  NaviFloorPlan flat;
  flat.rows = {"....", ".##.", "...."};
  NaviMeshSpec a = naviFromFloorPlan(flat);
  a.faces.faces.push_back({{{0, 0, 0}, {0, 2, 0}, {4, 0, 0}}});
  a.faces.faces.push_back({{{4, 0, 0}, {0, 2, 0}, {4, 2, 0}}});
  a.handrails.push_back(a.faces);
  a.zones.push_back({{0.5f, 0, 0.5f}, {1.5f, 2, 1.0f}, {0, 0x40490FDB, 0}});
  a.triangles[3].flags = NAVI_DESTRUCTIBLE_A;
  a.triangles[3].destructible = uint16_t(2 << 7 | 1);
  NaviFloorPlan steps;
  steps.rows = {"0123", "1#21", "0000"};
  steps.side = 2.0f;
  NaviMeshSpec b = naviFromFloorPlan(steps);
  b.boundaryCode = NAVI_EDGE_LEDGE;
  b.triangles[0].neighbour[0] = NAVI_EDGE_OPEN;
  b.triangles[1].flags = NAVI_STEP;
  b.cellSize = 1.5f;
  b.snowTriangles = {2, 5};
  b.triangles[2].surface = 5;
  // Damaged zone boxes: a facing that is no angle, an infinite corner, a box inside out.
  NaviMeshSpec c = naviFromFloorPlan(flat);
  c.zones.push_back({{0.5f, 0, 0.5f}, {1.5f, 2, 1.0f}, {0, 0x7FC00000, 0}});
  c.zones.push_back({{0.5f, 0, 0.5f}, {1.5f, 2, 1.0f}, {0, 0x7F800000, 0}});
  c.zones.push_back({{2, 2, 2}, {1, 1, 1}, {0, 0, 0}});
  bool ok = fuzz_seeds::write(dir, "flat", naviMeshBytes(a));
  ok &= fuzz_seeds::write(dir, "damagedzones", naviMeshBytes(c));
  ok &= fuzz_seeds::write(dir, "steps", naviMeshBytes(b));
  return ok ? 0 : 1;
}
