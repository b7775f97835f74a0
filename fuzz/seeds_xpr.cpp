// Writes packed-resource files made by our writer as seeds for fuzz_xpr.
#include <cstdio>
#include <string>

#include "xprwriter.h"

using namespace toollib;

static void save(const std::string& dir, const char* name, const std::vector<uint8_t>& b) {
  std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (!f) return;
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  std::string dir = argv[1];
  save(dir, "empty", writeXpr(XprContents{}));
  XprContents s;
  s.textures.push_back({0x12, 1, 3, 3, std::vector<uint8_t>(256, 7)});
  s.vertexBuffers.push_back({std::vector<uint8_t>(3 * 44, 1)});
  s.vertexBuffers.push_back({std::vector<uint8_t>(7 * 44, 1)});
  s.indexBuffers.push_back({std::vector<uint8_t>(12, 2)});
  s.extraSystemBytes = 16;
  save(dir, "mesh", writeXpr(s));
  return 0;
}
