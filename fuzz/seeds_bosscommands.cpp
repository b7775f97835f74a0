// Writes the seeds of fuzz_bosscommands: runs of {row, mode, operand kind, index} records that
// send the rat along each route, to each placed object, idle, and to rats that are not made, and
// Vorsaad's rows at the boss, in and out of his battle.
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
  // The mission objects' rows (the row byte picks from the table: 1..14), each with each operand kind.
  std::vector<uint8_t> objects;
  for (uint8_t row = 1; row <= 14; ++row)
    for (uint8_t kind : {2, 3, 6, 7, 8}) objects.insert(objects.end(), {row, 1, kind, 0});
  ok &= fuzz_seeds::write(dir, "objects", objects);
  // The arena spawner (row 138) of a group, of none, with no soldiers to send.
  ok &= fuzz_seeds::write(dir, "spawner", {1, 2, 3, 1, 1, 0, 3, 5, 1, 8, 3, 0});
  // The magnetic rows (24 to 30 of the row table): a drop over the route of four, a projectile on
  // the route of none, the group switched on and off, the vortex set up and sent off, a heat-up.
  ok &= fuzz_seeds::write(dir, "magnetism", {26, 0, 0, 1, 28, 0, 0, 9, 29, 1, 0, 1, 29, 0, 0, 1, 27, 0, 0, 1, 30, 0, 3, 0,
                                             24, 0, 2, 1, 25, 0, 4, 1});
  // The third mission's guns and the oil rig (31 to 35 of the row table): the turret usable, sent at
  // the hero, a helicopter from the placed object, the helicopters' flags, the rig gun mounted.
  ok &= fuzz_seeds::write(dir, "rig", {31, 1, 3, 0, 32, 0, 0, 0, 33, 12, 2, 1, 34, 1, 3, 5, 35, 0, 0, 0});
  // The flying machines (41 to 54 of the row table): the helicopter ordered along the route of
  // four and of none; the gunship's routes, a mode command with its light, the forced attack and
  // the sway; the transport's route, patrol, seats, drop, facing and stop.
  ok &= fuzz_seeds::write(dir, "machines", {41, 5, 0, 0, 41, 5, 0, 8, 41, 0, 3, 0, 49, 0, 0, 1, 50, 0, 0, 1, 51, 3, 3, 1, 53, 0, 3, 1, 54, 2, 3, 1, 52, 0, 3, 1, 45, 1, 0, 2, 42, 4, 9, 2, 44, 3, 1, 2, 44, 3, 1, 2, 45, 0, 3, 2, 48, 0, 9, 2, 46, 9, 3, 2, 43, 0, 3, 2, 47, 0, 3, 2});
  // The piloted droid (39 and 40 of the row table): asked for at rat 1 and again, ended; asked for
  // at a rat that is not made; ended with none made.
  ok &= fuzz_seeds::write(dir, "droid", {39, 0, 1, 4, 39, 0, 1, 4, 40, 2, 3, 4});
  ok &= fuzz_seeds::write(dir, "droid_refused", {39, 0, 1, 8, 40, 0, 3, 1, 39, 0, 5, 0});
  // Vorsaad's rows (1 to 7 of the row table: fly, fly along a curve, fire, look, drain, stop,
  // battle) at the boss (index byte 3; 7 also names rat 1 as the operand index 1); the operand
  // kind's units and tens digits pick the row's two records, the mode byte its number (a
  // quarter of it). Each row with each single kind; then his errands in order: fly to a record,
  // along the curve in 2 s, fire and look at the hero, drain rat 1 from where it stands for
  // 10 s, stop; the same after the battle has started; and the refused: a stop outside a drain,
  // a drain of no time, a drain from a placed entry the mission lacks, a curve of no time, his
  // rows at a rat.
  std::vector<uint8_t> each;
  for (uint8_t row = 1; row <= 7; ++row)
    for (uint8_t kind : {0, 1, 2, 3, 7, 9}) each.insert(each.end(), {row, 5, kind, 3});
  ok &= fuzz_seeds::write(dir, "vorsaad", each);
  const std::vector<uint8_t> errands{1, 8, 99, 3, 2, 8, 97, 3, 3, 8, 1, 3, 4, 8, 1, 3, 5, 40, 11, 7, 6, 0, 9, 3};
  ok &= fuzz_seeds::write(dir, "vorsaad_errands", errands);
  std::vector<uint8_t> battle{7, 0, 0, 3};
  battle.insert(battle.end(), errands.begin(), errands.end());
  ok &= fuzz_seeds::write(dir, "vorsaad_battle", battle);
  ok &= fuzz_seeds::write(dir, "vorsaad_refused", {6, 0, 9, 3, 5, 0, 11, 7, 5, 40, 21, 7, 2, 0, 7, 3, 1, 8, 9, 1});
  return ok ? 0 : 1;
}
