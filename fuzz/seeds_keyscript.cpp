// Writes the seeds of fuzz_keyscript: the front-end run's key script, one with CR LF lines and
// comments, and one of refused lines.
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
  return ok ? 0 : 1;
}
