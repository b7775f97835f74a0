// Writes seeds for fuzz_meshexp: bundles of a texture set, a mesh and models with levels of
// detail, sections, material names, a shadow and a linked model.
#include <string>

#include "chunkwriter.h"
#include "modelwriter.h"
#include "render/model.h"
#include "support/seeds.h"

using namespace toollib;

namespace {
// The shader id and primitive type are the same for all sections, so the seeds vary in their
// ranges, buffers and flags. Fields not set here keep the defaults of PrimSpec.
PrimSpec section(uint32_t vb, uint32_t first, uint32_t count, uint32_t firstIndex, uint32_t prims, uint16_t flags) {
  PrimSpec p;
  p.flags = flags;
  p.vertexBuffer = vb;
  p.shaderId = 48;
  p.startVertex = first;
  p.vertexCount = count;
  p.startIndex = firstIndex;
  p.primType = 4;
  p.primCount = prims;
  return p;
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = true;
  MaterialSpec wood;
  wood.name = "wood";
  wood.stages = {{0, 1, 1}};
  ModelSpec crate;
  crate.name = "crate";
  // The links between chunks are plain names: this must match the name given to the MATL chunk, as
  // "crate_mesh" must match the GEOM chunk.
  crate.textureSet = "crate_set";
  crate.texturesNeeded = 1;
  crate.bones = {{-1, 100}};
  LodSpec near;
  near.distance = 10;
  near.mesh = "crate_mesh";
  near.materials = {"wood"};
  near.opaque = {section(0, 0, 3, 0, 1, 1)};
  // The transparent section draws from vertex buffer 1 and starts at index 3, while the opaque one
  // starts both at 0.
  near.transparent = {section(1, 0, 3, 3, 1, 0x11)};
  LodSpec far;
  far.distance = 50;
  far.mesh = "crate_mesh";
  // Starts at vertex 1 and spans two vertices, 1 and 2, yet counts two primitives, so its ranges
  // differ from the near level's.
  far.opaque = {section(0, 1, 2, 0, 2, 1)};
  ModelSpec lid;
  lid.name = "crate_lid";
  lid.flags = MODEL_FLAG_LINKED;
  lid.textureSet = "crate_set";
  lid.bones = {{-1, 200}};
  {
    ChunkStream s;
    s.chunk("MATL", textureSetBodyFrom("crate_set", "set.xpr", 1, {wood}));
    s.chunk("GEOM", meshBody("crate_mesh", "mesh.xpr", {{6, 0x143}, {3, 0x143}}, {6, 6}));
    s.chunk("MODE", modelBodyFrom(crate));
    s.chunk("LODY", lodBodyFrom(near));
    s.chunk("LODY", lodBodyFrom(far));
    s.chunk("SHAD", lodBodyFrom(LodSpec{}));
    s.chunk("MODE", modelBodyFrom(lid));
    // The same body as the crate's far level. Nothing set in a LodSpec names a model, so only the
    // place after a MODE chunk tells whose level it is.
    s.chunk("LODY", lodBodyFrom(far));
    s.term();
    ok &= fuzz_seeds::write(dir, "crate_with_lid", s.bytes());
  }
  {
    ChunkStream s;
    s.chunk("MATL", textureSetBodyFrom("crate_set", "set.xpr", 1, {wood}));
    s.chunk("GEOM", meshBody("crate_mesh", "mesh.xpr", {{3, 0x143}}, {3}));
    // A copy of the crate, so it still needs "crate_set" in this second stream.
    ModelSpec plain = crate;
    plain.name = std::string(70, 'n');  // a name longer than the image's field
    s.chunk("MODE", modelBodyFrom(plain));
    LodSpec one;
    one.mesh = "crate_mesh";
    one.opaque = {section(0, 0, 3, 0, 1, 1)};
    s.chunk("LODY", lodBodyFrom(one));
    s.term();
    ok &= fuzz_seeds::write(dir, "long_name", s.bytes());
  }
  return ok ? 0 : 1;
}
