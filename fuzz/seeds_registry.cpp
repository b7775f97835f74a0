// Writes seed registry files for fuzz_registry into the folder argv[1].
#include <string>

#include "registry_writer.h"
#include "support/seeds.h"

// Builds three small registry files, the last with a 40-character value. The &= runs each write
// even after a failure, and one failure makes the exit status 1.
int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = true;
  ok &= toollib::writeRegistryFile(dir + "/language", {{"Language", "FR"}});
  ok &= toollib::writeRegistryFile(dir + "/several", {{"Language", "gm"}, {"Other", "a=b"}, {"Empty", ""}});
  ok &= toollib::writeRegistryFile(dir + "/long", {{"Language", std::string(40, 'U')}});
  return ok ? 0 : 1;
}
