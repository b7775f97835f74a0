// Grid cloths and their chain-model owner (see clothbuilder.h).
#include "clothbuilder.h"

#include "collision/physicsmesh.h"

namespace toollib {

ClothOwner::ClothOwner(uint32_t bones, xmathVector at) : model(boneChain("cloth owner", bones)) {
  object = objectCreate(&scene, &model.model, nullptr);
  level.sceneObject = object;
  // level.sceneObject is already set, to null here, and shift tests object the same way, so a
  // failed creation leaves an owner with no placement to move.
  if (!object) return;
  for (int c = 0; c < 2; ++c) {
    xmathIdentityMatrix(&object->placement[c]);
    object->placement[c].m[12] = at.x, object->placement[c].m[13] = at.y, object->placement[c].m[14] = at.z;
    // The test on boneMatrices inside the loop condition skips a copy that has no matrix array.
    for (uint32_t b = 0; b < bones && object->boneMatrices[c]; ++b) {
      xmathIdentityMatrix(&object->boneMatrices[c][b]);
      object->boneMatrices[c][b].m[12] = at.x;
      object->boneMatrices[c][b].m[13] = at.y + float(b);
      object->boneMatrices[c][b].m[14] = at.z;
    }
  }
}

ClothOwner::~ClothOwner() {
  // The whole list is destroyed before two reaping passes walk it. Every loop steps by the
  // returned pointer, so no link is read from an object after the call has handled it.
  for (SCENE_OBJECT* o = scene.objects; o;) o = objectDestroy(o);
  for (int i = 0; i < 2; ++i)
    for (SCENE_OBJECT* o = scene.objects; o;) o = objectReap(o);
}

void ClothOwner::shift(xmathVector d) {
  if (!object) return;
  for (int c = 0; c < 2; ++c) {
    xmathMatrix& p = object->placement[c];
    p.m[12] += d.x, p.m[13] += d.y, p.m[14] += d.z;
    for (uint32_t b = 0; b < model.model.bodyBoneCount() && object->boneMatrices[c]; ++b) {
      xmathMatrix& m = object->boneMatrices[c][b];
      m.m[12] += d.x, m.m[13] += d.y, m.m[14] += d.z;
    }
  }
}

void buildCloth(PHYSICS_MESH* mesh, LEVEL_OBJECT* owner, const COLL_MESH* collision, const ClothSpec& spec) {
  const uint32_t n = spec.columns * spec.rows;
  // This must equal the number of constraints the second loop writes: 4 columns by 4 rows give 3 *
  // 4 + 4 * 3 = 24. The zero tests keep the unsigned subtractions from wrapping on an empty grid.
  const uint32_t links = (spec.columns ? spec.columns - 1 : 0) * spec.rows + spec.columns * (spec.rows ? spec.rows - 1 : 0);
  physicsMeshCreate(mesh, n, links, owner, collision);
  for (uint32_t r = 0; r < spec.rows; ++r)
    for (uint32_t c = 0; c < spec.columns; ++c) {
      PHYSICS_PARTICLE& p = mesh->particles[r * spec.columns + c];
      p.position = {spec.origin.x + spec.spacing * float(c), spec.origin.y - spec.spacing * float(r), spec.origin.z};
      p.previous = p.position;
      p.acceleration = {0, 0, 0};
      p.bone = r == 0 ? spec.fixedBone : 0;
    }
  uint32_t k = 0;
  for (uint32_t r = 0; r < spec.rows; ++r)
    for (uint32_t c = 0; c < spec.columns; ++c) {
      const int32_t i = int32_t(r * spec.columns + c);
      // Each particle links only to its right and lower neighbours, so no pair is stored twice. A
      // 2 by 2 grid yields 0-1, 0-2, 1-3 and 2-3.
      if (c + 1 < spec.columns) mesh->constraints[k++] = {i, i + 1, spec.spacing};
      if (r + 1 < spec.rows) mesh->constraints[k++] = {i, i + int32_t(spec.columns), spec.spacing};
    }
}

}  // namespace toollib
