#pragma once
// A crate of the prop writer held in place with its collision definition (a box) kept beside it,
// and level objects of it placed as the mission places props; the definition goes with it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "collision/collide.h"
#include "level/levelobj.h"
#include "ownedmodel.h"
#include "propmodel.h"

namespace test_support {

struct CrateModel {
  std::unique_ptr<toollib::OwnedModel> owned;
  explicit CrateModel(const char* name = "crate.mdl", xmathVector lo = {-0.5f, 0, -0.5f},
                      xmathVector hi = {0.5f, 1, 0.5f}) {
    owned = std::make_unique<toollib::OwnedModel>(toollib::crateModelSpec(name, lo, hi));
    const std::vector<uint8_t> def = toollib::collisionDefBytes(toollib::crateCollisionDef(lo, hi));
    collisionDefRegister(&owned->model, def.data(), uint32_t(def.size()));
    EXPECT_NE(collisionDefFind(&owned->model), nullptr);
  }
  ~CrateModel() { collisionDefDetach(&owned->model); }
  CrateModel(const CrateModel&) = delete;
  CrateModel& operator=(const CrateModel&) = delete;
  // A loose prop (it stands where it is put) of the placed objects' collision class.
  LEVEL_OBJECT* place(SCENE* scene, float x, float y, float z, int16_t room) {
    xmathMatrix m;
    xmathTranslationMatrix(&m, x, y, z);
    LEVEL_OBJECT* o = levelObjectCreate(scene, &owned->model, &m, 0, room, 0x2);
    EXPECT_NE(o, nullptr);
    if (o) o->collideClass |= 0x4;
    return o;
  }
};

}  // namespace test_support
