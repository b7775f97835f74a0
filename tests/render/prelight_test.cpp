// Pre-lighting: the vertex colours of an unlit object's skinned sections baked from the lights
// of its rooms (ambient, directional, point reach, the Lambert term, saturation), rooms left out,
// lights being destroyed, and the failed checks for room objects and bad indices.
#include <gtest/gtest.h>

#include "pc/skinned_fixture.h"
#include "render/light.h"
#include "render/xblight.h"
#include "support/fatal.h"

namespace {

using namespace skinned_test;

class PreLight : public SkinnedModelTest {
 protected:
  void SetUp() override {
    SkinnedModelTest::SetUp();
    lightInit();
  }
  void TearDown() override {
    for (LIGHT*& head : gRoomLightLists)
      while (head) {
        LIGHT* l = head;
        lightDestroy(l);
        lightFree(l);
      }
    SkinnedModelTest::TearDown();
  }
  // A two-bone model of one opaque section drawing the triangles of `indices` over the first
  // four vertices (at x = 0, 1, 2, 3; y 1, z 2); its object is unlit with identity bones.
  SCENE_OBJECT* prop(const std::vector<uint16_t>& indices = {0, 1, 2}) {
    start();
    meshFile({numbered(4)}, indices);
    toollib::ChunkStream s = resources({4}, uint32_t(indices.size()));
    s.chunk("MODE", toollib::modelBodyFrom(model("prop", 2)));
    toollib::LodSpec lod;
    lod.mesh = "skin_mesh";
    toollib::PrimSpec p = section(0, 0, 4);
    p.primCount = uint32_t(indices.size() / 3);
    lod.opaque = {p};
    s.chunk("LODY", toollib::lodBodyFrom(lod));
    MODEL* m = loadStream(s);
    EXPECT_NE(m, nullptr);
    scene_ = scene();
    SCENE_OBJECT* o = object(scene_, m);
    for (xmathMatrix& b : bones_) xmathIdentityMatrix(&b);
    o->boneMatrices[0] = o->boneMatrices[1] = bones_;
    o->flags = OBJECT_UNLIT;
    for (uint32_t j = 0; j < 4; ++j) setColour(o, j, 0x12345678u);
    return o;
  }
  static uint32_t colour(SCENE_OBJECT* o, uint32_t j) {
    uint8_t* p = nullptr;
    EXPECT_GE(o->skinOutput->buffers[0]->Lock(0, 0, &p, D3DLOCK_READONLY), 0);
    const uint32_t c = p ? le::u32(p + 44 * j + 24) : 0;
    o->skinOutput->buffers[0]->Unlock();
    return c;
  }
  static void setColour(SCENE_OBJECT* o, uint32_t j, uint32_t c) {
    uint8_t* p = nullptr;
    ASSERT_GE(o->skinOutput->buffers[0]->Lock(0, 0, &p, 0), 0);
    le::put32(p + 44 * j + 24, c);
    o->skinOutput->buffers[0]->Unlock();
  }
  LIGHT* light(int32_t room, uint16_t type, float r, float g, float b, float intensity,
               xmathVector position = {0, 0, 0}, xmathVector direction = {0, 0, 1}) {
    LIGHT* l = lightCreate(scene_, type, nullptr);
    lightSetRoom(l, room);
    lightSetPosition(l, position.x, position.y, position.z);
    lightSetColour(l, r, g, b);
    lightSetSpotParameters(l, 0, intensity, 0, 0, &direction);
    return l;
  }

  SCENE* scene_ = nullptr;
  xmathMatrix bones_[2];
};

TEST_F(PreLight, WithoutLightsTheLitVerticesBecomeOpaqueBlack) {
  SCENE_OBJECT* o = prop();
  preLightObject(o, 3, -1);
  for (uint32_t j = 0; j < 3; ++j) EXPECT_EQ(colour(o, j), 0xFF000000u) << j;
  EXPECT_EQ(colour(o, 3), 0x12345678u);  // not in a triangle: untouched
  // Both rooms negative: black as well.
  light(3, LIGHT_AMBIENT, 50, 0, 0, 1);
  setColour(o, 0, 0);
  preLightObject(o, -1, -1);
  EXPECT_EQ(colour(o, 0), 0xFF000000u);
}

TEST_F(PreLight, LightsOfBothRoomsAddUp) {
  SCENE_OBJECT* o = prop();
  light(3, LIGHT_AMBIENT, 50, 0, 0, 1);          // 0.4 x 50 = 20 red, whatever the normal
  light(4, LIGHT_DIRECTIONAL, 0, 30, 0, 1);      // towards +z, along the vertices' normal
  light(4, LIGHT_DIRECTIONAL, 0, 0, 90, 1, {}, {0, 0, -1});  // from behind: nothing
  preLightObject(o, 3, -1);
  EXPECT_EQ(colour(o, 0), 0xFF280000u);
  preLightObject(o, 3, 4);
  EXPECT_EQ(colour(o, 1), 0xFF283C00u);
  // An id past the lists names no lights.
  preLightObject(o, 3, 500);
  EXPECT_EQ(colour(o, 1), 0xFF280000u);
}

TEST_F(PreLight, PointLightsStopAtTheirRangeAndSaturate) {
  SCENE_OBJECT* o = prop();
  // In front of vertex 0 at (0, 1, 2): distance 2, decay none.
  LIGHT* l = light(3, LIGHT_POINT, 200, 10, 0, 1, {0, 1, 4});
  l->range = 2.5f;
  preLightObject(o, 3, -1);
  const uint32_t c = colour(o, 0);
  EXPECT_EQ(c >> 16 & 0xFF, 255u);  // 200 x the Lambert term of 1: at least 127.5, so 255
  EXPECT_EQ(c >> 8 & 0xFF, 20u);
  // Vertex 2 at (2, 1, 2) is farther than the range: nothing, with no fade.
  EXPECT_EQ(colour(o, 2), 0xFF000000u);
  // A light in the plane of the vertices adds nothing.
  l->range = 100;
  lightSetPosition(l, 0, 5, 2);
  preLightObject(o, 3, -1);
  EXPECT_EQ(colour(o, 0), 0xFF000000u);
}

TEST_F(PreLight, LightsBeingDestroyedAndDynamicOnlyLightsAreLeftOut) {
  SCENE_OBJECT* o = prop();
  LIGHT* dying = light(3, LIGHT_AMBIENT, 50, 0, 0, 1);
  lightDestroy(dying);  // its own parameters are gone
  LIGHT* dynamic = light(3, LIGHT_AMBIENT, 0, 50, 0, 1);
  dynamic->flags |= LIGHT_DYNAMIC_ONLY;
  LIGHT* counted = light(3, LIGHT_AMBIENT, 0, 0, 50, 1);
  counted->flags |= LIGHT_NO_DYNAMIC | LIGHT_PLAYER_ONLY;
  counted->flags &= uint16_t(~LIGHT_ENABLED);
  preLightObject(o, 3, -1);
  EXPECT_EQ(colour(o, 0), 0xFF000028u);
}

TEST_F(PreLight, ChecksAndObjectsLeftAlone) {
  SCENE_OBJECT* o = prop({0, 1, 2, 0, 1, 7});
  EXPECT_FATAL(preLightObject(o, 3, -1), "Invalid index when prelighting object!");
  o->flags = OBJECT_UNLIT | OBJECT_ENVIRONMENT;
  EXPECT_FATAL(preLightObject(o, 3, -1), "Don't support re-pre-lighting rooms anymore!");
  // Without the unlit flag nothing happens.
  o->flags = 0;
  setColour(o, 0, 7);
  preLightObject(o, 3, -1);
  EXPECT_EQ(colour(o, 0), 7u);
}

}  // namespace
