// Writes the seeds of fuzz_effectprims: a quiet run, each kind of primitive made, faded and
// sized, shockwaves of every kind with and without callbacks, and general objects made and
// killed, with scene clears between.
#include <string>
#include <vector>

#include "support/seeds.h"

namespace {
// One call: its operation and three argument bytes (fuzz_effectprims.cpp reads them in order).
void call(std::vector<uint8_t>& out, uint8_t op, uint8_t a, uint8_t b, uint8_t c) {
  out.insert(out.end(), {op, a, b, c});
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = true;
  ok &= fuzz_seeds::write(dir, "quiet", std::vector<uint8_t>(8, 0xFF));
  std::vector<uint8_t> prims;
  for (uint8_t k = 0; k < 7; ++k) {
    call(prims, 0, k, k, uint8_t(k * 3));
    call(prims, 1, uint8_t(k + 1), 2, k);
    call(prims, 4, k, 3, uint8_t(k | 2));
    call(prims, 2, uint8_t(k + 1), uint8_t(k & 1 ? 0xE0 : 0x20), 0);
    call(prims, 5, uint8_t(k + 1), uint8_t(k & 1 ? 0xF0 : 0), 0);
    call(prims, 6, uint8_t(k + 1), 40, 0xFF);
  }
  call(prims, 11, 0, 1, 0);
  call(prims, 3, 1, 0, 0);
  ok &= fuzz_seeds::write(dir, "primitives", prims);
  std::vector<uint8_t> waves;
  for (uint8_t k = 0; k < 5; ++k) {
    call(waves, 7, uint8_t(10 + k), 3, uint8_t(k | 0x40));
    call(waves, 7, 12, 2, uint8_t(k | 0x40 | 0x10 | 0x20));
    call(waves, 7, 8, 4, k);
    call(waves, 12, uint8_t(k * 9), uint8_t(k * 5), 0);
  }
  ok &= fuzz_seeds::write(dir, "shockwaves", waves);
  std::vector<uint8_t> objects;
  for (uint8_t k = 0; k < 40; ++k) {
    call(objects, 8, k, uint8_t(k & 1 ? 0xFF : 3), 0);
    if (k % 3 == 0) call(objects, 9, k, 0, 0);
    if (k % 5 == 0) call(objects, 10, k, 0, 0);
  }
  call(objects, 7, 15, 1, 0x40 | 2);
  ok &= fuzz_seeds::write(dir, "objects", objects);
  return ok ? 0 : 1;
}
