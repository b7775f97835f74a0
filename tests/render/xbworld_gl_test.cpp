// On the GL device, headless: a frame with a camera draws the room and the object its camera
// sees, through the world's draw and the render pass, one frame later; an object the camera does
// not see and one created this frame leave the background showing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/gamestate.h"
#include "pc/pcdraw.h"
#include "pc/pcpipes.h"
#include "pc/pcrendstate.h"
#include "pc/pcshaders.h"
#include "pc/pcshadertables.h"
#include "pc/shader_files.h"
#include "pc/skinned_fixture.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/world.h"
#include "render/xbprim.h"
#include "render/xbrendlist.h"
#include "render/xbworld.h"
#include "shaderlib_writer.h"

namespace {

using namespace skinned_test;
using d3d8host::DeviceKind;

class WorldPassPixels : public SkinnedModelTest {
 protected:
  void SetUp() override {
    SkinnedModelTest::SetUp();
    shader_files::files().clear();
    gShaderFileReader = shader_files::read;
    gMatrixBuffer = 0;
    gPrevMatrixBuffer = 1;
    gSceneList = nullptr;
    gVisibleCameraCount = 0;
  }
  void TearDown() override {
    for (SCENE* s = gSceneList; s;) s = worldDestroyScene(s);
    worldReapDestroyed();
    worldReapDestroyed();
    gVisibleCameraCount = 0;
    gCurrentCamera = nullptr;
    if (dev()) dev()->SetStreamSource(0, nullptr, 0);
    pcpipes_bind_device(nullptr);
    gShaderFileReader = shaders_read_file;
    gViewMatrix = gProjMatrix = nullptr;
    SkinnedModelTest::TearDown();
  }
  // A bundle of three quad models a metre wide at z 0, each in its own colour: the room's, the
  // thing's and the hidden one's.
  void loadQuads() {
    std::vector<std::vector<PackedVertex>> vbs;
    for (uint32_t colour : {kRoom, kThing, kHidden}) {
      std::vector<PackedVertex> q;
      for (auto [x, y] : {std::pair{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}})
        q.push_back({{x, y, 0.0f}, {0, 0, -1}, {0, 0}, {1.0f, 0.0f}, {0, 0}, colour});
      vbs.push_back(q);
    }
    meshFile(vbs, {0, 1, 2, 0, 2, 3});
    toollib::ChunkStream s = whiteResources({4, 4, 4}, 6);
    for (uint32_t i = 0; i < 3; ++i) {
      const std::string name = "quad" + std::to_string(i);
      toollib::ModelSpec spec = model(name.c_str(), 2);
      spec.texturesNeeded = 1;
      for (toollib::BoneSpec& b : spec.bones) b.eventWord = BONE_VISIBLE;
      s.chunk("MODE", toollib::modelBodyFrom(spec));
      toollib::LodSpec lod;
      lod.mesh = "skin_mesh";
      toollib::PrimSpec sec = section(i, 0, 4, 0x1);
      sec.primCount = 2;
      sec.drawFlags = 0x1;
      lod.opaque = {sec};
      lod.palettes = {{0, 1}};
      s.chunk("LODY", toollib::lodBodyFrom(lod));
    }
    loadStream(s);
    for (uint32_t i = 0; i < 3; ++i) {
      quads_[i] = modelFind(("quad" + std::to_string(i)).c_str(), 0, false, 3);
      ASSERT_NE(quads_[i], nullptr) << i;
    }
  }
  SCENE_OBJECT* place(SCENE* s, MODEL* m, float x, float y, float z) {
    SCENE_OBJECT* o = objectCreate(s, m, nullptr);
    const xmathVector at{x, y, z};
    objectSetPosition(o, &at);
    return o;
  }
  // The back buffer's pixel at a point of the world seen by the camera at the origin (looking
  // down +z with a field of view of 90 degrees on a 4:3 screen).
  uint32_t pixelOf(float x, float y, float z) {
    const float f = 1.0f / std::tan(45.0f * 3.14159265f / 360.0f * gFovScale);
    const float aspect = 640.0f / 480.0f;
    const float cx = -x * f / aspect / z, cy = y * f / z;  // the view turns x around
    return rend_test::back_buffer_pixel(dev(), uint32_t((cx + 1) * 320.0f), uint32_t((1 - cy) * 240.0f)) & 0xFFFFFF;
  }
  // One pass of the main loop: the pose pass, the cameras, the world's draw; then the next
  // pass's submit runs what was recorded.
  void frame() {
    for (SCENE* s = gSceneList; s; s = s->next)
      for (SCENE_OBJECT* o = s->objects; o; o = o->next)
        if (o->model) objectCalculateBoneMatrices(o);
    worldUpdateCameras(0.0f);
    worldDraw();
    worldReapDestroyed();
    rend_end_scene();
    gMatrixBuffer ^= 1;
    gPrevMatrixBuffer ^= 1;
    gRenderList ^= 1;
    gOtherRenderList ^= 1;
    worldSubmitFrame(1);
    worldBeginFrame();
  }

  static constexpr uint32_t kRoom = 0xFF808000u, kThing = 0xFF008080u, kHidden = 0xFF800080u;
  MODEL* quads_[3] = {};
};

TEST_F(WorldPassPixels, AFrameWithACameraDrawsTheRoomAndTheObjectItSees) {
  shader_files::passColourLibrary();
  d3d8host::set_device_kind(DeviceKind::Gl);
  // The scene is drawn straight into the back buffer (the effects buffers' copy to it is the
  // screen effects' business).
  settings("[Render]\r\nUseEffectsBuffers=0\r\n");
  start();
  ASSERT_NE(dev(), nullptr);
  pcpipes_bind_device(dev());
  rend_pipeline_call(PIPE_RELEASE);
  rend_install_pipeline_kind(1);
  rend_pipeline_call(PIPE_CREATE);
  gRenderList = 0;
  gOtherRenderList = 1;
  worldBeginFrame();
  worldSubmitFrame(0);
  worldBeginFrame();
  loadQuads();

  SCENE* s = worldCreateScene(nullptr);
  SCENE_OBJECT* holder = objectCreate(s, nullptr, nullptr);
  CAMERA* c = cameraCreate(holder);
  cameraSetFieldOfView(c, 90.0f);
  gCurrentCamera = c;
  // The room fills the left of the view, the thing the right; the hidden object lies between
  // them but no camera sees it.
  SCENE_OBJECT* room = place(s, quads_[0], 0.6f, 0.0f, 2.0f);
  SCENE_OBJECT* thing = place(s, quads_[1], -0.6f, 0.0f, 2.0f);
  SCENE_OBJECT* hidden = place(s, quads_[2], 0.0f, 0.8f, 2.0f);
  // First frame: the camera is new and the objects were created this frame: nothing drawn.
  frame();
  EXPECT_EQ(pixelOf(0.6f, 0.0f, 2.0f), 0u);
  EXPECT_EQ(pixelOf(-0.6f, 0.0f, 2.0f), 0u);
  // The room visibility pass (not built here) marks what the camera, the first visible one
  // (bit 1), sees.
  room->seenByCameras = thing->seenByCameras = 1;
  hidden->seenByCameras = 2;
  frame();
  ASSERT_EQ(c->viewBit, 1u);
  EXPECT_EQ(pixelOf(0.6f, 0.0f, 2.0f), kRoom & 0xFFFFFF) << std::hex << pixelOf(0.6f, 0.0f, 2.0f);
  EXPECT_EQ(pixelOf(-0.6f, 0.0f, 2.0f), kThing & 0xFFFFFF) << std::hex << pixelOf(-0.6f, 0.0f, 2.0f);
  EXPECT_EQ(pixelOf(0.0f, 0.8f, 2.0f), 0u);   // not seen
  EXPECT_EQ(pixelOf(0.0f, -0.8f, 2.0f), 0u);  // nothing there
  // A new object in front of the room is left out of the frame that made it.
  SCENE_OBJECT* late = place(s, quads_[2], 0.6f, 0.0f, 1.5f);
  late->seenByCameras = c->viewBit;
  frame();
  EXPECT_EQ(pixelOf(0.6f, 0.0f, 2.0f), kRoom & 0xFFFFFF);
  frame();
  EXPECT_EQ(pixelOf(0.6f, 0.0f, 1.5f), kHidden & 0xFFFFFF);
}

}  // namespace
