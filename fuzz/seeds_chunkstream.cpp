// Writes bundle streams made by our writers as seeds for fuzz_chunkstream.
#include <string>

#include "chunkwriter.h"
#include "support/seeds.h"

using namespace toollib;

// Returns 2 when the folder step fails, before anything is written, and 1 when at least one seed
// could not be written.
int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = true;
  ChunkStream term;
  term.term();
  // The write stands left of && so that it still runs after an earlier failure; with ok first, one
  // failed seed would skip the rest.
  ok = fuzz_seeds::write(dir, "term", term.bytes()) && ok;
  ChunkStream model;
  model.chunk("CUTS", bytesBody({3, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 1);
  model.chunk("MODE", modelBody("hero", 0, "biped"));
  model.chunk("LODY", lodBody(20.0f, {0, 0x20}, {0x10}));
  model.chunk("LODY", lodBody(5.0f));
  model.chunk("SHAD", shadowBody());
  model.chunk("ANIM", animBody("walk"));
  model.chunk("ANIM", animBody("run", "biped"));
  model.chunk("MODE", modelBody("hat", 0x8));
  model.reference("LODY", 3);
  model.chunk("MATL", textureSetBody("hero_tex", "hero_tex.xpr", 1, {"skin"}));
  model.chunk("GEOM", meshBody("hero_mesh", "hero_mesh.xpr", {{3, 0x143}}, {6}));
  model.chunk("TX32", bytesBody({1, 2, 3, 4}));
  model.chunk("PSYS", bytesBody({0, 0, 0, 0}));
  model.chunk("DSMW", bytesBody({1, 2, 3, 4}), 106);
  // bytes() is read after this call, so what it appends is part of the seed.
  model.term();
  ok = fuzz_seeds::write(dir, "model", model.bytes()) && ok;
  return ok ? 0 : 1;
}
