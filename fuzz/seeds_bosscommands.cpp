// Writes the seeds of fuzz_bosscommands: runs of {row, mode, operand kind, index} records that
// send the rat along each route, to each placed object, idle, and to rats that are not made.
#include <string>
#include <vector>

#include "support/seeds.h"

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = true;
  // Rat 1 along the route of four, then of one, then of none; to the placed object; idle.
  ok &= fuzz_seeds::write(dir, "routes", {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1});
  ok &= fuzz_seeds::write(dir, "goto", {0, 2, 2, 1, 0, 2, 1, 1, 0, 0, 3, 1});
  // A rat that is not made, an unknown mode, a record of the wrong table.
  ok &= fuzz_seeds::write(dir, "refused", {0, 1, 0, 2, 0, 7, 0, 1, 0, 1, 1, 1, 0, 2, 4, 1});
  // The magnetic rows (8 to 14 of the row table): a drop over the route of four, a projectile on
  // the route of none, the group switched on and off, the vortex set up and sent off, a heat-up.
  ok &= fuzz_seeds::write(dir, "magnetism", {10, 0, 0, 1, 12, 0, 0, 9, 13, 1, 0, 1, 13, 0, 0, 1, 11, 0, 0, 1, 14, 0, 3, 0,
                                             8, 0, 2, 1, 9, 0, 4, 1});
  return ok ? 0 : 1;
}
