// Writes sprite-set index files made by our writer as seeds for fuzz_vramtex: the page file's
// size in four bytes, then the ".INF".
#include <string>

#include "demoset.h"
#include "host/le.h"
#include "support/seeds.h"
#include "vramwriter.h"

using namespace toollib;

namespace {
std::vector<uint8_t> seed(uint32_t tpsSize, const std::vector<uint8_t>& inf) {
  std::vector<uint8_t> out(4);
  le::put32(out.data(), tpsSize);
  out.insert(out.end(), inf.begin(), inf.end());
  return out;
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = true;
  const std::vector<DemoBundle> demo = demoSpriteSet();
  ok = fuzz_seeds::write(dir, "demo", seed(uint32_t(demo[1].bytes.size()), demo[0].bytes)) && ok;
  VramSetDesc small;
  small.pageCount = 3;
  small.sprites.resize(745);
  small.names = {"a", "B"};
  small.sprites[5] = VramSpriteDesc{2, 1, 4, 4, 1, 9, 0.5f, 0.5f, 1, 1};
  ok = fuzz_seeds::write(dir, "small", seed(36, writeVramInf(small))) && ok;
  ok = fuzz_seeds::write(dir, "empty", seed(12, writeVramInf(VramSetDesc{}))) && ok;
  return ok ? 0 : 1;
}
