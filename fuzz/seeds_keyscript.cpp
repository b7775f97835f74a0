// Writes the seeds of fuzz_keyscript: the front-end run's key script, one with CR LF lines and
// comments, one of refused lines, and the mission run's pad rows with keys between them.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/seeds.h"

namespace {
bool put(const std::string& dir, const char* name, const std::string& text) {
  return fuzz_seeds::write(dir, name, std::vector<uint8_t>(text.begin(), text.end()));
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = put(dir, "run", "40 Return down\n42 Return up\n200 shot menu\n210 Up down\n212 Up up\n");
  ok &= put(dir, "crlf", "# keys\r\n\r\n10 A down\r\n12 A up\r\n11 shot a_1\r\n");
  ok &= put(dir, "refused", "40 Return\n-1 A down\n40 shot ../x\n9999999999 B up\n40 Q sideways\n");
  ok &= put(dir, "pad",
            "90 Return down\n92 Return up\n865 pad 0 -32000 0\n965 pad 0 -32000 16000\n995 pad 8 0 0\n"
            "40 pad 65536 0 0\n41 pad 8 -32768 0\n42 pad 8 0 0 1\n");
  return ok ? 0 : 1;
}
