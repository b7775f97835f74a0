// Writes seeds for fuzz_physicsmesh: grid cloths from our cloth builder hanging from a bone, with
// no collision mesh, with a panel of two faces skinned on the owner's bones, with the shared
// force blowing, and with collision meshes at the vertex and face limits.
#include "cloth_bytes.h"
#include "clothbuilder.h"
#include "support/seeds.h"

namespace {
cloth_bytes::Cloth fromMesh(const PHYSICS_MESH& mesh) {
  cloth_bytes::Cloth c;
  c.particles.assign(mesh.particles, mesh.particles + mesh.particleCount);
  c.constraints.assign(mesh.constraints, mesh.constraints + mesh.constraintCount);
  return c;
}
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  toollib::ClothOwner owner(4, {0, 0, 0});
  bool ok = true;
  auto cloth = [&](uint32_t columns, uint32_t rows, float spacing) {
    PHYSICS_MESH mesh;
    toollib::ClothSpec spec;
    spec.columns = columns, spec.rows = rows, spec.spacing = spacing;
    spec.origin = {-0.5f * spacing * float(columns - 1), 3.0f, 0.2f};
    spec.fixedBone = 3;
    toollib::buildCloth(&mesh, &owner.level, nullptr, spec);
    cloth_bytes::Cloth c = fromMesh(mesh);
    physicsMeshDestroy(&mesh);
    return c;
  };
  cloth_bytes::Cloth plain = cloth(4, 4, 0.25f);
  ok &= fuzz_seeds::write(dir, "hanging", cloth_bytes::write(plain));

  cloth_bytes::Cloth panel = cloth(5, 6, 0.3f);
  panel.vertices = {{0, 0, 1}, {2, 0, 0}, {0, 0, -1}, {3, 0, 0}};
  panel.faces = {{{0, 1, 2}}, {{0, 3, 1}}};
  ok &= fuzz_seeds::write(dir, "panel", cloth_bytes::write(panel));

  cloth_bytes::Cloth windy = panel;
  windy.force = {4, 1, -6};
  windy.loops = 5;
  windy.dt = 0.05f;
  ok &= fuzz_seeds::write(dir, "windy", cloth_bytes::write(windy));

  cloth_bytes::Cloth full = panel;
  full.vertices.resize(20, COLL_MESH_VERTEX{1, 0.1f, 0.2f});
  ok &= fuzz_seeds::write(dir, "twenty_vertices", cloth_bytes::write(full));
  full = panel;
  full.faces.resize(20, COLL_MESH_FACE{{2, 1, 0}});
  ok &= fuzz_seeds::write(dir, "twenty_faces", cloth_bytes::write(full));
  return ok ? 0 : 1;
}
