// Writes the seeds of fuzz_credits: the demo set's credits, a file without a last line feed,
// one in CR LF lines, one line of 150 characters, empty lines only, and an empty file.
#include <string>
#include <vector>

#include "demoset.h"
#include "support/seeds.h"

namespace {
bool put(const std::string& dir, const char* name, const std::string& text) {
  return fuzz_seeds::write(dir, name, std::vector<uint8_t>(text.begin(), text.end()));
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = put(dir, "demo", toollib::demoCredits());
  ok &= put(dir, "no_last_feed", "First\nSecond\nThird without a feed");
  ok &= put(dir, "crlf", "Made by\r\n\r\nthe team\r\n");
  ok &= put(dir, "long_line", std::string(150, 'L') + "\nshort\n");
  ok &= put(dir, "empty_lines", "\n\n\n\n\n\n\n\n\n");
  ok &= put(dir, "empty", "");
  return ok ? 0 : 1;
}
