#pragma once
// Models and animations written by our writers and used in place, as the registry holds them
// after a load, and a scene whose objects the fixture reaps and frees at the end.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "core/pending.h"
#include "modelwriter.h"
#include "ownedmodel.h"
#include "render/camera.h"
#include "render/chunkfile.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"

namespace scene_test {

// A model body as a bundle delivers it, with its native record; the tests check that the writers'
// bodies pass the loader's validation.
struct OwnedModel : toollib::OwnedModel {
  explicit OwnedModel(const toollib::ModelSpec& spec, uint16_t drawOrder = 0) : toollib::OwnedModel(spec) {
    EXPECT_EQ(modelValidateBody(body.data(), uint32_t(body.size())), nullptr);
    model.drawOrder = drawOrder;
  }
  ANIMATION* add(const toollib::AnimSpec& spec) {
    ANIMATION* a = toollib::OwnedModel::add(spec);
    EXPECT_EQ(animValidateBody(a->body, a->size), nullptr);
    return a;
  }
};

// A chain of bones, each offset (0, length, 0) from its parent.
inline toollib::ModelSpec chain(const char* name, uint32_t bones, float length = 1.0f, uint32_t flags = 0) {
  return toollib::boneChain(name, bones, length, flags);
}

// A track of one channel kind on a bone from its keys.
inline toollib::TrackSpec track(uint16_t bone, uint16_t channels, std::vector<toollib::KeySpec> keys) {
  toollib::TrackSpec t;
  t.bone = bone;
  t.channels = channels;
  for (toollib::KeySpec& k : keys) k.linearity = 255;  // linear between keys unless a test says
  t.keys = std::move(keys);
  return t;
}

inline toollib::AnimSpec anim(uint16_t id, float duration = 1.0f, uint16_t flags = 0) {
  toollib::AnimSpec a;
  a.name = "anim" + std::to_string(id);
  a.id = id;
  a.duration = duration;
  a.flags = flags;
  return a;
}

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pending::clear();
    gMatrixBuffer = 0;
    gPrevMatrixBuffer = 1;
    gFrameCount = 10;
    gAnimDefaultSpeed = 1;
    gAnimCurves = 1;
    gAnimOptimisation = 0;
    gPlayerSceneObject = nullptr;
    gCurrentCamera = nullptr;
  }
  void TearDown() override {
    for (SCENE_OBJECT* o = scene.objects; o;) o = objectDestroy(o);
    for (int i = 0; i < 2; ++i) reap();
    gPlayerSceneObject = nullptr;
  }
  // One reap pass over the scene.
  void reap() {
    for (SCENE_OBJECT* o = scene.objects; o;) o = objectReap(o);
  }
  // Swaps the two matrix copies, as the main loop does at the start of a frame.
  static void flip() {
    gMatrixBuffer ^= 1;
    gPrevMatrixBuffer ^= 1;
  }
  OwnedModel& model(const toollib::ModelSpec& spec, uint16_t drawOrder = 0) {
    models.push_back(std::make_unique<OwnedModel>(spec, drawOrder));
    return *models.back();
  }
  SCENE_OBJECT* object(MODEL* m, SCENE_OBJECT_HANDLER h = nullptr) {
    SCENE_OBJECT* o = objectCreate(&scene, m, h);
    if (o) o->seenByCameras = 1;
    return o;
  }

  SCENE scene;
  std::vector<std::unique_ptr<OwnedModel>> models;
};

inline const xmathVector& translation(const xmathMatrix& m) { return *reinterpret_cast<const xmathVector*>(&m.m[12]); }

}  // namespace scene_test
