// Writes the seeds of fuzz_hiscores from the save writer: the default table, one with large
// scores and game numbers, one with initials outside the font, one holding 2147483647 and a
// short file.
#include <climits>
#include <string>
#include <vector>

#include "savewriter.h"
#include "support/seeds.h"

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  using toollib::HiscoreFields;
  using toollib::hiscoreImage;
  HiscoreFields large;
  large.score[0] = 4000000000u, large.gameNumber[0] = INT32_MAX - 1, large.gameNumber[1] = -5;
  HiscoreFields unprintable;
  unprintable.initials[2] = std::string("\x01\xFF" "A", 3);
  HiscoreFields top;
  top.gameNumber[4] = INT32_MAX;
  std::vector<uint8_t> shortFile = hiscoreImage(HiscoreFields{});
  shortFile.pop_back();
  bool ok = true;
  ok &= fuzz_seeds::write(dir, "defaults", hiscoreImage(HiscoreFields{}));
  ok &= fuzz_seeds::write(dir, "large", hiscoreImage(large));
  ok &= fuzz_seeds::write(dir, "unprintable", hiscoreImage(unprintable));
  ok &= fuzz_seeds::write(dir, "top_number", hiscoreImage(top));
  ok &= fuzz_seeds::write(dir, "short", shortFile);
  return ok ? 0 : 1;
}
