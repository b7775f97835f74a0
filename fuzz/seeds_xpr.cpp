// Writes packed-resource files made by our writer as seeds for fuzz_xpr.
#include <string>

#include "xprwriter.h"
#include "support/seeds.h"

using namespace toollib;

// Builds two seeds, one from empty contents and one with a texture, two vertex buffers and an
// index buffer. Each write runs even after a failed one, which still makes the exit code 1.
int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = true;
  ok = fuzz_seeds::write(dir, "empty", writeXpr(XprContents{})) && ok;
  XprContents s;
  s.textures.push_back({0x12, 1, 3, 3, std::vector<uint8_t>(256, 7)});
  s.vertexBuffers.push_back({std::vector<uint8_t>(3 * 44, 1)});
  s.vertexBuffers.push_back({std::vector<uint8_t>(7 * 44, 1)});
  s.indexBuffers.push_back({std::vector<uint8_t>(12, 2)});
  s.extraSystemBytes = 16;
  ok = fuzz_seeds::write(dir, "mesh", writeXpr(s)) && ok;
  return ok ? 0 : 1;
}
