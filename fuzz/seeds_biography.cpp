// Writes the seeds of fuzz_biography: the English biographies of the game's texts, a text of
// narrow characters only, one long word, lines of hyphens and of spaces, a text of newlines only,
// one past 70 lines and an empty text.
#include <string>
#include <vector>

#include "render/text.h"
#include "support/seeds.h"

namespace {
bool put(const std::string& dir, const std::string& name, const std::string& text) {
  return fuzz_seeds::write(dir, name, std::vector<uint8_t>(text.begin(), text.end()));
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = true;
  const TEXT_TABLE& english = textGetTable(0);
  for (int32_t k = 0; k < 16; ++k) {
    const char* bio = english.ui[427 + k];
    ok &= put(dir, "bio_" + std::to_string(k), bio ? bio : "");
  }
  ok &= put(dir, "narrow", std::string(400, 'i'));
  ok &= put(dir, "one_word", std::string(300, 'W'));
  ok &= put(dir, "hyphens", "well-known long-standing hard-won self-made far-reaching " + std::string(120, '-'));
  ok &= put(dir, "spaces", std::string(200, ' ') + "end");
  ok &= put(dir, "newlines", std::string(90, '\n'));
  std::string many;
  for (int32_t i = 0; i < 90; ++i) many += "Line " + std::to_string(i) + " of a long file\n";
  ok &= put(dir, "past_70_lines", many);
  ok &= put(dir, "empty", "");
  return ok ? 0 : 1;
}
