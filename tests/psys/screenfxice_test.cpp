// Ice crystal shards: the seven shapes, the shard list's limit, double registration and the
// swap of a shattering stalactite, and the four passes on the trace device through the world
// pass's hook: an edge-on crystal draws its upper triangles and flags the lower ones, a whole
// crystal glows on the floor, a shattered one of seven parts draws seven small crystals and no
// glow, and without effects buffers there is no highlight.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/platform/vyx/settings.h"
#include "level/levelobj.h"
#include "psys/fxprims_fixture.h"
#include "psys/screenfx.h"
#include "support/fatal.h"

namespace {

TEST(CrystalShapes, TheSevenShapesCloseAndFaceOutward) {
  screenfxInitCrystalShapes();
  const int32_t sides[7] = {6, 5, 6, 3, 3, 4, 5};
  const float apex[7] = {3.0f, 2.8f, 1.75f, 1.75f, 0.75f, 0.8f, 0.6f};
  for (int s = 0; s < 7; ++s) {
    const CRYSTAL_SHAPE& c = gCrystalShapes[s];
    ASSERT_EQ(c.sides, sides[s]) << s;
    EXPECT_FLOAT_EQ(c.apex, apex[s]);
    // The last side closes at angle 0: its second girdle point is the first side's first.
    EXPECT_NEAR(c.vertices[c.sides - 1][2][0], c.vertices[0][1][0], 1e-5f);
    EXPECT_NEAR(c.vertices[c.sides - 1][2][2], c.vertices[0][1][2], 1e-5f);
    for (int i = 0; i < c.sides; ++i) {
      const float mx = (c.vertices[i][1][0] + c.vertices[i][2][0]) * 0.5f;
      const float mz = (c.vertices[i][1][2] + c.vertices[i][2][2]) * 0.5f;
      for (int f = 0; f < 2; ++f) {
        const float* n = c.faceNormals[i][f];
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-4f);
        EXPECT_GT(n[0] * mx + n[2] * mz, 0.0f) << "side " << i << " face " << f << " faces outward";
      }
      EXPECT_GT(c.faceNormals[i][0][1], 0.0f) << "the upper face looks up";
      EXPECT_LT(c.faceNormals[i][1][1], 0.0f) << "the lower face looks down";
      EXPECT_FLOAT_EQ(c.vertexNormals[i][0][1], 1.0f);
      EXPECT_FLOAT_EQ(c.vertexNormals[i][5][1], -1.0f);
    }
  }
  EXPECT_EQ(gCrystalColours[3][3][0], 128);
  EXPECT_EQ(gCrystalColours[3][3][3], 64) << "the glow's alpha";
  EXPECT_EQ(gCrystalColours[1][0][1], 80);
}

TEST(IceShardList, FortyTwoAtMostRemovedEveryTimeAndReplaced) {
  screenfxInitCrystalShapes();
  SCENE_OBJECT objects[43];
  for (int i = 0; i < 42; ++i) screenfxAddIceShard(&objects[i]);
  EXPECT_FATAL(screenfxAddIceShard(&objects[42]), "Too many shards");
  EXPECT_EQ(gIceShards.count, 42);
  screenfxInitCrystalShapes();
  EXPECT_EQ(gIceShards.count, 0) << "emptied at level start";
  screenfxAddIceShard(&objects[0]);
  screenfxAddIceShard(&objects[1]);
  screenfxAddIceShard(&objects[0]);
  screenfxRemoveIceShard(&objects[0]);
  ASSERT_EQ(gIceShards.count, 1) << "both entries removed";
  EXPECT_EQ(gIceShards.objects[0], &objects[1]);
  screenfxAddIceShard(&objects[2]);
  screenfxReplaceIceShard(&objects[2], &objects[3]);
  EXPECT_EQ(gIceShards.objects[1], &objects[3]);
  screenfxInitCrystalShapes();
}

TEST(IceShardCross, AnEdgeOnTriangleIsZero) {
  const float a[2] = {0.5f, 0.9f}, b[2] = {0.5f, 0.6f}, c[2] = {0.5f, 0.1f};
  EXPECT_EQ(screenfxShardCross(a, b, c), 0.0f);
}

class IceDraw : public fxprims_test::FxPrimsTest {
 protected:
  void SetUp() override {
    FxPrimsTest::SetUp();
    screenfxInitCrystalShapes();
    gCurrentCamera = camera_;
    // The camera at the origin looking along +z; the unit screen is x / z, y / z.
    for (int b = 0; b < 2; ++b) {
      xmathIdentityMatrix(&camera_->view[b]);
      xmathIdentityMatrix(&camera_->placement[b]);
      camera_->volumeProjection[b] = xmathMatrix{};
      camera_->volumeProjection[b].m[0] = 1, camera_->volumeProjection[b].m[5] = 1;
      camera_->volumeProjection[b].m[10] = 1, camera_->volumeProjection[b].m[11] = 1;
    }
    // One bone: every part's bone falls back to the object's placement.
    shard = object(model(0));
    ASSERT_NE(shard, nullptr);
    shard->levelObject = &holder;
    holder.sceneObject = shard;
    holder.kindData = &stalactite;
    for (int b = 0; b < 2; ++b) saved[b] = shard->boneMatrices[b];
  }
  void TearDown() override {
    for (int b = 0; b < 2; ++b) shard->boneMatrices[b] = saved[b];
    holder.kindData = nullptr;
    shard->levelObject = nullptr;
    screenfxInitCrystalShapes();
    gUseEffectsBuffers = 0;
    FxPrimsTest::TearDown();
  }
  // Every matrix of the shard flattened onto the vertical line through (0, 0, 5): seen edge on.
  void edgeOn() {
    xmathMatrix m{};
    m.m[5] = 1, m.m[12] = 0, m.m[13] = -96.0f, m.m[14] = 5, m.m[15] = 1;
    for (auto& b : bones) b = m;
    for (int b = 0; b < 2; ++b) shard->placement[b] = m, shard->boneMatrices[b] = bones;
  }
  // The world pass for the camera through the hooks the game installs; the vertices written.
  uint32_t drawn() {
    std::memset(gIceShardFaceFlags, 0xFF, sizeof gIceShardFaceFlags);
    const uint32_t before = gPrimVertexBuffer->writeCount;
    pass();
    return gPrimVertexBuffer->writeCount - before;
  }
  static int32_t flagsWritten() {
    int32_t n = 0;
    for (uint8_t f : gIceShardFaceFlags) n += f != 0xFF;
    return n;
  }
  LEVEL_OBJECT holder;
  ICE_STALACTITE stalactite;
  SCENE_OBJECT* shard = nullptr;
  xmathMatrix bones[8];
  xmathMatrix* saved[2] = {};
};

TEST_F(IceDraw, AnEdgeOnWholeCrystalDrawsItsUpperTrianglesAndGlows) {
  stalactite.shape = 0;  // six sides
  stalactite.colourType = 1;
  edgeOn();
  screenfxAddIceShard(shard);
  // Refraction: six upper triangles (3 each); lit: the same six; the glow: two squares.
  EXPECT_EQ(drawn(), 6u * 3 + 6u * 3 + 8u);
  ASSERT_EQ(flagsWritten(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(gIceShardFaceFlags[i], i & 1) << "upper drawn, lower flagged: " << i;
  EXPECT_NE(render_list_camera_lists(camera_)->ordered[gOtherRenderList], nullptr) << "the glow on the floor";
}

TEST_F(IceDraw, AShatteredStalactiteDrawsSevenCrystalsAndNoGlow) {
  stalactite.state = STALACTITE_SHATTERED;
  stalactite.partCount = 7;
  for (uint8_t& s : stalactite.partShapes) s = 4;  // three sides each
  edgeOn();
  screenfxAddIceShard(shard);
  EXPECT_EQ(drawn(), 7u * 3 * 3 * 2) << "seven crystals of three upper triangles, refracted and lit";
  EXPECT_EQ(flagsWritten(), 7 * 3 * 2);
  EXPECT_EQ(render_list_camera_lists(camera_)->ordered[gOtherRenderList], nullptr) << "no glow";
  // A part shape out of range is not drawn; a part count above 7 draws 7.
  stalactite.partShapes[6] = 9;
  stalactite.partCount = 40;
  EXPECT_EQ(drawn(), 6u * 3 * 3 * 2);
}

TEST_F(IceDraw, WithEffectsBuffersTheHighlightDrawsForWholeCrystalsOnly) {
  gUseEffectsBuffers = 1;
  stalactite.shape = 3;  // three sides
  edgeOn();
  screenfxAddIceShard(shard);
  EXPECT_EQ(drawn(), 3u * 3 * 3 + 8u) << "refraction, highlight, lit, glow";
  stalactite.state = STALACTITE_SHATTERED;
  stalactite.partCount = 1;
  stalactite.partShapes[0] = 4;
  EXPECT_EQ(drawn(), 3u * 3 * 2) << "no highlight for the parts";
  // Nothing without the game scene or shards.
  gGameScene = nullptr;
  EXPECT_EQ(drawn(), 0u);
}

}  // namespace
