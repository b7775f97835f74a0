// Seeds for fuzz_pcfile_lines: text files of the kind the sound banks and scripts hold.
#include <algorithm>
#include <string>
#include <vector>

#include "pkrbuild.h"
#include "support/seeds.h"

// Puts a lead byte ahead of each text and saves the results as lines0.txt to lines4.txt, numbered
// in table order, so a row inserted in the middle renames the later seeds.
int main(int argc, char** argv) {
  std::string out;
  if (!fuzz_seeds::folder(argc, argv, &out)) return 2;
  struct Seed {
    uint8_t n;
    std::vector<uint8_t> text;
  } seeds[] = {{255, toollib::textBytes(2000, 1)}, {16, toollib::textBytes(500, 2)}, {1, {'a', '\n', 'b', 'c'}},
               {0, {'\n', '\n'}},                   {64, toollib::noiseBytes(300, 3)}};
  int i = 0;
  for (const Seed& s : seeds) {
    std::vector<uint8_t> bytes(1 + s.text.size());
    // The texts start at index 1: the third row becomes the five bytes 01 61 0A 62 63.
    bytes[0] = s.n;
    std::copy(s.text.begin(), s.text.end(), bytes.begin() + 1);
    if (!fuzz_seeds::write(out, "lines" + std::to_string(i++) + ".txt", bytes)) return 1;
  }
  return 0;
}
