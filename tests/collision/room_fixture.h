#pragma once
// A level built by code: room models with their world data from our writer, registered with
// the model registry, a scene for the rooms' objects and a camera; torn down after each test.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <string>

#include "ai/ai.h"
#include "collision/room.h"
#include "core/pending.h"
#include "level/levelobj.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"
#include "roommodelwriter.h"

namespace room_test {

struct OwnedRoomModel {
  std::string name;
  MODEL model;
};

class RoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pending::clear();
    gMatrixBuffer = 0;
    gPrevMatrixBuffer = 1;
    gFrameCount = 10;
    gWorldFlags = 0;
    gDirectorCamActive = 0;
    gPlayerSceneObject = nullptr;
    gPlayerLevelObject = nullptr;
    gCurrentCamera = nullptr;
    roomInit();
  }
  void TearDown() override {
    // Shots still in flight hold the rooms' portals: they go with the rooms, as a mission's end
    // takes them.
    projectileReleaseAll();
    levelObjectDestroyAll();
    roomReleaseRenderObjects();
    roomDestroyAll();
    for (SCENE_OBJECT* o = scene.objects; o;) o = objectDestroy(o);
    for (int i = 0; i < 2; ++i)
      for (SCENE_OBJECT* o = scene.objects; o;) o = objectReap(o);
    for (auto& m : models) {
      MODEL* x = &m->model;
      if (x->prev) x->prev->next = x->next;
      else gModelHead = x->next;
      if (x->next) x->next->prev = x->prev;
      roomModelDetach(x);
    }
    gPlayerLevelObject = nullptr;
    gPlayerSceneObject = nullptr;
    gCurrentCamera = nullptr;
  }
  // Registers a room model of that name with its world data.
  MODEL* roomModel(const std::string& name, const toollib::RoomModelSpec& spec) {
    models.push_back(std::make_unique<OwnedRoomModel>());
    OwnedRoomModel& m = *models.back();
    m.name = name;
    m.model.name = m.name.c_str();
    m.model.next = gModelHead;
    if (gModelHead) gModelHead->prev = &m.model;
    gModelHead = &m.model;
    const std::vector<uint8_t> bytes = toollib::roomModelBytes(spec);
    EXPECT_TRUE(roomModelAttach(&m.model, bytes.data(), bytes.size()));
    return &m.model;
  }
  // A corridor room i spanning x 10i..10i+10, y 0..5, z -5..5, with openings at both ends
  // (x = 10i and x = 10i + 10, z -2..2, y 0..3) unless at the corridor's ends.
  static toollib::RoomModelSpec corridorSpec(int i, int count) {
    toollib::RoomModelSpec s;
    s.meshMin = {10.0f * i, 0, -5};
    s.meshMax = {10.0f * i + 10, 5, 5};
    if (i > 0) s.portals.push_back(toollib::portalWallX(10.0f * i, -2, 2, 0, 3, 1));
    if (i + 1 < count) s.portals.push_back(toollib::portalWallX(10.0f * i + 10, -2, 2, 0, 3, -1));
    return s;
  }
  void buildCorridor(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string name = "corr" + std::to_string(i);
      roomModel(name, corridorSpec(i, count));
      ASSERT_NE(roomCreate(&scene, name.c_str(), 0, i), nullptr);
    }
  }
  // A camera at the point looking along +x, seeing as camera bit 1, in room.
  CAMERA* camera(xmathVector at, int16_t room) {
    cameraObject = std::make_unique<SCENE_OBJECT>();
    cam = std::make_unique<CAMERA>();
    cam->object = cameraObject.get();
    cam->viewBit = 1;
    // Rows: X axis = -z, Y = up, Z (forward) = +x.
    xmathMatrix m{};
    m.m[2] = -1;
    m.m[5] = 1;
    m.m[8] = 1;
    m.m[12] = at.x, m.m[13] = at.y, m.m[14] = at.z, m.m[15] = 1;
    cameraObject->placement[0] = cameraObject->placement[1] = m;
    cameraObject->room = room;
    portalBuildFrustumPlanes(1.2f, 1.5f, 100000.0f, &cam->frustum, 0);
    portalBuildFrustumPlanes(1.2f, 1.5f, 100000.0f, &cam->frustumWithNear, 1);
    return cam.get();
  }
  static uint8_t seen(int room) { return gRoomTable[room]->sceneObject->seenByCameras; }

  SCENE scene;
  std::deque<std::unique_ptr<OwnedRoomModel>> models;
  std::unique_ptr<SCENE_OBJECT> cameraObject;
  std::unique_ptr<CAMERA> cam;
};

}  // namespace room_test
