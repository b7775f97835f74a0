#pragma once
// What every seed writer shares: the output folder from the command line and a checked write
// of one seed file into it. A seed writer's main() reads
//   std::string dir;
//   if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
// and returns 1 when any write fails.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fuzz_seeds {

// The folder named by argv[1]; false, after a usage line, when there is none.
inline bool folder(int argc, char** argv, std::string* dir) {
  if (argc < 2 || !argv[1][0]) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argc > 0 ? argv[0] : "seeds");
    return false;
  }
  *dir = argv[1];
  return true;
}

// Writes bytes as dir/name; false on any failure, a short write or a failed close included.
inline bool write(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (!f) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace fuzz_seeds
