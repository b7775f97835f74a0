// Writes texture files made by our writer as seeds for fuzz_texfile.
#include <string>

#include "pc/pcresource.h"
#include "texfilewriter.h"
#include "support/seeds.h"

// Turns a list of texture specs into one file and saves it. The cases run from no textures to
// three formats in one file.
static bool save(const std::string& dir, const char* name, const std::vector<toollib::TexFileSpec>& t) {
  return fuzz_seeds::write(dir, name, toollib::writeTexFile(t));
}

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = true;
  ok = save(dir, "empty", {}) && ok;
  ok = save(dir, "argb_chain", {{1, TEXFMT_A8R8G8B8, 8, 8, std::vector<uint8_t>(256, 0x40)}}) && ok;
  // Each size fits its format: 4x2 texels of two bytes, four DXT1 blocks of 8 bytes, one DXT4
  // block of 16.
  ok = save(dir, "mixed", {{0, TEXFMT_R5G6B5, 4, 2, std::vector<uint8_t>(16, 3)},
                           {1, TEXFMT_DXT1, 8, 8, std::vector<uint8_t>(32, 0x81)},
                           {1, TEXFMT_DXT4, 4, 4, std::vector<uint8_t>(16, 0x7E)}}) && ok;
  // Four rows of 8 bytes would take 32, so 24 bytes hold just three.
  ok = save(dir, "short_rows", {{0, TEXFMT_A4R4G4B4, 4, 4, std::vector<uint8_t>(24, 9)}}) && ok;
  return ok ? 0 : 1;
}
