// Writes relocatable files made by our writers as seeds for fuzz_reloc.
#include <string>

#include "chunkwriter.h"
#include "support/seeds.h"

using namespace toollib;

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  ChunkStream s;
  s.relocChunk("DSMW", modelBody("mission"), 106, 1);
  ChunkBody a = animBody("walk", "biped");
  s.relocChunk("ANIM", a, 62, 2);
  s.relocChunk("SHAD", shadowBody(), 62, 3);
  s.term();
  return fuzz_seeds::write(dir, "reloc", s.bytes()) ? 0 : 1;
}
