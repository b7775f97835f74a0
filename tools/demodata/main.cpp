// demodata: writes the demo data set (data.pkr, wavs.pkr and the registry language file) into
// the folder given, so the game can start without anyone's game data.
#include <cstdio>
#include <string>

#include "demoset.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demodata OUT_DIR\n");
    return 2;
  }
  std::string error;
  if (!toollib::writeDemoSet(argv[1], &error)) {
    std::fprintf(stderr, "demodata: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
