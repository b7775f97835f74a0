#pragma once
// Cloths for the physics mesh's tests and fuzzer: a grid of particles hanging from bones, and the
// owner they hang from, a level object on a chain model whose bones stand one above another.
#include <cstdint>
#include <memory>

#include "core/xmath.h"
#include "level/levelobj.h"
#include "ownedmodel.h"
#include "render/object.h"
#include "render/world.h"

struct PHYSICS_MESH;
struct COLL_MESH;

namespace toollib {

// A level object at 'at' (its placement a translation, the z axis forward) on a chain model of
// bones bones; both matrix copies hold bone i at at + (0, i, 0).
struct ClothOwner {
  ClothOwner(uint32_t bones, xmathVector at);
  ~ClothOwner();
  ClothOwner(const ClothOwner&) = delete;
  ClothOwner& operator=(const ClothOwner&) = delete;
  // Moves the owner and its bones by d in both copies.
  void shift(xmathVector d);
  OwnedModel model;
  SCENE scene;
  SCENE_OBJECT* object = nullptr;
  LEVEL_OBJECT level;
};

struct ClothSpec {
  uint32_t columns = 4, rows = 4;
  float spacing = 0.25f;
  xmathVector origin{0, 0, 0};  // the top-left particle; the rows hang down in -y, columns run in +x
  int32_t fixedBone = 1;        // the top row hangs from this bone; 0 leaves every particle free
};
// Creates the mesh (the owner's, with the collision mesh or null) and fills it: particles at rest
// on the grid, constraints along the rows and the columns at the spacing.
void buildCloth(PHYSICS_MESH* mesh, LEVEL_OBJECT* owner, const COLL_MESH* collision, const ClothSpec& spec);

}  // namespace toollib
