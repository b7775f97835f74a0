// Writes texture files made by our writer as seeds for fuzz_texfile.
#include <cstdio>
#include <string>

#include "pc/pcresource.h"
#include "texfilewriter.h"

static void save(const std::string& dir, const char* name, const std::vector<toollib::TexFileSpec>& t) {
  std::vector<uint8_t> b = toollib::writeTexFile(t);
  std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (!f) return;
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  std::string dir = argv[1];
  save(dir, "empty", {});
  save(dir, "argb_chain", {{1, TEXFMT_A8R8G8B8, 8, 8, std::vector<uint8_t>(256, 0x40)}});
  save(dir, "mixed", {{0, TEXFMT_R5G6B5, 4, 2, std::vector<uint8_t>(16, 3)},
                      {1, TEXFMT_DXT1, 8, 8, std::vector<uint8_t>(32, 0x81)},
                      {1, TEXFMT_DXT4, 4, 4, std::vector<uint8_t>(16, 0x7E)}});
  save(dir, "short_rows", {{0, TEXFMT_A4R4G4B4, 4, 4, std::vector<uint8_t>(24, 9)}});
  return 0;
}
