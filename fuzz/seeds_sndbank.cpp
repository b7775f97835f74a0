// Seeds for fuzz_sndbank: list and fix-up files our bank writer builds.
#include <string>

#include "sndbank_writer.h"
#include "support/seeds.h"

// Writes one list of four names and three fix-up files, the last built from no groups at all.
int main(int argc, char** argv) {
  using fuzz_seeds::write;
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = write(dir, "list", sndbank_writer::list_file({"step", "hitL", "new_cycle2", "grenadehitfloor"}));
  // The three groups hold two, zero and one triples, so an empty group sits between filled ones.
  ok &= write(dir, "fix_small", sndbank_writer::fix_file({{{0, 0, 1}, {1, 0, 0}}, {}, {{0, 2, 0}}}));
  ok &= write(dir, "fix_empty_slot", sndbank_writer::fix_file({{{0, 1, 0}}, {{0, 0, 3}}}));
  ok &= write(dir, "fix_none", sndbank_writer::fix_file({}));
  return ok ? 0 : 1;
}
