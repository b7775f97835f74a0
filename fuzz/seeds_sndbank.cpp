// Seeds for fuzz_sndbank: list and fix-up files our bank writer builds.
#include <cstdio>
#include <string>
#include <vector>

#include "sndbank_writer.h"

namespace {
bool write(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  using sndbank_writer::FixRef;
  const std::string dir = argv[1];
  bool ok = write(dir, "list", sndbank_writer::list_file({"step", "hitL", "new_cycle2", "grenadehitfloor"}));
  ok &= write(dir, "fix_small", sndbank_writer::fix_file({{{0, 0, 1}, {1, 0, 0}}, {}, {{0, 2, 0}}}));
  ok &= write(dir, "fix_empty_slot", sndbank_writer::fix_file({{{0, 1, 0}}, {{0, 0, 3}}}));
  ok &= write(dir, "fix_none", sndbank_writer::fix_file({}));
  return ok ? 0 : 1;
}
