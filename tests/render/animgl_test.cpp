// A two-bone model written by our writers plays a looping animation on the GL device, headless:
// the object is made by scene-object creation, animated and posed frame by frame, and its skinned
// vertices are drawn from the pose the previous frame built; the pixels show the pose at two times.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pc/pcdraw.h"
#include "pc/pcpipes.h"
#include "pc/pcrendstate.h"
#include "pc/pcshaders.h"
#include "pc/pcshadertables.h"
#include "pc/pcskin.h"
#include "pc/shader_files.h"
#include "pc/skinned_fixture.h"
#include "render/object.h"
#include "shaderasm.h"
#include "shaderlib_writer.h"

namespace {

using namespace skinned_test;
using d3d8host::DeviceKind;

class AnimatedDraw : public SkinnedModelTest {
 protected:
  void SetUp() override {
    SkinnedModelTest::SetUp();
    shader_files::files().clear();
    gShaderFileReader = shader_files::read;
    gMatrixBuffer = 0;
    gPrevMatrixBuffer = 1;
  }
  void TearDown() override {
    if (dev()) dev()->SetStreamSource(0, nullptr, 0);
    rend_pipeline_call(PIPE_RELEASE);
    pcpipes_bind_device(nullptr);
    gShaderFileReader = shaders_read_file;
    gViewMatrix = gProjMatrix = nullptr;
    SkinnedModelTest::TearDown();
  }
};

TEST_F(AnimatedDraw, SkinnedVerticesFollowALoopingAnimation) {
  shader_files::passColourLibrary();
  d3d8host::set_device_kind(DeviceKind::Gl);
  start();
  ASSERT_NE(dev(), nullptr);
  pcpipes_bind_device(dev());

  // A quad whose left edge follows bone 0 and whose right edge is half bone 0, half bone 1.
  const std::vector<uint32_t> palette = {1, 0};
  const uint32_t colour = 0xFF808080u;
  std::vector<PackedVertex> vertices = {
      {{-0.5f, -0.5f, 0.5f}, {0, 0, 1}, {1, 0}, {1.0f, 0.0f}, {0, 0}, colour},
      {{-0.5f, 0.5f, 0.5f}, {0, 0, 1}, {1, 0}, {1.0f, 0.0f}, {0, 0}, colour},
      {{0.0f, 0.5f, 0.5f}, {0, 0, 1}, {0, 1}, {0.5f, 0.5f}, {0, 0}, colour},
      {{0.0f, -0.5f, 0.5f}, {0, 0, 1}, {0, 1}, {0.5f, 0.5f}, {0, 0}, colour},
  };
  meshFile({vertices}, {0, 1, 2, 0, 2, 3});
  toollib::ChunkStream s = whiteResources({uint32_t(vertices.size())}, 6);
  // The model, and its looping animation: bone 1 slides to (1, 1) at 1 s and back at 2 s.
  toollib::ModelSpec spec = model("walker", 2);
  spec.texturesNeeded = 1;
  for (toollib::BoneSpec& b : spec.bones) b.eventWord = BONE_VISIBLE;  // both bones shown
  s.chunk("MODE", toollib::modelBodyFrom(spec));
  toollib::LodSpec lod;
  lod.mesh = "skin_mesh";
  toollib::PrimSpec sec = section(0, 0, 4, 0x1);
  sec.primCount = 2;
  sec.drawFlags = 0x1;
  lod.opaque = {sec};
  lod.palettes = {palette};
  s.chunk("LODY", toollib::lodBodyFrom(lod));
  toollib::AnimSpec slide;
  slide.name = "slide";
  slide.id = 7;
  slide.flags = ANIM_FLAG_LOOPS;
  slide.duration = 2.0f;
  toollib::TrackSpec t;
  t.bone = 1;
  t.channels = CHANNEL_TRANSLATION;
  for (auto [frame, at] : {std::pair<uint16_t, float>{0, 0.0f}, {30, 1.0f}, {60, 0.0f}}) {
    toollib::KeySpec k;
    k.frame = frame;
    k.linearity = 255;
    k.translation = {at, at, 0};
    t.keys.push_back(k);
  }
  slide.tracks.push_back(t);
  s.chunk("ANIM", toollib::animBodyFrom(slide));
  MODEL* m = loadStream(s);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->lods, nullptr);

  SCENE* sc = scene();
  SCENE_OBJECT* o = objectCreate(sc, m, nullptr);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->skinOutput, nullptr);
  o->seenByCameras = 1;
  ASSERT_NE(objectStartAnimation(o, 7, 0), 0u);

  gViewProjMatrix = gIdentityMatrix;
  gViewMatrix = gProjMatrix = &gIdentityMatrix;
  rend_pipeline_call(PIPE_RELEASE);
  rend_install_pipeline_kind(1);
  rend_pipeline_call(PIPE_CREATE);
  const Point probes[] = {{0.2f, 0.2f}, {0.35f, 0.4f}, {-0.3f, 0.0f}, {0.1f, -0.45f}};
  const uint32_t background = 0xFF000000u;
  // Frames of 1/4 s: the pose built in one frame is drawn in the next.
  const float dt = 0.25f;
  bool coveredAtPeak[std::size(probes)] = {};
  bool coveredAtRest[std::size(probes)] = {};
  for (int frame = 0; frame <= 9; ++frame) {
    gMatrixBuffer ^= 1;
    gPrevMatrixBuffer ^= 1;
    // Draw what the previous frame built.
    if (frame > 0) {
      const xmathMatrix* bones = o->boneMatrices[gMatrixBuffer];
      const ANIM_INSTANCE* inst = o->animations;
      ++gPresentCount;
      rend_forget_draw_state();
      shaders_forget_state();
      rend_set_stream_source(0, nullptr, 0);
      dev()->SetRenderState(D3DRS_FOGENABLE, 0);
      dev()->SetRenderState(D3DRS_LIGHTING, 0);
      dev()->SetRenderState(D3DRS_ZENABLE, 0);
      dev()->Clear(0, nullptr, 7, background, 1.0f, 0);
      rend_clear_draw_stats();
      rend_set_object_matrices(o, m, m->lods, 0);
      rend_draw_opaque_lod(m->lods, 0x1);
      EXPECT_EQ(gDrawCalls[10], 1u) << "frame " << frame;
      Point corners[4];
      for (int i = 0; i < 4; ++i) corners[i] = skinnedAt(vertices[i], palette, bones);
      // The pose drawn is the animation's at the time of the frame before.
      const float shown = bones[1].m[12];
      for (size_t i = 0; i < std::size(probes); ++i) {
        const uint32_t got = pixelAt(dev(), probes[i]);
        const bool covered = got != background;
        EXPECT_EQ(covered, inside(probes[i], corners)) << "frame " << frame << " probe " << i;
        if (frame == 5) coveredAtPeak[i] = covered;  // built at 1.0 s
        if (frame == 9) coveredAtRest[i] = covered;  // built at 2.0 s: the loop is back at its start
      }
      if (frame == 5) {
        EXPECT_NEAR(shown, 1.0f, 1e-4) << "time " << inst->time;
      }
      if (frame == 9) {
        EXPECT_NEAR(shown, 0.0f, 1e-4) << "time " << inst->time;
      }
    }
    // This frame: animate and build the pose into the other copy.
    objectUpdateAnimations(o, frame == 0 ? 0.0f : dt);
    objectCalculateBoneMatrices(o);
  }
  int differ = 0;
  for (size_t i = 0; i < std::size(probes); ++i) differ += coveredAtPeak[i] != coveredAtRest[i];
  EXPECT_GT(differ, 0) << "the two poses must cover different probes";
  objectDestroy(o);
  for (SCENE_OBJECT* p = sc->objects; p;) p = objectReap(p);
  for (SCENE_OBJECT* p = sc->objects; p;) p = objectReap(p);
  EXPECT_EQ(sc->objects, nullptr);
}

}  // namespace
