// Writes seed registry files for fuzz_registry into the folder argv[1].
#include <cstdio>
#include <string>

#include "registry_writer.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: seeds_registry DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  bool ok = true;
  ok &= toollib::writeRegistryFile(dir + "/language", {{"Language", "FR"}});
  ok &= toollib::writeRegistryFile(dir + "/several", {{"Language", "gm"}, {"Other", "a=b"}, {"Empty", ""}});
  ok &= toollib::writeRegistryFile(dir + "/long", {{"Language", std::string(40, 'U')}});
  return ok ? 0 : 1;
}
