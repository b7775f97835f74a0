// Writes seeds for fuzz_pathsearch: an open floor with holes, a maze of corridors and a floor of
// steps and open edges.
#include "naviwriter.h"
#include "support/seeds.h"

using namespace toollib;

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  NaviFloorPlan open;
  open.rows = {"........", ".##..#..", "........", "..#.##..", "........"};
  open.side = 2.0f;
  NaviFloorPlan maze;
  maze.rows = {".#......", ".#.####.", ".#.#....", ".#.#.###", "...#...."};
  NaviMeshSpec steps = naviFromFloorPlan(NaviFloorPlan{{"0123", "1#21", "0000"}, 0, 0, 0, 2.0f, 1.0f});
  steps.boundaryCode = NAVI_EDGE_OPEN;
  steps.triangles[3].flags = NAVI_STEP;
  steps.triangles[5].flags = 0x400;
  bool ok = fuzz_seeds::write(dir, "open", naviMeshBytes(naviFromFloorPlan(open)));
  ok &= fuzz_seeds::write(dir, "maze", naviMeshBytes(naviFromFloorPlan(maze)));
  ok &= fuzz_seeds::write(dir, "steps", naviMeshBytes(steps));
  return ok ? 0 : 1;
}
