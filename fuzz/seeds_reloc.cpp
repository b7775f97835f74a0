// Writes relocatable files made by our writers as seeds for fuzz_reloc.
#include <cstdio>
#include <string>

#include "chunkwriter.h"

using namespace toollib;

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  ChunkStream s;
  s.relocChunk("DSMW", modelBody("mission"), 106, 1);
  ChunkBody a = animBody("walk", "biped");
  s.relocChunk("ANIM", a, 62, 2);
  s.relocChunk("SHAD", shadowBody(), 62, 3);
  s.term();
  std::FILE* f = std::fopen((std::string(argv[1]) + "/reloc").c_str(), "wb");
  if (!f) return 1;
  std::fwrite(s.bytes().data(), 1, s.bytes().size(), f);
  std::fclose(f);
  return 0;
}
