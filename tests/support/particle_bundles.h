#pragma once
// A bundle reader for tests of the particle sets: "data\effects\m%dparticle.all" of a served set
// holds one particle definition named "set%d" (on the sprite "puff"); a set not served is
// missing; every other bundle is an empty chunk stream. Bundles are handed out at once.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "chunkwriter.h"
#include "psyswriter.h"
#include "render/all.h"
#include "support/empty_bundles.h"

namespace test_support {
inline std::set<int>& servedParticleSets() {
  static std::set<int> sets = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  return sets;
}
inline std::vector<uint8_t> particleSetBundle(const char* name) {
  int set = -1;
  char tail = 0;
  if (!name || std::sscanf(name, "data\\effects\\m%dparticle.al%c", &set, &tail) != 2 || tail != 'l')
    return emptyBundle();
  if (!servedParticleSets().count(set)) return {};
  toollib::PsysDefDesc d;
  d.name = "set" + std::to_string(set);
  d.sprite = "puff";
  toollib::ChunkStream s;
  s.chunk("PSYS", toollib::writePsys(d).body);
  s.term();
  return s.bytes();
}
inline uint32_t particleSetBundleSize(const char* name) { return uint32_t(particleSetBundle(name).size()); }
inline void particleSetBundleRead(const char* name, void* destination, bool parse) {
  const std::vector<uint8_t> b = particleSetBundle(name);
  if (!b.empty()) std::memcpy(destination, b.data(), b.size());
  if (parse) allParseChunks();
}
inline const AllStreamIo kParticleSetBundles = {particleSetBundleSize, particleSetBundleRead, emptyBundleError,
                                                emptyBundleRunning};
}  // namespace test_support
