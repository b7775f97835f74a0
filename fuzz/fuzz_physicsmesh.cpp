// Builds a cloth and its collision mesh from the bytes (layout in cloth_bytes.h), hangs it on a
// four-bone owner and steps it 60 frames, moving the owner and the mesh on the way: every
// position stays finite.
#include <cmath>

#include "cloth_bytes.h"
#include "clothbuilder.h"
#include "collision/physicsmesh.h"
#include "core/inspector.h"
#include "core/main.h"
#include "fuzz_support.h"

namespace {
bool finite(const xmathVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::install();
  static toollib::ClothOwner owner(4, {0, 0, 0});
  gMatrixBuffer = 0;
  gPrevMatrixBuffer = 1;
  const cloth_bytes::Cloth cloth = cloth_bytes::read(data, size);
  const COLL_MESH collision = {int16_t(cloth.vertices.size()), int16_t(cloth.faces.size()), cloth.vertices.data(),
                               cloth.faces.data()};
  PHYSICS_MESH mesh;
  physicsMeshCreate(&mesh, uint32_t(cloth.particles.size()), uint32_t(cloth.constraints.size()), &owner.level,
                    cloth.vertices.empty() && cloth.faces.empty() ? nullptr : &collision);
  for (size_t i = 0; i < cloth.particles.size(); ++i) mesh.particles[i] = cloth.particles[i];
  for (size_t i = 0; i < cloth.constraints.size(); ++i) mesh.constraints[i] = cloth.constraints[i];
  gPhysicsMeshConstrainLoops = cloth.loops;
  gPhysicsMeshForce = cloth.force;
  gFrameTime = 1.0f / 60.0f;
  try {
    for (int f = 0; f < 60; ++f) {
      if (f == 20) owner.shift({0.5f, 0, -0.25f});
      if (f == 40) {
        const xmathVector to{1, 0, 0}, from{0, 0, 0};
        physicsMeshMove(&mesh, &to, &from);
      }
      physicsMeshUpdate(&mesh, cloth.dt, nullptr);
      for (uint32_t i = 0; i < mesh.particleCount; ++i)
        if (!finite(mesh.particles[i].position) || !finite(mesh.particles[i].previous)) __builtin_trap();
    }
  } catch (const fuzz_support::Refused&) {
  }
  owner.shift({-0.5f, 0, 0.25f});
  physicsMeshDestroy(&mesh);
  gPhysicsMeshForce = {0, 0, 0};
  return 0;
}
