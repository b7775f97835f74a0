// Bullet decals on two rooms of our writers, the second with a snow floor from the nav-mesh
// writer's snow records: a hit on snow makes only the snow puff, the spark roll, one hole for
// two close hits, the per-room limit, floors and rooms that take no decal, the ring's wrap, the
// level group's unload; and the drawing on the trace device: facing, the fade with depth and a
// texture set only when the sprite changes.
#include <gtest/gtest.h>

#include <cmath>

#include "game/game.h"
#include "game/hooks.h"
#include "level/kind_fixture.h"
#include "psys/bulletimpact.h"
#include "psys/fxprims_fixture.h"
#include "render/xbprim.h"
#include "support/particle_defs.h"

namespace {

class Decals : public kind_test::KindRooms {
 protected:
  void SetUp() override {
    KindRooms::SetUp();
    gameInstallHooks();
    gGameScene = &scene;
    defs = std::make_unique<test_support::ParticleDefs>(
        std::vector<std::string>{"m1bullethitsnow", "bulletwallspark"}, false);
    // Room 1's floor is snow.
    buildRooms({}, 0, [](int room, toollib::NaviMeshSpec& mesh) {
      if (room != 1) return;
      for (size_t i = 0; i < mesh.triangles.size(); ++i) {
        mesh.triangles[i].surface = 5;
        mesh.snowTriangles.push_back(uint16_t(i));
      }
    });
    start(mission(true));
    bulletImpactInit();
  }
  void TearDown() override {
    bulletImpactFree();
    particlemgr_clear_scene(nullptr);
    defs.reset();
    gGameScene = nullptr;
    KindRooms::TearDown();
  }
  std::unique_ptr<test_support::ParticleDefs> defs;
};

const xmathVector kUp{0, 1, 0}, kWall{0, 0, -1}, kDown{0, 0, 1};

TEST_F(Decals, AHitOnSnowMakesOnlyThePuff) {
  const xmathVector p{15, 0, 0};
  EXPECT_EQ(bulletImpactHit(1, &p, &kUp, 100, &kDown), nullptr);
  EXPECT_EQ(test_support::ParticleDefs::live("m1bullethitsnow"), 1u);
  EXPECT_EQ(test_support::ParticleDefs::live("bulletwallspark"), 0u) << "no spark even at chance 100";
  EXPECT_EQ(gBulletDecals.used, 0);
  // The same floor in the room without snow takes no hole either (it is a floor), but sparks.
  const xmathVector q{5, 0, 0};
  EXPECT_EQ(bulletImpactHit(0, &q, &kUp, 100, &kDown), nullptr);
  EXPECT_EQ(test_support::ParticleDefs::live("m1bullethitsnow"), 1u);
  EXPECT_EQ(test_support::ParticleDefs::live("bulletwallspark"), 1u);
  // A wall of the snow room (its normal not up) gets a hole.
  const xmathVector w{15, 1, 4.9f};
  EXPECT_NE(bulletImpactHit(1, &w, &kWall, 0, &kDown), nullptr);
}

TEST_F(Decals, TheSparkRollTakesZeroToOneHundred) {
  int sparks0 = 0, sparks100 = 0;
  for (int32_t roll = 0; roll <= 100; ++roll) {
    sparks0 += bulletImpactSparks(roll, 0);
    sparks100 += bulletImpactSparks(roll, 100);
  }
  EXPECT_EQ(sparks0, 0);
  EXPECT_EQ(sparks100, 100) << "100 of the 101 rolls";
  // Chance 0 through the hit never makes the spark system.
  for (int i = 0; i < 50; ++i) {
    const xmathVector p{1.0f + 0.1f * float(i), 1, 4.9f};
    bulletImpactHit(0, &p, &kWall, 0, &kDown);
  }
  EXPECT_EQ(test_support::ParticleDefs::live("bulletwallspark"), 0u);
}

TEST_F(Decals, TwoCloseHitsLeaveOneHoleAndARoomTakesSixty) {
  const xmathVector a{5, 1, 4.9f}, b{5.01f, 1, 4.9f};
  BULLET_DECAL* d = bulletImpactHit(0, &a, &kWall, 0, &kDown);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(bulletImpactHit(0, &b, &kWall, 0, &kDown), nullptr);
  EXPECT_EQ(gBulletDecals.used, 1);
  // The quad: twice as wide as high, across the wall, corners in strip order.
  EXPECT_EQ(d->alpha, 128);
  EXPECT_TRUE(d->sprite >= 390 && d->sprite <= 393);
  const float width = std::fabs(d->corners[0][0] - d->corners[1][0]);
  const float height = std::fabs(d->corners[0][1] - d->corners[2][1]);
  EXPECT_NEAR(width, 2.0f * height, 1e-5f);
  EXPECT_FLOAT_EQ(d->corners[0][2], 4.9f);
  // Up to 60 holes in a room, ever; the rest of the hits still spark.
  for (int i = 1; bulletImpactRoomCount(0) < 60 && i < 100; ++i) {
    const xmathVector p{0.5f + 0.15f * float(i % 60), 0.5f + 0.3f * float(i / 60), 4.9f};
    bulletImpactHit(0, &p, &kWall, 0, &kDown);
  }
  EXPECT_EQ(bulletImpactRoomCount(0), 60);
  const xmathVector far{9, 3, 4.9f};
  EXPECT_EQ(bulletImpactHit(0, &far, &kWall, 100, &kDown), nullptr);
  EXPECT_EQ(test_support::ParticleDefs::live("bulletwallspark"), 1u);
  EXPECT_NE(bulletImpactHit(1, &far, &kWall, 0, &kDown), nullptr) << "the other room still takes holes";
}

TEST_F(Decals, FloorsCeilingsAndClosedRoomsTakeNoHole) {
  const xmathVector p{5, 1, 0};
  const xmathVector ceiling{0, -1, 0}, steep{0.2f, 0.98f, 0};
  EXPECT_EQ(bulletImpactAddDecal(0, &p, &ceiling, 128, 0.1f), nullptr);
  EXPECT_EQ(bulletImpactAddDecal(0, &p, &steep, 128, 0.1f), nullptr);
  gRoomTable[0]->flags |= ROOM_NO_DECALS;
  EXPECT_EQ(bulletImpactAddDecal(0, &p, &kWall, 128, 0.1f), nullptr);
  EXPECT_EQ(gBulletDecals.used, 0);
  gRoomTable[0]->flags &= uint16_t(~ROOM_NO_DECALS);
  const xmathVector unnormalised{0, 0, -7};
  BULLET_DECAL* d = bulletImpactAddDecal(0, &p, &unnormalised, 128, 0.1f);
  ASSERT_NE(d, nullptr);
  EXPECT_FLOAT_EQ(d->normal.z, -1.0f);
}

TEST_F(Decals, TheThreeHundredFiftyFirstOverwritesTheFirst) {
  for (int i = 0; i < 351; ++i) {
    const xmathVector p{float(i), 1, 4.9f};
    ASSERT_NE(bulletImpactAddDecal(i % 2, &p, &kWall, 128, 0.1f), nullptr);
  }
  EXPECT_EQ(gBulletDecals.used, 350);
  EXPECT_EQ(gBulletDecals.next, 1);
  EXPECT_FLOAT_EQ(gBulletDecals.decals[0].centre.x, 350.0f);
  EXPECT_FLOAT_EQ(gBulletDecals.decals[1].centre.x, 1.0f);
}

TEST_F(Decals, AnUnloadedGroupsDecalsAreDropped) {
  const xmathVector a{5, 1, 4.9f}, b{15, 1, 4.9f};
  BULLET_DECAL* d0 = bulletImpactHit(0, &a, &kWall, 0, &kDown);
  BULLET_DECAL* d1 = bulletImpactHit(1, &b, &kWall, 0, &kDown);
  ASSERT_TRUE(d0 && d1);
  Mission_UnloadLevelGroup(static_cast<LEVEL_GROUP*>(test_support::missionRecordAddress(MT_LEVELGROUP, 1)));
  EXPECT_EQ(d0->room, 0);
  EXPECT_EQ(d1->room, -1) << "no longer drawn";
  EXPECT_EQ(gBulletDecals.used, 2) << "its slot stays in the ring";
  EXPECT_FALSE(bulletImpactDecalNear(1, &b, 0.02f));
}

TEST(DecalFade, AlphaByDepth) {
  struct Case {
    float d;
    int32_t alpha;
  } cases[] = {{299.9f, -1}, {300.0f, 0}, {325.5f, 64}, {349.9f, 125}, {350.0f, 128}, {900.0f, 128}, {NAN, -1}};
  for (const Case& c : cases) EXPECT_EQ(bulletImpactFadeAlpha(c.d, 128), c.alpha) << c.d;
}

// Drawing on the trace device: one room of the fixture's scene seen by the camera at the
// origin looking along +z, whose screen depth is 3500 / z.
class DecalDraw : public fxprims_test::FxPrimsTest {
 protected:
  void SetUp() override {
    FxPrimsTest::SetUp();
    room.id = 0;
    room.sceneObject = object(model(0), nullptr, camera_->viewBit);
    table[0] = &room;
    savedTable = gRoomTable, savedCount = gRoomCount;
    gRoomTable = table, gRoomCount = 1;
    for (int k = 0; k < 2; ++k) {
      xmathIdentityMatrix(&camera_->placement[k]);
      xmathMatrix& c = camera_->frame[k].worldToClip;
      c = xmathMatrix{};
      c.m[0] = 1, c.m[5] = 1, c.m[10] = 0.5f, c.m[11] = 1;
      xmathMatrix& s = camera_->frame[k].worldToScreen;
      s = xmathMatrix{};
      s.m[0] = 1, s.m[5] = 1, s.m[11] = 1, s.m[14] = 3500.0f;
    }
    bulletImpactInit();
  }
  void TearDown() override {
    bulletImpactFree();
    gRoomTable = savedTable, gRoomCount = savedCount;
    FxPrimsTest::TearDown();
  }
  uint32_t drawn() {
    const uint32_t before = gPrimVertexBuffer->writeCount;
    bulletImpactDraw();
    return gPrimVertexBuffer->writeCount - before;
  }
  static const PRIM_VERTEX* last(uint32_t n) { return reinterpret_cast<const PRIM_VERTEX*>(gPrimVertexBuffer->writePtr) - n; }
  ROOM room;
  ROOM* table[1] = {};
  ROOM** savedTable = nullptr;
  int16_t savedCount = 0;
};

TEST_F(DecalDraw, OnlyTheFrontIsDrawnAndFarDecalsFade) {
  const xmathVector facing{0, 0, -1}, away{0, 0, 1};
  const xmathVector p{0, 0, 5};
  ASSERT_NE(bulletImpactAddDecal(0, &p, &facing, 128, 0.1f), nullptr);
  EXPECT_EQ(drawn(), 4u);
  const uint8_t full[4] = {128, 128, 128, 128};
  EXPECT_EQ(last(4)[0].colour, prim_colour_to_argb(full));
  EXPECT_FLOAT_EQ(last(4)[0].u, 1.0f);
  EXPECT_FLOAT_EQ(last(4)[3].v, 0.0f);
  gBulletDecals.decals[0].normal = away;
  EXPECT_EQ(drawn(), 0u) << "seen from behind its surface";
  // Farther: 3500 / 11 = 318 fades to trunc(18) x 128 x 0.02 = 46; 3500 / 12 = 291 is not drawn.
  gBulletDecals.decals[0].normal = facing;
  for (auto& c : gBulletDecals.decals[0].corners) c[2] = 11.0f;
  EXPECT_EQ(drawn(), 4u);
  const uint8_t faded[4] = {128, 128, 128, 46};
  EXPECT_EQ(last(4)[0].colour, prim_colour_to_argb(faded));
  for (auto& c : gBulletDecals.decals[0].corners) c[2] = 12.0f;
  EXPECT_EQ(drawn(), 0u);
  // A room the camera does not see draws nothing; a dropped decal neither.
  for (auto& c : gBulletDecals.decals[0].corners) c[2] = 5.0f;
  room.sceneObject->seenByCameras = 0;
  EXPECT_EQ(drawn(), 0u);
  room.sceneObject->seenByCameras = camera_->viewBit;
  gBulletDecals.decals[0].room = -1;
  EXPECT_EQ(drawn(), 0u);
}

TEST_F(DecalDraw, EveryDecalInViewGoesIntoTheOrderedTable) {
  const xmathVector facing{0, 0, -1};
  for (int i = 0; i < 6; ++i) {
    const xmathVector p{-1.0f + 0.4f * float(i), 0, 5};
    ASSERT_NE(bulletImpactAddDecal(0, &p, &facing, 128, 0.1f), nullptr);
  }
  // One out of the view (beyond |x| = w at every corner) is skipped.
  const xmathVector aside{20, 0, 5};
  ASSERT_NE(bulletImpactAddDecal(0, &aside, &facing, 128, 0.1f), nullptr);
  EXPECT_EQ(drawn(), 24u);
  CAMERA_RENDER_LISTS* lists = render_list_camera_lists(camera_);
  EXPECT_NE(lists->ordered[gOtherRenderList], nullptr) << "a block in the camera's ordered table";
}

}  // namespace
